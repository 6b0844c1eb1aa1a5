/*
 * Paints a row from a text shaped earlier when it can and hands the row to the styled default when
 * it cannot. paint fills in the option from the index, asks shapedText for the text only if the
 * row uses the widget's own font, then draws background, text and focus frame itself. The kept
 * texts change inside const methods, hence the mutable members, and they belong to one font at a
 * time.
 */
#include "MemberItemDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QWidget>

namespace {

// A channel's visible nicks and those scrolled past lately, not all 50,000.
constexpr qsizetype MaxKeptTexts = 2048;

QPalette::ColorGroup colorGroup(QStyle::State state)
{
    if (!(state & QStyle::State_Enabled))
        return QPalette::Disabled;
    return (state & QStyle::State_Active) ? QPalette::Normal : QPalette::Inactive;
}

} // namespace

MemberItemDelegate::MemberItemDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

const QStaticText* MemberItemDelegate::shapedText(const QString& text, const QFont& font) const
{
    // The texts are keyed by their characters alone, so a change of font makes all of them stale
    // at once.
    if (font != m_font) {
        m_font = font;
        m_texts.clear();
    }
    auto it = m_texts.find(text);
    if (it == m_texts.end()) {
        // A full store is emptied whole; the rows still in view fill it again as they are painted.
        if (m_texts.size() >= MaxKeptTexts)
            m_texts.clear();
        QStaticText shaped(text);
        shaped.setTextFormat(Qt::PlainText);
        shaped.prepare(QTransform(), font);
        it = m_texts.insert(text, shaped);
    }
    // Points into the hash: a later insert or clear can leave it dangling, so it is used up before
    // the next call.
    return &*it;
}

void MemberItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect textRect = opt.rect.adjusted(margin, 0, -margin, 0);

    // Only the list's own font is kept: the own entry's italic comes and goes.
    const bool keep = widget && opt.font == widget->font();
    const QStaticText* shaped = keep ? shapedText(opt.text, opt.font) : nullptr;
    if (!shaped || shaped->size().width() > textRect.width() || !opt.icon.isNull()) {
        // The default gets the untouched option, as it fills in its own copy from the index.
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }

    const QPalette::ColorGroup group = colorGroup(opt.state);
    const bool selected = opt.state & QStyle::State_Selected;
    painter->save();
    if (selected)
        painter->fillRect(opt.rect, opt.palette.brush(group, QPalette::Highlight));
    else if (opt.backgroundBrush.style() != Qt::NoBrush)
        painter->fillRect(opt.rect, opt.backgroundBrush);
    painter->setFont(opt.font);
    painter->setPen(opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    // Centred by height: a text 16 high in a row 20 high starts 2 below the row's top.
    painter->drawStaticText(QPointF(textRect.left(), textRect.top() + (textRect.height() - shaped->size().height()) / 2),
                            *shaped);
    if (opt.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(opt);
        focus.rect = opt.rect;
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        const QPalette::ColorGroup focusGroup = (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
        focus.backgroundColor = opt.palette.color(focusGroup, selected ? QPalette::Highlight : QPalette::Window);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
    painter->restore();
}
