#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QSize>
#include <QString>
#include <QRgb>
#include <QStyleOptionTab>
#include <QTabBar>

#include <functional>
#include <utility>
#include <vector>

class QColor;
class QPaintEvent;
class QStylePainter;
class QTimer;
class QToolButton;

// A tab bar that can mark tabs as needing attention: a marked tab's label is
// drawn bold and blinks between the highlight colour and black.
//
// A mark belongs to the conversation, not to a position: it is keyed by the
// tab's label (the conversation name, unique in this program), so it follows
// the tab when others are inserted, removed or moved, and it is dropped when
// its tab is closed. A tab is marked under the label it has when marked:
// clear the mark before relabelling it. The current tab is never marked:
// selecting a tab clears it.
class HighlightTabBar : public QTabBar
{
    Q_OBJECT

public:
    struct HighlightInfo
    {
        bool highlighted = false;
        bool blinkOn = false; // true draws the label in the highlight colour
        QTimer* blinkTimer = nullptr; // child of the bar
    };

    explicit HighlightTabBar(QWidget* parent = nullptr);
    ~HighlightTabBar() override;

    void setTheme(const QString& theme);
    QString theme() const { return m_theme; }
    QColor highlightColor() const;

    // Ignored for an index out of range and for the current tab.
    void highlightTab(int index);
    void unhighlightTab(int index);

    bool isHighlighted(int index) const;
    // The current blink phase of a marked tab; false for an unmarked one.
    bool isBlinkOn(int index) const;

    // 500 ms by default; tests shorten it.
    void setBlinkInterval(int msec);
    int blinkInterval() const { return m_blinkInterval; }

    // Called with the index of a tab that has no left button yet, to give it
    // one. A tab's button costs every later layout of the bar, so a tab gets
    // its button once it comes into view (every tab at once while the bar is
    // hidden): a burst of tabs beyond the bar's end lays out no buttons.
    void setLeftButtonMaker(std::function<void(int index)> make);

protected:
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void initStyleOption(QStyleOptionTab* option, int tabIndex) const override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void tabInserted(int index) override;
    void tabRemoved(int index) override;

private:
    void startBlinking(const QString& key);
    void stopBlinking(HighlightInfo& info);
    void onBlinkTimeout(const QString& key);
    const HighlightInfo* markedEntry(int index) const;
    void paintTab(QStylePainter& painter, int index, const QRect& dirty);
    int firstTabInView() const;
    bool isInView(int index) const;
    bool lacksButtonInView() const;
    void giveButtonsInView();
    void giveButtonIfInView(int index);
    void matchExpandingToRoom();

    // What a tab's size depends on under the window's style sheets: its
    // label, whether it is the current tab (drawn heavier) and its buttons.
    struct SizeKey
    {
        QString text;
        bool current = false;
        bool minimum = false;
        QSize leftButton;
        QSize rightButton;
        bool operator==(const SizeKey& o) const
        {
            return text == o.text && current == o.current && minimum == o.minimum && leftButton == o.leftButton
                   && rightButton == o.rightButton;
        }
        friend size_t qHash(const SizeKey& k, size_t seed = 0)
        {
            return qHashMulti(seed, k.text, k.current, k.minimum, k.leftButton.width(), k.rightButton.width());
        }
    };
    // Everything the base bar reads to describe a tab to the style.
    struct OptionKey
    {
        int index = 0;
        QString text;
        QRect rect;
        int flags = 0; // current, neighbours, ends, enabled, focus, active window
        QSize leftButton;
        QSize rightButton;
        qint64 icon = 0;
        QRgb textColor = 0;
        bool operator==(const OptionKey& o) const
        {
            return index == o.index && text == o.text && rect == o.rect && flags == o.flags
                   && leftButton == o.leftButton && rightButton == o.rightButton && icon == o.icon
                   && textColor == o.textColor;
        }
        friend size_t qHash(const OptionKey& k, size_t seed = 0)
        {
            return qHashMulti(seed, k.index, k.text, k.rect.x(), k.rect.width(), k.flags);
        }
    };
    SizeKey sizeKey(int index, bool minimum) const;
    OptionKey optionKey(int index) const;
    QSize cachedSize(int index, const SizeKey& key, const std::function<QSize()>& measure) const;

    QMap<QString, HighlightInfo> m_highlights; // by tab label
    // The bar measures every tab each time one is added: measured once, a
    // tab costs the same to add with 500 open as with 2.
    mutable QHash<SizeKey, QSize> m_sizeHints;
    // The last answer for each position, tried before the table: the bar asks
    // for every tab at every insert, and a tab added at the end moves no other.
    mutable std::vector<std::pair<SizeKey, QSize>> m_lastSizes[2]; // [minimum]
    // The same for the description of each tab, which the bar makes for
    // every tab at every layout: made once, kept while nothing it reads changes.
    mutable QHash<OptionKey, QStyleOptionTab> m_options;
    QString m_theme;
    int m_blinkInterval = 500;
    std::function<void(int)> m_makeLeftButton;
    QList<QToolButton*> m_scrollButtons; // the base bar's own, shown while the tabs overflow
    bool m_buttonsQueued = false;
    bool m_expandingQueued = false;
    bool m_expandWhenRoom = false; // expanding was turned off while the tabs overflow
};
