#pragma once

#include "ChatFormat.h"

#include <QFont>
#include <QHash>
#include <QTextBrowser>
#include <QTextFormat>

#include <vector>

class QFontMetricsF;
class QPaintEvent;
class QTimer;

// The chat view of one tab. Each line is one plain text block: the time, a
// right tab stop that ends the nick column, and a left tab stop where the
// text begins; a hanging indent wraps the text under itself. A block costs
// the same to append at line 100,000 as at line 10, where a growing table
// re-lays-out every row it holds. Lines sit 2 px of padding above and below
// their text, as table rows would: adjacent block margins collapse, so a
// block carries both paddings above it and the document's edge the rest.
//
// Lines that arrive within one pass of the event loop (one socket read, a
// NAMES burst) are written in one edit block, laid out together, and the view
// scrolls to the newest line once for them all.
//
// The view never navigates: links only raise anchorClicked.
class ChatView : public QTextBrowser
{
    Q_OBJECT

public:
    // The columns, in pixels from the left edge of the text. Like the cells
    // of a table they widen for a time or a nick that does not fit. The new
    // lines take the wider columns at once; the lines already shown follow in
    // small steps from the newest back, between other events, so a long
    // history is never laid out again in one go.
    static constexpr int TimeColumnWidth = 85;
    static constexpr int NickColumnWidth = 120;
    static constexpr int CellPadding = 2;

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
        bool operator!=(const Columns& o) const { return !(*this == o); }
    };

    explicit ChatView(QWidget* parent = nullptr);

    // Off on "Server": no nick column and no rule.
    void setNickColumn(bool shown);
    bool hasNickColumn() const { return m_nickColumn; }

    // Queued; written when the event loop next runs, or by flushPendingLines().
    void appendLine(ChatLine line);
    void flushPendingLines();

    int lineCount() const { return m_lineCount; }
    Columns columns() const { return m_columns; }
    // True while lines written before the last widening still use the old columns.
    bool isReflowing() const { return m_reflowNext >= 0; }
    int pendingLineCount() const { return int(m_pending.size()); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // One entry per look: a format handed to the document again is found by
    // its cached hash, where a new one is hashed and compared line by line.
    struct NickFormat
    {
        QColor color;
        bool italic = false;
        QTextCharFormat format;
    };

    void fitPendingLines();
    qreal nickCellWidth(const ChatLine& line, const QFontMetricsF& bold, const QFontMetricsF& boldItalic);
    void updateBlockFormats();
    QTextBlockFormat makeBlockFormat(bool nickColumn) const;
    const QTextBlockFormat& blockFormat(bool nickColumn) const { return m_blockFormats[nickColumn ? 1 : 0]; }
    const QTextCharFormat& nickFormat(const ChatLine& line);
    void writeLine(QTextCursor& cursor, const ChatLine& line);
    void reflowStep();

    std::vector<ChatLine> m_pending;
    Columns m_columns;
    QTextBlockFormat m_blockFormats[2]; // without and with the nick column, for m_columns
    QTextCharFormat m_plainFormat;
    QTextCharFormat m_greyFormat;
    std::vector<NickFormat> m_nickFormats;
    // Nick cells already measured in m_measuredFont, bold and bold italic.
    QFont m_measuredFont;
    QHash<QString, qreal> m_nickWidths[2];
    int m_lineCount = 0;
    int m_reflowNext = -1; // the newest block still on old columns, or -1
    QTimer* m_reflowTimer = nullptr;
    bool m_nickColumn = true;
    bool m_flushQueued = false;
};
