#include "DirectoryRows.h"

#include "NumericTreeWidgetItem.h"

#include <QHeaderView>
#include <QList>
#include <QSignalBlocker>
#include <QStringView>
#include <QTreeWidget>

#include <algorithm>

namespace {

constexpr int ChannelColumn = NumericTreeWidgetItem::ChannelColumn;
constexpr int UsersColumn = NumericTreeWidgetItem::UsersColumn;
constexpr int TopicColumn = NumericTreeWidgetItem::TopicColumn;

} // namespace

DirectoryRows::DirectoryRows()
{
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(0);
    QObject::connect(&m_flushTimer, &QTimer::timeout, &m_flushTimer, [this] { flush(); });
}

void DirectoryRows::start(QTreeWidget* tree)
{
    if (m_filling && m_filling != tree) {
        m_flushTimer.stop();
        m_pending.clear();
    }
    m_filling = tree;
    if (!tree)
        return;
    tree->setSortingEnabled(false);
    tree->setUpdatesEnabled(false);
}

void DirectoryRows::add(QTreeWidget* tree, const QString& channel, const QString& userCount, const QString& topic)
{
    // A tree opened again in the middle of a listing gets the rest of it the same way.
    if (tree != m_filling)
        start(tree);
    m_pending.push_back(Pending{channel, userCount, topic});
    if (int(m_pending.size()) >= BatchSize)
        flush();
    else if (!m_flushTimer.isActive())
        m_flushTimer.start();
}

void DirectoryRows::finish(QTreeWidget* tree)
{
    if (tree == m_filling) {
        flush();
    } else {
        m_flushTimer.stop();
        m_pending.clear();
    }
    m_filling = nullptr;
    if (!tree)
        return;
    orderByUsers(tree);
    // Switching sorting on sorts by the header's indicator: with none set it
    // sorts nothing, and the indicator is then set quietly on the order the
    // rows already have. Qt's own sort would take a tenth of a second or more
    // at this size.
    QHeaderView* header = tree->header();
    header->setSortIndicator(-1, Qt::DescendingOrder);
    tree->setSortingEnabled(true);
    {
        const QSignalBlocker quiet(header);
        header->setSortIndicator(UsersColumn, Qt::DescendingOrder);
    }
    tree->setUpdatesEnabled(true);
}

void DirectoryRows::discard()
{
    m_flushTimer.stop();
    m_pending.clear();
    forgetRows();
}

void DirectoryRows::flush()
{
    m_flushTimer.stop();
    if (m_pending.empty())
        return;
    if (!m_filling) {
        m_pending.clear();
        return;
    }
    // Sorting is off while a listing fills, so a count tells whether the record
    // can grow with these rows; the filter and the end step check the order.
    if (m_filling != m_recorded || int(m_rows.size()) != m_filling->topLevelItemCount())
        reread(m_filling);
    const int first = m_filling->topLevelItemCount();
    QList<QTreeWidgetItem*> items;
    items.reserve(qsizetype(m_pending.size()));
    for (const Pending& row : m_pending) {
        auto* item = new NumericTreeWidgetItem;
        // Spares the view a look at each row's children, and a lookup of
        // whether it is expanded, every time it lays the rows out.
        item->setFlags(item->flags() | Qt::ItemNeverHasChildren);
        item->setText(ChannelColumn, row.channel);
        item->setText(UsersColumn, row.userCount);
        item->setText(TopicColumn, row.topic);
        bool ok = false;
        const qlonglong users = row.userCount.toLongLong(&ok);
        item->setData(UsersColumn, Qt::UserRole, ok ? users : 0);
        record(item, row.channel, row.topic, ok ? users : 0, false);
        m_rows.back().hidden = !matches(m_rows.back(), m_filter);
        items.append(item);
    }
    m_pending.clear();
    // The tree takes the rows; those the search text leaves out arrive hidden.
    m_filling->addTopLevelItems(items);
    const QModelIndex top;
    for (int i = first; i < int(m_rows.size()); ++i) {
        if (m_rows[size_t(i)].hidden)
            m_filling->setRowHidden(i, top, true);
    }
}

void DirectoryRows::record(QTreeWidgetItem* item, const QString& channel, const QString& topic, qlonglong users,
                           bool hidden)
{
    Row row;
    row.item = item;
    row.users = users;
    row.hidden = hidden;
    row.nameAt = m_folded.size();
    m_folded += channel.toCaseFolded();
    row.nameLength = m_folded.size() - row.nameAt;
    row.topicAt = m_folded.size();
    m_folded += topic.toCaseFolded();
    row.topicLength = m_folded.size() - row.topicAt;
    m_rows.push_back(row);
}

// Reading the tree's row pointers is cheap; reading its items is not.
bool DirectoryRows::inStep(const QTreeWidget* tree) const
{
    if (!tree || tree != m_recorded || int(m_rows.size()) != tree->topLevelItemCount())
        return false;
    const QTreeWidgetItem* root = tree->invisibleRootItem();
    for (int i = 0; i < int(m_rows.size()); ++i) {
        if (root->child(i) != m_rows[size_t(i)].item)
            return false;
    }
    return true;
}

void DirectoryRows::reread(QTreeWidget* tree)
{
    forgetRows();
    m_recorded = tree;
    const QTreeWidgetItem* root = tree->invisibleRootItem();
    const QModelIndex top;
    for (int i = 0, count = root->childCount(); i < count; ++i) {
        QTreeWidgetItem* item = root->child(i);
        record(item, item->text(ChannelColumn), item->text(TopicColumn),
               item->data(UsersColumn, Qt::UserRole).toLongLong(), tree->isRowHidden(i, top));
    }
    // Rows the record did not know may not follow the last filter.
    m_unfiltered = true;
}

// The order the tree's own sort by users, largest first, gives: a stable sort
// on the recorded counts, with the items moved once.
void DirectoryRows::orderByUsers(QTreeWidget* tree)
{
    if (!inStep(tree))
        reread(tree);
    const auto moreUsers = [](const Row& a, const Row& b) { return a.users > b.users; };
    if (std::is_sorted(m_rows.cbegin(), m_rows.cend(), moreUsers))
        return;
    std::stable_sort(m_rows.begin(), m_rows.end(), moreUsers);
    QList<QTreeWidgetItem*> items;
    items.reserve(qsizetype(m_rows.size()));
    for (const Row& row : m_rows)
        items.append(row.item);
    // Taken out and put back in the new order; a hidden row is hidden again.
    tree->invisibleRootItem()->takeChildren();
    tree->addTopLevelItems(items);
    const QModelIndex top;
    for (int i = 0; i < int(m_rows.size()); ++i) {
        if (m_rows[size_t(i)].hidden)
            tree->setRowHidden(i, top, true);
    }
}

void DirectoryRows::forgetRows()
{
    m_recorded = nullptr;
    m_rows.clear();
    m_folded.clear();
}

void DirectoryRows::filter(QTreeWidget* tree, const QString& text)
{
    // Kept without a tree too: the rows of a listing still to come follow it.
    const QString folded = text.toCaseFolded();
    if (!tree) {
        m_filter = folded;
        return;
    }
    if (!inStep(tree))
        reread(tree);
    const Scope scope = scopeFor(folded);
    const QModelIndex top;
    for (int i = 0; i < int(m_rows.size()); ++i) {
        Row& row = m_rows[size_t(i)];
        if ((scope == Scope::Shown && row.hidden) || (scope == Scope::Hidden && !row.hidden))
            continue;
        const bool shown = matches(row, folded);
        if (shown == row.hidden) {
            tree->setRowHidden(i, top, !shown);
            row.hidden = !shown;
        }
    }
    // Hiding only schedules a relayout: nothing is painted in between.
    m_filter = folded;
    m_unfiltered = false;
}

// A longer text can only hide shown rows, a shorter one only show hidden rows.
DirectoryRows::Scope DirectoryRows::scopeFor(const QString& folded) const
{
    if (m_unfiltered)
        return Scope::All;
    if (folded.contains(m_filter))
        return Scope::Shown;
    if (m_filter.contains(folded))
        return Scope::Hidden;
    return Scope::All;
}

bool DirectoryRows::matches(const Row& row, const QString& folded) const
{
    if (folded.isEmpty())
        return true;
    const QStringView text(m_folded);
    return text.sliced(row.nameAt, row.nameLength).contains(folded)
           || text.sliced(row.topicAt, row.topicLength).contains(folded);
}
