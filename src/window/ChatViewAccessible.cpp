/*
 * Answers a screen reader's questions by translating between two ways of naming a place: flat
 * character offsets over the whole text, and the view's line-and-column positions. Offsets come in
 * through positionAtOffset and go out through textOffset, cut to int. The before, at and after
 * queries all end in around, which picks one line, lets Qt's boundary rules work on that line
 * alone and shifts the result by the line's start. No text or offset is stored here, so each call
 * asks the view afresh.
 */
#include "ChatViewAccessible.h"

#include "ChatView.h"

#include <algorithm>
#include <climits>

namespace {

// One line's text with its line break, for the boundary rules Qt already
// has; the view's whole text could be a million lines long.
class LineText : public QAccessibleTextInterface
{
public:
    // Qt's default before, at and after searches read only text and characterCount; the other
    // overrides exist because the interface declares them pure virtual.
    explicit LineText(const QString& text)
        : m_text(text)
    {
    }
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int start, int end) const override { return m_text.mid(start, end - start); }
    int characterCount() const override { return int(m_text.size()); }
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* start, int* end) const override
    {
        *start = *end = 0;
        return QString();
    }

private:
    QString m_text;
};

// Qt's text interface counts in int. A larger 64-bit offset sticks at INT_MAX instead of wrapping
// round to a negative one, and a negative value becomes 0.
int clampedInt(qint64 value)
{
    return int(std::clamp<qint64>(value, 0, INT_MAX));
}

} // namespace

ChatViewAccessible::ChatViewAccessible(ChatView* view)
    : QAccessibleWidget(view, QAccessible::EditableText)
{
}

QAccessibleInterface* ChatViewAccessible::create(const QString& className, QObject* object)
{
    // The cast below is unchecked and rests on this test. A null answer lets QAccessible go on to
    // its other factories.
    if (className == QLatin1String("ChatView") && object && object->isWidgetType())
        return new ChatViewAccessible(static_cast<ChatView*>(object));
    return nullptr;
}

ChatView* ChatViewAccessible::view() const
{
    return static_cast<ChatView*>(widget());
}

void* ChatViewAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The base class does not know of the second base, so without this the text methods would not
    // be found. The cast must come before the pointer turns into void*, since the two bases lie at
    // different addresses.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State ChatViewAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    // The role given to the base class is EditableText, so this flag is what tells a reader that
    // the text cannot be changed.
    state.readOnly = true;
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

QString ChatViewAccessible::text(QAccessible::Text type) const
{
    if (type == QAccessible::Value)
        return text(0, characterCount());
    return QAccessibleWidget::text(type);
}

void ChatViewAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    // Index 0 is the one selection there is; another index, or no selection, leaves both offsets
    // at 0.
    if (selectionIndex != 0 || !view()->hasSelection())
        return;
    *startOffset = clampedInt(view()->textOffset(view()->selectionStart()));
    *endOffset = clampedInt(view()->textOffset(view()->selectionEnd()));
}

int ChatViewAccessible::selectionCount() const
{
    return view()->hasSelection() ? 1 : 0;
}

void ChatViewAccessible::addSelection(int startOffset, int endOffset)
{
    // With a single selection, adding one replaces the one before.
    setSelection(0, startOffset, endOffset);
}

void ChatViewAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        view()->clearSelection();
}

void ChatViewAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0)
        return;
    view()->setSelection(view()->positionAtOffset(startOffset), view()->positionAtOffset(endOffset));
}

int ChatViewAccessible::cursorPosition() const
{
    // The selection's end serves as the cursor, which is why setCursorPosition places an empty
    // selection and drops whatever was selected.
    return clampedInt(view()->textOffset(view()->selectionEnd()));
}

void ChatViewAccessible::setCursorPosition(int position)
{
    const ChatView::Position at = view()->positionAtOffset(position);
    view()->setSelection(at, at);
    view()->ensureLineVisible(at.line);
}

QString ChatViewAccessible::text(int startOffset, int endOffset) const
{
    ChatView* chat = view();
    if (chat->lineCount() == 0 || endOffset <= startOffset)
        return QString();
    return chat->text(chat->positionAtOffset(startOffset), chat->positionAtOffset(endOffset));
}

int ChatViewAccessible::characterCount() const
{
    return clampedInt(view()->textLength());
}

// Finds the unit of text before, at or after an offset. Both offsets stay at -1 when there is
// none. When the unit wanted lies across a line break, the search moves to the neighbouring line
// first, because the boundary rules see one line only.
QString ChatViewAccessible::around(int offset, QAccessible::TextBoundaryType boundaryType, Direction direction,
                                   int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = -1;
    ChatView* chat = view();
    const int count = characterCount();
    // Without boundaries the whole text is one unit, so nothing lies before or after it.
    if (boundaryType == QAccessible::NoBoundary) {
        if (direction != Direction::At)
            return QString();
        *startOffset = 0;
        *endOffset = count;
        return text(0, count);
    }
    // An offset equal to count is allowed: it is the place behind the last character.
    if (chat->lineCount() == 0 || offset < 0 || offset > count)
        return QString();

    ChatView::Position at = chat->positionAtOffset(offset);
    const int lineStart = clampedInt(chat->textOffset({at.line, 0}));
    const int lineLength = int(chat->plainLine(at.line).size());
    int local = offset - lineStart;
    if (boundaryType == QAccessible::LineBoundary || boundaryType == QAccessible::ParagraphBoundary) {
        // Each line is one paragraph: the line itself, the one before or the one after.
        const int line = at.line + (direction == Direction::Before ? -1 : direction == Direction::After ? 1 : 0);
        if (line < 0 || line >= chat->lineCount())
            return QString();
        at.line = line;
        local = 0;
        // The step to the neighbour is already made, so what remains is to read that line whole.
        direction = Direction::At;
    } else if (direction == Direction::Before && local == 0 && at.line > 0) {
        // Before the first character of a line comes the line before it; after its break, the next one.
        --at.line;
        // One past the break, so that the break itself counts as the character before. In
        // "ab\ncd", offset 3 is column 0 of the second line; it becomes column 3 of "ab\n", and
        // the character before it is the break at 2 to 3.
        local = int(chat->plainLine(at.line).size()) + 1;
    } else if (direction == Direction::After && local >= lineLength && at.line + 1 < chat->lineCount()) {
        ++at.line;
        // Marks that the first unit of the next line is wanted. In "ab\ncd", the character after
        // offset 2 is "c" at 3 to 4; asking for the one after column 0 would skip it and give "d".
        local = -1;
    }
    // Computed again, since at.line may have moved away from the line that lineStart belongs to.
    const int base = clampedInt(chat->textOffset({at.line, 0}));
    const bool last = at.line + 1 == chat->lineCount();
    // The last line has no break after it; adding one would report a character beyond the end of
    // the text.
    const QString line = chat->plainLine(at.line) + (last ? QString() : QStringLiteral("\n"));
    LineText one(line);
    int start = -1;
    int end = -1;
    QString found;
    if (local < 0) {
        found = one.textAtOffset(0, boundaryType, &start, &end);
    } else {
        local = std::min(local, int(line.size()));
        switch (direction) {
        case Direction::Before:
            found = one.textBeforeOffset(local, boundaryType, &start, &end);
            break;
        case Direction::At:
            found = one.textAtOffset(local, boundaryType, &start, &end);
            break;
        case Direction::After:
            found = one.textAfterOffset(local, boundaryType, &start, &end);
            break;
        }
    }
    // Must come before base is added, or a failed search would look like a real offset.
    if (start < 0)
        return QString();
    *startOffset = base + start;
    *endOffset = base + end;
    return found;
}

QString ChatViewAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                             int* startOffset, int* endOffset) const
{
    return around(offset, boundaryType, Direction::Before, startOffset, endOffset);
}

QString ChatViewAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                            int* startOffset, int* endOffset) const
{
    return around(offset, boundaryType, Direction::After, startOffset, endOffset);
}

QString ChatViewAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                         int* startOffset, int* endOffset) const
{
    return around(offset, boundaryType, Direction::At, startOffset, endOffset);
}

QRect ChatViewAccessible::characterRect(int offset) const
{
    const QRect local = view()->characterRect(view()->positionAtOffset(offset));
    // The view answers in viewport coordinates and readers expect screen ones. A null rectangle is
    // returned as it is, before mapping could give it a place on screen.
    if (local.isNull())
        return QRect();
    return QRect(view()->viewport()->mapToGlobal(local.topLeft()), local.size());
}

int ChatViewAccessible::offsetAtPoint(const QPoint& point) const
{
    const QPoint local = view()->viewport()->mapFromGlobal(point);
    // A point outside the viewport hits no character, so it is not matched to the nearest one.
    if (!view()->viewport()->rect().contains(local))
        return -1;
    return clampedInt(view()->textOffset(view()->positionAt(local)));
}

void ChatViewAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    // The end goes first and the start last, so that the start is the part left in view when the
    // range is taller than the viewport.
    view()->ensureLineVisible(view()->positionAtOffset(endIndex).line);
    view()->ensureLineVisible(view()->positionAtOffset(startIndex).line);
}

// An empty range with an empty string tells the reader of no formatting at this offset.
QString ChatViewAccessible::attributes(int offset, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = offset;
    return QString();
}
