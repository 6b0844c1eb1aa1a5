// The topic bar of a channel tab, from the fake server's topic lines to the
// label's rich text, and where its links may go.

#include "IrcCodeNames.h"
#include "WindowFixture.h"

#include <QDesktopServices>
#include <QLabel>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>

using namespace Qt::StringLiterals;
using A = MainWindowTestAccess;

namespace {

// How one character is drawn: "b", "i", "u", the text colour and "on" the
// background colour, in this order.
QString lookOf(const QTextCharFormat& format)
{
    // The parts go in a fixed order, so equal formats give equal strings. An unformatted character
    // gives an empty string, which looks() prints as "[]".
    QStringList look;
    if (format.fontWeight() > QFont::Normal)
        look << u"b"_s;
    if (format.fontItalic())
        look << u"i"_s;
    if (format.fontUnderline())
        look << u"u"_s;
    // Asks whether a colour was set, not which one: foreground() of a format without a brush still
    // answers black, which would read like an explicit ^C1.
    if (format.hasProperty(QTextFormat::ForegroundBrush))
        look << format.foreground().color().name();
    if (format.hasProperty(QTextFormat::BackgroundBrush))
        look << u"on"_s + format.background().color().name();
    return look.join(u' ');
}

// The document's text with each run of one look after its look in brackets:
// "[b]bold [b #ff0000]red".
QString looks(const QTextDocument& document)
{
    QString out;
    QString last;
    // An unformatted start has the same empty look as the initial `last`, so this flag forces its
    // bracket: "a^C04," reads "[]a[#ff0000],".
    bool first = true;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QString look = lookOf(fragment.charFormat());
            // Neighbouring fragments can differ in something lookOf() does not report. They count
            // as one run here and get no second bracket.
            if (first || look != last)
                out += u'[' + look + u']';
            out += fragment.text();
            last = look;
            first = false;
        }
    }
    return out;
}

} // namespace

// Qt Test runs the private slots as tests, so openUrl() is kept out of them, yet it must be a slot
// because QDesktopServices calls it by name.
class TestTopicBar : public QObject, protected WindowFixture
{
    Q_OBJECT

public slots:
    // Stands in for the desktop: records what the label hands it.
    void openUrl(const QUrl& url) { m_opened << url.toString(); }

private slots:
    void init();
    void cleanup();

    void topicReplyIsRendered();
    void eachCharacterShowsTheCodesBeforeIt_data();
    void eachCharacterShowsTheCodesBeforeIt();
    void markupInATopicIsText();
    void topicChangeRefreshesAndEmptyClears();
    void onlyWebAndMailLinksOpen();

private:
    void joinChannel(const QString& channel);
    QLabel* topicLabel(const QString& channel);

    // What openUrl() received during the current test, in order; init() empties it.
    QStringList m_opened;
};

void TestTopicBar::init()
{
    m_opened.clear();
    startWindow();
    connectAs(u"me"_s);
    m_server->sendLine(u":irc.test 001 me :Welcome"_s);
    joinChannel(u"#a"_s);
}

void TestTopicBar::cleanup()
{
    stopWindow();
}

void TestTopicBar::joinChannel(const QString& channel)
{
    // The server announces the join unasked. The prefix carries the nick from connectAs(), which
    // makes it the client's own join and opens a tab.
    m_server->sendLine(u":me!u@h JOIN %1"_s.arg(channel));
    QTRY_VERIFY(A::tabs(*m_window).contains(channel));
}

// Found on the channel's page as the style sheets find it.
QLabel* TestTopicBar::topicLabel(const QString& channel)
{
    // value() gives a default entry for a channel without a tab, hence the test of the page before
    // the search.
    QWidget* page = A::tabs(*m_window).value(channel).page;
    return page ? page->findChild<QLabel*>(u"topicLabel"_s) : nullptr;
}

void TestTopicBar::topicReplyIsRendered()
{
    QLabel* label = topicLabel(u"#a"_s);
    QVERIFY(label);
    // With a fixed format the label does not guess from a topic's content whether it is markup.
    QCOMPARE(label->textFormat(), Qt::RichText);
    m_server->sendLine(u":irc.test 332 me #a :\u0002Rules\u0002: \u000304,08be kind\u0003 see https://x.org/r?a=1&b=2"_s);
    const QString rendered = uR"(<b>Rules</b>: <span style="color:#ff0000;background-color:#ffff00;">be kind</span> see )"
                             uR"(<a href="https://x.org/r?a=1&amp;b=2">https://x.org/r?a=1&amp;b=2</a>)"_s;
    QTRY_COMPARE(label->text(), rendered);
}

// What the label's own document makes of the topic, character by character,
// however the codes close: a code that ends one format leaves the others on.
void TestTopicBar::eachCharacterShowsTheCodesBeforeIt_data()
{
    // Topics are written with caret names that ircCodes() translates before sending; "shown" is in
    // the notation of looks().
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QString>("shown");

    // ^B starts bold and ^C4 adds red. The second ^B takes away bold alone, leaving "[#ff0000]",
    // and the bare ^C then leaves "[]".
    QTest::newRow("bold ends inside a colour")
        << u"^Bbold ^C4red-bold^B red-plain^C end"_s << u"[b]bold [b #ff0000]red-bold[#ff0000] red-plain[] end"_s;
    QTest::newRow("italic ends inside a colour")
        << u"^Iit ^C3green-it^I green^C x"_s << u"[i]it [i #008000]green-it[#008000] green[] x"_s;
    QTest::newRow("underline ends inside a colour with a background")
        << u"^Uun ^C12,8blue^U still^C x"_s << u"[u]un [u #0000ff on#ffff00]blue[#0000ff on#ffff00] still[] x"_s;
    QTest::newRow("bold ends inside italic") << u"^Bb ^Ibi^B i^I x"_s << u"[b]b [b i]bi[i] i[] x"_s;
    QTest::newRow("italic ends inside underline") << u"^Ii ^Uiu^I u^U x"_s << u"[i]i [i u]iu[u] u[] x"_s;
    QTest::newRow("underline ends inside bold") << u"^Uu ^Bub^U b^B x"_s << u"[u]u [b u]ub[b] b[] x"_s;
    QTest::newRow("colour ends inside bold") << u"^C4r ^Brb^C b^B x"_s << u"[#ff0000]r [b #ff0000]rb[b] b[] x"_s;
    // One bare ^C drops text colour and background together, while italic and underline stay.
    QTest::newRow("colour ends inside italic and underline")
        << u"^C4,1r ^I^Uriu^C iu^I^U x"_s << u"[#ff0000 on#000000]r [i u #ff0000 on#000000]riu[i u] iu[] x"_s;
    // A new number replaces the colour without closing the old one first: red 4 becomes blue 12,
    // still bold.
    QTest::newRow("colour changes inside bold")
        << u"^C4r ^Brb^C12bb^B blue"_s << u"[#ff0000]r [b #ff0000]rb[b #0000ff]bb[#0000ff] blue"_s;
    // Closing in opening order means the formats overlap instead of nesting, so no end tag could
    // simply be written where its code stands.
    QTest::newRow("everything closed in the order it opened")
        << u"^B^I^U^C4,1all^Bnob^Inoi^Unou^C plain"_s
        << u"[b i u #ff0000 on#000000]all[i u #ff0000 on#000000]nob[u #ff0000 on#000000]noi"
           u"[#ff0000 on#000000]nou[] plain"_s;
    QTest::newRow("reopened, then closed again")
        << u"^Ba^Ib^Bc^Bd^Ie^Bf"_s << u"[b]a[b i]b[i]c[b i]d[b]e[]f"_s;
    QTest::newRow("left open at the end") << u"^Ba^C4b^Ic"_s << u"[b]a[b #ff0000]b[b i #ff0000]c"_s;
    QTest::newRow("background kept while bold comes and goes")
        << u"^C1,15x^By^Bz"_s << u"[#000000 on#c0c0c0]x[b #000000 on#c0c0c0]y[#000000 on#c0c0c0]z"_s;
    // Text in its own background colour would be invisible. The background is kept and the text
    // turns black on yellow 8, white on grey 14.
    QTest::newRow("same colour twice reads in contrast")
        << u"^C8,8yellow ^C14,14grey"_s << u"[#000000 on#ffff00]yellow [#ffffff on#808080]grey"_s;

    // A colour number has at most two digits; what follows is text.
    QTest::newRow("digits after a two-digit colour")
        << u"^C0412 apples"_s << u"[#ff0000]12 apples"_s;
    // Two digits are taken on each side of the comma, 04 and 08, so "12 apples" is left as text.
    QTest::newRow("digits after a two-digit background")
        << u"^C04,0812 apples"_s << u"[#ff0000 on#ffff00]12 apples"_s;
    QTest::newRow("third digit is text") << u"^C123abc"_s << u"[#0000ff]3abc"_s;
    // The comma belongs to the code when a digit follows it; here it is shown, in the new colour.
    QTest::newRow("comma without a digit is text") << u"^C04,x"_s << u"[#ff0000],x"_s;
    QTest::newRow("comma at the end is text") << u"a^C04,"_s << u"[]a[#ff0000],"_s;
}

void TestTopicBar::eachCharacterShowsTheCodesBeforeIt()
{
    QFETCH(QString, topic);
    QLabel* label = topicLabel(u"#a"_s);
    QVERIFY(label);
    m_server->sendLine(u":irc.test 332 me #a :"_s + ircCodes(topic));
    // The window keeps the topic with its control codes, so the wait compares raw text, not the
    // label's HTML.
    QTRY_COMPARE(A::topics(*m_window).value(u"#a"_s), ircCodes(topic));
    // The document the label draws, which it fills when first measured.
    label->sizeHint();
    // QLabel offers no accessor for its document, but findChild() searches all levels below the
    // label.
    const auto* document = label->findChild<QTextDocument*>();
    QVERIFY(document);
    QTEST(looks(*document), "shown");
}

void TestTopicBar::markupInATopicIsText()
{
    QLabel* label = topicLabel(u"#a"_s);
    QVERIFY(label);
    m_server->sendLine(u":irc.test 332 me #a :<b>loud</b> <a href=\"javascript:x()\">y</a>"_s);
    // Any text will do as a signal, because init() opened a new window and this channel has had no
    // topic yet.
    QTRY_VERIFY(!label->text().isEmpty());
    QTextDocument shown;
    // Parsing the label's HTML must give back the topic exactly as sent. A tag taken as markup
    // would be missing from the plain text.
    shown.setHtml(label->text());
    QCOMPARE(shown.toPlainText(), u"<b>loud</b> <a href=\"javascript:x()\">y</a>"_s);
    QVERIFY(!label->text().contains(u"<b>"_s));
    QVERIFY(!label->text().contains(u"<a "_s));
}

void TestTopicBar::topicChangeRefreshesAndEmptyClears()
{
    QLabel* label = topicLabel(u"#a"_s);
    QVERIFY(label);
    m_server->sendLine(u":irc.test 332 me #a :old"_s);
    QTRY_COMPARE(label->text(), u"old"_s);

    m_server->sendLine(u":alice!a@h TOPIC #a :\u001Dnew\u001D joe@x.com"_s);
    const QString changed = uR"(<i>new</i> <a href="mailto:joe@x.com">joe@x.com</a>)"_s;
    QTRY_COMPARE(label->text(), changed);
    // Only the channel the change is for.
    joinChannel(u"#b"_s);
    m_server->sendLine(u":alice!a@h TOPIC #b :other"_s);
    QTRY_COMPARE(topicLabel(u"#b"_s)->text(), u"other"_s);
    // No wait is needed: #b already shows its text, so the change has been handled by now.
    QCOMPARE(label->text(), changed);

    m_server->sendLine(u":alice!a@h TOPIC #a :"_s);
    QTRY_COMPARE(label->text(), QString());
    // An empty and a null QString compare equal, so this holds whether the entry is kept empty or
    // removed.
    QCOMPARE(A::topics(*m_window).value(u"#a"_s), QString());
}

void TestTopicBar::onlyWebAndMailLinksOpen()
{
    QLabel* label = topicLabel(u"#a"_s);
    QVERIFY(label);
    // Refused schemes get a handler too, so a link that slipped through would be recorded here and
    // not reach the desktop.
    const QStringList schemes{u"http"_s, u"https"_s, u"mailto"_s, u"javascript"_s, u"ftp"_s, u"file"_s};
    for (const QString& scheme : schemes)
        QDesktopServices::setUrlHandler(scheme, this, "openUrl");

    // What the label reports for a click: the href as its document reads it.
    const QStringList clicked{u"https://x.org/r?a=1&b=2"_s, u"mailto:joe@x.com"_s, u"javascript:alert(1)"_s,
                              u"ftp://x.y/z"_s, u"file:///etc/passwd"_s};
    for (const QString& href : clicked)
        emit label->linkActivated(href);
    // Handlers are global to the process and point at this object. They go before the comparison,
    // since a failing QCOMPARE leaves the function at once.
    for (const QString& scheme : schemes)
        QDesktopServices::unsetUrlHandler(scheme);

    QCOMPARE(m_opened, (QStringList{u"https://x.org/r?a=1&b=2"_s, u"mailto:joe@x.com"_s}));
}

QTEST_MAIN(TestTopicBar)
#include "tst_topicbar.moc"
