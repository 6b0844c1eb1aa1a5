#include "NickCompletion.h"

#include "MemberList.h"

#include <QStringListModel>

namespace {

void setRow(QStringListModel& model, int row, const QString& text)
{
    model.setData(model.index(row), text);
}

void insertRow(QStringListModel& model, int row, const QString& text)
{
    model.insertRows(row, 1);
    setRow(model, row, text);
}

} // namespace

// One pass counts the nicks and keeps the first of each.
void NickCompletion::reset(QStringListModel& model, const QStringList& nicks, const QString& ownNick)
{
    m_nicks = nicks;
    m_own = ownNick;
    m_counts.clear();
    m_counts.reserve(nicks.size());
    m_repeats = 0;
    QStringList rows;
    rows.reserve(nicks.size() + 1);
    for (const QString& nick : nicks) {
        const auto it = m_counts.find(nick);
        if (it == m_counts.end()) {
            m_counts.insert(nick, 1);
            rows.append(nick);
        } else {
            ++*it;
            ++m_repeats;
        }
    }
    if (ownRowShown())
        rows.append(m_own);
    model.setStringList(rows);
}

void NickCompletion::inserted(QStringListModel& model, qsizetype index, const QString& entry, const QString& ownNick)
{
    setOwnNick(model, ownNick);
    const QString nick = MemberList::stripModePrefix(entry);
    const bool oneToOne = m_repeats == 0 && !m_counts.contains(nick);
    const bool ownRow = ownRowShown();
    m_nicks.insert(index, nick);
    count(nick, 1);
    if (!oneToOne) {
        rebuild(model);
        return;
    }
    insertRow(model, int(index), nick);
    followOwnRow(model, ownRow);
}

void NickCompletion::removed(QStringListModel& model, qsizetype index, const QString& ownNick)
{
    setOwnNick(model, ownNick);
    if (index < 0 || index >= m_nicks.size())
        return;
    const bool oneToOne = m_repeats == 0;
    const bool ownRow = ownRowShown();
    count(m_nicks.takeAt(index), -1);
    if (!oneToOne) {
        rebuild(model);
        return;
    }
    model.removeRows(int(index), 1);
    followOwnRow(model, ownRow);
}

void NickCompletion::replaced(QStringListModel& model, qsizetype index, const QString& entry, const QString& ownNick)
{
    setOwnNick(model, ownNick);
    if (index < 0 || index >= m_nicks.size())
        return;
    const QString nick = MemberList::stripModePrefix(entry);
    const QString old = m_nicks.at(index);
    const bool oneToOne = m_repeats == 0 && (nick == old || !m_counts.contains(nick));
    const bool ownRow = ownRowShown();
    count(old, -1);
    m_nicks[index] = nick;
    count(nick, 1);
    if (!oneToOne) {
        rebuild(model);
        return;
    }
    setRow(model, int(index), nick);
    followOwnRow(model, ownRow);
}

// The own nick's row, last, comes and goes as entries take that nick or drop it.
void NickCompletion::followOwnRow(QStringListModel& model, bool shownBefore)
{
    const bool shown = ownRowShown();
    if (shownBefore && !shown)
        model.removeRows(model.rowCount() - 1, 1);
    else if (!shownBefore && shown)
        insertRow(model, model.rowCount(), m_own);
}

void NickCompletion::setOwnNick(QStringListModel& model, const QString& ownNick)
{
    if (ownNick == m_own)
        return;
    const bool before = ownRowShown();
    m_own = ownNick;
    const bool after = ownRowShown();
    const int last = model.rowCount() - 1;
    if (before && after)
        setRow(model, last, m_own);
    else if (before)
        model.removeRows(last, 1);
    else if (after)
        insertRow(model, last + 1, m_own);
}

void NickCompletion::rebuild(QStringListModel& model) const
{
    QStringList rows = m_nicks;
    rows.append(m_own);
    rows.removeDuplicates();
    model.setStringList(rows);
}

void NickCompletion::count(const QString& nick, int delta)
{
    auto it = m_counts.find(nick);
    if (delta > 0) {
        if (it == m_counts.end())
            m_counts.insert(nick, 1);
        else if (++*it > 1)
            ++m_repeats;
        return;
    }
    if (it == m_counts.end())
        return;
    if (--*it == 0)
        m_counts.erase(it);
    else
        --m_repeats;
}
