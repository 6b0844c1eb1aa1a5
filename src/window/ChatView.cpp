/*
 * Shows a growing list of chat lines in a scroll area and lays out just the ones it needs. The
 * real scroll position is m_top, a line and a pixel offset into it; the scroll bar holds line
 * numbers alone and is kept in step with m_top. Appended lines are stored at once, and a queued
 * flush then measures the bottom, sets the bar's range and repaints. Painting and hit tests go
 * through placed() for the rows and layoutOf() for cached layouts. Laying out a line can widen the
 * columns and drop the cached layouts, so the measuring loops start over when that happens.
 */
#include "ChatView.h"

#include "ChatViewAccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QUrl>

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

namespace {

const QColor Grey(136, 136, 136);

// Columns widen in steps, so that a run of ever longer nicks moves them rarely.
int widened(qreal needed)
{
    constexpr int Step = 10;
    // Rounds up to the next multiple of Step: 43.2 becomes 44, then 53 / 10 * 10 = 50; exactly 50
    // stays 50.
    return (int(std::ceil(needed)) + Step - 1) / Step * Step;
}

// While a selection is dragged past the top or the bottom, the view scrolls a line this often.
constexpr int AutoScrollMs = 50;

} // namespace

ChatView::ChatView(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    // A static's initializer runs once per process, so the factory is installed with the first
    // view and not again for later ones.
    static const bool accessible = [] {
        QAccessible::installFactory(&ChatViewAccessible::create);
        return true;
    }();
    Q_UNUSED(accessible);

    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    viewport()->setCursor(Qt::IBeamCursor);
    // The bar counts lines, not pixels, so its smallest step is 1.
    verticalScrollBar()->setSingleStep(1);
    verticalScrollBar()->installEventFilter(this);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &ChatView::onScrolled);
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, &ChatView::onBarAction);
}

ChatView::~ChatView() = default;

void ChatView::setNickColumn(bool shown)
{
    if (shown == m_nickColumn)
        return;
    m_nickColumn = shown;
    dropLayouts();
    updateScrollRange();
}

void ChatView::appendLine(const ChatLine& line)
{
    ChatLine stored = line;
    stored.time = cellText(line.time);
    // A line that comes in while the column is off is stored without its nick.
    stored.nick = m_nickColumn ? cellText(line.nick) : QString();
    fitLine(m_store.append(stored));
    // The first line of a burst queues the flush for all of it.
    if (++m_pending == 1)
        QMetaObject::invokeMethod(this, &ChatView::flushPendingLines, Qt::QueuedConnection);
}

// Runs from the event loop once the code that appended has returned, so a burst of 500 lines costs
// one range update and one accessibility event. If the lines were flushed before the queued call
// arrives, it finds no pending line and does nothing.
void ChatView::flushPendingLines()
{
    if (m_pending == 0)
        return;
    const int first = lineCount() - m_pending;
    // Cleared only after `first` is worked out from it: with 120 lines and 3 pending, the new ones
    // start at index 117. From here on, another append queues a flush of its own.
    m_pending = 0;
    updateScrollRange();
    // Repeated here because updateScrollRange returns early for a hidden view or a nested call,
    // and the old rows would then still count as valid.
    m_placedValid = false;
    viewport()->update();
    notifyInserted(first);
}

ChatLine ChatView::line(int index) const
{
    ChatLine out = m_store.line(index);
    // The flag comes from the view's present setting, so layouts and plain text are built with the
    // same choice of columns.
    out.nickColumn = m_nickColumn;
    return out;
}

QString ChatView::plainLine(int index) const
{
    return ChatLineLayout::plainText(line(index));
}

// Builds the whole plain string to count it; ensureOffsets keeps running sums so that this isn't
// repeated for every offset asked for.
int ChatView::plainLength(int index) const
{
    return int(plainLine(index).size());
}

// Cells as a table's: a margin round the lines, and padding inside each cell.
ChatCells ChatView::cells() const
{
    ChatCells c;
    c.padding = CellPadding;
    c.timeX = Margin + m_columns.timeStart();
    c.timeWidth = m_columns.time - 2 * CellPadding;
    if (m_nickColumn) {
        c.nickX = Margin + m_columns.time + CellPadding;
        // The 1 is the rule's own pixel, which belongs to the nick column.
        c.nickWidth = m_columns.nick - 1 - 2 * CellPadding;
        c.ruleX = Margin + m_columns.ruleX();
        c.bodyX = Margin + m_columns.textStart();
    } else {
        c.ruleX = -1;
        c.bodyX = Margin + m_columns.serverTextStart();
    }
    // The text gets what the other columns leave, so a resize or a widened column changes the
    // cells, and layoutOf notices by comparing them.
    c.bodyWidth = viewport()->width() - Margin - CellPadding - c.bodyX;
    return c;
}

// The reference lasts until the layouts are dropped or pruned. Another call may widen the columns
// and drop them all, so don't hold a reference across calls; copy what you need, such as the
// height.
ChatLineLayout& ChatView::layoutOf(int index)
{
    // Checked on each call, so a change of width needs no explicit drop elsewhere.
    if (cells() != m_layoutCells) {
        dropLayouts();
        m_layoutCells = cells();
    }
    const auto found = m_layouts.find(index);
    if (found != m_layouts.end())
        return *found->second;
    // After a font change the columns are measured again, a line at a time as lines come on screen.
    if (fitLine(index)) {
        // Tells measureBottom and placeLines that heights they have already added up came from
        // narrower columns.
        m_widened = true;
        // fitLine has already dropped the old layouts. Without the new cells here, this line would
        // be laid out to the old widths and the next call would drop it again.
        m_layoutCells = cells();
    }
    auto made = std::make_unique<ChatLineLayout>(line(index), m_store.links(index), font(), m_layoutCells);
    return *m_layouts.emplace(index, std::move(made)).first->second;
}

// Destroys the layouts that references from layoutOf point to. The rows in m_placed stay as they
// are, but are marked to be placed again before the next use.
void ChatView::dropLayouts()
{
    m_layouts.clear();
    m_placedValid = false;
}

// True when the line's time or nick did not fit and the columns widened.
// A time is measured once for its run of lines, a nick once per font.
bool ChatView::fitLine(int index)
{
    // Time and nick widen a copy, so that a line that needs both drops the layouts once.
    Columns wider = m_columns;
    const int run = m_store.timeRun(index);
    // Just the last measured run is remembered. Returning to an earlier run measures its time
    // again, which costs a little but can't narrow the column.
    if (run != m_measuredRun) {
        m_measuredRun = run;
        const qreal time = QFontMetricsF(font()).horizontalAdvance(m_store.time(index)) + 2 * CellPadding;
        if (time > wider.time)
            wider.time = widened(time);
    }
    if (m_nickColumn) {
        const qreal nick = nickCellWidth(m_store.nickId(index));
        if (nick > wider.nick)
            wider.nick = widened(nick);
    }
    if (wider == m_columns)
        return false;
    m_columns = wider;
    dropLayouts();
    return true;
}

qreal ChatView::nickCellWidth(int nickId)
{
    // Nick ids index the vector directly; it grows with zeros up to the id asked for.
    const size_t id = size_t(nickId);
    if (id >= m_nickWidths.size())
        m_nickWidths.resize(id + 1, 0.f);
    // No measured cell is narrower than its padding and rule: 0 is "not yet".
    if (m_nickWidths[id] == 0.f) {
        const ChatLineStore::Nick& nick = m_store.nick(nickId);
        QFont bold = font();
        bold.setWeight(QFont::Bold);
        bold.setItalic(nick.italic);
        // Padding on both sides and the rule.
        m_nickWidths[id] = float(QFontMetricsF(bold).horizontalAdvance(nick.text + QStringLiteral("  "))
                                 + 2 * CellPadding + 1);
    }
    return m_nickWidths[id];
}

// Lays out the lines at the bottom, newest first, until they fill the view:
// only they decide where the scroll bar ends.
void ChatView::measureBottom()
{
    const qreal height = viewport()->height();
    // A pass that widened the columns has mixed old and new heights and is thrown away. The limit
    // keeps the loop finite; if all three passes widen, the values from the last complete
    // measurement stay.
    for (int attempt = 0; attempt < 3; ++attempt) {
        m_widened = false;
        qreal sum = 0;
        int fitting = 0;
        int i = lineCount() - 1;
        for (; i >= 0; --i) {
            const qreal h = layoutOf(i).height();
            // The margin below the newest line is reserved here. With a margin of 4, a view of 100
            // and lines of 30, three lines (90) fit under 96 and the fourth stops the loop. That
            // fourth line becomes m_maxTop with an offset of 90 + 30 - 96 = 24, so its upper 24
            // pixels are cut off at the bottom position.
            if (sum + h > height - Margin)
                break;
            sum += h;
            ++fitting;
        }
        if (m_widened)
            continue;
        // The loop left out the margin above the first line, so all lines may fit and still need a
        // short scroll: 93 pixels of lines pass under 96, but 93 + 8 is 101, one more than the
        // view's 100.
        m_fitsAll = i < 0 && sum + 2 * Margin <= height;
        m_maxTop = std::max(i, 0);
        if (m_fitsAll)
            m_maxOffset = 0;
        else if (i < 0) // only the margin above the first line is out of view
            m_maxOffset = sum + 2 * Margin - height;
        else
            m_maxOffset = (i == 0 ? Margin : 0) + sum + layoutOf(i).height() - (height - Margin);
        // A newest line taller than the view gives 0 fitting lines; at least 1 keeps the page step
        // from being empty.
        m_bottomLines = std::max(fitting, 1);
        return;
    }
}

// Ties the bar's range and m_top to the lines at the bottom. A view that follows the bottom moves
// on with new lines; one scrolled up keeps its place unless the range no longer reaches it.
void ChatView::updateScrollRange()
{
    // A hidden view puts the work off until showEvent. A nested call just leaves the flag for the
    // loop below to see.
    if (!isVisible() || m_adjusting) {
        m_rangeDirty = true;
        return;
    }
    m_adjusting = true;
    QScrollBar* bar = verticalScrollBar();
    // Setting the range can show or hide the bar, which resizes the viewport and calls back in
    // here through resizeEvent. The nested call sets m_rangeDirty, and another pass measures at
    // the new width; three passes at most, so a bar that keeps toggling can't loop forever.
    for (int pass = 0; pass < 3; ++pass) {
        m_rangeDirty = false;
        measureBottom();
        bar->setPageStep(m_bottomLines);
        bar->setRange(0, m_maxTop);
        // A range that shrank under the user's place brings the bottom into view.
        m_top = m_follow ? bottomTop() : clamped(m_top);
        // Worked out again, since clamping may have brought a scrolled-up view to the bottom, from
        // where it follows new lines.
        m_follow = !(m_top < bottomTop());
        bar->setValue(m_top.line);
        if (!m_rangeDirty)
            break;
    }
    m_adjusting = false;
    m_placedValid = false;
    viewport()->update();
}

// The bar moved by the user's hand: to a line's top, or to the bottom at its end.
void ChatView::onScrolled(int value)
{
    // Changes the view makes to the bar itself come back through this signal; answering them would
    // replace the offset in m_top with 0.
    if (m_adjusting)
        return;
    // The bar's last value names the line at the top of the bottom position but not how far it is
    // cut off, so the maximum is taken as the full bottom.
    setTop(value >= verticalScrollBar()->maximum() ? bottomTop() : ScrollTop{value, 0});
}

// Steps and pages asked of the bar move as the keys do.
void ChatView::onBarAction(int action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        scrollSteps(1);
        break;
    case QAbstractSlider::SliderSingleStepSub:
        scrollSteps(-1);
        break;
    case QAbstractSlider::SliderPageStepAdd:
        scrollPages(1);
        break;
    case QAbstractSlider::SliderPageStepSub:
        scrollPages(-1);
        break;
    default:
        return;
    }
    // The bar has moved its slider for this action but turns it into its value only after this
    // slot. Putting the slider on the line already set leaves the value unchanged, so onScrolled
    // isn't called and the offset inside the line survives.
    verticalScrollBar()->setSliderPosition(m_top.line);
}

ChatView::ScrollTop ChatView::bottomTop() const
{
    // When everything fits, the start is also the bottom, so such a view counts as following.
    return m_fitsAll ? ScrollTop{} : ScrollTop{m_maxTop, m_maxOffset};
}

// Within the lines and above the bottom. Only a place inside a line lays it out.
ChatView::ScrollTop ChatView::clamped(ScrollTop top)
{
    const ScrollTop bottom = bottomTop();
    if (top.line < 0 || lineCount() == 0)
        return {};
    if (top.offset < 0)
        top.offset = 0;
    // A place at or past the end of a line becomes the top of the next: offset 70 in a line of 60
    // gives the next line at 0. The count is checked first because stepDown can hand in the index
    // after the last line, which has no layout.
    if (top.offset > 0 && top.line < lineCount() && top.offset >= extent(top.line))
        top = {top.line + 1, 0};
    return bottom < top ? bottom : top;
}

// The way for a scroll by key, wheel or bar to take effect: it clamps the place, decides whether
// the view follows the bottom, moves the bar and has the rows placed anew.
void ChatView::setTop(ScrollTop top)
{
    m_top = clamped(top);
    m_follow = !(m_top < bottomTop());
    {
        // Keeps onScrolled from answering setValue, and puts the earlier flag back on leaving,
        // which may already have been true.
        const QScopedValueRollback<bool> syncing(m_adjusting, true);
        verticalScrollBar()->setValue(m_top.line);
    }
    m_placedValid = false;
    viewport()->update();
}

void ChatView::scrollSteps(int steps)
{
    moveTop(steps, &ChatView::stepDown, &ChatView::stepUp);
}

void ChatView::scrollPages(int pages)
{
    moveTop(pages, &ChatView::pageDown, &ChatView::pageUp);
}

void ChatView::moveTop(int times, Move down, Move up)
{
    const Move move = times > 0 ? down : up;
    ScrollTop top = current();
    // Clamped after each move, so the next one starts from a line that exists. With 0 times the
    // place stays as it was.
    for (int i = 0; i < std::abs(times); ++i)
        top = clamped((this->*move)(top));
    setTop(top);
}

// The margin above the first line belongs to it.
qreal ChatView::extent(int index)
{
    return layoutOf(index).height() + (index == 0 ? Margin : 0);
}

// A tall line can't be shown whole, so stepping and paging must be able to stop inside it.
bool ChatView::isTall(int index)
{
    return layoutOf(index).height() > pageHeight();
}

qreal ChatView::rowStep() const
{
    // Other methods divide by this, so it is at least 1; whole pixels keep the stops from
    // drifting.
    return std::max<qreal>(1, std::ceil(QFontMetricsF(font()).lineSpacing()));
}

qreal ChatView::pageHeight() const
{
    return std::max(viewport()->height() - Margin, 1);
}

// Inside a tall line the stops are whole rows from its top; elsewhere line tops.
ChatView::ScrollTop ChatView::stepDown(ScrollTop top)
{
    if (top.line < lineCount() && isTall(top.line)) {
        // The next multiple of a row above the offset: with rows of 16, offset 0 goes to 16 and
        // offset 20 to 32. If that reaches the line's end, the next line's top is the stop.
        const qreal next = (std::floor(top.offset / rowStep()) + 1) * rowStep();
        if (next < extent(top.line))
            return {top.line, next};
    }
    return {top.line + 1, 0};
}

ChatView::ScrollTop ChatView::stepUp(ScrollTop top)
{
    // The last multiple of a row below the offset: with rows of 16, both 32 and 20 go to 16. The
    // small amount taken off absorbs rounding in the division; an offset a hair above 32 would
    // otherwise round up and come back as 32, and the view would not move.
    const auto rowBefore = [this](qreal offset) {
        return std::max<qreal>(0, (std::ceil(offset / rowStep() - 1e-6) - 1) * rowStep());
    };
    // A line of normal height that is cut at the top is first brought fully into view.
    if (top.offset > 0)
        return {top.line, isTall(top.line) ? rowBefore(top.offset) : 0};
    if (top.line == 0)
        return top;
    const int previous = top.line - 1;
    // Coming into a tall line from below lands on its last row stop: with an extent of 200 and
    // rows of 16, that is 192.
    return {previous, isTall(previous) ? rowBefore(extent(previous)) : 0};
}

// As many lines as fit at the bottom, but never past the old bottom edge: the
// last row shown stays in view.
ChatView::ScrollTop ChatView::pageDown(ScrollTop top)
{
    int line = top.line;
    // Where the old bottom edge lies, measured from the top of the current line. The loop carries
    // it forward to the line that contains it.
    qreal y = top.offset + pageHeight();
    while (line < lineCount() - 1 && y >= extent(line)) {
        y -= extent(line);
        ++line;
    }
    const ScrollTop byHeight{line, line < lineCount() && isTall(line) ? std::floor(y / rowStep()) * rowStep() : 0};
    const ScrollTop next = std::min(ScrollTop{top.line + m_bottomLines, 0}, byHeight);
    // If a page would not move the view at all, it goes one step, so that paging can't get stuck.
    return top < next ? next : stepDown(top);
}

// Back by what fits; a line cut at the top edge counts from its own top.
ChatView::ScrollTop ChatView::pageUp(ScrollTop top)
{
    int line = top.line;
    // Negative while the new top still lies above `line`. Each line passed adds its extent, and a
    // positive result is how far into that line the new top falls.
    qreal y = (line < lineCount() && isTall(line) ? top.offset : 0) - pageHeight();
    while (line > 0 && y < 0) {
        --line;
        y += extent(line);
    }
    ScrollTop byHeight{line, 0};
    if (y > 0 && isTall(line))
        byHeight.offset = std::ceil(y / rowStep() - 1e-6) * rowStep();
    if (y > 0 && (!isTall(line) || byHeight.offset >= extent(line)))
        byHeight = {line + 1, 0};
    // Takes the smaller move of the two. The line count can give a negative line, which always
    // loses to byHeight.
    const ScrollTop next = std::max(ScrollTop{top.line - m_bottomLines, 0}, byHeight);
    return next < top ? next : stepUp(top);
}

// The distances are ignored because rows are placed from m_top, not shifted by pixels.
void ChatView::scrollContentsBy(int, int)
{
    m_placedValid = false;
    viewport()->update();
}

// Places the rows again only when something has marked them stale. Loops over the result may call
// layoutOf, which leaves the vector alone, but a nested call of placed() could refill the vector
// being walked.
const std::vector<ChatView::Placed>& ChatView::placed()
{
    if (!m_placedValid)
        placeLines();
    return m_placed;
}

// The rows on screen. At the scroll bar's end the newest line ends at the
// bottom edge; elsewhere the line of the scroll bar's value is at the top.
void ChatView::placeLines()
{
    const qreal height = viewport()->height();
    const int count = lineCount();
    const int top = std::clamp(m_top.line, 0, std::max(count - 1, 0));
    // At the bottom the newest line is placed first, whatever the rows above it measure.
    const bool fromBottom = !m_fitsAll && m_follow;
    for (int attempt = 0; attempt < 3; ++attempt) {
        m_widened = false;
        m_placed.clear();
        if (count == 0)
            break;
        if (fromBottom) {
            // Goes up from the newest line until a row reaches the top edge; that row's top may be
            // negative.
            qreal bottom = height - Margin;
            for (int i = count - 1; i >= 0 && bottom > 0; --i) {
                const qreal h = layoutOf(i).height();
                bottom -= h;
                m_placed.push_back({i, bottom});
            }
            // Users of the rows count on top-to-bottom order: positionAt and pruneLayouts take the
            // first and last entries as the edges.
            std::reverse(m_placed.begin(), m_placed.end());
        } else {
            // Minus the offset, so a line cut at the top starts above the view, at a negative y.
            qreal y = (top == 0 ? Margin : 0) - m_top.offset;
            for (int i = top; i < count && y < height; ++i) {
                m_placed.push_back({i, y});
                y += layoutOf(i).height();
            }
        }
        if (!m_widened)
            break;
    }
    // Set after the loop, since a widening inside layoutOf clears it.
    m_placedValid = true;
}

// Keeps the layouts of the rows on screen and of the bottom lines; the rest go.
void ChatView::pruneLayouts()
{
    // The slack makes pruning rare: with 20 rows shown and 20 bottom lines, nothing goes until
    // there are more than 2 * 40 + 32 = 112 layouts.
    const size_t keep = 2 * (m_placed.size() + size_t(m_bottomLines)) + 32;
    if (m_layouts.size() <= keep)
        return;
    // With no rows placed, these limits form an empty range, so no line counts as shown.
    const int firstShown = m_placed.empty() ? INT_MAX : m_placed.front().line;
    const int lastShown = m_placed.empty() ? -1 : m_placed.back().line;
    const int bottom = m_maxTop;
    for (auto it = m_layouts.begin(); it != m_layouts.end();) {
        const bool shown = it->first >= firstShown && it->first <= lastShown;
        // Lines from m_maxTop on are kept because measureBottom needs their heights at the next
        // flush.
        if (shown || it->first >= bottom)
            ++it;
        else
            it = m_layouts.erase(it);
    }
}

void ChatView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QRect area = event->rect();
    const QColor text = palette().color(QPalette::Text);
    const Position from = selectionStart();
    const Position to = selectionEnd();
    const bool selected = hasSelection();
    const std::vector<Placed>& rows = placed();
    for (const Placed& row : rows) {
        const ChatLineLayout& layout = layoutOf(row.line);
        if (row.top > area.bottom() || row.top + layout.height() < area.top())
            continue;
        int start = 0;
        int end = 0;
        if (selected && row.line >= from.line && row.line <= to.line) {
            start = row.line == from.line ? from.offset : 0;
            end = row.line == to.line ? to.offset : INT_MAX;
        }
        painter.setPen(text);
        layout.draw(&painter, QPointF(0, row.top), start, end, palette());
        if (m_nickColumn) {
            // The nick cell's right border spans the row, paddings included.
            const int x = int(m_layoutCells.ruleX);
            painter.setPen(QPen(Grey, 1));
            painter.drawLine(x, int(row.top), x, int(row.top + layout.height()) - 1);
        }
    }
    // After the loop, when no reference to a layout is in use any more.
    pruneLayouts();
}

void ChatView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Marked here as well, because updateScrollRange may return before it gets that far.
    m_placedValid = false;
    updateScrollRange();
}

void ChatView::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    updateScrollRange();
}

// A hidden view keeps its lines and nothing laid out.
void ChatView::hideEvent(QHideEvent* event)
{
    QAbstractScrollArea::hideEvent(event);
    dropLayouts();
    m_placed.clear();
}

void ChatView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // The columns start again from their widths and widen for what the new font needs.
        m_nickWidths.clear();
        // No line has run -1, so the next line's time is measured in the new font.
        m_measuredRun = -1;
        m_columns = Columns();
        dropLayouts();
        // The newest line is measured at once so the columns have a start; the others follow in
        // layoutOf.
        if (lineCount() > 0)
            fitLine(lineCount() - 1);
        updateScrollRange();
    }
}

// A key the view answers: a standard key, or else a key with exactly these modifiers.
struct ChatView::KeyBinding
{
    QKeySequence::StandardKey standard;
    int key;
    Qt::KeyboardModifiers modifiers;
    void (*run)(ChatView*);

    bool matches(const QKeyEvent* event) const
    {
        // Standard keys match whatever the platform binds to them; `key` and `modifiers` aren't
        // looked at then.
        if (standard != QKeySequence::UnknownKey)
            return event->matches(standard);
        // The keypad modifier is masked out, so the same key on the number pad matches too.
        return event->key() == key && (event->modifiers() & ~Qt::KeypadModifier) == modifiers;
    }
};

// The keys of a read-only text browser.
const ChatView::KeyBinding* ChatView::keyBinding(const QKeyEvent* event)
{
    constexpr auto ByKey = QKeySequence::UnknownKey; // matched by key and modifiers
    static const KeyBinding bindings[] = {
        {QKeySequence::Copy, 0, {}, [](ChatView* v) { v->copy(); }},
        {QKeySequence::SelectAll, 0, {}, [](ChatView* v) { v->selectAll(); }},
        {QKeySequence::MoveToStartOfDocument, 0, {}, [](ChatView* v) { v->scrollToTop(); }},
        {QKeySequence::MoveToEndOfDocument, 0, {}, [](ChatView* v) { v->scrollToBottom(); }},
        {ByKey, Qt::Key_Home, Qt::NoModifier, [](ChatView* v) { v->scrollToTop(); }},
        {ByKey, Qt::Key_End, Qt::NoModifier, [](ChatView* v) { v->scrollToBottom(); }},
        {ByKey, Qt::Key_Space, Qt::NoModifier, [](ChatView* v) { v->scrollPages(1); }},
        {ByKey, Qt::Key_Space, Qt::ShiftModifier, [](ChatView* v) { v->scrollPages(-1); }},
        {ByKey, Qt::Key_PageDown, Qt::NoModifier, [](ChatView* v) { v->scrollPages(1); }},
        {ByKey, Qt::Key_PageUp, Qt::NoModifier, [](ChatView* v) { v->scrollPages(-1); }},
        {ByKey, Qt::Key_Down, Qt::NoModifier, [](ChatView* v) { v->scrollSteps(1); }},
        {ByKey, Qt::Key_Up, Qt::NoModifier, [](ChatView* v) { v->scrollSteps(-1); }},
    };
    // The first match wins, so standard keys are tried before plain ones.
    for (const KeyBinding& binding : bindings) {
        if (binding.matches(event))
            return &binding;
    }
    return nullptr;
}

bool ChatView::event(QEvent* event)
{
    // The view's own keys come before the window's shortcuts while it has the focus.
    if (event->type() == QEvent::ShortcutOverride && keyBinding(static_cast<QKeyEvent*>(event))) {
        // Accepting the override makes Qt send the key on as a normal press, which keyPressEvent
        // then looks up in the same table.
        event->accept();
        return true;
    }
    return QAbstractScrollArea::event(event);
}

void ChatView::keyPressEvent(QKeyEvent* event)
{
    const KeyBinding* binding = keyBinding(event);
    if (!binding)
        return QAbstractScrollArea::keyPressEvent(event);
    binding->run(this);
    event->accept();
}

void ChatView::wheelEvent(QWheelEvent* event)
{
    // A high-resolution wheel turns by parts of a notch; they add up to steps.
    const qreal notches = event->angleDelta().y() / 120.0;
    const bool byPage = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
    // Subtracted because turning the wheel away from the user gives a positive delta, while
    // positive steps go down.
    m_wheelSteps -= byPage ? notches : notches * QApplication::wheelScrollLines();
    // Cuts toward zero and leaves the rest for the next event. At 3 lines a notch, quarter notches
    // give -0.75, then -1.5, so the first moves nothing and the second moves one step up and keeps
    // -0.5.
    const int steps = int(m_wheelSteps);
    m_wheelSteps -= steps;
    if (byPage)
        scrollPages(steps);
    else
        scrollSteps(steps);
    event->accept();
}

// The wheel over the scroll bar moves the view as over the text.
bool ChatView::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true keeps the bar from handling the same wheel event a second time in its own
    // way.
    if (watched == verticalScrollBar() && event->type() == QEvent::Wheel) {
        wheelEvent(static_cast<QWheelEvent*>(event));
        return true;
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

// Use the result at once and copy the href if it is needed later, as mousePressEvent does; layouts
// can go at any scroll or append.
const ChatLink* ChatView::linkAt(const QPoint& point)
{
    for (const Placed& row : placed()) {
        const ChatLineLayout& layout = layoutOf(row.line);
        if (point.y() >= row.top && point.y() < row.top + layout.height())
            return layout.linkAt(QPointF(point) - QPointF(0, row.top));
    }
    return nullptr;
}

// Gives a position for points outside the rows too: above them the start of the first row, below
// them the end of the last. Dragging past an edge relies on this.
ChatView::Position ChatView::positionAt(const QPoint& point)
{
    const std::vector<Placed>& rows = placed();
    if (rows.empty())
        return {};
    if (point.y() < rows.front().top)
        return {rows.front().line, 0};
    for (const Placed& row : rows) {
        const ChatLineLayout& layout = layoutOf(row.line);
        if (point.y() < row.top + layout.height())
            return {row.line, layout.offsetAt(QPointF(point) - QPointF(0, row.top))};
    }
    return {rows.back().line, layoutOf(rows.back().line).length()};
}

// In viewport coordinates, rounded outward to whole pixels; a line that isn't on screen gives a
// null rectangle.
QRect ChatView::characterRect(const Position& position)
{
    for (const Placed& row : placed()) {
        if (row.line == position.line)
            return layoutOf(row.line).characterRect(position.offset).translated(0, row.top).toAlignedRect();
    }
    return QRect();
}

void ChatView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    // A third press soon after a double click and close to it selects the line. It returns before
    // m_selecting is set, so moving the mouse afterwards doesn't change the selection.
    if (m_tripleClick.isActive()
        && (event->position().toPoint() - m_tripleClickPoint).manhattanLength() < QApplication::startDragDistance()) {
        m_tripleClick.stop();
        selectLine(event->position().toPoint());
        event->accept();
        return;
    }
    const ChatLink* link = linkAt(event->position().toPoint());
    // The address is kept rather than the pointer, since the layout may be gone by the time the
    // button is released.
    m_pressedLink = link ? link->href : QString();
    const Position at = positionAt(event->position().toPoint());
    if (event->modifiers() & Qt::ShiftModifier)
        setSelection(m_anchor, at);
    else
        setSelection(at, at);
    m_selecting = true;
    m_dragPoint = event->position().toPoint();
    event->accept();
}

void ChatView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (m_selecting && (event->buttons() & Qt::LeftButton)) {
        m_dragPoint = point;
        extendSelection(point);
        if (point.y() < 0 || point.y() >= viewport()->height()) {
            // Not restarted while it runs, or steady mouse movement would keep pushing the next
            // tick away.
            if (!m_autoScroll.isActive())
                m_autoScroll.start(AutoScrollMs, this);
        } else {
            m_autoScroll.stop();
        }
        event->accept();
        return;
    }
    viewport()->setCursor(linkAt(point) ? Qt::PointingHandCursor : Qt::IBeamCursor);
    QAbstractScrollArea::mouseMoveEvent(event);
}

void ChatView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_selecting)
        return QAbstractScrollArea::mouseReleaseEvent(event);
    m_selecting = false;
    m_autoScroll.stop();
    // Taken and cleared together, so a press counts for one release.
    const QString pressed = std::exchange(m_pressedLink, QString());
    if (!hasSelection() && !pressed.isEmpty()) {
        // A click, not a drag, that begins and ends on the same link.
        const ChatLink* link = linkAt(event->position().toPoint());
        if (link && link->href == pressed)
            emit anchorClicked(QUrl(link->href));
    } else {
        offerSelection();
    }
    event->accept();
}

void ChatView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mouseDoubleClickEvent(event);
    const Position at = positionAt(event->position().toPoint());
    const QString text = plainLine(at.line);
    const int pos = std::clamp(at.offset, 0, int(text.size()));
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
    words.setPosition(pos);
    // On the first letter of a word, the previous boundary would be the start of what comes before
    // it. In "12:00 hello", offset 6 is kept as the start, while offset 8 goes back to 6; both end
    // at 11.
    const bool atStart = words.isAtBoundary() && (words.boundaryReasons() & QTextBoundaryFinder::StartOfItem);
    const int start = atStart ? pos : std::max(int(words.toPreviousBoundary()), 0);
    // Looking for the previous boundary may have moved the finder, so the search forward starts
    // again from the click.
    words.setPosition(pos);
    const int end = int(words.toNextBoundary());
    setSelection({at.line, start}, {at.line, end < 0 ? int(text.size()) : end});
    m_tripleClick.start(QApplication::doubleClickInterval(), this);
    m_tripleClickPoint = event->position().toPoint();
    event->accept();
}

void ChatView::selectLine(const QPoint& point)
{
    const int line = positionAt(point).line;
    setSelection({line, 0}, {line, plainLength(line)});
    // Offered here because the release that follows finds m_selecting false and doesn't do it.
    offerSelection();
}

// What is selected goes to the platform's selection, for a middle click elsewhere.
void ChatView::offerSelection()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (hasSelection() && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

void ChatView::extendSelection(const QPoint& point)
{
    setSelection(m_anchor, positionAt(point));
}

void ChatView::timerEvent(QTimerEvent* event)
{
    // The timer would repeat, so its first tick ends the time allowed for a third press.
    if (event->timerId() == m_tripleClick.timerId())
        m_tripleClick.stop();
    else if (event->timerId() == m_autoScroll.timerId())
        autoScroll();
    else
        QAbstractScrollArea::timerEvent(event);
}

void ChatView::autoScroll()
{
    if (m_dragPoint.y() < 0)
        scrollSteps(-1);
    else if (m_dragPoint.y() >= viewport()->height())
        scrollSteps(1);
    // The pointer may be resting, but other lines now lie under it, so the selection has to be
    // extended again.
    extendSelection(m_dragPoint);
}

void ChatView::setSelection(const Position& anchor, const Position& cursor)
{
    const int last = std::max(lineCount() - 1, 0);
    const auto clamped = [last](Position p) {
        p.line = std::clamp(p.line, 0, last);
        // Just the lower end is limited; offsets past the line's end, such as INT_MAX, are cut
        // where they are used, in text() and textOffset().
        p.offset = std::max(p.offset, 0);
        return p;
    };
    const Position a = clamped(anchor);
    const Position c = clamped(cursor);
    if (a == m_anchor && c == m_cursor)
        return;
    // Read before the members change: a repaint is needed to remove an old selection or show a new
    // one, not when an empty one merely moves.
    const bool repaint = hasSelection() || a != c;
    m_anchor = a;
    m_cursor = c;
    if (repaint)
        viewport()->update();
    emit selectionChanged();
    if (QAccessible::isActive()) {
        QAccessibleTextSelectionEvent changed(this, int(textOffset(selectionStart())),
                                              int(textOffset(selectionEnd())));
        changed.setCursorPosition(int(textOffset(m_cursor)));
        QAccessible::updateAccessibility(&changed);
    }
}

QString ChatView::selectedText() const
{
    return hasSelection() ? text(selectionStart(), selectionEnd()) : QString();
}

// Expects `from` not to come after `to`. Offsets beyond a line's end are cut to it, so INT_MAX
// means the rest of the line.
QString ChatView::text(const Position& from, const Position& to) const
{
    QStringList lines;
    for (int i = from.line; i <= to.line; ++i) {
        const QString text = plainLine(i);
        const int start = i == from.line ? std::min(from.offset, int(text.size())) : 0;
        const int end = i == to.line ? std::min(to.offset, int(text.size())) : int(text.size());
        lines << text.mid(start, std::max(end - start, 0));
    }
    return lines.join(u'\n');
}

void ChatView::selectAll()
{
    if (lineCount() == 0)
        return;
    setSelection({0, 0}, {lineCount() - 1, plainLength(lineCount() - 1)});
}

void ChatView::clearSelection()
{
    // Collapses to the cursor, so a later Shift+click extends from there.
    setSelection(m_cursor, m_cursor);
}

void ChatView::copy() const
{
    if (hasSelection())
        QGuiApplication::clipboard()->setText(selectedText());
}

bool ChatView::isAtBottom() const
{
    return m_follow;
}

void ChatView::ensureLineVisible(int index)
{
    if (index < 0 || index >= lineCount())
        return;
    for (const Placed& row : placed()) {
        if (row.line == index && row.top >= 0 && row.top + layoutOf(index).height() <= viewport()->height())
            return;
    }
    // Clamped by setTop, so a line near the end appears where the bottom position puts it rather
    // than at the top edge.
    setTop({index, 0});
}

std::vector<int> ChatView::visibleLines()
{
    std::vector<int> lines;
    for (const Placed& row : placed())
        lines.push_back(row.line);
    return lines;
}

ChatView::Geometry ChatView::geometry(int index)
{
    Geometry g;
    // Stays 0 for a line that isn't on screen, whose positions are then relative to its own row.
    qreal top = 0;
    for (const Placed& row : placed()) {
        if (row.line == index)
            g.rowTop = top = row.top;
    }
    const ChatLineLayout& layout = layoutOf(index);
    const QPointF origin(0, top);
    g.rowHeight = layout.height();
    g.time = origin + layout.cursorPosition(ChatLineLayout::Time, 0);
    g.text = origin + layout.cursorPosition(ChatLineLayout::Body, 0);
    if (m_nickColumn) {
        g.nickEnd = origin + layout.cursorPosition(ChatLineLayout::Nick, int(layout.shownText(ChatLineLayout::Nick).size()));
        g.ruleX = m_layoutCells.ruleX;
    }
    g.textLines = layout.lineCount(ChatLineLayout::Body);
    return g;
}

QPointF ChatView::cellPosition(int index, ChatLineLayout::Cell cell, int pos)
{
    return layoutOf(index).cursorPosition(cell, pos);
}

QList<QTextLayout::FormatRange> ChatView::drawnFormats(int index, ChatLineLayout::Cell cell)
{
    return layoutOf(index).formats(cell);
}

QString ChatView::drawnText(int index, ChatLineLayout::Cell cell)
{
    return layoutOf(index).shownText(cell);
}

// Entry i is where line i starts in the whole text, counting one newline after each line: lengths
// 5 and 3 give 0, 6, 10. Entries are added at the end as far as asked, so one more entry exists
// than lines counted.
void ChatView::ensureOffsets(int lines)
{
    lines = std::min(lines, lineCount());
    if (m_lineOffsets.empty())
        m_lineOffsets.push_back(0);
    while (int(m_lineOffsets.size()) <= lines) {
        const int i = int(m_lineOffsets.size()) - 1;
        m_lineOffsets.push_back(m_lineOffsets.back() + plainLength(i) + 1);
    }
}

qint64 ChatView::textLength()
{
    if (lineCount() == 0)
        return 0;
    ensureOffsets(lineCount());
    // Takes off the newline counted after the last line: 10 - 1 = 9 for lengths 5 and 3.
    return m_lineOffsets[size_t(lineCount())] - 1;
}

qint64 ChatView::textOffset(const Position& position)
{
    if (lineCount() == 0)
        return 0;
    const int line = std::clamp(position.line, 0, lineCount() - 1);
    // One entry beyond the line, because its length is the difference between two starts less the
    // newline.
    ensureOffsets(line + 1);
    const qint64 length = m_lineOffsets[size_t(line) + 1] - m_lineOffsets[size_t(line)] - 1;
    return m_lineOffsets[size_t(line)] + std::clamp<qint64>(position.offset, 0, length);
}

ChatView::Position ChatView::positionAtOffset(qint64 offset)
{
    if (lineCount() == 0)
        return {};
    ensureOffsets(lineCount());
    const auto after = std::upper_bound(m_lineOffsets.cbegin(), m_lineOffsets.cbegin() + lineCount(), offset);
    const int line = std::max(int(after - m_lineOffsets.cbegin()) - 1, 0);
    const qint64 length = m_lineOffsets[size_t(line) + 1] - m_lineOffsets[size_t(line)] - 1;
    return {line, int(std::clamp<qint64>(offset - m_lineOffsets[size_t(line)], 0, length))};
}

void ChatView::notifyInserted(int first)
{
    if (!QAccessible::isActive())
        return;
    // The new text begins with the newline that now follows the old last line: adding "cd" after
    // "ab" is reported as a newline and "cd" at offset 2, which agrees with the offsets textOffset
    // gives.
    const QString added = (first > 0 ? QStringLiteral("\n") : QString()) + text({first, 0}, {lineCount() - 1, INT_MAX});
    const qint64 at = first > 0 ? textOffset({first - 1, INT_MAX}) : 0;
    QAccessibleTextInsertEvent inserted(this, int(at), added);
    QAccessible::updateAccessibility(&inserted);
}
