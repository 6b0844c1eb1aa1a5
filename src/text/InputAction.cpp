/*
 * Turns what the user typed into a list of actions, each with a kind and, where needed, the line
 * for the server, an argument and a local echo. plan() is the entry point: text starting with "/"
 * goes through command() and gives one action, while other text gives one message per non-blank
 * line. The wire lines are built here but not sent. Nearly all of them pass through action(),
 * where the check on what may be sent sits.
 */
#include "InputAction.h"

#include "IRCConnection.h"

#include "SlashCommand.h"
#include "TabNames.h"

namespace {

// Fills in the result only after both strings pass the check; otherwise the caller gets a
// default-constructed action, without the requested kind.
InputAction action(InputAction::Kind kind, const QString& wireLine, const QString& argument = QString())
{
    InputAction result;
    if (!IRCConnection::isSendableLine(wireLine) || !IRCConnection::isSendableLine(argument))
        return result;
    result.kind = kind;
    result.wireLine = wireLine;
    result.argument = argument;
    return result;
}

InputAction unknown(const QString& word)
{
    return action(InputAction::Kind::Unknown, QString(), word);
}

InputAction message(const QString& target, const QString& text, const QString& echoTab)
{
    InputAction result = action(InputAction::Kind::Send, QStringLiteral("PRIVMSG %1 :%2").arg(target, text));
    // A refused message gets no echo, so nothing is shown as said that was not accepted for
    // sending.
    if (result.kind == InputAction::Kind::Send) {
        result.echoTab = echoTab;
        result.echoText = InputAction::echoOf(target, text);
    }
    return result;
}

// A command that lacks the arguments it needs is an unknown one.
InputAction command(const QString& tab, const QString& text)
{
    const SlashCommand c = SlashCommand::parse(text);
    const qsizetype argc = c.args.size();
    const QString& word = c.word;
    if (word == QLatin1String("join") && argc >= 1)
        return InputAction::join(c.args.at(0));
    // Takes no channel from the arguments: it acts on the tab the command was typed in.
    if (word == QLatin1String("part"))
        return action(InputAction::Kind::Send, QStringLiteral("PART %1 :Leaving").arg(TabNames::peerOf(tab)));
    if (word == QLatin1String("nick") && argc >= 1)
        return InputAction::nick(c.args.at(0));
    // The text comes from the rest of the line, because args.at(1) would hold just its first word.
    if (word == QLatin1String("msg") && argc >= 2)
        return message(c.args.at(0), c.restAfterSecondSpace, TabNames::privateTab(c.args.at(0)));
    if (word == QLatin1String("raw") && argc >= 1)
        return action(InputAction::Kind::Send, c.restAfterFirstSpace);
    if (word == QLatin1String("list"))
        return action(InputAction::Kind::List, QStringLiteral("LIST"));
    if (word == QLatin1String("away"))
        return InputAction::away(c.restAfterFirstSpace);
    if (word == QLatin1String("back"))
        return InputAction::back();
    if (word == QLatin1String("whois") && argc >= 1)
        return action(InputAction::Kind::Whois, QStringLiteral("WHOIS ") + c.args.at(0), c.args.at(0));
    // Has no wire line; the channel travels in the argument.
    if (word == QLatin1String("autojoin") && argc >= 1)
        return action(InputAction::Kind::Autojoin, QString(), TabNames::withHash(c.args.at(0)));
    return unknown(word);
}

QStringList pastedLines(const QString& text)
{
    QString lines = text;
    // The pair goes first: "a\r\nb\rc" gives a, b, c, whereas replacing "\r" first would leave an
    // empty line between a and b.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    return lines.split(u'\n');
}

bool isPasswordCommand(const QString& word)
{
    return word.compare(QLatin1String("IDENTIFY"), Qt::CaseInsensitive) == 0
           || word.compare(QLatin1String("REGISTER"), Qt::CaseInsensitive) == 0;
}

} // namespace

// Blank input gives an empty list. Each action returned carries the trimmed text it came from in
// `source`, also when it was refused.
QList<InputAction> InputAction::plan(const QString& tab, const QString& typed)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return {};
    QList<InputAction> actions;
    if (text.startsWith(u'/')) {
        // The whole text is checked before it is parsed, so a command that fails the check never
        // reaches command().
        actions.append(IRCConnection::isSendableLine(text) ? command(tab, text) : InputAction());
        actions.last().source = text;
        return actions;
    }
    // This tab has no peer to talk to, so plain text becomes a single ServerTabText action.
    if (tab == TabNames::server()) {
        InputAction refused;
        refused.kind = Kind::ServerTabText;
        refused.source = text;
        return {refused};
    }
    const QStringList lines = pastedLines(text);
    for (const QString& line : lines) {
        const QString chat = line.trimmed();
        if (chat.isEmpty())
            continue;
        // Pasted lines are judged one by one: a line that is refused does not hold back the
        // others.
        actions.append(message(TabNames::peerOf(tab), chat, tab));
        actions.last().source = chat;
    }
    return actions;
}

InputAction InputAction::away(const QString& reason)
{
    const QString trimmed = reason.trimmed();
    // The server reads AWAY without a text as a return, which is what back() sends, so an empty
    // reason becomes "Away".
    const QString given = trimmed.isEmpty() ? QStringLiteral("Away") : trimmed;
    return action(Kind::Away, QStringLiteral("AWAY :") + given, given);
}

InputAction InputAction::back()
{
    return action(Kind::Back, QStringLiteral("AWAY"));
}

InputAction InputAction::nick(const QString& nick)
{
    return action(Kind::Nick, QStringLiteral("NICK ") + nick, nick);
}

InputAction InputAction::join(const QString& channel)
{
    return action(Kind::Send, QStringLiteral("JOIN ") + TabNames::withHash(channel));
}

// The command word is the run of letters after any leading blanks, so
// "identify:secret" and "IDENTIFY\tsecret" are masked as well.
QString InputAction::echoOf(const QString& target, const QString& text)
{
    // Cuts a target such as "NickServ@host" down to the part before the "@".
    const QString nick = target.section(u'@', 0, 0);
    if (nick.compare(QLatin1String("NickServ"), Qt::CaseInsensitive) != 0)
        return text;
    qsizetype start = 0;
    while (start < text.size() && text.at(start).isSpace())
        ++start;
    qsizetype end = start;
    while (end < text.size() && text.at(end).isLetter())
        ++end;
    // The command word alone, with nothing but blanks after it, has nothing to mask and is shown
    // as typed.
    if (!isPasswordCommand(text.mid(start, end - start)) || text.mid(end).trimmed().isEmpty())
        return text;
    // "identify:secret" stops at 8, the end of the letters, and is shown as "identify ********".
    // The number of stars is fixed, so it does not tell the length of the password.
    return text.left(end) + QStringLiteral(" ********");
}

bool InputAction::operator==(const InputAction& other) const
{
    return kind == other.kind && wireLine == other.wireLine && argument == other.argument
           && echoTab == other.echoTab && echoText == other.echoText && source == other.source;
}
