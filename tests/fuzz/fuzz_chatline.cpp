// One chat line, whatever the server sends, through the message view's
// window-free rules: its links, the nick cut, attention and tooltips.
//
// An input is the line's text, then (each after a 0xFF byte) the sender,
// the user's own nick and the tab.
//
// Oracles, beyond the sanitizers: links lie in the text, sorted and apart,
// each showing its own text and going to http, https or mailto; a line's
// entry keeps every character, a line break as a line separator; the
// view's line store gives back every line it took, with the same links; a
// cut nick or text keeps a head of the original; attention holds what it
// must whatever the rules' branches; a tooltip shows its text literally; no
// output holds a lone surrogate.

#include "ChatFormat.h"
#include "ChatLineStore.h"
#include "FuzzSupport.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <algorithm>

namespace {

void checkLinks(const QString &text, const QList<ChatLink> &links)
{
    const auto report = [&] { return fuzz::visible(text); };
    int end = 0;
    for (const ChatLink &link : links) {
        fuzz::check(link.start >= end && link.start < link.end && link.end <= text.size(),
                    "links lie in the text, sorted and apart", report);
        end = link.end;
        fuzz::check(link.text == text.mid(link.start, link.end - link.start), "a link shows its own text", report);
        const bool web = link.href == link.text
                         && (link.text.startsWith(QLatin1String("http://"))
                             || link.text.startsWith(QLatin1String("https://")));
        fuzz::check(web || link.href == QLatin1String("mailto:") + link.text,
                    "a link goes to its web address or mails its address", report);
        fuzz::checkWhole(link.text, "link");
    }
}

// The view's entry of a line differs from it only where a line breaks.
void checkEntry(const QString &body)
{
    const QString entry = entryText(body);
    fuzz::check(entry.size() == body.size(), "an entry keeps every character of its line");
    for (qsizetype i = 0; i < body.size(); ++i) {
        fuzz::check(entry.at(i) == body.at(i) || (breaksTextBlock(body.at(i)) && entry.at(i) == QChar::LineSeparator),
                    "an entry differs from its line only at line breaks");
    }
}

// The view keeps its lines in a store of its own (UTF-8 text, shared times
// and nicks, link spans): each comes back as it went in.
void checkStore(const QList<ChatLine> &lines)
{
    ChatLineStore store;
    for (const ChatLine &line : lines)
        store.append(line);
    fuzz::check(store.size() == lines.size(), "the store holds every line");
    for (int i = 0; i < lines.size(); ++i) {
        const ChatLine &in = lines.at(i);
        const ChatLine out = store.line(i);
        const auto report = [&] { return "stored " + fuzz::visible(in.body) + "\nread " + fuzz::visible(out.body); };
        fuzz::check(out.time == in.time && out.body == in.body && out.grey == in.grey, "a stored line reads back",
                    report);
        fuzz::check(out.nick == in.nick && out.nickItalic == in.nickItalic && out.nickColor == in.nickColor,
                    "a stored line keeps its nick and its look", report);
        const QList<ChatLink> want = findLinks(in.body);
        const QList<ChatLink> got = store.links(i);
        bool same = want.size() == got.size();
        for (qsizetype k = 0; same && k < want.size(); ++k) {
            same = want.at(k).start == got.at(k).start && want.at(k).end == got.at(k).end
                   && want.at(k).href == got.at(k).href && want.at(k).text == got.at(k).text;
        }
        fuzz::check(same, "a stored line keeps its links", report);
        fuzz::checkWhole(out.body, "stored body");
    }
}

// A cut keeps a head of the original and marks the cut.
void checkCut(const QString &original, const QString &cut, qsizetype whole, qsizetype kept, const QString &mark,
              const char *what)
{
    fuzz::checkWhole(cut, what);
    if (original.size() <= whole) {
        fuzz::check(cut == original, "what fits is not cut");
        return;
    }
    const QString head = cut.chopped(qMin(cut.size(), mark.size()));
    fuzz::check(cut.endsWith(mark) && !head.isEmpty() && head.size() <= kept && original.startsWith(head),
                "a cut keeps a head of the original and marks the cut",
                [&] { return QByteArray(what) + ": " + fuzz::visible(cut); });
}

// What holds whatever the rules' branches: the user's own lines and status
// lines never call, "Server" and "List" never call, and a mention is only
// ever where the nick is mentioned, and only in a channel.
void checkAttention(const QString &tab, const QString &sender, const QString &text, const QString &nick)
{
    for (const bool own : {false, true}) {
        const Attention attention = lineAttention(tab, sender, text, own, nick);
        if (own || sender.isEmpty() || tab == QLatin1String("Server") || tab == QLatin1String("List"))
            fuzz::check(attention == Attention::None, "own lines, status lines and the fixed tabs never call");
        if (attention == Attention::Mention)
            fuzz::check(tab.startsWith(u'#') && mentionsNick(text, nick), "a mention names the nick in a channel");
        if (attention == Attention::Private)
            fuzz::check(!tab.startsWith(u'#'), "a channel never calls as a private tab");
    }
}

// Letters, digits and the underscore make words; the mention's boundaries
// need one on the nick's side.
bool isWordCharacter(char32_t c)
{
    return c == U'_' || QChar::isLetterOrNumber(c);
}

void checkMention(const QString &text, const QString &nick)
{
    if (nick.isEmpty()) {
        fuzz::check(!mentionsNick(text, nick), "no nick, no mention");
        return;
    }
    if (mentionsNick(text, nick))
        fuzz::check(text.contains(nick, Qt::CaseInsensitive), "a mention names the nick",
                    [&] { return fuzz::visible(nick) + " in " + fuzz::visible(text); });
    const QList<uint> points = nick.toUcs4();
    if (isWordCharacter(char32_t(points.constFirst())) && isWordCharacter(char32_t(points.constLast()))) {
        const QString said = QStringLiteral("hi ") + nick + QStringLiteral(", there");
        fuzz::check(mentionsNick(said, nick), "a nick said as a word is a mention",
                    [&] { return fuzz::visible(said); });
    }
}

// A line break is layout: the rich-text parser may join "\r\n" into one
// break or drop a break at either end. Every other character is the text.
bool isLineBreak(QChar c)
{
    return breaksTextBlock(c) || c == QChar::LineSeparator;
}

QString withoutLineBreaks(QString text)
{
    text.removeIf(isLineBreak);
    return text;
}

// What the tooltip shows: rich text as its parser reads it, else the text itself.
void checkToolTip(const QString &text)
{
    const QString tip = plainToolTip(text);
    fuzz::checkWhole(tip, "tooltip");
    if (!Qt::mightBeRichText(tip)) {
        fuzz::check(tip == text, "a plain tooltip is the text itself");
        return;
    }
    QTextDocument document;
    document.setHtml(tip);
    const QString shown = document.toRawText();
    fuzz::check(withoutLineBreaks(shown) == withoutLineBreaks(text)
                    && std::count_if(shown.cbegin(), shown.cend(), isLineBreak)
                           <= std::count_if(text.cbegin(), text.cend(), isLineBreak),
                "a tooltip shows its text literally",
                [&] { return "shown " + fuzz::visible(shown) + "\ntext " + fuzz::visible(text); });
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***argv)
{
    fuzz::startApplication<QGuiApplication>(*argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QString> field = fuzz::fields(data, size, 4);
    const QString &text = field.at(0);
    const QString &sender = field.at(1);
    const QString &nick = field.at(2);
    const QString tab = field.at(3).isEmpty() ? QStringLiteral("#velmora") : field.at(3);

    checkLinks(text, findLinks(text));
    checkCut(sender, displayedNick(sender), 16, 15, QString(QChar(0x2026)), "displayed nick");
    checkCut(text, shortenedText(text), 255, 252, QStringLiteral("..."), "shortened text");
    checkAttention(tab, sender, text, nick);
    checkMention(text, nick);
    checkToolTip(text);
    checkToolTip(tab);

    LineContext context;
    context.serverTab = tab == QLatin1String("Server");
    context.ownLine = isOwnLine(sender, nick, QString());
    context.away = true;
    context.awayMessage = nick;
    QList<ChatLine> lines;
    for (const bool isEvent : {false, true}) {
        const ChatLine line = makeChatLine(QStringLiteral("[12:00:00]"), sender, text, isEvent, context);
        lines.append(line);
        QString body = text;
        if (context.ownLine && !isEvent)
            body = QStringLiteral("[Away: ") + nick + QStringLiteral("] ") + text;
        else if (!context.serverTab)
            body.prepend(u' ');
        fuzz::check(line.body == body, "a line's body is its text, marked while away",
                    [&] { return fuzz::visible(line.body); });
        fuzz::checkWhole(line.nick, "line nick");
        fuzz::checkWhole(line.body, "line body");
        checkEntry(line.body);
    }
    // A later time and another nick, between the same lines again.
    lines.append(makeChatLine(QStringLiteral("[12:00:01]"), nick, sender, false, LineContext()));
    lines.append(lines.constFirst());
    checkStore(lines);
    fuzz::checkWhole(tabLabel(tab), "tab label");
    fuzz::checkWhole(notificationBody(text), "notification");
    fuzz::checkWhole(noticeSender(sender), "notice sender");
    return 0;
}
