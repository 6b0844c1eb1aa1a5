// The message view: how a line is drawn, links, mentions and the attention
// a line calls for, first without a window, then through appendMessageToTab;
// then the view itself: its store, scrolling, selection, copying, the
// pointer over links, the dark theme and what screen readers get.

#include "ChatFormat.h"
#include "ChatLineStore.h"
#include "WindowFixture.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>
#include <QUrl>


using namespace Qt::StringLiterals;
using A = MainWindowTestAccess;
using Cell = ChatLineLayout::Cell;

namespace {

// Receives what the window hands to the desktop.
class UrlSink : public QObject
{
    Q_OBJECT
public:
    // URLs in the order they arrived. Nothing clears the list, so its size also tells a test that
    // a later action opened nothing more.
    QList<QUrl> opened;
public slots:
    // Reached by name: the tests pass the string "open" to QDesktopServices::setUrlHandler, which
    // calls a slot with one QUrl argument. The compiler does not check that string, so a rename
    // here has to be made there too.
    void open(const QUrl& url) { opened << url; }
};

// The format a line's `cell` is drawn with at `pos`.
QTextCharFormat drawnFormat(ChatView* view, int line, Cell cell, int pos)
{
    // Ranges are half open: one with start 4 and length 15 covers positions 4 to 18. The first
    // range that covers `pos` wins.
    for (const QTextLayout::FormatRange& r : view->drawnFormats(line, cell)) {
        if (pos >= r.start && pos < r.start + r.length)
            return r.format;
    }
    // A position no range covers gets a default format, which is no anchor and has no foreground
    // property. Tests rely on this when they check that a character carries no link or no colour.
    return QTextCharFormat();
}

// A line's cells as drawn: time, nick cell (when there is one), text.
QStringList cellsOf(ChatView* view, int line)
{
    QStringList cells{view->drawnText(line, ChatLineLayout::Time)};
    if (view->hasNickColumn())
        cells << view->drawnText(line, ChatLineLayout::Nick);
    // The text comes from the stored line, not from what is drawn, so line breaks in it would show
    // as they were given. The time and the nick above are the drawn forms.
    cells << view->line(line).body;
    return cells;
}

// The grey the tests expect for the time, for event lines and for the nick cell's rule.
const QColor Grey(136, 136, 136);

// Where a line's parts sit in a view, in pixels from its top left.
struct LineGeometry
{
    // The top of the time's text, not of the row: the row begins one cell padding higher.
    qreal top = 0;
    qreal timeX = 0;
    // Stays 0, like ruleX, when there is no nick column. Both sides of the comparison leave it so,
    // which keeps them equal on the Server tab.
    qreal nickRight = 0; // the right end of the nick cell's text
    qreal textX = 0;
    qreal ruleX = 0;     // the nick cell's right rule
    // Compares without a tolerance: the view has to place its parts at exactly the table's
    // coordinates, not merely near them.
    bool operator==(const LineGeometry& o) const
    {
        return top == o.top && timeX == o.timeX && nickRight == o.nickRight && textX == o.textX
               && ruleX == o.ruleX;
    }
};

// QCOMPARE finds this through the argument's namespace and prints its result on a mismatch, so it
// has to stay in the same namespace as LineGeometry. The caller takes over the allocated string.
char* toString(const LineGeometry& g)
{
    return QTest::toString(u"top %1 time %2 nick end %3 text %4 rule %5"_s.arg(g.top).arg(g.timeX).arg(g.nickRight)
                               .arg(g.textX).arg(g.ruleX));
}

// The x of a character in document coordinates: the block's left edge plus the cursor's x within
// the block. Just the block's first line is read, so `pos` has to lie on that line.
qreal xAt(QAbstractTextDocumentLayout* layout, const QTextBlock& block, int pos)
{
    return layout->blockBoundingRect(block).left() + block.layout()->lineAt(0).cursorToX(pos);
}

// The same two lines as rows of a table with cell padding 2, no border or
// spacing, columns of 85, 120 and the rest, and a 1 px rule on the right of
// the nick cell, in a text document as wide as the view: the look the chat
// view's rows imitate.
QList<LineGeometry> tableGeometry(const QFont& font, qreal width, bool nickColumn, const QString& time,
                                  const QString& nick, const QString& text)
{
    // The document keeps its default margin, so the view's outer margin has to match that for the
    // two geometries to agree.
    QTextDocument doc;
    doc.setDefaultFont(font);
    doc.setTextWidth(width);
    QTextTableFormat format;
    format.setBorder(0);
    format.setCellPadding(2);
    format.setCellSpacing(0);
    // The table fills the document's width, so the last, variable column gets whatever the fixed
    // ones leave over.
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    // These fixed widths, with the padding above, stand for the view's own numbers. A change of
    // the view's column widths has to be made here as well, or the geometries no longer agree.
    QList<QTextLength> widths{QTextLength(QTextLength::FixedLength, 85)};
    if (nickColumn)
        widths << QTextLength(QTextLength::FixedLength, 120);
    widths << QTextLength(QTextLength::VariableLength, 0);
    format.setColumnWidthConstraints(widths);
    QTextCursor cursor(&doc);
    QTextTable* table = cursor.insertTable(2, int(widths.size()), format);
    // Two rows are enough: the first gives the offsets inside a row, the second the distance from
    // one row to the next.
    for (int row = 0; row < 2; ++row) {
        table->cellAt(row, 0).firstCursorPosition().insertText(time);
        if (nickColumn) {
            QTextTableCell cell = table->cellAt(row, 1);
            // A cell's format is handed out by value, so the border takes effect only once the
            // changed copy is set back on the cell.
            QTextTableCellFormat cellFormat = cell.format().toTableCellFormat();
            cellFormat.setRightBorder(1);
            cellFormat.setRightBorderStyle(QTextFrameFormat::BorderStyle_Solid);
            cell.setFormat(cellFormat);
            QTextCursor nickCursor = cell.firstCursorPosition();
            // The alignment belongs to the paragraph and the weight to the characters, hence two
            // separate formats.
            QTextBlockFormat right;
            right.setAlignment(Qt::AlignRight);
            nickCursor.setBlockFormat(right);
            QTextCharFormat bold;
            bold.setFontWeight(700);
            // The two trailing spaces are part of the cell's text, as they are in the view's drawn
            // nick "alice  ". They push the visible name left of the cell's right edge and count
            // in nickRight.
            nickCursor.insertText(nick + u"  "_s, bold);
        }
        table->cellAt(row, nickColumn ? 2 : 1).firstCursorPosition().insertText(text);
    }
    // Geometry is read after both rows are filled, since inserting text can still move what was
    // laid out before it.
    QAbstractTextDocumentLayout* layout = doc.documentLayout();
    QList<LineGeometry> rows;
    for (int row = 0; row < 2; ++row) {
        const QTextBlock timeBlock = table->cellAt(row, 0).firstCursorPosition().block();
        const QTextBlock textBlock = table->cellAt(row, nickColumn ? 2 : 1).firstCursorPosition().block();
        LineGeometry g;
        g.top = layout->blockBoundingRect(timeBlock).top();
        g.timeX = xAt(layout, timeBlock, 0);
        g.textX = xAt(layout, textBlock, 0);
        if (nickColumn) {
            const QTextBlock nickBlock = table->cellAt(row, 1).firstCursorPosition().block();
            // A block's length counts its closing separator, so length - 1 is the position after
            // the last character. For "alice  " the length is 8 and the position 7, the right end
            // of the trailing spaces.
            g.nickRight = xAt(layout, nickBlock, nickBlock.length() - 1);
            // The rule lies beyond the cell's right padding of 2, so it starts 2 pixels to the
            // right of where the nick's block ends.
            g.ruleX = layout->blockBoundingRect(nickBlock).right() + 2;
        }
        rows << g;
    }
    return rows;
}

// A press, moves and a release of the left button, as a drag with the mouse.
void drag(QWidget* widget, const QList<QPoint>& points)
{
    // sendEvent delivers at once, without the event loop, so the view has handled the whole drag
    // by the time drag() returns.
    const auto send = [widget](QEvent::Type type, const QPoint& at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    };
    // At least one point is needed. With exactly one there are no moves, and the press and release
    // make a plain click.
    send(QEvent::MouseButtonPress, points.constFirst(), Qt::LeftButton);
    for (const QPoint& p : points.mid(1))
        send(QEvent::MouseMove, p, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, points.constLast(), Qt::NoButton);
}

void hover(QWidget* widget, const QPoint& at)
{
    // No button is held. QApplication passes such a move on only to a widget that tracks the
    // mouse, so this also needs mouse tracking on the viewport.
    QMouseEvent event(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void wheel(QWidget* widget, int notches)
{
    // One notch is an angle delta of 120. A positive count turns the wheel away from the user and
    // scrolls up towards older lines, a negative one scrolls down.
    const QPoint at = widget->rect().center();
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

} // namespace

// One way of moving the view: a key with its modifiers, wheel notches (over
// the text or over the scroll bar), or an action of the scroll bar (a click
// on its groove or its arrows).
struct Move
{
    // Fields are tried in a fixed order by apply(): the scroll bar action first, then the notches,
    // then the key. So the key counts only when the other two are at their defaults.
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    int notches = 0;
    // A QAbstractSlider::SliderAction held as an int. SliderNoAction, the default, means that the
    // move is not a scroll bar action.
    int barAction = QAbstractSlider::SliderNoAction;
    // Matters for wheel moves alone: it sends the notches to the scroll bar instead of the
    // viewport.
    bool overBar = false;
};
// The macro specialises a Qt template and has to stand at global scope, which is why the unnamed
// namespace is closed before it and opened again after it. Move is the type of a data column
// below.
Q_DECLARE_METATYPE(Move)

namespace {

void apply(ChatView* view, const Move& move)
{
    // triggerAction moves the slider as a click on the groove or an arrow would, so no pixel
    // position on the bar has to be worked out and the result does not depend on the style's
    // layout of it.
    if (move.barAction != QAbstractSlider::SliderNoAction)
        view->verticalScrollBar()->triggerAction(QAbstractSlider::SliderAction(move.barAction));
    else if (move.notches != 0)
        wheel(move.overBar ? static_cast<QWidget*>(view->verticalScrollBar()) : view->viewport(), move.notches);
    else
        QTest::keyClick(view, Qt::Key(move.key), move.modifiers);
}

// The pixel rows of a line, from its top, that are on screen.
std::pair<qreal, qreal> shownRows(ChatView* view, int line)
{
    const std::vector<int> shown = view->visibleLines();
    // A line that is off screen gives an empty range, which adds nothing when the ranges are put
    // together later.
    if (std::find(shown.begin(), shown.end(), line) == shown.end())
        return {0, 0};
    const ChatView::Geometry g = view->geometry(line);
    // A row 900 high whose top is at -250 in a viewport 200 high shows rows 250 to 450. One 20
    // high with its top at 50 shows 0 to 20, since the lower limit does not go below 0 and the
    // upper one not beyond the row.
    return {std::max<qreal>(0, -g.rowTop), std::min<qreal>(g.rowHeight, view->viewport()->height() - g.rowTop)};
}

// "word0 word1 …": a text that wraps.
QString manyWords(int count)
{
    // The count sets how often the text wraps: manyWords(3) gives "word0 word1 word2".
    QStringList words;
    for (int i = 0; i < count; ++i)
        words << u"word%1"_s.arg(i);
    return words.join(u' ');
}

// A point just inside the character at `offset` of a line's plain form,
// nearer its left edge than its right.
QPoint pointAt(ChatView* view, int line, int offset)
{
    const QRect r = view->characterRect({line, offset});
    return QPoint(r.left() + 1, r.center().y());
}

// The line's time ends before its nick cell begins, and its text starts where
// the text column does.
bool drawnInColumns(ChatView* view, int line, const ChatView::Columns& columns)
{
    // The position after the last character of the time, which is where its drawn text ends.
    const qreal timeEnd = view->cellPosition(line, Cell::Time, int(view->drawnText(line, Cell::Time).size())).x();
    // The time may end before its column does, and the nick, being right aligned, may begin later
    // than its own, so both are inequalities. The text is left aligned and has to start at exactly
    // the column's edge.
    return timeEnd <= ChatView::Margin + columns.time - ChatView::CellPadding
           && view->cellPosition(line, Cell::Nick, 0).x() >= ChatView::Margin + columns.time + ChatView::CellPadding
           && view->geometry(line).text.x() == qreal(ChatView::Margin + columns.textStart());
}

} // namespace

// QTest runs the private slots in the order they are declared. A slot whose name ends in _data
// fills the table for the slot of the same name, which then runs once per row. WindowFixture
// supplies the window and the server that the tests talk to.
class TestMessageView : public QObject, protected WindowFixture
{
    Q_OBJECT

private slots:
    // QTest knows init and cleanup by their names and calls them around each test function and
    // each data row, including the tests that make no use of the window.
    void init();
    void cleanup();

    // Without a window.
    void nickColour_data();
    void nickColour();
    void displayedNickCutsAfterSixteen_data();
    void displayedNickCutsAfterSixteen();
    void links_data();
    void links();
    void linkInsertion();
    void mentions_data();
    void mentions();
    void shortenedText_data();
    void shortenedText();
    void openableLinks_data();
    void openableLinks();
    void markupStaysText();
    void storeKeepsWhatItIsGiven_data();
    void storeKeepsWhatItIsGiven();
    void storeSharesTimesAndNicks();

    // Through the window.
    void firstLineInFirstEntry();
    void columnsOfAChannelAndOfServer();
    void columnsWidenForWhatDoesNotFit();
    void linesSitWhereTableRowsWould_data();
    void linesSitWhereTableRowsWould();
    void textWrapsUnderItsColumn();
    void nickCellLook();
    void ownLinesWhileAway();
    void ownLineByCaseOrPendingNick();
    void channelMention_data();
    void channelMention();
    void mentionInCurrentTabOnlyRenders();
    void notificationTextIsShortened_data();
    void notificationTextIsShortened();
    void privateTabAttention();
    void newPrivateTabSelection();
    void statusLinesNeverCallForAttention();
    void serverTextIsNeverMarkup();
    void linkClickOpensOnlyWebAndMail_data();
    void linkClickOpensOnlyWebAndMail();
    void clickingALinkInTheView();
    void pointerOverALink();
    void burstIsLaidOutOnce();
    void hiddenViewLaysOutNothing();
    void followsTheBottomAndStaysPutWhileReading();
    void pageKeysAndTheWheel();
    void resizeWrapsAgain();
    void fontChangeMeasuresAgain();
    void selectingWithTheMouseAndCopying();
    void draggingPastTheEdgeScrolls();
    void selectAllByKey();
    void tallLineIsReadWhole_data();
    void tallLineIsReadWhole();
    void keysOfTheBrowser_data();
    void keysOfTheBrowser();
    void tripleClickSelectsTheLine();
    void scrollBarHandleCanBeGrabbed_data();
    void scrollBarHandleCanBeGrabbed();
    void darkThemeColours_data();
    void darkThemeColours();
    void screenReadersGetTheText();
    void tabWithoutViewDropsTheLine();

private:
    // These helpers are outside the slots section, so QTest does not take them for tests.
    ChatView* flushed(const QString& tab);
    ChatView* shownView(const QString& tab, int lines);
    bool highlighted(const QString& tab);
    QString statusMessage() const { return m_window->statusBar()->currentMessage(); }
};

void TestMessageView::init()
{
    startWindow();
}

// QTest calls this after a failed test too. A QVERIFY or QCOMPARE that fails returns from the test
// at once, so what must be undone in the window belongs here and not at a test's end.
void TestMessageView::cleanup()
{
    stopWindow();
}

// Appended lines wait in the view until the event loop runs. This writes them at once, so a test
// can look at the view right after appending. Tests about the waiting itself leave it out. The
// result is null when the tab has no view.
ChatView* TestMessageView::flushed(const QString& tab)
{
    ChatView* view = A::view(*m_window, tab);
    if (view)
        view->flushPendingLines();
    return view;
}

// The window on screen, `lines` lines "line N" from alternating senders in
// the current tab `tab`, each at the time "T", and everything painted.
ChatView* TestMessageView::shownView(const QString& tab, int lines)
{
    m_window->timestampFormat = u"'T'"_s;
    m_window->show();
    // Null tells the caller that the window did not come up. Callers check it with QVERIFY before
    // they use the view.
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        return nullptr;
    for (int i = 0; i < lines; ++i)
        m_window->appendMessageToTab(tab, u"line %1"_s.arg(i), i % 2 ? u"bob"_s : u"alice"_s, false);
    // The lines are written first, then the event loop runs once, so that painting and scroll bar
    // updates see the finished content.
    ChatView* view = flushed(tab);
    QCoreApplication::processEvents();
    return view;
}

// A tab's mark is held twice, in the window's record and in the tab bar. A disagreement prints a
// warning and counts as not highlighted. Tests that need both cleared look at the two separately.
bool TestMessageView::highlighted(const QString& tab)
{
    const bool record = A::tabs(*m_window).value(tab).highlighted;
    const bool bar = A::tabBar(*m_window)->isHighlighted(A::indexOf(*m_window, tab));
    if (record != bar)
        qWarning("the record and the tab bar disagree about %s", qPrintable(tab));
    return record && bar;
}

void TestMessageView::nickColour_data()
{
    // The expected colours are pinned per nick, so any change in how a nick is turned into a
    // colour shows up here. The empty nick has a colour as well.
    QTest::addColumn<QString>("nick");
    QTest::addColumn<QString>("colour");
    QTest::newRow("empty") << QString() << u"#9e9e9e"_s;
    QTest::newRow("a") << u"a"_s << u"#424242"_s;
    QTest::newRow("b") << u"b"_s << u"#1565c0"_s;
    QTest::newRow("bob") << u"bob"_s << u"#ad1457"_s;
    QTest::newRow("alice") << u"alice"_s << u"#9e9e9e"_s;
    QTest::newRow("cyrillic") << u"Дмитрий"_s << u"#bcaaa4"_s;
    QTest::newRow("wraps past 32 bits") << u"averyveryverylongnick"_s << u"#1565c0"_s;
    // The emoji is one character on screen but two UTF-16 units in a QString.
    QTest::newRow("surrogate pair") << u"😀x"_s << u"#ad1457"_s;
}

void TestMessageView::nickColour()
{
    QFETCH(QString, nick);
    QFETCH(QString, colour);
    // QColor::name() writes "#rrggbb" in lower case, so the expected strings have to be lower case
    // too.
    QCOMPARE(nickColor(nick).name(), colour);
}

void TestMessageView::displayedNickCutsAfterSixteen_data()
{
    // Lengths count UTF-16 units. Sixteen stay whole; from seventeen on, at most fifteen are kept
    // and the ellipsis makes the sixteenth.
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("shown");
    QTest::newRow("16 whole") << u"abcdefghijklmnop"_s << u"abcdefghijklmnop"_s;
    QTest::newRow("17 cut") << u"abcdefghijklmnopq"_s << u"abcdefghijklmno…"_s;
    QTest::newRow("short") << u"bob"_s << u"bob"_s;
    // Never half a character: the cut steps back to where a character begins.
    const QString grin = u"\U0001F600"_s;
    // Sixteen emoji are 32 units. A cut after 15 units would fall inside the eighth, so it steps
    // back to 14 units, which are seven emoji.
    QTest::newRow("16 emoji") << grin.repeated(16) << grin.repeated(7) + u"…"_s;
    // Fourteen letters, an emoji of two units and an x make 17. The cut after 15 would split the
    // emoji, so it is dropped whole and fourteen letters remain.
    QTest::newRow("emoji across the cut") << u"abcdefghijklmn"_s + grin + u"x"_s << u"abcdefghijklmn…"_s;
    // Here the emoji ends at unit 15, exactly at the cut, and so it stays.
    QTest::newRow("emoji before the cut") << u"abcdefghijklm"_s + grin + u"xy"_s << u"abcdefghijklm"_s + grin + u"…"_s;
    // The e is unit 15 and its combining accent unit 16. Cutting between them would leave a bare
    // e, so the cut steps back before the letter.
    QTest::newRow("accent after the cut") << u"abcdefghijklmne\u0301xx"_s << u"abcdefghijklmn…"_s;
}

void TestMessageView::displayedNickCutsAfterSixteen()
{
    QFETCH(QString, sender);
    QFETCH(QString, shown);
    QCOMPARE(displayedNick(sender), shown);
}

void TestMessageView::links_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("hrefs");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("web") << u"see https://example.org/a?b=c now"_s << QStringList{u"https://example.org/a?b=c"_s}
                         << QStringList{u"https://example.org/a?b=c"_s};
    // One link, not two: the address inside a web link must not be found a second time as an
    // e-mail link.
    QTest::newRow("web holding an e-mail address")
        << u"http://host/u?to=bob@example.com ok"_s << QStringList{u"http://host/u?to=bob@example.com"_s}
        << QStringList{u"http://host/u?to=bob@example.com"_s};
    QTest::newRow("free e-mail") << u"mail bob@example.com today"_s << QStringList{u"mailto:bob@example.com"_s}
                                 << QStringList{u"bob@example.com"_s};
    // Schemes in the text are matched in lower case. That differs from isOpenableLink further
    // down, which gets a QUrl and accepts "HTTPS".
    QTest::newRow("capital scheme") << u"HTTP://EXAMPLE.ORG and Https://x.org"_s << QStringList() << QStringList();
    // Closing punctuation stays in the link, both in its address and in its text.
    QTest::newRow("trailing punctuation") << u"look: https://example.org/x)."_s << QStringList{u"https://example.org/x)."_s}
                                          << QStringList{u"https://example.org/x)."_s};
    // An e-mail link gets the mailto: scheme in its address while its text stays as written. The
    // links come in the order they have in the text, whatever their kind.
    QTest::newRow("e-mail before web, in order")
        << u"a@b.cd then https://e.fg"_s << QStringList{u"mailto:a@b.cd"_s, u"https://e.fg"_s}
        << QStringList{u"a@b.cd"_s, u"https://e.fg"_s};
    QTest::newRow("no scheme") << u"www.example.org"_s << QStringList() << QStringList();
}

void TestMessageView::links()
{
    QFETCH(QString, text);
    QFETCH(QStringList, hrefs);
    QFETCH(QStringList, shown);
    QStringList gotHrefs, gotShown;
    for (const ChatLink& link : findLinks(text)) {
        gotHrefs << link.href;
        gotShown << link.text;
        // A link spans [start, end) in the text, so cutting that part out has to give the link's
        // own text back. The view relies on such offsets to find the characters to draw as a link.
        QCOMPARE(text.mid(link.start, link.end - link.start), link.text);
    }
    QCOMPARE(gotHrefs, hrefs);
    QCOMPARE(gotShown, shown);
}

// A link is drawn as one: its address, blue and underlined, over the look
// of the text around it (grey on an event line).
void TestMessageView::linkInsertion()
{
    // The last argument marks an event line, which is drawn grey. That gives the link something to
    // override.
    m_window->appendMessageToTab(u"#a"_s, u"go https://a.org/x or c@d.ef!"_s, u"bob"_s, true);
    ChatView* view = flushed(u"#a"_s);
    QCOMPARE(view->drawnText(0, Cell::Body), u" go https://a.org/x or c@d.ef!"_s);

    // In the drawn text the leading space is 0 and "go" is 1 and 2, so the web address covers 4 to
    // 18. The e-mail address begins at 23 and ends at 28, which leaves the "!" at 29.
    const QTextCharFormat link = drawnFormat(view, 0, Cell::Body, 4);
    QVERIFY(link.isAnchor());
    QCOMPARE(link.anchorHref(), u"https://a.org/x"_s);
    QCOMPARE(link.foreground().color(), QColor(0x00, 0x7A, 0xFF));
    QVERIFY(link.fontUnderline());
    QCOMPARE(drawnFormat(view, 0, Cell::Body, 23).anchorHref(), u"mailto:c@d.ef"_s);
    // Position 1 is the "g" of "go": it shows that the link's blue does not spill over into the
    // text before it.
    const QTextCharFormat around = drawnFormat(view, 0, Cell::Body, 1);
    QVERIFY(!around.isAnchor());
    QCOMPARE(around.foreground().color(), Grey);
    QVERIFY(!drawnFormat(view, 0, Cell::Body, 29).isAnchor()); // the "!" after the address
}

void TestMessageView::mentions_data()
{
    QTest::addColumn<QString>("nick");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("mention");
    QTest::newRow("capitalised, with colon") << u"bob"_s << u"Bob: hello"_s << true;
    QTest::newRow("before punctuation") << u"bob"_s << u"hi bob!"_s << true;
    QTest::newRow("longer word") << u"bob"_s << u"bobby"_s << false;
    // Letters, digits and the underscore continue a word, so a nick directly followed by one of
    // them is part of a longer word and no mention.
    QTest::newRow("underscore is a word character") << u"bob"_s << u"bob_x"_s << false;
    QTest::newRow("digit is a word character") << u"bob"_s << u"bob2 here"_s << false;
    // The nick is matched as text: the dot in "a.b" stands for a dot and not for any character.
    QTest::newRow("metacharacters are literal") << u"a.b"_s << u"axb"_s << false;
    // The end of a mention is a place where a word character meets another kind. After "bob]" an x
    // makes such a place, while in the next row a space after the bracket does not, since neither
    // is a word character.
    QTest::newRow("closing bracket, word follows") << u"bob]"_s << u"bob]x"_s << true;
    QTest::newRow("closing bracket, space follows") << u"bob]"_s << u"hi bob] there"_s << false;
    QTest::newRow("cyrillic") << u"Дима"_s << u"привет, дима!"_s << true;
    QTest::newRow("cyrillic inside a longer word") << u"Дима"_s << u"Димасик тут"_s << false;
    // The letter before the nick is Cyrillic. If just ASCII letters counted as word characters,
    // this would wrongly start a word at the second letter.
    QTest::newRow("cyrillic after a cyrillic letter") << u"има"_s << u"Дима"_s << false;
    // The nick ends in the final form of sigma and the text has the capital. They agree only under
    // Unicode case folding, and the accented letters have to fold too.
    QTest::newRow("greek") << u"Νίκος"_s << u"γεια σου ΝΊΚΟΣ"_s << true;
    // An empty nick would otherwise be found in whatever text there is.
    QTest::newRow("empty nick") << QString() << u"anything"_s << false;
    // A NUL before a digit must not read as one octal escape with it.
    QTest::newRow("NUL then a digit") << u"_\u00003"_s << u"hi _\u00003, there"_s << true;
    QTest::newRow("NUL then a digit, not another code") << u"_\u00003"_s << u"hi _\u0003, there"_s << false;
}

void TestMessageView::mentions()
{
    QFETCH(QString, nick);
    QFETCH(QString, text);
    QFETCH(bool, mention);
    QCOMPARE(mentionsNick(text, nick), mention);
}

void TestMessageView::shortenedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    const QString x(300, u'x');
    const QString grin = u"\U0001F600"_s;
    QTest::newRow("255 whole") << x.left(255) << x.left(255);
    // The limit is 255 units including the dots: 252 are kept and "..." fills it up. A text of 255
    // is left alone.
    QTest::newRow("256 cut") << x.left(256) << x.left(252) + u"..."_s;
    QTest::newRow("short") << u"abc"_s << u"abc"_s;
    // The emoji takes units 252 and 253, so a cut after 252 would halve it. It goes as a whole,
    // and the result has 254 units, one less than the limit.
    QTest::newRow("emoji across the cut") << x.left(251) + grin + x.left(10) << x.left(251) + u"..."_s;
    // The emoji ends at unit 252, right at the cut, so it is kept and the result has the full 255.
    QTest::newRow("emoji before the cut") << x.left(250) + grin + x.left(10) << x.left(250) + grin + u"..."_s;
}

void TestMessageView::shortenedText()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    // The leading :: is needed, because inside the class the plain name means this test and not
    // the function under test.
    const QString out = ::shortenedText(text);
    QCOMPARE(out, shown);
    QVERIFY(out.size() <= 255);
}

void TestMessageView::openableLinks_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<bool>("openable");
    QTest::newRow("http") << QUrl(u"http://example.org"_s) << true;
    QTest::newRow("https") << QUrl(u"https://example.org/x"_s) << true;
    QTest::newRow("mailto") << QUrl(u"mailto:bob@example.com"_s) << true;
    // QUrl turns the scheme into lower case when it parses the address, so capitals make no
    // difference here.
    QTest::newRow("HTTPS") << QUrl(u"HTTPS://example.org"_s) << true;
    QTest::newRow("file") << QUrl(u"file:///etc/passwd"_s) << false;
    QTest::newRow("javascript") << QUrl(u"javascript:alert(1)"_s) << false;
    QTest::newRow("ftp") << QUrl(u"ftp://example.org"_s) << false;
    // A relative address has no scheme at all, and so it cannot match one of the accepted ones.
    QTest::newRow("relative") << QUrl(u"index.html"_s) << false;
}

void TestMessageView::openableLinks()
{
    QFETCH(QUrl, url);
    QFETCH(bool, openable);
    QCOMPARE(isOpenableLink(url), openable);
}

void TestMessageView::markupStaysText()
{
    // A name without markup is passed through as it is.
    QCOMPARE(plainToolTip(u"#velmora"_s), u"#velmora"_s);
    // The name holds both tags and something that looks like an entity. Read as rich text, the
    // tool tip has to show these very characters: if "&amp;" were not escaped itself, it would
    // come back as a single "&".
    const QString name = u"#<b>x</b>&amp;"_s;
    QTextDocument shown;
    shown.setHtml(plainToolTip(name));
    QCOMPARE(shown.toPlainText(), name);
    // In a tab's label a single "&" marks the next letter as a shortcut and disappears. Doubled,
    // it is shown as one.
    QCOMPARE(tabLabel(u"#a&b"_s), u"#a&&b"_s);
#ifdef Q_OS_LINUX
    // Notification servers here render a little HTML in the body.
    QCOMPARE(notificationBody(u"<b>x</b> & y"_s), u"&lt;b&gt;x&lt;/b&gt; &amp; y"_s);
#endif
}

void TestMessageView::storeKeepsWhatItIsGiven_data()
{
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("nick");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("grey");
    QTest::newRow("plain") << u"[12:00:00]"_s << u"alice"_s << nickColor(u"alice"_s) << false << u" hello"_s
                           << false;
    // A status line has no nick and an invalid colour. The colour has to come back invalid and not
    // as black.
    QTest::newRow("status line") << u"[12:00:01]"_s << QString() << QColor() << false << u" *** x"_s << false;
    // Here the text has no leading space, the nick is italic and the line grey: the store takes
    // these as given and derives none of them from the others.
    QTest::newRow("away") << u"[12:00:01]"_s << u"me"_s << QColor(0xAA, 0xAA, 0xAA) << true
                          << u"[Away: lunch] hi"_s << true;
    // Besides several scripts this holds a surrogate pair, a variation selector, a combining
    // accent and a right-to-left mark, which would suffer if the store dropped or normalised
    // characters.
    QTest::newRow("every script and emoji") << u"12時"_s << u"Дмитрий"_s << nickColor(u"Дмитрий"_s) << false
                                            << u" γεια 😀 ❤️ e\u0301 \u200F"_s << false;
    // The store keeps breaks and markup untouched. Replacing them for display is left to the
    // drawing.
    QTest::newRow("breaks and markup kept") << u"t"_s << u"<b>"_s << nickColor(u"<b>"_s) << false
                                            << u" one\ntwo\u2029<i>&amp;</i>\t"_s << true;
    QTest::newRow("empty text") << u"t"_s << u"x"_s << nickColor(u"x"_s) << false << QString() << false;
}

void TestMessageView::storeKeepsWhatItIsGiven()
{
    QFETCH(QString, time);
    QFETCH(QString, nick);
    QFETCH(QColor, colour);
    QFETCH(bool, italic);
    QFETCH(QString, body);
    QFETCH(bool, grey);
    ChatLine line;
    line.time = time;
    line.nick = nick;
    line.nickColor = colour;
    line.nickItalic = italic;
    line.body = body;
    line.grey = grey;

    ChatLineStore store;
    // A different line goes in before and after the one under test, so that a mistake in where a
    // line begins or ends would mix its text with a neighbour's.
    ChatLine other = line;
    other.body = u"before"_s;
    store.append(other);
    // append returns the index of the new line, here 1 because one line is already stored.
    QCOMPARE(store.append(line), 1);
    store.append(other);

    const ChatLine back = store.line(1);
    QCOMPARE(back.time, time);
    QCOMPARE(back.nick, nick);
    QCOMPARE(back.nickColor, colour);
    QCOMPARE(back.nickItalic, italic);
    QCOMPARE(back.body, body);
    QCOMPARE(back.grey, grey);
    QCOMPARE(store.line(2).body, u"before"_s);
    QCOMPARE(store.size(), 3);
}

void TestMessageView::storeSharesTimesAndNicks()
{
    ChatLineStore store;
    // Adds one line and returns its index. The nick's colour is derived from the nick, so lines
    // from one speaker agree in both.
    const auto add = [&store](const QString& time, const QString& nick, const QString& body) {
        ChatLine line;
        line.time = time;
        line.nick = nick;
        line.nickColor = nickColor(nick);
        line.body = body;
        return store.append(line);
    };
    // More lines than one page of the store holds, over a few seconds and speakers.
    for (int i = 0; i < 5000; ++i)
        add(u"[12:00:%1]"_s.arg(i / 1000), i % 3 ? u"bob"_s : u"carol"_s, u"line %1"_s.arg(i));
    QCOMPARE(store.size(), 5000);
    // Five thousand lines, but just two speakers: a nick that repeats is stored once and the lines
    // refer to it by its id.
    QCOMPARE(store.nickCount(), 2);
    QCOMPARE(store.timeRun(0), 0);
    QCOMPARE(store.timeRun(999), 0);
    QCOMPARE(store.timeRun(1000), 1);
    QCOMPARE(store.timeRun(4999), 4);
    QCOMPARE(store.time(4321), u"[12:00:4]"_s);
    QCOMPARE(store.body(4321), u"line 4321"_s);
    // carol speaks when the index is divisible by 3: 4321 leaves 1, so it is bob's line, while
    // 4323 leaves 0 and is carol's.
    QCOMPARE(store.nick(store.nickId(4321)).text, u"bob"_s);
    QCOMPARE(store.nick(store.nickId(4323)).text, u"carol"_s);

    // A line's links are found once, when it is stored.
    const int linked = add(u"[12:00:5]"_s, u"bob"_s, u" a@b.cd then https://e.fg/x"_s);
    QCOMPARE(store.links(linked).size(), 2);
    QCOMPARE(store.links(linked).at(0).href, u"mailto:a@b.cd"_s);
    QCOMPARE(store.links(linked).at(1).href, u"https://e.fg/x"_s);
    // A space, six characters of e-mail address, a space, "then" and another space come first, so
    // the web address starts at 13.
    QCOMPARE(store.links(linked).at(1).start, 13);
    // The line before has no links, which shows that the ones found belong to their own line
    // alone.
    QVERIFY(store.links(linked - 1).isEmpty());
    QCOMPARE(store.timeRun(linked), 5);
}

void TestMessageView::firstLineInFirstEntry()
{
    m_window->appendMessageToTab(u"#a"_s, u"first"_s, u"alice"_s, false);
    ChatView* view = flushed(u"#a"_s);
    QVERIFY(view);
    QCOMPARE(view->lineCount(), 1);
    // In a channel the stored text starts with a space, which separates it from the nick in the
    // line's plain form.
    QCOMPARE(view->line(0).body, u" first"_s);

    m_window->appendMessageToTab(u"#a"_s, u"second"_s, u"bob"_s, false);
    m_window->appendMessageToTab(u"#a"_s, u"third"_s, u"carol"_s, false);
    flushed(u"#a"_s);
    QCOMPARE(view->lineCount(), 3);
    // The later lines follow the first in the order they were appended, with no empty entry before
    // them.
    const QStringList bodies = {u" first"_s, u" second"_s, u" third"_s};
    for (int i = 0; i < view->lineCount(); ++i)
        QCOMPARE(view->line(i).body, bodies.at(i));

    // A line break inside a message stays inside its entry, whatever the
    // server sends; the nick keeps to one line of its column.
    m_window->appendMessageToTab(u"#a"_s, u"one\ntwo\u2029three\rfour\uFDD0five\uFDD1six"_s,
                                 u"b\uFDD0o\nb"_s, false);
    flushed(u"#a"_s);
    QCOMPARE(view->lineCount(), 4);
    // The stored text keeps the breaks as sent. U+FDD0 and U+FDD1 are included because Qt's text
    // documents use them as frame marks.
    QCOMPARE(view->line(3).body, u" one\ntwo\u2029three\rfour\uFDD0five\uFDD1six"_s);
    // For drawing, the breaks become U+2028, one for one, which QTextLayout treats as a line break
    // within a paragraph. As the length does not change, an offset in the drawn text is also one
    // in the stored text.
    QCOMPARE(view->drawnText(3, Cell::Body), u" one\u2028two\u2028three\u2028four\u2028five\u2028six"_s);
    // In the nick such characters turn into spaces, since a break there would make the cell taller
    // than one line.
    QCOMPARE(view->line(3).nick, u"b o b"_s);
}

void TestMessageView::columnsOfAChannelAndOfServer()
{
    m_window->timestampFormat = u"'T'"_s;
    m_window->appendMessageToTab(u"#a"_s, u"hello"_s, u"alice"_s, false);
    m_window->appendMessageToTab(u"#a"_s, u"*** status"_s, QString(), false);
    m_window->appendMessageToTab(u"Server"_s, u"*** Connected to server."_s, QString(),
                                 false);

    ChatView* channel = flushed(u"#a"_s);
    QVERIFY(channel->hasNickColumn());
    // The nick cell is drawn with two spaces after the name. The drawn cell keeps them even
    // without a name, as the status line below shows.
    QCOMPARE(cellsOf(channel, 0), (QStringList{u"T"_s, u"alice  "_s, u" hello"_s}));
    QCOMPARE(cellsOf(channel, 1), (QStringList{u"T"_s, u"  "_s, u" *** status"_s}));
    // The blank nick cell is bold like the others but has no colour set, as there is no nick to
    // derive one from.
    const QTextCharFormat blank = drawnFormat(channel, 1, Cell::Nick, 0);
    QCOMPARE(blank.fontWeight(), 700);
    QVERIFY(!blank.hasProperty(QTextFormat::ForegroundBrush));
    // The plain form is what is copied and read aloud. It leaves out the two spaces of the nick
    // cell, and a line without a nick goes straight from the time to the text.
    QCOMPARE(channel->plainLine(0), u"T alice hello"_s);
    QCOMPARE(channel->plainLine(1), u"T *** status"_s);

    ChatView* server = flushed(u"Server"_s);
    // The Server tab has no nick column, so its text follows the time cell directly and is stored
    // without the leading space that a channel's line has.
    QVERIFY(!server->hasNickColumn());
    QCOMPARE(cellsOf(server, 0), (QStringList{u"T"_s, u"*** Connected to server."_s}));
    QCOMPARE(drawnFormat(server, 0, Cell::Time, 0).foreground().color(), Grey);
    QCOMPARE(server->plainLine(0), u"T *** Connected to server."_s);

    QCOMPARE(channel->columns().time, ChatView::TimeColumnWidth);
    QCOMPARE(channel->columns().nick, ChatView::NickColumnWidth);
    // -1 means that there is no rule to draw, as there is no nick cell.
    QCOMPARE(server->geometry(0).ruleX, qreal(-1));

    // A tab in a nick from the server cannot move the line's columns.
    m_window->appendMessageToTab(u"#a"_s, u"x"_s, u"odd\tnick"_s, false);
    flushed(u"#a"_s);
    QCOMPARE(cellsOf(channel, 2), (QStringList{u"T"_s, u"odd nick  "_s, u" x"_s}));
}

void TestMessageView::columnsWidenForWhatDoesNotFit()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->appendMessageToTab(u"#a"_s, u"short"_s, u"bob"_s, false);
    ChatView* view = flushed(u"#a"_s);
    // A copy of the widths as they are while everything fits, to compare with after wider content
    // arrives.
    const ChatView::Columns before = view->columns();

    // A long date format makes the next line's time wider than its column. The line before keeps
    // its short time.
    m_window->timestampFormat = u"dddd, d MMMM yyyy HH:mm:ss"_s;
    m_window->appendMessageToTab(u"#a"_s, u"wide time"_s, u"bob"_s, false);
    // Sixteen characters are the longest nick that is shown uncut, and W is a wide letter, so this
    // nick asks for more than the column's usual width.
    m_window->appendMessageToTab(u"#a"_s, u"wide nick"_s, u"WWWWWWWWWWWWWWWW"_s, false);
    flushed(u"#a"_s);
    const ChatView::Columns after = view->columns();
    QVERIFY(after.time > before.time);
    QVERIFY(after.nick > before.nick);

    // Every line, the one shown before too, is drawn in the wider columns at
    // once: its time and nick end before the next cell begins.
    for (int i = 0; i < view->lineCount(); ++i)
        QVERIFY2(drawnInColumns(view, i, after), qPrintable(QString::number(i)));
}

void TestMessageView::linesSitWhereTableRowsWould_data()
{
    QTest::addColumn<QString>("tab");
    QTest::newRow("channel") << u"#a"_s;
    QTest::newRow("Server") << u"Server"_s;
}

void TestMessageView::linesSitWhereTableRowsWould()
{
    QFETCH(QString, tab);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->timestampFormat = u"[HH:mm]"_s;
    // Server lines have no sender. With a null nick the view and the table both work without the
    // nick column.
    const QString nick = tab == u"Server"_s ? QString() : u"alice"_s;
    m_window->appendMessageToTab(tab, u"hello"_s, nick, false);
    m_window->appendMessageToTab(tab, u"hello"_s, nick, false);
    ChatView* view = flushed(tab);
    QCoreApplication::processEvents();

    QList<LineGeometry> shown;
    for (int i = 0; i < 2; ++i) {
        const ChatView::Geometry g = view->geometry(i);
        // The row's top must not be scrolled out, otherwise its position would not be comparable
        // with a table that starts at the top.
        QVERIFY(g.rowTop >= 0);
        LineGeometry line;
        line.top = g.time.y();
        line.timeX = g.time.x();
        line.textX = g.text.x();
        // Without a nick column these two keep their 0, as in tableGeometry.
        if (view->hasNickColumn()) {
            line.nickRight = g.nickEnd.x();
            line.ruleX = g.ruleX;
        }
        shown << line;
    }
    const QString time = view->line(0).time;
    const QString text = view->line(0).body;
    // The table gets the view's own font, viewport width and stored texts, so any difference left
    // comes from the placing alone.
    const QList<LineGeometry> table
        = tableGeometry(view->font(), view->viewport()->width(), view->hasNickColumn(), time, nick, text);
    QCOMPARE(shown, table);
    // Two rows are one text line and two paddings of 2 apart.
    QTextLayout probe(time, view->font());
    probe.beginLayout();
    QTextLine probeLine = probe.createLine();
    probe.endLayout();
    // With a text height of 15, rows are 19 apart: the text, 2 below it and 2 above the next.
    QCOMPARE(shown.at(1).top - shown.at(0).top, probeLine.height() + 4);

    if (view->hasNickColumn()) {
        // The rule is drawn where the table draws the cell's border.
        const QImage image = view->viewport()->grab().toImage();
        // Five pixels below the text's top is well inside the first row.
        const QPoint onRule = QPoint(int(shown.at(0).ruleX), int(shown.at(0).top) + 5);
        QCOMPARE(QColor(image.pixel(onRule)), QColor(136, 136, 136));
        // The pixel beside it has another colour, so the rule is one pixel wide.
        QVERIFY(QColor(image.pixel(onRule + QPoint(1, 0))) != QColor(136, 136, 136));
    }
}

void TestMessageView::textWrapsUnderItsColumn()
{
    ChatView* view = shownView(u"#a"_s, 1);
    QVERIFY(view);
    m_window->appendMessageToTab(u"#a"_s, manyWords(120), u"alice"_s, false);
    flushed(u"#a"_s);
    const ChatView::Geometry g = view->geometry(1);
    QVERIFY(g.textLines > 1);
    // The first row is a single text line plus 4 of padding, so its height less 4 is one text
    // line. With 19 for the first row, a row of three lines is 19 + 2 * 15 = 49: the padding
    // counts once and not per line.
    QCOMPARE(g.rowHeight, view->geometry(0).rowHeight + (g.textLines - 1) * (view->geometry(0).rowHeight - 4));
    // The first character of each further line sits under the text's first character.
    const int length = int(view->drawnText(1, Cell::Body).size());
    // A character lower than the last one seen is the first of a new drawn line. It is checked for
    // its x and counted.
    int wrapped = 0;
    const QPointF first = view->cellPosition(1, Cell::Body, 0);
    QCOMPARE(first.x(), g.text.x());
    qreal lastY = first.y();
    for (int pos = 0; pos < length; ++pos) {
        const QPointF at = view->cellPosition(1, Cell::Body, pos);
        if (at.y() > lastY) {
            QCOMPARE(at.x(), first.x());
            lastY = at.y();
            ++wrapped;
        }
    }
    // The first drawn line is not counted, so there is one step down fewer than there are lines.
    QCOMPARE(wrapped, g.textLines - 1);
}

void TestMessageView::nickCellLook()
{
    // Seventeen characters, one more than a nick may have before it is cut.
    const QString cut = u"abcdefghijklmnopq"_s;
    m_window->appendMessageToTab(u"#a"_s, u"x"_s, cut, false);
    m_window->appendMessageToTab(u"#a"_s, u"left"_s, u"bob"_s, true);
    ChatView* view = flushed(u"#a"_s);

    const QString shown = u"abcdefghijklmno…"_s;
    QCOMPARE(view->drawnText(0, Cell::Nick), shown + u"  "_s);
    const QTextCharFormat nick = drawnFormat(view, 0, Cell::Nick, 0);
    QCOMPARE(nick.fontWeight(), 700);
    // The colour belongs to the shortened nick as it is shown, not to the full one.
    QCOMPARE(nick.foreground().color(), nickColor(shown));
    QVERIFY(nickColor(shown) != nickColor(cut)); // so the comparison above tells them apart

    // Event lines are grey after a nick in its own colour.
    QCOMPARE(drawnFormat(view, 1, Cell::Body, 1).foreground().color(), Grey);
    QCOMPARE(drawnFormat(view, 1, Cell::Nick, 0).foreground().color(), nickColor(u"bob"_s));
    QVERIFY(view->line(1).grey);
}

void TestMessageView::ownLinesWhileAway()
{
    connectAs(u"me"_s);
    // The away text holds "%1" and "%2", which QString::arg would take for places to fill. They
    // have to come through as typed.
    A::setAway(*m_window, true, u"100%2 sure, %1"_s);
    m_window->appendMessageToTab(u"#a"_s, u"hi"_s, u"me"_s, false);
    m_window->appendMessageToTab(u"#a"_s, u"joined #a"_s, u"me"_s, true);
    m_window->appendMessageToTab(u"#a"_s, u"yo"_s, u"bob"_s, false);
    ChatView* view = flushed(u"#a"_s);

    // The away note takes the place of the leading space, and one's own nick is drawn light grey
    // and italic with the text in grey.
    QCOMPARE(view->line(0).body, u"[Away: 100%2 sure, %1] hi"_s);
    QCOMPARE(drawnFormat(view, 0, Cell::Nick, 0).foreground().color(), QColor(0xAA, 0xAA, 0xAA));
    QVERIFY(drawnFormat(view, 0, Cell::Nick, 0).fontItalic());
    QCOMPARE(drawnFormat(view, 0, Cell::Body, 1).foreground().color(), Grey);

    // An event line of one's own has no away note, since the note belongs to what the user says.
    QCOMPARE(view->line(1).body, u" joined #a"_s);
    QCOMPARE(drawnFormat(view, 1, Cell::Body, 1).foreground().color(), Grey);

    QCOMPARE(view->line(2).body, u" yo"_s);
    // Someone else's line is untouched by the user's being away: no colour is set, so it is drawn
    // in the view's own text colour.
    QVERIFY(!drawnFormat(view, 2, Cell::Body, 1).hasProperty(QTextFormat::ForegroundBrush));
}

void TestMessageView::ownLineByCaseOrPendingNick()
{
    connectAs(u"bob"_s);
    m_window->appendMessageToTab(u"#a"_s, u"start"_s, u"x"_s, false);
    m_window->appendMessageToTab(u"#b"_s, u"start"_s, u"x"_s, false);
    // The first tab is the current one, so what goes to "#b" arrives in the background, where a
    // mention would mark the tab.
    QCOMPARE(A::currentTab(*m_window), u"#a"_s);

    // A line of one's own that names oneself is no mention.
    m_window->appendMessageToTab(u"#b"_s, u"bob here"_s, u"BOB"_s, false);
    QVERIFY(!highlighted(u"#b"_s));
    // While a new nick is pending, a line from it counts as the user's own too, again whatever its
    // case.
    A::setPendingNick(*m_window, u"robert"_s);
    m_window->appendMessageToTab(u"#b"_s, u"bob again"_s, u"Robert"_s, false);
    QVERIFY(!highlighted(u"#b"_s));
    // The counterpart to the two checks before: the same nick named by somebody else does mark the
    // tab, so it was the sender that made the difference.
    m_window->appendMessageToTab(u"#b"_s, u"hey bob"_s, u"carol"_s, false);
    QVERIFY(highlighted(u"#b"_s));
}

void TestMessageView::channelMention_data()
{
    QTest::addColumn<QString>("nick");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("mention");
    QTest::newRow("Bob: hello") << u"bob"_s << u"Bob: hello"_s << true;
    QTest::newRow("hi bob!") << u"bob"_s << u"hi bob!"_s << true;
    QTest::newRow("bobby") << u"bob"_s << u"bobby"_s << false;
    QTest::newRow("bob_x") << u"bob"_s << u"bob_x"_s << false;
    QTest::newRow("cyrillic nick") << u"Дима"_s << u"дима, ты тут?"_s << true;
}

void TestMessageView::channelMention()
{
    QFETCH(QString, nick);
    QFETCH(QString, text);
    QFETCH(bool, mention);
    connectAs(nick);
    // This opens the tab that stays current, so that the line under test arrives in one the user
    // is not looking at.
    m_window->appendMessageToTab(u"#a"_s, u"start"_s, u"x"_s, false);
    m_window->appendMessageToTab(u"#b"_s, text, u"alice"_s, false);
    QCOMPARE(highlighted(u"#b"_s), mention);
    // The status bar shows tab, sender and text for a mention, and stays empty otherwise.
    QCOMPARE(statusMessage(), mention ? u"#b: alice: "_s + text : QString());
}

void TestMessageView::mentionInCurrentTabOnlyRenders()
{
    connectAs(u"bob"_s);
    m_window->appendMessageToTab(u"#a"_s, u"hi bob"_s, u"alice"_s, false);
    QCOMPARE(A::currentTab(*m_window), u"#a"_s);
    // The user is looking at this tab already, so the mention neither marks it nor reaches the
    // status bar.
    QVERIFY(!highlighted(u"#a"_s));
    QCOMPARE(statusMessage(), QString());

    m_window->appendMessageToTab(u"#b"_s, u"other"_s, u"x"_s, false);
    // With another tab in front, the same kind of line in "#a" now has to be announced.
    A::tabWidget(*m_window)->setCurrentIndex(A::indexOf(*m_window, u"#b"_s));
    m_window->appendMessageToTab(u"#a"_s, u"bob?"_s, u"alice"_s, false);
    QVERIFY(highlighted(u"#a"_s));
    QCOMPARE(statusMessage(), u"#a: alice: bob?"_s);

    // Selecting it clears the mark on both sides.
    A::tabWidget(*m_window)->setCurrentIndex(A::indexOf(*m_window, u"#a"_s));
    // The two are checked one by one, because highlighted() returns false as soon as either of
    // them is clear.
    QVERIFY(!A::tabs(*m_window).value(u"#a"_s).highlighted);
    QVERIFY(!A::tabBar(*m_window)->isHighlighted(A::indexOf(*m_window, u"#a"_s)));
}

void TestMessageView::notificationTextIsShortened_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("shown");
    QTest::newRow("255") << 255 << 255;
    QTest::newRow("256") << 256 << 255;
}

void TestMessageView::notificationTextIsShortened()
{
    QFETCH(int, length);
    QFETCH(int, shown);
    connectAs(u"bob"_s);
    m_window->appendMessageToTab(u"#a"_s, u"start"_s, u"x"_s, false);
    // "bob " takes four characters and makes the line a mention; the rest fills it up to the
    // wanted length.
    const QString text = u"bob "_s + QString(length - 4, u'y');
    m_window->appendMessageToTab(u"#b"_s, text, u"alice"_s, false);
    const QString prefix = u"#b: alice: "_s;
    QVERIFY(statusMessage().startsWith(prefix));
    // The limit applies to the message text alone. The tab and the sender in front of it are not
    // counted.
    QCOMPARE(statusMessage().size() - prefix.size(), shown);
    QCOMPARE(statusMessage().endsWith(u"..."_s), length > 255);
    // The view keeps the whole line.
    ChatView* view = flushed(u"#b"_s);
    // Compared by its end, because the stored text has a space in front.
    QVERIFY(view->line(view->lineCount() - 1).body.endsWith(text));
}

void TestMessageView::privateTabAttention()
{
    connectAs(u"me"_s);
    m_window->appendMessageToTab(u"#a"_s, u"start"_s, u"x"_s, false);
    m_window->appendMessageToTab(u"alice"_s, u"psst"_s, u"alice"_s, false);
    // In a private tab any line from the other side calls for attention, without naming the user.
    QVERIFY(highlighted(u"alice"_s));
    QCOMPARE(statusMessage(), u"alice: psst"_s);

    // Event lines call for attention too.
    m_window->statusBar()->clearMessage();
    m_window->appendMessageToTab(u"carol"_s, u"x"_s, u"carol"_s, false);
    A::tabWidget(*m_window)->setCurrentIndex(A::indexOf(*m_window, u"#a"_s));
    // Cleared once more, so that the text found below can only come from the event line.
    m_window->statusBar()->clearMessage();
    m_window->appendMessageToTab(u"carol"_s, u"quit (bye)"_s, u"carol"_s, true);
    QVERIFY(highlighted(u"carol"_s));
    QCOMPARE(statusMessage(), u"carol: quit (bye)"_s);

    // The user's own echo does not.
    A::tabWidget(*m_window)->setCurrentIndex(A::indexOf(*m_window, u"#a"_s));
    m_window->statusBar()->clearMessage();
    // The sender is the user's own nick in capitals, so the line is an echo even though it opens a
    // new tab.
    m_window->appendMessageToTab(u"dave"_s, u"hello"_s, u"ME"_s, false);
    QVERIFY(!highlighted(u"dave"_s));
    QCOMPARE(statusMessage(), QString());
}

void TestMessageView::newPrivateTabSelection()
{
    connectAs(u"me"_s);
    m_window->appendMessageToTab(u"alice"_s, u"hi"_s, u"alice"_s, false);
    // The tab opened while the Server tab was in front and so became the current one. The user
    // sees the line, and nothing has to call for attention.
    QCOMPARE(A::currentTab(*m_window), u"alice"_s);
    QVERIFY(!highlighted(u"alice"_s));
    QCOMPARE(statusMessage(), QString());
    // Opening a private tab also asks the server to report when that nick comes and goes.
    QVERIFY(m_server->waitForLine(u"WATCH +alice"_s));

    m_window->appendMessageToTab(u"#a"_s, u"x"_s, u"x"_s, false);
    A::tabWidget(*m_window)->setCurrentIndex(A::indexOf(*m_window, u"#a"_s));
    m_window->appendMessageToTab(u"bob"_s, u"yo"_s, u"bob"_s, false);
    // Opened while the user is in a channel, a private tab stays behind and is marked instead.
    QCOMPARE(A::currentTab(*m_window), u"#a"_s);
    QVERIFY(highlighted(u"bob"_s));
    QCOMPARE(statusMessage(), u"bob: yo"_s);
}

void TestMessageView::statusLinesNeverCallForAttention()
{
    connectAs(u"me"_s);
    m_window->appendMessageToTab(u"#a"_s, u"x"_s, u"x"_s, false);
    // Both texts contain the user's nick, but a null sender makes them status lines, which count
    // neither as mentions nor as private messages.
    m_window->appendMessageToTab(u"alice"_s, u"*** me is away"_s, QString(), false);
    m_window->appendMessageToTab(u"#b"_s, u"*** me: Unknown"_s, QString(), false);
    QVERIFY(!highlighted(u"alice"_s));
    QVERIFY(!highlighted(u"#b"_s));
    QCOMPARE(statusMessage(), QString());
}

void TestMessageView::serverTextIsNeverMarkup()
{
    const QString text = u"<b>bold?</b> &amp; <a href='file:///x'>y</a> <img src='x.png'>"_s;
    m_window->appendMessageToTab(u"#a"_s, text, u"<i>n</i>"_s, false);
    ChatView* view = flushed(u"#a"_s);
    // The stored and the drawn text are both the characters as sent, with just the usual space in
    // front.
    QCOMPARE(view->line(0).body, u' ' + text);
    QCOMPARE(view->drawnText(0, Cell::Body), u' ' + text);
    QCOMPARE(view->drawnText(0, Cell::Nick), u"<i>n</i>  "_s);
    // The address in the markup has the file scheme, which is not one of the kinds that links are
    // made of.
    QVERIFY(view->links(0).isEmpty());
    // No cell may hold a link or an image format, as would happen if some part of the line were
    // read as HTML.
    for (const Cell cell : {Cell::Time, Cell::Nick, Cell::Body}) {
        for (const QTextLayout::FormatRange& r : view->drawnFormats(0, cell)) {
            QVERIFY(!r.format.isAnchor());
            QVERIFY(!r.format.isImageFormat());
        }
    }
}

void TestMessageView::linkClickOpensOnlyWebAndMail_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<bool>("opened");
    QTest::newRow("https") << QUrl(u"https://example.org/"_s) << true;
    QTest::newRow("http") << QUrl(u"http://example.org/"_s) << true;
    QTest::newRow("mailto") << QUrl(u"mailto:bob@example.com"_s) << true;
    QTest::newRow("file") << QUrl(u"file:///etc/passwd"_s) << false;
    QTest::newRow("ftp") << QUrl(u"ftp://example.org/"_s) << false;
    QTest::newRow("irc") << QUrl(u"irc://example.org/#x"_s) << false;
}

void TestMessageView::linkClickOpensOnlyWebAndMail()
{
    QFETCH(QUrl, url);
    QFETCH(bool, opened);
    UrlSink sink;
    // The schemes that must not be opened are caught as well. If one of them did get through, it
    // would land in the sink and fail the test instead of starting a program on the desktop.
    const QStringList schemes = {u"http"_s, u"https"_s, u"mailto"_s,
                                 u"file"_s, u"ftp"_s, u"irc"_s};
    for (const QString& scheme : schemes)
        QDesktopServices::setUrlHandler(scheme, &sink, "open");

    m_window->appendMessageToTab(u"#a"_s, u"x"_s, u"x"_s, false);
    ChatView* view = flushed(u"#a"_s);
    // The signal is emitted by hand, so this tests what the window does with an address, whichever
    // way the click came about.
    emit view->anchorClicked(url);
    QCOMPARE(sink.opened, opened ? QList<QUrl>{url} : QList<QUrl>());

    // Handlers are set for the whole process, so they are removed again before other tests run.
    for (const QString& scheme : schemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

void TestMessageView::clickingALinkInTheView()
{
    UrlSink sink;
    QDesktopServices::setUrlHandler(u"https"_s, &sink, "open");
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->appendMessageToTab(u"#a"_s, u"see https://example.org/page now"_s, u"alice"_s, false);
    ChatView* view = flushed(u"#a"_s);
    QCoreApplication::processEvents();

    // Three characters into the address, so the click is inside the link and not on its edge.
    const int offset = int(view->plainLine(0).indexOf(u"https"_s)) + 3;
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, pointAt(view, 0, offset));
    QTRY_COMPARE(sink.opened, QList<QUrl>{QUrl(u"https://example.org/page"_s)});

    // A drag that starts on a link selects; it opens nothing.
    drag(view->viewport(), {pointAt(view, 0, offset), pointAt(view, 0, offset + 6)});
    // Both ends of the drag are on the link, so a release there could be mistaken for a click. The
    // size of the list shows that nothing more was opened.
    QVERIFY(view->hasSelection());
    QCOMPARE(sink.opened.size(), 1);
    QDesktopServices::unsetUrlHandler(u"https"_s);
}

void TestMessageView::pointerOverALink()
{
    m_window->timestampFormat = u"'T'"_s;
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->appendMessageToTab(u"#a"_s, u"see https://example.org/page now"_s, u"alice"_s, false);
    ChatView* view = flushed(u"#a"_s);
    QCoreApplication::processEvents();
    const QString plain = view->plainLine(0);

    // Over the link the pointer becomes a hand. On the text before and after it, it is the text
    // cursor again, so the shape has to be set back when the pointer leaves the link.
    hover(view->viewport(), pointAt(view, 0, int(plain.indexOf(u"example"_s))));
    QCOMPARE(view->viewport()->cursor().shape(), Qt::PointingHandCursor);
    hover(view->viewport(), pointAt(view, 0, int(plain.indexOf(u"see"_s))));
    QCOMPARE(view->viewport()->cursor().shape(), Qt::IBeamCursor);
    hover(view->viewport(), pointAt(view, 0, int(plain.indexOf(u"now"_s)) + 1));
    QCOMPARE(view->viewport()->cursor().shape(), Qt::IBeamCursor);
}

void TestMessageView::burstIsLaidOutOnce()
{
    ChatView* view = shownView(u"#a"_s, 1);
    QVERIFY(view);

    for (int i = 0; i < 500; ++i)
        m_window->appendMessageToTab(u"#a"_s, u"line %1"_s.arg(i), u"bob"_s, false);
    // Nothing has been flushed yet, so the burst is still waiting. The line count already includes
    // it: one line from shownView and 500 new ones.
    QCOMPARE(view->pendingLineCount(), 500);
    QCOMPARE(view->lineCount(), 501);
    // The burst is written to the screen once, when the event loop runs.
    QTRY_COMPARE(view->pendingLineCount(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(view->line(500).body, u" line 499"_s);
    QScrollBar* bar = view->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    // The view was at the bottom before the burst and has to follow it.
    QCOMPARE(bar->value(), bar->maximum());
    const std::vector<int> shown = view->visibleLines();
    QCOMPARE(shown.back(), 500);
    // Only what is on screen was laid out: the rest of the burst never was.
    QVERIFY(shown.size() < 100);
    // The spare two allow for lines laid out at the edges of what is shown. The point is that the
    // number depends on the screen and not on the size of the burst.
    QVERIFY(view->laidOutLineCount() <= int(shown.size()) + 2);
}

void TestMessageView::hiddenViewLaysOutNothing()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // "#shown" opens from "Server" and so becomes current; "#hidden" opens behind it.
    m_window->appendMessageToTab(u"#shown"_s, u"start"_s, u"x"_s, false);
    m_window->appendMessageToTab(u"#hidden"_s, u"start"_s, u"x"_s, false);
    for (int i = 0; i < 1000; ++i) {
        m_window->appendMessageToTab(u"#shown"_s, u"line %1"_s.arg(i), u"bob"_s, false);
        m_window->appendMessageToTab(u"#hidden"_s, u"line %1"_s.arg(i), u"bob"_s, false);
    }
    ChatView* shown = A::view(*m_window, u"#shown"_s);
    ChatView* hidden = A::view(*m_window, u"#hidden"_s);
    // The hidden view takes in its waiting lines too; it merely does no layout for them.
    QTRY_COMPARE(shown->pendingLineCount() + hidden->pendingLineCount(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(hidden->laidOutLineCount(), 0);
    QVERIFY(shown->laidOutLineCount() > 0);
    QVERIFY(shown->laidOutLineCount() < 100);

    // Shown, a view lays out its own bottom and shows its newest line; the
    // view that went behind lets its layouts go.
    A::tabWidget(*m_window)->setCurrentIndex(A::indexOf(*m_window, u"#hidden"_s));
    QCoreApplication::processEvents();
    QCOMPARE(hidden->visibleLines().back(), 1000);
    QVERIFY(hidden->laidOutLineCount() > 0);
    QCOMPARE(shown->laidOutLineCount(), 0);
    QCOMPARE(hidden->verticalScrollBar()->value(), hidden->verticalScrollBar()->maximum());
}

void TestMessageView::followsTheBottomAndStaysPutWhileReading()
{
    ChatView* view = shownView(u"#a"_s, 200);
    QVERIFY(view);
    QScrollBar* bar = view->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());
    QCOMPARE(view->visibleLines().back(), 199);
    QVERIFY(view->isAtBottom());

    // The user scrolls up to read; bursts of new lines leave the view where it is.
    bar->setValue(bar->maximum() - 50);
    QVERIFY(!view->isAtBottom());
    // The position to hold and the lines shown there, to be compared after each burst.
    const int reading = bar->value();
    const std::vector<int> shown = view->visibleLines();
    for (int burst = 0; burst < 3; ++burst) {
        const int max = bar->maximum();
        for (int i = 0; i < 100; ++i)
            m_window->appendMessageToTab(u"#a"_s, u"more %1"_s.arg(i), u"carol"_s, false);
        flushed(u"#a"_s);
        QCoreApplication::processEvents();
        QCOMPARE(bar->value(), reading);
        QCOMPARE(view->visibleLines(), shown);
        // The scroll bar counts lines here and not pixels, so a hundred lines more raise its
        // maximum by exactly a hundred while its value stays.
        QCOMPARE(bar->maximum(), max + 100);
    }

    // Back at the bottom, it follows again.
    bar->setValue(bar->maximum());
    QVERIFY(view->isAtBottom());
    for (int i = 0; i < 100; ++i)
        m_window->appendMessageToTab(u"#a"_s, u"last %1"_s.arg(i), u"carol"_s, false);
    flushed(u"#a"_s);
    QCoreApplication::processEvents();
    QCOMPARE(bar->value(), bar->maximum());
    QCOMPARE(view->visibleLines().back(), view->lineCount() - 1);
}

void TestMessageView::pageKeysAndTheWheel()
{
    ChatView* view = shownView(u"#a"_s, 300);
    QVERIFY(view);
    QScrollBar* bar = view->verticalScrollBar();
    const int max = bar->maximum();
    const int page = bar->pageStep();
    QVERIFY(page > 1);
    const int shownLines = int(view->visibleLines().size());
    // A page is what fits on screen.
    QVERIFY(page >= shownLines - 2 && page <= shownLines);

    QTest::keyClick(view, Qt::Key_PageUp);
    // The bar's value is the index of the first line shown, so a page up from the bottom puts line
    // max - page at the top.
    QCOMPARE(bar->value(), max - page);
    QCOMPARE(view->visibleLines().front(), max - page);
    QVERIFY(!view->isAtBottom());
    QTest::keyClick(view, Qt::Key_PageUp);
    QCOMPARE(bar->value(), max - 2 * page);
    QTest::keyClick(view, Qt::Key_PageDown);
    QCOMPARE(bar->value(), max - page);

    // How far a notch scrolls is a setting of the desktop, so it is read and not assumed.
    const int lines = QApplication::wheelScrollLines();
    wheel(view->viewport(), 1);
    QCOMPARE(bar->value(), max - page - lines);
    wheel(view->viewport(), -2);
    // With three lines a notch, the first one up led to max - page - 3, and two down add 6, which
    // gives max - page + 3.
    QCOMPARE(bar->value(), max - page + lines);

    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(view->visibleLines().front(), 0);
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(bar->value(), max);
    QVERIFY(view->isAtBottom());
    QCOMPARE(view->visibleLines().back(), 299);
}

void TestMessageView::resizeWrapsAgain()
{
    ChatView* view = shownView(u"#a"_s, 60);
    QVERIFY(view);
    m_window->appendMessageToTab(u"#a"_s, manyWords(60), u"alice"_s, false);
    flushed(u"#a"_s);
    QCoreApplication::processEvents();
    const int last = view->lineCount() - 1;
    const ChatView::Geometry before = view->geometry(last);
    // The long line is wholly on screen before the change, so its geometry is a fair starting
    // point.
    QVERIFY(before.rowTop >= 0);

    m_window->resize(m_window->width() / 2, m_window->height());
    // The new width may reach the view through the event loop, hence the waiting. A narrower
    // column needs more lines for the same text.
    QTRY_VERIFY(view->geometry(last).textLines > before.textLines);
    QCoreApplication::processEvents();
    // Still at the bottom, its newest line ending at the bottom edge.
    QVERIFY(view->isAtBottom());
    QCOMPARE(view->visibleLines().back(), last);
    const ChatView::Geometry after = view->geometry(last);
    // Keeping the scroll bar at its maximum is not enough: as the line has grown, its lower end
    // has to be moved back to the margin above the viewport's edge.
    QCOMPARE(after.rowTop + after.rowHeight, qreal(view->viewport()->height() - ChatView::Margin));
    QVERIFY(view->laidOutLineCount() <= int(view->visibleLines().size()) + 2);
}

void TestMessageView::fontChangeMeasuresAgain()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    for (int i = 0; i < 50; ++i)
        m_window->appendMessageToTab(u"#a"_s, u"line %1"_s.arg(i), i % 2 ? u"bob"_s : u"alice"_s, false);
    ChatView* view = flushed(u"#a"_s);
    QCoreApplication::processEvents();
    const ChatView::Columns before = view->columns();

    // Large enough that the time and the nicks no longer fit the usual columns.
    m_window->chatFont = QFont(u"DejaVu Sans"_s, 30);
    m_window->applyChatFont();
    QCoreApplication::processEvents();
    const ChatView::Columns wide = view->columns();
    QVERIFY(wide.time > before.time);
    QVERIFY(wide.nick > before.nick);
    // What is on screen is drawn in the new columns; nothing else was laid out.
    const std::vector<int> shown = view->visibleLines();
    for (const int i : shown)
        QVERIFY2(drawnInColumns(view, i, wide), qPrintable(QString::number(i)));
    QVERIFY(view->laidOutLineCount() <= int(shown.size()) + 2);

    // A small font again, and the columns are back at their own widths.
    m_window->chatFont = QFont(u"DejaVu Sans"_s, 9);
    m_window->applyChatFont();
    QCoreApplication::processEvents();
    view->visibleLines();
    // Widened columns are not kept once the font is small again: the widths equal those of a fresh
    // Columns object.
    QCOMPARE(view->columns(), ChatView::Columns());
}

void TestMessageView::selectingWithTheMouseAndCopying()
{
    ChatView* view = shownView(u"#a"_s, 3);
    QVERIFY(view);
    // The offsets used below count in this form: "bob" is 2 to 4, "line" is 6 to 9 and the digit
    // is 11.
    QCOMPARE(view->plainLine(1), u"T bob line 1"_s);
    QGuiApplication::clipboard()->clear();

    // The drag ends in the left half of the "2", so that digit is left out and the last line is
    // copied as "T alice line ".
    const int end = int(view->plainLine(2).lastIndexOf(u'2'));
    drag(view->viewport(), {pointAt(view, 0, 0), pointAt(view, 1, 4), pointAt(view, 2, end)});
    // Lines are joined by a line break, with time and nick included, and single spaces stand where
    // the columns are drawn apart.
    const QString selected = u"T alice line 0\nT bob line 1\nT alice line "_s;
    QCOMPARE(view->selectedText(), selected);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), selected);

    // The selection is drawn: a space in the text of the middle line sits on the highlight.
    const QImage image = view->viewport()->grab().toImage();
    // A space has no ink, so the pixel at its centre shows the background alone.
    const QRect space = view->characterRect({1, int(view->plainLine(1).lastIndexOf(u' '))});
    QCOMPARE(QColor(image.pixel(space.center())), view->palette().color(QPalette::Highlight));

    // Upwards and within one line, from the nick into the text.
    drag(view->viewport(), {pointAt(view, 1, 6), pointAt(view, 1, 2)});
    // The drag runs from offset 6 back to 2. The selection is put in order, so it covers 2 to 5,
    // which is "bob" and the space after it.
    QCOMPARE(view->selectedText(), u"bob "_s);
    // A double click takes a word.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, pointAt(view, 2, 9));
    QCOMPARE(view->selectedText(), u"line"_s);
}

void TestMessageView::draggingPastTheEdgeScrolls()
{
    ChatView* view = shownView(u"#a"_s, 300);
    QVERIFY(view);
    QScrollBar* bar = view->verticalScrollBar();
    // Leaves a hundred lines below the view, so there is room to scroll into.
    bar->setValue(bar->maximum() - 100);
    const int top = bar->value();
    const int lastShown = view->visibleLines().back();
    QWidget* viewport = view->viewport();
    // The bar's value is the index of the first line shown, so this is the start of the topmost
    // line.
    const QPoint from = pointAt(view, top, 0);
    const QPoint below(from.x(), viewport->height() + 10);
    // The events are sent one by one and not with drag(), because the button has to stay down
    // while the event loop runs.
    QMouseEvent press(QEvent::MouseButtonPress, from, viewport->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    QMouseEvent move(QEvent::MouseMove, below, viewport->mapToGlobal(below), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    // Held below the bottom edge, the view scrolls on and the selection grows with it.
    QTRY_VERIFY(bar->value() > top + 2);
    QMouseEvent release(QEvent::MouseButtonRelease, below, viewport->mapToGlobal(below), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &release);
    // The start stays with the text where the button went down, although that line has since been
    // scrolled away.
    QVERIFY(view->selectionStart() == (ChatView::Position{top, 0}));
    // The end has passed the last line that was visible at first, so the selection took in lines
    // that scrolled into view.
    QVERIFY(view->selectionEnd().line > lastShown);
}

// Ctrl+A selects every line; the view has no context menu of its own.
void TestMessageView::selectAllByKey()
{
    ChatView* view = shownView(u"#a"_s, 3);
    QVERIFY(view);
    const QString all = u"T alice line 0\nT bob line 1\nT alice line 2"_s;
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(view->selectedText(), all);
    // Emptied first, so that the comparison cannot succeed on text left there earlier.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), all);

    // A right click's event inside the selection: it must open no popup and must not drop what is
    // selected.
    const QPoint at = pointAt(view, 1, 3);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &event);
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
    QVERIFY(view->hasSelection());
}

void TestMessageView::tallLineIsReadWhole_data()
{
    QTest::addColumn<Move>("move");
    QTest::addColumn<bool>("newest"); // the tall line is the newest, or has lines after it
    QTest::addColumn<bool>("down");   // from the top down, or from the bottom up
    // The inner braces follow Move's fields: key, modifiers, notches, bar action, over the bar.
    // What is left out keeps its default, so {0, {}, -1} is one notch down over the text.
    const struct
    {
        const char* name;
        Move move;
        bool down;
    } moves[] = {
        {"Down", {Qt::Key_Down, {}, 0}, true},
        {"Up", {Qt::Key_Up, {}, 0}, false},
        {"wheel down", {0, {}, -1}, true},
        {"wheel up", {0, {}, 1}, false},
        {"PageDown", {Qt::Key_PageDown, {}, 0}, true},
        {"PageUp", {Qt::Key_PageUp, {}, 0}, false},
        {"Space", {Qt::Key_Space, {}, 0}, true},
        {"Shift+Space", {Qt::Key_Space, Qt::ShiftModifier, 0}, false},
        {"scroll bar step down", {0, {}, 0, QAbstractSlider::SliderSingleStepAdd}, true},
        {"scroll bar page up", {0, {}, 0, QAbstractSlider::SliderPageStepSub}, false},
        {"wheel down over the scroll bar", {0, {}, -1, QAbstractSlider::SliderNoAction, true}, true},
    };
    // Each way of moving becomes two rows, so that the tall line is tried both as the end of the
    // list and with lines after it.
    for (const auto& m : moves) {
        QTest::addRow("%s, newest line", m.name) << m.move << true << m.down;
        QTest::addRow("%s, older line", m.name) << m.move << false << m.down;
    }
}

// A line several views tall: step by step every pixel row of it comes on
// screen, and at the bottom the newest line still ends at the bottom edge.
void TestMessageView::tallLineIsReadWhole()
{
    QFETCH(Move, move);
    QFETCH(bool, newest);
    QFETCH(bool, down);
    // A small window, so that 400 words come to more than three times the height of the view.
    m_window->resize(620, 300);
    ChatView* view = shownView(u"#a"_s, 20);
    QVERIFY(view);
    m_window->appendMessageToTab(u"#a"_s, manyWords(400), u"alice"_s, false);
    const int tall = view->lineCount() - 1;
    if (!newest) {
        for (int i = 0; i < 5; ++i)
            m_window->appendMessageToTab(u"#a"_s, u"after %1"_s.arg(i), u"bob"_s, false);
    }
    flushed(u"#a"_s);
    QCoreApplication::processEvents();
    const qreal height = view->geometry(tall).rowHeight;
    QVERIFY2(height > 3 * view->viewport()->height(), qPrintable(QString::number(height)));
    // Where the newest line's lower end is, in viewport pixels. It is worked out anew on each
    // call, since scrolling and new lines change it.
    const auto bottomEdge = [view] {
        const ChatView::Geometry last = view->geometry(view->lineCount() - 1);
        return last.rowTop + last.rowHeight;
    };
    QCOMPARE(bottomEdge(), qreal(view->viewport()->height() - ChatView::Margin));

    // Starts from the end opposite to the move's direction. The part seen before the first step is
    // recorded as well.
    QTest::keyClick(view, down ? Qt::Key_Home : Qt::Key_End, Qt::ControlModifier);
    std::vector<std::pair<qreal, qreal>> seen{shownRows(view, tall)};
    // The loop normally ends when a step changes nothing. The limit stops a move that would go
    // back and forth for ever.
    for (int step = 0; step < 2000; ++step) {
        const std::vector<int> before = view->visibleLines();
        const qreal top = view->geometry(before.front()).rowTop;
        apply(view, move);
        const std::vector<int> after = view->visibleLines();
        // The list of visible lines is not enough to tell a standstill: inside the tall line it
        // stays the same while the row's top goes on moving.
        if (after == before && view->geometry(after.front()).rowTop == top)
            break;
        seen.push_back(shownRows(view, tall));
    }
    // The end reached has to be the one the move leads to: the bottom when going down and not the
    // bottom when going up.
    QCOMPARE(view->isAtBottom(), down);

    // Sorted by where they begin, the ranges can be joined in one pass. `covered` is the height up
    // to which there has been no gap. After 0 to 250, a range 230 to 480 moves it to 480; one that
    // then began at 500 would mean that rows 480 to 500 were skipped.
    std::sort(seen.begin(), seen.end());
    qreal covered = 0;
    for (const auto& [from, to] : seen) {
        // Half a pixel is allowed for fractional heights. The empty ranges from steps where the
        // line was off screen begin at 0 and so pass.
        QVERIFY2(from <= covered + 0.5, qPrintable(u"rows %1 to %2 of %3 never shown"_s.arg(covered).arg(from).arg(height)));
        covered = std::max(covered, to);
    }
    QCOMPARE(covered, height);

    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    QVERIFY(view->isAtBottom());
    QCOMPARE(bottomEdge(), qreal(view->viewport()->height() - ChatView::Margin));
    // New lines keep the bottom; while the user reads inside the tall line they leave the view alone.
    m_window->appendMessageToTab(u"#a"_s, u"newer"_s, u"bob"_s, false);
    flushed(u"#a"_s);
    QCoreApplication::processEvents();
    QCOMPARE(bottomEdge(), qreal(view->viewport()->height() - ChatView::Margin));
}

void TestMessageView::keysOfTheBrowser_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    // Read by the test as words: "top" and "bottom" are places, and in the others the beginning
    // gives the distance and the end the direction.
    QTest::addColumn<QString>("effect");
    QTest::newRow("Home") << int(Qt::Key_Home) << Qt::KeyboardModifiers() << u"top"_s;
    QTest::newRow("End") << int(Qt::Key_End) << Qt::KeyboardModifiers() << u"bottom"_s;
    QTest::newRow("Ctrl+Home") << int(Qt::Key_Home) << Qt::KeyboardModifiers(Qt::ControlModifier) << u"top"_s;
    QTest::newRow("Ctrl+End") << int(Qt::Key_End) << Qt::KeyboardModifiers(Qt::ControlModifier) << u"bottom"_s;
    QTest::newRow("Space") << int(Qt::Key_Space) << Qt::KeyboardModifiers() << u"page down"_s;
    QTest::newRow("Shift+Space") << int(Qt::Key_Space) << Qt::KeyboardModifiers(Qt::ShiftModifier) << u"page up"_s;
    QTest::newRow("PageDown") << int(Qt::Key_PageDown) << Qt::KeyboardModifiers() << u"page down"_s;
    QTest::newRow("PageUp") << int(Qt::Key_PageUp) << Qt::KeyboardModifiers() << u"page up"_s;
    QTest::newRow("Down") << int(Qt::Key_Down) << Qt::KeyboardModifiers() << u"line down"_s;
    QTest::newRow("Up") << int(Qt::Key_Up) << Qt::KeyboardModifiers() << u"line up"_s;
}

// From a place in the middle of 300 lines.
void TestMessageView::keysOfTheBrowser()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, effect);
    ChatView* view = shownView(u"#a"_s, 300);
    QVERIFY(view);
    QScrollBar* bar = view->verticalScrollBar();
    const int page = bar->pageStep();
    const int middle = 150;
    // Far enough from both ends that neither a page up nor a page down is cut short.
    bar->setValue(middle);
    QCOMPARE(view->visibleLines().front(), middle);

    QTest::keyClick(view, Qt::Key(key), modifiers);
    if (effect == u"top"_s) {
        QCOMPARE(bar->value(), 0);
        // At the top the first row lies one margin below the viewport's edge, so the margin is
        // scrolled back into view too.
        QCOMPARE(view->geometry(0).rowTop, qreal(ChatView::Margin));
    } else if (effect == u"bottom"_s) {
        QVERIFY(view->isAtBottom());
        QCOMPARE(view->visibleLines().back(), 299);
    } else {
        // With a page of 20 lines, "page down" leads from 150 to 170 and "page up" to 130. The
        // line keys move by one.
        const int moved = effect.startsWith(u"page"_s) ? page : 1;
        const int expected = effect.endsWith(u"down"_s) ? middle + moved : middle - moved;
        QCOMPARE(bar->value(), expected);
        QCOMPARE(view->visibleLines().front(), expected);
        QVERIFY(!view->isAtBottom());
    }
}

void TestMessageView::tripleClickSelectsTheLine()
{
    ChatView* view = shownView(u"#a"_s, 3);
    QVERIFY(view);
    QGuiApplication::clipboard()->clear();
    const QPoint at = pointAt(view, 1, 9);
    // A double click and then a click at the same point make a triple click. The double click
    // alone takes the word, which is checked first to show that the next click is what widens the
    // selection.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(view->selectedText(), u"line"_s);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    // The whole line is taken with its time and nick, but without a line break at the end.
    QCOMPARE(view->selectedText(), u"T bob line 1"_s);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), u"T bob line 1"_s);

    // A click somewhere else after a double click is a click.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    // The point is on another line, so this must not count as the third click. It starts afresh
    // and drops the selection.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, pointAt(view, 2, 2));
    QVERIFY(!view->hasSelection());
}

void TestMessageView::scrollBarHandleCanBeGrabbed_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QColor>("background");
    QTest::newRow("light") << u"light"_s << QColor(0xFF, 0xFF, 0xFF);
    QTest::newRow("dark") << u"dark"_s << QColor(0x1E, 0x1E, 0x1E);
}

// At 100,000 lines the handle keeps a length that can be seen and grabbed,
// in the sheet's colour.
void TestMessageView::scrollBarHandleCanBeGrabbed()
{
    QFETCH(QString, theme);
    QFETCH(QColor, background);
    // Applied before the first line is added, so the tab's view is made with the theme already in
    // place.
    m_window->applyTheme(theme);
    ChatView* view = shownView(u"#a"_s, 100000);
    QVERIFY(view);
    QScrollBar* bar = view->verticalScrollBar();
    QCOMPARE(bar->value(), bar->maximum());
    // QScrollBar's own function for filling this option is protected, so the fields the style
    // needs are copied from the bar by hand.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.subControls = QStyle::SC_All;
    option.orientation = Qt::Vertical;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    const QRect handle = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
    // In proportion, a page out of 100,000 lines would be far less than a pixel, so a least length
    // has to come from the style.
    QVERIFY2(handle.height() >= 24, qPrintable(QString::number(handle.height())));
    QCOMPARE(handle.width(), 8);
    // The value is at its maximum, so the handle reaches the very end of the bar, with no arrow
    // button below it.
    QCOMPARE(handle.bottom(), bar->rect().bottom());

    // Half-transparent grey over the view's background.
    const QImage image = view->grab().toImage();
    // The picture is of the whole view, scroll bar included, so the handle's centre has to be
    // mapped from the bar into the view.
    const QColor drawn = image.pixelColor(bar->mapTo(view, handle.center()));
    // Half of grey 128 and half of what lies behind: (128 + 255) / 2 = 191 on white and (128 + 30)
    // / 2 = 79 on the dark background. The allowed difference of 2 takes up rounding when the
    // colours are blended.
    const auto half = [](int over) { return (128 + over) / 2; };
    QVERIFY2(std::abs(drawn.red() - half(background.red())) <= 2 && std::abs(drawn.green() - half(background.green())) <= 2
                 && std::abs(drawn.blue() - half(background.blue())) <= 2,
             qPrintable(drawn.name()));
}

void TestMessageView::darkThemeColours_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("text");
    QTest::newRow("light") << u"light"_s << QColor(0xFF, 0xFF, 0xFF) << QColor(0x33, 0x33, 0x33);
    QTest::newRow("dark") << u"dark"_s << QColor(0x1E, 0x1E, 0x1E) << QColor(0xDD, 0xDD, 0xDD);
}

void TestMessageView::darkThemeColours()
{
    QFETCH(QString, theme);
    QFETCH(QColor, background);
    QFETCH(QColor, text);
    m_window->applyTheme(theme);
    // The time is made of full blocks as well, so its colour can be read from a pixel like that of
    // the nick and the text.
    m_window->timestampFormat = u"'\u2588\u2588\u2588'"_s;
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Full blocks: their middle pixels are the colour they are drawn in.
    const QString block = u"\u2588\u2588\u2588"_s;
    m_window->appendMessageToTab(u"#a"_s, block, block, false);
    m_window->appendMessageToTab(u"#a"_s, block, block, true);
    ChatView* view = flushed(u"#a"_s);
    QCoreApplication::processEvents();
    QCOMPARE(view->palette().color(QPalette::Text), text);

    const QImage image = view->viewport()->grab().toImage();
    // Reads the pixel at the middle of a character. In the plain form the time is 0 to 2, the nick
    // 4 to 6 and the text 8 to 10, with single spaces between, so 1, 5 and 9 are the middle
    // blocks.
    const auto colourAt = [&](int line, int offset) {
        return QColor(image.pixel(view->characterRect({line, offset}).center()));
    };
    QCOMPARE(colourAt(0, 1), Grey);                   // the time
    QCOMPARE(colourAt(0, 5), nickColor(block));       // the nick
    QCOMPARE(colourAt(0, 9), text);                   // the text
    QCOMPARE(colourAt(1, 9), Grey);                   // an event line's text
    // Twenty pixels in from the lower right corner, where two short lines at the top leave nothing
    // but background.
    QCOMPARE(QColor(image.pixel(image.width() - 20, image.height() - 20)), background);
}

void TestMessageView::screenReadersGetTheText()
{
    ChatView* view = shownView(u"#a"_s, 3);
    QVERIFY(view);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(view);
    QVERIFY(iface);
    // The role is that of an editable text, and the read-only state below tells a reader that it
    // cannot be typed into.
    QCOMPARE(iface->role(), QAccessible::EditableText);
    QVERIFY(iface->state().readOnly);
    QVERIFY(iface->state().multiLine);
    QAccessibleTextInterface* text = iface->textInterface();
    QVERIFY(text);

    // The accessible text is the lines' plain forms joined by line breaks, with none after the
    // last. Offsets run through this whole string and not per line.
    QString all = u"T alice line 0\nT bob line 1\nT alice line 2"_s;
    QCOMPARE(text->characterCount(), int(all.size()));
    QCOMPARE(text->text(0, text->characterCount()), all);
    QCOMPARE(iface->text(QAccessible::Value), all);
    // The end offset is not included: 2 to 20 are 18 characters.
    QCOMPARE(text->text(2, 20), all.mid(2, 18));

    // The first line has 14 characters and a break, so the second starts at 15 and "bob" at 17.
    const int bob = int(all.indexOf(u"bob"_s));
    int start = -1;
    int end = -1;
    QCOMPARE(text->textAtOffset(bob, QAccessible::LineBoundary, &start, &end), u"T bob line 1\n"_s);
    QCOMPARE(start, 15);
    QCOMPARE(end, 28);
    // Asked from inside the word, so the start has to be found by going back to its first letter.
    QCOMPARE(text->textAtOffset(bob + 1, QAccessible::WordBoundary, &start, &end), u"bob"_s);
    QCOMPARE(start, bob);
    QCOMPARE(text->textBeforeOffset(15, QAccessible::LineBoundary, &start, &end), u"T alice line 0\n"_s);
    // The last line has no break after it, so its text ends with the digit.
    QCOMPARE(text->textAfterOffset(bob, QAccessible::LineBoundary, &start, &end), u"T alice line 2"_s);
    QCOMPARE(start, 28);

    // Selections both ways.
    text->setSelection(0, 2, 20);
    QCOMPARE(view->selectedText(), all.mid(2, 18));
    QCOMPARE(text->selectionCount(), 1);
    text->selection(0, &start, &end);
    QCOMPARE(start, 2);
    QCOMPARE(end, 20);
    // The other direction: a selection made in the view has to be reported in the offsets of the
    // whole text.
    view->selectAll();
    text->selection(0, &start, &end);
    QCOMPARE(start, 0);
    QCOMPARE(end, int(all.size()));
    text->removeSelection(0);
    QCOMPARE(text->selectionCount(), 0);

    // Where a character is on screen, and back.
    const QRect r = text->characterRect(bob);
    // Rectangles and points of the accessible text are in screen coordinates. One pixel in from
    // the left edge again keeps the answer on this character and off the next.
    QVERIFY(r.isValid());
    QCOMPARE(text->offsetAtPoint(QPoint(r.left() + 1, r.center().y())), bob);

    // New lines are in the text at once.
    m_window->appendMessageToTab(u"#a"_s, u"new"_s, u"bob"_s, false);
    // There is no flush in between: lines still waiting to be written to the view already count in
    // the text a reader gets.
    all += u"\nT bob new"_s;
    QCOMPARE(text->characterCount(), int(all.size()));
    QCOMPARE(text->text(0, text->characterCount()), all);
}

void TestMessageView::tabWithoutViewDropsTheLine()
{
    MainWindow::TabInfo list;
    // A record with a page but no chat view. The page has no parent, so the test deletes it itself
    // at the end.
    list.page = new QWidget;
    A::tabs(*m_window).insert(u"List"_s, list);
    // Tells QTest to expect this warning. The text has to match exactly, and the test fails if the
    // warning does not come, so this also checks that the dropped line is reported.
    QTest::ignoreMessage(QtWarningMsg, "appendMessageToTab: chatView is null for tab List");
    m_window->appendMessageToTab(u"List"_s, u"x"_s, QString(), false);
    delete list.page;
}

// Supplies main(), which creates the application and runs the class's tests. The .moc file is
// included after it because classes with Q_OBJECT are defined in this .cpp, and their generated
// code needs to see those definitions.
QTEST_MAIN(TestMessageView)
#include "tst_messageview.moc"
