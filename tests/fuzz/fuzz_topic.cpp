// A channel topic, whatever the server sends, to the topic bar's rich text.
//
// An input is the topic as UTF-8.
//
// Oracles, beyond the sanitizers: the HTML reads as the converter's own
// small language (the tags b, i, u, span with a colour style and a with an
// href; the entities of the four escaped characters; no markup character
// loose in the text); every tag opened is closed and nothing is closed that
// was not open; spans never nest and an anchor holds text only; the visible
// text is the topic without its formatting codes; every link goes to http,
// https or mailto, as written and as the label's rich-text parser reads it.

#include "FuzzSupport.h"
#include "IrcFormat.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>

#include <map>

namespace {

// The topic as a reader sees it: the codes the renderer interprets taken out.
QString withoutCodes(const QString &topic)
{
    QString out;
    const QList<uint> points = topic.toUcs4();
    const auto digitAt = [&](qsizetype at) { return at < points.size() && QChar::isDigit(char32_t(points.at(at))); };
    for (qsizetype at = 0; at < points.size();) {
        const uint c = points.at(at);
        if (c == 0x02 || c == 0x1D || c == 0x1F) {
            ++at;
            continue;
        }
        if (c == 0x03) {
            ++at;
            if (!digitAt(at))
                continue;
            while (digitAt(at))
                ++at;
            if (at < points.size() && points.at(at) == u',') {
                ++at;
                while (digitAt(at))
                    ++at;
            }
            continue;
        }
        out.append(QChar::fromUcs4(char32_t(c)));
        ++at;
    }
    return out;
}

struct Reading
{
    QString text;          // what the tags surround, entities decoded
    QStringList hrefs;     // as written in the attribute, entities decoded
    QStringList linkTexts; // the text of each anchor, in the same order
};

QString decoded(QStringView escaped, const QString &html)
{
    QString out;
    for (qsizetype at = 0; at < escaped.size();) {
        const QChar c = escaped.at(at);
        if (c != u'&') {
            out.append(c);
            ++at;
            continue;
        }
        static const std::pair<QLatin1String, QChar> entities[] = {
            {QLatin1String("&lt;"), u'<'},
            {QLatin1String("&gt;"), u'>'},
            {QLatin1String("&amp;"), u'&'},
            {QLatin1String("&quot;"), u'"'},
        };
        bool known = false;
        for (const auto &[entity, character] : entities) {
            if (escaped.sliced(at).startsWith(entity)) {
                out.append(character);
                at += entity.size();
                known = true;
                break;
            }
        }
        fuzz::check(known, "only the four escapes stand for a character",
                    [&] { return fuzz::visible(escaped.sliced(at), 40) + "\nin " + fuzz::visible(html); });
    }
    return out;
}

// Reads the HTML in the converter's own language and fails on anything else.
Reading read(const QString &html)
{
    static const QRegularExpression spanStyle(
        QStringLiteral(R"(^(?:color:#[0-9a-f]{6};)?(?:background-color:#[0-9a-f]{6};)?$)"));
    Reading r;
    std::map<QString, int> open;
    bool inAnchor = false;
    const auto report = [&] { return fuzz::visible(html); };
    for (qsizetype at = 0; at < html.size();) {
        const QChar c = html.at(at);
        if (c != u'<') {
            qsizetype end = at;
            while (end < html.size() && html.at(end) != u'<')
                ++end;
            const QStringView run = QStringView(html).sliced(at, end - at);
            fuzz::check(!run.contains(u'>') && !run.contains(u'"'), "no markup character stands loose in the text",
                        report);
            const QString text = decoded(run, html);
            r.text += text;
            if (inAnchor)
                r.linkTexts.last() += text;
            at = end;
            continue;
        }
        const qsizetype close = html.indexOf(u'>', at);
        fuzz::check(close > at, "every tag ends", report);
        const QStringView tag = QStringView(html).sliced(at + 1, close - at - 1);
        at = close + 1;
        const bool closing = tag.startsWith(u'/');
        QString name = (closing ? tag.sliced(1) : tag).toString();
        if (!closing && name.startsWith(QLatin1String("span "))) {
            const QStringView attr = tag.sliced(5);
            fuzz::check(attr.startsWith(QLatin1String("style=\"")) && attr.endsWith(u'"') && attr.size() >= 8,
                        "a span has a quoted style", report);
            const QStringView style = attr.sliced(7, attr.size() - 8);
            fuzz::check(!style.isEmpty() && spanStyle.match(style).hasMatch(),
                        "a span's style is a colour, a background or both", report);
            fuzz::check(open[QStringLiteral("span")] == 0, "spans never nest", report);
            name = QStringLiteral("span");
        } else if (!closing && name.startsWith(QLatin1String("a "))) {
            const QStringView attr = tag.sliced(2);
            fuzz::check(attr.startsWith(QLatin1String("href=\"")) && attr.endsWith(u'"') && attr.size() >= 7,
                        "an anchor has a quoted href", report);
            const QStringView href = attr.sliced(6, attr.size() - 7);
            fuzz::check(!href.contains(u'"') && !href.contains(u'<'), "an href holds no markup", report);
            r.hrefs.append(decoded(href, html));
            r.linkTexts.append(QString());
            name = QStringLiteral("a");
        } else {
            fuzz::check(name == QLatin1String("b") || name == QLatin1String("i") || name == QLatin1String("u")
                            || (closing && (name == QLatin1String("span") || name == QLatin1String("a"))),
                        "only the converter's tags", report);
        }
        if (name == QLatin1String("a")) {
            fuzz::check(inAnchor == closing, "an anchor holds text only", report);
            inAnchor = !closing;
        } else {
            fuzz::check(!inAnchor, "an anchor holds text only", report);
        }
        int &depth = open[name];
        if (closing) {
            fuzz::check(depth > 0, "nothing is closed that was not open", report);
            --depth;
        } else {
            ++depth;
        }
    }
    for (const auto &entry : open)
        fuzz::check(entry.second == 0, "every tag opened is closed",
                    [&] { return entry.first.toUtf8() + " in " + report(); });
    return r;
}

bool openable(const QString &href)
{
    return href.startsWith(QLatin1String("http://")) || href.startsWith(QLatin1String("https://"))
           || href.startsWith(QLatin1String("mailto:"));
}

// The label's own parser: whatever it takes for a link must be one of ours.
void checkParsedLinks(const QString &html)
{
    QTextDocument document;
    document.setHtml(html);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isAnchor())
                continue;
            const QString href = format.anchorHref();
            fuzz::check(openable(href), "the label links only to http, https or mailto",
                        [&] { return fuzz::visible(href) + "\nin " + fuzz::visible(html); });
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***argv)
{
    fuzz::startApplication<QGuiApplication>(*argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString topic = fuzz::fields(data, size, 1).at(0);

    const QString formatted = ircFormattingToHtml(topic);
    const QString html = formatTopicHtml(topic);
    fuzz::checkWhole(formatted, "formatting");
    fuzz::checkWhole(html, "topic HTML");

    const Reading plain = read(formatted);
    fuzz::check(plain.hrefs.isEmpty(), "the formatting alone makes no link");
    const Reading linked = read(html);
    const QString expected = withoutCodes(topic);
    fuzz::check(plain.text == expected && linked.text == expected, "the visible text is the topic without codes",
                [&] {
                    return "shown " + fuzz::visible(linked.text) + "\nexpected " + fuzz::visible(expected)
                           + "\nhtml " + fuzz::visible(html);
                });
    for (qsizetype i = 0; i < linked.hrefs.size(); ++i) {
        const QString &href = linked.hrefs.at(i);
        const QString &text = linked.linkTexts.at(i);
        fuzz::check(openable(href), "no link target but http, https or mailto", [&] { return fuzz::visible(html); });
        fuzz::check(href == text || href == QLatin1String("mailto:") + text, "a link goes where its text says",
                    [&] { return fuzz::visible(html); });
    }
    checkParsedLinks(html);
    return 0;
}
