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

// The value of the decimal digit at `at`, or -1; `width` gets its length in
// UTF-16 units, since digits of some scripts lie beyond the basic plane.
int digitAt(const QChar* text, qsizetype at, qsizetype size, qsizetype& width)
{
    const char16_t c = text[at].unicode();
    width = 1;
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c < 0x80)
        return -1;
    if (QChar::isHighSurrogate(c) && at + 1 < size && text[at + 1].isLowSurrogate()) {
        const char32_t ucs4 = QChar::surrogateToUcs4(c, text[at + 1].unicode());
        if (!QChar::isDigit(ucs4))
            return -1;
        width = 2;
        return QChar::digitValue(ucs4);
    }
    return text[at].isDigit() ? text[at].digitValue() : -1;
}

// Reads the digits from `at` on into a colour number, moving `at` past them;
// -1 when none stands there. The value stops growing once past 15, so no
// length of number overflows it.
int readColorNumber(const QChar* text, qsizetype& at, qsizetype size)
{
    int value = -1;
    qsizetype width = 1;
    while (at < size) {
        const int digit = digitAt(text, at, size, width);
        if (digit < 0)
            break;
        value = value < 0 ? digit : (value > IrcColorCount ? value : value * 10 + digit);
        at += width;
    }
    return value < 0 ? -1 : qMin(value, IrcColorCount - 1);
}

// A formatting code, or a character that must be escaped; the rest is copied as it stands.
bool startsMarkup(char16_t c)
{
    if (c < 0x20)
        return c == BoldCode || c == ColorCode || c == ItalicCode || c == UnderlineCode;
    return c == u'<' || c == u'>' || c == u'&' || c == u'"';
}

void toggle(QString& html, bool& on, QLatin1String open, QLatin1String close)
{
    html.append(on ? close : open);
    on = !on;
}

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
    const auto& names = colorNames();
    html.append(QLatin1String("<span style=\""));
    if (fg >= 0)
        html.append(QLatin1String("color:")).append(names[size_t(fg)]).append(u';');
    if (bg >= 0)
        html.append(QLatin1String("background-color:")).append(names[size_t(bg)]).append(u';');
    html.append(QLatin1String("\">"));
    state.fg = fg;
    state.bg = bg;
}

QString ircFormattingToHtml(const QString& text)
{
    QString html;
    html.reserve(text.size() * 2);
    bool bold = false;
    bool italic = false;
    bool underline = false;
    IrcColorState color;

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
        case BoldCode: toggle(html, bold, QLatin1String("<b>"), QLatin1String("</b>")); break;
        case ItalicCode: toggle(html, italic, QLatin1String("<i>"), QLatin1String("</i>")); break;
        case UnderlineCode: toggle(html, underline, QLatin1String("<u>"), QLatin1String("</u>")); break;
        case ColorCode: {
            const int fg = readColorNumber(s, at, size);
            int bg = -1;
            // A comma belongs to the code only after a foreground number.
            if (fg >= 0 && at < size && s[at] == u',') {
                ++at;
                bg = readColorNumber(s, at, size);
            }
            openColorSpan(html, color, fg, bg);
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

    closeColorSpan(html, color);
    if (underline)
        html.append(QLatin1String("</u>"));
    if (italic)
        html.append(QLatin1String("</i>"));
    if (bold)
        html.append(QLatin1String("</b>"));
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
