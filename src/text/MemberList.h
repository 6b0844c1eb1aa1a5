#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVarLengthArray>

#include <vector>

// A channel's member entries: a nick behind its highest mode prefix, as the
// list shows it ("@alice", "+bob", "carol"). The prefix symbols and their
// ranks are the server's (its 005 PREFIX token); until it names them they
// are "~&@%+", highest first. Nothing here knows of a window.
namespace MemberList {

// The symbols a server gives when it names none, highest first.
QString defaultSymbols();

// "~" 1, "&" 2, "@" 3, "%" 4, "+" 5; any other first character, or none, 6.
int modePrefixRank(QStringView entry);
bool hasModePrefix(QStringView entry);
// Only one character goes: "@+bob" gives "+bob".
QStringView nickOf(QStringView entry);
QString stripModePrefix(const QString& entry);
// "~", "&", "@" and "%" make an operator; "+" (voice) does not.
bool isOperatorEntry(QStringView entry);

// The same by a server's own symbols: a symbol's rank is its place in
// `symbols` from 1, an entry without one ranks below them all.
int prefixRank(QStringView entry, QStringView symbols);
QStringView nickOf(QStringView entry, QStringView symbols);
// Every symbol ranked above voice ("+") makes an operator; without a "+"
// among the symbols, every symbol does.
bool isOperatorEntry(QStringView entry, QStringView symbols);

// The list's order: rank, then the nick without its prefix, case-insensitively.
bool userListLessThan(const QString& a, const QString& b);
void sortByRank(QStringList& entries);

// What the input line completes in a channel: each entry without its
// prefix, then the own nick, each text once, the first staying.
QStringList completionCandidates(const QStringList& entries, const QString& ownNick);

} // namespace MemberList

// One channel's members: each nick once, exactly as the server spells it,
// with every prefix the server has given it ("-o" on an op with voice leaves
// "+"), kept in the list's order at every change. A member is found by its
// nick through an index, and its row by a binary search, so no event reads
// the whole list.
class ChannelMembers
{
public:
    // Where one member's entry left and where it went, as rows of the list.
    struct Change
    {
        qsizetype removedAt = -1;  // its row before; -1 when it was not listed
        qsizetype insertedAt = -1; // its row after; -1 when it is no longer listed
        QString oldEntry;
        QString newEntry;

        bool moved() const { return removedAt >= 0 || insertedAt >= 0; }
    };

    explicit ChannelMembers(const QString& symbols = MemberList::defaultSymbols());

    // A NAMES reply: every symbol in front of a name is one of its prefixes
    // ("@+alice"). A nick named twice is one member with the prefixes of both.
    void assign(const QStringList& names);
    // The members again by other symbols: those no longer among them go.
    void setSymbols(const QString& symbols);
    const QString& symbols() const { return m_symbols; }

    qsizetype size() const { return m_order.size(); }
    bool isEmpty() const { return m_order.isEmpty(); }
    QString entry(qsizetype row) const;
    QStringList entries() const;
    QStringList nicks() const;
    bool contains(const QString& nick) const { return m_slotOf.contains(nick); }
    qsizetype rowOf(const QString& nick) const;
    // The first row whose nick is `nick` but for case; -1 when none.
    qsizetype rowOfCaseInsensitive(const QString& nick) const;
    // The member's entry as the list shows it; empty when not listed.
    QString entryOf(const QString& nick) const;
    // All of a member's symbols, highest first.
    QString prefixesOf(const QString& nick) const;

    // A JOIN: the bare nick, unless it is listed, or listed bare but for case.
    Change add(const QString& nick);
    Change remove(const QString& nick);
    // The member keeps its prefixes. Onto a nick already listed, the old one goes.
    Change rename(const QString& oldNick, const QString& newNick);
    // A MODE giving (on) or taking a prefix; symbols not the server's are ignored.
    Change setPrefix(const QString& nick, QChar symbol, bool on);

private:
    struct Member
    {
        QString nick;
        QString prefixes; // highest first
        QString entry;
        int rank = 0;
    };

    // Merges members named twice, then sorts once.
    void rebuild(std::vector<Member> members);
    bool less(quint32 a, quint32 b) const;
    qsizetype rowOfSlot(quint32 slot) const;
    qsizetype insertSlot(quint32 slot);
    quint32 newSlot(Member member);
    void freeSlot(quint32 slot);
    void setPrefixes(Member& member, const QString& prefixes) const;
    QString ordered(const QString& prefixes) const;
    // The members' `text` in the list's order, made again only after a change.
    const QStringList& keptList(QStringList& list, bool& kept, QString Member::*text) const;
    void forgetLists();

    QString m_symbols;
    // Members live in slots; the order and the index name slots, so a row
    // moves four bytes and a rename touches one member.
    std::vector<Member> m_members;
    std::vector<quint32> m_freeSlots;
    QHash<QString, quint32> m_slotOf;
    QList<quint32> m_order;
    // The lists a tab change shows, made once until the members change.
    mutable QStringList m_entries;
    mutable QStringList m_nicks;
    mutable bool m_entriesKept = false;
    mutable bool m_nicksKept = false;
};

// Every channel's members, and for each nick the channels listing it, so a
// QUIT or NICK finds its channels without reading every channel's list.
class MemberLists
{
public:
    using Change = ChannelMembers::Change;

    // The server's symbols, highest first; the lists there are take them too.
    void setPrefixSymbols(const QString& symbols);
    const QString& prefixSymbols() const { return m_symbols; }

    bool isEmpty() const { return m_channels.isEmpty(); }
    bool contains(const QString& channel) const { return m_channels.contains(channel); }
    // Null when the channel has no list.
    const ChannelMembers* find(const QString& channel) const;
    // The channel's entries in the list's order; none when it has no list.
    QStringList value(const QString& channel) const;

    // The channel's list becomes the names of a NAMES reply.
    void insert(const QString& channel, const QStringList& names);
    void remove(const QString& channel);
    // Every list goes, and the symbols are the defaults again.
    void clear();

    // The channels listing the nick exactly, in key order.
    QStringList channelsHolding(const QString& nick) const;

    // A JOIN; the channel's list is made when it has none.
    Change add(const QString& channel, const QString& nick);
    Change remove(const QString& channel, const QString& nick);
    Change rename(const QString& channel, const QString& oldNick, const QString& newNick);
    Change setPrefix(const QString& channel, const QString& nick, QChar symbol, bool on);

private:
    // Most nicks are in a channel or two: their numbers are held in place.
    using ChannelIds = QVarLengthArray<quint32, 2>;

    quint32 idOf(const QString& channel);
    void listIn(const QString& nick, quint32 channel);
    void unlistIn(const QString& nick, quint32 channel);

    QString m_symbols = MemberList::defaultSymbols();
    QMap<QString, ChannelMembers> m_channels;
    QHash<QString, quint32> m_channelIds;
    QStringList m_channelNames; // by number
    QHash<QString, ChannelIds> m_channelsOf;
};
