// The engine against a real server: a private ngircd on loopback, plain and TLS.

#include "IRCConnection.h"
#include "NgircdLauncher.h"
#include "TestCertificates.h"

#include <QHostAddress>
#include <QSignalSpy>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

// ngircd delays the replies of a client that sends several commands at once.
constexpr int Patience = 10000;

// Tests that pass no host connect to this address. Keep it numeric: the "host name mismatch" row
// needs a host the server certificate does not name, and whois() compares it with the host the
// server reports.
QString loopback()
{
    return QStringLiteral("127.0.0.1");
}

// Takes one argument position from every recorded emission, in emission order, so two columns of
// the same spy line up index by index. Numbers come back as decimal text, and a spy that caught
// nothing gives an empty list.
QStringList column(const QSignalSpy &spy, int index)
{
    QStringList out;
    for (const QList<QVariant> &arguments : spy)
        out << arguments.at(index).toString();
    return out;
}

} // namespace

// The certificates and the CA trust last for the whole run, while the server and the engines are
// rebuilt for every test function and data row. No nick, channel or connection carries over, which
// is why the tests can all reuse "alice" and "#velmora".
class TestNgircd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void registers_data();
    void registers();
    void takenNickFallsBack_data();
    void takenNickFallsBack();
    void ownJoinAnsweredWithNames();
    void privmsgBothWays();
    void nickChange();
    void listTotals();
    void whois();
    void modesReachTheParser();
    void serverPingAnswered();
    void tlsRejected_data();
    void tlsRejected();

private:
    // The argument picks which certificate and key pair the server presents. TLS itself is on in
    // both cases.
    NgircdLauncher::Options tlsOptions(bool selfSigned = false) const;
    bool restartServer(const NgircdLauncher::Options &options);
    // The engine belongs to m_engines and is deleted in cleanup(), so callers never delete it.
    IRCConnection *newEngine(const QString &altNick = QString());
    bool registerEngine(IRCConnection *engine, const QString &nick, bool tls = false,
                        const QString &host = loopback());
    bool join(IRCConnection *engine, const QString &channel);

    // Declared before m_trust, which is built from its CA, so it is also destroyed after it.
    TestCertificates m_certs;
    std::unique_ptr<TrustedCaScope> m_trust;
    std::unique_ptr<NgircdLauncher> m_ngircd;
    std::unique_ptr<QObject> m_engines;   // parent of this test's engines
};

void TestNgircd::initTestCase()
{
    // A failure here stops the run before any test starts, so a machine without ngircd reports one
    // clear message and not a timeout per test.
    if (NgircdLauncher::executable().isEmpty())
        QFAIL(qPrintable(NgircdLauncher::notFoundMessage()));
    QVERIFY2(m_certs.generate(), qPrintable(m_certs.errorString()));
    m_trust = std::make_unique<TrustedCaScope>(m_certs.ca());
}

void TestNgircd::cleanupTestCase()
{
    m_trust.reset();
}

void TestNgircd::init()
{
    // A fresh parent is needed before the test body, since newEngine() hands it to each engine.
    m_engines = std::make_unique<QObject>();
    // The default server offers a plain and a TLS port together, so both kinds of row in
    // registers() run against the same setup. A test that needs other options calls
    // restartServer() again before it connects.
    QVERIFY(restartServer(tlsOptions()));
}

void TestNgircd::cleanup()
{
    // Engines go before the server, so none of them is still alive to react when its server goes
    // away.
    m_engines.reset();
    m_ngircd.reset();
}

NgircdLauncher::Options TestNgircd::tlsOptions(bool selfSigned) const
{
    NgircdLauncher::Options options;
    options.tls = true;
    options.certFile = selfSigned ? m_certs.selfSignedCertFile() : m_certs.serverCertFile();
    options.keyFile = selfSigned ? m_certs.selfSignedKeyFile() : m_certs.serverKeyFile();
    return options;
}

bool TestNgircd::restartServer(const NgircdLauncher::Options &options)
{
    // The assignment destroys the previous launcher before the new one starts. Ports must
    // therefore be read from m_ngircd after this call, as registerEngine() does at connect time.
    m_ngircd = std::make_unique<NgircdLauncher>();
    if (m_ngircd->start(options))
        return true;
    // The reason is logged here because the callers' QVERIFY only shows that the result was false.
    qWarning().noquote() << m_ngircd->errorString();
    return false;
}

IRCConnection *TestNgircd::newEngine(const QString &altNick)
{
    auto *engine = new IRCConnection(m_engines.get());
    ServerConfig config;
    // A null altNick is passed on as it is. The engine then makes its own fallback, as the "no
    // altNick" row expects: "alice" becomes "alice_".
    config.altNick = altNick;
    engine->setServerConfig(config);
    return engine;
}

bool TestNgircd::registerEngine(IRCConnection *engine, const QString &nick, bool tls,
                                const QString &host)
{
    // Both spies exist before the connection is started, so no early signal is missed. The error
    // spy is read only when registration fails, to put the engine's own messages in the log.
    QSignalSpy registeredSpy(engine, &IRCConnection::registered);
    QSignalSpy errors(engine, &IRCConnection::errorOccurred);
    engine->connectToServer(host, tls ? m_ngircd->tlsPort() : m_ngircd->port(), nick,
                            QStringLiteral("Real Name"), tls);
    // wait() reports only emissions that arrive while it runs, so nothing that spins the event
    // loop may come between connectToServer() and this line.
    if (registeredSpy.wait(Patience))
        return true;
    qWarning().noquote() << "not registered:" << column(errors, 0);
    return false;
}

// Joined once the server's names burst for the channel has ended.
bool TestNgircd::join(IRCConnection *engine, const QString &channel)
{
    // A new spy for each call keeps an earlier join from satisfying this one. The wait ends at the
    // first burst for the channel; the answer to the engine's own NAMES can still arrive after
    // join() has returned.
    QSignalSpy finished(engine, &IRCConnection::namesListFinished);
    engine->joinChannel(channel);
    return QTest::qWaitFor([&] { return column(finished, 0).contains(channel); }, Patience);
}

void TestNgircd::registers_data()
{
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QString>("host");
    QTest::newRow("plain") << false << loopback();
    QTest::newRow("TLS, trusted certificate") << true << QStringLiteral("localhost");
}

void TestNgircd::registers()
{
    QFETCH(bool, tls);
    QFETCH(QString, host);
    IRCConnection *alice = newEngine();
    QSignalSpy connectedSpy(alice, &IRCConnection::connected);

    QVERIFY(registerEngine(alice, QStringLiteral("alice"), tls, host));
    QCOMPARE(connectedSpy.count(), 1);
    QVERIFY(alice->isRegistered());
    QCOMPARE(alice->currentNick(), QStringLiteral("alice"));
    if (tls) {
        // The engine's socket is found as a child object. The cast gives null if it is not a TLS
        // socket, and the check below tests for null before asking about encryption.
        const auto *socket = qobject_cast<QSslSocket *>(alice->findChild<QTcpSocket *>());
        QVERIFY(socket && socket->isEncrypted());
        // Shows that the encrypted peer is the launched server with its CA-signed certificate.
        QCOMPARE(socket->peerCertificate(), m_certs.serverCertificate());
    }
}

void TestNgircd::takenNickFallsBack_data()
{
    QTest::addColumn<QString>("altNick");
    QTest::addColumn<QString>("fallback");
    QTest::newRow("altNick") << QStringLiteral("alice2") << QStringLiteral("alice2");
    QTest::newRow("no altNick") << QString() << QStringLiteral("alice_");
}

void TestNgircd::takenNickFallsBack()
{
    QFETCH(QString, altNick);
    QFETCH(QString, fallback);
    IRCConnection *first = newEngine();
    // The first engine must be fully registered before the second connects, or the nick would not
    // be taken yet.
    QVERIFY(registerEngine(first, QStringLiteral("alice")));

    IRCConnection *second = newEngine(altNick);
    // Watching starts before the connection because the fallback happens during registration.
    // Exactly one change is expected, for example from "alice" to "alice2".
    QSignalSpy nickSpy(second, &IRCConnection::nickChanged);
    QVERIFY(registerEngine(second, QStringLiteral("alice")));
    QCOMPARE(second->currentNick(), fallback);
    QCOMPARE(nickSpy.count(), 1);
    QCOMPARE(nickSpy.at(0), (QVariantList{QStringLiteral("alice"), fallback}));
    QCOMPARE(first->currentNick(), QStringLiteral("alice"));
}

void TestNgircd::ownJoinAnsweredWithNames()
{
    IRCConnection *alice = newEngine();
    QVERIFY(registerEngine(alice, QStringLiteral("alice")));
    QSignalSpy joins(alice, &IRCConnection::joinReceived);
    QSignalSpy names(alice, &IRCConnection::namesList);
    QSignalSpy namesEnd(alice, &IRCConnection::namesListFinished);

    alice->joinChannel(QStringLiteral("#velmora"));
    // One burst comes with the JOIN, the other answers the engine's own NAMES.
    QTRY_COMPARE_WITH_TIMEOUT(namesEnd.count(), 2, Patience);
    QCOMPARE(joins.count(), 1);
    QCOMPARE(joins.at(0), (QVariantList{QStringLiteral("alice"), QStringLiteral("#velmora")}));
    QCOMPARE(names.count(), 2);
    for (const QList<QVariant> &burst : std::as_const(names)) {
        QCOMPARE(burst.at(0).toString(), QStringLiteral("#velmora"));
        // The server gives a channel's creator operator status, so the only member is listed with
        // the "@" prefix.
        QCOMPARE(burst.at(1).toStringList(), QStringList{QStringLiteral("@alice")});
    }
}

void TestNgircd::privmsgBothWays()
{
    IRCConnection *alice = newEngine();
    IRCConnection *bob = newEngine();
    QVERIFY(registerEngine(alice, QStringLiteral("alice")));
    QVERIFY(registerEngine(bob, QStringLiteral("bob")));
    QVERIFY(join(alice, QStringLiteral("#velmora")));
    QVERIFY(join(bob, QStringLiteral("#velmora")));
    QSignalSpy toAlice(alice, &IRCConnection::privmsgReceived);
    QSignalSpy toBob(bob, &IRCConnection::privmsgReceived);

    // Non-ASCII on purpose: the 16 characters take 19 bytes in UTF-8, two for the e with acute and
    // three for the cup. A wrong encoding on either side would change the text.
    const QString text = QStringLiteral("h\u00e9llo \u2615 everyone");
    alice->sendPrivmsg(QStringLiteral("#velmora"), text);
    QTRY_COMPARE_WITH_TIMEOUT(toBob.count(), 1, Patience);
    // takeFirst() also empties the spy, so the next message is again awaited as a count of 1.
    QCOMPARE(toBob.takeFirst(), (QVariantList{QStringLiteral("alice"), QStringLiteral("#velmora"), text}));

    bob->sendPrivmsg(QStringLiteral("alice"), QStringLiteral("psst"));
    QTRY_COMPARE_WITH_TIMEOUT(toAlice.count(), 1, Patience);
    // The second argument names the conversation, not the recipient. For a channel message it is
    // the channel; for a private one it is the sender, so bob writing to alice gives "bob" twice.
    QCOMPARE(toAlice.takeFirst(),
             (QVariantList{QStringLiteral("bob"), QStringLiteral("bob"), QStringLiteral("psst")}));

    alice->sendPrivmsg(QStringLiteral("bob"), QStringLiteral("hi bob"));
    QTRY_COMPARE_WITH_TIMEOUT(toBob.count(), 1, Patience);
    QCOMPARE(toBob.takeFirst(),
             (QVariantList{QStringLiteral("alice"), QStringLiteral("alice"), QStringLiteral("hi bob")}));
    QCOMPARE(toAlice.count(), 0);   // no echo of one's own messages
}

void TestNgircd::nickChange()
{
    IRCConnection *alice = newEngine();
    IRCConnection *bob = newEngine();
    QVERIFY(registerEngine(alice, QStringLiteral("alice")));
    QVERIFY(registerEngine(bob, QStringLiteral("bob")));
    QSignalSpy own(alice, &IRCConnection::ownNickChanged);
    QSignalSpy serverText(alice, &IRCConnection::serverMessage);

    alice->changeNick(QStringLiteral("alicia"));
    QTRY_COMPARE_WITH_TIMEOUT(column(own, 0), QStringList{QStringLiteral("alicia")}, Patience);
    QCOMPARE(alice->currentNick(), QStringLiteral("alicia"));

    // Taken after registration: the server's refusal is shown, the nick stays.
    alice->changeNick(QStringLiteral("bob"));
    // The refusal is addressed to the current nick, alicia, and names the wanted one, bob. The
    // final space ends the nick, so "bobby" would not match, and the server's wording after it is
    // left open.
    const QString refusal = QStringLiteral(":%1 433 alicia bob ").arg(NgircdLauncher::serverName());
    QVERIFY(QTest::qWaitFor(
        [&] {
            // All lines are searched on each poll, since other server text may come before or
            // after the refusal.
            const QStringList lines = column(serverText, 0);
            return std::any_of(lines.cbegin(), lines.cend(),
                               [&](const QString &l) { return l.startsWith(refusal); });
        },
        Patience));
    QCOMPARE(alice->currentNick(), QStringLiteral("alicia"));
    // Still the one change from the first request: the refused one must not be announced.
    QCOMPARE(own.count(), 1);
}

void TestNgircd::listTotals()
{
    IRCConnection *alice = newEngine();
    IRCConnection *bob = newEngine();
    QVERIFY(registerEngine(alice, QStringLiteral("alice")));
    QVERIFY(registerEngine(bob, QStringLiteral("bob")));
    QVERIFY(join(alice, QStringLiteral("#one")));
    QVERIFY(join(alice, QStringLiteral("#two")));
    // Bob joins only #two, which gives the two channels different counts, 1 and 2.
    QVERIFY(join(bob, QStringLiteral("#two")));
    QSignalSpy start(alice, &IRCConnection::listStartReceived);
    QSignalSpy channels(alice, &IRCConnection::listChannelReceived);
    QSignalSpy info(alice, &IRCConnection::listInfoReceived);
    QSignalSpy end(alice, &IRCConnection::listEndReceived);

    alice->sendRaw(QStringLiteral("LIST"));
    // The end of the list is the last signal awaited, so the other spies can be read afterwards
    // without waiting.
    QTRY_COMPARE_WITH_TIMEOUT(end.count(), 1, Patience);
    QCOMPARE(start.count(), 1);

    // ngircd lists its own &SERVER channel too, so the totals are checked
    // against the 322 replies as they came.
    const QStringList names = column(channels, 0);
    const QStringList counts = column(channels, 1);
    QCOMPARE(counts.at(names.indexOf(QStringLiteral("#one"))), QStringLiteral("1"));
    QCOMPARE(counts.at(names.indexOf(QStringLiteral("#two"))), QStringLiteral("2"));
    // This sums memberships, not distinct users. Alice is in both channels and counts twice, so
    // #one and #two give 1 + 2 = 3, the lower bound checked at the end.
    qint64 users = 0;
    for (const QString &count : counts)
        users += count.toLongLong();

    QCOMPARE(info.count(), 1);
    QCOMPARE(info.at(0).at(0).toString(), NgircdLauncher::serverName());
    QCOMPARE(info.at(0).at(1).toInt(), int(names.size()));
    QCOMPARE(info.at(0).at(2).toLongLong(), users);
    QVERIFY(users >= 3);
}

void TestNgircd::whois()
{
    IRCConnection *alice = newEngine();
    IRCConnection *bob = newEngine();
    QVERIFY(registerEngine(alice, QStringLiteral("alice")));
    QVERIFY(registerEngine(bob, QStringLiteral("bob")));
    QVERIFY(join(alice, QStringLiteral("#velmora")));
    QSignalSpy user(bob, &IRCConnection::whoisUserReceived);
    QSignalSpy server(bob, &IRCConnection::whoisServerReceived);
    QSignalSpy idle(bob, &IRCConnection::whoisIdleReceived);
    QSignalSpy channels(bob, &IRCConnection::whoisChannelsReceived);
    QSignalSpy end(bob, &IRCConnection::whoisEndReceived);

    bob->sendWhois(QStringLiteral("alice"));
    QTRY_COMPARE_WITH_TIMEOUT(end.count(), 1, Patience);
    QCOMPARE(end.at(0), (QVariantList{QStringLiteral("alice"), QStringLiteral("alice")}));

    QCOMPARE(user.count(), 1);
    QCOMPARE(user.at(0).at(0).toString(), QStringLiteral("alice"));
    QVERIFY(user.at(0).at(1).toString().endsWith(QLatin1String("alice")));   // "~alice" without ident
    QCOMPARE(user.at(0).at(2).toString(), loopback());
    QCOMPARE(user.at(0).at(3).toString(), QStringLiteral("Real Name"));

    QCOMPARE(server.count(), 1);
    QCOMPARE(server.at(0).at(0).toString(), QStringLiteral("alice"));
    QCOMPARE(server.at(0).at(1).toString(), NgircdLauncher::serverName());
    QCOMPARE(server.at(0).at(2).toString(), QStringLiteral("Velmora test server"));

    QCOMPARE(idle.count(), 1);
    QCOMPARE(idle.at(0).at(0).toString(), QStringLiteral("alice"));
    // Zero is a valid idle time for a client that has just connected.
    QVERIFY(idle.at(0).at(1).toInt() >= 0);
    // This argument arrives as text. toLongLong() returns 0 for anything that is not a number, so
    // the comparison also rejects an empty or garbled value.
    QVERIFY(idle.at(0).at(2).toString().toLongLong() > 0);

    QCOMPARE(channels.count(), 1);
    // The channel carries alice's own status prefix, "@", because she created it.
    QCOMPARE(channels.at(0), (QVariantList{QStringLiteral("alice"), QStringLiteral("@#velmora")}));
}

// ngircd pings after PingTimeout idle seconds and drops a client whose PONG
// does not come within PongTimeout. A silent client registered just after the
// engine is dropped no earlier than the engine would have been.
// The channel's creator is its op: its +o and +v for another member reach
// both clients as one change a letter, with the server's own prefixes.
void TestNgircd::modesReachTheParser()
{
    IRCConnection *alice = newEngine();
    IRCConnection *bob = newEngine();
    // Must be watching before registration, because the prefixes are announced while the engine
    // registers; the count of 1 is checked after both joins.
    QSignalSpy prefixes(alice, &IRCConnection::memberPrefixesReceived);
    QVERIFY(registerEngine(alice, QStringLiteral("alice")));
    QVERIFY(registerEngine(bob, QStringLiteral("bob")));
    QVERIFY(join(alice, QStringLiteral("#velmora")));
    QVERIFY(join(bob, QStringLiteral("#velmora")));
    QCOMPARE(prefixes.count(), 1);
    // The two strings pair up by position: q with ~, a with &, o with @, h with %, v with +.
    QCOMPARE(prefixes.at(0), (QVariantList{QStringLiteral("qaohv"), QStringLiteral("~&@%+")}));

    QStringList seenByAlice;
    QStringList seenByBob;
    // Builds one slot per client, each writing to the list it was given, so that both views can be
    // compared with the same expected text.
    const auto record = [](QStringList *seen) {
        return [seen](const QString &nick, const QString &channel, const QString &modes,
                      const QList<ModeChange> &changes) {
            // Each change becomes sign, letter, prefix and parameter. Setting o for bob gives "+o@
            // bob", and removing it gives "-o@ bob".
            QStringList letters;
            for (const ModeChange &change : changes)
                letters << QStringLiteral("%1%2%3 %4").arg(QString(change.set ? u'+' : u'-'), QString(change.letter),
                                                          QString(change.prefix), change.param);
            *seen << QStringLiteral("%1 %2 %3: %4").arg(nick, channel, modes, letters.join(u','));
        };
    };
    // Connected only after both joins, so the lists start with the MODE commands below.
    connect(alice, &IRCConnection::channelModeChanged, alice, record(&seenByAlice));
    connect(bob, &IRCConnection::channelModeChanged, bob, record(&seenByBob));

    // Letters take their parameters in order, so o gets the first "bob" and v the second. The line
    // must arrive as one signal with two changes, and the next command as a second signal.
    alice->sendRaw(QStringLiteral("MODE #velmora +ov bob bob"));
    alice->sendRaw(QStringLiteral("MODE #velmora -o bob"));
    const QStringList expected = {QStringLiteral("alice #velmora +ov bob bob: +o@ bob,+v+ bob"),
                                  QStringLiteral("alice #velmora -o bob: -o@ bob")};
    // The whole list is compared, so a missing, extra or reordered signal fails the test.
    QTRY_COMPARE_WITH_TIMEOUT(seenByBob, expected, Patience);
    QTRY_COMPARE_WITH_TIMEOUT(seenByAlice, expected, Patience);
}

void TestNgircd::serverPingAnswered()
{
    NgircdLauncher::Options options;
    options.pingTimeout = 5;   // ngircd's smallest values
    options.pongTimeout = 5;
    // Replaces the server started by init(). It has to come before any engine connects, since the
    // port is taken from the current launcher.
    QVERIFY(restartServer(options));

    IRCConnection *alice = newEngine();
    QVERIFY(registerEngine(alice, QStringLiteral("alice")));
    QSignalSpy raw(alice, &IRCConnection::rawMessageReceived);
    QSignalSpy disconnectedSpy(alice, &IRCConnection::disconnected);

    // The control client: a bare socket that registers by hand and never answers a PING. Its
    // removal proves that the server enforces the timeout alice has to survive.
    QTcpSocket silent;
    QByteArray silentInput;
    // Input is accumulated because the welcome line may arrive split over several reads.
    connect(&silent, &QTcpSocket::readyRead, &silent, [&] { silentInput += silent.readAll(); });
    silent.connectToHost(QHostAddress::LocalHost, m_ngircd->port());
    QVERIFY(silent.waitForConnected(Patience));
    silent.write("NICK silent\r\nUSER silent 0 * :Never answers\r\n");
    QVERIFY(QTest::qWaitFor([&] { return silentInput.contains(" 001 silent "); }, Patience));

    const QString ping = QStringLiteral("PING :%1").arg(NgircdLauncher::serverName());
    // The PING is due after 5 idle seconds. The silent client should go after about 5 + 5 = 10, so
    // limits of 15 and 20 seconds leave room for a slow machine.
    QVERIFY(QTest::qWaitFor([&] { return column(raw, 0).contains(ping); }, 15000));
    QVERIFY(QTest::qWaitFor([&] { return silent.state() == QAbstractSocket::UnconnectedState; },
                            20000));

    // A full round trip, which shows that alice's link still carries data both ways and is not
    // merely believed to be open.
    alice->sendRaw(QStringLiteral("PING :still-here"));
    QVERIFY(QTest::qWaitFor(
        [&] {
            const QStringList lines = column(raw, 0);
            return !lines.isEmpty() && lines.constLast().endsWith(QLatin1String(" :still-here"));
        },
        Patience));
    QVERIFY(alice->isConnected());
    QCOMPARE(disconnectedSpy.count(), 0);
}

void TestNgircd::tlsRejected_data()
{
    QTest::addColumn<bool>("selfSigned");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("error");
    QTest::newRow("self-signed certificate")
        << true << QStringLiteral("localhost")
        << QStringLiteral("The certificate is self-signed, and untrusted");
    // Uses the CA-signed certificate from init(), so the host name alone is what fails.
    QTest::newRow("host name mismatch")
        << false << loopback()
        << QStringLiteral("The host name did not match any of the valid hosts for this certificate");
}

void TestNgircd::tlsRejected()
{
    QFETCH(bool, selfSigned);
    QFETCH(QString, host);
    QFETCH(QString, error);
    // Only the self-signed row needs another server; the other keeps the one from init().
    if (selfSigned)
        QVERIFY(restartServer(tlsOptions(true)));

    IRCConnection *alice = newEngine();
    QSignalSpy connectedSpy(alice, &IRCConnection::connected);
    QSignalSpy registeredSpy(alice, &IRCConnection::registered);
    QSignalSpy errors(alice, &IRCConnection::errorOccurred);
    // registerEngine() is not used because it waits for a registration that must not happen here.
    alice->connectToServer(host, m_ngircd->tlsPort(), QStringLiteral("alice"),
                           QStringLiteral("Real Name"), true);

    QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), Patience);
    // The expected text must equal one whole error message, though others may be reported with it.
    // The wording is Qt's own for these certificate errors.
    QVERIFY2(column(errors, 0).contains(error), qPrintable(column(errors, 0).join(QLatin1Char('\n'))));
    // The disconnect may follow the error a little later, so it is polled. The counts below are
    // read after it, when a late connected signal can no longer slip by.
    QTRY_VERIFY(!alice->isConnected());
    QCOMPARE(connectedSpy.count(), 0);
    QCOMPARE(registeredSpy.count(), 0);
    QVERIFY(!alice->isRegistered());
}

// Runs with a QCoreApplication, so no display is needed. The moc include after it is required
// because a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestNgircd)
#include "tst_ngircd.moc"
