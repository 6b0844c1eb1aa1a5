// Chatting end to end: the window, driven through its input line, against a
// private ngircd on loopback, with two more engines as the other users.

#include "IRCConnection.h"
#include "MainWindowTestAccess.h"
#include "ModalWatcher.h"
#include "NgircdLauncher.h"
#include "SettingsSandbox.h"
#include "Startup.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

#include <memory>

using namespace Qt::StringLiterals;
using A = MainWindowTestAccess;

namespace {

// ngircd holds back the replies of a client that sends several commands at once.
constexpr int Patience = 10000;

// With the leading '#', as the server and the tabs name it. The first test types the name without
// it.
const QString Channel = u"#e2e"_s;

} // namespace

// One server, one window and one long-lived peer serve the whole run, and the tests build on each
// other: nicks changed in one are expected in the next, and the kick ends the use of the first
// channel. A test types into the window and looks for the effect at the peer, or lets the peer act
// and looks for the effect in the window. The two have separate connections, so one may hear of an
// event before the other; that is why effects that cross the server are waited for.
class TestChat : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    // In this order: each goes on from where the one before left the window.
    void joinShowsTheMembers();
    void channelMessagesBothWays();
    void privateMessagesBothWays();
    void noticesReachTheirTabs();
    void topicChangeIsShown();
    void nickChangesSeenByBoth();
    void whoisIsPrintedInTheAskingTab();
    void memberListFollowsJoinPartAndQuit();
    void kickDropsTheMemberList();
    void operatorSetsTheTopicInTheEditor();
    void listShowsTheChannels();

private:
    // The engine belongs to the window, so this works only between initTestCase() and
    // cleanupTestCase().
    IRCConnection* irc() const { return m_window->connection(); }
    IRCConnection* peer(const QString& nick, const QString& channel);
    void type(const QString& text);
    QStringList members() const;
    QStringList texts(const QString& tab) const;
    bool shows(const QString& tab, const QString& text) const;

    // Declared before the window, so it is constructed earlier and destroyed later than any window
    // of this test.
    SettingsSandbox m_sandbox;
    NgircdLauncher m_ngircd;
    std::unique_ptr<QObject> m_peers; // parent of the other users' engines
    // Borrowed from m_peers and not to be deleted here. It keeps pointing at the same engine after
    // the nick changes to "peer2".
    IRCConnection* m_peer = nullptr;
    std::unique_ptr<MainWindow> m_window;
};

// Returns an engine that is already registered and, if a channel is given, already in it, so
// callers can use it at once. Null means that a step timed out; the engine then stays a child of
// m_peers and goes with it.
IRCConnection* TestChat::peer(const QString& nick, const QString& channel)
{
    auto* engine = new IRCConnection(m_peers.get());
    engine->setSleepInhibitor(new SleepInhibitor(std::make_unique<NoSleepBackend>()));
    // Both spies exist before the connection starts, so no signal can slip by before someone
    // listens.
    QSignalSpy registered(engine, &IRCConnection::registered);
    QSignalSpy names(engine, &IRCConnection::namesListFinished);
    engine->connectToServer(u"127.0.0.1"_s, m_ngircd.port(), nick, u"Peer"_s, false);
    if (!registered.wait(Patience))
        return nullptr;
    if (!channel.isEmpty()) {
        engine->joinChannel(channel);
        // The end of the names list is the sign that the join is complete, with the members
        // delivered as well.
        if (!names.wait(Patience))
            return nullptr;
    }
    return engine;
}

void TestChat::type(const QString& text)
{
    QLineEdit* input = A::inputLine(*m_window);
    // Replaces whatever the line held, then sends Return as a user would. What the window does by
    // itself is done when type() returns; what needs the server comes later.
    input->setText(text);
    QTest::keyClick(input, Qt::Key_Return);
}

QStringList TestChat::members() const
{
    return A::memberTexts(*m_window);
}

QStringList TestChat::texts(const QString& tab) const
{
    QStringList out;
    // A tab with a nick column sets its text off by one space.
    for (const QString& line : A::lineTexts(*m_window, tab))
        out << (tab != u"Server"_s && line.startsWith(u' ') ? line.mid(1) : line);
    return out;
}

bool TestChat::shows(const QString& tab, const QString& text) const
{
    // A whole line has to match, not a part of it. The nick has a column of its own and is not in
    // the text, so a join reads "joined #e2e".
    return texts(tab).contains(text);
}

void TestChat::initTestCase()
{
    if (NgircdLauncher::executable().isEmpty())
        QFAIL(qPrintable(NgircdLauncher::notFoundMessage()));
    setUpApplication(*qApp);
    QVERIFY2(m_ngircd.start(), qPrintable(m_ngircd.errorString()));
    m_peers = std::make_unique<QObject>();
    // The first to join holds the channel's operator rights.
    m_peer = peer(u"peer"_s, Channel);
    QVERIFY2(m_peer, m_ngircd.output().constData());

    m_window = std::make_unique<MainWindow>();
    quietSleepInhibitor(*m_window);
    QVERIFY(A::closeStartupDialog(*m_window));
    m_window->show();
    // The engine exists only once the window does, and the spy has to be in place before
    // connecting.
    QSignalSpy registered(irc(), &IRCConnection::registered);
    irc()->connectToServer(u"127.0.0.1"_s, m_ngircd.port(), u"tester"_s, u"Tester"_s, false);
    QVERIFY(registered.wait(Patience));
}

void TestChat::cleanupTestCase()
{
    // The clients go first and the server last, so none of them is left to see its connection
    // break. Resetting a pointer that was not filled does nothing, so this also works after an
    // early failure.
    m_window.reset();
    m_peers.reset();
    m_ngircd.stop();
}

void TestChat::joinShowsTheMembers()
{
    QSignalSpy peerSaw(m_peer, &IRCConnection::joinReceived);
    type(u"/j e2e"_s);
    QTRY_VERIFY_WITH_TIMEOUT(A::tabs(*m_window).contains(Channel), Patience);
    // The first channel tab is brought forward from "Server".
    QCOMPARE(A::currentTab(*m_window), Channel);
    QVERIFY(shows(Channel, u"joined #e2e"_s));
    // The members arrive after the join itself, so the list is read again until it matches,
    // operator first.
    QTRY_COMPARE_WITH_TIMEOUT(members(), (QStringList{u"@peer"_s, u"tester"_s}), Patience);
    QTRY_VERIFY_WITH_TIMEOUT(!peerSaw.isEmpty(), Patience);
    QCOMPARE(peerSaw.constFirst().at(0).toString(), u"tester"_s);
}

void TestChat::channelMessagesBothWays()
{
    QSignalSpy peerGot(m_peer, &IRCConnection::privmsgReceived);
    // The spaces around the text are there to be trimmed: both the peer and the window's own tab
    // must get it without them.
    type(u"  hello from tester  "_s);
    QVERIFY(peerGot.wait(Patience));
    QCOMPARE(peerGot.constFirst(), (QVariantList{u"tester"_s, Channel, u"hello from tester"_s}));
    // A server does not normally send a message back to its author, so this line is the window's
    // own doing.
    QVERIFY(shows(Channel, u"hello from tester"_s));
    QVERIFY(A::inputLine(*m_window)->text().isEmpty());

    m_peer->sendPrivmsg(Channel, u"hi tester"_s);
    QTRY_VERIFY_WITH_TIMEOUT(shows(Channel, u"hi tester"_s), Patience);
}

void TestChat::privateMessagesBothWays()
{
    m_peer->sendPrivmsg(u"tester"_s, u"psst"_s);
    QTRY_VERIFY_WITH_TIMEOUT(shows(u"peer"_s, u"psst"_s), Patience);
    // The tab for the new conversation opens in the background and leaves the channel in front.
    QCOMPARE(A::currentTab(*m_window), Channel);

    QSignalSpy peerGot(m_peer, &IRCConnection::privmsgReceived);
    type(u"/m peer back at you"_s);
    QVERIFY(peerGot.wait(Patience));
    // For a private message the second value is the other party, "tester", and not the receiver;
    // for a channel message it is the channel.
    QCOMPARE(peerGot.constFirst(), (QVariantList{u"tester"_s, u"tester"_s, u"back at you"_s}));
    QVERIFY(shows(u"peer"_s, u"back at you"_s));
}

void TestChat::noticesReachTheirTabs()
{
    m_peer->sendRaw(u"NOTICE tester :a private notice"_s);
    QTRY_VERIFY_WITH_TIMEOUT(shows(u"peer"_s, u"a private notice"_s), Patience);
    m_peer->sendRaw(u"NOTICE #e2e :a channel notice"_s);
    QTRY_VERIFY_WITH_TIMEOUT(shows(Channel, u"a channel notice"_s), Patience);
    // The sender is named as a notice's sender, in the nick column.
    ChatView* channel = A::view(*m_window, Channel);
    // Reads the last line, which is the notice as long as nothing else reaches the channel in
    // between. The nick column shows "-peer-", while the private tab goes by the plain nick.
    QCOMPARE(channel->line(channel->lineCount() - 1).nick, u"-peer-"_s);
}

void TestChat::topicChangeIsShown()
{
    m_peer->sendRaw(u"TOPIC #e2e :a fresh topic"_s);
    QTRY_VERIFY_WITH_TIMEOUT(shows(Channel, u"changed the topic to a fresh topic"_s), Patience);
    const QLabel* label = A::tabs(*m_window).value(Channel).topicLabel;
    QVERIFY(label);
    QVERIFY2(label->text().contains(u"a fresh topic"_s), qPrintable(label->text()));
}

void TestChat::nickChangesSeenByBoth()
{
    m_peer->changeNick(u"peer2"_s);
    QTRY_VERIFY_WITH_TIMEOUT(shows(Channel, u"is now known as peer2"_s), Patience);
    // The private tab is renamed along with its partner: the old name has to go, and the history
    // moves on under "peer2".
    QTRY_VERIFY(A::tabs(*m_window).contains(u"peer2"_s));
    QVERIFY(!A::tabs(*m_window).contains(u"peer"_s));
    QVERIFY(shows(u"peer2"_s, u"is now known as peer2"_s));
    QVERIFY(members().contains(u"@peer2"_s));
    QVERIFY(!members().contains(u"@peer"_s));

    QSignalSpy peerSaw(m_peer, &IRCConnection::nickChanged);
    QSignalSpy ownNick(irc(), &IRCConnection::ownNickChanged);
    type(u"/nick tester2"_s);
    QVERIFY(peerSaw.wait(Patience));
    QCOMPARE(peerSaw.constFirst(), (QVariantList{u"tester"_s, u"tester2"_s}));
    // The peer may hear of the change first, so the window's own nick is polled for.
    QTRY_COMPARE_WITH_TIMEOUT(irc()->currentNick(), u"tester2"_s, Patience);
    QVERIFY(A::pendingNick(*m_window).isEmpty());
    QTRY_VERIFY(members().contains(u"tester2"_s));
}

void TestChat::whoisIsPrintedInTheAskingTab()
{
    // Finds the first line of the channel tab with a given beginning, or gives an empty string.
    // Whois lines hold details that vary with the server, so only their fixed parts are compared.
    const auto lineStarting = [this](const QString& start) {
        for (const QString& line : texts(Channel)) {
            if (line.startsWith(start))
                return line;
        }
        return QString();
    };
    type(u"/w peer2"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!lineStarting(u"*** peer2 is using "_s).isEmpty(), Patience);
    QVERIFY(lineStarting(u"*** peer2 is using "_s).startsWith(u"*** peer2 is using irc.velmora.test ("_s));
    // "Peer" is the real name that peer() passes when it connects.
    QVERIFY(lineStarting(u"*** WHOIS peer2: "_s).endsWith(u"@127.0.0.1 (Peer)"_s));
    QVERIFY(lineStarting(u"*** peer2 on channels: "_s).contains(u"#e2e"_s));
    QVERIFY(lineStarting(u"*** peer2 is away"_s).isEmpty());
}

void TestChat::memberListFollowsJoinPartAndQuit()
{
    IRCConnection* third = peer(u"third"_s, Channel);
    QVERIFY(third);
    QTRY_VERIFY_WITH_TIMEOUT(members().contains(u"third"_s), Patience);

    third->partChannel(Channel);
    QTRY_VERIFY_WITH_TIMEOUT(!members().contains(u"third"_s), Patience);
    // partChannel() is given no reason here, so the text in brackets is the default one.
    QVERIFY(shows(Channel, u"left #e2e (Leaving)"_s));

    // Back in the channel, so that quitting has a member to remove.
    third->joinChannel(Channel);
    QTRY_VERIFY_WITH_TIMEOUT(members().contains(u"third"_s), Patience);
    third->sendRaw(u"QUIT :gone for good"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!members().contains(u"third"_s), Patience);
    // ngircd quotes a reason it passes on.
    QTRY_VERIFY2(shows(Channel, u"quit (\"gone for good\")"_s), qPrintable(texts(Channel).join(u'\n')));
    // The full list, to show that only the third user came and went. The names are those from the
    // nick test.
    QCOMPARE(members(), (QStringList{u"@peer2"_s, u"tester2"_s}));
}

void TestChat::kickDropsTheMemberList()
{
    m_peer->sendRaw(u"KICK #e2e tester2 :out you go"_s);
    QTRY_VERIFY_WITH_TIMEOUT(shows(Channel, u"was kicked by peer2 (out you go)"_s), Patience);
    QVERIFY(members().isEmpty());
    // The channel's entry is gone altogether, not just emptied.
    QVERIFY(!A::channelUsers(*m_window).contains(Channel));
    // The tab stays, with its history.
    QVERIFY(A::tabs(*m_window).contains(Channel));
    // This line was written by channelMessagesBothWays(), so the test needs that one to have run
    // before it.
    QVERIFY(shows(Channel, u"hello from tester"_s));
}

// The first to join a fresh channel holds its operator rights, and with them
// the topic bar's edit button.
void TestChat::operatorSetsTheTopicInTheEditor()
{
    const QString channel = u"#e2etopic"_s;
    type(u"/j "_s + channel);
    // The window has to be in the channel before the peer joins, or the peer would get the
    // operator rights.
    QTRY_VERIFY_WITH_TIMEOUT(A::channelUsers(*m_window).value(channel).contains(u"@tester2"_s), Patience);
    QSignalSpy peerJoined(m_peer, &IRCConnection::namesListFinished);
    m_peer->joinChannel(channel);
    // Only members are told of a topic change, so the peer must be in before the topic is edited.
    QVERIFY(peerJoined.wait(Patience));

    QPushButton* edit = A::tabs(*m_window).value(channel).page->findChild<QPushButton*>(u"editTopicBtn"_s);
    QVERIFY(edit);
    // isHidden() looks at the button's own state, so the answer does not depend on whether its tab
    // is in front.
    QTRY_VERIFY_WITH_TIMEOUT(!edit->isHidden(), Patience);

    // The control characters and the percent sign have to reach the server and come back
    // unchanged.
    const QString topic = u"set in the "_s + QChar(0x02) + u"editor"_s + QChar(0x02) + u" at 100%"_s;
    ModalWatcher watcher;
    // The step is queued before the click, because the click opens a modal dialog and does not
    // return until that is closed. The topic is captured by reference and outlives the watcher.
    watcher.onNext([&topic](QWidget* modal) {
        if (auto* text = modal->findChild<QTextEdit*>(u"topicEdit"_s))
            text->setPlainText(u"  "_s + topic + u"\n"_s);
        ModalWatcher::clickNamedButton(modal, u"connectButton"_s);
    });
    QSignalSpy peerSaw(m_peer, &IRCConnection::topicChanged);
    edit->click();
    // No step left over means that the dialog did open and was answered.
    QCOMPARE(watcher.pendingSteps(), 0);
    QCOMPARE(watcher.unexpected(), QStringList());
    QCOMPARE(A::topics(*m_window).value(channel), topic);
    QVERIFY(peerSaw.wait(Patience));
    QCOMPARE(peerSaw.constFirst(), (QVariantList{u"tester2"_s, channel, topic}));

    // Whoever asks later is told the same.
    QSignalSpy peerTold(m_peer, &IRCConnection::topicReceived);
    // Without a text, the command asks for the topic instead of setting it, and the answer arrives
    // as topicReceived, not as topicChanged.
    m_peer->sendRaw(u"TOPIC "_s + channel);
    QVERIFY(peerTold.wait(Patience));
    QCOMPARE(peerTold.constFirst(), (QVariantList{channel, topic}));
}

void TestChat::listShowsTheChannels()
{
    IRCConnection* lister = peer(u"lister"_s, u"#dirone"_s);
    QVERIFY(lister);
    // Made after peer() has already joined #dirone, so that join is not counted. The two expected
    // are the lister's own into #dirtwo and the peer's into #dirone.
    QSignalSpy joined(lister, &IRCConnection::joinReceived);
    QSignalSpy topics(lister, &IRCConnection::topicChanged);
    lister->joinChannel(u"#dirtwo"_s);
    m_peer->joinChannel(u"#dirone"_s);
    QTRY_COMPARE_WITH_TIMEOUT(joined.size(), 2, Patience);
    lister->sendRaw(u"TOPIC #dirone :the first topic"_s);
    lister->sendRaw(u"TOPIC #dirtwo :the second topic"_s);
    // Both topics must be set at the server before the list is asked for, or a row could come back
    // without its text.
    QTRY_COMPARE_WITH_TIMEOUT(topics.size(), 2, Patience);

    type(u"/list"_s);
    QCOMPARE(A::currentTab(*m_window), u"List"_s);
    // The closing line goes to "Server" although the rows go to "List". Waiting for it makes sure
    // that the tree is complete before it is read.
    QTRY_VERIFY_WITH_TIMEOUT(shows(u"Server"_s, u"*** Channel list complete."_s), Patience);
    const auto* tree = A::tabs(*m_window).value(u"List"_s).page->findChild<QTreeWidget*>();
    QVERIFY(tree);
    QStringList rows;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = tree->topLevelItem(i);
        // Joins name, member count and topic: #dirone has the lister and the peer, hence 2, and
        // #dirtwo only the lister.
        rows << u"%1 %2 %3"_s.arg(row->text(0), row->text(1), row->text(2));
    }
    // Largest first; ngircd lists the topic as it was set.
    QVERIFY2(rows.contains(u"#dirone 2 the first topic"_s), qPrintable(rows.join(u'\n')));
    QVERIFY2(rows.contains(u"#dirtwo 1 the second topic"_s), qPrintable(rows.join(u'\n')));
    // Both rows are known to exist by now, so neither index is -1 and the comparison is about
    // order alone.
    QVERIFY(rows.indexOf(u"#dirone 2 the first topic"_s) < rows.indexOf(u"#dirtwo 1 the second topic"_s));
    QVERIFY(tree->isSortingEnabled());
}

QTEST_MAIN(TestChat)
#include "tst_chat.moc"
