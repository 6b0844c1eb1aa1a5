#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// A typed command line as the input line reads it. The arguments are the
// pieces after the command word, the text split at single spaces with empty
// pieces dropped; the rests count every space, so "/msg  bob hi" has the
// argument "bob" but the rest after its second space is "bob hi".
struct SlashCommand
{
    QString word; // lower case, a short form replaced by its full command
    QStringList args;
    QString restAfterFirstSpace;
    QString restAfterSecondSpace;

    // text: the trimmed line, "/" included.
    static SlashCommand parse(const QString& text);

    // Short form to full command; the full commands themselves are not rows.
    static const QHash<QString, QString>& commandAliases();
};
