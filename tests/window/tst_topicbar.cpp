// The topic bar of a channel tab, from the fake server's topic lines to the
// label's rich text, and where its links may go.

#include "WindowFixture.h"

#include <QDesktopServices>
#include <QLabel>
#include <QTest>
#include <QTextDocument>
#include <QUrl>

using namespace Qt::StringLiterals;
using A = MainWindowTestAccess;

// Feeds topic lines through the fake server and compares what the channel's label ends up holding.
// init() connects as "me" and joins #a, so each test starts with that channel's tab open. Server
// lines arrive through the event loop, which is why the checks that follow a send retry until the
// text is there. For links, the test takes the desktop's place: its openUrl() slot is set as the
// URL handler, and m_opened keeps what gets through.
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
    void markupInATopicIsText();
    void topicChangeRefreshesAndEmptyClears();
    void onlyWebAndMailLinksOpen();

private:
    void joinChannel(const QString& channel);
    QLabel* topicLabel(const QString& channel);

    // In the order the links were opened; emptied in init().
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
    // A JOIN from the user's own nick is what opens the tab. The wait matters, since callers look
    // up the channel's page right away.
    m_server->sendLine(u":me!u@h JOIN %1"_s.arg(channel));
    QTRY_VERIFY(A::tabs(*m_window).contains(channel));
}

// Found on the channel's page as the style sheets find it.
QLabel* TestTopicBar::topicLabel(const QString& channel)
{
    QWidget* page = A::tabs(*m_window).value(channel).page;
    return page ? page->findChild<QLabel*>(u"topicLabel"_s) : nullptr;
}

void TestTopicBar::topicReplyIsRendered()
{
    QLabel* label = topicLabel(u"#a"_s);
    QVERIFY(label);
    QCOMPARE(label->textFormat(), Qt::RichText);
    // The control characters switch bold and colour on and off: 04,08 becomes red on yellow. The &
    // in the link is escaped in both the href and the visible text.
    m_server->sendLine(u":irc.test 332 me #a :\u0002Rules\u0002: \u000304,08be kind\u0003 see https://x.org/r?a=1&b=2"_s);
    const QString rendered = uR"(<b>Rules</b>: <span style="color:#ff0000;background-color:#ffff00;">be kind</span> see )"
                             uR"(<a href="https://x.org/r?a=1&amp;b=2">https://x.org/r?a=1&amp;b=2</a>)"_s;
    QTRY_COMPARE(label->text(), rendered);
}

void TestTopicBar::markupInATopicIsText()
{
    QLabel* label = topicLabel(u"#a"_s);
    QVERIFY(label);
    m_server->sendLine(u":irc.test 332 me #a :<b>loud</b> <a href=\"javascript:x()\">y</a>"_s);
    QTRY_VERIFY(!label->text().isEmpty());
    QTextDocument shown;
    // Read back as a document, the label must show the typed characters. The two checks after it
    // make sure no real tag got into the source.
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
    // Waiting for the other channel's label first shows the change was handled, so the unchanged
    // text of #a means something.
    QTRY_COMPARE(topicLabel(u"#b"_s)->text(), u"other"_s);
    QCOMPARE(label->text(), changed);

    m_server->sendLine(u":alice!a@h TOPIC #a :"_s);
    QTRY_COMPARE(label->text(), QString());
    QCOMPARE(A::topics(*m_window).value(u"#a"_s), QString());
}

void TestTopicBar::onlyWebAndMailLinksOpen()
{
    QLabel* label = topicLabel(u"#a"_s);
    QVERIFY(label);
    // Includes schemes that must not open, so that one let through is recorded here instead of
    // starting a program.
    const QStringList schemes{u"http"_s, u"https"_s, u"mailto"_s, u"javascript"_s, u"ftp"_s, u"file"_s};
    for (const QString& scheme : schemes)
        QDesktopServices::setUrlHandler(scheme, this, "openUrl");

    // What the label reports for a click: the href as its document reads it.
    const QStringList clicked{u"https://x.org/r?a=1&b=2"_s, u"mailto:joe@x.com"_s, u"javascript:alert(1)"_s,
                              u"ftp://x.y/z"_s, u"file:///etc/passwd"_s};
    for (const QString& href : clicked)
        emit label->linkActivated(href);
    // Handlers are global to the application and would outlast this test.
    for (const QString& scheme : schemes)
        QDesktopServices::unsetUrlHandler(scheme);

    QCOMPARE(m_opened, (QStringList{u"https://x.org/r?a=1&b=2"_s, u"mailto:joe@x.com"_s}));
}

QTEST_MAIN(TestTopicBar)
#include "tst_topicbar.moc"
