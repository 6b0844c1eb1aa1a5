// The input line's reading of a submitted line, without a window: the
// command word, its arguments and rests, and what each line asks for.

#include "InputAction.h"
#include "IRCConnection.h"
#include "SlashCommand.h"
#include "TabNames.h"

#include <QTest>

using namespace Qt::StringLiterals;
using Kind = InputAction::Kind;

// Lets the tables below carry an InputAction as a column type. The macro has to stand at global
// scope, outside the namespaces that follow.
Q_DECLARE_METATYPE(InputAction)

namespace {

// Builds the whole expected action, with nothing left out, so a comparison also notices a field
// that was filled by mistake. The two echo parts default to null strings, which stand for a line
// that shows no echo.
InputAction make(Kind kind, const QString& wire, const QString& argument, const QString& source,
                 const QString& echoTab = QString(), const QString& echoText = QString())
{
    InputAction a;
    a.kind = kind;
    a.wireLine = wire;
    a.argument = argument;
    a.source = source;
    a.echoTab = echoTab;
    a.echoText = echoText;
    return a;
}

// For lines that go to the server without an argument or an echo, such as JOIN, PART and whatever
// /raw passes on.
InputAction send(const QString& wire, const QString& source)
{
    return make(Kind::Send, wire, QString(), source);
}

// echoTab: where the echo shows, when it is not the target's own name.
InputAction message(const QString& target, const QString& text, const QString& source,
                    const QString& echo = QString(), const QString& echoTab = QString())
{
    // Both values go into one arg() call, so a "%1" inside the text would not be replaced a second
    // time. The defaults are told apart by isNull() and not isEmpty(): leaving the echo out means
    // the text itself, while an empty string would mean an empty echo.
    return make(Kind::Send, u"PRIVMSG %1 :%2"_s.arg(target, text), QString(), source,
                echoTab.isNull() ? target : echoTab, echo.isNull() ? text : echo);
}

// The word is the long form, so "/j" without a channel is reported as "join". For a lone slash it
// is empty.
InputAction unknown(const QString& word, const QString& source)
{
    return make(Kind::Unknown, QString(), word, source);
}

// A refused line carries nothing to send and no argument; just the source is kept.
InputAction refused(const QString& source)
{
    return make(Kind::Refused, QString(), QString(), source);
}

} // namespace

namespace QTest {
// QCOMPARE picks up this specialization and prints both actions field by field when they differ.
// It has to be declared before the first comparison that uses it.
template <>
char* toString(const InputAction& a)
{
    // QTest frees the returned text with delete[], which is why it is copied with qstrdup(). All
    // six values go into one arg() call, so a percent sign in a typed line can't upset the later
    // fields.
    return qstrdup(QStringLiteral("{kind %1, wire \"%2\", argument \"%3\", echo %4:\"%5\", source \"%6\"}")
                       .arg(QString::number(int(a.kind)), a.wireLine, a.argument, a.echoTab, a.echoText, a.source)
                       .toUtf8()
                       .constData());
}
} // namespace QTest

// The tests go from the inside out: parse() checks how a line is cut up, plan() what one line asks
// for, pastedText() how several lines become several actions, and dialogActions() the makers that
// work without a typed line. The last test doesn't look at what the actions are. It just checks
// that no text with a forbidden character gets through in any of them.
class TestSlashCommand : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void aliasesAreTheTenRows();
    void plan_data();
    void plan();
    void pastedText_data();
    void pastedText();
    void dialogActions_data();
    void dialogActions();
    void noWireLineHoldsALineBreakOrNul_data();
    void noWireLineHoldsALineBreakOrNul();
};

void TestSlashCommand::parse_data()
{
    // A line is read in two ways at once: args is the list of its pieces, and the two rests are
    // the untouched text after the first and the second space. The rests are needed where spacing
    // matters, as in a message.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("rest1");
    QTest::addColumn<QString>("rest2");
    QTest::newRow("slash alone") << u"/"_s << QString() << QStringList() << QString() << QString();
    QTest::newRow("upper case") << u"/JOIN linux"_s << u"join"_s << QStringList{u"linux"_s} << u"linux"_s
                                << QString();
    // The short form is already replaced in the word, so the code that acts on it has to know just
    // the long one.
    QTest::newRow("short form") << u"/j #a #b"_s << u"join"_s << QStringList{u"#a"_s, u"#b"_s} << u"#a #b"_s
                                << u"#b"_s;
    QTest::newRow("short form upper case") << u"/WC bob"_s << u"whois"_s << QStringList{u"bob"_s} << u"bob"_s
                                           << QString();
    QTest::newRow("raw maps to itself") << u"/raw MODE #c +m"_s << u"raw"_s
                                        << QStringList{u"MODE"_s, u"#c"_s, u"+m"_s} << u"MODE #c +m"_s
                                        << u"#c +m"_s;
    QTest::newRow("no short form") << u"/autojoin x"_s << u"autojoin"_s << QStringList{u"x"_s} << u"x"_s
                                   << QString();
    // parse() doesn't judge: an unknown word comes back in lower case with its arguments like any
    // other. Turning it into an unknown command is left to plan().
    QTest::newRow("not a command") << u"/Quit now"_s << u"quit"_s << QStringList{u"now"_s} << u"now"_s
                                   << QString();
    // Arguments drop empty pieces, the rests count them.
    QTest::newRow("two spaces before the target")
        << u"/msg  bob hello"_s << u"msg"_s << QStringList{u"bob"_s, u"hello"_s} << u" bob hello"_s
        << u"bob hello"_s;
    // The word is the first piece that isn't empty, here "m", and so becomes "msg". The rests
    // still count from the space right after the slash, so the first one begins with "m" and the
    // second with "bob".
    QTest::newRow("space after the slash") << u"/ m bob hi there"_s << u"msg"_s
                                           << QStringList{u"bob"_s, u"hi"_s, u"there"_s} << u"m bob hi there"_s
                                           << u"bob hi there"_s;
    // The second space ends the target, and the third belongs to the text, so a message can begin
    // with a blank.
    QTest::newRow("two spaces before the text") << u"/m bob  hi"_s << u"msg"_s
                                                << QStringList{u"bob"_s, u"hi"_s} << u"bob  hi"_s << u" hi"_s;
    // Just the space divides a line. The tab stays inside the word, which then matches no command.
    QTest::newRow("a tab is no separator") << u"/join\t#a"_s << u"join\t#a"_s << QStringList() << QString()
                                           << QString();
}

void TestSlashCommand::parse()
{
    QFETCH(QString, text);
    const SlashCommand command = SlashCommand::parse(text);
    // QTEST fetches the column by its name and compares it with the value, so no QFETCH is needed
    // for the expected parts.
    QTEST(command.word, "word");
    QTEST(command.args, "args");
    QTEST(command.restAfterFirstSpace, "rest1");
    QTEST(command.restAfterSecondSpace, "rest2");
}

void TestSlashCommand::aliasesAreTheTenRows()
{
    // The whole table is compared, so a new short form has to be entered here as well. Long words
    // such as "part" are not in it, as a word without an entry stands for itself.
    const QHash<QString, QString> expected = {
        {u"j"_s, u"join"_s}, {u"l"_s, u"list"_s}, {u"w"_s, u"whois"_s}, {u"n"_s, u"nick"_s},
        {u"p"_s, u"part"_s}, {u"m"_s, u"msg"_s},  {u"a"_s, u"away"_s},  {u"b"_s, u"back"_s},
        {u"wc"_s, u"whois"_s}, {u"raw"_s, u"raw"_s},
    };
    QCOMPARE(SlashCommand::commandAliases(), expected);
}

void TestSlashCommand::plan_data()
{
    // The tab matters for text without a slash, which goes to the tab's target, and for /part,
    // which leaves that target. The other commands here name their target in the line.
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<InputAction>("expected");

    // The line is trimmed before anything else, so the source loses its outer blanks as well as
    // the text.
    QTest::newRow("chat text, trimmed") << u"#chan"_s << u"  hello  "_s
                                        << message(u"#chan"_s, u"hello"_s, u"hello"_s);
    QTest::newRow("chat text in a private tab") << u"bob"_s << u"hi"_s << message(u"bob"_s, u"hi"_s, u"hi"_s);
    // There is nobody to write to in this tab, so the action has no wire line and hands back just
    // the text.
    QTest::newRow("chat text in Server") << u"Server"_s << u"hi"_s
                                         << make(Kind::ServerTabText, QString(), QString(), u"hi"_s);
    QTest::newRow("chat text in List") << u"List"_s << u"hi"_s << message(u"List"_s, u"hi"_s, u"hi"_s);
    // A peer called like a fixed tab: its tab's name is not the nick written to.
    for (const QString& nick : {u"List"_s, u"Server"_s}) {
        // The tab's name and the peer's nick must not be mixed up: the wire line and PART take the
        // nick, while the echo has to name the tab. For other peers the two are the same, as the
        // row for bob shows.
        const QString tab = TabNames::privateTab(nick);
        QTest::addRow("chat text to the peer %s", qPrintable(nick))
            << tab << u"hi"_s << message(nick, u"hi"_s, u"hi"_s, QString(), tab);
        QTest::addRow("message to %s", qPrintable(nick))
            << u"#chan"_s << u"/msg %1 hi"_s.arg(nick)
            << message(nick, u"hi"_s, u"/msg %1 hi"_s.arg(nick), QString(), tab);
        QTest::addRow("part in the tab of %s", qPrintable(nick))
            << tab << u"/part"_s << send(u"PART %1 :Leaving"_s.arg(nick), u"/part"_s);
    }

    QTest::newRow("slash alone") << u"#chan"_s << u"/"_s << unknown(QString(), u"/"_s);
    // The word is in lower case for the lookup, but the source keeps the line as it was typed.
    QTest::newRow("unknown word") << u"#chan"_s << u"/Quit now"_s << unknown(u"quit"_s, u"/Quit now"_s);

    QTest::newRow("join adds #") << u"Server"_s << u"/JOIN linux"_s << send(u"JOIN #linux"_s, u"/JOIN linux"_s);
    QTest::newRow("join keeps #") << u"Server"_s << u"/join #linux"_s
                                  << send(u"JOIN #linux"_s, u"/join #linux"_s);
    // One channel per command: the second argument is dropped without a complaint.
    QTest::newRow("j takes the first only") << u"Server"_s << u"/j #a #b"_s << send(u"JOIN #a"_s, u"/j #a #b"_s);
    QTest::newRow("join alone") << u"Server"_s << u"/join"_s << unknown(u"join"_s, u"/join"_s);
    QTest::newRow("j alone") << u"Server"_s << u"/j"_s << unknown(u"join"_s, u"/j"_s);

    // The reason is fixed, and what follows the command is ignored.
    QTest::newRow("part leaves the tab") << u"#chan"_s << u"/part something"_s
                                         << send(u"PART #chan :Leaving"_s, u"/part something"_s);
    QTest::newRow("p in Server") << u"Server"_s << u"/p"_s << send(u"PART Server :Leaving"_s, u"/p"_s);
    QTest::newRow("part in a private tab") << u"bob"_s << u"/part"_s << send(u"PART bob :Leaving"_s, u"/part"_s);

    QTest::newRow("nick") << u"#chan"_s << u"/nick other"_s
                          << make(Kind::Nick, u"NICK other"_s, u"other"_s, u"/nick other"_s);
    QTest::newRow("n") << u"#chan"_s << u"/n other more"_s
                       << make(Kind::Nick, u"NICK other"_s, u"other"_s, u"/n other more"_s);
    QTest::newRow("nick alone") << u"#chan"_s << u"/nick"_s << unknown(u"nick"_s, u"/nick"_s);

    QTest::newRow("m") << u"#chan"_s << u"/m bob hello there"_s
                       << message(u"bob"_s, u"hello there"_s, u"/m bob hello there"_s);
    QTest::newRow("msg to a channel") << u"Server"_s << u"/msg #c hi"_s
                                      << message(u"#c"_s, u"hi"_s, u"/msg #c hi"_s);
    // A target without a text is treated like a word that isn't known, and nothing is sent. The
    // same goes for the other commands that lack what they need.
    QTest::newRow("msg without text") << u"#chan"_s << u"/msg bob"_s << unknown(u"msg"_s, u"/msg bob"_s);
    QTest::newRow("m alone") << u"#chan"_s << u"/m"_s << unknown(u"msg"_s, u"/m"_s);
    QTest::newRow("msg, two spaces before the target")
        << u"#chan"_s << u"/msg  bob hello"_s << message(u"bob"_s, u"bob hello"_s, u"/msg  bob hello"_s);

    QTest::newRow("raw") << u"#chan"_s << u"/raw MODE #chan +m"_s
                         << send(u"MODE #chan +m"_s, u"/raw MODE #chan +m"_s);
    // The text comes from the rest after the first space and not from joined arguments, which
    // would turn the two spaces into one.
    QTest::newRow("raw keeps inner spaces") << u"#chan"_s << u"/RAW PRIVMSG #c :a  b"_s
                                            << send(u"PRIVMSG #c :a  b"_s, u"/RAW PRIVMSG #c :a  b"_s);
    QTest::newRow("raw alone") << u"#chan"_s << u"/raw"_s << unknown(u"raw"_s, u"/raw"_s);

    QTest::newRow("list") << u"#chan"_s << u"/list"_s << make(Kind::List, u"LIST"_s, QString(), u"/list"_s);
    QTest::newRow("l ignores arguments") << u"#chan"_s << u"/l >10"_s
                                         << make(Kind::List, u"LIST"_s, QString(), u"/l >10"_s);

    // AWAY without a text means to be back, so a missing reason has to be filled in; an empty one
    // would do the opposite of what was asked.
    QTest::newRow("away alone") << u"#chan"_s << u"/away"_s
                                << make(Kind::Away, u"AWAY :Away"_s, u"Away"_s, u"/away"_s);
    // The blanks around the reason go, the two inside it stay. The source has lost its last blank
    // to the trimming of the whole line, but keeps the three after the command.
    QTest::newRow("a with a reason") << u"#chan"_s << u"/a   out  to lunch "_s
                                     << make(Kind::Away, u"AWAY :out  to lunch"_s, u"out  to lunch"_s,
                                             u"/a   out  to lunch"_s);
    // The same wire word as for going away, but without a text, which ends the away state.
    QTest::newRow("back") << u"#chan"_s << u"/back now"_s << make(Kind::Back, u"AWAY"_s, QString(), u"/back now"_s);
    QTest::newRow("b") << u"#chan"_s << u"/b"_s << make(Kind::Back, u"AWAY"_s, QString(), u"/b"_s);

    QTest::newRow("whois") << u"#chan"_s << u"/whois bob"_s
                           << make(Kind::Whois, u"WHOIS bob"_s, u"bob"_s, u"/whois bob"_s);
    QTest::newRow("w") << u"#chan"_s << u"/w bob"_s << make(Kind::Whois, u"WHOIS bob"_s, u"bob"_s, u"/w bob"_s);
    QTest::newRow("wc") << u"#chan"_s << u"/wc bob"_s << make(Kind::Whois, u"WHOIS bob"_s, u"bob"_s, u"/wc bob"_s);
    QTest::newRow("whois alone") << u"#chan"_s << u"/w"_s << unknown(u"whois"_s, u"/w"_s);

    // Nothing is sent for this one, so the channel travels in the argument, with "#" added where
    // it is missing.
    QTest::newRow("autojoin adds #") << u"#chan"_s << u"/autojoin linux"_s
                                     << make(Kind::Autojoin, QString(), u"#linux"_s, u"/autojoin linux"_s);
    QTest::newRow("autojoin keeps case") << u"#chan"_s << u"/autojoin #Linux"_s
                                         << make(Kind::Autojoin, QString(), u"#Linux"_s, u"/autojoin #Linux"_s);
    QTest::newRow("autojoin alone") << u"#chan"_s << u"/autojoin"_s << unknown(u"autojoin"_s, u"/autojoin"_s);

    // A message to NickServ that carries a password shows a mask in its echo; the wire line is the user's.
    QTest::newRow("identify") << u"#chan"_s << u"/msg NickServ IDENTIFY secret"_s
                              << message(u"NickServ"_s, u"IDENTIFY secret"_s, u"/msg NickServ IDENTIFY secret"_s,
                                         u"IDENTIFY ********"_s);
    // All that follows the command word becomes one mask of fixed length, so neither the account
    // nor the number of words shows. The service's name and the command are matched without regard
    // to case, and the echo keeps the spelling that was typed.
    QTest::newRow("identify, account and password")
        << u"#chan"_s << u"/m nickserv identify me secret"_s
        << message(u"nickserv"_s, u"identify me secret"_s, u"/m nickserv identify me secret"_s,
                   u"identify ********"_s);
    QTest::newRow("register") << u"#chan"_s << u"/msg NICKSERV Register pw me@example.org"_s
                              << message(u"NICKSERV"_s, u"Register pw me@example.org"_s,
                                         u"/msg NICKSERV Register pw me@example.org"_s, u"Register ********"_s);
    // The blank before the word must not hide it from the check; it stays in the echo in front of
    // the word.
    QTest::newRow("identify after a blank")
        << u"#chan"_s << u"/msg NickServ  IDENTIFY secret"_s
        << message(u"NickServ"_s, u" IDENTIFY secret"_s, u"/msg NickServ  IDENTIFY secret"_s,
                   u" IDENTIFY ********"_s);
    // The word ends at the colon, and a space followed by the mask takes the place of all the
    // rest. The tab in the next row is handled the same way.
    QTest::newRow("identify with a colon") << u"#chan"_s << u"/msg NickServ identify:secret"_s
                                           << message(u"NickServ"_s, u"identify:secret"_s,
                                                      u"/msg NickServ identify:secret"_s, u"identify ********"_s);
    QTest::newRow("identify with a tab") << u"#chan"_s << u"/msg NickServ identify\tsecret"_s
                                         << message(u"NickServ"_s, u"identify\tsecret"_s,
                                                    u"/msg NickServ identify\tsecret"_s, u"identify ********"_s);
    // The part before the "@" decides who is written to.
    QTest::newRow("identify to a full address")
        << u"#chan"_s << u"/msg NickServ@services.example IDENTIFY secret"_s
        << message(u"NickServ@services.example"_s, u"IDENTIFY secret"_s,
                   u"/msg NickServ@services.example IDENTIFY secret"_s, u"IDENTIFY ********"_s);
    // Text typed straight into the service's tab takes another way than /msg and has to be masked
    // as well.
    QTest::newRow("typed in the NickServ tab") << u"NickServ"_s << u"identify secret"_s
                                               << message(u"NickServ"_s, u"identify secret"_s,
                                                          u"identify secret"_s, u"identify ********"_s);
    QTest::newRow("other NickServ command") << u"#chan"_s << u"/msg NickServ INFO bob"_s
                                            << message(u"NickServ"_s, u"INFO bob"_s, u"/msg NickServ INFO bob"_s);
    // With nothing after the word there is nothing to hide, and the echo shows the text unchanged.
    QTest::newRow("identify without a password")
        << u"#chan"_s << u"/msg NickServ IDENTIFY"_s
        << message(u"NickServ"_s, u"IDENTIFY"_s, u"/msg NickServ IDENTIFY"_s);
    QTest::newRow("identify to someone else") << u"#chan"_s << u"/msg bob IDENTIFY secret"_s
                                              << message(u"bob"_s, u"IDENTIFY secret"_s,
                                                         u"/msg bob IDENTIFY secret"_s);
    // "identifying" merely begins with the command word. The check takes whole words, so a normal
    // sentence isn't masked.
    QTest::newRow("a longer word") << u"NickServ"_s << u"identifying myself"_s
                                   << message(u"NickServ"_s, u"identifying myself"_s, u"identifying myself"_s);

    // A command is one line: one holding a line break or NUL is refused whole.
    QTest::newRow("command with a line break") << u"#chan"_s << u"/raw PRIVMSG #c :a\nQUIT"_s
                                               << refused(u"/raw PRIVMSG #c :a\nQUIT"_s);
    QTest::newRow("unknown command with a break") << u"#chan"_s << u"/part\r\nfoo"_s
                                                  << refused(u"/part\r\nfoo"_s);
    // The literal knows its own length, so the NUL stays inside the string instead of ending it.
    // The "b" after it is no octal digit and so isn't taken into the escape.
    QTest::newRow("away with NUL") << u"#chan"_s << u"/away a\0b"_s << refused(u"/away a\0b"_s);
    QTest::newRow("chat text with NUL") << u"#chan"_s << u"a\0b"_s << refused(u"a\0b"_s);
}

void TestSlashCommand::plan()
{
    QFETCH(QString, tab);
    QFETCH(QString, typed);
    QFETCH(InputAction, expected);
    const QList<InputAction> actions = InputAction::plan(tab, typed);
    // The size has to be checked first: QCOMPARE leaves the function when it fails, and
    // constFirst() must not be called on an empty list.
    QCOMPARE(actions.size(), 1);
    QCOMPARE(actions.constFirst(), expected);
}

void TestSlashCommand::pastedText_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<InputAction>>("expected");
    // Blanks and line breaks alone ask for nothing, and the result is an empty list, not a
    // refusal.
    QTest::newRow("blank") << u"#c"_s << u"  \n \r\n"_s << QList<InputAction>();
    // LF, CR LF and a lone CR each end a line, and each line is trimmed by itself: "  two "
    // becomes "two". The empty pieces between the breaks would otherwise be sent as empty
    // messages.
    QTest::newRow("lines in order, empty ones skipped")
        << u"#c"_s << u"\none\n\n  two \r\nthree\rfour\n"_s
        << QList<InputAction>{message(u"#c"_s, u"one"_s, u"one"_s), message(u"#c"_s, u"two"_s, u"two"_s),
                              message(u"#c"_s, u"three"_s, u"three"_s), message(u"#c"_s, u"four"_s, u"four"_s)};
    // Whether the input is a command is decided by its very beginning. A slash further down is
    // plain text, so pasting can't run a command from the middle of a text.
    QTest::newRow("a later command is a message")
        << u"#c"_s << u"look:\n/raw QUIT"_s
        << QList<InputAction>{message(u"#c"_s, u"look:"_s, u"look:"_s),
                              message(u"#c"_s, u"/raw QUIT"_s, u"/raw QUIT"_s)};
    // Within chat text the NUL costs just its own line. The lines around it are sent, and the
    // refusal keeps its place in the order.
    QTest::newRow("a NUL line among others")
        << u"#c"_s << u"one\nt\0o\nthree"_s
        << QList<InputAction>{message(u"#c"_s, u"one"_s, u"one"_s), refused(u"t\0o"_s),
                              message(u"#c"_s, u"three"_s, u"three"_s)};
    // The tab is looked at before the text is split, so the user gets one answer and not one per
    // line.
    QTest::newRow("in Server, one refusal")
        << u"Server"_s << u"one\ntwo"_s
        << QList<InputAction>{make(Kind::ServerTabText, QString(), QString(), u"one\ntwo"_s)};
}

void TestSlashCommand::pastedText()
{
    QFETCH(QString, tab);
    QFETCH(QString, typed);
    QFETCH(QList<InputAction>, expected);
    QCOMPARE(InputAction::plan(tab, typed), expected);
}

void TestSlashCommand::dialogActions_data()
{
    // The column holds finished actions: the makers are called while the table is built. Their
    // source is empty, as no line was typed.
    QTest::addColumn<InputAction>("action");
    QTest::addColumn<InputAction>("expected");
    QTest::newRow("away, prefilled") << InputAction::away(u"Away"_s)
                                     << make(Kind::Away, u"AWAY :Away"_s, u"Away"_s, QString());
    // A cleared field gives the same action as the prefilled one, as /away without a reason does.
    QTest::newRow("away, cleared") << InputAction::away(QString())
                                   << make(Kind::Away, u"AWAY :Away"_s, u"Away"_s, QString());
    QTest::newRow("away, blanks") << InputAction::away(u" lunch "_s)
                                  << make(Kind::Away, u"AWAY :lunch"_s, u"lunch"_s, QString());
    // A field holds one value and is not split like pasted text, so a break in it refuses the
    // whole action.
    QTest::newRow("away, two lines") << InputAction::away(u"a\nb"_s) << refused(QString());
    QTest::newRow("nick") << InputAction::nick(u"other"_s)
                          << make(Kind::Nick, u"NICK other"_s, u"other"_s, QString());
    QTest::newRow("nick with CR") << InputAction::nick(u"a\rQUIT"_s) << refused(QString());
    QTest::newRow("join adds #") << InputAction::join(u"linux"_s) << send(u"JOIN #linux"_s, QString());
    QTest::newRow("join, not trimmed") << InputAction::join(u" #linux"_s) << send(u"JOIN # #linux"_s, QString());
    QTest::newRow("join with LF") << InputAction::join(u"#a\n#b"_s) << refused(QString());
}

void TestSlashCommand::dialogActions()
{
    QFETCH(InputAction, action);
    QTEST(action, "expected");
}

// Every position of a forbidden character in every kind of line.
void TestSlashCommand::noWireLineHoldsALineBreakOrNul_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("typed");
    // One line for each way through plan(), among them plain chat and the masked message, whose
    // echo is built separately from its wire line.
    const QStringList lines = {u"/join #a"_s,  u"/part x"_s,      u"/nick bob"_s, u"/msg bob hi there"_s,
                               u"/raw MODE"_s, u"/away gone"_s,   u"/whois bob"_s, u"/autojoin #a"_s,
                               u"hello you"_s, u"/msg NickServ IDENTIFY pw"_s};
    for (const QString& line : lines) {
        for (const QChar bad : {QChar(u'\r'), QChar(u'\n'), QChar(u'\0')}) {
            // The end is included, so the character is also tried behind the last one. "/join #a"
            // has eight characters and thus nine places, which makes 27 rows with the three
            // characters.
            for (qsizetype at = 0; at <= line.size(); ++at) {
                QString typed = line;
                typed.insert(at, bad);
                // The row's name gives the character as a code, since a break or a NUL would spoil
                // the name itself.
                QTest::addRow("%s, U+%04X at %d", qPrintable(line), bad.unicode(), int(at)) << u"#c"_s << typed;
            }
        }
    }
}

void TestSlashCommand::noWireLineHoldsALineBreakOrNul()
{
    QFETCH(QString, tab);
    QFETCH(QString, typed);
    const QList<InputAction> actions = InputAction::plan(tab, typed);
    // How many actions come out depends on the place of the character, so the loop takes them all.
    // A refused one passes with its empty fields. The source is left out on purpose of this check,
    // as it repeats the typed line with the character in it.
    for (const InputAction& action : actions) {
        QVERIFY2(IRCConnection::isSendableLine(action.wireLine), qPrintable(action.wireLine));
        // The argument needs its own check, because an action such as autojoin has no wire line
        // and passes its channel on just here.
        QVERIFY(IRCConnection::isSendableLine(action.argument));
        QVERIFY(IRCConnection::isSendableLine(action.echoText));
    }
}

// Starts the tests with a QCoreApplication, so no display is needed. The include below brings in
// the code moc makes for a Q_OBJECT class that is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestSlashCommand)
#include "tst_slashcommand.moc"
