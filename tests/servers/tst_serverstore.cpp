/*
 * Saves and loads server records through ServerSettings and ServerPasswordStore, and checks that
 * passwords end up in the credential store and not in the settings file. One id, such as
 * irc.example.org_6697, names both the settings group and the password entry. The store's flags
 * make reads, writes or deletes fail, and its counters show which calls reached it. init() gives
 * each test empty settings, a fresh store and an empty report list, while the failure reporter is
 * installed once for the whole run.
 */
#include "MemoryPasswordBackend.h"
#include "ServerConfig.h"
#include "ServerPasswordStore.h"
#include "ServerSettings.h"
#include "SettingsSandbox.h"

#include <QApplication>
#include <QMessageBox>
#include <QSettings>
#include <QTest>

// Server groups in the settings store and the password store's rules, over
// an in-memory credential store that can be made to fail.
class TestServerStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void groupRoundTrip();
    void missingAndEmptyKeys();
    void addressOnlyForTwoPartIds();
    void hostsDifferingInCase();
    void emptyPasswordStoresNothing();
    void legacyPasswordMoves();
    void legacyPasswordStaysWhenStoreRefuses();
    void legacyEmptyPasswordIsDropped();

    void failedReadIsNotNoPassword();
    void failedReadNeverDeletes();
    void emptyPasswordDeletesOnlyKnownEntries();
    void failedWriteIsReportedAndNotKept();
    void queuedAnswers();
    void timeout();
    void defaultReportIsAWarningBox();

private:
    MemoryPasswordBackend* installBackend();
    QSettings::SettingsMap group(const QString& id);

    // Created in initTestCase() and deleted in cleanupTestCase(); between tests it is only
    // cleared.
    SettingsSandbox* m_sandbox = nullptr;
    // Borrowed: ServerPasswordStore owns the backend. The pointer is good until the next
    // setBackend() call, which is why init() assigns it anew.
    MemoryPasswordBackend* m_store = nullptr;
    // Failure messages in the order they were reported. The tests check the count as well as the
    // text, since repeated failures must not repeat the message.
    QStringList m_reports;
};

// Takes the raw pointer before ownership moves into ServerPasswordStore, so that a test can still
// set flags and read entries and counters.
MemoryPasswordBackend* TestServerStore::installBackend()
{
    auto backend = std::make_unique<MemoryPasswordBackend>();
    MemoryPasswordBackend* raw = backend.get();
    ServerPasswordStore::setBackend(std::move(backend));
    return raw;
}

// Copies the group as it is stored, with keys relative to it, so a test can see what was written
// without going through readGroup().
QSettings::SettingsMap TestServerStore::group(const QString& id)
{
    QSettings settings;
    settings.beginGroup(ServerSettings::groupKey(id));
    QSettings::SettingsMap map;
    const QStringList keys = settings.allKeys();
    for (const QString& key : keys)
        map.insert(key, settings.value(key));
    return map;
}

void TestServerStore::initTestCase()
{
    m_sandbox = new SettingsSandbox;
    // A failure here makes Qt Test skip the test functions, so none of them runs without a valid
    // sandbox.
    QVERIFY(m_sandbox->isValid());
    // The lambda captures this, so cleanupTestCase() takes the reporter out again before the
    // object goes away.
    ServerPasswordStore::setFailureReporter([this](const QString& message) { m_reports.append(message); });
}

void TestServerStore::init()
{
    m_sandbox->clear();
    m_store = installBackend();
    m_reports.clear();
    // Restores the long limit after timeout() has lowered it to 50.
    ServerPasswordStore::setTimeout(15000);
}

void TestServerStore::cleanupTestCase()
{
    ServerPasswordStore::setBackend(nullptr);
    ServerPasswordStore::setFailureReporter(nullptr);
    delete m_sandbox;
}

void TestServerStore::groupRoundTrip()
{
    ServerConfig config;
    config.nickname = QStringLiteral("bob");
    config.altNick = QStringLiteral("bob_");
    config.realName = QStringLiteral("Bob Smith");
    config.authMethod = QStringLiteral("SASL PLAIN");
    config.password = QStringLiteral("s3cret pass");
    config.autojoin = {QStringLiteral("#a"), QStringLiteral("#b")};
    config.encoding = QStringLiteral("KOI8-R");
    config.ssl = true;
    const QString id = QStringLiteral("irc.example.org_6697");
    {
        // The inner scope destroys this QSettings, which writes pending changes out. Without that,
        // the later look into the file could miss what was just stored.
        QSettings settings;
        QVERIFY(ServerSettings::writeGroup(settings, id, config));
    }
    const QSettings::SettingsMap stored = group(id);
    QCOMPARE(stored.value(QStringLiteral("nickname")).toString(), QStringLiteral("bob"));
    // The address is derived from the id: the underscore in "irc.example.org_6697" becomes a
    // colon.
    QCOMPARE(stored.value(QStringLiteral("address")).toString(), QStringLiteral("irc.example.org:6697"));
    QVERIFY(!stored.contains(QStringLiteral("password")));
    QCOMPARE(m_store->entries.value(id), config.password);
    QVERIFY(!m_sandbox->fileContents().contains("s3cret"));

    QSettings settings;
    // Starts as true, so that the false checked below must have been set by readGroup().
    bool known = true;
    const ServerConfig read = ServerSettings::readGroup(settings, id, &known);
    QVERIFY(!known); // left for the caller to read when the record is used
    QCOMPARE(read.nickname, config.nickname);
    QCOMPARE(read.altNick, config.altNick);
    QCOMPARE(read.realName, config.realName);
    QCOMPARE(read.authMethod, config.authMethod);
    QCOMPARE(read.autojoin, config.autojoin);
    QCOMPARE(read.encoding, config.encoding);
    QCOMPARE(read.ssl, true);
    // readGroup() leaves the password empty and says so through known. Code that needs it asks
    // ServerPasswordStore with the same id, as the next line does.
    QVERIFY(read.password.isEmpty());
    QCOMPARE(ServerPasswordStore::password(id), config.password);
}

void TestServerStore::missingAndEmptyKeys()
{
    QSettings settings;
    // A group that does not exist yields a usable record: the method and the encoding get default
    // texts, the other checked fields are empty or false.
    const ServerConfig none = ServerSettings::readGroup(settings, QStringLiteral("nowhere_1"));
    QCOMPARE(none.authMethod, QStringLiteral("NickServ (/nickserv IDENTIFY)"));
    QCOMPARE(none.encoding, QStringLiteral("UTF-8 (Unicode)"));
    QVERIFY(none.nickname.isEmpty());
    QVERIFY(none.autojoin.isEmpty());
    QVERIFY(!none.ssl);

    // A key that exists with an empty value is not treated as absent, so the defaults above do not
    // replace it.
    settings.setValue(QStringLiteral("servers/h_1/authmethod"), QString());
    settings.setValue(QStringLiteral("servers/h_1/encoding"), QString());
    const ServerConfig empty = ServerSettings::readGroup(settings, QStringLiteral("h_1"));
    QVERIFY(empty.authMethod.isEmpty());
    QVERIFY(empty.encoding.isEmpty());
}

void TestServerStore::addressOnlyForTwoPartIds()
{
    QSettings settings;
    // An address is written only if the id splits at underscores into exactly two parts.
    // "my_host_7000" has three, so where the host ends is not clear and the key is left out; the
    // other keys are still written.
    ServerSettings::writeGroup(settings, QStringLiteral("my_host_7000"), ServerConfig());
    ServerSettings::writeGroup(settings, QStringLiteral("plain_7000"), ServerConfig());
    QVERIFY(!settings.contains(QStringLiteral("servers/my_host_7000/address")));
    QVERIFY(settings.contains(QStringLiteral("servers/my_host_7000/nickname")));
    QCOMPARE(settings.value(QStringLiteral("servers/plain_7000/address")).toString(), QStringLiteral("plain:7000"));
}

void TestServerStore::hostsDifferingInCase()
{
    ServerConfig lower;
    lower.password = QStringLiteral("one");
    ServerConfig upper;
    upper.password = QStringLiteral("two");
    QSettings settings;
    // The ids differ only in case and must stay two servers, each with its own group and its own
    // password entry.
    ServerSettings::writeGroup(settings, QStringLiteral("irc.x.org_1"), lower);
    ServerSettings::writeGroup(settings, QStringLiteral("IRC.X.org_1"), upper);
    QCOMPARE(m_store->entries.size(), 2);
    QCOMPARE(ServerPasswordStore::password(QStringLiteral("irc.x.org_1")), QStringLiteral("one"));
    QCOMPARE(ServerPasswordStore::password(QStringLiteral("IRC.X.org_1")), QStringLiteral("two"));
    // Removing a group also removes the password entry with exactly that id; the lower-case twin
    // keeps both.
    ServerSettings::removeGroup(settings, QStringLiteral("IRC.X.org_1"));
    QCOMPARE(m_store->entries.keys(), QStringList{QStringLiteral("irc.x.org_1")});
    QVERIFY(settings.contains(QStringLiteral("servers/irc.x.org_1/address")));
    QVERIFY(!settings.contains(QStringLiteral("servers/IRC.X.org_1/address")));
}

void TestServerStore::emptyPasswordStoresNothing()
{
    QSettings settings;
    // After this read the store is known to hold nothing for h_1, and saving an empty password
    // then succeeds without a write.
    QVERIFY(ServerPasswordStore::password(QStringLiteral("h_1")).isEmpty());
    QVERIFY(ServerSettings::writeGroup(settings, QStringLiteral("h_1"), ServerConfig()));
    QVERIFY(m_store->entries.isEmpty());
    QCOMPARE(m_store->writes, 0);
    QVERIFY(!settings.contains(QStringLiteral("servers/h_1/password")));
    QVERIFY(ServerPasswordStore::password(QStringLiteral("h_1")).isEmpty());
}

void TestServerStore::legacyPasswordMoves()
{
    const QString id = QStringLiteral("old.example.org_6667");
    {
        QSettings settings;
        settings.setValue(QStringLiteral("servers/old.example.org_6667/nickname"), QStringLiteral("bob"));
        settings.setValue(QStringLiteral("servers/old.example.org_6667/password"), QStringLiteral("legacy-pw"));
    }
    QSettings settings;
    bool known = false;
    // Reading a group that still has a password key moves the value into the credential store,
    // removes the key and returns the password with known set to true.
    QCOMPARE(ServerSettings::readGroup(settings, id, &known).password, QStringLiteral("legacy-pw"));
    QVERIFY(known);
    QVERIFY(!settings.contains(QStringLiteral("servers/old.example.org_6667/password")));
    QCOMPARE(m_store->entries.value(id), QStringLiteral("legacy-pw"));
    QVERIFY(!m_sandbox->fileContents().contains("legacy-pw"));

    // On the second read the key is gone, so the record is back to an empty password and known =
    // false. The value now comes from ServerPasswordStore.
    QCOMPARE(ServerSettings::readGroup(settings, id, &known).password, QString());
    QVERIFY(!known);
    QCOMPARE(ServerPasswordStore::password(id), QStringLiteral("legacy-pw"));

    // The group writer moves one too.
    settings.setValue(QStringLiteral("servers/w_1/password"), QStringLiteral("pw2"));
    ServerConfig config;
    config.password = QStringLiteral("pw2");
    QVERIFY(ServerSettings::writeGroup(settings, QStringLiteral("w_1"), config));
    QVERIFY(!settings.contains(QStringLiteral("servers/w_1/password")));
    QCOMPARE(m_store->entries.value(QStringLiteral("w_1")), QStringLiteral("pw2"));

    // A record that never read its group knows no password: the moved one stays.
    settings.setValue(QStringLiteral("servers/w_2/password"), QStringLiteral("pw3"));
    QVERIFY(ServerSettings::writeGroup(settings, QStringLiteral("w_2"), ServerConfig()));
    QVERIFY(!settings.contains(QStringLiteral("servers/w_2/password")));
    QCOMPARE(m_store->entries.value(QStringLiteral("w_2")), QStringLiteral("pw3"));
}

void TestServerStore::legacyPasswordStaysWhenStoreRefuses()
{
    m_store->failWrites = true;
    QSettings settings;
    settings.setValue(QStringLiteral("servers/h_1/password"), QStringLiteral("legacy-pw"));
    bool known = false;
    // The move fails, but the caller still gets the password from the settings and known is true,
    // so the server stays usable.
    QCOMPARE(ServerSettings::readGroup(settings, QStringLiteral("h_1"), &known).password,
             QStringLiteral("legacy-pw"));
    QVERIFY(known);
    // Not lost: the key goes only once the credential store holds its value.
    QCOMPARE(settings.value(QStringLiteral("servers/h_1/password")).toString(), QStringLiteral("legacy-pw"));
    QCOMPARE(m_reports.size(), 1);
    // Reports can end up on screen, so the password must not appear in their text.
    QVERIFY(!m_reports.first().contains(QLatin1String("legacy-pw")));

    ServerConfig config;
    config.password = QStringLiteral("legacy-pw");
    // The result is false although the key stays in place: the return value tells whether the
    // password reached the credential store.
    QVERIFY(!ServerSettings::writeGroup(settings, QStringLiteral("h_1"), config));
    QVERIFY(settings.contains(QStringLiteral("servers/h_1/password")));
    QCOMPARE(m_reports.size(), 1); // reported once

    m_store->failWrites = false;
    // The next read tries the move again and finishes it; an earlier failure does not block later
    // attempts.
    QCOMPARE(ServerSettings::readGroup(settings, QStringLiteral("h_1")).password, QStringLiteral("legacy-pw"));
    QVERIFY(!settings.contains(QStringLiteral("servers/h_1/password")));
    QCOMPARE(m_store->entries.value(QStringLiteral("h_1")), QStringLiteral("legacy-pw"));
}

void TestServerStore::legacyEmptyPasswordIsDropped()
{
    QSettings settings;
    settings.setValue(QStringLiteral("servers/h_1/password"), QString());
    bool known = true;
    QVERIFY(ServerSettings::readGroup(settings, QStringLiteral("h_1"), &known).password.isEmpty());
    // An empty old key says nothing about what the credential store holds, so known is false and
    // the caller still has to ask there.
    QVERIFY(!known);
    QVERIFY(!settings.contains(QStringLiteral("servers/h_1/password")));
    QCOMPARE(m_store->writes, 0);
}

void TestServerStore::failedReadIsNotNoPassword()
{
    m_store->entries.insert(QStringLiteral("h_1"), QStringLiteral("pw"));
    m_store->failReads = true;
    bool ok = true;
    // An empty result has two meanings, no entry or a failed read, and only ok tells them apart. A
    // caller that ignores it could take a locked store for a server without a password.
    QVERIFY(ServerPasswordStore::password(QStringLiteral("h_1"), &ok).isEmpty());
    QVERIFY(!ok);
    QVERIFY(ServerPasswordStore::password(QStringLiteral("h_2"), &ok).isEmpty());
    QVERIFY(!ok);
    // Two reads failed, for different ids, but only the first was reported.
    QCOMPARE(m_reports.size(), 1);

    m_store->failReads = false;
    // A failed read is not remembered as an answer: once the store works again, the same id gives
    // its password.
    QCOMPARE(ServerPasswordStore::password(QStringLiteral("h_1"), &ok), QStringLiteral("pw"));
    QVERIFY(ok);
    QVERIFY(ServerPasswordStore::password(QStringLiteral("h_2"), &ok).isEmpty());
    QVERIFY(ok); // no entry: not a failure
    QCOMPARE(m_reports.size(), 1);
}

void TestServerStore::failedReadNeverDeletes()
{
    m_store->entries.insert(QStringLiteral("h_1"), QStringLiteral("pw"));
    m_store->failReads = true;
    bool ok = true;
    ServerPasswordStore::password(QStringLiteral("h_1"), &ok);
    QVERIFY(!ok);

    // What a form built on the failed read would write back.
    QSettings settings;
    // An empty password can mean "delete it". After a failed read it may just as well mean "not
    // known", so the write is refused and the entry survives.
    QVERIFY(!ServerSettings::writeGroup(settings, QStringLiteral("h_1"), ServerConfig()));
    // While reads fail, an explicit removal is refused as well, and no delete reaches the backend.
    QVERIFY(!ServerPasswordStore::removePassword(QStringLiteral("h_1")));
    QCOMPARE(m_store->deletes, 0);
    QCOMPARE(m_store->entries.value(QStringLiteral("h_1")), QStringLiteral("pw"));
}

void TestServerStore::emptyPasswordDeletesOnlyKnownEntries()
{
    m_store->entries.insert(QStringLiteral("unseen_1"), QStringLiteral("pw"));
    // This id has been neither read nor written so far, so an empty password is not proof that the
    // user cleared it. The call returns false and deletes nothing.
    QVERIFY(!ServerPasswordStore::setPassword(QStringLiteral("unseen_1"), QString()));
    QCOMPARE(m_store->deletes, 0);

    // Reading the entry makes it known, and the same call with an empty password now deletes it.
    QCOMPARE(ServerPasswordStore::password(QStringLiteral("unseen_1")), QStringLiteral("pw"));
    QVERIFY(ServerPasswordStore::setPassword(QStringLiteral("unseen_1"), QString()));
    QVERIFY(!m_store->entries.contains(QStringLiteral("unseen_1")));

    // A password written during this run counts as known too, without a read in between.
    QVERIFY(ServerPasswordStore::setPassword(QStringLiteral("w_1"), QStringLiteral("x")));
    QVERIFY(ServerPasswordStore::setPassword(QStringLiteral("w_1"), QString()));
    QVERIFY(m_store->entries.isEmpty());
    // One delete for unseen_1 and one for w_1; the refused first attempt did not reach the
    // backend.
    QCOMPARE(m_store->deletes, 2);

    // Deleting a server removes an entry this run never saw.
    m_store->entries.insert(QStringLiteral("gone_1"), QStringLiteral("pw"));
    QVERIFY(ServerPasswordStore::removePassword(QStringLiteral("gone_1")));
    QVERIFY(m_store->entries.isEmpty());
    QVERIFY(m_reports.isEmpty());
}

void TestServerStore::failedWriteIsReportedAndNotKept()
{
    m_store->failWrites = true;
    QVERIFY(!ServerPasswordStore::setPassword(QStringLiteral("h_1"), QStringLiteral("secret-text")));
    QVERIFY(!ServerPasswordStore::setPassword(QStringLiteral("h_2"), QStringLiteral("secret-text")));
    QCOMPARE(m_reports.size(), 1);
    QVERIFY(!m_reports.first().contains(QLatin1String("secret-text")));
    QVERIFY(m_store->entries.isEmpty());

    m_store->failDeletes = true;
    m_store->entries.insert(QStringLiteral("d_1"), QStringLiteral("pw"));
    QVERIFY(!ServerPasswordStore::removePassword(QStringLiteral("d_1")));
    // The count stays at one: a failed delete after the failed writes adds no report of its own.
    QCOMPARE(m_reports.size(), 1);
}

void TestServerStore::queuedAnswers()
{
    m_store->queued = true;
    // With queued answers the calls still return the finished result, so callers need no separate
    // code for a store that answers later.
    QVERIFY(ServerPasswordStore::setPassword(QStringLiteral("q_1"), QStringLiteral("pw")));
    bool ok = false;
    QCOMPARE(ServerPasswordStore::password(QStringLiteral("q_1"), &ok), QStringLiteral("pw"));
    QVERIFY(ok);
    QVERIFY(ServerPasswordStore::removePassword(QStringLiteral("q_1")));
    QVERIFY(m_store->entries.isEmpty());
}

void TestServerStore::timeout()
{
    m_store->entries.insert(QStringLiteral("h_1"), QStringLiteral("pw"));
    m_store->silent = true;
    // A silent store is waited for until the limit runs out, so a short one keeps the test fast.
    ServerPasswordStore::setTimeout(50);
    bool ok = true;
    QVERIFY(ServerPasswordStore::password(QStringLiteral("h_1"), &ok).isEmpty());
    // Running out of time counts as a failed read, not as an absent entry.
    QVERIFY(!ok);
    QCOMPARE(m_reports.size(), 1);
    // The read above gave no answer, so the entry is still unknown and an empty password must not
    // delete it.
    QVERIFY(!ServerPasswordStore::setPassword(QStringLiteral("h_1"), QString()));
    QVERIFY(!ServerPasswordStore::setPassword(QStringLiteral("h_1"), QStringLiteral("new")));
    QCOMPARE(m_reports.size(), 2); // one for reads, one for writes
}

void TestServerStore::defaultReportIsAWarningBox()
{
    // Without a reporter the store falls back to its own warning box.
    ServerPasswordStore::setFailureReporter(nullptr);
    m_store->failReads = true;
    bool ok = true;
    ServerPasswordStore::password(QStringLiteral("h_1"), &ok); // returns at once: the box is not modal
    QVERIFY(!ok);
    QMessageBox* box = nullptr;
    // The call hands back no pointer to the box, so it is looked up among the top-level windows by
    // object name.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* w : windows) {
        if (w->objectName() == QLatin1String("passwordStoreWarning") && w->isVisible())
            box = qobject_cast<QMessageBox*>(w);
    }
    QVERIFY(box);
    QCOMPARE(box->icon(), QMessageBox::Warning);
    QVERIFY(!box->isModal());
    QVERIFY(box->text().contains(QLatin1String("store locked")));
    // Becomes null when the box is destroyed, which shows that closing it also frees it. Deletion
    // may wait for the event loop, hence QTRY_VERIFY, which keeps events running while it checks.
    QPointer<QMessageBox> guard(box);
    box->close();
    QTRY_VERIFY(guard.isNull());
    // init() does not install the reporter, so it is put back here for the tests that follow.
    ServerPasswordStore::setFailureReporter([this](const QString& message) { m_reports.append(message); });
}

QTEST_MAIN(TestServerStore)
#include "tst_serverstore.moc"
