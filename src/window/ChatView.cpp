#include "ChatView.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

const QColor Grey(136, 136, 136);

bool breaksCell(QChar c)
{
    return breaksTextBlock(c) || c == u'\t' || c == QChar::LineSeparator;
}

// `text` with every character `breaks` picks replaced by `with`. Most lines
// have none: they are shared, not copied.
template<typename Breaks>
QString replacing(const QString& text, Breaks breaks, QChar with)
{
    if (std::none_of(text.cbegin(), text.cend(), breaks))
        return text;
    QString out = text;
    std::replace_if(out.begin(), out.end(), breaks, with);
    return out;
}

// Lines already shown take new columns this many at a time, one batch per pass of the event loop.
constexpr int ReflowChunk = 500;

// Columns widen in steps, so that a run of ever longer nicks moves them rarely.
int widened(qreal needed)
{
    constexpr int Step = 10;
    return (int(std::ceil(needed)) + Step - 1) / Step * Step;
}

// The time and the nick stay on one line in their own column: a tab or a
// line break there would move the columns of this line.
QString oneCell(const QString& text)
{
    return replacing(text, breaksCell, u' ');
}

// Bounds for the per-view caches; a flood of distinct nicks starts them afresh.
constexpr qsizetype MaxMeasuredNicks = 4096;
constexpr size_t MaxNickFormats = 64;

} // namespace

ChatView::ChatView(QWidget* parent)
    : QTextBrowser(parent)
{
    setReadOnly(true);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    // A read-only history has nothing to undo; the stack would only grow.
    document()->setUndoRedoEnabled(false);
    // The first line's top padding and the last line's bottom padding.
    QTextFrameFormat frame = document()->rootFrame()->frameFormat();
    frame.setTopMargin(document()->documentMargin() + CellPadding);
    frame.setBottomMargin(document()->documentMargin() + CellPadding);
    document()->rootFrame()->setFrameFormat(frame);
    m_greyFormat.setForeground(Grey);
    updateBlockFormats();
    m_reflowTimer = new QTimer(this);
    m_reflowTimer->setSingleShot(true);
    m_reflowTimer->setInterval(0);
    connect(m_reflowTimer, &QTimer::timeout, this, &ChatView::reflowStep);
}

void ChatView::setNickColumn(bool shown)
{
    m_nickColumn = shown;
    viewport()->update();
}

void ChatView::appendLine(ChatLine line)
{
    m_pending.push_back(std::move(line));
    if (!m_flushQueued) {
        m_flushQueued = true;
        QMetaObject::invokeMethod(this, &ChatView::flushPendingLines, Qt::QueuedConnection);
    }
}

void ChatView::flushPendingLines()
{
    m_flushQueued = false;
    if (m_pending.empty())
        return;

    const Columns before = m_columns;
    fitPendingLines();
    if (m_columns != before) {
        updateBlockFormats();
        if (m_lineCount > 0) {
            m_reflowNext = m_lineCount - 1;
            m_reflowTimer->start();
        }
    }

    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    for (const ChatLine& line : m_pending) {
        // The document starts with one empty block: the first line goes there.
        if (m_lineCount > 0)
            cursor.insertBlock(blockFormat(line.nickColumn));
        else
            cursor.setBlockFormat(blockFormat(line.nickColumn));
        writeLine(cursor, line);
        ++m_lineCount;
    }
    cursor.endEditBlock();
    m_pending.clear();

    // The writing cursor stands at the end; setTextCursor also brings it into view.
    setTextCursor(cursor);
    // The cursor is in view; the document's bottom margin should be too.
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void ChatView::fitPendingLines()
{
    const QFont font = document()->defaultFont();
    if (font != m_measuredFont) {
        m_measuredFont = font;
        m_nickWidths[0].clear();
        m_nickWidths[1].clear();
    }
    const QFontMetricsF plain(font);
    QFont boldFont = font;
    boldFont.setWeight(QFont::Bold);
    const QFontMetricsF bold(boldFont);
    boldFont.setItalic(true);
    const QFontMetricsF boldItalic(boldFont);

    QString lastTime;
    for (const ChatLine& line : m_pending) {
        if (line.time != lastTime) {
            lastTime = line.time;
            const qreal time = plain.horizontalAdvance(line.time) + 2 * CellPadding;
            if (time > m_columns.time)
                m_columns.time = widened(time);
        }
        if (line.nickColumn) {
            const qreal nick = nickCellWidth(line, bold, boldItalic);
            if (nick > m_columns.nick)
                m_columns.nick = widened(nick);
        }
    }
}

// A channel has few speakers and each says many lines: a nick is shaped for
// its width once, not on every line.
qreal ChatView::nickCellWidth(const ChatLine& line, const QFontMetricsF& bold, const QFontMetricsF& boldItalic)
{
    QHash<QString, qreal>& widths = m_nickWidths[line.nickItalic ? 1 : 0];
    const auto found = widths.constFind(line.nick);
    if (found != widths.cend())
        return *found;
    const QString cell = line.nick + QStringLiteral("  ");
    // Padding on both sides and the rule.
    const qreal width = (line.nickItalic ? boldItalic : bold).horizontalAdvance(cell) + 2 * CellPadding + 1;
    if (widths.size() >= MaxMeasuredNicks)
        widths.clear();
    widths.insert(line.nick, width);
    return width;
}

void ChatView::updateBlockFormats()
{
    m_blockFormats[0] = makeBlockFormat(false);
    m_blockFormats[1] = makeBlockFormat(true);
}

QTextBlockFormat ChatView::makeBlockFormat(bool nickColumn) const
{
    const int textStart = nickColumn ? m_columns.textStart() : m_columns.serverTextStart();
    // Tab stops count from where the first line begins, after the time's padding.
    const int origin = m_columns.timeStart();
    QList<QTextOption::Tab> tabs;
    if (nickColumn)
        tabs.append(QTextOption::Tab(m_columns.nickRight() - origin, QTextOption::RightTab));
    tabs.append(QTextOption::Tab(textStart - origin, QTextOption::LeftTab));

    QTextBlockFormat block;
    block.setLayoutDirection(Qt::LeftToRight);
    block.setTabPositions(tabs);
    block.setLeftMargin(textStart);
    block.setTextIndent(m_columns.timeStart() - textStart);
    block.setTopMargin(2 * CellPadding);
    block.setBottomMargin(0);
    return block;
}

const QTextCharFormat& ChatView::nickFormat(const ChatLine& line)
{
    for (const NickFormat& n : m_nickFormats) {
        if (n.italic == line.nickItalic && n.color == line.nickColor)
            return n.format;
    }
    if (m_nickFormats.size() >= MaxNickFormats)
        m_nickFormats.clear();
    NickFormat n;
    n.color = line.nickColor;
    n.italic = line.nickItalic;
    n.format.setFontWeight(700);
    if (line.nickColor.isValid())
        n.format.setForeground(line.nickColor);
    n.format.setFontItalic(line.nickItalic);
    m_nickFormats.push_back(std::move(n));
    return m_nickFormats.back().format;
}

// A tab shows no glyph of its own: it joins the cell before it, which keeps
// the fragments of a line, and the calls that write them, few.
void ChatView::writeLine(QTextCursor& cursor, const ChatLine& line)
{
    cursor.insertText(oneCell(line.time) + u'\t', m_greyFormat);
    if (line.nickColumn)
        cursor.insertText(oneCell(line.nick) + QStringLiteral("  \t"), nickFormat(line));
    insertTextWithLinks(cursor, entryText(line.body), line.grey ? m_greyFormat : m_plainFormat);
}

void ChatView::reflowStep()
{
    if (m_reflowNext < 0)
        return;
    QScrollBar* bar = verticalScrollBar();
    const bool atEnd = bar->value() == bar->maximum();

    const int first = std::max(0, m_reflowNext - ReflowChunk + 1);
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    cursor.setPosition(document()->findBlockByNumber(first).position());
    cursor.setPosition(document()->findBlockByNumber(m_reflowNext).position(), QTextCursor::KeepAnchor);
    cursor.setBlockFormat(blockFormat(m_nickColumn));
    cursor.endEditBlock();

    m_reflowNext = first - 1;
    if (m_reflowNext >= 0)
        m_reflowTimer->start();
    if (atEnd)
        bar->setValue(bar->maximum());
}

void ChatView::paintEvent(QPaintEvent* event)
{
    QTextBrowser::paintEvent(event);
    if (!m_nickColumn || m_lineCount == 0)
        return;

    // The nick column's right rule, drawn beside each visible line where
    // that line's own columns put it.
    const QTextDocument* doc = document();
    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    const QPoint offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const QRect area = event->rect();
    const int first = layout->hitTest(QPointF(0, area.top() + offset.y()), Qt::FuzzyHit);
    QPainter painter(viewport());
    painter.setPen(QPen(Grey, 1));
    for (QTextBlock block = doc->findBlock(std::max(first, 0)); block.isValid(); block = block.next()) {
        const QRectF r = layout->blockBoundingRect(block).translated(-offset);
        if (r.top() > area.bottom())
            break;
        const QTextBlockFormat format = block.blockFormat();
        if (format.tabPositions().size() < 2)
            continue;
        // The block's own rectangle leaves out the padding, which the rule spans.
        const int x = int(r.left() + format.leftMargin()) - 1 - CellPadding;
        const int top = int(r.top()) - CellPadding;
        const int bottom = int(std::ceil(r.bottom())) + CellPadding - 1;
        painter.drawLine(x, top, x, bottom);
    }
}
