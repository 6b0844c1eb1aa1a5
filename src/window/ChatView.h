#pragma once

#include "ChatFormat.h"
#include "ChatLineLayout.h"
#include "ChatLineStore.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

class QUrl;

// The chat view of one tab: its lines in a store of their own, and only the
// lines on screen laid out and drawn, in columns placed as the cells of a
// table row with cell padding 2: the time, the nick right-aligned before a
// grey rule, and the text, which wraps under itself. A stored line costs its
// text and a few bytes, and appending one costs the same at line 1,000,000
// as at line 10: nothing that is off screen is shaped or measured again.
//
// The scroll bar counts lines: its value is the line at the top edge, and at
// its maximum the newest line ends at the bottom edge. Within the top line the
// view keeps a pixel offset of its own, so that a line taller than the view
// is read row by row; lines that fit still move a whole line a step. While the
// view is at the bottom new lines keep it there; while the user reads older
// lines it stays put.
//
// A hidden view lays out nothing; it catches up when it is shown.
class ChatView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    // The columns, in pixels from the left edge of the text. Like the cells
    // of a table they widen, for every line at once, for a time or a nick
    // that does not fit.
    static constexpr int TimeColumnWidth = 85;
    static constexpr int NickColumnWidth = 120;
    static constexpr int CellPadding = 2;
    // Around all the lines, as a text document's margin.
    static constexpr int Margin = 4;

    // As a table with cell padding 2 and a 1 px rule on the nick cell's
    // right edge would place them, from the left edge of the text area.
    struct Columns
    {
        int time = TimeColumnWidth;
        int nick = NickColumnWidth;
        int ruleX() const { return time + nick - 1; } // the nick column's right rule
        int timeStart() const { return CellPadding; }
        int nickRight() const { return ruleX() - CellPadding; }
        int textStart() const { return ruleX() + 1 + CellPadding; }
        int serverTextStart() const { return time + CellPadding; }
        bool operator==(const Columns& o) const { return time == o.time && nick == o.nick; }
    };

    // A place in the text: a line and an offset in its plain form (see ChatLineLayout).
    struct Position
    {
        int line = 0;
        int offset = 0;
        bool operator==(const Position& o) const { return line == o.line && offset == o.offset; }
        bool operator!=(const Position& o) const { return !(*this == o); }
        bool operator<(const Position& o) const
        {
            return line < o.line || (line == o.line && offset < o.offset);
        }
    };

    explicit ChatView(QWidget* parent = nullptr);
    ~ChatView() override;

    // Off on "Server": no nick column and no rule.
    void setNickColumn(bool shown);
    bool hasNickColumn() const { return m_nickColumn; }

    // Stored at once; the scroll bar and the screen follow when the event
    // loop next runs, or at flushPendingLines(), once for a whole burst.
    void appendLine(const ChatLine& line);
    void flushPendingLines();
    int pendingLineCount() const { return m_pending; }

    int lineCount() const { return m_store.size(); }
    // A line as stored: the parts appendLine was given.
    ChatLine line(int index) const;
    QList<ChatLink> links(int index) const { return m_store.links(index); }
    // "time nick text", as copied.
    QString plainLine(int index) const;
    Columns columns() const { return m_columns; }

    bool hasSelection() const { return m_anchor != m_cursor; }
    Position selectionStart() const { return std::min(m_anchor, m_cursor); }
    Position selectionEnd() const { return std::max(m_anchor, m_cursor); }
    void setSelection(const Position& anchor, const Position& cursor);
    // The selected lines in their plain form, one a line.
    QString selectedText() const;
    // The plain text from one place to another, lines joined by line breaks.
    QString text(const Position& from, const Position& to) const;
    void selectAll();
    void clearSelection();
    void copy() const;

    bool isAtBottom() const;
    // Brings a line on screen, at the top unless it is on screen already.
    void ensureLineVisible(int index);
    // The lines drawn now, top to bottom, and how many are laid out at all.
    std::vector<int> visibleLines();
    int laidOutLineCount() const { return int(m_layouts.size()); }

    // In viewport coordinates; hit testing and the text's geometry.
    Position positionAt(const QPoint& point);
    QRect characterRect(const Position& position);

    // The whole text as screen readers see it: the plain lines joined by line
    // breaks. The offsets are counted only once something asks for them.
    qint64 textLength();
    qint64 textOffset(const Position& position);
    Position positionAtOffset(qint64 offset);

    // Where a line's cells are drawn, in viewport coordinates while it is on
    // screen; a line off screen is laid out for the current width and placed
    // at the top. For tests of the columns.
    struct Geometry
    {
        QPointF time;      // the time's first character
        QPointF nickEnd;   // the end of the nick cell's text, its two spaces included
        QPointF text;      // the text cell's first character (the view's space before the text)
        qreal ruleX = -1;  // the rule's pixel column, or -1 without a nick column
        qreal rowTop = -1; // -1: the line is not on screen
        qreal rowHeight = 0;
        int textLines = 0; // lines the text wraps to
    };
    Geometry geometry(int index);
    // A position in a cell as drawn, from the row's top left.
    QPointF cellPosition(int index, ChatLineLayout::Cell cell, int pos);
    QList<QTextLayout::FormatRange> drawnFormats(int index, ChatLineLayout::Cell cell);
    QString drawnText(int index, ChatLineLayout::Cell cell);

signals:
    // A click on a link; the view itself never follows one.
    void anchorClicked(const QUrl& link);
    void selectionChanged();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    struct Placed
    {
        int line = 0;
        qreal top = 0;
    };

    // Where the top edge is: a line, and how many pixels of it lie above the
    // edge (for line 0, its margin included).
    struct ScrollTop
    {
        int line = 0;
        qreal offset = 0;
        bool operator<(const ScrollTop& o) const
        {
            return line < o.line || (line == o.line && offset < o.offset);
        }
    };

    struct KeyBinding;
    static const KeyBinding* keyBinding(const QKeyEvent* event);

    ChatCells cells() const;
    ChatLineLayout& layoutOf(int index);
    void dropLayouts();
    bool fitLine(int index);
    qreal nickCellWidth(int nickId);
    void updateScrollRange();
    void measureBottom();
    void ensureOffsets(int lines);
    int plainLength(int index) const;
    const std::vector<Placed>& placed();
    void placeLines();
    void pruneLayouts();
    void onScrolled(int value);
    void onBarAction(int action);

    // Moving the top edge. A step is a line, or a text row inside a line
    // taller than the view; a page is what fits, never more than a view's height.
    ScrollTop bottomTop() const;
    ScrollTop clamped(ScrollTop top);
    ScrollTop current() const { return m_follow ? bottomTop() : m_top; }
    void setTop(ScrollTop top);
    void scrollSteps(int steps);
    void scrollPages(int pages);
    using Move = ScrollTop (ChatView::*)(ScrollTop);
    // `times` moves down, or up when negative, each kept within the lines.
    void moveTop(int times, Move down, Move up);
    void scrollToTop() { setTop({}); }
    void scrollToBottom() { setTop(bottomTop()); }
    ScrollTop stepDown(ScrollTop top);
    ScrollTop stepUp(ScrollTop top);
    ScrollTop pageDown(ScrollTop top);
    ScrollTop pageUp(ScrollTop top);
    qreal extent(int index);
    bool isTall(int index);
    qreal rowStep() const;
    qreal pageHeight() const;

    void selectLine(const QPoint& point);
    void offerSelection();
    void extendSelection(const QPoint& point);
    void autoScroll();
    void notifyInserted(int first);
    const ChatLink* linkAt(const QPoint& point);

    ChatLineStore m_store;
    Columns m_columns;
    bool m_nickColumn = true;

    // Laid-out lines: those on screen and those at the bottom, for m_layoutCells.
    std::unordered_map<int, std::unique_ptr<ChatLineLayout>> m_layouts;
    ChatCells m_layoutCells;
    std::vector<Placed> m_placed;
    bool m_placedValid = false;
    // The bottom: the top edge when the newest line ends at the bottom
    // edge, and whether every line fits without scrolling.
    int m_maxTop = 0;
    qreal m_maxOffset = 0;
    ScrollTop m_top;
    qreal m_wheelSteps = 0; // the part of a step that small wheel turns have added up to
    bool m_fitsAll = true;
    int m_bottomLines = 1; // lines that fit at the bottom: the page step
    bool m_follow = true;
    bool m_adjusting = false;
    bool m_rangeDirty = false;
    bool m_widened = false;

    // Column widths measured in the current font: each nick's cell, and the
    // time run last measured.
    std::vector<float> m_nickWidths;
    int m_measuredRun = -1;

    // Where each line starts in the whole text; empty until asked for.
    std::vector<qint64> m_lineOffsets;

    int m_pending = 0;

    Position m_anchor;
    Position m_cursor;
    bool m_selecting = false;
    QString m_pressedLink;
    QPoint m_dragPoint;
    QBasicTimer m_autoScroll;
    // Running from a double click: a press in its place meanwhile selects the line.
    QBasicTimer m_tripleClick;
    QPoint m_tripleClickPoint;
};
