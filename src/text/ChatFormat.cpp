/*
 * Prepares chat text for display: it colours and shortens nicknames, finds links, decides whether
 * a line deserves attention and assembles a ChatLine from its parts. makeChatLine builds on
 * displayedNick and nickColor, lineAttention on mentionsNick, which keeps its last compiled
 * pattern between calls. Lengths are counted in UTF-16 units, and shortening goes through
 * cutPosition.
 */
#include "ChatFormat.h"

#include "MenuText.h"
#include "TabNames.h"

#include <QRegularExpression>
#include <QTextDocument> // Qt::mightBeRichText
#include <QTextBoundaryFinder>
#include <QTextCharFormat>
#include <QUrl>

#include <algorithm>
#include <array>

namespace {

const std::array<QColor, 16>& nickColorTable()
{
    static const std::array<QColor, 16> table = {
        QColor(0x9E, 0x9E, 0x9E), QColor(0x42, 0x42, 0x42), QColor(0x15, 0x65, 0xC0),
        QColor(0x2E, 0x7D, 0x32), QColor(0xC6, 0x28, 0x28), QColor(0xAD, 0x14, 0x57),
        QColor(0x6A, 0x1B, 0x9A), QColor(0xE6, 0x51, 0x00), QColor(0xF9, 0xA8, 0x25),
        QColor(0x55, 0x8B, 0x2F), QColor(0x00, 0x89, 0x7B), QColor(0x00, 0xB0, 0xFF),
        QColor(0x29, 0x79, 0xFF), QColor(0xD5, 0x00, 0xF9), QColor(0x78, 0x90, 0x9C),
        QColor(0xBC, 0xAA, 0xA4),
    };
    return table;
}

const QRegularExpression& webPattern()
{
    static const QRegularExpression re(QStringLiteral("https?://\\S+"));
    return re;
}

} // namespace

const QRegularExpression& mailAddressPattern()
{
    static const QRegularExpression re(
        QStringLiteral("\\b[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,}\\b"));
    return re;
}

QColor nickColor(const QString& nick)
{
    // The unsigned 32-bit hash wraps on overflow by definition and has no random seed, so a nick
    // keeps its colour from run to run. "ab" gives 97 * 31 + 98 = 3105, whose low four bits select
    // entry 1. Letter case counts.
    quint32 h = 0;
    for (const QChar c : nick)
        h = h * 31u + c.unicode();
    // The mask keeps the index in 0 to 15 and so depends on the table having exactly 16 entries.
    return nickColorTable()[h & 15u];
}

namespace {

// Where to cut `text` to keep at most `units` UTF-16 units: at the last
// grapheme boundary that fits, so no character (nor a surrogate pair, nor a
// letter and its accent) is split; a single cluster longer than that is cut
// between code points.
qsizetype cutPosition(const QString& text, qsizetype units)
{
    // `units` must lie between 1 and the text's length, because at(units - 1) is read below; both
    // callers cut only texts longer than their limit.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    graphemes.setPosition(units);
    if (!graphemes.isAtBoundary())
        graphemes.toPreviousBoundary();
    if (graphemes.position() > 0)
        return graphemes.position();
    return text.at(units - 1).isHighSurrogate() ? units - 1 : units;
}

} // namespace

QString displayedNick(const QString& sender)
{
    // A nick of 16 units passes unchanged; one of 20 plain letters becomes 15 letters plus the
    // ellipsis, so the result stays within 16 units.
    if (sender.size() <= 16)
        return sender;
    return sender.left(cutPosition(sender, 15)) + QChar(0x2026);
}

bool breaksTextBlock(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == u'\xFDD0' || c == u'\xFDD1';
}

// Most lines hold no line break: they are shared, not copied.
QString entryText(const QString& text)
{
    if (std::none_of(text.cbegin(), text.cend(), breaksTextBlock))
        return text;
    // One character replaces one, so length and positions stay the same; a "\r\n" pair turns into
    // two line separators.
    QString entry = text;
    std::replace_if(entry.begin(), entry.end(), breaksTextBlock, QChar::LineSeparator);
    return entry;
}

QList<ChatLink> findLinks(const QString& text)
{
    QList<ChatLink> links;
    // Most lines hold no link: what every match needs is looked for before the patterns run.
    if (text.contains(QLatin1String("://"))) {
        for (auto it = webPattern().globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const int start = int(m.capturedStart());
            links.append({start, int(m.capturedEnd()), m.captured(), m.captured()});
        }
    }
    const qsizetype webCount = links.size();
    if (text.contains(u'@')) {
        for (auto it = mailAddressPattern().globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const int start = int(m.capturedStart());
            const int end = int(m.capturedEnd());
            const bool overlaps = std::any_of(links.cbegin(), links.cbegin() + webCount,
                                              [&](const ChatLink& l) { return start < l.end && end > l.start; });
            if (!overlaps)
                links.append({start, end, QStringLiteral("mailto:") + m.captured(), m.captured()});
        }
    }
    // Addresses were appended after the web links, so the list must be put back into text order;
    // no two ranges overlap, hence no starts are equal.
    std::sort(links.begin(), links.end(),
              [](const ChatLink& a, const ChatLink& b) { return a.start < b.start; });
    return links;
}

QTextCharFormat chatLinkFormat(const QTextCharFormat& around, const QString& href)
{
    QTextCharFormat link = around;
    link.setAnchor(true);
    link.setAnchorHref(href);
    link.setForeground(QColor(0x00, 0x7A, 0xFF));
    link.setFontUnderline(true);
    return link;
}

bool isOpenableLink(const QUrl& url)
{
    // A link without a scheme, or with one outside these three such as "file", is refused.
    const QString scheme = url.scheme();
    return url.isValid()
           && (scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0
               || scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
               || scheme.compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0);
}

namespace {

// QRegularExpression::escape writes NUL as "\0", which a digit after it
// turns into another octal escape: NUL goes as "\x{0}" instead.
QString literalPattern(const QString& text)
{
    QStringList pieces = text.split(QChar(0));
    for (QString& piece : pieces)
        piece = QRegularExpression::escape(piece);
    return pieces.join(QStringLiteral("\\x{0}"));
}

} // namespace

bool mentionsNick(const QString& text, const QString& nick)
{
    if (nick.isEmpty())
        return false;
    // The nick changes rarely; the pattern is kept until it does.
    static QString cachedNick;
    static QRegularExpression cached;
    if (nick != cachedNick || !cached.isValid()) {
        cachedNick = nick;
        // Word boundaries let "bob" match "Bob: hi" but not "bobby". With Unicode properties an
        // accented letter counts as part of a word, so "jos" is not found in "josé".
        cached = QRegularExpression(QStringLiteral("\\b%1\\b").arg(literalPattern(nick)),
                                    QRegularExpression::CaseInsensitiveOption
                                        | QRegularExpression::UseUnicodePropertiesOption);
    }
    return cached.match(text).hasMatch();
}

QString shortenedText(const QString& text)
{
    // Up to 255 units pass unchanged; a longer text keeps at most 252 and gains three dots, again
    // 255 at most.
    if (text.size() <= 255)
        return text;
    return text.left(cutPosition(text, 252)) + QStringLiteral("...");
}

QString noticeSender(const QString& nick)
{
    return u'-' + nick + u'-';
}

bool isOwnLine(const QString& sender, const QString& currentNick, const QString& pendingNick)
{
    // The view lets the dashes that noticeSender() adds be stripped without a copy: "-bob-" is
    // compared as "bob". The length test leaves "--" alone, as nothing would remain between the
    // dashes.
    QStringView nick = sender;
    if (nick.size() > 2 && nick.startsWith(u'-') && nick.endsWith(u'-'))
        nick = nick.sliced(1, nick.size() - 2);
    if (nick.isEmpty())
        return false;
    return nick.compare(currentNick, Qt::CaseInsensitive) == 0
           || (!pendingNick.isEmpty() && nick.compare(pendingNick, Qt::CaseInsensitive) == 0);
}

Attention lineAttention(const QString& tab, const QString& sender, const QString& text, bool ownLine,
                        const QString& currentNick)
{
    // Own lines and lines without a sender are ruled out first, so users who write their own nick
    // in a channel do not alert themselves.
    if (ownLine || sender.isEmpty())
        return Attention::None;
    if (TabNames::isChannel(tab))
        return mentionsNick(text, currentNick) ? Attention::Mention : Attention::None;
    if (TabNames::isPrivate(tab))
        return Attention::Private;
    return Attention::None;
}

ChatLine makeChatLine(const QString& time, const QString& sender, const QString& text, bool isEvent,
                      const LineContext& context)
{
    const bool ownWhileAway = context.ownLine && context.away;
    ChatLine line;
    line.time = time;
    line.nickColumn = !context.serverTab;
    line.grey = isEvent || ownWhileAway;
    if (line.nickColumn) {
        line.nick = displayedNick(sender);
        // The colour is computed from the shortened nick, so long nicks that shorten to the same
        // text share a colour.
        if (!line.nick.isEmpty()) {
            line.nickColor = ownWhileAway ? QColor(0xAA, 0xAA, 0xAA) : nickColor(line.nick);
            line.nickItalic = ownWhileAway;
        }
    }
    // The two-argument arg() replaces both markers in one pass, so a "%2" inside the away message
    // stays literal. Events get no away prefix, though they are grey as well.
    if (ownWhileAway && !isEvent)
        line.body = QStringLiteral("[Away: %1] %2").arg(context.awayMessage, text);
    else if (context.serverTab)
        line.body = text;
    else
        line.body = u' ' + text;
    return line;
}

namespace {

bool breaksCell(QChar c)
{
    return breaksTextBlock(c) || c == u'\t' || c == QChar::LineSeparator;
}

} // namespace

QString cellText(const QString& text)
{
    if (std::none_of(text.cbegin(), text.cend(), breaksCell))
        return text;
    QString cell = text;
    std::replace_if(cell.begin(), cell.end(), breaksCell, u' ');
    return cell;
}

QString plainToolTip(const QString& text)
{
    // Qt renders a tool tip that looks like markup as rich text. Such a text is escaped so that
    // its angle brackets show as typed, and the pre style keeps its spaces and line breaks.
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style='white-space:pre'>%1</p>").arg(text.toHtmlEscaped());
}

QString tabLabel(const QString& name)
{
    // Qt takes a lone "&" in a tab's text as a shortcut marker, so names holding one cannot be
    // used as they are.
    return literalAmpersands(name);
}

QString notificationBody(const QString& text)
{
#if defined(Q_OS_LINUX) || defined(Q_OS_FREEBSD)
    // Notification services on these desktops may read the body as markup, so characters such as
    // "<" and "&" are escaped; on other platforms the text goes out unchanged.
    return text.toHtmlEscaped();
#else
    return text;
#endif
}
