/*
 * Cuts one line into prefix, command, parameters and trailing text in a single pass from left to
 * right. liftTrailing() then lets a caller that knows the command take a bare last parameter as
 * its text. The pieces are views, so only a command that needs upper-casing is copied.
 */
#include "IRCMessage.h"

namespace {
const QChar Space(u' ');
}

void IRCMessage::liftTrailing(int index)
{
    // With index 1, "PRIVMSG #c hi" has two parameters, so "hi" becomes the trailing text and "#c"
    // stays.
    if (!hasTrailing && params.size() > index) {
        trailing = params.last();
        params.removeLast();
        hasTrailing = true;
    }
}

IRCMessage IRCMessage::tokenize(const QString &line)
{
    IRCMessage m;
    const QStringView t = QStringView(line).trimmed();
    if (t.isEmpty())
        return m;

    qsizetype pos = 0;
    if (t.startsWith(u':')) {
        const qsizetype space = t.indexOf(Space, 1);
        if (space < 0)
            return m;
        m.prefix = t.sliced(1, space - 1);
        pos = space + 1;
        const qsizetype bang = m.prefix.indexOf(u'!');
        m.nick = bang < 0 ? m.prefix : m.prefix.first(bang);
    }

    const qsizetype commandEnd = t.indexOf(Space, pos);
    m.command = commandEnd < 0 ? t.sliced(pos) : t.sliced(pos, commandEnd - pos);
    for (const QChar c : m.command) {
        if (c.isLower()) {
            m.m_upperCommand = m.command.toString().toUpper();
            // The view points into m_upperCommand's heap buffer, which goes along when the message
            // is returned.
            m.command = m.m_upperCommand;
            break;
        }
    }
    m.valid = true;
    if (commandEnd < 0)
        return m;
    pos = commandEnd + 1;

    while (pos < t.size()) {
        if (t.at(pos) == u':') {
            m.trailing = t.sliced(pos + 1);
            m.hasTrailing = true;
            break;
        }
        const qsizetype space = t.indexOf(Space, pos);
        if (space < 0) {
            m.params.append(t.sliced(pos));
            break;
        }
        m.params.append(t.sliced(pos, space - pos));
        pos = space + 1;
    }
    return m;
}
