#pragma once

#include <QChar>
#include <QString>

// Topics in the tests are written with caret names for the IRC codes:
// ^B bold, ^C colour, ^I italic, ^U underline, ^O plain and ^V reverse.
inline QString ircCodes(QString topic)
{
    topic.replace(QStringLiteral("^B"), QString(QChar(0x02)));
    topic.replace(QStringLiteral("^C"), QString(QChar(0x03)));
    topic.replace(QStringLiteral("^I"), QString(QChar(0x1D)));
    topic.replace(QStringLiteral("^U"), QString(QChar(0x1F)));
    topic.replace(QStringLiteral("^O"), QString(QChar(0x0F)));
    topic.replace(QStringLiteral("^V"), QString(QChar(0x16)));
    return topic;
}
