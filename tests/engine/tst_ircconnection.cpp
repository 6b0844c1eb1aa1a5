// The engine against a scripted server on loopback: framing, registration,
// nick fallback, refusals, keep-alive and the socket it leaves behind.

#include "FakeIrcServer.h"
#include "IRCConnection.h"
#include "SleepInhibitor.h"
#include "TestCertificates.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <memory>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace {

using Chunks = QList<QByteArray>;
using Probes = QMap<int, QString>;   // index in the nick list -> candidate

// Addressed to alice, the default nick of connectEngine. Tests that connect under another nick, or
// have moved to a fallback, write their own 001 line.
const char *const welcome = ":irc.test 001 alice :Welcome to the test network\r\n";
// The asterisk stands where a registered client's nick would be, as is usual before the welcome.
// Tests send this same line again for later candidates, so it goes on naming alice whichever nick
// was tried last.
const char *const nickInUse = ":irc.test 433 * alice :Nickname is already in use\r\n";

QString loopback()
{
    return QStringLiteral("127.0.0.1");
}

QStringList firstArguments(const QSignalSpy &spy)
{
    QStringList out;
    for (const QList<QVariant> &arguments : spy)
        out << arguments.at(0).toString();
    return out;
}

QStringList startingWith(const QStringList &lines, const QString &prefix)
{
    QStringList out;
    for (const QString &line : lines) {
        if (line.startsWith(prefix))
            out << line;
    }
    return out;
}

// Bytes that reached the socket and that nobody has read yet, or -1.
qint64 unreadBytes(const QTcpSocket &socket)
{
    // Unread data can sit in two places, the kernel's queue and Qt's own buffer. Either can be
    // empty while the other still holds bytes, so both are added up.
    int queued = 0;
    if (::ioctl(int(socket.socketDescriptor()), FIONREAD, &queued) != 0)
        return -1;
    return socket.bytesAvailable() + queued;
}

// A line's three cuts at its end: CR LF in the line's own write, CR and LF
// in different writes, CR LF in a later write. `next` follows the CR LF.
QList<std::pair<QByteArray, Chunks>> endCuts(const QByteArray &line, const QByteArray &next)
{
    // For the line A and the next line B the chunks are "A\r\nB\r\n", then "A\r" and "\nB\r\n",
    // then "A" and "\r\nB\r\n". Joined together, all three give the same bytes, so the expected
    // lines do not depend on the cut.
    return {{"CR LF in the line's write", Chunks{line + "\r\n" + next}},
            {"CR and LF in different writes", Chunks{line + '\r', '\n' + next}},
            {"CR LF written later", Chunks{line, "\r\n" + next}}};
}

// A PRIVMSG line of exactly `length` bytes.
QByteArray lineOfLength(int length)
{
    // The head takes 12 bytes, so a length of 20 adds eight x. The length must not be below 12.
    // All of it is ASCII, which makes bytes and characters the same count.
    const QByteArray head = "PRIVMSG #c :";
    return head + QByteArray(length - head.size(), 'x');
}

int socketOption(qintptr fd, int level, int name)
{
    int value = -1;
    socklen_t length = sizeof value;
    // A failed call gives -1, which none of the expected option values equals, so it shows up as a
    // failed comparison.
    if (::getsockopt(int(fd), level, name, &value, &length) != 0)
        return -1;
    return value;
}

} // namespace

// Each test function gets a listening server and an unconnected engine of its own from init. Just
// the certificates, made once in initTestCase, last for the whole run.
class TestIrcConnection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void framing_data();
    void framing();
    void overlongLineIsDropped_data();
    void overlongLineIsDropped();

    void registersAfterConnect();
    void nickInUseBeforeWelcomeFallsBack();
    void nickAlternatives_data();
    void nickAlternatives();
    void allNicksInUse();
    void nickInUseAfterWelcomeIsServerText();
    void welcomeNamesTheNickInUse_data();
    void welcomeNamesTheNickInUse();
    void ownNickChangeWaitsForServer();

    void notConnected();
    void serverConfigIsAPlainRecord();
    void quitIsWritten_data();
    void quitIsWritten();
    void replacedSocketIsSilent_data();
    void replacedSocketIsSilent();
    void connectingFromDisconnectedStands();
    void failureInsideConnectIsReported_data();
    void failureInsideConnectIsReported();

    void refusesControlCharacters_data();
    void refusesControlCharacters();
    void refusesServerPingWithControlCharacters_data();
    void refusesServerPingWithControlCharacters();

    void keepAlivePingCancelledByAnyData();
    void keepAliveTimeoutDisconnects();

    void kernelSocketOptions_data();
    void kernelSocketOptions();
    void tlsAgainstPlainServerNeverRegisters();
    void tlsHandshakeIsNotYetConnected();

    void worksWithoutSystemBus();

private:
    bool connectEngine(FakeIrcServer &server, const QString &host, bool ssl = false,
                       const QString &nick = QStringLiteral("alice"));
    bool connectEngine() { return connectEngine(*m_server, loopback()); }
    bool roundTrip(int client = -1);
    QTcpSocket *engineSocket() const;
    void sendChunks(const Chunks &chunks);

    TestCertificates m_certs;
    std::unique_ptr<FakeIrcServer> m_server;
    std::unique_ptr<IRCConnection> m_engine;
};

void TestIrcConnection::initTestCase()
{
    // As on CI: no system bus, so the sleep inhibitor's request fails.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/velmora-test-bus");
    QVERIFY2(m_certs.generate(), qPrintable(m_certs.errorString()));
}

void TestIrcConnection::init()
{
    m_server = std::make_unique<FakeIrcServer>();
    // The server listens before any test asks for its port, which connectEngine passes on to the
    // engine.
    QVERIFY2(m_server->listen(), qPrintable(m_server->errorString()));
    m_engine = std::make_unique<IRCConnection>();
}

void TestIrcConnection::cleanup()
{
    // The engine goes first: destroying it while connected writes a QUIT, as quitIsWritten shows,
    // and the server is still there to take it.
    m_engine.reset();
    m_server.reset();
}

bool TestIrcConnection::connectEngine(FakeIrcServer &server, const QString &host, bool ssl,
                                      const QString &nick)
{
    // Counted before connecting, so that a second call in the same test waits for a new client and
    // is not satisfied by the old one: the first call waits for 1, the next for 2.
    const int before = server.clientCount();
    m_engine->connectToServer(host, server.port(), nick, QStringLiteral("Real Name"), ssl);
    // USER follows NICK, so once it has arrived both are there. No welcome has been sent at this
    // point: the engine is connected but not registered.
    return server.waitForClient(before + 1) && server.waitForLineStartingWith(QStringLiteral("USER "));
}

// Everything the server sent before has been read and handled by the engine.
bool TestIrcConnection::roundTrip(int client)
{
    // Static, so a token is not used twice in the whole run: sync1, then sync2. A PONG left over
    // from an earlier round trip cannot end a later wait.
    static int serial = 0;
    const QString token = QStringLiteral("sync%1").arg(++serial);
    m_server->sendLine(QStringLiteral("PING :") + token, client);
    return m_server->waitForLine(QStringLiteral("PONG :") + token, client);
}

QTcpSocket *TestIrcConnection::engineSocket() const
{
    // Relies on the socket being a child of the engine, and gives null when there is none. While
    // an old socket still waits to be deleted there may be two, so callers need a settled
    // connection.
    return m_engine->findChild<QTcpSocket *>();
}

// The engine has read each chunk whole before the next one is written, so
// its reads end where the chunks end (and, within a long chunk, wherever
// its read buffer fills).
void TestIrcConnection::sendChunks(const Chunks &chunks)
{
    QTcpSocket *socket = engineSocket();
    // A failed check in this helper returns from the helper alone. Callers therefore ask
    // currentTestFailed before they go on.
    QVERIFY(socket);
    for (const QByteArray &chunk : chunks) {
        m_server->send(chunk);
        // Delivery has to come first: before the chunk arrives there is nothing unread either, and
        // the next check would pass too early.
        QVERIFY(m_server->waitForDelivery());
        QTRY_COMPARE(unreadBytes(*socket), 0);
    }
}

void TestIrcConnection::framing_data()
{
    QTest::addColumn<Chunks>("chunks");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("line split over two writes")
        << Chunks{"PRIVMSG #c :hel", "lo\r\n"} << QStringList{QStringLiteral("PRIVMSG #c :hello")};
    // The first read ends in the middle of the line end. The CR must be kept until its LF comes,
    // or A would be given out with a CR in it or lost.
    QTest::newRow("CR LF split over two writes")
        << Chunks{"A\r", "\nB\r\n"} << QStringList{QStringLiteral("A"), QStringLiteral("B")};
    QTest::newRow("several lines in one write")
        << Chunks{"A\r\nB\r\nC\r\n"}
        << QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    // Three line ends give two lines: the empty one is dropped without a signal.
    QTest::newRow("empty line between lines")
        << Chunks{"A\r\n\r\nB\r\n"} << QStringList{QStringLiteral("A"), QStringLiteral("B")};
    // Just CR LF together ends a line. A lone LF, and in the next row a lone CR, is ordinary
    // content and reaches the receiver unchanged.
    QTest::newRow("lone LF stays in the line")
        << Chunks{"A\nB\r\n"} << QStringList{QStringLiteral("A\nB")};
    QTest::newRow("lone CR stays in the line")
        << Chunks{"A\rB\r\n"} << QStringList{QStringLiteral("A\rB")};
    // The character's two bytes, C3 and A9, fall into different reads. Decoding each read by
    // itself would spoil it, so bytes have to be gathered up to the line end first.
    QTest::newRow("UTF-8 character split over two writes")
        << Chunks{"PRIVMSG #c :caf\xC3", "\xA9\r\n"}
        << QStringList{QStringLiteral("PRIVMSG #c :caf\u00e9")};
    QTest::newRow("4-byte character split over three writes")
        << Chunks{"X \xF0\x9F", "\x98", "\x80\r\n"}
        << QStringList{QStringLiteral("X ") + QString::fromUcs4(U"\U0001F600", 1)};

    // The bound counts the line without its CR LF, wherever the reads end.
    const QByteArray longest = lineOfLength(IRCConnection::MaxPendingLineBytes);
    // When the cut falls between CR and LF, the engine holds the bound plus one byte and has seen
    // no line end yet. That extra CR must not make the line count as over-long. B shows that
    // framing goes on afterwards.
    for (const auto &[cut, chunks] : endCuts(longest, "B\r\n")) {
        QTest::addRow("kept at exactly the bound, %s", cut.constData())
            << chunks << QStringList{QString::fromLatin1(longest), QStringLiteral("B")};
    }
}

void TestIrcConnection::framing()
{
    QFETCH(Chunks, chunks);
    QFETCH(QStringList, lines);
    // The server sends nothing while the engine connects, so a spy set up after this still sees
    // the chunks' lines from the first one on.
    QVERIFY(connectEngine());
    QSignalSpy raw(m_engine.get(), &IRCConnection::rawMessageReceived);

    sendChunks(chunks);
    if (QTest::currentTestFailed())
        return;
    // The whole list is compared, so a missing, extra or reordered line fails as well as a damaged
    // one.
    QTRY_COMPARE(firstArguments(raw), lines);
}

void TestIrcConnection::overlongLineIsDropped_data()
{
    QTest::addColumn<Chunks>("chunks");
    const std::pair<const char *, int> lengths[] = {
        {"one byte over", IRCConnection::MaxPendingLineBytes + 1},
        {"far over", IRCConnection::MaxPendingLineBytes + 1000},
    };
    // Two lengths with three cuts each give six rows. The line that follows is a PING because its
    // answer shows that the engine has found its way back to a line start.
    for (const auto &[over, length] : lengths) {
        for (const auto &[cut, chunks] : endCuts(lineOfLength(length), "PING :x\r\n"))
            QTest::addRow("%s, %s", over, cut.constData()) << chunks;
    }
}

void TestIrcConnection::overlongLineIsDropped()
{
    QFETCH(Chunks, chunks);
    QVERIFY(connectEngine());
    QSignalSpy raw(m_engine.get(), &IRCConnection::rawMessageReceived);
    // One warning, and none that quotes the line.
    QTest::ignoreMessage(QtWarningMsg, "Discarding an over-long line from the server");
    // The pattern matches any warning that has text. The line above excuses one such message, so a
    // second one fails the test, and so does none at all, since an ignored message that never
    // comes is a failure.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));

    sendChunks(chunks);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(m_server->waitForLine(QStringLiteral("PONG :x")));
    // Nothing of the dropped line may surface, not even its tail when the CR LF comes in a later
    // write. The PONG awaited just before shows that the engine is past it.
    QCOMPARE(firstArguments(raw), QStringList{QStringLiteral("PING :x")});
    QVERIFY(m_engine->isConnected());
}

void TestIrcConnection::registersAfterConnect()
{
    QSignalSpy connectedSpy(m_engine.get(), &IRCConnection::connected);
    // Written from the connected() handler: it must land after NICK and USER.
    connect(m_engine.get(), &IRCConnection::connected, this,
            [this] { m_engine->sendRaw(QStringLiteral("MARK")); });

    QVERIFY(connectEngine());
    QVERIFY(m_server->waitForLine(QStringLiteral("MARK")));
    // The exact list proves the order: connected() is emitted once NICK and USER are on their way,
    // so a line sent from its handler comes third.
    QCOMPARE(m_server->lines(),
             (QStringList{QStringLiteral("NICK alice"), QStringLiteral("USER alice 0 * :Real Name"),
                          QStringLiteral("MARK")}));
    QCOMPARE(connectedSpy.count(), 1);
    QCOMPARE(m_engine->currentNick(), QStringLiteral("alice"));
    // Connected and registered are separate states: the link is up, but no 001 has come.
    QVERIFY(!m_engine->isRegistered());
}

void TestIrcConnection::nickInUseBeforeWelcomeFallsBack()
{
    ServerConfig config;
    config.altNick = QStringLiteral("alice2");
    // Set before connecting, so that the alternative nick is known when the first refusal comes.
    m_engine->setServerConfig(config);
    QSignalSpy nickSpy(m_engine.get(), &IRCConnection::nickChanged);
    QSignalSpy ownSpy(m_engine.get(), &IRCConnection::ownNickChanged);
    QVERIFY(connectEngine());

    m_server->send(nickInUse);
    QVERIFY(m_server->waitForLine(QStringLiteral("NICK alice2")));
    QCOMPARE(nickSpy.count(), 1);
    // The arguments are the old nick and the new one. The engine takes the fallback as its current
    // nick as soon as it asks for it, without waiting for the server's consent.
    QCOMPARE(nickSpy.at(0), (QVariantList{QStringLiteral("alice"), QStringLiteral("alice2")}));
    QCOMPARE(m_engine->currentNick(), QStringLiteral("alice2"));

    QSignalSpy registeredSpy(m_engine.get(), &IRCConnection::registered);
    m_server->sendLine(QStringLiteral(":irc.test 001 alice2 :Welcome"));
    QVERIFY(registeredSpy.wait());
    QCOMPARE(m_engine->currentNick(), QStringLiteral("alice2"));
    // Neither the fallback nor a welcome that confirms it counts as a change of the user's own
    // nick. Compare welcomeNamesTheNickInUse, where the server picks a different one.
    QCOMPARE(ownSpy.count(), 0);
}

void TestIrcConnection::nickAlternatives_data()
{
    QTest::addColumn<QString>("nick");
    QTest::addColumn<QString>("altNick");
    QTest::addColumn<int>("size");
    QTest::addColumn<Probes>("probes");

    // With no separate altNick, index 0 is the nick and 1 adds an underscore. Indexes 2 to 10 add
    // _1 to _9 and 11 to 100 add __10 to __99, which makes 101 candidates.
    const Probes plain{{0, QStringLiteral("alice")},      {1, QStringLiteral("alice_")},
                       {2, QStringLiteral("alice_1")},    {10, QStringLiteral("alice_9")},
                       {11, QStringLiteral("alice__10")}, {100, QStringLiteral("alice__99")}};
    // A differing altNick takes index 1 and moves everything after it up by one: alice_9 goes from
    // 10 to 11, and the size from 101 to 102.
    QTest::newRow("with altNick")
        << QStringLiteral("alice") << QStringLiteral("alice2") << 102
        << Probes{{0, QStringLiteral("alice")},      {1, QStringLiteral("alice2")},
                  {2, QStringLiteral("alice_")},     {3, QStringLiteral("alice_1")},
                  {11, QStringLiteral("alice_9")},   {12, QStringLiteral("alice__10")},
                  {101, QStringLiteral("alice__99")}};
    QTest::newRow("altNick empty") << QStringLiteral("alice") << QString() << 101 << plain;
    QTest::newRow("altNick equal to nick")
        << QStringLiteral("alice") << QStringLiteral("alice") << 101 << plain;
    // Here the altNick is the same as the first generated name. It already stands at index 1, so
    // the list looks as it does without an altNick.
    QTest::newRow("altNick alice_ occurs once")
        << QStringLiteral("alice") << QStringLiteral("alice_") << 101 << plain;

    // Generated names are held to 30 characters by cutting the nick, not the suffix: 29 characters
    // stay before "_", 28 before "_1" and 26 before "__10". Index 0 is left out because the two
    // rows differ there.
    const Probes cut{{1, QStringLiteral("abcdefghijklmnopqrstuvwxyz012_")},
                     {2, QStringLiteral("abcdefghijklmnopqrstuvwxyz01_1")},
                     {10, QStringLiteral("abcdefghijklmnopqrstuvwxyz01_9")},
                     {11, QStringLiteral("abcdefghijklmnopqrstuvwxyz__10")},
                     {100, QStringLiteral("abcdefghijklmnopqrstuvwxyz__99")}};
    Probes cut30 = cut;
    cut30.insert(0, QStringLiteral("abcdefghijklmnopqrstuvwxyz0123"));
    Probes cut40 = cut;
    cut40.insert(0, QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789ABCD"));
    QTest::newRow("30 characters")
        << QStringLiteral("abcdefghijklmnopqrstuvwxyz0123") << QString() << 101 << cut30;
    QTest::newRow("40 characters, tried whole first")
        << QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789ABCD") << QString() << 101 << cut40;
}

void TestIrcConnection::nickAlternatives()
{
    QFETCH(QString, nick);
    QFETCH(QString, altNick);
    QFETCH(int, size);
    QFETCH(Probes, probes);

    ServerConfig config;
    config.altNick = altNick;
    m_engine->setServerConfig(config);
    // The list is read right after this call, with no wait for the link: it rests on the nick
    // given here and the config set before.
    m_engine->connectToServer(loopback(), m_server->port(), nick, QStringLiteral("Real Name"), false);

    const QStringList candidates = m_engine->nickAlternatives();
    QCOMPARE(candidates.size(), size);
    for (auto it = probes.cbegin(); it != probes.cend(); ++it)
        QCOMPARE(candidates.at(it.key()), it.value());
    QStringList unique = candidates;
    // Gives the number of entries removed, so 0 means that no nick would be tried twice.
    QCOMPARE(unique.removeDuplicates(), 0);
    // The generated names number 100: one with a bare underscore, nine with one digit and ninety
    // with two. What is left, 1 or 2, are names taken as given, which the 30-character limit does
    // not touch.
    const int given = size - 100;   // nick, and altNick when it counts
    for (int i = given; i < candidates.size(); ++i)
        QVERIFY2(candidates.at(i).size() <= 30, qPrintable(candidates.at(i)));
    // Working out the candidates must not change the nick in use.
    QCOMPARE(m_engine->currentNick(), nick);
}

void TestIrcConnection::allNicksInUse()
{
    ServerConfig config;
    config.altNick = QStringLiteral("alice2");
    m_engine->setServerConfig(config);
    QSignalSpy errors(m_engine.get(), &IRCConnection::errorOccurred);
    QVERIFY(connectEngine());

    QByteArray burst;
    // Registration has already used up the first of the 102 candidates. These 101 refusals ask for
    // the other 101, ending with alice__99, and no error is due yet.
    for (int i = 0; i < 101; ++i)
        burst += nickInUse;
    m_server->send(burst);
    QVERIFY(m_server->waitForLine(QStringLiteral("NICK alice__99")));
    QCOMPARE(errors.count(), 0);

    const QString allTaken = QStringLiteral("All nicknames are in use. Please choose a different nick.");
    // The 102nd refusal finds no candidate left. It is reported and no further NICK is sent; the
    // next refusal is reported again, so the engine does not fall silent.
    m_server->send(nickInUse);
    QTRY_COMPARE(firstArguments(errors), QStringList{allTaken});
    m_server->send(nickInUse);
    QTRY_COMPARE(firstArguments(errors), (QStringList{allTaken, allTaken}));

    // Any NICK sent by mistake would have arrived before this PONG, so the count that follows is
    // final.
    QVERIFY(roundTrip());
    QCOMPARE(startingWith(m_server->lines(), QStringLiteral("NICK ")).size(), 102);
    // The engine stays on the last nick it tried. The link is left open too, so that the user can
    // choose another.
    QCOMPARE(m_engine->currentNick(), QStringLiteral("alice__99"));
    QVERIFY(m_engine->isConnected());
    QVERIFY(!m_engine->isRegistered());
}

void TestIrcConnection::nickInUseAfterWelcomeIsServerText()
{
    QSignalSpy serverText(m_engine.get(), &IRCConnection::serverMessage);
    QSignalSpy nickSpy(m_engine.get(), &IRCConnection::nickChanged);
    QVERIFY(connectEngine());

    m_server->send(welcome);
    // After the welcome a 433 answers a nick change and not the registration. The engine keeps its
    // nick and passes the line on as text.
    m_server->sendLine(QStringLiteral(":irc.test 433 alice bob :Nickname is already in use"));
    // The checks below are mostly that nothing happened, which means something just when the
    // engine has surely handled the 433.
    QVERIFY(roundTrip());
    QVERIFY(firstArguments(serverText)
                .contains(QStringLiteral(":irc.test 433 alice bob :Nickname is already in use")));
    QCOMPARE(nickSpy.count(), 0);
    QCOMPARE(m_engine->currentNick(), QStringLiteral("alice"));
    QCOMPARE(startingWith(m_server->lines(), QStringLiteral("NICK ")),
             QStringList{QStringLiteral("NICK alice")});
}

void TestIrcConnection::welcomeNamesTheNickInUse_data()
{
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("welcomed");
    QTest::addColumn<bool>("changed");

    // The 001 line names the nick the server really uses. When it differs from the one asked for,
    // the engine adopts it and says so.
    QTest::newRow("server shortened it")
        << QStringLiteral("alice_with_a_long_nick") << QStringLiteral("alice_with") << true;
    QTest::newRow("as asked") << QStringLiteral("alice") << QStringLiteral("alice") << false;
}

void TestIrcConnection::welcomeNamesTheNickInUse()
{
    QFETCH(QString, asked);
    QFETCH(QString, welcomed);
    QFETCH(bool, changed);
    QSignalSpy ownSpy(m_engine.get(), &IRCConnection::ownNickChanged);
    QSignalSpy registeredSpy(m_engine.get(), &IRCConnection::registered);
    QVERIFY(connectEngine(*m_server, loopback(), false, asked));

    m_server->sendLine(QStringLiteral(":irc.test 001 %1 :Welcome").arg(welcomed));
    QVERIFY(registeredSpy.wait());
    QVERIFY(m_engine->isRegistered());
    QCOMPARE(m_engine->currentNick(), welcomed);
    // The signal tells of a difference: the shortened nick gives one entry, the nick as asked
    // none.
    QCOMPARE(firstArguments(ownSpy), changed ? QStringList{welcomed} : QStringList());
}

void TestIrcConnection::ownNickChangeWaitsForServer()
{
    QSignalSpy ownSpy(m_engine.get(), &IRCConnection::ownNickChanged);
    QSignalSpy nickSpy(m_engine.get(), &IRCConnection::nickChanged);
    QVERIFY(connectEngine());
    m_server->send(welcome);
    QVERIFY(roundTrip());

    m_engine->changeNick(QStringLiteral("bob"));
    QVERIFY(m_server->waitForLine(QStringLiteral("NICK bob")));
    // Asking is not enough: the old nick stays until the server sends the NICK line back.
    QCOMPARE(m_engine->currentNick(), QStringLiteral("alice"));

    // A stranger's change goes first, to show that nickChanged fires for both lines while
    // ownNickChanged follows the engine's own nick alone.
    m_server->sendLine(QStringLiteral(":carol!c@host NICK :dave"));
    m_server->sendLine(QStringLiteral(":alice!a@host NICK :bob"));
    QTRY_COMPARE(nickSpy.count(), 2);
    QCOMPARE(firstArguments(ownSpy), QStringList{QStringLiteral("bob")});
    QCOMPARE(m_engine->currentNick(), QStringLiteral("bob"));
}

void TestIrcConnection::serverConfigIsAPlainRecord()
{
    const ServerConfig defaults;
    QCOMPARE(defaults.authMethod, QStringLiteral("NickServ (/nickserv IDENTIFY)"));
    QCOMPARE(defaults.encoding, QStringLiteral("UTF-8 (Unicode)"));
    QVERIFY(defaults.nickname.isEmpty() && defaults.altNick.isEmpty() && defaults.realName.isEmpty());
    QVERIFY(defaults.password.isEmpty() && defaults.autojoin.isEmpty() && !defaults.ssl);

    ServerConfig config;
    config.nickname = QStringLiteral("alice");
    config.autojoin = {QStringLiteral("#a")};
    m_engine->setServerConfig(config);
    // The engine hands out a copy: changing it leaves the engine's record alone.
    ServerConfig copy = m_engine->serverConfig();
    copy.nickname = QStringLiteral("mallory");
    copy.autojoin.append(QStringLiteral("#b"));
    QCOMPARE(m_engine->serverConfig().nickname, QStringLiteral("alice"));
    QCOMPARE(m_engine->serverConfig().autojoin, QStringList{QStringLiteral("#a")});
}

void TestIrcConnection::notConnected()
{
    QSignalSpy errors(m_engine.get(), &IRCConnection::errorOccurred);
    // Port 0 means that connectToServer has not been called yet.
    QCOMPARE(m_engine->getPort(), quint16(0));
    m_engine->sendRaw(QStringLiteral("PRIVMSG #c :hi"));
    QCOMPARE(firstArguments(errors), QStringList{IRCConnection::notConnectedError()});
    QCOMPARE(IRCConnection::notConnectedError(), QStringLiteral("Socket is not connected"));
    errors.clear();
    // sendWatch keeps quiet without a connection, unlike sendRaw, which reports an error.
    m_engine->sendWatch(QStringLiteral("bob"), true);
    QCOMPARE(errors.count(), 0);

    QVERIFY(connectEngine());
    m_server->send(welcome);
    QTRY_VERIFY(m_engine->isRegistered());
    QSignalSpy disconnectedSpy(m_engine.get(), &IRCConnection::disconnected);
    m_server->closeClient();
    QVERIFY(disconnectedSpy.wait());
    // The loss of the link does not clear the registered flag, nor the host and port. Whether the
    // link is alive is a question for isConnected.
    QVERIFY(m_engine->isRegistered());
    QCOMPARE(m_engine->getHost(), loopback());
    QCOMPARE(m_engine->getPort(), m_server->port());

    errors.clear();   // the socket's own "remote host closed" report
    m_engine->sendRaw(QStringLiteral("PRIVMSG #c :hi"));
    QCOMPARE(firstArguments(errors), QStringList{IRCConnection::notConnectedError()});
    m_engine->sendWatch(QStringLiteral("bob"), false);
    // The one error is still that of sendRaw above; sendWatch has added none.
    QCOMPARE(errors.count(), 1);
}

void TestIrcConnection::quitIsWritten_data()
{
    QTest::addColumn<bool>("destroy");
    QTest::newRow("disconnectFromServer") << false;
    QTest::newRow("engine destroyed") << true;
}

void TestIrcConnection::quitIsWritten()
{
    QFETCH(bool, destroy);
    QVERIFY(connectEngine());
    QSignalSpy disconnectedSpy(m_engine.get(), &IRCConnection::disconnected);

    // Nothing of the engine is left to run later, so the destructor itself has to get the QUIT out
    // to the socket.
    if (destroy)
        m_engine.reset();
    else
        m_engine->disconnectFromServer();
    QVERIFY(m_server->waitForDisconnect());
    QCOMPARE(m_server->lines().constLast(), QStringLiteral("QUIT :Velmora leaving"));
    // With the engine destroyed there is no object to ask, so its signal and state are checked in
    // the other row alone.
    if (!destroy) {
        QTRY_COMPARE(disconnectedSpy.count(), 1);
        QVERIFY(!m_engine->isConnected());
    }
}

void TestIrcConnection::replacedSocketIsSilent_data()
{
    QTest::addColumn<QString>("oldLinkEnd");
    QTest::newRow("old link left open") << QString();
    QTest::newRow("old link closed by the server") << QStringLiteral("close");
    QTest::newRow("old link reset by the server") << QStringLiteral("abort");
}

void TestIrcConnection::replacedSocketIsSilent()
{
    QFETCH(QString, oldLinkEnd);
    QStringList events;
    QObject scope;   // ends the recording with this function
    connect(m_engine.get(), &IRCConnection::connected, &scope,
            [&events] { events << QStringLiteral("connected"); });
    connect(m_engine.get(), &IRCConnection::disconnected, &scope,
            [&events] { events << QStringLiteral("disconnected"); });
    QSignalSpy errors(m_engine.get(), &IRCConnection::errorOccurred);
    QSignalSpy raw(m_engine.get(), &IRCConnection::rawMessageReceived);
    QVERIFY(connectEngine());

    // Already on its way when the engine moves on; nothing of it may count.
    m_server->sendLine(QStringLiteral(":bob!b@host PRIVMSG #c :stale"), 0);
    // An empty value matches neither branch, and the server then leaves the old link open: ending
    // it is up to the engine.
    if (oldLinkEnd == QLatin1String("close"))
        m_server->closeClient(0);
    else if (oldLinkEnd == QLatin1String("abort"))
        m_server->abortClient(0);
    m_engine->connectToServer(loopback(), m_server->port(), QStringLiteral("alice"),
                              QStringLiteral("Real Name"), false);

    QVERIFY(m_server->waitForClient(2));
    QVERIFY(m_server->waitForLine(QStringLiteral("USER alice 0 * :Real Name"), 1));
    QVERIFY(roundTrip(1));
    QVERIFY(m_server->waitForDisconnect(0));
    // A second round trip, now that the old link is surely gone, gives a late signal from the old
    // socket the chance to show before the checks.
    QVERIFY(roundTrip(1));

    // The old link is reported as ended exactly once, before the new one is up, whether the
    // engine, a close or a reset ended it.
    QCOMPARE(events, (QStringList{QStringLiteral("connected"), QStringLiteral("disconnected"),
                                  QStringLiteral("connected")}));
    QCOMPARE(errors.count(), 0);
    QVERIFY(!firstArguments(raw).contains(QStringLiteral(":bob!b@host PRIVMSG #c :stale")));
    // A replaced link is dropped without a goodbye, unlike one ended by disconnectFromServer.
    QVERIFY(!m_server->lines(0).contains(QStringLiteral("QUIT :Velmora leaving")));
    QVERIFY(m_engine->isConnected());
}

// A receiver may answer the old link's end by connecting at once (as an
// automatic reconnect does): that connection stands, alone.
void TestIrcConnection::connectingFromDisconnectedStands()
{
    QVERIFY(connectEngine());
    QObject scope;
    bool reconnected = false;
    connect(m_engine.get(), &IRCConnection::disconnected, &scope, [&] {
        // Without this guard a further disconnected() would start yet another connection.
        if (reconnected)
            return;
        reconnected = true;
        m_engine->connectToServer(loopback(), m_server->port(), QStringLiteral("inner"),
                                  QStringLiteral("Real Name"), false);
    });
    // Made after the first link came up, so the single connected() counted below belongs to the
    // inner connection.
    QSignalSpy connectedSpy(m_engine.get(), &IRCConnection::connected);

    m_engine->connectToServer(loopback(), m_server->port(), QStringLiteral("outer"),
                              QStringLiteral("Real Name"), false);
    // Checked without waiting: disconnected() is emitted inside the outer call. When the handler
    // returns, that call must see that it has been overtaken and give up its own connection.
    QVERIFY(reconnected);
    QVERIFY(m_server->waitForClient(2));
    QVERIFY(m_server->waitForLine(QStringLiteral("USER inner 0 * :Real Name"), 1));
    QVERIFY(roundTrip(1));
    // Waits, since the replaced socket may be deleted a little later than the new one is made.
    QTRY_COMPARE(m_engine->findChildren<QTcpSocket *>().size(), 1);
    // The first link and the inner one: the outer call never reached the server.
    QCOMPARE(m_server->clientCount(), 2);
    QCOMPARE(connectedSpy.count(), 1);
    QCOMPARE(m_engine->currentNick(), QStringLiteral("inner"));
}

// Qt raises these errors before connectToHost returns: nothing is ever sent.
void TestIrcConnection::failureInsideConnectIsReported_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("tls");
    // A broadcast address, and in the next row a link-local address without a scope: neither can
    // be the target of a plain TCP connection. Both are tried over TLS as well, where another
    // socket class is at work.
    QTest::newRow("255.255.255.255") << QStringLiteral("255.255.255.255") << false;
    QTest::newRow("fe80::1") << QStringLiteral("fe80::1") << false;
    QTest::newRow("255.255.255.255 over TLS") << QStringLiteral("255.255.255.255") << true;
    QTest::newRow("fe80::1 over TLS") << QStringLiteral("fe80::1") << true;
}

void TestIrcConnection::failureInsideConnectIsReported()
{
    QFETCH(QString, address);
    QFETCH(bool, tls);
    QSignalSpy errors(m_engine.get(), &IRCConnection::errorOccurred);
    QSignalSpy connectedSpy(m_engine.get(), &IRCConnection::connected);

    m_engine->connectToServer(address, 6667, QStringLiteral("alice"), QStringLiteral("Real Name"), tls);
    // Waits rather than checks at once, so the report may come during the call or after it.
    QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), 10000);
    const QTcpSocket *socket = engineSocket();
    QVERIFY(socket);
    QVERIFY(!socket->errorString().isEmpty());
    // One report, with the socket's own text: the failure is neither swallowed nor told twice.
    QCOMPARE(firstArguments(errors), QStringList{socket->errorString()});
    QVERIFY(!m_engine->isConnected());
    QCOMPARE(connectedSpy.count(), 0);
}

void TestIrcConnection::refusesControlCharacters_data()
{
    QTest::addColumn<bool>("raw");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("text");

    // Split at the CR, the text would give the server a second command. The word "secret" marks
    // the part that may appear neither in the error text nor on the wire.
    QTest::newRow("sendRaw with CR") << true << QString() << QStringLiteral("PRIVMSG #c :a\rQUIT :secret");
    QTest::newRow("sendRaw with LF") << true << QString() << QStringLiteral("PRIVMSG #c :a\nQUIT :secret");
    // QStringLiteral takes its length from the literal, so the text goes on past the NUL. A plain
    // C string would end there.
    QTest::newRow("sendRaw with NUL") << true << QString() << QStringLiteral("PRIVMSG #c :a\0secret");
    QTest::newRow("sendPrivmsg text with CR")
        << false << QStringLiteral("#c") << QStringLiteral("a\rQUIT :secret");
    QTest::newRow("sendPrivmsg text with LF")
        << false << QStringLiteral("#c") << QStringLiteral("a\nQUIT :secret");
    QTest::newRow("sendPrivmsg text with NUL")
        << false << QStringLiteral("#c") << QStringLiteral("a\0secret");
    // The target goes into the same line as the text, so it is held to the same rule.
    QTest::newRow("sendPrivmsg target with LF")
        << false << QStringLiteral("#c\nQUIT") << QStringLiteral("secret");
}

void TestIrcConnection::refusesControlCharacters()
{
    QFETCH(bool, raw);
    QFETCH(QString, target);
    QFETCH(QString, text);
    QVERIFY(connectEngine());
    QSignalSpy errors(m_engine.get(), &IRCConnection::errorOccurred);

    const bool written = raw ? m_engine->sendRaw(text) : m_engine->sendPrivmsg(target, text);
    QVERIFY(!written);
    QCOMPARE(firstArguments(errors), QStringList{IRCConnection::refusedLineError()});
    QVERIFY(!errors.at(0).at(0).toString().contains(QLatin1String("secret")));

    // Shows that the refusal leaves the link usable. Lines arrive in the order written, so once
    // MARK is there, anything sent of the refused line would be too.
    QVERIFY(m_engine->sendRaw(QStringLiteral("MARK")));
    QVERIFY(m_server->waitForLine(QStringLiteral("MARK")));
    QCOMPARE(m_server->lines().size(), 3);   // NICK, USER, MARK
    QVERIFY(!m_server->rawBytes().contains("secret"));
    QVERIFY(m_engine->isConnected());
}

void TestIrcConnection::refusesServerPingWithControlCharacters_data()
{
    QTest::addColumn<QByteArray>("ping");
    // The engine echoes the token in its PONG. As a lone LF does not end a line, the token arrives
    // as "a", LF, "QUIT", and an echo would put QUIT on a line of its own.
    QTest::newRow("lone LF in the token") << QByteArrayLiteral("PING :a\nQUIT\r\n");
    QTest::newRow("NUL in the token") << QByteArrayLiteral("PING :a\0QUIT\r\n");
}

void TestIrcConnection::refusesServerPingWithControlCharacters()
{
    QFETCH(QByteArray, ping);
    QVERIFY(connectEngine());
    QSignalSpy errors(m_engine.get(), &IRCConnection::errorOccurred);

    // Both PINGs go out in one write, the good one last. Its PONG shows that the bad one has been
    // dealt with, so none can still follow.
    m_server->send(ping + "PING :ok\r\n");
    QVERIFY(m_server->waitForLine(QStringLiteral("PONG :ok")));
    QCOMPARE(firstArguments(errors), QStringList{IRCConnection::refusedLineError()});
    QCOMPARE(startingWith(m_server->lines(), QStringLiteral("PONG")), QStringList{QStringLiteral("PONG :ok")});
    QVERIFY(!m_server->rawBytes().contains("QUIT"));
    QVERIFY(m_engine->isConnected());
}

void TestIrcConnection::keepAlivePingCancelledByAnyData()
{
    // The third value is the one that differs from keepAliveTimeoutDisconnects. It is larger here,
    // so that the notice below can arrive before the engine gives up on its PING.
    m_engine->setKeepAliveTimings(50, 300, 2000);
    QSignalSpy errors(m_engine.get(), &IRCConnection::errorOccurred);
    QSignalSpy disconnectedSpy(m_engine.get(), &IRCConnection::disconnected);
    QVERIFY(connectEngine());

    QVERIFY(m_server->waitForLineStartingWith(QStringLiteral("PING :")));
    // Drops the six characters of "PING :" and leaves the token, which has to be a time in ISO
    // form.
    const QString token = startingWith(m_server->lines(), QStringLiteral("PING :")).constFirst().mid(6);
    QVERIFY2(QDateTime::fromString(token, Qt::ISODate).isValid(), qPrintable(token));

    // Not a PONG: any data shows the link is alive, and the next idle spell pings again.
    m_server->sendLine(QStringLiteral(":irc.test NOTICE alice :still here"));
    // At least two, not exactly two: further idle spells may add more PINGs before the condition
    // is looked at.
    QVERIFY(QTest::qWaitFor(
        [&] { return startingWith(m_server->lines(), QStringLiteral("PING :")).size() >= 2; }));
    QCOMPARE(errors.count(), 0);
    QCOMPARE(disconnectedSpy.count(), 0);
    QVERIFY(m_engine->isConnected());
}

void TestIrcConnection::keepAliveTimeoutDisconnects()
{
    m_engine->setKeepAliveTimings(50, 300, 300);
    QSignalSpy errors(m_engine.get(), &IRCConnection::errorOccurred);
    QSignalSpy disconnectedSpy(m_engine.get(), &IRCConnection::disconnected);
    QVERIFY(connectEngine());

    QVERIFY(m_server->waitForLineStartingWith(QStringLiteral("PING :")));
    QTRY_COMPARE(disconnectedSpy.count(), 1);
    // Under the timings set above the text still says 45s, so it is compared as a fixed string.
    QCOMPARE(firstArguments(errors),
             QStringList{QStringLiteral("Ping timeout: no response to PING for 45s")});
    QVERIFY(m_server->waitForDisconnect());
    QVERIFY(!m_engine->isConnected());
}

void TestIrcConnection::kernelSocketOptions_data()
{
    QTest::addColumn<bool>("tls");
    QTest::newRow("plain TCP") << false;
    QTest::newRow("TLS") << true;
}

void TestIrcConnection::kernelSocketOptions()
{
    QFETCH(bool, tls);
    // Both outlive the last look at the socket: the trust has to be there during the handshake,
    // and the server has to keep the link open while the options are read.
    std::unique_ptr<TrustedCaScope> trust;
    std::unique_ptr<FakeIrcServer> tlsServer;
    FakeIrcServer *server = m_server.get();
    QString host = loopback();
    if (tls) {
        trust = std::make_unique<TrustedCaScope>(m_certs.ca());
        tlsServer = std::make_unique<FakeIrcServer>();
        QVERIFY2(tlsServer->listenTls(m_certs.serverCertificate(), m_certs.serverKey()),
                 qPrintable(tlsServer->errorString()));
        server = tlsServer.get();
        // QSslSocket checks the certificate against the host name it was given, so the TLS row
        // connects by name and not by address.
        host = QStringLiteral("localhost");
    }

    // Noted inside the handler, at the moment connected() fires. Asked later, the socket might be
    // encrypted even if the signal had come too early.
    bool encryptedWhenConnected = false;
    QObject scope;
    connect(m_engine.get(), &IRCConnection::connected, &scope, [&] {
        const auto *ssl = qobject_cast<QSslSocket *>(engineSocket());
        // On a plain socket the cast gives null and the result is false, so the same comparison
        // with tls serves both rows.
        encryptedWhenConnected = ssl && ssl->isEncrypted();
    });
    QSignalSpy errors(m_engine.get(), &IRCConnection::errorOccurred);
    QVERIFY(connectEngine(*server, host, tls));
    QVERIFY2(errors.isEmpty(), qPrintable(firstArguments(errors).join(QLatin1Char('\n'))));
    QCOMPARE(encryptedWhenConnected, tls);
    QCOMPARE(server->lines().constFirst(), QStringLiteral("NICK alice"));

    const qintptr fd = engineSocket()->socketDescriptor();
    QVERIFY(fd >= 0);
    // Read from the kernel and not from Qt, so the values are those really in force on the
    // descriptor.
    QCOMPARE(socketOption(fd, SOL_SOCKET, SO_KEEPALIVE), 1);
#ifdef TCP_KEEPALIVE
    // macOS calls the idle time TCP_KEEPALIVE, Linux calls it TCP_KEEPIDLE. The value is in
    // seconds in both.
    QCOMPARE(socketOption(fd, IPPROTO_TCP, TCP_KEEPALIVE), 60);
#else
    QCOMPARE(socketOption(fd, IPPROTO_TCP, TCP_KEEPIDLE), 60);
#endif
    // Together with the idle time, five probes ten seconds apart mean that a dead peer is noticed
    // after about 60 + 5 * 10 = 110 seconds.
    QCOMPARE(socketOption(fd, IPPROTO_TCP, TCP_KEEPINTVL), 10);
    QCOMPARE(socketOption(fd, IPPROTO_TCP, TCP_KEEPCNT), 5);
    // Turns off Nagle's algorithm, so short lines go out at once and do not wait for earlier data
    // to be acknowledged.
    QCOMPARE(socketOption(fd, IPPROTO_TCP, TCP_NODELAY), 1);
}

// The TLS handshake never completes, so registration never starts.
void TestIrcConnection::tlsAgainstPlainServerNeverRegisters()
{
    QSignalSpy connectedSpy(m_engine.get(), &IRCConnection::connected);
    QSignalSpy errors(m_engine.get(), &IRCConnection::errorOccurred);
    m_engine->connectToServer(loopback(), m_server->port(), QStringLiteral("alice"),
                              QStringLiteral("Real Name"), true);
    QVERIFY(m_server->waitForClient());
    // The client speaks first in TLS. Waiting for its bytes makes sure that the plain text below
    // lands in the middle of a handshake.
    QVERIFY(m_server->waitForRawBytes(1));   // the client hello

    m_server->sendLine(QStringLiteral(":irc.test NOTICE * :this is no TLS server"));
    QTRY_VERIFY(!errors.isEmpty());
    QTRY_VERIFY(!m_engine->isConnected());
    QCOMPARE(connectedSpy.count(), 0);
    // Not a word of the registration may have gone out unencrypted when the handshake failed.
    QVERIFY(!m_server->rawBytes().contains("NICK"));
}

// Until the peer is verified nothing may be written, and Disconnect still ends the attempt.
void TestIrcConnection::tlsHandshakeIsNotYetConnected()
{
    QSignalSpy errors(m_engine.get(), &IRCConnection::errorOccurred);
    m_engine->connectToServer(loopback(), m_server->port(), QStringLiteral("alice"),
                              QStringLiteral("Real Name"), true);
    QVERIFY(m_server->waitForClient());
    QVERIFY(m_server->waitForRawBytes(1)); // the client hello, never answered
    // The TCP link is up, yet the engine does not call itself connected until the handshake is
    // done.
    QVERIFY(!m_engine->isConnected());
    QVERIFY(!m_engine->sendRaw(QStringLiteral("PRIVMSG #c :too early")));
    QCOMPARE(errors.count(), 1);

    m_engine->disconnectFromServer();
    QVERIFY(m_server->waitForDisconnect(0));
    QVERIFY(!m_server->rawBytes().contains("too early"));
    // No QUIT either: it would be plain text in the middle of a handshake, so the attempt is ended
    // just by closing the link.
    QVERIFY(!m_server->rawBytes().contains("QUIT"));
}

void TestIrcConnection::worksWithoutSystemBus()
{
    SleepInhibitor *inhibitor = m_engine->sleepInhibitor();
    QVERIFY(inhibitor);
    QSignalSpy connectedSpy(m_engine.get(), &IRCConnection::connected);
    QSignalSpy disconnectedSpy(m_engine.get(), &IRCConnection::disconnected);

    // The second round shows that a failed request in the first one hinders neither a new
    // connection nor a new request.
    for (int round = 1; round <= 2; ++round) {
        QVERIFY(connectEngine());
        // Needs no wait: connectEngine returns after USER has arrived, and connected() is emitted
        // by then.
        QCOMPARE(connectedSpy.count(), round);
        // The request is answered later, through the event loop. Once it is no longer pending,
        // "not held" means that it has failed and not that it is still open.
        QTRY_VERIFY(!inhibitor->isPending());
        QVERIFY(!inhibitor->isHeld());

        m_engine->disconnectFromServer();
        QVERIFY(m_server->waitForLine(QStringLiteral("QUIT :Velmora leaving")));
        QTRY_COMPARE(disconnectedSpy.count(), round);
        QVERIFY(!inhibitor->isHeld());
    }
}

// Runs with a core application and no display: sockets and timers need an event loop, but nothing
// here has a window.
QTEST_GUILESS_MAIN(TestIrcConnection)
#include "tst_ircconnection.moc"
