#include "HighlightTabBar.h"

#include <QColor>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QSet>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>

HighlightTabBar::HighlightTabBar(QWidget* parent)
    : QTabBar(parent)
    , m_theme(QStringLiteral("light"))
{
    // Connected before any tab widget listens, so the mark is gone before the
    // window reacts to the change. The label is read from the live tab list,
    // which is already up to date while a removal is still being announced.
    connect(this, &QTabBar::currentChanged, this, &HighlightTabBar::unhighlightTab);
    // The bar scrolls (and brings tabs into view) before anyone hears of it:
    // buttons come with the current tab and after each scroll step.
    connect(this, &QTabBar::currentChanged, this, &HighlightTabBar::giveButtonsInView);
    m_scrollButtons = findChildren<QToolButton*>(Qt::FindDirectChildrenOnly);
    for (QToolButton* scroll : std::as_const(m_scrollButtons)) {
        connect(scroll, &QToolButton::clicked, this, &HighlightTabBar::giveButtonsInView);
        // The scroll buttons come and go as the tabs overflow the bar and fit again.
        scroll->installEventFilter(this);
    }
}

bool HighlightTabBar::eventFilter(QObject* watched, QEvent* event)
{
    const bool shownOrHidden = event->type() == QEvent::Show || event->type() == QEvent::Hide;
    // Only the scroll buttons are watched.
    if (shownOrHidden && !m_expandingQueued) {
        // Not from inside the bar's own layout, which shows and hides them.
        m_expandingQueued = true;
        QMetaObject::invokeMethod(this, &HighlightTabBar::matchExpandingToRoom, Qt::QueuedConnection);
    }
    return QTabBar::eventFilter(watched, event);
}

// Tabs that overflow the bar sit at their own widths, expanding or not; but
// laid out as expanding, the base bar shares the (absent) room out among them
// in passes whose number grows with theirs, at every insert. So expanding is
// off while they overflow and back on once they fit.
void HighlightTabBar::matchExpandingToRoom()
{
    m_expandingQueued = false;
    const bool overflowing = std::any_of(m_scrollButtons.cbegin(), m_scrollButtons.cend(),
                                         [this](const QToolButton* scroll) { return scroll->isVisibleTo(this); });
    if (overflowing && expanding()) {
        m_expandWhenRoom = true;
        setExpanding(false);
    } else if (!overflowing && m_expandWhenRoom) {
        m_expandWhenRoom = false;
        setExpanding(true);
    }
}

HighlightTabBar::~HighlightTabBar() = default;

void HighlightTabBar::setTheme(const QString& theme)
{
    m_theme = theme;
    update();
}

QColor HighlightTabBar::highlightColor() const
{
    return QColor(m_theme == QLatin1String("dark") ? QStringLiteral("#FFD700") : QStringLiteral("#FFB800"));
}

void HighlightTabBar::highlightTab(int index)
{
    if (index < 0 || index >= count() || index == currentIndex())
        return;
    const QString key = tabText(index);
    HighlightInfo& info = m_highlights[key];
    if (info.highlighted)
        return; // the running blink goes on undisturbed
    info.highlighted = true;
    info.blinkOn = true;
    startBlinking(key);
    update();
}

void HighlightTabBar::unhighlightTab(int index)
{
    if (index < 0 || index >= count())
        return;
    const auto it = m_highlights.find(tabText(index));
    if (it == m_highlights.end() || !it->highlighted)
        return;
    stopBlinking(*it);
    m_highlights.erase(it);
    update();
}

bool HighlightTabBar::isHighlighted(int index) const
{
    return markedEntry(index) != nullptr;
}

bool HighlightTabBar::isBlinkOn(int index) const
{
    const HighlightInfo* info = markedEntry(index);
    return info && info->blinkOn;
}

void HighlightTabBar::setBlinkInterval(int msec)
{
    m_blinkInterval = msec;
    for (const HighlightInfo& info : std::as_const(m_highlights)) {
        if (info.blinkTimer)
            info.blinkTimer->setInterval(msec);
    }
}

const HighlightTabBar::HighlightInfo* HighlightTabBar::markedEntry(int index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    const auto it = m_highlights.constFind(tabText(index));
    return it != m_highlights.cend() && it->highlighted ? &*it : nullptr;
}

void HighlightTabBar::startBlinking(const QString& key)
{
    HighlightInfo& info = m_highlights[key];
    stopBlinking(info);
    auto* timer = new QTimer(this);
    timer->setInterval(m_blinkInterval);
    // The label, not an index, identifies its entry: indices shift as tabs come and go.
    connect(timer, &QTimer::timeout, this, [this, key] { onBlinkTimeout(key); });
    timer->start();
    info.blinkTimer = timer;
}

void HighlightTabBar::stopBlinking(HighlightInfo& info)
{
    if (!info.blinkTimer)
        return;
    info.blinkTimer->stop();
    info.blinkTimer->deleteLater();
    info.blinkTimer = nullptr;
}

// Only a tab in view has anything to repaint: a flood of marked tabs costs
// a tick what the tabs on screen cost, not what all of them do.
void HighlightTabBar::onBlinkTimeout(const QString& key)
{
    const auto it = m_highlights.find(key);
    if (it == m_highlights.end() || !it->highlighted)
        return;
    it->blinkOn = !it->blinkOn;
    if (!isVisible())
        return;
    for (int i = firstTabInView(); i < count() && isInView(i); ++i) {
        if (tabText(i) == key)
            update(tabRect(i));
    }
}

void HighlightTabBar::setLeftButtonMaker(std::function<void(int)> make)
{
    m_makeLeftButton = std::move(make);
    if (!m_makeLeftButton)
        return;
    for (int i = 0; i < count(); ++i)
        giveButtonIfInView(i);
}

void HighlightTabBar::tabInserted(int index)
{
    QTabBar::tabInserted(index);
    if (m_makeLeftButton)
        giveButtonIfInView(index);
}

// While the bar is hidden, every tab counts as in view.
void HighlightTabBar::giveButtonIfInView(int index)
{
    if (!tabButton(index, LeftSide) && (!isVisible() || isInView(index)))
        m_makeLeftButton(index);
}

// Tabs lie in index order along the bar, so the first one in view is found
// by halving: the tabs before it end before the bar's start.
int HighlightTabBar::firstTabInView() const
{
    const bool vertical = shape() == RoundedWest || shape() == RoundedEast || shape() == TriangularWest
                          || shape() == TriangularEast;
    const bool mirrored = !vertical && layoutDirection() == Qt::RightToLeft;
    const auto before = [&](int i) {
        const QRect r = tabRect(i);
        return vertical ? r.bottom() < 0 : mirrored ? r.left() >= width() : r.right() < 0;
    };
    int low = 0;
    int high = count();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (before(middle))
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

bool HighlightTabBar::isInView(int index) const
{
    return tabRect(index).intersects(rect());
}

bool HighlightTabBar::lacksButtonInView() const
{
    for (int i = firstTabInView(); i < count() && isInView(i); ++i) {
        if (!tabButton(i, LeftSide))
            return true;
    }
    return false;
}

// A new button widens its tab and may push others out of view or pull them in:
// the view is measured again after each.
void HighlightTabBar::giveButtonsInView()
{
    m_buttonsQueued = false;
    if (!m_makeLeftButton || !isVisible())
        return;
    for (int i = firstTabInView(); i < count() && isInView(i); ++i)
        giveButtonIfInView(i);
}

void HighlightTabBar::resizeEvent(QResizeEvent* event)
{
    QTabBar::resizeEvent(event);
    giveButtonsInView();
}

void HighlightTabBar::showEvent(QShowEvent* event)
{
    QTabBar::showEvent(event);
    giveButtonsInView();
}

void HighlightTabBar::wheelEvent(QWheelEvent* event)
{
    QTabBar::wheelEvent(event);
    giveButtonsInView();
}

void HighlightTabBar::tabRemoved(int index)
{
    QTabBar::tabRemoved(index);
    if (m_highlights.isEmpty())
        return;
    // Drop the marks of conversations that no longer have a tab, so a tab
    // reopened under the same name starts unmarked.
    QSet<QString> present;
    present.reserve(count());
    for (int i = 0; i < count(); ++i)
        present.insert(tabText(i));
    for (auto it = m_highlights.begin(); it != m_highlights.end();) {
        if (present.contains(it.key())) {
            ++it;
        } else {
            stopBlinking(*it);
            it = m_highlights.erase(it);
        }
    }
}

HighlightTabBar::SizeKey HighlightTabBar::sizeKey(int index, bool minimum) const
{
    const QWidget* left = tabButton(index, LeftSide);
    const QWidget* right = tabButton(index, RightSide);
    return SizeKey{tabText(index), index == currentIndex(), minimum, left ? left->size() : QSize(),
                   right ? right->size() : QSize()};
}

// The bar measures every tab each time one is added or given a button:
// measured once, a tab costs the same to add with 500 open as with 2.
QSize HighlightTabBar::cachedSize(int index, const SizeKey& key, const std::function<QSize()>& measure) const
{
    auto& last = m_lastSizes[key.minimum ? 1 : 0];
    const size_t at = size_t(index);
    if (at < last.size() && last[at].first == key)
        return last[at].second;
    const auto cached = m_sizeHints.constFind(key);
    QSize size;
    if (cached != m_sizeHints.cend()) {
        size = *cached;
    } else {
        size = measure();
        // Bounded: the sizes of closed tabs go with the rest now and then.
        if (m_sizeHints.size() > 4 * count() + 64)
            m_sizeHints.clear();
        m_sizeHints.insert(key, size);
    }
    if (last.size() != size_t(count()))
        last.resize(size_t(count()));
    if (at < last.size())
        last[at] = {key, size};
    return size;
}

// Selected and marked labels are drawn bold, but the style measures tabs in
// the regular weight: leave room for the bold label so it is not cut.
QSize HighlightTabBar::tabSizeHint(int index) const
{
    return cachedSize(index, sizeKey(index, false), [this, index] {
        QSize size = QTabBar::tabSizeHint(index);
        QFont bold = font();
        bold.setBold(true);
        const QString text = tabText(index);
        const int extra = QFontMetrics(bold).horizontalAdvance(text) - fontMetrics().horizontalAdvance(text);
        if (extra > 0)
            size.rwidth() += extra;
        return size;
    });
}

HighlightTabBar::OptionKey HighlightTabBar::optionKey(int index) const
{
    const int current = currentIndex();
    enum Flag { Current = 1, PreviousIsCurrent = 2, NextIsCurrent = 4, First = 8, Last = 16, Enabled = 32,
                TabEnabled = 64, Focus = 128, Active = 256, DocumentMode = 512 };
    int flags = 0;
    flags |= index == current ? Current : 0;
    flags |= index - 1 == current ? PreviousIsCurrent : 0;
    flags |= index + 1 == current ? NextIsCurrent : 0;
    flags |= index == 0 ? First : 0;
    flags |= index == count() - 1 ? Last : 0;
    flags |= isEnabled() ? Enabled : 0;
    flags |= isTabEnabled(index) ? TabEnabled : 0;
    flags |= hasFocus() ? Focus : 0;
    flags |= isActiveWindow() ? Active : 0;
    flags |= documentMode() ? DocumentMode : 0;
    const QWidget* left = tabButton(index, LeftSide);
    const QWidget* right = tabButton(index, RightSide);
    return OptionKey{index,
                     tabText(index),
                     tabRect(index),
                     flags | (int(shape()) << 10) | (int(elideMode()) << 14),
                     left ? left->size() : QSize(),
                     right ? right->size() : QSize(),
                     tabIcon(index).cacheKey(),
                     tabTextColor(index).rgba()};
}

// A hovered or pressed tab is described afresh: the base bar keeps that state to itself.
void HighlightTabBar::initStyleOption(QStyleOptionTab* option, int tabIndex) const
{
    if (testAttribute(Qt::WA_UnderMouse) || tabIndex < 0 || tabIndex >= count()) {
        QTabBar::initStyleOption(option, tabIndex);
        return;
    }
    const OptionKey key = optionKey(tabIndex);
    const auto cached = m_options.constFind(key);
    if (cached != m_options.cend()) {
        *option = *cached;
        return;
    }
    QTabBar::initStyleOption(option, tabIndex);
    if (m_options.size() > 4 * count() + 64)
        m_options.clear();
    m_options.insert(key, *option);
}

QSize HighlightTabBar::minimumTabSizeHint(int index) const
{
    return cachedSize(index, sizeKey(index, true), [this, index] { return QTabBar::minimumTabSizeHint(index); });
}

void HighlightTabBar::changeEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::LayoutDirectionChange:
    case QEvent::PaletteChange:
        m_sizeHints.clear();
        m_lastSizes[0].clear();
        m_lastSizes[1].clear();
        m_options.clear();
        break;
    default:
        break;
    }
    QTabBar::changeEvent(event);
}

void HighlightTabBar::paintEvent(QPaintEvent* event)
{
    QStylePainter painter(this);
    // Only the tabs in view can meet the region; the current tab last, as the
    // base bar does, so its frame overlaps its neighbours.
    const int current = currentIndex();
    for (int i = firstTabInView(); i < count() && isInView(i); ++i) {
        if (i != current)
            paintTab(painter, i, event->rect());
    }
    if (current >= 0)
        paintTab(painter, current, event->rect());
    // Whatever scrolled a tab into view without telling: its button comes next.
    if (m_makeLeftButton && !m_buttonsQueued && lacksButtonInView()) {
        m_buttonsQueued = true;
        QMetaObject::invokeMethod(this, &HighlightTabBar::giveButtonsInView, Qt::QueuedConnection);
    }
}

void HighlightTabBar::paintTab(QStylePainter& painter, int index, const QRect& dirty)
{
    if (!tabRect(index).intersects(dirty))
        return;
    QStyleOptionTab option;
    initStyleOption(&option, index);

    const HighlightInfo* info = index == currentIndex() ? nullptr : markedEntry(index);
    if (!info) {
        painter.drawControl(QStyle::CE_TabBarTab, option);
        return;
    }

    // Let the style draw shape, state and hover look with an empty label,
    // then draw the label ourselves.
    const QRect textRect = style()->subElementRect(QStyle::SE_TabBarTabText, &option, this);
    const QString text = option.text;
    option.text.clear();
    painter.drawControl(QStyle::CE_TabBarTab, option);

    painter.save();
    QFont bold = painter.font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(info->blinkOn ? highlightColor() : QColor(Qt::black));
    const int flags = Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;
    // The bold label is wider than the one the style measured.
    const QString shown = QFontMetrics(bold).elidedText(
        text, elideMode() == Qt::ElideNone ? Qt::ElideRight : elideMode(), textRect.width(), flags);
    painter.drawText(textRect, flags, shown);
    painter.restore();
}
