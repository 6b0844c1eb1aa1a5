/*
 * Checks two stages of reading IRC: cutting a raw line into its pieces, and turning parsed lines
 * into engine notifications and replies to the server. The first stage is a plain table comparison
 * of strings. For the second, each table row gets a new engine logged in to a fake server on the
 * loopback address; its lines are handed straight to the parser, a recorder writes the signals
 * down as text, and the server's log shows what was sent. The recorder is attached only after the
 * login, and a sentinel line marks the end of the parser's output, so neither the connection's own
 * signals nor its login lines mix with a row's results.
 */
#include "FakeIrcServer.h"
#include "IRCConnection.h"
#include "IRCMessage.h"
#include "IRCParser.h"
#include "SleepInhibitor.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

// A tokenized line's pieces as strings, so a table can state them.
struct Pieces
{
    // Without the leading colon: ":a!b@c QUIT" gives "a!b@c".
    QString prefix;
    // The prefix up to its "!", or the whole prefix when it has none.
    QString nick;
    QString command;
    // The middle parameters only; text after " :" goes to trailing and is not repeated here.
    QStringList params;
    QString trailing;
    // Tells "#c :" (true, with empty text) from "#c" (false); the trailing string is empty in both
    // cases.
    bool hasTrailing = false;
    // False by default, so a plain Pieces() is the expected result for a line that cannot be used.
    bool valid = false;

    // Copies the message's parts into strings of its own, so the result can be compared and
    // printed without the tokenized line staying alive.
    static Pieces of(const IRCMessage &m)
    {
        // The values are matched to the fields by position, so this list must follow the order in
        // which the fields are declared. The {} stands for params, which the loop below fills.
        Pieces p {m.prefix.toString(), m.nick.toString(), m.command.toString(), {},
                  m.trailing.toString(), m.hasTrailing, m.valid};
        for (const QStringView v : m.params)
            p.params.append(v.toString());
        return p;
    }

    // QString treats null and empty as equal, so a {} in a table row matches an empty piece of
    // either kind.
    bool operator==(const Pieces &o) const
    {
        return prefix == o.prefix && nick == o.nick && command == o.command && params == o.params
            && trailing == o.trailing && hasTrailing == o.hasTrailing && valid == o.valid;
    }
};
// Lets a Pieces be a column of a test table, which stores its values by meta type.
Q_DECLARE_METATYPE(Pieces)

char *toString(const Pieces &m)
{
    // QCOMPARE finds this function by the type of its arguments and prints both sides with it on a
    // mismatch. Passing all the strings to one arg() call fills the places in a single pass, so a
    // "%1" inside a tested text is not replaced in turn.
    const QString text = QStringLiteral("{prefix=\"%1\" nick=\"%2\" command=\"%3\" params=[%4] "
                                        "trailing=\"%5\" hasTrailing=%6 valid=%7}")
                             .arg(m.prefix, m.nick, m.command,
                                  m.params.join(QLatin1String("\",\"")), m.trailing,
                                  m.hasTrailing ? QStringLiteral("true") : QStringLiteral("false"),
                                  m.valid ? QStringLiteral("true") : QStringLiteral("false"));
    // Qt Test frees the returned text with delete[], so it has to be a qstrdup copy and not a
    // pointer into the temporary byte array.
    return qstrdup(text.toUtf8().constData());
}

namespace {

// The tables spell these nicks out as "me" and "me2", so a change here has to be made in the rows
// too.
const QString OwnNick = QStringLiteral("me");
const QString AltNick = QStringLiteral("me2");
// Must differ from anything the parser writes, because its arrival is taken as the end of the
// parser's output.
const QString Sentinel = QStringLiteral("VELMORA-TEST-SENTINEL");

// Builds the expected pieces of a usable line, which is why valid is set here and not passed in.
// Rows for unusable lines take Pieces() instead.
Pieces message(const QString &prefix, const QString &nick, const QString &command,
               const QStringList &params, const QString &trailing, bool hasTrailing)
{
    Pieces m;
    m.prefix = prefix;
    m.nick = nick;
    m.command = command;
    m.params = params;
    m.trailing = trailing;
    m.hasTrailing = hasTrailing;
    m.valid = true;
    return m;
}

// Spelled as the expected events have it, for example "watchStatus(bob|true)".
QString b(bool v)
{
    return v ? QStringLiteral("true") : QStringLiteral("false");
}

// Writes every notification of an engine as "signal(arg|arg...)", in the order raised.
class Recorder
{
public:
    // Test and engine share a thread, so these connections are direct: an event is in the list by
    // the time the parser call that raised it returns. A signal that is not connected here would
    // go unnoticed by the tables, so a new notification needs its line here as well.
    explicit Recorder(IRCConnection *c)
    {
        using C = IRCConnection;
        // The context object ties the connections to this recorder: when it is destroyed they are
        // cut, and no lambda can run with a dangling this.
        auto *ctx = &m_context;
        QObject::connect(c, &C::connected, ctx, [this] { add(QStringLiteral("connected")); });
        QObject::connect(c, &C::registered, ctx, [this] { add(QStringLiteral("registered")); });
        QObject::connect(c, &C::disconnected, ctx, [this] { add(QStringLiteral("disconnected")); });
        QObject::connect(c, &C::errorOccurred, ctx,
                         [this](const QString &e) { add(QStringLiteral("errorOccurred"), {e}); });
        // No row expects this event, so a parser call that raised it would fail its row.
        QObject::connect(c, &C::rawMessageReceived, ctx, [this](const QString &l) {
            add(QStringLiteral("rawMessageReceived"), {l});
        });
        QObject::connect(c, &C::serverMessage, ctx,
                         [this](const QString &m) { add(QStringLiteral("serverMessage"), {m}); });
        QObject::connect(c, &C::privmsgReceived, ctx,
                         [this](const QString &f, const QString &t, const QString &x) {
                             add(QStringLiteral("privmsgReceived"), {f, t, x});
                         });
        QObject::connect(c, &C::joinReceived, ctx, [this](const QString &n, const QString &ch) {
            add(QStringLiteral("joinReceived"), {n, ch});
        });
        QObject::connect(c, &C::partReceived, ctx,
                         [this](const QString &n, const QString &ch, const QString &r) {
                             add(QStringLiteral("partReceived"), {n, ch, r});
                         });
        QObject::connect(c, &C::nickChanged, ctx, [this](const QString &o, const QString &n) {
            add(QStringLiteral("nickChanged"), {o, n});
        });
        // The names are joined with commas, which shows how they were split: three entries read
        // "@op,+voice,plain", while one unsplit string would keep its spaces.
        QObject::connect(c, &C::namesList, ctx, [this](const QString &ch, const QStringList &n) {
            add(QStringLiteral("namesList"), {ch, n.join(u',')});
        });
        QObject::connect(c, &C::namesListFinished, ctx, [this](const QString &ch) {
            add(QStringLiteral("namesListFinished"), {ch});
        });
        QObject::connect(c, &C::topicReceived, ctx, [this](const QString &ch, const QString &t) {
            add(QStringLiteral("topicReceived"), {ch, t});
        });
        QObject::connect(c, &C::quitReceived, ctx, [this](const QString &n, const QString &r) {
            add(QStringLiteral("quitReceived"), {n, r});
        });
        QObject::connect(
            c, &C::kickReceived, ctx,
            [this](const QString &ch, const QString &k, const QString &by, const QString &r) {
                add(QStringLiteral("kickReceived"), {ch, k, by, r});
            });
        QObject::connect(c, &C::listStartReceived, ctx,
                         [this] { add(QStringLiteral("listStartReceived")); });
        QObject::connect(c, &C::listChannelReceived, ctx,
                         [this](const QString &ch, const QString &u, const QString &t) {
                             add(QStringLiteral("listChannelReceived"), {ch, u, t});
                         });
        QObject::connect(c, &C::listEndReceived, ctx,
                         [this] { add(QStringLiteral("listEndReceived")); });
        // The user total is 64 bits wide and is printed in full, so rows can check sums past the
        // range of int.
        QObject::connect(c, &C::listInfoReceived, ctx,
                         [this](const QString &s, int channels, qint64 users) {
                             add(QStringLiteral("listInfoReceived"),
                                 {s, QString::number(channels), QString::number(users)});
                         });
        QObject::connect(
            c, &C::whoisUserReceived, ctx,
            [this](const QString &n, const QString &u, const QString &h, const QString &r) {
                add(QStringLiteral("whoisUserReceived"), {n, u, h, r});
            });
        QObject::connect(c, &C::whoisServerReceived, ctx,
                         [this](const QString &n, const QString &s, const QString &i) {
                             add(QStringLiteral("whoisServerReceived"), {n, s, i});
                         });
        QObject::connect(c, &C::whoisOperatorReceived, ctx, [this](const QString &n) {
            add(QStringLiteral("whoisOperatorReceived"), {n});
        });
        QObject::connect(c, &C::whoisIdleReceived, ctx,
                         [this](const QString &n, int idle, const QString &s) {
                             add(QStringLiteral("whoisIdleReceived"), {n, QString::number(idle), s});
                         });
        QObject::connect(c, &C::whoisChannelsReceived, ctx,
                         [this](const QString &n, const QString &ch) {
                             add(QStringLiteral("whoisChannelsReceived"), {n, ch});
                         });
        QObject::connect(c, &C::whoisEndReceived, ctx, [this](const QString &t, const QString &n) {
            add(QStringLiteral("whoisEndReceived"), {t, n});
        });
        QObject::connect(c, &C::whoisAwayReceived, ctx, [this](const QString &n, const QString &m) {
            add(QStringLiteral("whoisAwayReceived"), {n, m});
        });
        QObject::connect(c, &C::watchStatus, ctx, [this](const QString &n, bool online) {
            add(QStringLiteral("watchStatus"), {n, b(online)});
        });
        QObject::connect(c, &C::ownNickChanged, ctx, [this](const QString &n) {
            add(QStringLiteral("ownNickChanged"), {n});
        });
        QObject::connect(c, &C::noticeReceived, ctx,
                         [this](const QString &f, const QString &t, const QString &x) {
                             add(QStringLiteral("noticeReceived"), {f, t, x});
                         });
        QObject::connect(c, &C::topicChanged, ctx,
                         [this](const QString &n, const QString &ch, const QString &t) {
                             add(QStringLiteral("topicChanged"), {n, ch, t});
                         });
        QObject::connect(c, &C::nickChangeRefused, ctx, [this](const QString &n) {
            add(QStringLiteral("nickChangeRefused"), {n});
        });
        // Keeps both the mode text and the parsed changes, so a row checks that the two agree: "+o
        // bob" is followed by "+o[@]bob".
        QObject::connect(c, &C::channelModeChanged, ctx,
                         [this](const QString &n, const QString &ch, const QString &modes,
                                const QList<ModeChange> &changes) {
                             add(QStringLiteral("channelModeChanged"), {n, ch, modes, describe(changes)});
                         });
        QObject::connect(c, &C::memberPrefixesReceived, ctx,
                         [this](const QString &letters, const QString &symbols) {
                             add(QStringLiteral("memberPrefixesReceived"), {letters, symbols});
                         });
    }

    // One entry per signal, oldest first. The test reads it directly after the last line is
    // parsed.
    QStringList events;

private:
    // "+o[@]alice": sign, letter, the member symbol it gives, its parameter.
    static QString describe(const QList<ModeChange> &changes)
    {
        // A null prefix means the letter gives no member symbol, and the brackets stay empty:
        // "+i[]". A missing parameter leaves nothing after them, as in "+o[@]".
        QStringList parts;
        for (const ModeChange &change : changes)
            parts << QStringLiteral("%1%2[%3]%4").arg(QString(change.set ? u'+' : u'-'), QString(change.letter),
                                                      change.prefix.isNull() ? QString() : QString(change.prefix),
                                                      change.param);
        return parts.join(u',');
    }

    // An empty argument keeps its place, so a PART with neither channel nor reason reads
    // "partReceived(a||)". A single empty argument looks the same as none: "namesListFinished()".
    void add(const QString &name, const QStringList &args = {})
    {
        events.append(QStringLiteral("%1(%2)").arg(name, args.join(u'|')));
    }

    // Declared after events, so it is destroyed first and the connections are gone before the list
    // they append to.
    QObject m_context;
};

} // namespace

// Qt Test runs the private slots: initTestCase once, then init and cleanup around each row of a
// table. A function ending in _data fills the table for the function of the same name without that
// ending.
class TestIrcParser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void tokenize_data();
    void tokenize();

    void parseLine_data();
    void parseLine();

private:
    // Shared by all rows, and so it also sees the clients of earlier ones; m_client picks out the
    // current one.
    FakeIrcServer m_server;
    // New for each row, because nick, registration, list totals and mode classes are kept between
    // lines and would leak from one row into the next.
    std::unique_ptr<IRCConnection> m_engine;
    std::unique_ptr<Recorder> m_recorder;
    // Index of this row's connection at the server; -1 until the first init has got that far.
    int m_client = -1;
    // How many lines the server had from this client when the login was done. The test skips that
    // many to get at the parser's own lines.
    int m_linesBefore = 0;
};

void TestIrcParser::initTestCase()
{
    // A failure here makes Qt Test skip the other tests, which could not connect without the
    // server.
    QVERIFY2(m_server.listen(), qPrintable(m_server.errorString()));
}

// A fresh engine, connected to the fake server as "me", so the lines the
// parser writes (PONG, NAMES, NICK) can be read where a server would get them.
void TestIrcParser::init()
{
    m_engine = std::make_unique<IRCConnection>();
    // The inhibitor gets an empty backend pointer, so the test hands the engine no means of its
    // own to hold off system sleep.
    m_engine->setSleepInhibitor(new SleepInhibitor(std::unique_ptr<SleepInhibitorBackend>()));
    ServerConfig config;
    // Tried first when the server reports the wanted nick as taken before the welcome.
    config.altNick = AltNick;
    m_engine->setServerConfig(config);

    // Taken before connecting, so the new client's index is known in advance: with 3 clients so
    // far, the test waits for a count of 4 and uses index 3.
    const int clientsBefore = m_server.clientCount();
    // The spy has to exist before connectToServer is called, or an early signal would be missed.
    QSignalSpy connectedSpy(m_engine.get(), &IRCConnection::connected);
    m_engine->connectToServer(QStringLiteral("127.0.0.1"), m_server.port(), OwnNick,
                              QStringLiteral("Test User"), false);
    // QVERIFY leaves init at once when it fails, and Qt Test then does not run the test function
    // for that row.
    QVERIFY(connectedSpy.wait());
    QVERIFY(m_server.waitForClient(clientsBefore + 1));
    m_client = clientsBefore;
    // The login lines must have arrived before they are counted. A login line that came in after
    // the count would be taken for one the parser wrote.
    QVERIFY(m_server.waitForLineStartingWith(QStringLiteral("USER "), m_client));
    m_linesBefore = int(m_server.lines(m_client).size());

    // Created last, so the connected signal of the login is not among the row's events.
    m_recorder = std::make_unique<Recorder>(m_engine.get());
}

void TestIrcParser::cleanup()
{
    // The recorder goes first, so nothing the engine raises while it is torn down is written down.
    m_recorder.reset();
    m_engine.reset();
}

void TestIrcParser::tokenize_data()
{
    // The names and types of the columns must match the QFETCH calls in tokenize().
    QTest::addColumn<QString>("line");
    QTest::addColumn<Pieces>("expected");

    const QString user = QStringLiteral("nick!user@host.example");
    const QString srv = QStringLiteral("irc.example.net");

    QTest::newRow("privmsg") << QStringLiteral(":nick!user@host.example PRIVMSG #chan :hello there")
                             << message(user, QStringLiteral("nick"), QStringLiteral("PRIVMSG"),
                                        {QStringLiteral("#chan")}, QStringLiteral("hello there"),
                                        true);
    // Without a "!" in the prefix the whole of it serves as the nick, so both fields hold the
    // server name. The "!" further on in the text plays no part.
    QTest::newRow("server prefix has no bang")
        << QStringLiteral(":irc.example.net 001 me :Welcome to the Example IRC Network me!u@h")
        << message(srv, srv, QStringLiteral("001"), {QStringLiteral("me")},
                   QStringLiteral("Welcome to the Example IRC Network me!u@h"), true);
    // The "=" is an ordinary parameter, which puts the channel third; the names stay one uncut
    // string at this stage.
    QTest::newRow("names reply")
        << QStringLiteral(":irc.example.net 353 me = #chan :@op +voice plain")
        << message(srv, srv, QStringLiteral("353"),
                   {QStringLiteral("me"), QStringLiteral("="), QStringLiteral("#chan")},
                   QStringLiteral("@op +voice plain"), true);
    // Only a colon that follows a space opens the trailing text, so "#a:b" stays whole.
    QTest::newRow("list reply, colon inside a parameter")
        << QStringLiteral(":irc.example.net 322 me #a:b 12 :[+nt] topic")
        << message(srv, srv, QStringLiteral("322"),
                   {QStringLiteral("me"), QStringLiteral("#a:b"), QStringLiteral("12")},
                   QStringLiteral("[+nt] topic"), true);
    // With no leading colon the first word is the command, and prefix and nick stay empty.
    QTest::newRow("no prefix") << QStringLiteral("PING :irc.example.net")
                               << message({}, {}, QStringLiteral("PING"), {}, srv, true);
    QTest::newRow("command upper-cased, parameters kept")
        << QStringLiteral("privmsg #Chan :x")
        << message({}, {}, QStringLiteral("PRIVMSG"), {QStringLiteral("#Chan")},
                   QStringLiteral("x"), true);
    // An empty text after " :" is still reported as present, unlike the QUIT row below, which has
    // no trailing part.
    QTest::newRow("empty trailing still counts")
        << QStringLiteral(":irc.example.net 332 me #c :")
        << message(srv, srv, QStringLiteral("332"), {QStringLiteral("me"), QStringLiteral("#c")},
                   {}, true);
    // The first " :" decides; the second one, before "b", is part of the text.
    QTest::newRow("trailing keeps later colons")
        << QStringLiteral(":a!b@c PRIVMSG #c :see: a :b")
        << message(QStringLiteral("a!b@c"), QStringLiteral("a"), QStringLiteral("PRIVMSG"),
                   {QStringLiteral("#c")}, QStringLiteral("see: a :b"), true);
    // Exactly one colon is taken off, so "::)" leaves ":)".
    QTest::newRow("trailing starting with colon")
        << QStringLiteral(":a!b@c PRIVMSG #c ::)")
        << message(QStringLiteral("a!b@c"), QStringLiteral("a"), QStringLiteral("PRIVMSG"),
                   {QStringLiteral("#c")}, QStringLiteral(":)"), true);
    // The tokenizer reports the line as written. Reading "hi" as the message text is left to the
    // parser, as its row "privmsg bare text" shows.
    QTest::newRow("bare last parameter is not lifted here")
        << QStringLiteral(":a!b@c PRIVMSG #c hi")
        << message(QStringLiteral("a!b@c"), QStringLiteral("a"), QStringLiteral("PRIVMSG"),
                   {QStringLiteral("#c"), QStringLiteral("hi")}, {}, false);
    // Each single space separates, so the gap between two spaces counts as an empty parameter and
    // "#c" moves to second place.
    QTest::newRow("two spaces give an empty parameter")
        << QStringLiteral(":a!b@c PRIVMSG  #c :x")
        << message(QStringLiteral("a!b@c"), QStringLiteral("a"), QStringLiteral("PRIVMSG"),
                   {QString(), QStringLiteral("#c")}, QStringLiteral("x"), true);
    // The same rule applied to the command: it comes out empty and "001" slips into the
    // parameters. The message is still valid, so the parser has to cope with an empty command.
    QTest::newRow("two spaces after prefix give an empty command")
        << QStringLiteral(":irc.example.net  001 me :x")
        << message(srv, srv, QString(), {QStringLiteral("001"), QStringLiteral("me")},
                   QStringLiteral("x"), true);
    QTest::newRow("prefix and command only")
        << QStringLiteral(":a!b@c QUIT")
        << message(QStringLiteral("a!b@c"), QStringLiteral("a"), QStringLiteral("QUIT"), {}, {},
                   false);
    // Trimming comes before the search for a prefix, or the leading blanks would hide its colon.
    // It also removes the "\r" at the end.
    QTest::newRow("surrounding white space trimmed")
        << QStringLiteral("  \t:a!b@c PART #c :bye  \r")
        << message(QStringLiteral("a!b@c"), QStringLiteral("a"), QStringLiteral("PART"),
                   {QStringLiteral("#c")}, QStringLiteral("bye"), true);
    // "JOIN\t#c" is one word, so all of it is the command and is upper-cased, channel included.
    QTest::newRow("tab is not a separator")
        << QStringLiteral("JOIN\t#c :x")
        << message({}, {}, QStringLiteral("JOIN\t#C"), {}, QStringLiteral("x"), true);
    QTest::newRow("non-ASCII nick and text")
        << QStringLiteral(":ёжик!u@h PRIVMSG #канал :привет")
        << message(QStringLiteral("ёжик!u@h"), QStringLiteral("ёжик"), QStringLiteral("PRIVMSG"),
                   {QStringLiteral("#канал")}, QStringLiteral("привет"), true);
    // A "!" in first place gives an empty nick, which differs from having no "!" at all, where the
    // whole prefix is the nick.
    QTest::newRow("prefix with empty nick")
        << QStringLiteral(":!u@h NICK x")
        << message(QStringLiteral("!u@h"), QString(), QStringLiteral("NICK"),
                   {QStringLiteral("x")}, {}, false);

    // Pieces() is empty throughout, so an unusable line must leave nothing behind, not even the
    // prefix that was read from ":irc.example.net".
    QTest::newRow("empty line") << QString() << Pieces();
    QTest::newRow("only white space") << QStringLiteral(" \t ") << Pieces();
    QTest::newRow("prefix without command") << QStringLiteral(":irc.example.net") << Pieces();
    // Trimming removes the spaces, which makes this the same case as the row before.
    QTest::newRow("prefix and trailing space only")
        << QStringLiteral(":irc.example.net   ") << Pieces();
    QTest::newRow("lone colon") << QStringLiteral(":") << Pieces();
}

void TestIrcParser::tokenize()
{
    QFETCH(QString, line);
    QFETCH(Pieces, expected);
    QCOMPARE(Pieces::of(IRCMessage::tokenize(line)), expected);
}

// Each row: the lines handed to the parser one after another, the
// notifications they raise in order, and the lines the parser writes.
// The engine is connected as "me" with the alternative "me2" and not yet registered.
void TestIrcParser::parseLine_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QStringList>("written");

    // A row that leaves out the last argument states that the parser writes nothing, and that is
    // checked just like an expected reply.
    const auto row = [](const char *name, const QStringList &lines, const QStringList &events,
                        const QStringList &written = {}) {
        QTest::newRow(name) << lines << events << written;
    };
    const auto s = [](const char *text) { return QString::fromUtf8(text); };

    // PING is answered, PONG ignored.
    row("ping with colon", {s("PING :irc.example.net")}, {}, {s("PONG :irc.example.net")});
    // The reply puts the token after a colon however it came in, so a token with spaces, as two
    // rows below, returns in one piece.
    row("ping bare token", {s("PING 12345")}, {}, {s("PONG :12345")});
    // A missing token does not suppress the answer; it is sent with an empty one.
    row("ping without token", {s("PING")}, {}, {s("PONG :")});
    row("ping token with spaces", {s("PING :a b")}, {}, {s("PONG :a b")});
    row("ping with prefix", {s(":irc.example.net PING :tok")}, {}, {s("PONG :tok")});
    row("ping with prefix, bare token", {s(":irc.example.net PING tok")}, {}, {s("PONG :tok")});
    row("ping in lower case", {s("ping :tok")}, {}, {s("PONG :tok")});
    row("pong", {s("PONG :tok"), s(":irc.example.net PONG irc.example.net :tok")}, {});
    // A lone LF stays inside a line; it must not smuggle a second command out.
    row("ping token with a line break is not echoed", {QStringLiteral("PING :tok\nQUIT :x")},
        {QStringLiteral("errorOccurred(%1)").arg(IRCConnection::refusedLineError())});

    // PRIVMSG
    row("privmsg to channel", {s(":a!u@h PRIVMSG #Chan :hi there")},
        {s("privmsgReceived(a|#Chan|hi there)")});
    // The second argument names the conversation. For a message to the own nick that is the
    // sender, so "me" becomes "a".
    row("privmsg to own nick names the sender", {s(":a!u@h PRIVMSG me :hello")},
        {s("privmsgReceived(a|a|hello)")});
    row("privmsg bare text", {s(":a!u@h PRIVMSG #c hi")}, {s("privmsgReceived(a|#c|hi)")});
    row("privmsg bare private text", {s(":a!u@h PRIVMSG me hi")}, {s("privmsgReceived(a|a|hi)")});
    // Without a colon the first parameter is the target and the last one the text; "hi" in between
    // is dropped.
    row("privmsg too many bare words takes the last", {s(":a!u@h PRIVMSG #c hi there")},
        {s("privmsgReceived(a|#c|there)")});
    row("privmsg text starting with colon", {s(":a!u@h PRIVMSG #c ::)")},
        {s("privmsgReceived(a|#c|:))")});
    // The literals are split after \x01 because a hex escape takes in every hex digit that
    // follows, and the A and C of ACTION are such digits.
    row("privmsg ctcp passes as text", {QStringLiteral(":a!u@h PRIVMSG #c :\x01" "ACTION waves\x01")},
        {QStringLiteral("privmsgReceived(a|#c|\x01" "ACTION waves\x01)")});
    row("privmsg lower case without prefix", {s("privmsg #c :x")}, {s("privmsgReceived(|#c|x)")});
    // The double space makes the target an empty first parameter. It is not a channel, so the
    // sender names the conversation.
    row("privmsg empty target is private", {s(":a!u@h PRIVMSG  #c :hi")},
        {s("privmsgReceived(a|a|hi)")});
    // A message without text raises nothing, whereas an empty TOPIC or PART reason is reported.
    row("privmsg empty text", {s(":a!u@h PRIVMSG #c :")}, {});
    row("privmsg without target", {s(":a!u@h PRIVMSG :hi")}, {});
    // A lone parameter is the target and is not read as text as well.
    row("privmsg target only", {s(":a!u@h PRIVMSG #c")}, {});
    row("privmsg nothing", {s(":a!u@h PRIVMSG")}, {});

    // JOIN
    row("own join as parameter", {s(":me!u@h JOIN #c")}, {s("joinReceived(me|#c)")},
        {s("NAMES #c")});
    // The channel may come as a parameter or as trailing text. A join by the own nick also asks
    // the server for the member list with NAMES.
    row("own join as trailing", {s(":me!u@h JOIN :#c")}, {s("joinReceived(me|#c)")},
        {s("NAMES #c")});
    // With both present the parameter wins, so "Real Name" is not mistaken for the channel.
    row("own extended join", {s(":me!u@h JOIN #c account :Real Name")},
        {s("joinReceived(me|#c)")}, {s("NAMES #c")});
    // No written lines are given, so someone else's join must not send NAMES.
    row("other join", {s(":bob!u@h JOIN #c")}, {s("joinReceived(bob|#c)")});
    // "Me" is not "me": the join is reported but treated as another user's, without NAMES.
    row("join nick compared exactly", {s(":Me!u@h JOIN #c")}, {s("joinReceived(Me|#c)")});
    row("join without channel", {s(":me!u@h JOIN"), s(":me!u@h JOIN :")}, {});
    // The join itself is reported, but the NAMES line would carry the break and so reach the
    // server as two lines. It is refused as a whole.
    row("own join with a line break writes nothing", {QStringLiteral(":me!u@h JOIN #a\nQUIT")},
        {QStringLiteral("joinReceived(me|#a\nQUIT)"),
         QStringLiteral("errorOccurred(%1)").arg(IRCConnection::refusedLineError())});

    // PART, QUIT, KICK
    row("part with reason", {s(":a!u@h PART #c :bye now")}, {s("partReceived(a|#c|bye now)")});
    row("part bare reason", {s(":a!u@h PART #c bye")}, {s("partReceived(a|#c|bye)")});
    row("part without reason", {s(":a!u@h PART #c")}, {s("partReceived(a|#c|)")});
    // The event is raised even when its parts are missing, with empty strings in their places.
    row("part without channel", {s(":a!u@h PART")}, {s("partReceived(a||)")});
    row("quit with reason", {s(":a!u@h QUIT :Quit: leaving")}, {s("quitReceived(a|Quit: leaving)")});
    row("quit bare reason", {s(":a!u@h QUIT bye")}, {s("quitReceived(a|bye)")});
    // A missing reason and an empty one give the same event.
    row("quit without reason", {s(":a!u@h QUIT"), s(":b!u@h QUIT :")},
        {s("quitReceived(a|)"), s("quitReceived(b|)")});
    row("kick with reason", {s(":op!u@h KICK #c bob :flooding")},
        {s("kickReceived(#c|bob|op|flooding)")});
    // The third parameter is the reason here. In the next row there are only two, and "bob" stays
    // the kicked nick instead of being read as a reason.
    row("kick bare reason", {s(":op!u@h KICK #c bob spam")}, {s("kickReceived(#c|bob|op|spam)")});
    row("kick without reason", {s(":op!u@h KICK #c bob")}, {s("kickReceived(#c|bob|op|)")});
    row("kick missing parameters", {s(":op!u@h KICK #c"), s(":op!u@h KICK")},
        {s("kickReceived(#c||op|)"), s("kickReceived(||op|)")});

    // NICK; the engine's own tracking runs first, so ownNickChanged comes before nickChanged.
    row("nick as trailing", {s(":a!u@h NICK :d")}, {s("nickChanged(a|d)")});
    row("nick as parameter", {s(":a!u@h NICK d")}, {s("nickChanged(a|d)")});
    // The last of the three lines ends in blanks that are trimmed away, which leaves the same
    // empty nick as the second.
    row("nick without new nick", {s(":a!u@h NICK"), s(":a!u@h NICK :"), s(":a!u@h NICK :   ")},
        {});
    // The new nick must be in force for the next line: the join by "newme" asks for NAMES, while
    // "me" now counts as someone else.
    row("own nick change becomes the nick in use",
        {s(":me!u@h NICK :newme"), s(":newme!u@h JOIN #c"), s(":me!u@h JOIN #d")},
        {s("ownNickChanged(newme)"), s("nickChanged(me|newme)"), s("joinReceived(newme|#c)"),
         s("joinReceived(me|#d)")},
        {s("NAMES #c")});

    // NAMES
    row("names with prefixes and double space", {s(":srv 353 me = #c :@op +voice  plain")},
        {s("namesList(#c|@op,+voice,plain)")});
    row("names bare single name", {s(":srv 353 me = #c plain")}, {s("namesList(#c|plain)")});
    // With three parameters the last is the channel and is not taken for a name, so both lines
    // give an empty list.
    row("names empty", {s(":srv 353 me = #c :"), s(":srv 353 me = #c")},
        {s("namesList(#c|)"), s("namesList(#c|)")});
    // Two parameters are not enough to tell which one is the channel, so the line is dropped.
    row("names too few parameters", {s(":srv 353 me #c :a b")}, {});
    row("names end", {s(":srv 366 me #c :End of /NAMES list."), s(":srv 366 me")},
        {s("namesListFinished(#c)"), s("namesListFinished()")});

    // LIST
    row("list with totals",
        {s(":srv 321 me Channel :Users  Name"), s(":srv 322 me #a 10 :topic a"),
         s(":srv 322 me #b 5 :"), s(":srv 322 me #c many :x"), s(":srv 323 me :End of /LIST")},
        {s("listStartReceived()"), s("listChannelReceived(#a|10|topic a)"),
         s("listChannelReceived(#b|5|)"), s("listChannelReceived(#c|many|x)"),
         s("listInfoReceived(srv|3|15)"), s("listEndReceived()")});
    row("list bare topic", {s(":srv 322 me #a 5 word")}, {s("listChannelReceived(#a|5|word)")});
    // "-5" is passed on as text and its channel is counted, but it adds no users: 2 channels, 7 +
    // 0 users.
    row("list negative count ignored",
        {s(":srv 321 me"), s(":srv 322 me #a 7 :"), s(":srv 322 me #b -5 :"), s(":srv 323 me")},
        {s("listStartReceived()"), s("listChannelReceived(#a|7|)"),
         s("listChannelReceived(#b|-5|)"), s("listInfoReceived(srv|2|7)"),
         s("listEndReceived()")});
    // 2147483647 twice plus 10 is 4294967304, which a 32-bit sum could not hold.
    row("list totals past 32 bits",
        {s(":srv 321 me"), s(":srv 322 me #a 2147483647 :"), s(":srv 322 me #b 2147483647 :"),
         s(":srv 322 me #c 10 :"), s(":srv 323 me")},
        {s("listStartReceived()"), s("listChannelReceived(#a|2147483647|)"),
         s("listChannelReceived(#b|2147483647|)"), s("listChannelReceived(#c|10|)"),
         s("listInfoReceived(srv|3|4294967304)"), s("listEndReceived()")});
    // The first count is already the largest 64-bit value, so adding 1 must stay there and not
    // wrap to a negative number. The third count does not fit 64 bits, yet its text is passed on
    // unchanged and its channel is counted.
    row("list total saturates",
        {s(":srv 321 me"), s(":srv 322 me #a 9223372036854775807 :"), s(":srv 322 me #b 1 :"),
         s(":srv 322 me #c 99999999999999999999 :"), s(":srv 323 me")},
        {s("listStartReceived()"), s("listChannelReceived(#a|9223372036854775807|)"),
         s("listChannelReceived(#b|1|)"), s("listChannelReceived(#c|99999999999999999999|)"),
         s("listInfoReceived(srv|3|9223372036854775807)"), s("listEndReceived()")});
    // The incomplete reply raises no event and leaves both totals at 0.
    row("list reply with too few parameters is not counted",
        {s(":srv 321 me"), s(":srv 322 me #a"), s(":srv 323 me")},
        {s("listStartReceived()"), s("listInfoReceived(srv|0|0)"), s("listEndReceived()")});
    // The second list reports 1 user and not 11. Its server name is empty because the name comes
    // from the 321 line, which has no prefix this time; the prefix of the 323 line is not used.
    row("list start clears the previous totals",
        {s(":srv 321 me"), s(":srv 322 me #a 10 :"), s(":srv 323 me"), s("321 me"),
         s(":srv 322 me #b 1 :"), s(":srv 323 me")},
        {s("listStartReceived()"), s("listChannelReceived(#a|10|)"),
         s("listInfoReceived(srv|1|10)"), s("listEndReceived()"), s("listStartReceived()"),
         s("listChannelReceived(#b|1|)"), s("listInfoReceived(|1|1)"), s("listEndReceived()")});
    // Without a 321 line there is neither a name nor a total, and the end is still reported.
    row("list end without start", {s(":srv 323 me :End of /LIST")},
        {s("listInfoReceived(|0|0)"), s("listEndReceived()")});

    // Topic
    row("topic", {s(":srv 332 me #c :Welcome to #c")}, {s("topicReceived(#c|Welcome to #c)")});
    row("topic bare", {s(":srv 332 me #c word")}, {s("topicReceived(#c|word)")});
    // A lone "#c" is the channel and does not double as the topic.
    row("topic missing parts", {s(":srv 332 me #c"), s(":srv 332 me")},
        {s("topicReceived(#c|)"), s("topicReceived(|)")});

    // Registration and nick in use
    row("welcome", {s(":srv 001 me :Welcome to the Example IRC Network me!u@h")},
        {s("serverMessage(Connected and registered.)"), s("registered()")});
    // Registration does not depend on the nick in the line, and a second 001 raises both events
    // again.
    row("welcome without parameters", {s(":srv 001"), s(":srv 001 :Welcome")},
        {s("serverMessage(Connected and registered.)"), s("registered()"),
         s("serverMessage(Connected and registered.)"), s("registered()")});
    // The first parameter of 001 is taken as the own nick. ownNickChanged is raised since "mE"
    // differs from "me", and the NAMES request shows that the new spelling is in use.
    row("welcome names the nick in use", {s(":srv 001 mE :Welcome"), s(":mE!u@h JOIN #c")},
        {s("ownNickChanged(mE)"), s("serverMessage(Connected and registered.)"),
         s("registered()"), s("joinReceived(mE|#c)")},
        {s("NAMES #c")});
    // The first refusal leads to the alternative nick, the second to the wanted nick with an
    // underscore. Each step is sent as NICK and raises nickChanged without ownNickChanged.
    row("nick in use before welcome falls back",
        {s(":srv 433 * me :Nickname is already in use"),
         s(":srv 433 * me2 :Nickname is already in use")},
        {s("nickChanged(me|me2)"), s("nickChanged(me2|me_)")}, {s("NICK me2"), s("NICK me_")});
    // Once registered, a taken nick must not trigger the fallback: no NICK is written, and "me"
    // still counts as the own nick in the join that follows.
    row("nick in use after welcome is server text",
        {s(":srv 001 me :Welcome"), s(":srv 433 me taken :Nickname is already in use"),
         s(":me!u@h JOIN #c")},
        {s("serverMessage(Connected and registered.)"), s("registered()"),
         s("serverMessage(:srv 433 me taken :Nickname is already in use)"),
         s("nickChangeRefused(taken)"), s("joinReceived(me|#c)")},
        {s("NAMES #c")});
    row("refused nicks before welcome are server text only",
        {s(":srv 432 * b@d :Erroneous nickname"), s(":srv 437 * me :Nick is temporarily unavailable")},
        {s("serverMessage(:srv 432 * b@d :Erroneous nickname)"),
         s("serverMessage(:srv 437 * me :Nick is temporarily unavailable)")});
    // The second parameter is the refused nick. The server text comes first, then the refusal.
    row("refused nicks after welcome",
        {s(":srv 001 me :Welcome"), s(":srv 432 me b@d :Erroneous nickname"),
         s(":srv 436 me ghost :Nickname collision"), s(":srv 437 me held :Nick is temporarily unavailable")},
        {s("serverMessage(Connected and registered.)"), s("registered()"),
         s("serverMessage(:srv 432 me b@d :Erroneous nickname)"), s("nickChangeRefused(b@d)"),
         s("serverMessage(:srv 436 me ghost :Nickname collision)"), s("nickChangeRefused(ghost)"),
         s("serverMessage(:srv 437 me held :Nick is temporarily unavailable)"), s("nickChangeRefused(held)")});

    // WHOIS
    row("whois user", {s(":srv 311 me bob ~bob host.example * :Bob Smith")},
        {s("whoisUserReceived(bob|~bob|host.example|Bob Smith)")});
    row("whois user bare real name", {s(":srv 311 me bob ~bob host.example * Bob")},
        {s("whoisUserReceived(bob|~bob|host.example|Bob)")});
    // Five parameters end with the "*", which is not mistaken for the real name.
    row("whois user without real name", {s(":srv 311 me bob ~bob host.example *")},
        {s("whoisUserReceived(bob|~bob|host.example|)")});
    // The trailing text does not make up for the missing fifth parameter, so nothing is raised.
    row("whois user too few parameters", {s(":srv 311 me bob ~bob host.example :Bob")}, {});
    row("whois server", {s(":srv 312 me bob irc.example.net :Example server")},
        {s("whoisServerReceived(bob|irc.example.net|Example server)")});
    row("whois server bare info", {s(":srv 312 me bob irc.example.net Example")},
        {s("whoisServerReceived(bob|irc.example.net|Example)")});
    row("whois server too few parameters", {s(":srv 312 me bob :irc.example.net")}, {});
    row("whois operator", {s(":srv 313 me bob :is an IRC operator"), s(":srv 313 me :is")},
        {s("whoisOperatorReceived(bob)")});
    row("whois idle", {s(":srv 317 me bob 42 1700000000 :seconds idle, signon time")},
        {s("whoisIdleReceived(bob|42|1700000000)")});
    // "abc" is no number and 99999999999 does not fit an int; both give 0, and the event is still
    // raised with the sign-on time.
    row("whois idle not a number",
        {s(":srv 317 me bob abc 1700000000 :x"), s(":srv 317 me bob 99999999999 1700000000 :x")},
        {s("whoisIdleReceived(bob|0|1700000000)"), s("whoisIdleReceived(bob|0|1700000000)")});
    // Idle and sign-on time are both required as parameters, and here the second is missing.
    row("whois idle too few parameters", {s(":srv 317 me bob 42 :seconds idle")}, {});
    row("whois channels", {s(":srv 319 me bob :@#a +#b #c")},
        {s("whoisChannelsReceived(bob|@#a +#b #c)")});
    row("whois channels bare", {s(":srv 319 me bob #a")}, {s("whoisChannelsReceived(bob|#a)")});
    row("whois channels too few parameters", {s(":srv 319 me :#a")}, {});
    row("whois end", {s(":srv 318 me bob :End of /WHOIS list.")}, {s("whoisEndReceived(bob|bob)")});
    // With no nick in the line the title becomes "Server" and the nick is empty, so the end of a
    // WHOIS is reported even then.
    row("whois end without nick", {s(":srv 318"), s(":srv 318 me :End of /WHOIS list.")},
        {s("whoisEndReceived(Server|)"), s("whoisEndReceived(Server|)")});
    row("whois away", {s(":srv 301 me bob :Gone fishing")}, {s("whoisAwayReceived(bob|Gone fishing)")});
    row("whois away bare", {s(":srv 301 me bob fishing")}, {s("whoisAwayReceived(bob|fishing)")});
    row("whois away too few parameters", {s(":srv 301 me :Gone")}, {});

    // WATCH
    row("watch replies",
        {s(":srv 600 me bob u h 1700000000 :logged online"),
         s(":srv 601 me bob u h 1700000000 :logged offline"),
         s(":srv 602 me bob u h 0 :stopped watching"), s(":srv 603 me :You have 1 entries"),
         s(":srv 604 me bob u h 1700000000 :is online"), s(":srv 605 me bob * * 0 :is offline"),
         s(":srv 606 me bob u h 0 :away")},
        {s("watchStatus(bob|true)"), s("watchStatus(bob|false)"), s("watchStatus(bob|false)"),
         s("serverMessage(:srv 603 me :You have 1 entries)"), s("watchStatus(bob|true)"),
         s("watchStatus(bob|false)"), s("watchStatus(bob|false)")});
    // The rows above have five parameters before the text; with four the reply is ignored, even
    // though the nick is there.
    row("watch too few parameters", {s(":srv 604 me bob u h :is online")}, {});

    // NOTICE and TOPIC from users
    row("notices from users",
        {s(":NickServ!s@services NOTICE me :This nickname is registered"),
         s(":ChanServ!s@services NOTICE #c :[#c] Welcome"), s(":bob!u@h NOTICE me ping"),
         s(":bob!u@h NOTICE me :")},
        {s("noticeReceived(NickServ|NickServ|This nickname is registered)"),
         s("noticeReceived(ChanServ|#c|[#c] Welcome)"), s("noticeReceived(bob|bob|ping)")});
    // Neither sender has a "!" in its prefix, or a prefix at all, and that is what sets these
    // apart from the notices in the row above.
    row("server notices are not users' notices",
        {s(":irc.test NOTICE me :*** Your host"), s("NOTICE AUTH :*** Looking up")}, {});
    // An empty topic is reported, as it stands for a cleared one; a TOPIC without a channel is
    // not.
    row("topic changes",
        {s(":alice!u@h TOPIC #c :new topic"), s(":alice!u@h TOPIC #c :"), s(":alice!u@h TOPIC #c one"),
         s(":alice!u@h TOPIC")},
        {s("topicChanged(alice|#c|new topic)"), s("topicChanged(alice|#c|)"),
         s("topicChanged(alice|#c|one)")});

    // Other numerics are server text; other commands nothing.
    row("other numerics",
        {s(":srv 372 me :- Message of the day"), s("  :srv 375 me :- srv Message of the Day -  "),
         s("421 me FOO :Unknown command"), s(":srv 9lives")},
        {s("serverMessage(:srv 372 me :- Message of the day)"),
         s("serverMessage(:srv 375 me :- srv Message of the Day -)"),
         s("serverMessage(421 me FOO :Unknown command)"), s("serverMessage(:srv 9lives)")});
    // MODE, by the server's mode classes or by the defaults.
    row("channel mode, letters and parameters in order", {s(":op!u@h MODE #chan +ov-v alice bob carol")},
        {s("channelModeChanged(op|#chan|+ov-v alice bob carol|+o[@]alice,+v[+]bob,-v[+]carol)")});
    row("default mode classes",
        {s(":op!u@h MODE #c +bkl-l+imnt x!*@* key 10"), s(":op!u@h MODE #c -k+eI key a!*@* b!*@*")},
        {s("channelModeChanged(op|#c|+bkl-l+imnt x!*@* key 10|+b[]x!*@*,+k[]key,+l[]10,-l[],+i[],+m[],+n[],+t[])"),
         s("channelModeChanged(op|#c|-k+eI key a!*@* b!*@*|-k[]key,+e[]a!*@*,+I[]b!*@*)")});
    // The letters and symbols in force until the server names its own.
    row("every member prefix by default", {s(":op!u@h MODE #c +qaohv a b c d e")},
        {s("channelModeChanged(op|#c|+qaohv a b c d e|+q[~]a,+a[&]b,+o[@]c,+h[%]d,+v[+]e)")});
    // Trailing text counts as the last parameter and joins the mode text without its colon. In the
    // second line it holds the mode letters themselves.
    row("last parameter as trailing", {s(":op!u@h MODE #c +o :bob"), s(":op!u@h MODE #c :+nt")},
        {s("channelModeChanged(op|#c|+o bob|+o[@]bob)"), s("channelModeChanged(op|#c|+nt|+n[],+t[])")});
    // The first o takes "bob" and the second is reported with an empty parameter. The unknown X
    // takes none, so "bob" is left for the o after it.
    row("too few parameters, unknown letters",
        {s(":op!u@h MODE #c +oo bob"), s(":op!u@h MODE #c +Xo bob")},
        {s("channelModeChanged(op|#c|+oo bob|+o[@]bob,+o[@])"),
         s("channelModeChanged(op|#c|+Xo bob|+X[],+o[@]bob)")});
    // Unlike a notice, a mode change counts without a "!" in the prefix; the server name stands as
    // the one who set it.
    row("a server sets a mode", {s(":irc.test MODE #c +o bob")},
        {s("channelModeChanged(irc.test|#c|+o bob|+o[@]bob)")});
    row("own user modes and empty modes are no channel's",
        {s(":me MODE me :+i"), s(":me!u@h MODE me -w"), s(":op!u@h MODE #c"), s(":op!u@h MODE #c :"),
         s("MODE")},
        {});
    // The server's lists replace the defaults. q is now in the third class, so it takes "bob" when
    // set and has no symbol; o takes "carol"; h is in neither list and gets no symbol and no
    // parameter.
    row("005 names the prefixes and mode classes",
        {s(":srv 005 me PREFIX=(ov)@+ CHANMODES=beI,k,lq,imnpst :are supported by this server"),
         s(":op!u@h MODE #c +qoh bob carol")},
        {s("memberPrefixesReceived(ov|@+)"),
         s("serverMessage(:srv 005 me PREFIX=(ov)@+ CHANMODES=beI,k,lq,imnpst :are supported by this server)"),
         s("channelModeChanged(op|#c|+qoh bob carol|+q[]bob,+o[@]carol,+h[])")});
    // Two letters with one symbol cannot be paired, so the token is passed over and the defaults
    // stay, with "%" for h.
    row("005 without a usable prefix token",
        {s(":srv 005 me CHANTYPES=# PREFIX=(ov)@ :are supported"), s(":op!u@h MODE #c +h bob")},
        {s("serverMessage(:srv 005 me CHANTYPES=# PREFIX=(ov)@ :are supported)"),
         s("channelModeChanged(op|#c|+h bob|+h[%]bob)")});
    // An empty value is accepted as "no prefixes", unlike the unpaired one above. o then has no
    // symbol and takes no parameter, though "bob" remains in the mode text.
    row("005 with no prefixes at all", {s(":srv 005 me PREFIX= :are supported"), s(":op!u@h MODE #c +o bob")},
        {s("memberPrefixesReceived(|)"), s("serverMessage(:srv 005 me PREFIX= :are supported)"),
         s("channelModeChanged(op|#c|+o bob|+o[])")});

    // Both event and written lists are empty, so these lines must neither raise a signal nor cause
    // a reply.
    row("ignored commands",
        {s(":srv NOTICE * :*** Looking up your hostname"),
         s(":a!u@h INVITE me :#c"), s(":a!u@h AWAY :gone"),
         s(":srv CAP * LS :multi-prefix"), s("ERROR :Closing link")},
        {});
    // The last two look like a welcome and a message, but the double space after the prefix leaves
    // their command empty, so neither registration nor text may come of them.
    row("malformed lines",
        {QString(), s("   "), s(":"), s(":srv"), s(":srv   "), s(":srv  001 me :x"),
         s(":a!u@h  PRIVMSG #c :x")},
        {});
}

void TestIrcParser::parseLine()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, events);
    QFETCH(QStringList, written);

    // One engine takes all lines of the row, so what an earlier line set is in force for the later
    // ones.
    for (const QString &line : std::as_const(lines))
        IRCParser::parseLine(line, m_engine.get());
    // Copied before the waiting below runs the event loop, so signals raised meanwhile do not
    // count as the parser's.
    const QStringList raised = m_recorder->events;

    // Everything written before the sentinel came from the parser.
    m_engine->sendRaw(Sentinel);
    // The sentinel uses the same connection as the parser's replies, and TCP keeps the order, so
    // once it is here they are too.
    QVERIFY(m_server.waitForLine(Sentinel, m_client));
    // With 2 login lines and one PONG the server holds 4 lines; skipping 2 leaves the PONG and the
    // sentinel.
    QStringList sent = m_server.lines(m_client).mid(m_linesBefore);
    // Drops the sentinel. The list cannot be empty here, because the wait above has confirmed its
    // arrival.
    sent.removeLast();

    // Events are compared first; a mismatch ends the test function, so the written lines are then
    // not looked at.
    QCOMPARE(raised, events);
    QCOMPARE(sent, written);
}

// Supplies a main with a QCoreApplication, whose event loop the sockets and the waits need,
// without asking for a display.
QTEST_GUILESS_MAIN(TestIrcParser)
#include "tst_ircparser.moc"
