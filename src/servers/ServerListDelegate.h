#pragma once

#include <QStyledItemDelegate>

// Draws a server row: the favourite mark in gold, then the address.
class ServerListDelegate : public QStyledItemDelegate
{
public:
    explicit ServerListDelegate(QObject* parent = nullptr);
    ~ServerListDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
