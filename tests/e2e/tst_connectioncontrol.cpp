// Connecting from the dialog, disconnecting and reconnecting, end to end:
// the window against a private ngircd on loopback, with a real credential
// store (run through with-keyring.sh) and a second client watching #a.

#include "IRCConnection.h"
#include "MainWindowTestAccess.h"
#include "NgircdLauncher.h"
#include "ServerPasswordStore.h"
#include "ServerSettings.h"
#include "SettingsSandbox.h"
#include "Startup.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using A = MainWindowTestAccess;

namespace {

// ngircd holds back the replies of a client that sends several commands at once.
constexpr int Patience = 10000;

// Seeded into the credential store by initTestCase. It must turn up in the connection's config and
// again in the store after the disconnect, and must not turn up in the settings file.
const QString Secret = u"e2e keyring secret"_s;

} // namespace

class TestConnectionControl : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    // In this order: each goes on from where the one before left the window.
    void connectFromTheStartupDialog();
    void disconnectSavesTheServerAndQuits();
    void reconnectReturnsToTheSameServer();

private:
    QString serverId() const { return u"127.0.0.1_%1"_s.arg(m_ngircd.port()); }
    IRCConnection* irc() const { return m_window->connection(); }
    void trigger(const QString& actionText);
    void connectWith(ConnectDialog* dialog, const QString& nick, const QString& channels, bool typed);
    static QStringList nicks(const QSignalSpy& spy);

    SettingsSandbox m_sandbox;
    NgircdLauncher m_ngircd;
    std::unique_ptr<QObject> m_peers; // parent of the watching client
    // Owned by m_peers, so it is never deleted through this pointer.
    IRCConnection* m_watcher = nullptr;
    // Made by the first test and kept for the two after it. They begin by checking that it exists,
    // because a first test that failed early may have left it null.
    std::unique_ptr<MainWindow> m_window;
    QStringList m_storeReports;
};

// A spy keeps one argument list per signal. For the join and quit signals watched here the first
// argument is the nick.
QStringList TestConnectionControl::nicks(const QSignalSpy& spy)
{
    QStringList out;
    for (const QList<QVariant>& arguments : spy)
        out << arguments.at(0).toString();
    return out;
}

void TestConnectionControl::initTestCase()
{
    if (NgircdLauncher::executable().isEmpty())
        QFAIL(qPrintable(NgircdLauncher::notFoundMessage()));
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        QFAIL("no D-Bus session: run this test through tests/support/with-keyring.sh");
    setUpApplication(*qApp);
    // Installed before the first use of the store, so that a failure of the probe below is already
    // recorded. The lambda holds this object, which is why cleanupTestCase takes it out again.
    ServerPasswordStore::setFailureReporter([this](const QString& message) { m_storeReports << message; });
    ServerPasswordStore::setTimeout(Patience);
    bool ok = false;
    // Just the ok flag counts, not the password returned: the probe shows that the store answers
    // before the tests rely on it.
    ServerPasswordStore::password(u"probe_1"_s, &ok);
    QVERIFY2(ok, qPrintable(m_storeReports.value(0)));
    QVERIFY2(m_ngircd.start(), qPrintable(m_ngircd.errorString()));

    // The server is one of the user's own, with a password from an earlier run.
    {
        // The inner block ends this object's life before the window is made, and the destructor of
        // QSettings writes out what is pending.
        QSettings settings;
        settings.setValue(u"servers/customList"_s, QStringList{serverId()});
        ServerConfig stored;
        stored.password = Secret;
        // The record carries a password and otherwise defaults. The nickname, real name and
        // channels found after the disconnect must therefore have come from the dialog.
        QVERIFY(ServerSettings::writeGroup(settings, serverId(), stored));
    }
    ServerPasswordStore::setBackend(nullptr); // a new run knows nothing of the store

    m_peers = std::make_unique<QObject>();
    m_watcher = new IRCConnection(m_peers.get());
    m_watcher->setSleepInhibitor(new SleepInhibitor(std::make_unique<NoSleepBackend>()));
    // Both spies exist before the connection is started, so neither signal can slip by unseen.
    QSignalSpy registered(m_watcher, &IRCConnection::registered);
    QSignalSpy joined(m_watcher, &IRCConnection::joinReceived);
    m_watcher->connectToServer(u"127.0.0.1"_s, m_ngircd.port(), u"watcher"_s, u"Watcher"_s, false);
    QVERIFY2(registered.wait(Patience), m_ngircd.output().constData());
    m_watcher->joinChannel(u"#a"_s);
    // The watcher hears of its own join like any other. Waiting for it puts the watcher in #a
    // before the tester arrives; a join made earlier would not be shown to it.
    QTRY_VERIFY_WITH_TIMEOUT(nicks(joined).contains(u"watcher"_s), Patience);
}

void TestConnectionControl::cleanupTestCase()
{
    // The window and the watcher go while the server is still running, and the server is stopped
    // last.
    m_window.reset();
    m_peers.reset();
    m_ngircd.stop();
    ServerPasswordStore::setFailureReporter(nullptr);
    // Covers the whole run: a store failure in any of the tests ends up in this list. The reporter
    // is cleared first because a failing QCOMPARE returns at once.
    QCOMPARE(m_storeReports, QStringList());
}

void TestConnectionControl::trigger(const QString& actionText)
{
    // The text must match exactly, with its ampersand and dots. The first match is triggered and
    // the search ends.
    for (QAction* action : m_window->findChildren<QAction*>()) {
        if (action->text() == actionText) {
            action->trigger();
            return;
        }
    }
    // Leaves just this helper: the calling test runs on, though it is already marked as failed.
    QFAIL(qPrintable(u"no action "_s + actionText));
}

void TestConnectionControl::connectWith(ConnectDialog* dialog, const QString& nick, const QString& channels,
                                        bool typed)
{
    // With typed false nothing is filled in, and the checks below then prove that the dialog
    // itself brought back the saved values.
    if (typed) {
        dialog->findChild<QLineEdit*>(u"serverEdit"_s)->setText(u"127.0.0.1"_s);
        dialog->findChild<QLineEdit*>(u"portEdit"_s)->setText(QString::number(m_ngircd.port()));
        dialog->findChild<QLineEdit*>(u"nicknameEdit"_s)->setText(nick);
        dialog->findChild<QLineEdit*>(u"realNameEdit"_s)->setText(u"End To End"_s);
        dialog->findChild<QLineEdit*>(u"channelsEdit"_s)->setText(channels);
    }
    QCOMPARE(dialog->findChild<QLineEdit*>(u"serverEdit"_s)->text(), u"127.0.0.1"_s);
    QCOMPARE(dialog->findChild<QLineEdit*>(u"portEdit"_s)->text(), QString::number(m_ngircd.port()));
    QCOMPARE(dialog->findChild<QLineEdit*>(u"nicknameEdit"_s)->text(), nick);
    QCOMPARE(dialog->findChild<QLineEdit*>(u"channelsEdit"_s)->text(), channels);
    QVERIFY(!dialog->findChild<QCheckBox*>(u"sslCheck"_s)->isChecked());
    QTest::mouseClick(dialog->findChild<QPushButton*>(u"connectButton"_s), Qt::LeftButton);
}

void TestConnectionControl::connectFromTheStartupDialog()
{
    m_window = std::make_unique<MainWindow>();
    quietSleepInhibitor(*m_window);
    m_window->show();
    // Turns null when the dialog is deleted, which is how the test sees further down that
    // connecting has closed it.
    QPointer<ConnectDialog> dialog;
    QTRY_VERIFY((dialog = m_window->findChild<ConnectDialog*>()) != nullptr);
    QTRY_VERIFY(dialog->isVisible());

    QSignalSpy registered(irc(), &IRCConnection::registered);
    QSignalSpy watcherSaw(m_watcher, &IRCConnection::joinReceived);
    connectWith(dialog, u"tester"_s, u"#a, #b"_s, true);
    QTRY_VERIFY(dialog.isNull());

    QTRY_COMPARE_WITH_TIMEOUT(registered.count(), 1, Patience);
    QTRY_VERIFY_WITH_TIMEOUT(A::tabs(*m_window).contains(u"#a"_s) && A::tabs(*m_window).contains(u"#b"_s),
                             Patience);
    QTRY_VERIFY_WITH_TIMEOUT(nicks(watcherSaw).contains(u"tester"_s), Patience);
    const QStringList server = A::lineTexts(*m_window, u"Server"_s);
    QVERIFY(server.contains(u"*** Connected to server."_s));
    QVERIFY(server.contains(u"*** Autojoining #a"_s));
    QVERIFY(server.contains(u"*** Autojoining #b"_s));
    QCOMPARE(A::currentServerId(*m_window), serverId());
    // The stored password came with the record, from the credential store.
    QCOMPARE(irc()->serverConfig().password, Secret);
}

void TestConnectionControl::disconnectSavesTheServerAndQuits()
{
    QVERIFY(m_window);
    // Taken before the action is triggered, since a signal sent during the trigger would otherwise
    // be lost.
    QSignalSpy disconnected(irc(), &IRCConnection::disconnected);
    QSignalSpy watcherSaw(m_watcher, &IRCConnection::quitReceived);
    trigger(u"&Disconnect"_s);

    QTRY_VERIFY_WITH_TIMEOUT(nicks(watcherSaw).contains(u"tester"_s), Patience);
    // The tester is the sole client expected to quit, so the first record is its own; argument 1
    // is the quit message. A substring is enough, whatever the server puts around it.
    QVERIFY(watcherSaw.constFirst().at(1).toString().contains(u"Velmora leaving"_s));
    QTRY_VERIFY_WITH_TIMEOUT(!disconnected.isEmpty(), Patience);
    QVERIFY(A::lineTexts(*m_window, u"Server"_s).contains(u"*** Disconnected."_s));

    QSettings settings;
    settings.beginGroup(u"servers/"_s + serverId());
    QCOMPARE(settings.value(u"nickname"_s).toString(), u"tester"_s);
    QCOMPARE(settings.value(u"realname"_s).toString(), u"End To End"_s);
    QCOMPARE(settings.value(u"autojoin"_s).toStringList(), (QStringList{u"#a"_s, u"#b"_s}));
    QCOMPARE(settings.value(u"address"_s).toString(), u"127.0.0.1:%1"_s.arg(m_ngircd.port()));
    QVERIFY(!settings.contains(u"password"_s));
    settings.endGroup();
    // Brings the file up to date before its raw bytes are read. The search then finds the secret
    // in plain text under any key, not just under "password".
    settings.sync();
    QFile file(settings.fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().contains(Secret.toUtf8()));

    // The password is still where it belongs, for the next run.
    ServerPasswordStore::setBackend(nullptr);
    bool ok = false;
    QCOMPARE(ServerPasswordStore::password(serverId(), &ok), Secret);
    QVERIFY(ok);
}

void TestConnectionControl::reconnectReturnsToTheSameServer()
{
    QVERIFY(m_window);
    // These spies run over both connections of this test: registered stands at 1 after the dialog
    // and at 2 after the reconnect.
    QSignalSpy registered(irc(), &IRCConnection::registered);
    QSignalSpy disconnected(irc(), &IRCConnection::disconnected);
    QSignalSpy watcherJoins(m_watcher, &IRCConnection::joinReceived);
    QSignalSpy watcherQuits(m_watcher, &IRCConnection::quitReceived);

    // The history brings the server back, with what was saved for it.
    trigger(u"&Connect..."_s);
    QPointer<ConnectDialog> dialog;
    QTRY_VERIFY((dialog = m_window->findChild<ConnectDialog*>()) != nullptr);
    connectWith(dialog, u"tester"_s, u"#a, #b"_s, false);
    QTRY_COMPARE_WITH_TIMEOUT(registered.count(), 1, Patience);
    // The watcher is in #a alone, so each connection gives it one join and the one to #b goes
    // unseen. Waiting here fixes the first join at index 0 and the reconnect's at index 1.
    QTRY_VERIFY_WITH_TIMEOUT(watcherJoins.count() == 1, Patience);

    trigger(u"&Reconnect"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!disconnected.isEmpty(), Patience);
    QTRY_VERIFY_WITH_TIMEOUT(nicks(watcherQuits).contains(u"tester"_s), Patience);
    QVERIFY(watcherQuits.constFirst().at(1).toString().contains(u"Velmora leaving"_s));
    QTRY_COMPARE_WITH_TIMEOUT(registered.count(), 2, Patience);
    QCOMPARE(irc()->getHost(), u"127.0.0.1"_s);
    QCOMPARE(irc()->getPort(), m_ngircd.port());
    QCOMPARE(A::currentServerId(*m_window), serverId());
    // Back in #a, where the watcher sees the second join. ngircd may still hold
    // the old session's nick a second after the QUIT: then the fallback is used.
    QTRY_COMPARE_WITH_TIMEOUT(watcherJoins.count(), 2, Patience);
    // Compared with the nick the engine holds now, not with a fixed one: "tester" and a fallback
    // such as "tester_" both pass.
    QCOMPARE(watcherJoins.at(1).at(0).toString(), irc()->currentNick());
    QVERIFY(irc()->currentNick().startsWith(u"tester"_s));
}

// Builds a full application object, which the window and its dialog need.
QTEST_MAIN(TestConnectionControl)
#include "tst_connectioncontrol.moc"
