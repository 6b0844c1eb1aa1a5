#pragma once

#include <QString>
#include <QStringView>
#include <QVarLengthArray>

// One server line split into its pieces, with no knowledge of commands.
//
//   line     = [ ":" prefix " " ] command { " " param } [ " :" trailing ]
//   example  = ":nick!user@host PRIVMSG #chan :hello there"
//
// Single spaces separate fields, so two spaces give an empty parameter.
// The trailing text is not part of `params`.
//
// The pieces are views into the line given to tokenize(), which must outlive
// the message: a line is cut up on every read, and copying each piece out of
// it would cost more than the rest of the receive path.
struct IRCMessage
{
    QStringView prefix;
    QStringView nick;      // prefix up to '!', or the whole prefix (a server name)
    QStringView command;   // upper-cased
    QVarLengthArray<QStringView, 15> params;
    QStringView trailing;
    bool hasTrailing = false;   // a ":" parameter was present, even if empty
    bool valid = false;         // false for an empty line or a prefix with nothing after it

    // Servers may omit the ':' of a one-word last parameter (RFC 1459 2.3.1).
    // For a command whose text sits at `index`, a bare parameter there (or the
    // last one past it) is taken as the trailing text.
    void liftTrailing(int index);

    QStringView param(int i) const { return i < params.size() ? params.at(i) : QStringView(); }

    static IRCMessage tokenize(const QString &line);

private:
    QString m_upperCommand; // holds `command` when the line's was not upper-case
};
