#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QStringView>

// A channel's member entries: a nick with at most one mode prefix, as the
// server listed it ("@alice", "+bob", "carol"). Two orders live here: the
// rank order a NAMES reply is shown in, and the plain case-insensitive order
// of whole entries that a JOIN keeps. Nothing here knows of a window.
namespace MemberList {

// "~" 1, "&" 2, "@" 3, "%" 4, "+" 5; any other first character, or none, 6.
int modePrefixRank(QStringView entry);
bool hasModePrefix(QStringView entry);
// Only one character goes: "@+bob" gives "+bob".
QStringView nickOf(QStringView entry);
QString stripModePrefix(const QString& entry);
// "~", "&", "@" and "%" make an operator; "+" (voice) does not.
bool isOperatorEntry(QStringView entry);

// The order at the end of NAMES: rank, then the nick without its prefix, case-insensitively.
bool userListLessThan(const QString& a, const QString& b);
// The JOIN path's order: the whole texts, prefixes included, case-insensitively.
bool nickLessCaseInsensitive(const QString& a, const QString& b);
void sortByRank(QStringList& entries);

// Where `entry` goes in entries kept in the JOIN path's order: the first
// place whose entry does not sort below it.
qsizetype insertionIndex(const QStringList& entries, const QString& entry);
// Whether the entry's nick is `nick` exactly.
bool hasNick(QStringView entry, QStringView nick);
// The first entry whose nick is `nick` exactly; -1 when none.
qsizetype indexOfNick(const QStringList& entries, QStringView nick);
// The entry a nick change renames: one that is `oldNick` exactly, else the
// first whose nick is; -1 when none.
qsizetype indexForRename(const QStringList& entries, const QString& oldNick);
// A removed or renamed entry: where it stood, and its text before.
struct Change
{
    qsizetype index = -1; // -1: no entry had the nick
    QString oldEntry;
};

// The channels, in key order, whose list has an entry with the nick `nick`.
QStringList channelsHolding(const QMap<QString, QStringList>& lists, QStringView nick);

// Takes out the first entry whose nick is `nick` exactly.
Change removeNick(QStringList& entries, QStringView nick);
// Renames, in place, the entry indexForRename finds; it keeps its prefix.
Change renameNick(QStringList& entries, const QString& oldNick, const QString& newNick);

// What the input line completes in a channel: each entry without its
// prefix, then the own nick, each text once, the first staying.
QStringList completionCandidates(const QStringList& entries, const QString& ownNick);

// Whether a channel's list is already in the JOIN path's order. A list
// starts in rank order; the first JOIN sorts it once, later ones insert
// where a binary search finds. A nick change renames in place, which can
// put an entry out of that order: such entries are remembered and put back
// in place at the next JOIN, so the list comes out as a whole sort would
// leave it.
struct JoinOrder
{
    bool sorted = false;
    QStringList displaced;
};

// One step of putting entries back in order: the entry at `index` is taken
// out, or `text` goes in at `index`.
struct Move
{
    bool insert = false;
    qsizetype index = -1;
    QString text;
};

struct Joined
{
    qsizetype index = -1; // where the nick went; -1 when already listed
    // Before the nick went in: the steps that put renamed entries back in
    // order, or, when `resorted`, a sort of the whole list.
    QList<Move> moves;
    bool resorted = false;
};

// A JOIN of someone not yet listed (no entry equal to `nick`, case-insensitively).
Joined addJoined(QStringList& entries, JoinOrder& order, const QString& nick);
// After entries[index] was renamed in place.
void noteRenamed(const QStringList& entries, JoinOrder& order, qsizetype index);

} // namespace MemberList
