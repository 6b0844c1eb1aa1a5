/*
 * Orders two rows by the tree's sort column, user counts as integers when both rows hold one, so
 * that 9 comes before 10.
 */
#include "NumericTreeWidgetItem.h"

#include <QTreeWidget>

NumericTreeWidgetItem::~NumericTreeWidgetItem() = default;

bool NumericTreeWidgetItem::operator<(const QTreeWidgetItem& other) const
{
    const QTreeWidget* tree = treeWidget();
    // A row outside a tree has no sort column and is compared by the first.
    const int column = tree ? tree->sortColumn() : 0;
    if (column == UsersColumn) {
        bool mine = false;
        bool theirs = false;
        const qlonglong a = data(column, Qt::UserRole).toLongLong(&mine);
        const qlonglong b = other.data(column, Qt::UserRole).toLongLong(&theirs);
        if (mine && theirs)
            return a < b;
    }
    return text(column).compare(other.text(column), Qt::CaseInsensitive) < 0;
}
