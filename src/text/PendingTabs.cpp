/*
 * Queues tabs with their lines and rations how many are made in a turn. m_order keeps the arrival
 * order and m_lines the lines under the same names, so add, rename and takeFirst change both
 * together. One waiting tab at most is marked for selection; the mark follows a rename and goes
 * when that tab is taken.
 */
#include "PendingTabs.h"

#include <algorithm>

namespace {

// A few tabs always go at once, so a handful of first lines never waits; past
// them a turn stops making tabs after this long.
constexpr int TabsPerTurnAtLeast = 16;
constexpr qint64 TurnBudgetMs = 50;

} // namespace

bool PendingTabs::takeTurnShare()
{
    if (!m_turnOpen) {
        m_turnOpen = true;
        m_madeThisTurn = 0;
        m_turnClock.start();
    }
    // Both limits must be reached before a refusal: the 17th tab is still granted at 30 ms but not
    // at 50 ms.
    if (m_madeThisTurn >= TabsPerTurnAtLeast && m_turnClock.elapsed() >= TurnBudgetMs)
        return false;
    ++m_madeThisTurn;
    return true;
}

void PendingTabs::add(const QString& tab, bool select)
{
    if (m_lines.contains(tab))
        return;
    m_order.push_back(tab);
    m_lines.insert(tab, {});
    if (select && m_select.isEmpty())
        m_select = tab;
}

bool PendingTabs::addLine(const QString& tab, const ChatLine& line)
{
    const auto it = m_lines.find(tab);
    if (it == m_lines.end())
        return false;
    it->append(line);
    return true;
}

void PendingTabs::rename(const QString& oldName, const QString& newName)
{
    const auto it = m_lines.find(oldName);
    // Renaming onto a waiting name would put it in m_order twice with one entry in m_lines, so
    // both tabs stay as they are.
    if (it == m_lines.end() || m_lines.contains(newName))
        return;
    m_lines.insert(newName, it.value());
    m_lines.remove(oldName);
    std::replace(m_order.begin(), m_order.end(), oldName, newName);
    if (m_select == oldName)
        m_select = newName;
}

PendingTabs::Tab PendingTabs::takeFirst()
{
    Tab tab;
    if (m_order.empty())
        return tab;
    tab.name = m_order.front();
    m_order.pop_front();
    tab.lines = m_lines.take(tab.name);
    tab.select = m_select == tab.name;
    if (tab.select)
        m_select.clear();
    return tab;
}
