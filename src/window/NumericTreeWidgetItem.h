#pragma once

#include <QTreeWidgetItem>

// A row of the channel directory. The user count sorts as a number (kept as
// an integer under Qt::UserRole of its column); every other column, and a
// count that is not a number, sorts by its text, ignoring case.
class NumericTreeWidgetItem : public QTreeWidgetItem
{
public:
    // The directory's columns.
    static constexpr int ChannelColumn = 0;
    static constexpr int UsersColumn = 1;
    static constexpr int TopicColumn = 2;

    using QTreeWidgetItem::QTreeWidgetItem;
    ~NumericTreeWidgetItem() override;

    bool operator<(const QTreeWidgetItem& other) const override;
};
