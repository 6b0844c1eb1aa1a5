#include "IrcFormat.h"

#include "ChatFormat.h"
#include "IrcColors.h"

#include <QList>
#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace {

constexpr char16_t BoldCode = IrcBoldCode.unicode();
constexpr char16_t ColorCode = IrcColorCode.unicode();
constexpr char16_t ItalicCode = IrcItalicCode.unicode();
constexpr char16_t UnderlineCode = IrcUnderlineCode.unicode();

// "#rrggbb" of every entry, made once: a span is opened for each colour code.
const std::array<QString, IrcColorCount>& colorNames()
{
    static const std::array<QString, IrcColorCount> names = [] {
        std::array<QString, IrcColorCount> n;
        for (int i = 0; i < IrcColorCount; ++i)
            n[size_t(i)] = ircColorPalette.at(size_t(i)).name();
        return n;
    }();
    return names;
}

// The value of a digit of another script at `at`, or -1; `width` gets its
// length in UTF-16 units, since some of them lie beyond the basic plane.
int otherDigitAt(const QChar* text, qsizetype at, qsizetype size, qsizetype& width)
{
    const char16_t c = text[at].unicode();
    if (QChar::isHighSurrogate(c) && at + 1 < size && text[at + 1].isLowSurrogate()) {
        const char32_t ucs4 = QChar::surrogateToUcs4(c, text[at + 1].unicode());
        if (!QChar::isDigit(ucs4))
            return -1;
        width = 2;
        return QChar::digitValue(ucs4);
    }
    return text[at].isDigit() ? text[at].digitValue() : -1;
}

// The value of the decimal digit at `at`, or -1, with its length in `width`.
inline int digitAt(const QChar* text, qsizetype at, qsizetype size, qsizetype& width)
{
    const char16_t c = text[at].unicode();
    width = 1;
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    return c < 0x80 ? -1 : otherDigitAt(text, at, size, width);
}

// Reads at most two digits from `at` on into a colour number, moving `at`
// past them; -1 when none stands there. A third digit is text, as every
// other client reads it, so "12" typed after a colour code stays "12".
int readColorNumber(const QChar* text, qsizetype& at, qsizetype size)
{
    int value = -1;
    qsizetype width = 1;
    for (int read = 0; read < 2 && at < size; ++read) {
        const int digit = digitAt(text, at, size, width);
        if (digit < 0)
            break;
        value = value < 0 ? digit : value * 10 + digit;
        at += width;
    }
    return value < 0 ? -1 : qMin(value, IrcColorCount - 1);
}

// Whether a colour number starts at `at`.
bool digitFollows(const QChar* text, qsizetype at, qsizetype size)
{
    qsizetype width = 1;
    return at < size && digitAt(text, at, size, width) >= 0;
}

// A formatting code, or a character that must be escaped; the rest is copied as it stands.
bool startsMarkup(char16_t c)
{
    if (c < 0x20)
        return c == BoldCode || c == ColorCode || c == ItalicCode || c == UnderlineCode;
    return c == u'<' || c == u'>' || c == u'&' || c == u'"';
}

// "<span style=...>" for a colour and a background, each -1 for none.
void appendSpanTag(QString& html, int fg, int bg)
{
    const auto& names = colorNames();
    html.append(QLatin1String("<span style=\""));
    if (fg >= 0)
        html.append(QLatin1String("color:")).append(names[size_t(fg)]).append(u';');
    if (bg >= 0)
        html.append(QLatin1String("background-color:")).append(names[size_t(bg)]).append(u';');
    html.append(QLatin1String("\">"));
}

enum class Tag : quint8 { Bold, Italic, Underline, Color };

// The tags open in the HTML, innermost last. The label's parser drops the
// formats of a tag closed out of order, so ending one format closes the tags
// opened after it and opens them again: the markup stays nested and every
// character keeps what the codes before it left on.
class OpenTags
{
public:
    explicit OpenTags(QString& html) : m_html(html) {}

    // Bold, italic or underline on when off, off when on.
    void toggle(Tag tag)
    {
        if (m_depth > 0 && m_open[size_t(m_depth - 1)] == tag) {
            appendClose(tag);
            --m_depth;
            return;
        }
        const int at = indexOf(tag);
        if (at >= 0)
            remove(at);
        else
            push(tag);
    }

    // Ends the open colour, then opens (fg, bg) unless both are -1.
    void setColor(int fg, int bg)
    {
        const int at = indexOf(Tag::Color);
        if (at >= 0)
            remove(at);
        m_color = IrcColorState();
        if (fg < 0 && bg < 0)
            return;
        openColorSpan(m_html, m_color, fg, bg);
        m_open[size_t(m_depth++)] = Tag::Color;
    }

    void closeAll()
    {
        while (m_depth > 0)
            appendClose(m_open[size_t(--m_depth)]);
        m_color = IrcColorState();
    }

private:
    int indexOf(Tag tag) const
    {
        for (int i = 0; i < m_depth; ++i) {
            if (m_open[size_t(i)] == tag)
                return i;
        }
        return -1;
    }

    void push(Tag tag)
    {
        appendOpen(tag);
        m_open[size_t(m_depth++)] = tag;
    }

    // Closes the tag at `at` with every tag inside it, then reopens those.
    void remove(int at)
    {
        for (int i = m_depth - 1; i >= at; --i)
            appendClose(m_open[size_t(i)]);
        for (int i = at + 1; i < m_depth; ++i) {
            m_open[size_t(i - 1)] = m_open[size_t(i)];
            appendOpen(m_open[size_t(i)]);
        }
        --m_depth;
    }

    void appendOpen(Tag tag)
    {
        switch (tag) {
        case Tag::Bold: m_html.append(QLatin1String("<b>")); break;
        case Tag::Italic: m_html.append(QLatin1String("<i>")); break;
        case Tag::Underline: m_html.append(QLatin1String("<u>")); break;
        case Tag::Color: appendSpanTag(m_html, m_color.fg, m_color.bg); break;
        }
    }

    void appendClose(Tag tag)
    {
        switch (tag) {
        case Tag::Bold: m_html.append(QLatin1String("</b>")); break;
        case Tag::Italic: m_html.append(QLatin1String("</i>")); break;
        case Tag::Underline: m_html.append(QLatin1String("</u>")); break;
        case Tag::Color: m_html.append(QLatin1String("</span>")); break;
        }
    }

    QString& m_html;
    std::array<Tag, 4> m_open{};
    int m_depth = 0;
    IrcColorState m_color;
};

struct Match
{
    qsizetype start;
    qsizetype end;
    bool web;
};

QList<Match> matchesOf(const QRegularExpression& pattern, const QString& html, bool web)
{
    QList<Match> found;
    for (auto it = pattern.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        found.append({m.capturedStart(), m.capturedEnd(), web});
    }
    return found;
}

} // namespace

void closeColorSpan(QString& html, IrcColorState& state)
{
    if (state.fg == -1 && state.bg == -1)
        return;
    html.append(QLatin1String("</span>"));
    state = IrcColorState();
}

void openColorSpan(QString& html, IrcColorState& state, int fg, int bg)
{
    Q_ASSERT(fg < IrcColorCount && bg < IrcColorCount);
    closeColorSpan(html, state);
    if (fg < 0 && bg < 0)
        return;
    if (fg >= 0 && fg == bg)
        fg = ircContrastingTextColor(fg);
    appendSpanTag(html, fg, bg);
    state.fg = fg;
    state.bg = bg;
}

QString ircFormattingToHtml(const QString& text)
{
    QString html;
    html.reserve(text.size() * 2);
    OpenTags tags(html);

    const QChar* s = text.constData();
    const qsizetype size = text.size();
    qsizetype runStart = 0; // ordinary text waiting to be copied in one piece
    qsizetype at = 0;
    const auto flushRun = [&] {
        if (at > runStart)
            html.append(QStringView(s + runStart, at - runStart));
    };
    while (at < size) {
        const char16_t c = s[at].unicode();
        if (!startsMarkup(c)) {
            ++at;
            continue;
        }
        flushRun();
        ++at;
        switch (c) {
        case BoldCode: tags.toggle(Tag::Bold); break;
        case ItalicCode: tags.toggle(Tag::Italic); break;
        case UnderlineCode: tags.toggle(Tag::Underline); break;
        case ColorCode: {
            const int fg = readColorNumber(s, at, size);
            int bg = -1;
            // A comma belongs to the code only after a foreground and before a digit.
            if (fg >= 0 && at < size && s[at] == u',' && digitFollows(s, at + 1, size)) {
                ++at;
                bg = readColorNumber(s, at, size);
            }
            tags.setColor(fg, bg);
            break;
        }
        case u'<': html.append(QLatin1String("&lt;")); break;
        case u'>': html.append(QLatin1String("&gt;")); break;
        case u'&': html.append(QLatin1String("&amp;")); break;
        default: html.append(QLatin1String("&quot;")); break;
        }
        runStart = at;
    }
    flushRun();
    tags.closeAll();
    return html;
}

QString linkifyHtml(const QString& html)
{
    // An address stops before markup and before an escaped quote or angle
    // bracket, none of which a URL holds; "&amp;" is part of a query. So
    // every href holds escaped text only and no tag is cut in two.
    static const QRegularExpression webPattern(
        QStringLiteral(R"(https?://(?:[^\s<>"&]++|&amp;)++)"));

    const QList<Match> web = html.contains(QLatin1String("http")) ? matchesOf(webPattern, html, true)
                                                                  : QList<Match>();
    const QList<Match> mail = html.contains(u'@') ? matchesOf(mailAddressPattern(), html, false) : QList<Match>();
    if (web.isEmpty() && mail.isEmpty())
        return html;

    // An e-mail address inside a web address is already linked with it.
    QList<Match> matches = web;
    for (const Match& m : std::as_const(mail)) {
        const bool overlaps = std::any_of(web.cbegin(), web.cend(), [&](const Match& x) {
            return m.start < x.end && m.end > x.start;
        });
        if (!overlaps)
            matches.append(m);
    }
    std::sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) { return a.start < b.start; });

    QString out;
    out.reserve(html.size() + matches.size() * 24);
    const QChar* s = html.constData();
    qsizetype copied = 0;
    // Matches hold no "<" or ">", so one scan over the text tells for each
    // whether it starts inside a tag.
    qsizetype scanned = 0;
    bool inTag = false;
    for (const Match& m : std::as_const(matches)) {
        for (; scanned < m.start; ++scanned) {
            if (s[scanned] == u'<')
                inTag = true;
            else if (s[scanned] == u'>')
                inTag = false;
        }
        // Right after a tag, such as a bold or colour code, an address stays text.
        if (inTag || (m.start > 0 && s[m.start - 1] == u'>'))
            continue;
        const QStringView address(s + m.start, m.end - m.start);
        out.append(QStringView(s + copied, m.start - copied));
        out.append(QLatin1String("<a href=\""));
        if (!m.web)
            out.append(QLatin1String("mailto:"));
        out.append(address).append(QLatin1String("\">")).append(address).append(QLatin1String("</a>"));
        copied = m.end;
    }
    out.append(QStringView(s + copied, html.size() - copied));
    return out;
}

QString formatTopicHtml(const QString& topic)
{
    return linkifyHtml(ircFormattingToHtml(topic));
}
