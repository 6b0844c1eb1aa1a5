#pragma once

#include <QMap>
#include <QString>
#include <QTabBar>

class QColor;
class QPaintEvent;
class QStylePainter;
class QTimer;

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

protected:
    QSize tabSizeHint(int index) const override;
    void paintEvent(QPaintEvent* event) override;
    void tabRemoved(int index) override;

private:
    void startBlinking(const QString& key);
    void stopBlinking(HighlightInfo& info);
    void onBlinkTimeout(QTimer* timer);
    const HighlightInfo* markedEntry(int index) const;
    void paintTab(QStylePainter& painter, int index, const QRect& dirty);

    QMap<QString, HighlightInfo> m_highlights; // by tab label
    QString m_theme;
    int m_blinkInterval = 500;
};
