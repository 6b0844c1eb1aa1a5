#include "ChatLineLayout.h"

#include "EmojiRuns.h"
#include "ThemeManager.h"

#include <QGlyphRun>
#include <QPainter>
#include <QPalette>
#include <QTextCharFormat>

#include <algorithm>
#include <cmath>

namespace {

const QColor Grey(136, 136, 136);

// The height of the laid-out text. Cells keep to one line; the text wraps
// under itself within its column. The alignment is as seen, whatever the
// direction.
qreal layOut(QTextLayout& layout, const QFont& font, qreal width, Qt::Alignment alignment,
             QTextOption::WrapMode wrap, Qt::LayoutDirection direction = Qt::LeftToRight)
{
    layout.setFont(font);
    QTextOption option(alignment);
    option.setWrapMode(wrap);
    option.setTextDirection(direction);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    qreal y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(std::max<qreal>(width, 1));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

QTextLayout::FormatRange range(int start, int length, const QTextCharFormat& format)
{
    QTextLayout::FormatRange r;
    r.start = start;
    r.length = length;
    r.format = format;
    return r;
}

// The line of `layout` at height y, the nearest one above or below when
// y falls outside the text.
QTextLine lineAtY(const QTextLayout& layout, qreal y)
{
    // A negative y already satisfies the test for the first line; a y below the text falls through
    // to the last one.
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        if (y < line.y() + line.height())
            return line;
    }
    return layout.lineAt(layout.lineCount() - 1);
}

// The text's own look, its links, and the colour emoji face over its emoji
// alone: the chat font keeps every other character, digits included, which
// the emoji face also has.
QList<QTextLayout::FormatRange> bodyFormats(const QString& body, const QTextCharFormat& around,
                                            const QList<ChatLink>& links, const QFont& font)
{
    QList<QTextLayout::FormatRange> formats;
    const bool plain = around.properties().isEmpty();
    int p = 0;
    for (const ChatLink& link : links) {
        if (!plain && link.start > p)
            formats.append(range(p, link.start - p, around));
        formats.append(range(link.start, link.end - link.start, chatLinkFormat(around, link.href)));
        p = link.end;
    }
    if (!plain && p < body.size())
        formats.append(range(p, int(body.size()) - p, around));

    const QList<TextRun> emoji = emojiRuns(body);
    if (!emoji.isEmpty()) {
        QTextCharFormat colour;
        const QStringList chat = font.families().isEmpty() ? QStringList{font.family()} : font.families();
        colour.setFontFamilies(QStringList{ThemeManager::colourEmojiFamily()} + chat);
        for (const TextRun& run : emoji)
            formats.append(range(run.start, run.length, colour));
    }
    return formats;
}

// A channel line's text begins with the blank that parted it from the nick
// cell; neither the drawn text nor its plain form carries it.
int bodySkip(const ChatLine& line)
{
    // Only one blank is dropped, so further leading spaces of a message survive. On the server tab
    // no blank was added, so a leading one belongs to the text.
    return line.nickColumn && line.body.startsWith(u' ') ? 1 : 0;
}

} // namespace

QString ChatLineLayout::plainText(const ChatLine& line)
{
    QString out = line.time + u' ';
    if (!line.nick.isEmpty())
        out += line.nick + u' ';
    out += QStringView(line.body).sliced(bodySkip(line));
    return out;
}

ChatLineLayout::ChatLineLayout(const ChatLine& line, const QList<ChatLink>& links, const QFont& font,
                               const ChatCells& cells)
    : m_links(links)
    , m_cells(cells)
{
    m_nickStart = int(line.time.size()) + 1;
    m_nickLength = line.nickColumn ? int(line.nick.size()) : 0;
    m_bodyStart = m_nickLength > 0 ? m_nickStart + m_nickLength + 1 : m_nickStart;
    m_bodySkip = bodySkip(line);
    m_length = m_bodyStart + int(line.body.size()) - m_bodySkip;

    QTextCharFormat grey;
    grey.setForeground(Grey);

    m_time.setText(line.time);
    m_time.setFormats({range(0, int(line.time.size()), grey)});
    qreal height = layOut(m_time, font, cells.timeWidth, Qt::AlignLeft, QTextOption::NoWrap);

    if (line.nickColumn) {
        // The two spaces keep the nick off the rule, as in a right-aligned cell.
        m_nick.setText(line.nick + QStringLiteral("  "));
        QTextCharFormat nick;
        nick.setFontWeight(700);
        if (line.nickColor.isValid())
            nick.setForeground(line.nickColor);
        if (line.nickItalic)
            nick.setFontItalic(true);
        m_nick.setFormats({range(0, int(m_nick.text().size()), nick)});
        height = std::max(height, layOut(m_nick, font, cells.nickWidth, Qt::AlignRight, QTextOption::NoWrap));
    }

    const QString body = entryText(line.body);
    m_body.setText(body);
    m_body.setFormats(bodyFormats(body, line.grey ? grey : QTextCharFormat(), links, font));
    // As a table cell takes its direction from its text: by the first
    // letter of a strong direction, right-aligned when that is right to left.
    const bool rightToLeft = body.isRightToLeft();
    height = std::max(height, layOut(m_body, font, cells.bodyWidth, rightToLeft ? Qt::AlignRight : Qt::AlignLeft,
                                     QTextOption::WrapAtWordBoundaryOrAnywhere,
                                     rightToLeft ? Qt::RightToLeft : Qt::LeftToRight));

    m_height = height + 2 * cells.padding;
}

const QTextLayout& ChatLineLayout::layout(Cell cell) const
{
    switch (cell) {
    case Time:
        return m_time;
    case Nick:
        return m_nick;
    case Body:
        break;
    }
    return m_body;
}

QPointF ChatLineLayout::origin(Cell cell) const
{
    switch (cell) {
    case Time:
        return QPointF(m_cells.timeX, m_cells.padding);
    case Nick:
        return QPointF(m_cells.nickX, m_cells.padding);
    case Body:
        break;
    }
    return QPointF(m_cells.bodyX, m_cells.padding);
}

std::pair<ChatLineLayout::Cell, int> ChatLineLayout::locate(int offset) const
{
    // With the offsets for "12:00 bob hi", 9 is the space after the nick and gives the nick's end,
    // position 3. Offset 10 gives body position 1, past the blank that the layout still contains.
    offset = std::clamp(offset, 0, m_length);
    if (offset < m_nickStart)
        return {Time, offset};
    if (m_nickLength > 0 && offset < m_bodyStart)
        return {Nick, std::min(offset - m_nickStart, m_nickLength)};
    return {Body, std::max(offset - m_bodyStart, 0) + m_bodySkip};
}

QList<QTextLayout::FormatRange> ChatLineLayout::selectionIn(Cell cell, int start, int end,
                                                            const QTextCharFormat& look) const
{
    // Intersects the cell's stretch of plain offsets with the selection, then shifts the result
    // into the cell's own positions. Selecting 7 to 12 in "12:00 bob hi" marks 2 characters from
    // position 1 in the nick and 2 from position 1 in the body. The spaces between cells belong to
    // none, so they are copied but not highlighted.
    int from = 0;
    int to = 0;
    int shift = 0;
    switch (cell) {
    case Time:
        from = 0;
        to = m_nickStart - 1;
        break;
    case Nick:
        from = m_nickStart;
        to = m_nickStart + m_nickLength;
        shift = -m_nickStart;
        break;
    case Body:
        from = m_bodyStart;
        to = m_length;
        shift = m_bodySkip - m_bodyStart;
        break;
    }
    from = std::max(from, start);
    to = std::min(to, end);
    if (from >= to)
        return {};
    return {range(from + shift, to - from, look)};
}

void ChatLineLayout::draw(QPainter* painter, const QPointF& rowTop, int start, int end,
                          const QPalette& palette) const
{
    QTextCharFormat selected;
    selected.setBackground(palette.brush(QPalette::Highlight));
    selected.setForeground(palette.brush(QPalette::HighlightedText));
    for (const Cell cell : {Time, Nick, Body}) {
        // Without a nick column the constructor leaves this layout empty and without lines.
        if (cell == Nick && !m_cells.hasNickColumn())
            continue;
        layout(cell).draw(painter, rowTop + origin(cell), selectionIn(cell, start, end, selected));
    }
}

int ChatLineLayout::offsetAt(const QPointF& point) const
{
    // The padding to the left of a cell counts as part of it, so a click just before the text
    // lands in the cell it precedes.
    const bool inBody = point.x() >= m_cells.bodyX - m_cells.padding;
    const bool inNick = !inBody && m_cells.hasNickColumn() && point.x() >= m_cells.nickX - m_cells.padding;
    // A status line has an empty nick cell; a point there goes to the start of its text.
    if (inNick && m_nickLength == 0)
        return m_bodyStart;
    const Cell cell = inBody ? Body : inNick ? Nick : Time;
    const QPointF at = point - origin(cell);
    const QTextLine line = lineAtY(layout(cell), at.y());
    const int pos = line.xToCursor(at.x());
    switch (cell) {
    case Time:
        return std::min(pos, m_nickStart - 1);
    case Nick:
        // The limit keeps the two spaces appended for display out of the offsets.
        return m_nickStart + std::min(pos, m_nickLength);
    case Body:
        break;
    }
    // A point on the skipped leading blank gives position 0, which would fall one before the body
    // without the lower bound.
    return m_bodyStart + std::max(pos - m_bodySkip, 0);
}

const ChatLink* ChatLineLayout::linkAt(const QPointF& point) const
{
    if (m_links.isEmpty())
        return nullptr;
    const QPointF at = point - origin(Body);
    const QTextLine line = lineAtY(m_body, at.y());
    // Where the text sits in its line, right-aligned or not.
    if (!line.naturalTextRect().contains(at))
        return nullptr;
    const int pos = line.xToCursor(at.x(), QTextLine::CursorOnCharacter);
    const auto hit = std::find_if(m_links.cbegin(), m_links.cend(),
                                  [pos](const ChatLink& l) { return pos >= l.start && pos < l.end; });
    return hit == m_links.cend() ? nullptr : &*hit;
}

QPointF ChatLineLayout::cursorPosition(Cell cell, int pos) const
{
    const QTextLayout& l = layout(cell);
    const QTextLine line = l.lineForTextPosition(std::clamp(pos, 0, int(l.text().size())));
    if (!line.isValid())
        return origin(cell);
    return origin(cell) + QPointF(line.cursorToX(pos), line.y());
}

QRectF ChatLineLayout::characterRect(int offset) const
{
    const auto [cell, pos] = locate(offset);
    const QTextLayout& l = layout(cell);
    const QTextLine line = l.lineForTextPosition(pos);
    if (!line.isValid())
        return QRectF(origin(cell), QSizeF(0, 0));
    const QPointF top = origin(cell) + QPointF(0, line.y());
    const int end = line.textStart() + line.textLength();
    if (pos >= end)
        return QRectF(top + QPointF(line.cursorToX(pos), 0), QSizeF(0, line.height()));
    // The glyphs' own box: where directions meet, the cursors before and
    // after a character can be a whole run apart. A tab, or the blank where
    // a line wraps, has no glyph, and there the cursors tell.
    const int units = pos + 1 < end && l.text().at(pos).isHighSurrogate() ? 2 : 1;
    QRectF box;
    const QList<QGlyphRun> runs = line.glyphRuns(pos, units);
    for (const QGlyphRun& run : runs)
        box |= run.boundingRect();
    if (box.isNull()) {
        const qreal before = line.cursorToX(pos);
        const qreal after = line.cursorToX(pos + units);
        box = QRectF(std::min(before, after), 0, std::abs(after - before), 0);
    }
    return QRectF(top + QPointF(box.left(), 0), QSizeF(box.width(), line.height()));
}
