#include "ChatView.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <cmath>

namespace {

const QColor Grey(136, 136, 136);

// Line breaks inside a message stay inside its entry.
QString oneEntry(QString text)
{
    for (QChar& c : text) {
        if (c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator)
            c = QChar::LineSeparator;
    }
    return text;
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
QString oneCell(QString text)
{
    for (QChar& c : text) {
        if (c == u'\t' || c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = u' ';
    }
    return text;
}

} // namespace

ChatView::ChatView(QWidget* parent)
    : QTextBrowser(parent)
{
    setReadOnly(true);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    // A read-only history has nothing to undo; the stack would only grow.
    document()->setUndoRedoEnabled(false);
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
    if (m_columns != before && m_lineCount > 0) {
        m_reflowNext = m_lineCount - 1;
        m_reflowTimer->start();
    }

    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    for (const ChatLine& line : m_pending) {
        // The document starts with one empty block: the first line goes there.
        if (m_lineCount > 0)
            cursor.insertBlock();
        writeLine(cursor, line);
        ++m_lineCount;
    }
    cursor.endEditBlock();
    m_pending.clear();

    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    setTextCursor(end);
    ensureCursorVisible();
    // The cursor is in view; the document's bottom margin should be too.
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void ChatView::fitPendingLines()
{
    const QFont font = document()->defaultFont();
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
            const qreal time = plain.horizontalAdvance(line.time) + CellPadding;
            if (time > m_columns.time)
                m_columns.time = widened(time);
        }
        if (line.nickColumn) {
            const QString cell = line.nick + QStringLiteral("  ");
            const qreal nick = (line.nickItalic ? boldItalic : bold).horizontalAdvance(cell) + 2 * CellPadding;
            if (nick > m_columns.nick)
                m_columns.nick = widened(nick);
        }
    }
}

QTextBlockFormat ChatView::blockFormat(bool nickColumn) const
{
    const int textStart = nickColumn ? m_columns.textStart() : m_columns.serverTextStart();
    QList<QTextOption::Tab> tabs;
    if (nickColumn)
        tabs.append(QTextOption::Tab(m_columns.nickRight(), QTextOption::RightTab));
    tabs.append(QTextOption::Tab(textStart, QTextOption::LeftTab));

    QTextBlockFormat block;
    block.setLayoutDirection(Qt::LeftToRight);
    block.setTabPositions(tabs);
    block.setLeftMargin(textStart);
    block.setTextIndent(-textStart);
    block.setTopMargin(CellPadding);
    block.setBottomMargin(CellPadding);
    return block;
}

void ChatView::writeLine(QTextCursor& cursor, const ChatLine& line) const
{
    cursor.setBlockFormat(blockFormat(line.nickColumn));

    const QTextCharFormat plain;
    QTextCharFormat timeFormat;
    timeFormat.setForeground(Grey);
    cursor.insertText(oneCell(line.time), timeFormat);
    cursor.insertText(QStringLiteral("\t"), plain);

    if (line.nickColumn) {
        QTextCharFormat nickFormat;
        nickFormat.setFontWeight(700);
        if (line.nickColor.isValid())
            nickFormat.setForeground(line.nickColor);
        nickFormat.setFontItalic(line.nickItalic);
        cursor.insertText(oneCell(line.nick) + QStringLiteral("  "), nickFormat);
        cursor.insertText(QStringLiteral("\t"), plain);
    }

    QTextCharFormat textFormat;
    if (line.grey)
        textFormat.setForeground(Grey);
    insertTextWithLinks(cursor, oneEntry(line.body), textFormat);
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
        // The block's own rectangle leaves out its margins, which the rule spans.
        const int x = int(r.left() + format.leftMargin()) - 1 - CellPadding;
        const int top = int(r.top() - format.topMargin());
        const int bottom = int(std::ceil(r.bottom() + format.bottomMargin())) - 1;
        painter.drawLine(x, top, x, bottom);
    }
}
