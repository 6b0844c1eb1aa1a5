#include "MemberList.h"

#include <algorithm>
#include <vector>

namespace MemberList {

namespace {

struct PrefixRank
{
    char16_t prefix;
    int rank;
};

constexpr PrefixRank PrefixRanks[] = {{u'~', 1}, {u'&', 2}, {u'@', 3}, {u'%', 4}, {u'+', 5}};
constexpr int UnprefixedRank = 6;
constexpr int LowestOperatorRank = 4; // "%"

// Renames since the last JOIN are few; past this many one sort is cheaper.
constexpr qsizetype MaxDisplaced = 64;

// QStringView::compare without case, taken by the letter: for two ASCII
// characters folding is lower-casing, and the result is the same. Nicks are
// mostly ASCII; anything else goes to the full comparison. Sorting 50,000
// members compares some 800,000 times.
bool caseInsensitiveLess(QStringView a, QStringView b)
{
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x >= 0x80 || y >= 0x80)
            return a.compare(b, Qt::CaseInsensitive) < 0;
        if (x >= u'A' && x <= u'Z')
            x += u'a' - u'A';
        if (y >= u'A' && y <= u'Z')
            y += u'a' - u'A';
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

// What a sort compares first, kept side by side: the rank and the first
// eight characters, lower-cased and packed into two integers, while they are
// ASCII. Texts scattered over the heap cost a cache miss a comparison; these
// keys decide nearly every one without touching a text. Ties, and texts that
// are not ASCII that far, are compared as texts.
struct SortKey
{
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
        if (c >= 0x80) {
            key.ascii = false;
            break;
        }
        if (c >= u'A' && c <= u'Z')
            c += u'a' - u'A';
        key.head[i / 4] |= quint64(c) << (48 - 16 * (i % 4));
    }
    return key;
}

// Sorts in the rank order, or in the JOIN path's order of whole texts.
void sortEntries(QStringList& entries, bool byRank)
{
    const auto textOf = [&entries, byRank](qsizetype i) {
        const QStringView entry = entries.at(i);
        return byRank ? nickOf(entry) : entry;
    };
    std::vector<SortKey> keys;
    keys.reserve(size_t(entries.size()));
    for (qsizetype i = 0; i < entries.size(); ++i)
        keys.push_back(sortKey(textOf(i), byRank ? modePrefixRank(entries.at(i)) : 0, i));
    std::sort(keys.begin(), keys.end(), [&textOf](const SortKey& a, const SortKey& b) {
        if (a.rank != b.rank)
            return a.rank < b.rank;
        if (a.ascii && b.ascii && (a.head[0] != b.head[0] || a.head[1] != b.head[1]))
            return a.head[0] != b.head[0] ? a.head[0] < b.head[0] : a.head[1] < b.head[1];
        return caseInsensitiveLess(textOf(a.index), textOf(b.index));
    });
    QStringList sorted;
    sorted.reserve(entries.size());
    for (const SortKey& key : keys)
        sorted.append(entries.at(key.index));
    entries = std::move(sorted);
}

// Takes the displaced entries out and puts each back where the order wants
// it. A displaced text listed twice may take the wrong copy out: the order
// is checked, and sorted whole, only then.
void putBackDisplaced(QStringList& entries, JoinOrder& order, Joined& joined)
{
    QStringList moved;
    bool ambiguous = false;
    for (const QString& text : std::as_const(order.displaced)) {
        const qsizetype at = entries.indexOf(text);
        if (at < 0)
            continue;
        ambiguous = ambiguous || entries.indexOf(text, at + 1) >= 0;
        moved.append(entries.takeAt(at));
        joined.moves.append({false, at, QString()});
    }
    order.displaced.clear();
    for (const QString& text : std::as_const(moved)) {
        const qsizetype at = insertionIndex(entries, text);
        entries.insert(at, text);
        joined.moves.append({true, at, text});
    }
    if (ambiguous && !std::is_sorted(entries.cbegin(), entries.cend(), nickLessCaseInsensitive)) {
        sortEntries(entries, false);
        joined.moves.clear();
        joined.resorted = true;
    }
}

} // namespace

int modePrefixRank(QStringView entry)
{
    if (entry.isEmpty())
        return UnprefixedRank;
    const char16_t first = entry.front().unicode();
    for (const PrefixRank& p : PrefixRanks) {
        if (p.prefix == first)
            return p.rank;
    }
    return UnprefixedRank;
}

bool hasModePrefix(QStringView entry)
{
    return modePrefixRank(entry) != UnprefixedRank;
}

QStringView nickOf(QStringView entry)
{
    return hasModePrefix(entry) ? entry.sliced(1) : entry;
}

QString stripModePrefix(const QString& entry)
{
    return hasModePrefix(entry) ? entry.mid(1) : entry;
}

bool isOperatorEntry(QStringView entry)
{
    return modePrefixRank(entry) <= LowestOperatorRank;
}

bool userListLessThan(const QString& a, const QString& b)
{
    const int rankA = modePrefixRank(a);
    const int rankB = modePrefixRank(b);
    if (rankA != rankB)
        return rankA < rankB;
    return caseInsensitiveLess(nickOf(a), nickOf(b));
}

bool nickLessCaseInsensitive(const QString& a, const QString& b)
{
    return caseInsensitiveLess(a, b);
}

void sortByRank(QStringList& entries)
{
    sortEntries(entries, true);
}

qsizetype insertionIndex(const QStringList& entries, const QString& entry)
{
    return std::lower_bound(entries.cbegin(), entries.cend(), entry, nickLessCaseInsensitive) - entries.cbegin();
}

bool hasNick(QStringView entry, QStringView nick)
{
    if (nick.isEmpty())
        return nickOf(entry).isEmpty();
    // Most entries differ in length or in their last character: these are
    // looked at before the rest. A QUIT looks through every list.
    if (entry.isEmpty() || entry.back() != nick.back())
        return false;
    if (entry.size() == nick.size())
        return entry == nick && !hasModePrefix(entry);
    return entry.size() == nick.size() + 1 && entry.sliced(1) == nick && hasModePrefix(entry);
}

qsizetype indexOfNick(const QStringList& entries, QStringView nick)
{
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (hasNick(entries.at(i), nick))
            return i;
    }
    return -1;
}

qsizetype indexForRename(const QStringList& entries, const QString& oldNick)
{
    const qsizetype exact = entries.indexOf(oldNick);
    return exact >= 0 ? exact : indexOfNick(entries, oldNick);
}

QStringList channelsHolding(const QMap<QString, QStringList>& lists, QStringView nick)
{
    QStringList channels;
    for (auto it = lists.cbegin(); it != lists.cend(); ++it) {
        if (indexOfNick(it.value(), nick) >= 0)
            channels.append(it.key());
    }
    return channels;
}

Change removeNick(QStringList& entries, QStringView nick)
{
    Change change;
    change.index = indexOfNick(entries, nick);
    if (change.index >= 0)
        change.oldEntry = entries.takeAt(change.index);
    return change;
}

Change renameNick(QStringList& entries, const QString& oldNick, const QString& newNick)
{
    Change change;
    change.index = indexForRename(entries, oldNick);
    if (change.index < 0)
        return change;
    QString& entry = entries[change.index];
    change.oldEntry = entry;
    entry = entry == oldNick ? newNick : entry.front() + newNick;
    return change;
}

QStringList completionCandidates(const QStringList& entries, const QString& ownNick)
{
    QStringList nicks;
    nicks.reserve(entries.size() + 1);
    for (const QString& entry : entries)
        nicks.append(stripModePrefix(entry));
    nicks.append(ownNick);
    nicks.removeDuplicates();
    return nicks;
}

Joined addJoined(QStringList& entries, JoinOrder& order, const QString& nick)
{
    // Texts of other lengths never compare equal, case or no case.
    const auto sameText = [&nick](const QString& entry) {
        return entry.size() == nick.size() && entry.compare(nick, Qt::CaseInsensitive) == 0;
    };
    if (!order.sorted) {
        if (std::any_of(entries.cbegin(), entries.cend(), sameText))
            return {};
        entries.append(nick);
        sortEntries(entries, false);
        order.sorted = true;
        order.displaced.clear();
        Joined joined;
        joined.index = insertionIndex(entries, nick);
        joined.resorted = true;
        return joined;
    }

    Joined joined;
    if (!order.displaced.isEmpty())
        putBackDisplaced(entries, order, joined);
    const qsizetype at = insertionIndex(entries, nick);
    if (at < entries.size() && sameText(entries.at(at)))
        return joined;
    entries.insert(at, nick);
    joined.index = at;
    return joined;
}

void noteRenamed(const QStringList& entries, JoinOrder& order, qsizetype index)
{
    if (!order.sorted || index < 0 || index >= entries.size())
        return;
    if (order.displaced.size() >= MaxDisplaced) {
        order.sorted = false;
        order.displaced.clear();
        return;
    }
    order.displaced.append(entries.at(index));
}

} // namespace MemberList
