// Topics as IRC sends them, to the exact rich text of the topic bar: the
// formatting codes, escaping and links, without a window.

#include "IrcFormat.h"
// Header-only: this test links the text library alone.
#include "../support/IrcCodeNames.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

int count(const QString& html, QLatin1String tag)
{
    return int(html.count(tag));
}

// Whether each closing tag closes the innermost open one.
bool nested(const QString& html)
{
    static const QRegularExpression tag(uR"(<(/?)([a-z]+)[^>]*>)"_s);
    QStringList open;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedView(1).isEmpty())
            open.append(m.captured(2));
        else if (open.isEmpty() || open.takeLast() != m.capturedView(2))
            return false;
    }
    return open.isEmpty();
}

} // namespace

class TestIrcFormat : public QObject
{
    Q_OBJECT

private slots:
    void topics_data();
    void topics();
    void linksInMarkup_data();
    void linksInMarkup();
    void colorSpans();
    void anyTopicGivesNestedTagsAndPlainHrefs();
};

void TestIrcFormat::topics_data()
{
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QString>("html");

    // Toggles, and what is left open at the end: span, underline, italic, bold.
    QTest::newRow("bold") << u"^Ba^Bb"_s << u"<b>a</b>b"_s;
    QTest::newRow("italic") << u"^Ia^Ib"_s << u"<i>a</i>b"_s;
    QTest::newRow("underline") << u"^Ua^Ub"_s << u"<u>a</u>b"_s;
    QTest::newRow("bold around nothing") << u"^B^B"_s << u"<b></b>"_s;
    QTest::newRow("bold left open") << u"^Ba"_s << u"<b>a</b>"_s;
    QTest::newRow("all left open")
        << u"^B^I^U^C4x"_s << uR"(<b><i><u><span style="color:#ff0000;">x</span></u></i></b>)"_s;
    QTest::newRow("left open: closed innermost first")
        << u"^Ua^C4b^Bc^Id"_s << uR"(<u>a<span style="color:#ff0000;">b<b>c<i>d</i></b></span></u>)"_s;
    QTest::newRow("bold ends inside a span: the span goes on")
        << u"^Ba^C3b^Bc"_s << uR"(<b>a<span style="color:#008000;">b</span></b><span style="color:#008000;">c</span>)"_s;
    QTest::newRow("bold ends inside italic") << u"^Ba^Ib^Bc"_s << u"<b>a<i>b</i></b><i>c</i>"_s;
    QTest::newRow("colour ends inside bold")
        << u"^C4a^Bb^Cc"_s << uR"(<span style="color:#ff0000;">a<b>b</b></span><b>c</b>)"_s;
    QTest::newRow("colour changes inside bold")
        << u"^C4a^Bb^C12c"_s
        << uR"(<span style="color:#ff0000;">a<b>b</b></span><b><span style="color:#0000ff;">c</span></b>)"_s;
    QTest::newRow("a span reopened as it was")
        << u"^Ba^C8,8b^Bc"_s
        << uR"(<b>a<span style="color:#000000;background-color:#ffff00;">b</span></b>)"_s
           uR"(<span style="color:#000000;background-color:#ffff00;">c</span>)"_s;
    QTest::newRow("italic reopened after the colour ends")
        << u"^C4a^Ib^C"_s << uR"(<span style="color:#ff0000;">a<i>b</i></span><i></i>)"_s;

    // Colour numbers of one or two digits; a third digit is text.
    QTest::newRow("one digit") << u"^C4red"_s << uR"(<span style="color:#ff0000;">red</span>)"_s;
    QTest::newRow("two digits") << u"^C04red"_s << uR"(<span style="color:#ff0000;">red</span>)"_s;
    QTest::newRow("white") << u"^C0w"_s << uR"(<span style="color:#ffffff;">w</span>)"_s;
    QTest::newRow("fifteen") << u"^C15x"_s << uR"(<span style="color:#c0c0c0;">x</span>)"_s;
    QTest::newRow("sixteen is fifteen") << u"^C16x"_s << uR"(<span style="color:#c0c0c0;">x</span>)"_s;
    QTest::newRow("two digits read, the third is text")
        << u"^C123abc"_s << uR"(<span style="color:#0000ff;">3abc</span>)"_s;
    QTest::newRow("digits typed after a two-digit colour")
        << u"^C0412 apples"_s << uR"(<span style="color:#ff0000;">12 apples</span>)"_s;
    QTest::newRow("leading zeros count as digits")
        << u"^C0004x"_s << uR"(<span style="color:#ffffff;">04x</span>)"_s;
    QTest::newRow("two digits clamped") << u"^C99999x"_s << uR"(<span style="color:#c0c0c0;">999x</span>)"_s;
    QTest::newRow("a digit after the code's end starts the text")
        << u"^C4,8 9"_s << uR"(<span style="color:#ff0000;background-color:#ffff00;"> 9</span>)"_s;

    // Backgrounds, only after a foreground.
    QTest::newRow("foreground and background")
        << u"^C04,08hi"_s << uR"(<span style="color:#ff0000;background-color:#ffff00;">hi</span>)"_s;
    QTest::newRow("background of two digits, the third is text")
        << u"^C1,99999x"_s << uR"(<span style="color:#000000;background-color:#c0c0c0;">999x</span>)"_s;
    QTest::newRow("digits typed after a two-digit background")
        << u"^C01,1412 apples"_s << uR"(<span style="color:#000000;background-color:#808080;">12 apples</span>)"_s;
    QTest::newRow("comma without a background is text")
        << u"^C5,x"_s << uR"(<span style="color:#800000;">,x</span>)"_s;
    QTest::newRow("comma at the end is text") << u"^C05,"_s << uR"(<span style="color:#800000;">,</span>)"_s;
    QTest::newRow("comma before a non-digit numeral is text")
        << u"^C5,\u00B2"_s << uR"(<span style="color:#800000;">)"_s + u",\u00B2</span>"_s;
    QTest::newRow("comma without a foreground stays text") << u"^C,5x"_s << u",5x"_s;
    QTest::newRow("comma without a foreground closes the span")
        << u"^C4a^C,5x"_s << uR"(<span style="color:#ff0000;">a</span>,5x)"_s;
    QTest::newRow("second comma is text")
        << u"^C4,2,3"_s << uR"(<span style="color:#ff0000;background-color:#000080;">,3</span>)"_s;

    // The same colour twice: the text takes the colour that reads on it.
    QTest::newRow("yellow on yellow")
        << u"^C8,8x"_s << uR"(<span style="color:#000000;background-color:#ffff00;">x</span>)"_s;
    QTest::newRow("grey on grey")
        << u"^C14,14x"_s << uR"(<span style="color:#ffffff;background-color:#808080;">x</span>)"_s;
    QTest::newRow("white on white")
        << u"^C0,0x"_s << uR"(<span style="color:#000000;background-color:#ffffff;">x</span>)"_s;
    QTest::newRow("black on black, written differently")
        << u"^C1,01x"_s << uR"(<span style="color:#ffffff;background-color:#000000;">x</span>)"_s;
    QTest::newRow("both clamped onto the same colour")
        << u"^C99,15x"_s << uR"(<span style="color:#000000;background-color:#c0c0c0;">x</span>)"_s;

    // Spans never nest; a bare code only ends one.
    QTest::newRow("bare code ends the colour") << u"^C4a^Cb"_s << uR"(<span style="color:#ff0000;">a</span>b)"_s;
    QTest::newRow("second colour closes the first")
        << u"^C4a^C12b"_s << uR"(<span style="color:#ff0000;">a</span><span style="color:#0000ff;">b</span>)"_s;
    QTest::newRow("bare code with nothing open") << u"a^Cb^C"_s << u"ab"_s;

    // Decimal digits of every script, by their value; other numerals are text.
    QTest::newRow("Arabic-Indic four") << u"^C\u0664x"_s << uR"(<span style="color:#ff0000;">x</span>)"_s;
    QTest::newRow("Devanagari one two") << u"^C\u0967\u0968x"_s << uR"(<span style="color:#0000ff;">x</span>)"_s;
    QTest::newRow("third Devanagari digit is text")
        << u"^C\u0967\u0968\u0969x"_s << uR"(<span style="color:#0000ff;">)"_s + u"\u0969x</span>"_s;
    QTest::newRow("two digits beyond the basic plane, then text")
        << u"^C\U0001D7CF\U0001D7D2\U0001D7D3x"_s << uR"(<span style="color:#808080;">)"_s + u"\U0001D7D3x</span>"_s;
    QTest::newRow("Arabic-Indic background")
        << u"^C4,\u0668x"_s << uR"(<span style="color:#ff0000;background-color:#ffff00;">x</span>)"_s;
    QTest::newRow("digit beyond the basic plane")
        << u"^C\U0001D7D2x"_s << uR"(<span style="color:#ff0000;">x</span>)"_s;
    QTest::newRow("superscript two is no digit") << u"^C\u00B2x"_s << u"\u00B2x"_s;
    QTest::newRow("roman four is no digit") << u"^C\u2163x"_s << u"\u2163x"_s;

    // Everything else is text, escaped.
    QTest::newRow("other codes copied") << u"a^Ob^Vc\u0001d"_s << u"a\u000Fb\u0016c\u0001d"_s;
    QTest::newRow("markup is text")
        << u"<b>\"x\" & 'y'</b>"_s << u"&lt;b&gt;&quot;x&quot; &amp; 'y'&lt;/b&gt;"_s;
    QTest::newRow("escaped inside a span")
        << u"^C4<&>"_s << uR"(<span style="color:#ff0000;">&lt;&amp;&gt;</span>)"_s;
    QTest::newRow("entity typed as text") << u"&lt;"_s << u"&amp;lt;"_s;
    QTest::newRow("non-ASCII kept") << u"Привет 😀"_s << u"Привет 😀"_s;
    QTest::newRow("empty") << QString() << QString();

    // Links: only http, https and e-mail.
    QTest::newRow("web address")
        << u"see http://a.b/c now"_s << uR"(see <a href="http://a.b/c">http://a.b/c</a> now)"_s;
    QTest::newRow("https at the start")
        << u"https://x.org/ rules"_s << uR"(<a href="https://x.org/">https://x.org/</a> rules)"_s;
    QTest::newRow("e-mail") << u"mail joe@x.com"_s << uR"(mail <a href="mailto:joe@x.com">joe@x.com</a>)"_s;
    QTest::newRow("mailto written out")
        << u"mailto:joe@x.com"_s << uR"(mailto:<a href="mailto:joe@x.com">joe@x.com</a>)"_s;
    QTest::newRow("user name in a web address")
        << u"http://joe@x.com/p"_s << uR"(<a href="http://joe@x.com/p">http://joe@x.com/p</a>)"_s;
    QTest::newRow("several, in order")
        << u"joe@x.com a http://x.y b https://z.w/?q"_s
        << uR"(<a href="mailto:joe@x.com">joe@x.com</a> a <a href="http://x.y">http://x.y</a> b <a href="https://z.w/?q">https://z.w/?q</a>)"_s;
    QTest::newRow("ampersand in a query")
        << u"http://a.b/?x=1&y=2"_s << uR"(<a href="http://a.b/?x=1&amp;y=2">http://a.b/?x=1&amp;y=2</a>)"_s;
    QTest::newRow("quote ends an address")
        << u"http://a.b/\"x\""_s << uR"(<a href="http://a.b/">http://a.b/</a>&quot;x&quot;)"_s;
    QTest::newRow("quoted address")
        << u"say \"http://a.b/c\" ok"_s << uR"(say &quot;<a href="http://a.b/c">http://a.b/c</a>&quot; ok)"_s;
    QTest::newRow("angle brackets around an address")
        << u"<http://a.b/c>"_s << uR"(&lt;<a href="http://a.b/c">http://a.b/c</a>&gt;)"_s;
    QTest::newRow("markup after an address stays text")
        << u"http://a.b/<script>"_s << uR"(<a href="http://a.b/">http://a.b/</a>&lt;script&gt;)"_s;
    QTest::newRow("e-mail after an escaped ampersand")
        << u"a&joe@x.com"_s << uR"(a&amp;<a href="mailto:joe@x.com">joe@x.com</a>)"_s;
    QTest::newRow("after a bold code: not linked") << u"^Bhttp://a.b^B x"_s << u"<b>http://a.b</b> x"_s;
    QTest::newRow("after a colour code: not linked")
        << u"^C4http://x.y"_s << uR"(<span style="color:#ff0000;">http://x.y</span>)"_s;
    QTest::newRow("e-mail after a bold code: not linked") << u"^Bjoe@x.com"_s << u"<b>joe@x.com</b>"_s;
    QTest::newRow("bold code ends an address")
        << u"x http://a.b/c^B y"_s << uR"(x <a href="http://a.b/c">http://a.b/c</a><b> y</b>)"_s;
    QTest::newRow("colour code ends an address")
        << u"go http://x.y^C04red"_s
        << uR"(go <a href="http://x.y">http://x.y</a><span style="color:#ff0000;">red</span>)"_s;
    QTest::newRow("address inside a span, after a blank")
        << u"^C4 http://x.y^C"_s
        << uR"(<span style="color:#ff0000;"> <a href="http://x.y">http://x.y</a></span>)"_s;
    QTest::newRow("javascript") << u"javascript:alert(\"x\")"_s << u"javascript:alert(&quot;x&quot;)"_s;
    QTest::newRow("ftp") << u"ftp://x.y/z"_s << u"ftp://x.y/z"_s;
    QTest::newRow("scheme in capitals") << u"HTTP://X.Y"_s << u"HTTP://X.Y"_s;
    QTest::newRow("scheme alone") << u"http:// x"_s << u"http:// x"_s;
}

void TestIrcFormat::topics()
{
    QFETCH(QString, topic);
    QFETCH(QString, html);
    QCOMPARE(formatTopicHtml(ircCodes(topic)), html);
}

// The link step on markup it did not make: nothing inside a tag is linked.
void TestIrcFormat::linksInMarkup_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("linked");

    QTest::newRow("address in an attribute")
        << uR"(<span title="http://x.y">a</span>)"_s << uR"(<span title="http://x.y">a</span>)"_s;
    QTest::newRow("e-mail in an attribute")
        << uR"(<span title="joe@x.com">a</span>)"_s << uR"(<span title="joe@x.com">a</span>)"_s;
    QTest::newRow("skipped match, then a linked one")
        << uR"(<span title="http://x.y">a</span> http://z.w)"_s
        << uR"(<span title="http://x.y">a</span> <a href="http://z.w">http://z.w</a>)"_s;
    QTest::newRow("raw quote ends an address")
        << uR"(http://a.b/"onmouseover=x)"_s << uR"(<a href="http://a.b/">http://a.b/</a>"onmouseover=x)"_s;
}

void TestIrcFormat::linksInMarkup()
{
    QFETCH(QString, html);
    QFETCH(QString, linked);
    QCOMPARE(linkifyHtml(html), linked);
}

void TestIrcFormat::colorSpans()
{
    QString html;
    IrcColorState state;
    QCOMPARE(state.fg, -1);
    QCOMPARE(state.bg, -1);
    closeColorSpan(html, state);
    QCOMPARE(html, QString());

    openColorSpan(html, state, 4, 2);
    QCOMPARE(html, uR"(<span style="color:#ff0000;background-color:#000080;">)"_s);
    QCOMPARE(state.fg, 4);
    QCOMPARE(state.bg, 2);

    // A background alone is a span too.
    openColorSpan(html, state, -1, 9);
    QCOMPARE(html, uR"(<span style="color:#ff0000;background-color:#000080;"></span><span style="background-color:#00ff00;">)"_s);

    // The state holds the colour the text got, not the one asked for.
    html.clear();
    openColorSpan(html, state, 11, 11);
    QCOMPARE(html, uR"(</span><span style="color:#000000;background-color:#00ffff;">)"_s);
    QCOMPARE(state.fg, 1);
    QCOMPARE(state.bg, 11);

    html.clear();
    openColorSpan(html, state, -1, -1);
    QCOMPARE(html, u"</span>"_s);
    QCOMPARE(state.fg, -1);
    QCOMPARE(state.bg, -1);
}

// Whatever the server sends, each tag opened is closed, tags close in the
// reverse order they opened, and an href holds no quote or markup of its own.
void TestIrcFormat::anyTopicGivesNestedTagsAndPlainHrefs()
{
    const QStringList pieces{u"\u0002"_s, u"\u0003"_s, u"\u001D"_s, u"\u001F"_s, u"\u000F"_s, u"4"_s, u"15"_s,
                             u"123"_s, u","_s, u"\u0664"_s, u" "_s, u"<"_s, u">"_s, u"&"_s, u"\""_s, u"x"_s,
                             u"http://a.b/"_s, u"https://"_s, u"joe@x.com"_s, u"@"_s, u"."_s};
    static const QRegularExpression href(uR"re(<a href="([^"<>]*)">([^<]*)</a>)re"_s);
    QRandomGenerator rng(2024);
    for (int round = 0; round < 2000; ++round) {
        QString topic;
        const int length = int(rng.bounded(1, 24));
        for (int i = 0; i < length; ++i)
            topic += pieces.at(int(rng.bounded(int(pieces.size()))));
        const QString html = formatTopicHtml(topic);
        const QByteArray context = topic.toUtf8().toPercentEncoding();
        QVERIFY2(count(html, "<b>"_L1) == count(html, "</b>"_L1), context);
        QVERIFY2(count(html, "<i>"_L1) == count(html, "</i>"_L1), context);
        QVERIFY2(count(html, "<u>"_L1) == count(html, "</u>"_L1), context);
        QVERIFY2(count(html, "<span "_L1) == count(html, "</span>"_L1), context);
        QVERIFY2(count(html, "<a href=\""_L1) == count(html, "</a>"_L1), context);
        QVERIFY2(count(html, "<a href=\""_L1) == int(html.count(href)), context);
        QVERIFY2(nested(html), context);
        // Outside the tags only escaped text remains.
        QString text = html;
        text.remove(QRegularExpression(uR"(<[^>]*>)"_s));
        QVERIFY2(!text.contains(u'<') && !text.contains(u'>') && !text.contains(u'"'), context);
    }
}

QTEST_APPLESS_MAIN(TestIrcFormat)
#include "tst_ircformat.moc"
