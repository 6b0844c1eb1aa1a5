// The window's side of the connection: the connection dialog and what it
// connects, the saved server group, autojoin, the raw-line echo, Disconnect,
// Reconnect, and what a disconnect ends.

#include "WindowFixture.h"
#include "MemoryPasswordBackend.h"
#include "ModalWatcher.h"
#include "ServerPasswordStore.h"
#include "ServerSettings.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using A = MainWindowTestAccess;

namespace {

// Both arguments are substituted in one pass. The id "h_7000" with the key "autojoin" gives
// "servers/h_7000/autojoin", the same entry a test reaches with beginGroup on "servers/h_7000".
QString groupKey(const QString& id, const QString& key)
{
    return u"servers/%1/%2"_s.arg(id, key);
}

// A group exists in QSettings only while some key lives under it, so false means nothing at all is
// stored for this id. Plain keys directly under "servers", such as customList, are not child
// groups and do not count.
bool groupExists(const QString& id)
{
    QSettings settings;
    settings.beginGroup(u"servers"_s);
    return settings.childGroups().contains(id);
}

} // namespace

// Each slot drives a real window against a FakeIrcServer or calls the window's handlers directly
// through MainWindowTestAccess. A slot with a _data partner runs once per row, with init and
// cleanup around every run, so rows share no window. Only m_syncCount carries over from one run to
// the next.
class TestWindowConnection : public QObject, protected WindowFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void rawLineFilter_data();
    void rawLineFilter();
    void listHidesServerTextButNotErrors();
    void setChannelAutojoin_data();
    void setChannelAutojoin();
    void saveWritesTheGroup_data();
    void saveWritesTheGroup();
    void saveWithoutServerIdStoresNothing();
    void connectDialogIsModeless();
    void connectFromDialog_data();
    void connectFromDialog();
    void connectDialogSavesTheServerInUse_data();
    void connectDialogSavesTheServerInUse();
    void autojoinOnRegistration_data();
    void autojoinOnRegistration();
    void disconnectSavesOnlyWhileConnected_data();
    void disconnectSavesOnlyWhileConnected();
    void dialogChangesToTheServerInUseStand_data();
    void dialogChangesToTheServerInUseStand();
    void failureInsideConnectIsShown_data();
    void failureInsideConnectIsShown();
    void reconnectReusesTheClosedConnection();
    void reconnectWhileDisconnectedDoesNothing();
    void pendingReconnectIsCancelled_data();
    void pendingReconnectIsCancelled();
    void disconnectEndsTheSession();
    void oldChannelsStayClosedAfterReconnect_data();
    void oldChannelsStayClosedAfterReconnect();

private:
    IRCConnection* irc() const { return m_window->connection(); }
    // The form is host, underscore, port. It has to match the id the window derives from the
    // dialog's fields, which connectFromDialog compares it with.
    QString serverId(const FakeIrcServer& server) const { return u"127.0.0.1_%1"_s.arg(server.port()); }
    // Numeric 001 tells the client it is registered, and autojoin starts from there. The tests
    // send it by hand, so a test that leaves it out stays connected but unregistered.
    void welcome(const QString& nick) { m_server->sendLine(u":irc.test 001 %1 :Welcome"_s.arg(nick)); }
    // Lines reach the window in the order sent: once this one is shown, those before it were handled.
    void sync();
    ConnectDialog* openDialog();
    static void fillAndConnect(ConnectDialog* dialog, const QString& host, quint16 port, const QString& nick,
                               const QString& channels, bool ssl = false);
    // The tab is read again on each call, so a list taken before an action can be compared with
    // one taken after it.
    QStringList serverLines() { return A::lineTexts(*m_window, u"Server"_s); }
    // Joined #old with bob, a NAMES burst for #half cut short, a channel list under way.
    void startSession();

    // Valid from init until cleanup clears the backend. The tests use it to see which passwords
    // were stored under which server id.
    MemoryPasswordBackend* m_passwords = nullptr; // owned by ServerPasswordStore
    // Failures reported by the password store during one run. cleanup fails the run if there are
    // any, so a test need not look at them itself.
    QStringList m_storeReports;
    // Not reset in init: it only has to grow, so that sync never waits for a line that is already
    // shown.
    int m_syncCount = 0;
};

// The password backend and the failure reporter are installed before the window starts, so a
// password access during start-up already goes to the in-memory store and a failure is already
// recorded.
void TestWindowConnection::init()
{
    m_sandbox.clear();
    auto passwords = std::make_unique<MemoryPasswordBackend>();
    // The raw pointer has to be taken before the move, which leaves the unique_ptr empty.
    m_passwords = passwords.get();
    ServerPasswordStore::setBackend(std::move(passwords));
    m_storeReports.clear();
    ServerPasswordStore::setFailureReporter([this](const QString& message) { m_storeReports << message; });

    startWindow();
}

// The window stops first, while the backend and reporter are still in place, so a failure during
// shutdown is still recorded. The comparison comes last because a failing QCOMPARE returns at once
// and would skip the rest of the teardown.
void TestWindowConnection::cleanup()
{
    stopWindow();
    ServerPasswordStore::setFailureReporter(nullptr);
    ServerPasswordStore::setBackend(nullptr);
    m_passwords = nullptr;
    QCOMPARE(m_storeReports, QStringList());
}

// A notice whose prefix has no "!" passes the raw-line filter and is echoed with "<< " in front,
// which makes it a usable marker. The number keeps each marker distinct, so an older one cannot
// satisfy the wait. While a channel list is being received the echo is off, so this must not be
// called then.
void TestWindowConnection::sync()
{
    const QString line = u":irc.test NOTICE me :sync %1"_s.arg(++m_syncCount);
    m_server->sendLine(line);
    QTRY_VERIFY(serverLines().contains(u"<< "_s + line));
}

// showConnectDialog is not asked for the dialog, so it is looked up among the window's children.
// Others may still be there, such as the start-up dialog, and new children are appended, so the
// last one is taken. The result is null if there is none; callers check it.
ConnectDialog* TestWindowConnection::openDialog()
{
    A::showConnectDialog(*m_window);
    const QList<ConnectDialog*> dialogs = m_window->findChildren<ConnectDialog*>();
    return dialogs.isEmpty() ? nullptr : dialogs.last();
}

// Works as a user would: it sets the fields, then clicks Connect. Widgets are found by object
// name, so renaming one in the dialog means changing it here too. The channels are passed as typed
// text, so the dialog's own splitting is exercised. The dialog closes and deletes itself
// afterwards, so do not use the pointer after this call without a QPointer.
void TestWindowConnection::fillAndConnect(ConnectDialog* dialog, const QString& host, quint16 port,
                                          const QString& nick, const QString& channels, bool ssl)
{
    dialog->findChild<QLineEdit*>(u"serverEdit"_s)->setText(host);
    dialog->findChild<QLineEdit*>(u"portEdit"_s)->setText(QString::number(port));
    dialog->findChild<QLineEdit*>(u"nicknameEdit"_s)->setText(nick);
    dialog->findChild<QLineEdit*>(u"realNameEdit"_s)->setText(u"Real"_s);
    dialog->findChild<QLineEdit*>(u"channelsEdit"_s)->setText(channels);
    dialog->findChild<QCheckBox*>(u"sslCheck"_s)->setChecked(ssl);
    QTest::mouseClick(dialog->findChild<QPushButton*>(u"connectButton"_s), Qt::LeftButton);
}

// Lines from users and numerics are expected to be hidden because the raw echo is meant for the
// remaining server traffic. The rows fix the edges of that rule, and the listing column adds that
// nothing is echoed while a channel list arrives.
void TestWindowConnection::rawLineFilter_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("listing");
    QTest::addColumn<bool>("echoed");
    QTest::newRow("from a user") << u":bob!bob PRIVMSG #c :hi"_s << false << false;
    QTest::newRow("numeric") << u":server 001 me :Welcome"_s << false << false;
    QTest::newRow("server notice") << u":server NOTICE me :hello"_s << false << true;
    // The "!" is looked for in the whole line and not just in the prefix, so a server notice that
    // happens to contain one is hidden as well.
    QTest::newRow("a ! anywhere") << u":server NOTICE me :hello!"_s << false << false;
    QTest::newRow("no prefix") << u"PING :123"_s << false << true;
    QTest::newRow("error") << u"ERROR :Closing link"_s << false << true;
    // Only three characters follow the space, which is too short to count as a numeric, so the
    // line is echoed. The next row has four, "0012", and is hidden: three digits and any one
    // further character are enough, and that character need not be a space.
    QTest::newRow("code alone") << u":server 001"_s << false << true;
    QTest::newRow("four after the space") << u":srv 0012"_s << false << false;
    // All three characters must be decimal digits. A conversion that accepted a hex prefix would
    // read 0x1 as 1 and hide this line.
    QTest::newRow("code not a number") << u":server 0x1 me :hi"_s << false << true;
    // The space directly after the colon leaves the prefix empty. Such a line is echoed even
    // though 001 follows the space.
    QTest::newRow("space after the colon") << u": 001 me :hi"_s << false << true;
    // The "!" test applies only to lines that start with a colon, so this one is echoed.
    QTest::newRow("! without a prefix") << u"NOTICE AUTH :hi!"_s << false << true;
    QTest::newRow("during a list") << u"PING :123"_s << true << false;
    QTest::newRow("server notice during a list") << u":server NOTICE me :hello"_s << true << false;
}

// No server is involved: the list flag is set through the accessor's reference and the line is
// handed straight to the window. Comparing the whole tab also catches an extra or altered line.
void TestWindowConnection::rawLineFilter()
{
    QFETCH(QString, line);
    QFETCH(bool, listing);
    QFETCH(bool, echoed);
    A::receivingList(*m_window) = listing;
    const QStringList before = serverLines();
    A::rawMessage(*m_window, line);
    const QStringList expected = echoed ? before + QStringList{u"<< "_s + line} : before;
    QCOMPARE(serverLines(), expected);
}

// The flag suppresses ordinary server text but not errors. Comparing with the lines from before
// shows that the MOTD text was dropped while the error was added. Once the flag is cleared, the
// same text is shown again.
void TestWindowConnection::listHidesServerTextButNotErrors()
{
    A::receivingList(*m_window) = true;
    const QStringList before = serverLines();
    A::serverMessage(*m_window, u"End of MOTD"_s);
    A::error(*m_window, u"Connection refused"_s);
    QCOMPARE(serverLines(), before + QStringList{u"*** Error: Connection refused"_s});

    A::receivingList(*m_window) = false;
    A::serverMessage(*m_window, u"End of MOTD"_s);
    QCOMPARE(serverLines().constLast(), u"End of MOTD"_s);
}

void TestWindowConnection::setChannelAutojoin_data()
{
    QTest::addColumn<QStringList>("initial");
    QTest::addColumn<QString>("channel");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("line");
    // A name given without "#" gets one before it is compared, stored or shown.
    QTest::newRow("adds with #") << QStringList() << u"linux"_s << true << QStringList{u"#linux"_s}
                                 << u"*** Added #linux to autojoin list"_s;
    QTest::newRow("already listed") << QStringList{u"#linux"_s} << u"#linux"_s << true
                                    << QStringList{u"#linux"_s} << u"*** Added #linux to autojoin list"_s;
    // The comparison is exact, so #Linux does not count as a duplicate of #linux and both stay in
    // the list.
    QTest::newRow("letter case counts") << QStringList{u"#linux"_s} << u"#Linux"_s << true
                                        << QStringList{u"#linux"_s, u"#Linux"_s}
                                        << u"*** Added #Linux to autojoin list"_s;
    // Removal takes out all equal entries: #linux, #x, #linux becomes just #x.
    QTest::newRow("removes every copy") << QStringList{u"#linux"_s, u"#x"_s, u"#linux"_s} << u"linux"_s << false
                                        << QStringList{u"#x"_s} << u"*** Removed #linux from autojoin list"_s;
    // The confirmation line appears even if the list did not change, as it also does for a channel
    // that was already listed.
    QTest::newRow("removing what is missing") << QStringList{u"#x"_s} << u"#y"_s << false << QStringList{u"#x"_s}
                                              << u"*** Removed #y from autojoin list"_s;
}

// One change has to reach three places: the window's list, the engine's record and the stored
// group. If they drifted apart, a later save from one would undo the others. The id is set by hand
// so there is a group to save into; no connection is needed.
void TestWindowConnection::setChannelAutojoin()
{
    QFETCH(QStringList, initial);
    QFETCH(QString, channel);
    QFETCH(bool, enabled);
    QFETCH(QStringList, expected);
    QFETCH(QString, line);
    A::currentServerId(*m_window) = u"h_7000"_s;
    A::autojoinChannels(*m_window) = initial;
    const QStringList before = serverLines();

    A::setChannelAutojoin(*m_window, channel, enabled);

    QCOMPARE(A::autojoinChannels(*m_window), expected);
    QCOMPARE(irc()->serverConfig().autojoin, expected);
    // toStringList also turns a value that reads back as a plain string into a list of one entry,
    // so the format of a single-channel list does not matter here.
    QCOMPARE(QSettings().value(groupKey(u"h_7000"_s, u"autojoin"_s)).toStringList(), expected);
    QCOMPARE(serverLines(), before + QStringList{line});
}

// The address is derived from the id. "h_7000" becomes "h:7000" and "_6667" becomes ":6667", but a
// host that itself contains an underscore, as in "my_host_6667", gets no address key.
void TestWindowConnection::saveWritesTheGroup_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("address"); // null: no "address" key
    QTest::newRow("host and port") << u"h_7000"_s << u"h:7000"_s;
    QTest::newRow("host with _") << u"my_host_6667"_s << QString();
    QTest::newRow("empty host") << u"_6667"_s << u":6667"_s;
}

// The save takes its values from the engine's record and its group name from the window's current
// server id, so both are set first. The password takes another way than the rest: it goes to the
// password backend under the same id.
void TestWindowConnection::saveWritesTheGroup()
{
    QFETCH(QString, id);
    QFETCH(QString, address);
    // Left by an earlier version: moved out of the settings file.
    QSettings().setValue(groupKey(id, u"password"_s), u"old secret"_s);
    ServerConfig config;
    config.nickname = u"me"_s;
    config.altNick = u"me2"_s;
    config.realName = u"Real Name"_s;
    config.authMethod = u"None"_s;
    config.password = u"s3cret"_s;
    config.autojoin = {u"#a"_s, u"#b"_s};
    config.encoding = u"ISO-8859-1"_s;
    config.ssl = true;
    irc()->setServerConfig(config);
    A::currentServerId(*m_window) = id;

    A::saveCurrentServerConfig(*m_window);

    QSettings settings;
    settings.beginGroup(u"servers/"_s + id);
    QCOMPARE(settings.value(u"nickname"_s).toString(), u"me"_s);
    QCOMPARE(settings.value(u"altnick"_s).toString(), u"me2"_s);
    QCOMPARE(settings.value(u"realname"_s).toString(), u"Real Name"_s);
    QCOMPARE(settings.value(u"authmethod"_s).toString(), u"None"_s);
    QCOMPARE(settings.value(u"autojoin"_s).toStringList(), (QStringList{u"#a"_s, u"#b"_s}));
    QCOMPARE(settings.value(u"encoding"_s).toString(), u"ISO-8859-1"_s);
    QCOMPARE(settings.value(u"ssl"_s).toBool(), true);
    // Null and empty differ here: a null address means the key must be absent. Reading an absent
    // key gives a null string, so the next comparison holds in that row too.
    QCOMPARE(settings.contains(u"address"_s), !address.isNull());
    QCOMPARE(settings.value(u"address"_s).toString(), address);
    QVERIFY(!settings.contains(u"password"_s));
    settings.endGroup();
    QCOMPARE(m_passwords->entries.value(id), u"s3cret"_s);
    // Flushes pending changes so that the file read below holds what was saved.
    settings.sync();
    QFile file(settings.fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    // Shows that the group really reached this file. Without it, the check for the old password
    // would also pass on an empty file.
    QVERIFY(written.contains("nickname"));
    QVERIFY(!written.contains("secret"));
}

// An empty id leaves no group to write to, so the save only warns. ignoreMessage also makes the
// test fail if that warning does not come.
void TestWindowConnection::saveWithoutServerIdStoresNothing()
{
    QTest::ignoreMessage(QtWarningMsg, "saveCurrentServerConfig: currentServerId is empty");
    A::setChannelAutojoin(*m_window, u"#a"_s, true);
    // The change is kept in memory and in the engine's record.
    QCOMPARE(A::autojoinChannels(*m_window), QStringList{u"#a"_s});
    QCOMPARE(irc()->serverConfig().autojoin, QStringList{u"#a"_s});
    QSettings settings;
    settings.beginGroup(u"servers"_s);
    // allKeys descends into subgroups and returns names relative to "servers", such as
    // "h_7000/address", which is why the filter looks at the ending.
    QStringList written = settings.allKeys();
    // The start-up dialog recorded the built-in addresses; nothing else is there.
    written.removeIf([](const QString& key) { return key.endsWith(u"/address"_s); });
    QCOMPARE(written, QStringList());
    QVERIFY(m_passwords->entries.isEmpty());
}

// The theme is applied before the dialog opens, so the style check shows that a new dialog picks
// up the theme in use. Rejecting it must delete it and must not choose a server.
void TestWindowConnection::connectDialogIsModeless()
{
    m_window->applyTheme(u"dark"_s);
    // QPointer turns null when the dialog is deleted. Deletion happens later, from the event loop,
    // so the check further down has to wait for it.
    QPointer<ConnectDialog> dialog = openDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->parentWidget(), m_window.get());
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->isModal());
    QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(dialog->styleSheet().contains(u"QDialog { background-color: #2E2E2E; }"_s));
    dialog->reject();
    QTRY_VERIFY(dialog.isNull());
    QCOMPARE(A::currentServerId(*m_window), QString());
}

void TestWindowConnection::connectFromDialog_data()
{
    QTest::addColumn<bool>("ssl");
    QTest::newRow("plain") << false;
    QTest::newRow("TLS") << true;
}

// No welcome is sent, so everything checked at the end is set by pressing Connect and does not
// wait for registration. In the TLS row the fake server only looks at the first byte; the
// handshake is not completed, yet the group is stored all the same.
void TestWindowConnection::connectFromDialog()
{
    QFETCH(bool, ssl);
    QPointer<ConnectDialog> dialog = openDialog();
    QVERIFY(dialog);
    // The typed "#a, b" must come out as #a and #b: split at the comma, trimmed, and given the
    // missing "#".
    fillAndConnect(dialog, u"127.0.0.1"_s, m_server->port(), u"me"_s, u"#a, b"_s, ssl);
    QVERIFY(m_server->waitForClient());
    if (ssl) {
        // A TLS client speaks first, with a handshake record.
        QVERIFY(m_server->waitForRawBytes(1));
        QCOMPARE(m_server->rawBytes().at(0), '\x16');
    } else {
        QVERIFY(m_server->waitForLine(u"NICK me"_s));
    }
    QTRY_VERIFY(dialog.isNull());

    const QString id = serverId(*m_server);
    const QStringList channels{u"#a"_s, u"#b"_s};
    QCOMPARE(A::currentServerId(*m_window), id);
    QCOMPARE(irc()->getHost(), u"127.0.0.1"_s);
    QCOMPARE(irc()->getPort(), m_server->port());
    QCOMPARE(A::autojoinChannels(*m_window), channels);
    QCOMPARE(irc()->serverConfig().autojoin, channels);
    QCOMPARE(irc()->serverConfig().ssl, ssl);
    QSettings settings;
    QCOMPARE(settings.value(groupKey(id, u"nickname"_s)).toString(), u"me"_s);
    QCOMPARE(settings.value(groupKey(id, u"autojoin"_s)).toStringList(), channels);
    QCOMPARE(settings.value(groupKey(id, u"ssl"_s)).toBool(), ssl);
    QCOMPARE(settings.value(groupKey(id, u"address"_s)).toString(), u"127.0.0.1:%1"_s.arg(m_server->port()));
}

void TestWindowConnection::connectDialogSavesTheServerInUse_data()
{
    QTest::addColumn<bool>("connected");
    QTest::newRow("connected") << true;
    QTest::newRow("not connected") << false;
}

// The window's list and the engine's record are made to differ on purpose, so the result shows
// which way the data went. While connected, opening the dialog copies the window's list into the
// record and stores it; otherwise neither the record nor the settings change.
void TestWindowConnection::connectDialogSavesTheServerInUse()
{
    QFETCH(bool, connected);
    if (connected)
        connectAs(u"me"_s);
    const QString id = serverId(*m_server);
    A::currentServerId(*m_window) = id;
    ServerConfig config;
    config.nickname = u"me"_s;
    config.autojoin = {u"#old"_s};
    irc()->setServerConfig(config);
    A::autojoinChannels(*m_window) = {u"#new"_s, u"#other"_s};

    QVERIFY(openDialog());

    if (connected) {
        QCOMPARE(irc()->serverConfig().autojoin, (QStringList{u"#new"_s, u"#other"_s}));
        QCOMPARE(QSettings().value(groupKey(id, u"autojoin"_s)).toStringList(),
                 (QStringList{u"#new"_s, u"#other"_s}));
        QVERIFY(irc()->isConnected()); // the dialog leaves the connection up
    } else {
        QVERIFY(!groupExists(id));
        QCOMPARE(irc()->serverConfig().autojoin, QStringList{u"#old"_s});
    }
}

void TestWindowConnection::autojoinOnRegistration_data()
{
    // Kept apart from the list itself, because an empty stored list and a missing key are
    // different cases.
    QTest::addColumn<bool>("hasStored");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("record");
    QTest::addColumn<QStringList>("joined");
    QTest::addColumn<QStringList>("kept");
    const QStringList mixed{u"#a"_s, u"b"_s, QString()};
    // Of #a, b and an empty entry only #a is joined, but the list is kept as it was stored.
    // Filtering affects what is sent, not what is saved.
    QTest::newRow("stored list wins") << true << mixed << QStringList{u"#r"_s} << QStringList{u"#a"_s} << mixed;
    QTest::newRow("no stored list") << false << QStringList() << QStringList{u"#x"_s, u"#y"_s}
                                    << QStringList{u"#x"_s, u"#y"_s} << QStringList{u"#x"_s, u"#y"_s};
    // A space, a control character or a comma makes an entry unusable. "#e,#f" is skipped as a
    // whole and not split into two channels.
    const QStringList unusable{u"#a b"_s, u"#c"_s, u"#d\u0007"_s, u"#e,#f"_s};
    QTest::newRow("unusable stored entries") << true << unusable << QStringList() << QStringList{u"#c"_s}
                                             << unusable;
    // An empty stored list counts as none, so the record's #x is used.
    QTest::newRow("empty stored list") << true << QStringList() << QStringList{u"#x"_s} << QStringList{u"#x"_s}
                                       << QStringList{u"#x"_s};
}

// The stored list, the record and the window's list must be in place before the welcome, since
// that is when the choice between them is made.
void TestWindowConnection::autojoinOnRegistration()
{
    QFETCH(bool, hasStored);
    QFETCH(QStringList, stored);
    QFETCH(QStringList, record);
    QFETCH(QStringList, joined);
    QFETCH(QStringList, kept);
    const QString id = serverId(*m_server);
    A::currentServerId(*m_window) = id;
    if (hasStored)
        QSettings().setValue(groupKey(id, u"autojoin"_s), stored);
    ServerConfig config;
    config.nickname = u"me"_s;
    config.autojoin = record;
    irc()->setServerConfig(config);
    A::autojoinChannels(*m_window) = record;
    connectAs(u"me"_s);

    welcome(u"me"_s);
    // The client handles this PING after the welcome, and the fake server sees the PONG after any
    // JOIN sent before it. Once the PONG is in, the set of joins is complete, so an unwanted extra
    // one would be noticed.
    m_server->sendLine(u"PING :after"_s);
    QVERIFY(m_server->waitForLine(u"PONG :after"_s));

    QStringList joins;
    for (const QString& line : m_server->lines()) {
        if (line.startsWith(u"JOIN "_s))
            joins << line.mid(5);
    }
    // Order matters, and each channel needs its own JOIN: a combined "JOIN #x,#y" would give one
    // entry here instead of two.
    QCOMPARE(joins, joined);
    QStringList autojoinLines;
    for (const QString& line : serverLines()) {
        if (line.startsWith(u"*** Autojoining"_s))
            autojoinLines << line;
    }
    QStringList expectedLines;
    for (const QString& channel : joined)
        expectedLines << u"*** Autojoining %1"_s.arg(channel);
    QCOMPARE(autojoinLines, expectedLines);
    QCOMPARE(A::autojoinChannels(*m_window), kept);
    QCOMPARE(irc()->serverConfig().autojoin, kept);
}

void TestWindowConnection::disconnectSavesOnlyWhileConnected_data()
{
    QTest::addColumn<bool>("connected");
    QTest::newRow("connected") << true;
    QTest::newRow("not connected") << false;
}

// The record's nickname "saved" differs from the "me" used to connect, so finding it in the group
// shows that the record was written and not the live nick. Without a connection, Disconnect must
// not even create the group.
void TestWindowConnection::disconnectSavesOnlyWhileConnected()
{
    QFETCH(bool, connected);
    if (connected)
        connectAs(u"me"_s);
    const QString id = serverId(*m_server);
    A::currentServerId(*m_window) = id;
    ServerConfig config;
    config.nickname = u"saved"_s;
    irc()->setServerConfig(config);

    A::disconnectTriggered(*m_window);

    QCOMPARE(groupExists(id), connected);
    if (connected) {
        QCOMPARE(QSettings().value(groupKey(id, u"nickname"_s)).toString(), u"saved"_s);
        QVERIFY(m_server->waitForLine(u"QUIT :Velmora leaving"_s));
        QVERIFY(m_server->waitForDisconnect());
        QTRY_COMPARE(serverLines().constLast(), u"*** Disconnected."_s);
    }
}

void TestWindowConnection::dialogChangesToTheServerInUseStand_data()
{
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<bool>("disconnectFirst");
    QTest::newRow("edited, then Disconnect") << false << false;
    QTest::newRow("deleted, then Disconnect") << true << false;
    QTest::newRow("disconnected, edited, then an autojoin change") << false << true;
    QTest::newRow("disconnected, deleted, then an autojoin change") << true << true;
}

// A later save must not write the record from before the dialog back over
// what the user stored there, nor bring back a server they deleted: the
// record in use follows the store whether the link is up or down.
void TestWindowConnection::dialogChangesToTheServerInUseStand()
{
    // The store, the engine's record and the window's list all start with the old values, so any
    // of them surviving the dialog's change would show up at the end.
    QFETCH(bool, deleted);
    QFETCH(bool, disconnectFirst);
    connectAs(u"me"_s);
    const QString id = serverId(*m_server);
    A::currentServerId(*m_window) = id;
    ServerConfig config;
    config.nickname = u"me"_s;
    config.password = u"old-pw"_s;
    config.autojoin = {u"#old"_s};
    irc()->setServerConfig(config);
    A::autojoinChannels(*m_window) = config.autojoin;
    {
        QSettings settings;
        QVERIFY(ServerSettings::writeGroup(settings, id, config));
        settings.setValue(u"servers/customList"_s, QStringList{id});
    }
    if (disconnectFirst) {
        A::disconnectTriggered(*m_window);
        QVERIFY(m_server->waitForLine(u"QUIT :Velmora leaving"_s));
        QTRY_VERIFY(!irc()->isConnected());
    }

    QPointer<ConnectDialog> dialog = openDialog();
    QVERIFY(dialog);
    auto* list = dialog->findChild<QListWidget*>(u"serverList"_s);
    const QList<QListWidgetItem*> rows = list->findItems(u"127.0.0.1:%1"_s.arg(m_server->port()), Qt::MatchEndsWith);
    QCOMPARE(rows.size(), 1);
    list->setCurrentItem(rows.first());
    // The click below opens a modal window and returns only when that is closed, so the answer has
    // to be queued beforehand.
    ModalWatcher watcher;
    if (deleted) {
        watcher.answerMessageBox(u"yesButton"_s);
        dialog->findChild<QPushButton*>(u"deleteButton"_s)->click();
    } else {
        watcher.onNext([](QWidget* modal) {
            modal->findChild<QLineEdit*>(u"nicknameEdit"_s)->setText(u"edited"_s);
            modal->findChild<QLineEdit*>(u"passwordEdit"_s)->setText(u"new-pw"_s);
            modal->findChild<QLineEdit*>(u"channelsEdit"_s)->setText(u"#new"_s);
            ModalWatcher::clickNamedButton(modal, u"connectButton"_s);
        });
        dialog->findChild<QPushButton*>(u"editButton"_s)->click();
    }
    QCOMPARE(watcher.unexpected(), QStringList());
    // Shows that the queued step really ran. Otherwise an edit that never happened would surface
    // only as a confusing mismatch further down.
    QCOMPARE(watcher.pendingSteps(), 0);

    // Deleted, the server in use has no group to save into.
    if (deleted)
        QTest::ignoreMessage(QtWarningMsg, "saveCurrentServerConfig: currentServerId is empty");
    // Each branch triggers the later save. With the link down it is the autojoin change; with the
    // link up it is Disconnect, pressed while the dialog is still open.
    if (disconnectFirst) {
        dialog->reject();
        A::setChannelAutojoin(*m_window, u"#more"_s, true);
    } else {
        A::disconnectTriggered(*m_window);
        QVERIFY(m_server->waitForLine(u"QUIT :Velmora leaving"_s));
        dialog->reject();
    }

    if (deleted) {
        QVERIFY(!groupExists(id));
        QVERIFY(!m_passwords->entries.contains(id));
        return;
    }
    QCOMPARE(QSettings().value(groupKey(id, u"nickname"_s)).toString(), u"edited"_s);
    QCOMPARE(m_passwords->entries.value(id), u"new-pw"_s);
    // With the link down, #more is added to the edited list, giving #new, #more. Had the window
    // kept its old list, the result would be #old, #more.
    const QStringList autojoin = disconnectFirst ? QStringList{u"#new"_s, u"#more"_s} : QStringList{u"#new"_s};
    QCOMPARE(QSettings().value(groupKey(id, u"autojoin"_s)).toStringList(), autojoin);
    QCOMPARE(A::autojoinChannels(*m_window), autojoin);
}

void TestWindowConnection::failureInsideConnectIsShown_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("255.255.255.255") << u"255.255.255.255"_s;
    QTest::newRow("fe80::1") << u"fe80::1"_s;
}

// Qt raises the error before connectToHost returns; the Server tab still shows it.
void TestWindowConnection::failureInsideConnectIsShown()
{
    QFETCH(QString, address);
    // The spy must exist before the connect call, since the error can be emitted inside it.
    QSignalSpy errors(irc(), &IRCConnection::errorOccurred);
    irc()->connectToServer(address, 6667, u"alice"_s, u"Real"_s, false);
    // The long timeout allows for a system that reports the failure only later, through the event
    // loop.
    QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), 10000);
    const QString text = errors.constFirst().constFirst().toString();
    QVERIFY(!text.isEmpty());
    QTRY_VERIFY(serverLines().contains(u"*** Error: "_s + text));
    QVERIFY(!irc()->isConnected());
}

// The record's nick and real name differ from those used to connect, so the NICK and USER lines of
// the second client show that Reconnect takes its identity from the record.
void TestWindowConnection::reconnectReusesTheClosedConnection()
{
    connectAs(u"me"_s);
    const QString id = serverId(*m_server);
    A::currentServerId(*m_window) = id;
    ServerConfig config;
    config.nickname = u"recnick"_s;
    config.realName = u"Rec Name"_s;
    irc()->setServerConfig(config);

    A::reconnectTriggered(*m_window);
    // The new connection waits for the timer, not for the old link's end.
    QVERIFY(A::reconnectTimer(*m_window)->isActive());
    QCOMPARE(A::reconnectTimer(*m_window)->interval(), 1000);
    // Client numbers start at 0 in order of connection: 0 is the old link and 1 the one the timer
    // opens.
    QVERIFY(m_server->waitForLine(u"QUIT :Velmora leaving"_s, 0));
    QCOMPARE(QSettings().value(groupKey(id, u"nickname"_s)).toString(), u"recnick"_s);
    // The old client and no other: nothing may connect before the timer fires.
    QCOMPARE(m_server->clientCount(), 1);

    QVERIFY(m_server->waitForClient(2));
    QVERIFY(!A::reconnectTimer(*m_window)->isActive());
    QVERIFY(m_server->waitForLine(u"USER recnick 0 * :Rec Name"_s, 1));
    QCOMPARE(m_server->lines(1).constFirst(), u"NICK recnick"_s);
    QCOMPARE(irc()->getPort(), m_server->port());
    QCOMPARE(A::currentServerId(*m_window), id);
}

// The id is set so that a save would have somewhere to go. Only then does the missing group prove
// that nothing was saved.
void TestWindowConnection::reconnectWhileDisconnectedDoesNothing()
{
    A::currentServerId(*m_window) = u"h_7000"_s;
    const QStringList before = serverLines();
    A::reconnectTriggered(*m_window);
    QVERIFY(!A::reconnectTimer(*m_window)->isActive());
    QCOMPARE(serverLines(), before);
    QVERIFY(!groupExists(u"h_7000"_s));
}

void TestWindowConnection::pendingReconnectIsCancelled_data()
{
    QTest::addColumn<bool>("byNewConnect");
    QTest::newRow("by Disconnect") << false;
    QTest::newRow("by a new Connect") << true;
}

void TestWindowConnection::pendingReconnectIsCancelled()
{
    QFETCH(bool, byNewConnect);
    connectAs(u"me"_s);
    A::currentServerId(*m_window) = serverId(*m_server);
    ServerConfig config;
    config.nickname = u"me"_s;
    irc()->setServerConfig(config);
    A::reconnectTriggered(*m_window);
    // With the old link gone, the running timer is the only thing left that could connect again.
    QVERIFY(m_server->waitForDisconnect(0));
    QVERIFY(A::reconnectTimer(*m_window)->isActive());

    // Declared outside the branch so that it still listens during the checks at the end.
    FakeIrcServer other;
    if (byNewConnect) {
        QVERIFY(other.listen());
        ConnectDialog* dialog = openDialog();
        QVERIFY(dialog);
        fillAndConnect(dialog, u"127.0.0.1"_s, other.port(), u"me"_s, QString());
        QVERIFY(other.waitForLine(u"NICK me"_s));
    } else {
        A::disconnectTriggered(*m_window);
    }
    // The timer is the reconnect's only way back: stopped, nothing replaces the new state.
    QVERIFY(!A::reconnectTimer(*m_window)->isActive());
    // The count includes clients that have since left, so 1 means that only the first link ever
    // reached this server.
    QCOMPARE(m_server->clientCount(), 1);
    if (byNewConnect)
        QCOMPARE(irc()->getPort(), other.port());
}

// Leaves three things half done or live for a disconnect to end. #old gets its end-of-names
// numeric, so its users are final; #half does not, so its names are still pending; and the channel
// list has started but not finished.
void TestWindowConnection::startSession()
{
    connectAs(u"me"_s, m_server->clientCount() + 1);
    welcome(u"me"_s);
    m_server->sendLine(u":me!u@h JOIN #old"_s);
    m_server->sendLine(u":irc.test 353 me = #old :@me bob"_s);
    m_server->sendLine(u":irc.test 366 me #old :End of NAMES list"_s);
    m_server->sendLine(u":me!u@h JOIN #half"_s);
    m_server->sendLine(u":irc.test 353 me = #half :me carol"_s);
    // Has to come before the 321 line: once the list starts, the echo is off and sync would time
    // out.
    sync();
    m_server->sendLine(u":irc.test 321 me Channel :Users Name"_s);
    // The flag itself serves as the signal that the line was handled. By then the earlier lines
    // were handled too, so the names can be compared directly.
    QTRY_VERIFY(A::receivingList(*m_window));
    QCOMPARE(A::channelUsers(*m_window).value(u"#old"_s), (QStringList{u"@me"_s, u"bob"_s}));
    QCOMPARE(A::pendingNames(*m_window).value(u"#half"_s), (QStringList{u"me"_s, u"carol"_s}));
}

// Every piece of session state is first given a value other than its reset value, because a check
// for empty proves nothing about something that was never filled.
void TestWindowConnection::disconnectEndsTheSession()
{
    startSession();
    // The user list follows the current tab, so #old is selected to have names in it before the
    // link drops.
    A::tabWidget(*m_window)->setCurrentIndex(A::indexOf(*m_window, u"#old"_s));
    QVERIFY(A::userList(*m_window)->count() > 0);
    A::setAway(*m_window, true, u"lunch"_s);
    A::awayAction(*m_window)->setText(u"Marked Back"_s);
    A::setPendingNick(*m_window, u"newme"_s);
    A::watchedNicks(*m_window).insert(u"bob"_s);
    A::currentServerId(*m_window) = serverId(*m_server);
    A::autojoinChannels(*m_window) = {u"#old"_s};

    // The server closes the link here, so the clean-up is shown to happen without the user
    // pressing Disconnect.
    m_server->closeClient();
    QTRY_COMPARE(serverLines().constLast(), u"*** Disconnected."_s);

    QCOMPARE(A::userList(*m_window)->count(), 0);
    QVERIFY(!A::isAway(*m_window));
    QCOMPARE(A::awayMessage(*m_window), QString());
    QCOMPARE(A::awayAction(*m_window)->text(), u"Marked Away..."_s);
    QCOMPARE(A::pendingNick(*m_window), QString());
    QVERIFY(A::watchedNicks(*m_window).isEmpty());
    QVERIFY(!A::receivingList(*m_window));
    QVERIFY(A::channelUsers(*m_window).isEmpty());
    QVERIFY(A::pendingNames(*m_window).isEmpty());
    // What outlives a disconnect.
    QCOMPARE(A::currentServerId(*m_window), serverId(*m_server));
    QCOMPARE(A::autojoinChannels(*m_window), QStringList{u"#old"_s});
    QVERIFY(A::tabs(*m_window).contains(u"#old"_s));
}

void TestWindowConnection::oldChannelsStayClosedAfterReconnect_data()
{
    QTest::addColumn<bool>("closeWhileDisconnected");
    QTest::newRow("tab kept") << false;
    QTest::newRow("tab closed") << true;
}

// After a reconnect, channels from the old session must not react to people remembered from it.
// bob was known only in #old and carol only in the unfinished names of #half, so their QUIT and
// NICK must leave both tabs alone.
void TestWindowConnection::oldChannelsStayClosedAfterReconnect()
{
    QFETCH(bool, closeWhileDisconnected);
    startSession();
    m_server->closeClient();
    QTRY_VERIFY(!irc()->isConnected());
    if (closeWhileDisconnected)
        A::closeTab(*m_window, A::indexOf(*m_window, u"#old"_s));
    const QStringList oldLines = A::lineTexts(*m_window, u"#old"_s);
    const QStringList halfLines = A::lineTexts(*m_window, u"#half"_s);

    // Back, in #half only; the server sends no names for it this time.
    connectAs(u"me"_s, 2);
    welcome(u"me"_s);
    m_server->sendLine(u":me!u@h JOIN #half"_s);
    // Ends a names burst that never began in this session. Names left over from before would
    // become the user list of #half here, as me and carol.
    m_server->sendLine(u":irc.test 366 me #half :End of NAMES list"_s);
    m_server->sendLine(u":bob!b@h QUIT :bye"_s);
    m_server->sendLine(u":carol!c@h NICK carola"_s);
    // Server text shows again: the list the disconnect cut off is over.
    sync();

    QCOMPARE(A::tabs(*m_window).contains(u"#old"_s), !closeWhileDisconnected);
    QCOMPARE(A::lineTexts(*m_window, u"#old"_s), oldLines);
    const QStringList halfNow = A::lineTexts(*m_window, u"#half"_s);
    QCOMPARE(halfNow.mid(0, halfLines.size()), halfLines);
    // Exactly one new line is allowed, the join. A second one would be carol's nick change,
    // matched against the old names.
    QCOMPARE(halfNow.size(), halfLines.size() + 1);
    QCOMPARE(halfNow.constLast().trimmed(), u"joined #half"_s);
    // value() gives an empty list for a missing channel as well as for an empty one, so either
    // state passes.
    QCOMPARE(A::channelUsers(*m_window).value(u"#half"_s), QStringList());
}

// QTEST_MAIN runs all slots on a single test object. The .moc include below it is needed because a
// class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestWindowConnection)
#include "tst_windowconnection.moc"
