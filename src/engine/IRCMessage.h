#pragma once

#include <QString>
#include <QStringList>

// One server line split into its pieces, with no knowledge of commands.
//
//   line     = [ ":" prefix " " ] command { " " param } [ " :" trailing ]
//   example  = ":nick!user@host PRIVMSG #chan :hello there"
//
// Single spaces separate fields, so two spaces give an empty parameter.
// The trailing text is not part of `params`.
struct IRCMessage
{
    QString prefix;
    QString nick;      // prefix up to '!', or the whole prefix (a server name)
    QString command;   // upper-cased
    QStringList params;
    QString trailing;
    bool hasTrailing = false;   // a ":" parameter was present, even if empty
    bool valid = false;         // false for an empty line or a prefix with nothing after it

    // Servers may omit the ':' of a one-word last parameter (RFC 1459 2.3.1).
    // For a command whose text sits at `index`, a bare parameter there (or the
    // last one past it) is taken as the trailing text.
    void liftTrailing(int index);

    QString param(int i) const { return i < params.size() ? params.at(i) : QString(); }

    bool operator==(const IRCMessage &o) const
    {
        return prefix == o.prefix && nick == o.nick && command == o.command && params == o.params
            && trailing == o.trailing && hasTrailing == o.hasTrailing && valid == o.valid;
    }

    static IRCMessage tokenize(const QString &line);
};
