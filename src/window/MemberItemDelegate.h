#pragma once

#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QStyledItemDelegate>

// Draws the member list's entries. The list view lays out and repaints its
// whole viewport whenever a row comes or goes, so in a busy channel every
// join and part repaints every visible entry; the styled default lays out and
// shapes each nick again every time. Here a nick is shaped once and kept,
// and drawn with the colours and font the item asks for. What it cannot
// draw as plainly (a nick wider than its row) it leaves to the default.
class MemberItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit MemberItemDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const QStaticText* shapedText(const QString& text, const QFont& font) const;

    mutable QFont m_font; // the font the kept texts are shaped in
    mutable QHash<QString, QStaticText> m_texts;
};
