// A channel topic, whatever the server sends, to the topic bar's rich text.
//
// An input is the topic as UTF-8.
//
// Oracles, beyond the sanitizers: the HTML reads as the converter's own
// small language (the tags b, i, u, span with a colour style and a with an
// href; the entities of the four escaped characters; no markup character
// loose in the text); tags close innermost first and every tag opened is
// closed; spans never nest and an anchor holds text only; the visible text
// is the topic without its formatting codes; as the label's rich-text parser
// reads it, each letter and digit outside a link shows the formats the codes
// before it leave on; every link goes to http, https or mailto, as written
// and as that parser reads it.

#include "FuzzSupport.h"
#include "IrcColors.h"
#include "IrcFormat.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>

#include <utility>

namespace {

// The formats a character is drawn with; an invalid colour for none.
struct Look
{
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor fg;
    QColor bg;

    bool operator==(const Look &o) const
    {
        return bold == o.bold && italic == o.italic && underline == o.underline && fg == o.fg && bg == o.bg;
    }
    QByteArray describe() const
    {
        return QByteArray(bold ? "b" : "-") + (italic ? "i" : "-") + (underline ? "u" : "-") + ' '
               + (fg.isValid() ? fg.name().toLatin1() : "none") + " on " + (bg.isValid() ? bg.name().toLatin1() : "none");
    }
};

// The topic as a reader sees it: its text without the codes the renderer
// interprets, and how each of its letters and digits is meant to look.
struct Meant
{
    QString text;
    QList<std::pair<char32_t, Look>> marks;
};

Meant meantBy(const QString &topic)
{
    Meant meant;
    Look look;
    const QList<uint> points = topic.toUcs4();
    const auto digitAt = [&](qsizetype at) { return at < points.size() && QChar::isDigit(char32_t(points.at(at))); };
    // One or two digits, clamped to the table.
    const auto number = [&](qsizetype &at) {
        int value = 0;
        for (int read = 0; read < 2 && digitAt(at); ++read)
            value = value * 10 + QChar::digitValue(char32_t(points.at(at++)));
        return qMin(value, IrcColorCount - 1);
    };
    for (qsizetype at = 0; at < points.size();) {
        const uint c = points.at(at++);
        if (c == 0x02) {
            look.bold = !look.bold;
        } else if (c == 0x1D) {
            look.italic = !look.italic;
        } else if (c == 0x1F) {
            look.underline = !look.underline;
        } else if (c == 0x03) {
            look.fg = look.bg = QColor();
            if (!digitAt(at))
                continue;
            int fg = number(at);
            if (at < points.size() && points.at(at) == u',' && digitAt(at + 1)) {
                ++at;
                const int bg = number(at);
                if (fg == bg)
                    fg = ircContrastingTextColor(bg);
                look.bg = ircColorPalette.at(size_t(bg));
            }
            look.fg = ircColorPalette.at(size_t(fg));
        } else {
            meant.text.append(QChar::fromUcs4(char32_t(c)));
            if (QChar::isLetterOrNumber(char32_t(c)))
                meant.marks.append({char32_t(c), look});
        }
    }
    return meant;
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
    QStringList open; // innermost last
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
            fuzz::check(!open.contains(QLatin1String("span")), "spans never nest", report);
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
        if (closing) {
            fuzz::check(!open.isEmpty() && open.takeLast() == name, "tags close innermost first", report);
        } else {
            open.append(name);
        }
    }
    fuzz::check(open.isEmpty(), "every tag opened is closed",
                [&] { return open.join(u' ').toUtf8() + " in " + report(); });
    return r;
}

bool openable(const QString &href)
{
    return href.startsWith(QLatin1String("http://")) || href.startsWith(QLatin1String("https://"))
           || href.startsWith(QLatin1String("mailto:"));
}

Look lookOf(const QTextCharFormat &format)
{
    Look look;
    look.bold = format.fontWeight() > QFont::Normal;
    look.italic = format.fontItalic();
    look.underline = format.fontUnderline();
    if (format.hasProperty(QTextFormat::ForegroundBrush))
        look.fg = format.foreground().color();
    if (format.hasProperty(QTextFormat::BackgroundBrush))
        look.bg = format.background().color();
    return look;
}

// The label's own parser: whatever it takes for a link must be one of ours,
// and every letter and digit shows what the topic meant (a link draws in the
// link's own look, so only its letters are counted there).
void checkParsed(const QString &html, const Meant &meant)
{
    QTextDocument document;
    document.setHtml(html);
    qsizetype next = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isAnchor()) {
                const QString href = format.anchorHref();
                fuzz::check(openable(href), "the label links only to http, https or mailto",
                            [&] { return fuzz::visible(href) + "\nin " + fuzz::visible(html); });
            }
            const Look shown = lookOf(format);
            const QList<uint> points = it.fragment().text().toUcs4();
            for (const uint c : points) {
                if (!QChar::isLetterOrNumber(char32_t(c)))
                    continue;
                fuzz::check(next < meant.marks.size() && meant.marks.at(next).first == char32_t(c),
                            "the label shows each letter and digit of the topic, in order",
                            [&] { return fuzz::visible(html); });
                fuzz::check(format.isAnchor() || shown == meant.marks.at(next).second,
                            "each character shows the formats the codes before it leave on", [&] {
                                return "shown " + shown.describe() + "\nmeant " + meant.marks.at(next).second.describe()
                                       + "\nat " + QByteArray::number(next) + " in " + fuzz::visible(html);
                            });
                ++next;
            }
        }
    }
    fuzz::check(next == meant.marks.size(), "the label shows each letter and digit of the topic, in order",
                [&] { return fuzz::visible(html); });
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
    const Meant meant = meantBy(topic);
    const QString &expected = meant.text;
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
    checkParsed(html, meant);
    return 0;
}
