/*
 * Splits a typed line into a command word, its arguments and two unsplit remainders, replacing a
 * short word through a fixed table.
 */
#include "SlashCommand.h"

SlashCommand SlashCommand::parse(const QString& text)
{
    SlashCommand command;
    // For "/" alone there are no pieces, and the word and the arguments come out empty.
    const QStringList pieces = text.mid(1).split(u' ', Qt::SkipEmptyParts);
    const QString word = pieces.value(0).toLower();
    // The word is its own default, so one without a row, such as "join", passes unchanged.
    command.word = commandAliases().value(word, word);
    command.args = pieces.mid(1);

    const qsizetype first = text.indexOf(u' ');
    if (first < 0)
        return command;
    command.restAfterFirstSpace = text.mid(first + 1);
    // "/j #qt" has no second space and leaves the second rest empty; "/j #qt key" gives "key".
    const qsizetype second = text.indexOf(u' ', first + 1);
    if (second >= 0)
        command.restAfterSecondSpace = text.mid(second + 1);
    return command;
}

// Built on the first command and never changed.
const QHash<QString, QString>& SlashCommand::commandAliases()
{
    static const QHash<QString, QString> aliases = {
        {QStringLiteral("j"), QStringLiteral("join")},   {QStringLiteral("l"), QStringLiteral("list")},
        {QStringLiteral("w"), QStringLiteral("whois")},  {QStringLiteral("n"), QStringLiteral("nick")},
        {QStringLiteral("p"), QStringLiteral("part")},   {QStringLiteral("m"), QStringLiteral("msg")},
        {QStringLiteral("a"), QStringLiteral("away")},   {QStringLiteral("b"), QStringLiteral("back")},
        {QStringLiteral("wc"), QStringLiteral("whois")}, {QStringLiteral("raw"), QStringLiteral("raw")},
    };
    return aliases;
}
