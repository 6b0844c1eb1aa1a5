/*
 * Paints the whole row itself without calling the base class, so the look of disabled, selected
 * and hovered rows is decided here. It picks a text and a background colour from the palette,
 * fills the row, then draws the label in one or two pieces depending on whether it starts with the
 * favourite mark.
 */
#include "ServerListDelegate.h"

#include "ServerCatalogue.h"

#include <QFontMetrics>
#include <QPainter>

ServerListDelegate::ServerListDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

ServerListDelegate::~ServerListDelegate() = default;

void ServerListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();

    const QPalette::ColorGroup group =
        option.state.testFlag(QStyle::State_Enabled) ? QPalette::Active : QPalette::Disabled;
    QColor text = option.palette.color(group, QPalette::Text);
    QColor background = option.palette.color(group, QPalette::Base);
    // Selection is tested first, so a selected row keeps its highlight while the mouse is over it.
    if (option.state.testFlag(QStyle::State_Selected)) {
        text = option.palette.color(group, QPalette::HighlightedText);
        background = option.palette.color(group, QPalette::Highlight);
    } else if (option.state.testFlag(QStyle::State_MouseOver)) {
        background = option.palette.color(group, QPalette::AlternateBase);
    }
    painter->fillRect(option.rect, background);

    const QString label = index.data(Qt::DisplayRole).toString();
    QRect textRect = option.rect.adjusted(4, 0, -4, 0);
    painter->setFont(option.font);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter;
    const QString& mark = ServerCatalogue::favoritePrefix();
    if (label.startsWith(mark)) {
        painter->setPen(QColor(0xFF, 0xD7, 0x00));
        painter->drawText(textRect, flags, mark);
        // The address starts where the mark's advance width ends: a left edge of 4 plus a mark 20
        // pixels wide puts it at 24, while the right edge stays put.
        textRect.setLeft(textRect.left() + QFontMetrics(option.font).horizontalAdvance(mark));
        painter->setPen(text);
        painter->drawText(textRect, flags, label.mid(mark.size()));
    } else {
        painter->setPen(text);
        painter->drawText(textRect, flags, label);
    }

    painter->restore();
}
