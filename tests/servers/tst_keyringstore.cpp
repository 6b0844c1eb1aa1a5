/*
 * Writes passwords through ServerPasswordStore, ServerSettings and ConnectDialog, then checks both
 * what the store gives back and the raw text of the settings file. The case setup builds the
 * sandbox and proves that the store answers; init() gives each test an empty sandbox, a restarted
 * store and no reports. Entries in the keyring are not cleared between tests, so each test works
 * on ids of its own. Within a test, restart() stands between a write and the read that checks it,
 * so that the value has to come from the keyring.
 */
#include "ConnectDialog.h"
#include "ServerConfig.h"
#include "ServerPasswordStore.h"
#include "ServerSettings.h"
#include "SettingsSandbox.h"

#include <QSettings>
#include <QTest>

#include <memory>

// The password store against a real gnome-keyring in a private D-Bus
// session (run by with-keyring.sh): nothing may reach the settings file.
class TestKeyringStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void roundTrip();
    void emptyPasswordDeletes();
    void idsAreCaseSensitive();
    void groupKeepsNoPassword();
    void legacyPasswordMovesOnOpen();

private:
    // Forgets this run's knowledge, as a new run of the program would.
    static void restart() { ServerPasswordStore::setBackend(nullptr); }

    std::unique_ptr<SettingsSandbox> m_sandbox;
    // Failure messages collected since the last init(); a test that expects no trouble checks at
    // its end that this is empty.
    QStringList m_reports;
};

void TestKeyringStore::initTestCase()
{
    // QFAIL leaves this function, and Qt Test runs no test function once initTestCase has failed.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        QFAIL("no D-Bus session: run this test through tests/support/with-keyring.sh");
    m_sandbox = std::make_unique<SettingsSandbox>();
    QVERIFY(m_sandbox->isValid());
    // The lambda holds this object's address, so cleanupTestCase takes the reporter out again.
    ServerPasswordStore::setFailureReporter([this](const QString& message) { m_reports.append(message); });
    ServerPasswordStore::setTimeout(10000);
    // The store must answer at all: a missing keyring fails here, loudly.
    bool ok = false;
    // No entry is needed under this id: a store that answers "not found" still sets ok to true.
    ServerPasswordStore::password(QStringLiteral("probe_1"), &ok);
    QVERIFY2(ok, qPrintable(m_reports.value(0)));
}

void TestKeyringStore::init()
{
    // The reports are cleared last, so a message raised by the two steps before cannot count
    // against the next test.
    m_sandbox->clear();
    restart();
    m_reports.clear();
}

void TestKeyringStore::cleanupTestCase()
{
    ServerPasswordStore::setFailureReporter(nullptr);
    m_sandbox.reset();
}

void TestKeyringStore::roundTrip()
{
    const QString id = QStringLiteral("irc.example.org_6667");
    bool ok = false;
    QVERIFY(ServerPasswordStore::password(id, &ok).isEmpty());
    QVERIFY(ok); // no entry yet: not a failure
    QVERIFY(ServerPasswordStore::setPassword(id, QStringLiteral("first secret")));
    // The second write must replace the first entry, and its characters outside ASCII must come
    // back unchanged.
    QVERIFY(ServerPasswordStore::setPassword(id, QStringLiteral("p\u00e4ss \u2605 w\u00f6rd")));
    restart();
    QCOMPARE(ServerPasswordStore::password(id, &ok), QStringLiteral("p\u00e4ss \u2605 w\u00f6rd"));
    QVERIFY(ok);
    QVERIFY(ServerPasswordStore::removePassword(id));
    restart();
    QVERIFY(ServerPasswordStore::password(id, &ok).isEmpty());
    QVERIFY(ok);
    QVERIFY(ServerPasswordStore::removePassword(id)); // nothing there: nothing happens
    QVERIFY(m_reports.isEmpty());
}

void TestKeyringStore::emptyPasswordDeletes()
{
    const QString id = QStringLiteral("empty.example_1");
    QVERIFY(ServerPasswordStore::setPassword(id, QStringLiteral("x")));
    restart();
    QCOMPARE(ServerPasswordStore::password(id), QStringLiteral("x"));
    // A null string stands for "no password": the later read must be empty and still succeed, just
    // as for an id that has no entry.
    QVERIFY(ServerPasswordStore::setPassword(id, QString()));
    restart();
    bool ok = false;
    QVERIFY(ServerPasswordStore::password(id, &ok).isEmpty());
    QVERIFY(ok);
}

void TestKeyringStore::idsAreCaseSensitive()
{
    QVERIFY(ServerPasswordStore::setPassword(QStringLiteral("irc.x.org_1"), QStringLiteral("lower")));
    // If ids were folded to one case, this write would replace "lower" and the next read would
    // give "upper".
    QVERIFY(ServerPasswordStore::setPassword(QStringLiteral("IRC.X.org_1"), QStringLiteral("upper")));
    restart();
    QCOMPARE(ServerPasswordStore::password(QStringLiteral("irc.x.org_1")), QStringLiteral("lower"));
    QCOMPARE(ServerPasswordStore::password(QStringLiteral("IRC.X.org_1")), QStringLiteral("upper"));
    QVERIFY(ServerPasswordStore::removePassword(QStringLiteral("IRC.X.org_1")));
    QCOMPARE(ServerPasswordStore::password(QStringLiteral("irc.x.org_1")), QStringLiteral("lower"));
    // Tidies the keyring, which init() leaves alone.
    ServerPasswordStore::removePassword(QStringLiteral("irc.x.org_1"));
}

void TestKeyringStore::groupKeepsNoPassword()
{
    const QString id = QStringLiteral("group.example_6697");
    ServerConfig config;
    config.nickname = QStringLiteral("bob");
    config.password = QStringLiteral("Gr0upSecret!");
    {
        // The inner scope matters: QSettings writes pending changes when destroyed, so the file is
        // complete before its text is searched.
        QSettings settings;
        QVERIFY(ServerSettings::writeGroup(settings, id, config));
    }
    // Without this check, an empty file would pass the search for the secret below.
    QVERIFY(!m_sandbox->fileContents().isEmpty());
    QVERIFY(!m_sandbox->fileContents().contains("Gr0upSecret"));
    restart();
    QSettings settings;
    QCOMPARE(ServerSettings::readGroup(settings, id).nickname, QStringLiteral("bob"));
    QCOMPARE(ServerPasswordStore::password(id), QStringLiteral("Gr0upSecret!"));
    // Removing the group must take its keyring entry along, not just the settings keys.
    ServerSettings::removeGroup(settings, id);
    restart();
    QVERIFY(ServerPasswordStore::password(id).isEmpty());
}

void TestKeyringStore::legacyPasswordMovesOnOpen()
{
    const QString id = QStringLiteral("legacy.example_6667");
    {
        QSettings settings;
        settings.setValue(QStringLiteral("servers/customList"), QStringList{id});
        settings.setValue(QStringLiteral("servers/legacy.example_6667/nickname"), QStringLiteral("old"));
        settings.setValue(QStringLiteral("servers/legacy.example_6667/password"), QStringLiteral("Cl3arText"));
    }
    // Shows that the clear text really was in the file, so its absence later means that it was
    // moved.
    QVERIFY(m_sandbox->fileContents().contains("Cl3arText"));
    {
        // Constructing the dialog is enough to move the password; it is never shown, and it is
        // gone before the file is read.
        ConnectDialog dialog;
    }
    QVERIFY(!m_sandbox->fileContents().contains("Cl3arText"));
    // The key itself must be gone, not merely hold an empty value.
    QVERIFY(!QSettings().contains(QStringLiteral("servers/legacy.example_6667/password")));
    restart();
    QCOMPARE(ServerPasswordStore::password(id), QStringLiteral("Cl3arText"));
    QVERIFY(m_reports.isEmpty());
}

// Unlike a guiless main, this one sets up an application that can carry the dialog built above.
QTEST_MAIN(TestKeyringStore)
#include "tst_keyringstore.moc"
