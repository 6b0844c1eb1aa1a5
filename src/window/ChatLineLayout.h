#pragma once

#include "ChatFormat.h"

#include <QList>
#include <QTextLayout>

class QFont;
class QPainter;
class QPalette;

// Where the cells of a row sit, in pixels from the left of the view's
// viewport: the text of each cell inside its padding, and the 1 px rule on
// the nick cell's right edge. No nick column (on "Server"): nickWidth 0.
struct ChatCells
{
    qreal timeX = 0;
    qreal timeWidth = 0;
    qreal nickX = 0;
    qreal nickWidth = 0;
    qreal ruleX = 0;
    qreal bodyX = 0;
    qreal bodyWidth = 0;
    qreal padding = 0;

    bool hasNickColumn() const { return nickWidth > 0; }
    bool operator==(const ChatCells& o) const
    {
        return timeX == o.timeX && timeWidth == o.timeWidth && nickX == o.nickX && nickWidth == o.nickWidth
               && ruleX == o.ruleX && bodyX == o.bodyX && bodyWidth == o.bodyWidth && padding == o.padding;
    }
    bool operator!=(const ChatCells& o) const { return !(*this == o); }
};

// One chat line laid out for drawing, its cells where a table row would put
// them; like a table cell, the text cell runs the way its own text does.
// Only lines on screen are laid out; the view drops the layouts when they
// scroll away or the cells change.
//
// Offsets into a line count in its plain form, "time nick text": the time,
// a space, the nick and a space when there is one, then the text without
// the space the view sets before it. Selecting, copying and the text handed
// to screen readers all use that form.
class ChatLineLayout
{
public:
    enum Cell { Time, Nick, Body };

    ChatLineLayout(const ChatLine& line, const QList<ChatLink>& links, const QFont& font, const ChatCells& cells);

    static QString plainText(const ChatLine& line);

    // The row, paddings included.
    qreal height() const { return m_height; }
    int length() const { return m_length; }

    // Selection from `start` to `end` in plain offsets; empty for none.
    void draw(QPainter* painter, const QPointF& rowTop, int start, int end, const QPalette& palette) const;

    // The nearest offset to a point, and the link under it (or null); both in row coordinates.
    int offsetAt(const QPointF& point) const;
    const ChatLink* linkAt(const QPointF& point) const;
    // The box of the character at `offset` (no width at the end of a cell), in row coordinates.
    QRectF characterRect(int offset) const;

    // What the view draws, cell by cell, and where a position in a cell sits.
    QString shownText(Cell cell) const { return layout(cell).text(); }
    QList<QTextLayout::FormatRange> formats(Cell cell) const { return layout(cell).formats(); }
    QPointF cursorPosition(Cell cell, int pos) const;
    int lineCount(Cell cell) const { return layout(cell).lineCount(); }

private:
    const QTextLayout& layout(Cell cell) const;
    QPointF origin(Cell cell) const;
    // The cell and the position in it for a plain offset.
    std::pair<Cell, int> locate(int offset) const;
    QList<QTextLayout::FormatRange> selectionIn(Cell cell, int start, int end, const QTextCharFormat& look) const;

    QTextLayout m_time;
    QTextLayout m_nick;
    QTextLayout m_body;
    QList<ChatLink> m_links;
    ChatCells m_cells;
    qreal m_height = 0;
    int m_nickStart = 0;
    int m_nickLength = 0;
    int m_bodyStart = 0;
    int m_bodySkip = 0; // the view's space before the text
    int m_length = 0;
};
