// What the input line makes of a typed line: slash commands, pasted chat
// text, and the lines of the away, nick and join dialogs.
//
// An input is the typed text, then (after a 0xFF byte) the current tab.
//
// Oracles, beyond the sanitizers: no action carries a wire line that the
// engine's own check would refuse (so none holds CR, LF or NUL); an action
// that sends has a line to send and one that does not has none; a command
// is one action, and pasted chat text one message per non-empty line.

#include "FuzzSupport.h"
#include "IRCConnection.h"
#include "InputAction.h"
#include "SlashCommand.h"

namespace {

using Kind = InputAction::Kind;

bool sends(Kind kind)
{
    switch (kind) {
    case Kind::Send:
    case Kind::Nick:
    case Kind::List:
    case Kind::Away:
    case Kind::Back:
    case Kind::Whois:
        return true;
    case Kind::Refused:
    case Kind::ServerTabText:
    case Kind::Unknown:
    case Kind::Autojoin:
        return false;
    }
    return false;
}

QByteArray describe(const InputAction &a)
{
    return "kind " + QByteArray::number(int(a.kind)) + ", wire line " + fuzz::visible(a.wireLine) + ", argument "
           + fuzz::visible(a.argument);
}

void checkAction(const InputAction &a, const QString &typed)
{
    const auto report = [&] { return describe(a) + "\ntyped " + fuzz::visible(typed); };
    fuzz::check(IRCConnection::isSendableLine(a.wireLine), "no wire line the engine would refuse", report);
    // An autojoin channel becomes a JOIN line at the next registration.
    fuzz::check(IRCConnection::isSendableLine(a.argument), "no argument the engine would refuse", report);
    fuzz::check(sends(a.kind) == !a.wireLine.isEmpty(), "an action sends exactly when it has a wire line", report);
    fuzz::check(a.echoTab.isEmpty() || a.kind == Kind::Send, "only a sent message is echoed", report);
    fuzz::checkWhole(a.wireLine, "wire line");
    fuzz::checkWhole(a.echoText, "echo");
}

qsizetype chatLines(const QString &text)
{
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    qsizetype count = 0;
    for (const QString &line : lines.split(u'\n')) {
        if (!line.trimmed().isEmpty())
            ++count;
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QString> field = fuzz::fields(data, size, 2);
    const QString &typed = field.at(0);
    const QString tab = field.at(1).isEmpty() ? QStringLiteral("#velmora") : field.at(1);

    const QList<InputAction> actions = InputAction::plan(tab, typed);
    for (const InputAction &a : actions)
        checkAction(a, typed);

    const QString text = typed.trimmed();
    if (text.isEmpty())
        fuzz::check(actions.isEmpty(), "a blank line does nothing");
    else if (text.startsWith(u'/') || tab == QLatin1String("Server"))
        fuzz::check(actions.size() == 1, "a command, or text in Server, is one action");
    else
        fuzz::check(actions.size() == chatLines(text), "one message per non-empty pasted line", [&] {
            return QByteArray::number(actions.size()) + " actions for " + fuzz::visible(typed);
        });

    if (text.startsWith(u'/')) {
        const SlashCommand c = SlashCommand::parse(text);
        for (const QString &arg : c.args)
            fuzz::check(!arg.isEmpty() && !arg.contains(u' '), "an argument is one non-empty word");
        fuzz::check(text.endsWith(c.restAfterFirstSpace) && text.endsWith(c.restAfterSecondSpace)
                        && c.restAfterFirstSpace.endsWith(c.restAfterSecondSpace),
                    "the rests are the line's own tails");
    }

    // The dialogs build their lines here too.
    checkAction(InputAction::away(typed), typed);
    checkAction(InputAction::nick(typed), typed);
    checkAction(InputAction::join(typed), typed);
    checkAction(InputAction::back(), typed);
    return 0;
}
