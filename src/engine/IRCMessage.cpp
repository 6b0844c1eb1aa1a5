#include "IRCMessage.h"

namespace {
const QChar Space(u' ');
}

void IRCMessage::liftTrailing(int index)
{
    if (!hasTrailing && params.size() > index) {
        trailing = params.takeLast();
        hasTrailing = true;
    }
}

IRCMessage IRCMessage::tokenize(const QString &line)
{
    IRCMessage m;
    const QString t = line.trimmed();
    if (t.isEmpty())
        return m;

    qsizetype pos = 0;
    if (t.startsWith(u':')) {
        const qsizetype space = t.indexOf(Space, 1);
        if (space < 0)
            return m;
        m.prefix = t.mid(1, space - 1);
        pos = space + 1;
        const qsizetype bang = m.prefix.indexOf(u'!');
        m.nick = bang < 0 ? m.prefix : m.prefix.left(bang);
    }

    const qsizetype commandEnd = t.indexOf(Space, pos);
    if (commandEnd < 0) {
        m.command = t.mid(pos).toUpper();
        m.valid = true;
        return m;
    }
    m.command = t.mid(pos, commandEnd - pos).toUpper();
    pos = commandEnd + 1;

    while (pos < t.size()) {
        if (t.at(pos) == u':') {
            m.trailing = t.mid(pos + 1);
            m.hasTrailing = true;
            break;
        }
        const qsizetype space = t.indexOf(Space, pos);
        if (space < 0) {
            m.params.append(t.mid(pos));
            break;
        }
        m.params.append(t.mid(pos, space - pos));
        pos = space + 1;
    }
    m.valid = true;
    return m;
}
