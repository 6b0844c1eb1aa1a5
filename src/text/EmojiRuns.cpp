/*
 * Finds the stretches of a text to draw as emoji in one pass from left to right. At each position
 * mayStartEmoji() rejects plain text by looking at one or two units, and only then does emojiEnd()
 * decode code points and measure the whole sequence. emojiRuns() turns the result into runs and
 * joins those that touch. All positions are UTF-16 units, so a character outside the Basic
 * Multilingual Plane counts as two.
 */
#include "EmojiRuns.h"

#include <QString>

#include <algorithm>
#include <iterator>

namespace {

// Each of these is a single UTF-16 unit, which lets mayStartEmoji() compare raw units with them.
constexpr char32_t TextStyle = 0xFE0E;
constexpr char32_t EmojiStyle = 0xFE0F;
constexpr char32_t Keycap = 0x20E3;
constexpr char32_t Joiner = 0x200D;

struct Range
{
    // Both ends belong to the range.
    char32_t first;
    char32_t last;
};

// The characters of the Basic Multilingual Plane that are emoji unless
// asked to be text, in order.
constexpr Range BmpEmoji[] = {
    {0x231A, 0x231B}, {0x23E9, 0x23EC}, {0x23F0, 0x23F0}, {0x23F3, 0x23F3}, {0x25FD, 0x25FE},
    {0x2614, 0x2615}, {0x2648, 0x2653}, {0x267F, 0x267F}, {0x2693, 0x2693}, {0x26A1, 0x26A1},
    {0x26AA, 0x26AB}, {0x26BD, 0x26BE}, {0x26C4, 0x26C5}, {0x26CE, 0x26CE}, {0x26D4, 0x26D4},
    {0x26EA, 0x26EA}, {0x26F2, 0x26F3}, {0x26F5, 0x26F5}, {0x26FA, 0x26FA}, {0x26FD, 0x26FD},
    {0x2705, 0x2705}, {0x270A, 0x270B}, {0x2728, 0x2728}, {0x274C, 0x274C}, {0x274E, 0x274E},
    {0x2753, 0x2755}, {0x2757, 0x2757}, {0x2795, 0x2797}, {0x27B0, 0x27B0}, {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C}, {0x2B50, 0x2B50}, {0x2B55, 0x2B55},
};

// Beyond it, the pictograph blocks and the few emoji of the older symbol blocks.
constexpr Range AstralEmoji[] = {
    {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F1E6, 0x1F1FF},
    {0x1F201, 0x1F201}, {0x1F21A, 0x1F21A}, {0x1F22F, 0x1F22F}, {0x1F232, 0x1F236}, {0x1F238, 0x1F23A},
    {0x1F250, 0x1F251}, {0x1F300, 0x1F64F}, {0x1F680, 0x1F6FF}, {0x1F7E0, 0x1F7F0}, {0x1F900, 0x1FAFF},
};

// The ranges must be sorted and must not overlap, as only the last one starting at or before `c`
// is tested. For 0x23EA that is 0x23E9 to 0x23EC, a hit; for 0x2616 it is 0x2614 to 0x2615, a
// miss.
template<size_t N>
bool inRanges(const Range (&ranges)[N], char32_t c)
{
    const auto after = std::upper_bound(std::begin(ranges), std::end(ranges), c,
                                        [](char32_t v, const Range& r) { return v < r.first; });
    return after != std::begin(ranges) && c <= std::prev(after)->last;
}

bool isEmojiByDefault(char32_t c)
{
    if (c < BmpEmoji[0].first)
        return false;
    return c < 0x10000 ? inRanges(BmpEmoji, c) : inRanges(AstralEmoji, c);
}

bool isSkinTone(char32_t c)
{
    return c >= 0x1F3FB && c <= 0x1F3FF;
}

bool isTag(char32_t c)
{
    return c >= 0xE0020 && c <= 0xE007F;
}

// Code points of a text by index, a surrogate pair read as one.
class CodePoints
{
public:
    explicit CodePoints(QStringView text)
        : m_text(text)
    {
    }
    int size() const { return int(m_text.size()); }
    // Gives 0 past the end, so emojiEnd() can look ahead without a bounds check. An unpaired
    // surrogate comes back as its own value.
    char32_t at(int i) const
    {
        if (i >= size())
            return 0;
        const QChar c = m_text[i];
        if (c.isHighSurrogate() && i + 1 < size() && m_text[i + 1].isLowSurrogate())
            return QChar::surrogateToUcs4(c, m_text[i + 1]);
        return c.unicode();
    }
    int next(int i) const { return i + (at(i) > 0xFFFF ? 2 : 1); }

private:
    QStringView m_text;
};

// Where the emoji that starts at `i` ends, or `i` when none starts there.
int emojiEnd(const CodePoints& text, int i)
{
    const char32_t base = text.at(i);
    int end = text.next(i);
    const char32_t style = text.at(end);
    if (style == TextStyle)
        return i;
    // A digit or "#" gets past this only through the mark after it: "1", U+FE0F, U+20E3 starts as
    // an emoji and the loop below takes it to length 3.
    if (!isEmojiByDefault(base) && style != EmojiStyle && style != Keycap)
        return i;
    while (end < text.size()) {
        const char32_t c = text.at(end);
        if (c == EmojiStyle || c == Keycap || isSkinTone(c) || isTag(c))
            end = text.next(end);
        else if (c == Joiner && text.next(end) < text.size())
            end = text.next(text.next(end));
        else
            break;
    }
    return end;
}

// Text below the first emoji and not followed by a style or keycap mark
// cannot start one.
bool mayStartEmoji(QStringView text, int i)
{
    // Surrogates are above this limit too, so characters beyond the first plane get the full
    // check.
    if (text[i].unicode() >= 0x2000)
        return true;
    const ushort next = i + 1 < text.size() ? text[i + 1].unicode() : 0;
    return next == EmojiStyle || next == Keycap;
}

} // namespace

QList<TextRun> emojiRuns(QStringView text)
{
    QList<TextRun> runs;
    const CodePoints points(text);
    for (int i = 0; i < points.size();) {
        const int end = mayStartEmoji(text, i) ? emojiEnd(points, i) : i;
        if (end == i) {
            // Steps over a whole pair, so its low half is never examined as a start.
            i = points.next(i);
            continue;
        }
        // A flag of two regional letters is found as two emoji, at 0 and 2, and becomes one run of
        // length 4 here.
        if (!runs.isEmpty() && runs.constLast().start + runs.constLast().length == i)
            runs.last().length = end - runs.constLast().start;
        else
            runs.append({i, end - i});
        i = end;
    }
    return runs;
}
