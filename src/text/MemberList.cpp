/*
 * Keeps the member list of each channel sorted by rank and then by nick, and tells which channels
 * hold a given nick. The free functions work on entries such as "@bob" against the default
 * symbols. ChannelMembers stores each member in a numbered slot, finds the slot by nick through a
 * map, and holds the display order as a list of slot numbers that is searched by bisection. Its
 * edits return a Change with the rows and entries affected. MemberLists owns one ChannelMembers
 * per channel and updates a nick-to-channels index from those Changes, so edits have to go through
 * it for the two to agree.
 */
#include "MemberList.h"

#include "ChannelModes.h"

#include <algorithm>

namespace {

const QString DefaultSymbols = ChannelModes::defaultPrefixSymbols();
constexpr QChar Voice = u'+';

// QStringView::compare without case, taken by the letter: for two ASCII
// characters folding is lower-casing, and the result is the same. Nicks are
// mostly ASCII; anything else goes to the full comparison. Sorting 50,000
// members compares some 800,000 times.
int caseInsensitiveCompare(QStringView a, QStringView b)
{
    // When one text is the start of the other, the shorter sorts first: "ann" before "anna".
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        // The full comparison may start over from the first character, because everything before
        // this point was equal without case.
        if (x >= 0x80 || y >= 0x80)
            return a.compare(b, Qt::CaseInsensitive);
        if (x >= u'A' && x <= u'Z')
            x += u'a' - u'A';
        if (y >= u'A' && y <= u'Z')
            y += u'a' - u'A';
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// What a sort compares first, kept side by side: the rank and the first
// eight characters, lower-cased and packed into two integers, while they are
// ASCII. Texts scattered over the heap cost a cache miss a comparison; these
// keys decide nearly every one without touching a text. Ties, and texts that
// are not ASCII that far, are compared as texts.
struct SortKey
{
    // Four UTF-16 units go into each integer, the first in the highest bits, so comparing the
    // integers as numbers orders them like the characters. Unused positions stay 0 and sort below
    // every letter.
    quint64 head[2] = {0, 0};
    qsizetype index = 0;
    int rank = 0;
    bool ascii = true;
};

SortKey sortKey(QStringView text, int rank, qsizetype index)
{
    SortKey key;
    key.index = index;
    key.rank = rank;
    const qsizetype length = std::min<qsizetype>(text.size(), 8);
    for (qsizetype i = 0; i < length; ++i) {
        char16_t c = text[i].unicode();
        // The key is left half filled here; the cleared flag makes the sort ignore it and compare
        // the texts.
        if (c >= 0x80) {
            key.ascii = false;
            break;
        }
        if (c >= u'A' && c <= u'Z')
            c += u'a' - u'A';
        // Characters 0 to 3 are shifted by 48, 32, 16 and 0 into head[0], and 4 to 7 likewise into
        // head[1]. "Bob" becomes 0x0062006F00620000 and 0.
        key.head[i / 4] |= quint64(c) << (48 - 16 * (i % 4));
    }
    return key;
}

// The indexes 0..count-1 in rank order, then by text without case; `tie`
// orders what those leave equal.
template<typename TextOf, typename RankOf, typename Tie>
std::vector<SortKey> sortedKeys(qsizetype count, TextOf textOf, RankOf rankOf, Tie tie)
{
    // Sorts small keys instead of the entries themselves. textOf is still called during the sort
    // for ties, so the texts behind it must not move or change until this returns.
    std::vector<SortKey> keys;
    keys.reserve(size_t(count));
    for (qsizetype i = 0; i < count; ++i)
        keys.push_back(sortKey(textOf(i), rankOf(i), i));
    std::sort(keys.begin(), keys.end(), [&](const SortKey& a, const SortKey& b) {
        if (a.rank != b.rank)
            return a.rank < b.rank;
        // Equal heads don't mean equal texts: "nickname1" and "nickname2" share their first eight
        // characters and are decided by the full comparison below.
        if (a.ascii && b.ascii && (a.head[0] != b.head[0] || a.head[1] != b.head[1]))
            return a.head[0] != b.head[0] ? a.head[0] < b.head[0] : a.head[1] < b.head[1];
        const int order = caseInsensitiveCompare(textOf(a.index), textOf(b.index));
        return order != 0 ? order < 0 : tie(a.index, b.index);
    });
    return keys;
}

} // namespace

namespace MemberList {

QString defaultSymbols()
{
    return DefaultSymbols;
}

// A lower number is a higher rank. With the symbols "@+", "@bob" gives 1, "+bob" gives 2 and "bob"
// gives 3; an empty entry ranks with the bare ones.
int prefixRank(QStringView entry, QStringView symbols)
{
    const qsizetype at = entry.isEmpty() ? -1 : symbols.indexOf(entry.front());
    return at < 0 ? int(symbols.size()) + 1 : int(at) + 1;
}

// Takes off one symbol at most, so "@+bob" gives "+bob". The result is a view into the entry and
// lives no longer than its text.
QStringView nickOf(QStringView entry, QStringView symbols)
{
    return !entry.isEmpty() && symbols.contains(entry.front()) ? entry.sliced(1) : entry;
}

// Every symbol placed before "+" counts as operator. With "~&@%+", "+" stands at index 4, so ranks
// 1 to 4 pass and "+bob", rank 5, does not. Without a "+" among the symbols, any symbol passes.
bool isOperatorEntry(QStringView entry, QStringView symbols)
{
    const qsizetype voice = symbols.indexOf(Voice);
    const int lowest = voice < 0 ? int(symbols.size()) : int(voice);
    return prefixRank(entry, symbols) <= lowest;
}

int modePrefixRank(QStringView entry)
{
    return prefixRank(entry, DefaultSymbols);
}

bool hasModePrefix(QStringView entry)
{
    return modePrefixRank(entry) <= DefaultSymbols.size();
}

QStringView nickOf(QStringView entry)
{
    return nickOf(entry, DefaultSymbols);
}

QString stripModePrefix(const QString& entry)
{
    return hasModePrefix(entry) ? entry.mid(1) : entry;
}

bool isOperatorEntry(QStringView entry)
{
    return isOperatorEntry(entry, DefaultSymbols);
}

// Nicks that differ only in case are equivalent here, whereas sortByRank goes on to order them by
// the exact entry.
bool userListLessThan(const QString& a, const QString& b)
{
    const int rankA = modePrefixRank(a);
    const int rankB = modePrefixRank(b);
    if (rankA != rankB)
        return rankA < rankB;
    return caseInsensitiveCompare(nickOf(a), nickOf(b)) < 0;
}

void sortByRank(QStringList& entries)
{
    // The views point into the strings of the list being sorted, which is why the result is
    // collected in a second list and swapped in only at the end.
    const auto textOf = [&entries](qsizetype i) { return nickOf(entries.at(i)); };
    const auto rankOf = [&entries](qsizetype i) { return modePrefixRank(entries.at(i)); };
    const auto tie = [&entries](qsizetype a, qsizetype b) { return entries.at(a) < entries.at(b); };
    const std::vector<SortKey> keys = sortedKeys(entries.size(), textOf, rankOf, tie);
    QStringList sorted;
    sorted.reserve(entries.size());
    for (const SortKey& key : keys)
        sorted.append(entries.at(key.index));
    entries = std::move(sorted);
}

QStringList completionCandidates(const QStringList& entries, const QString& ownNick)
{
    QStringList nicks;
    nicks.reserve(entries.size() + 1);
    for (const QString& entry : entries)
        nicks.append(stripModePrefix(entry));
    // Only the first of equal nicks is kept, so the own nick stays at its sorted place when listed
    // and comes last when it is not.
    nicks.append(ownNick);
    nicks.removeDuplicates();
    return nicks;
}

} // namespace MemberList

ChannelMembers::ChannelMembers(const QString& symbols)
    : m_symbols(symbols)
{
}

// Takes all leading symbols, not just one: "@+bob" becomes the nick "bob" with the prefixes "@+".
// The symbols are kept as they came; rebuild puts them in order.
void ChannelMembers::assign(const QStringList& names)
{
    std::vector<Member> members;
    members.reserve(size_t(names.size()));
    for (const QString& name : names) {
        qsizetype length = 0;
        while (length < name.size() && m_symbols.contains(name.at(length)))
            ++length;
        // Symbols alone name nobody.
        if (length == name.size())
            continue;
        Member member;
        member.nick = length == 0 ? name : name.mid(length);
        member.prefixes = name.left(length);
        members.push_back(std::move(member));
    }
    rebuild(std::move(members));
}

// Going through m_order rather than m_members leaves out freed slots. The new symbols must be in
// place before rebuild, which filters and ranks each member's prefixes by them; a prefix the new
// set lacks is dropped.
void ChannelMembers::setSymbols(const QString& symbols)
{
    std::vector<Member> members;
    members.reserve(size_t(size()));
    for (const quint32 slot : std::as_const(m_order))
        members.push_back(m_members[slot]);
    m_symbols = symbols;
    rebuild(std::move(members));
}

// Starts again with slots numbered from 0 and no gaps. A nick given twice stays one member with
// the prefixes of both: "@bob" and "+bob" end up as "@+".
void ChannelMembers::rebuild(std::vector<Member> members)
{
    m_members.clear();
    m_freeSlots.clear();
    m_slotOf.clear();
    m_order.clear();
    forgetLists();
    m_members.reserve(members.size());
    m_slotOf.reserve(qsizetype(members.size()));
    for (Member& member : members) {
        const auto listed = m_slotOf.constFind(member.nick);
        if (listed != m_slotOf.cend()) {
            Member& first = m_members[*listed];
            setPrefixes(first, first.prefixes + member.prefixes);
            continue;
        }
        // Rank and entry are derived here, before the sort below reads the rank.
        setPrefixes(member, member.prefixes);
        // The slot number is the size before the append, so these two lines cannot change places.
        m_slotOf.insert(member.nick, quint32(m_members.size()));
        m_members.push_back(std::move(member));
    }

    const auto textOf = [this](qsizetype i) { return QStringView(m_members[size_t(i)].nick); };
    const auto rankOf = [this](qsizetype i) { return m_members[size_t(i)].rank; };
    const auto tie = [this](qsizetype a, qsizetype b) { return m_members[size_t(a)].nick < m_members[size_t(b)].nick; };
    // No slot is free after the loop, so the index in a sort key is the slot number itself.
    const std::vector<SortKey> keys = sortedKeys(qsizetype(m_members.size()), textOf, rankOf, tie);
    m_order.reserve(qsizetype(keys.size()));
    for (const SortKey& key : keys)
        m_order.append(quint32(key.index));
}

QString ChannelMembers::entry(qsizetype row) const
{
    return m_members[m_order.at(row)].entry;
}

QStringList ChannelMembers::entries() const
{
    return keptList(m_entries, m_entriesKept, &Member::entry);
}

QStringList ChannelMembers::nicks() const
{
    return keptList(m_nicks, m_nicksKept, &Member::nick);
}

// Fills the list on the first request after a change and hands out the kept one until forgetLists
// is called. The member pointer chooses which text is listed, and rows match m_order.
const QStringList& ChannelMembers::keptList(QStringList& list, bool& kept, QString Member::*text) const
{
    if (!kept) {
        list.clear();
        list.reserve(size());
        for (const quint32 slot : m_order)
            list.append(m_members[slot].*text);
        kept = true;
    }
    return list;
}

// Must follow every change to m_order or to a listed nick or entry; otherwise entries() and
// nicks() go on returning the old texts.
void ChannelMembers::forgetLists()
{
    m_entriesKept = false;
    m_nicksKept = false;
}

qsizetype ChannelMembers::rowOf(const QString& nick) const
{
    const auto slot = m_slotOf.constFind(nick);
    return slot == m_slotOf.cend() ? -1 : rowOfSlot(*slot);
}

// An exact match wins over one that differs in case. Without one, the rows are walked from the
// top, so the highest ranked match is returned, at a cost that grows with the channel.
qsizetype ChannelMembers::rowOfCaseInsensitive(const QString& nick) const
{
    const qsizetype exact = rowOf(nick);
    if (exact >= 0)
        return exact;
    for (qsizetype row = 0; row < size(); ++row) {
        const QString& listed = m_members[m_order.at(row)].nick;
        // Texts of other lengths never compare equal, case or no case.
        if (listed.size() == nick.size() && listed.compare(nick, Qt::CaseInsensitive) == 0)
            return row;
    }
    return -1;
}

QString ChannelMembers::entryOf(const QString& nick) const
{
    const auto slot = m_slotOf.constFind(nick);
    return slot == m_slotOf.cend() ? QString() : m_members[*slot].entry;
}

QString ChannelMembers::prefixesOf(const QString& nick) const
{
    const auto slot = m_slotOf.constFind(nick);
    return slot == m_slotOf.cend() ? QString() : m_members[*slot].prefixes;
}

// A new member starts without prefixes, so its entry is the nick itself. An empty or already
// listed nick gives an empty Change.
ChannelMembers::Change ChannelMembers::add(const QString& nick)
{
    if (nick.isEmpty() || contains(nick))
        return {};
    Member member;
    member.nick = nick;
    setPrefixes(member, QString());
    // The member is stored before its row is known because less() compares slots, not texts. If
    // the nick is then refused, the slot is given back.
    const quint32 slot = newSlot(std::move(member));
    const auto at = std::lower_bound(m_order.cbegin(), m_order.cend(), slot,
                                     [this](quint32 a, quint32 b) { return less(a, b); });
    const qsizetype row = at - m_order.cbegin();
    // Equal but for case sorts next to it; only a bare entry counts.
    const auto sameBare = [&](qsizetype r) {
        const Member& listed = m_members[m_order.at(r)];
        return listed.prefixes.isEmpty() && caseInsensitiveCompare(listed.nick, nick) == 0;
    };
    // Bare nicks equal but for case differ only in the last tie-break, so looking at both
    // neighbours is enough. With "Bob" listed, "bob" would land right after it and is refused;
    // with "@Bob" listed it is accepted.
    if ((row > 0 && sameBare(row - 1)) || (row < size() && sameBare(row))) {
        freeSlot(slot);
        return {};
    }
    m_order.insert(row, slot);
    forgetLists();
    m_slotOf.insert(nick, slot);
    return {-1, row, QString(), nick};
}

ChannelMembers::Change ChannelMembers::remove(const QString& nick)
{
    const auto slot = m_slotOf.find(nick);
    if (slot == m_slotOf.end())
        return {};
    const quint32 taken = *slot;
    // Row and entry are read while the member is still intact: the search needs its rank and nick,
    // and freeSlot blanks both.
    const qsizetype row = rowOfSlot(taken);
    const Change change{row, -1, m_members[taken].entry, QString()};
    m_order.removeAt(row);
    forgetLists();
    m_slotOf.erase(slot);
    freeSlot(taken);
    return change;
}

ChannelMembers::Change ChannelMembers::rename(const QString& oldNick, const QString& newNick)
{
    if (oldNick == newNick || newNick.isEmpty() || !contains(oldNick))
        return {};
    // The new nick is already a member: it keeps its own prefixes and row, and the Change reports
    // a removal only.
    if (contains(newNick))
        return remove(oldNick);
    const quint32 slot = m_slotOf.take(oldNick);
    Change change;
    // The old row has to be found before the nick changes, since the search compares by the nick
    // stored in the slot.
    change.removedAt = rowOfSlot(slot);
    m_order.removeAt(change.removedAt);
    forgetLists();
    Member& member = m_members[slot];
    change.oldEntry = member.entry;
    member.nick = newNick;
    setPrefixes(member, member.prefixes);
    change.newEntry = member.entry;
    m_slotOf.insert(newNick, slot);
    // The row counts in the list without the old entry. Renaming "ann" to "bud" in ann, bob, cat
    // gives removedAt 0 and insertedAt 1.
    change.insertedAt = insertSlot(slot);
    return change;
}

// Only a symbol the server uses, on a listed nick and in a state it doesn't already have, changes
// anything. A hidden change is stored although the Change is empty: "+" given to an "@" member
// shows once "@" is taken away.
ChannelMembers::Change ChannelMembers::setPrefix(const QString& nick, QChar symbol, bool on)
{
    const auto found = m_slotOf.constFind(nick);
    if (symbol.isNull() || !m_symbols.contains(symbol) || found == m_slotOf.cend())
        return {};
    const quint32 slot = *found;
    Member& member = m_members[slot];
    if (member.prefixes.contains(symbol) == on)
        return {};
    QString prefixes = member.prefixes;
    if (on)
        prefixes.append(symbol);
    else
        prefixes.remove(symbol);

    const QString oldEntry = member.entry;
    // Found before setPrefixes, because a new rank in a slot still listed breaks the order that
    // the search depends on.
    const qsizetype oldRow = rowOfSlot(slot);
    setPrefixes(member, prefixes);
    // A prefix below the highest changes neither the entry nor its place.
    if (member.entry == oldEntry)
        return {};
    // The slot leaves the order before insertSlot searches it, so the remaining rows are sorted
    // again by then.
    m_order.removeAt(oldRow);
    forgetLists();
    return {oldRow, insertSlot(slot), oldEntry, member.entry};
}

// Has to give the same order as the sort in rebuild: rank, nick without case, then exact nick. If
// the two differed, searches in a rebuilt list would miss their slots.
bool ChannelMembers::less(quint32 a, quint32 b) const
{
    const Member& x = m_members[a];
    const Member& y = m_members[b];
    if (x.rank != y.rank)
        return x.rank < y.rank;
    const int order = caseInsensitiveCompare(x.nick, y.nick);
    return order != 0 ? order < 0 : x.nick < y.nick;
}

// The order is total (no two members share a nick), so the search lands on the slot itself.
qsizetype ChannelMembers::rowOfSlot(quint32 slot) const
{
    // For a slot not in m_order this gives the row where it belongs, which insertSlot relies on.
    const auto at = std::lower_bound(m_order.cbegin(), m_order.cend(), slot,
                                     [this](quint32 a, quint32 b) { return less(a, b); });
    return at - m_order.cbegin();
}

qsizetype ChannelMembers::insertSlot(quint32 slot)
{
    const qsizetype row = rowOfSlot(slot);
    m_order.insert(row, slot);
    forgetLists();
    return row;
}

// Reuses a freed slot first, so the numbers held in m_order and m_slotOf never need renumbering.
// Appending may move the members in memory; don't hold a Member reference across this call.
quint32 ChannelMembers::newSlot(Member member)
{
    if (m_freeSlots.empty()) {
        m_members.push_back(std::move(member));
        return quint32(m_members.size() - 1);
    }
    const quint32 slot = m_freeSlots.back();
    m_freeSlots.pop_back();
    m_members[slot] = std::move(member);
    return slot;
}

// The slot must already be out of m_order and m_slotOf, since the next newSlot may give it to
// another nick.
void ChannelMembers::freeSlot(quint32 slot)
{
    m_members[slot] = Member();
    m_freeSlots.push_back(slot);
}

// The one place that derives rank and entry, so it must run after a change of nick as well. With
// the symbols "@+", "+@" for bob is stored as "@+", rank 1, entry "@bob".
void ChannelMembers::setPrefixes(Member& member, const QString& prefixes) const
{
    member.prefixes = ordered(prefixes);
    member.rank = MemberList::prefixRank(member.prefixes, m_symbols);
    member.entry = member.prefixes.isEmpty() ? member.nick : member.prefixes.front() + member.nick;
}

// The server's symbols among `prefixes`, each once, highest first.
QString ChannelMembers::ordered(const QString& prefixes) const
{
    QString kept;
    for (const QChar symbol : m_symbols) {
        if (prefixes.contains(symbol))
            kept.append(symbol);
    }
    return kept;
}

// The nicks stay the same, only prefixes and order change, so the nick-to-channels index needs no
// update.
void MemberLists::setPrefixSymbols(const QString& symbols)
{
    m_symbols = symbols;
    for (ChannelMembers& members : m_channels)
        members.setSymbols(symbols);
}

// The pointer leads into m_channels; don't keep it across a change to the lists.
const ChannelMembers* MemberLists::find(const QString& channel) const
{
    const auto members = m_channels.constFind(channel);
    return members == m_channels.cend() ? nullptr : &*members;
}

QStringList MemberLists::value(const QString& channel) const
{
    const ChannelMembers* members = find(channel);
    return members ? members->entries() : QStringList();
}

void MemberLists::insert(const QString& channel, const QStringList& names)
{
    const quint32 id = idOf(channel);
    auto members = m_channels.find(channel);
    if (members == m_channels.end()) {
        members = m_channels.insert(channel, ChannelMembers(m_symbols));
    } else {
        // The index must lose the old nicks before assign replaces them, as nobody could name them
        // afterwards.
        const QStringList before = members->nicks();
        for (const QString& nick : before)
            unlistIn(nick, id);
    }
    members->assign(names);
    // Room for the case that no nick is known yet from another channel.
    m_channelsOf.reserve(m_channelsOf.size() + members->size());
    // Read back from the members, not from names, which still carry symbols and may hold
    // duplicates.
    const QStringList nicks = members->nicks();
    for (const QString& nick : nicks)
        listIn(nick, id);
}

void MemberLists::remove(const QString& channel)
{
    const auto members = m_channels.find(channel);
    if (members == m_channels.end())
        return;
    const quint32 id = idOf(channel);
    const QStringList nicks = members->nicks();
    for (const QString& nick : nicks)
        unlistIn(nick, id);
    m_channels.erase(members);
}

// Numbers, names and index go together, because a number is only a position in m_channelNames.
void MemberLists::clear()
{
    m_channels.clear();
    m_channelIds.clear();
    m_channelNames.clear();
    m_channelsOf.clear();
    m_symbols = MemberList::defaultSymbols();
}

QStringList MemberLists::channelsHolding(const QString& nick) const
{
    QStringList channels;
    const auto ids = m_channelsOf.constFind(nick);
    if (ids == m_channelsOf.cend())
        return channels;
    for (const quint32 id : *ids)
        channels.append(m_channelNames.at(id));
    // The numbers stand in the order the nick was listed, so the names are sorted to give a steady
    // result.
    std::sort(channels.begin(), channels.end());
    return channels;
}

MemberLists::Change MemberLists::add(const QString& channel, const QString& nick)
{
    auto members = m_channels.find(channel);
    // An unknown channel is created here, even if the nick is then refused.
    if (members == m_channels.end())
        members = m_channels.insert(channel, ChannelMembers(m_symbols));
    const Change change = members->add(nick);
    if (change.insertedAt >= 0)
        listIn(nick, idOf(channel));
    return change;
}

// The channel itself stays when its last member goes.
MemberLists::Change MemberLists::remove(const QString& channel, const QString& nick)
{
    const auto members = m_channels.find(channel);
    if (members == m_channels.end())
        return {};
    const Change change = members->remove(nick);
    if (change.removedAt >= 0)
        unlistIn(nick, idOf(channel));
    return change;
}

MemberLists::Change MemberLists::rename(const QString& channel, const QString& oldNick, const QString& newNick)
{
    const auto members = m_channels.find(channel);
    if (members == m_channels.end())
        return {};
    const Change change = members->rename(oldNick, newNick);
    // The two checks are separate because a rename onto a listed nick only removes; that nick is
    // already in the index.
    if (change.removedAt >= 0)
        unlistIn(oldNick, idOf(channel));
    if (change.insertedAt >= 0)
        listIn(newNick, idOf(channel));
    return change;
}

MemberLists::Change MemberLists::setPrefix(const QString& channel, const QString& nick, QChar symbol, bool on)
{
    const auto members = m_channels.find(channel);
    return members == m_channels.end() ? Change() : members->setPrefix(nick, symbol, on);
}

// A channel keeps its number for the session; there are few of them.
quint32 MemberLists::idOf(const QString& channel)
{
    const auto known = m_channelIds.constFind(channel);
    if (known != m_channelIds.cend())
        return *known;
    // The number is the position the name is about to take, so it is read before the append.
    const quint32 id = quint32(m_channelNames.size());
    m_channelNames.append(channel);
    m_channelIds.insert(channel, id);
    return id;
}

void MemberLists::listIn(const QString& nick, quint32 channel)
{
    // The lookup creates an empty list for a nick not seen before, and the check below keeps a
    // channel from being listed twice.
    ChannelIds& channels = m_channelsOf[nick];
    if (!channels.contains(channel))
        channels.append(channel);
}

void MemberLists::unlistIn(const QString& nick, quint32 channel)
{
    const auto channels = m_channelsOf.find(nick);
    if (channels == m_channelsOf.end())
        return;
    channels->removeOne(channel);
    // Nicks left without a channel are dropped, so the index doesn't grow with everyone who ever
    // passed through.
    if (channels->isEmpty())
        m_channelsOf.erase(channels);
}
