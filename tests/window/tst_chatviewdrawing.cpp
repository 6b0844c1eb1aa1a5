// The chat view as drawn, read off its pixels: the text cell's direction
// taken from each line's own text, the nick cell's rule beside every row of
// a wrapped line, and emoji in colour beside text in the chat font.

#include "WindowFixture.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QTest>

using namespace Qt::StringLiterals;
using A = MainWindowTestAccess;
using Cell = ChatLineLayout::Cell;

namespace {

const QColor Grey(136, 136, 136);

// The leftmost and rightmost columns holding a pixel other than the
// background, within `area`; an empty range for none.
struct Ink
{
    int left = INT_MAX;
    int right = -1;
    bool isEmpty() const { return right < left; }
};

Ink inkIn(const QImage& image, const QRect& area, QRgb background)
{
    Ink ink;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            if (image.pixel(x, y) != background) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
            }
        }
    }
    return ink;
}

// A pixel of a colour, not of a grey from black to white.
bool hasColour(const QImage& image, const QRect& area)
{
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 80)
                return true;
        }
    }
    return false;
}

} // namespace

class TestChatViewDrawing : public QObject, protected WindowFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void directionFromTheText_data();
    void directionFromTheText();
    void linkInARightToLeftLine();
    void ruleBesideEveryRowOfAWrappedLine_data();
    void ruleBesideEveryRowOfAWrappedLine();
    void emojiInColourTextInTheChatFont();

private:
    ChatView* shown(const QString& tab, const QStringList& texts);
    // The text column of a row, paddings left out, in viewport pixels.
    QRect textColumn(ChatView* view, int line);
    QImage image(ChatView* view) const { return view->viewport()->grab().toImage(); }
    // Below the lines, where nothing is drawn.
    static QRgb background(const QImage& shot) { return shot.pixel(shot.width() - 3, shot.height() - 3); }
};

void TestChatViewDrawing::init()
{
    startWindow();
}

void TestChatViewDrawing::cleanup()
{
    stopWindow();
}

// The window on screen with `texts` as lines of alternating senders in the
// current tab `tab`, all painted.
ChatView* TestChatViewDrawing::shown(const QString& tab, const QStringList& texts)
{
    m_window->timestampFormat = u"'T'"_s;
    m_window->resize(900, 600);
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        return nullptr;
    for (qsizetype i = 0; i < texts.size(); ++i)
        m_window->appendMessageToTab(tab, texts.at(i), i % 2 ? u"bob"_s : u"alice"_s, false);
    ChatView* view = A::view(*m_window, tab);
    if (!view)
        return nullptr;
    view->flushPendingLines();
    QCoreApplication::processEvents();
    return view;
}

QRect TestChatViewDrawing::textColumn(ChatView* view, int line)
{
    const ChatView::Geometry g = view->geometry(line);
    const int left = ChatView::Margin + view->columns().textStart();
    const int right = view->viewport()->width() - ChatView::Margin - ChatView::CellPadding;
    return QRect(QPoint(left, int(g.rowTop)), QPoint(right - 1, int(g.rowTop + g.rowHeight) - 1));
}

void TestChatViewDrawing::directionFromTheText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("rightToLeft");
    QTest::newRow("Latin") << u"hello world."_s << false;
    QTest::newRow("Hebrew") << u"שלום עולם!"_s << true;
    QTest::newRow("Arabic") << u"مرحبا بالعالم!"_s << true;
    // A mixed line runs the way its first letter of a strong direction does.
    QTest::newRow("Hebrew, then Latin") << u"שלום hello!"_s << true;
    QTest::newRow("Latin, then Hebrew") << u"hello שלום!"_s << false;
    QTest::newRow("digits, then Arabic") << u"2024 مرحبا!"_s << true;
}

// Beside a left-to-right line, the line under test: a right-to-left one sits
// at the right of the text column with its final mark at the left, as a
// table cell takes its direction from its text.
void TestChatViewDrawing::directionFromTheText()
{
    QFETCH(QString, text);
    QFETCH(bool, rightToLeft);
    ChatView* view = shown(u"#a"_s, {u"hello world."_s, text});
    QVERIFY(view);
    const QImage shot = image(view);
    const qreal space = QFontMetricsF(view->font()).horizontalAdvance(u' ');
    const int slack = int(std::ceil(space)) + 3;

    for (const int line : {0, 1}) {
        const bool rtl = line == 1 && rightToLeft;
        const QRect column = textColumn(view, line);
        const Ink ink = inkIn(shot, column, background(shot));
        QVERIFY2(!ink.isEmpty(), qPrintable(QString::number(line)));
        if (rtl) {
            QVERIFY2(column.right() - ink.right <= slack, qPrintable(u"ink ends at "_s + QString::number(ink.right)));
            QVERIFY(ink.left > column.center().x());
        } else {
            QVERIFY2(ink.left - column.left() <= slack, qPrintable(u"ink starts at "_s + QString::number(ink.left)));
            QVERIFY(ink.right < column.center().x());
        }

        // The final mark holds the ink at the line's far end: the left end
        // of a right-to-left line, the right end of a left-to-right one.
        const QString plain = view->plainLine(line);
        const QRect mark = view->characterRect({line, int(plain.size()) - 1});
        QVERIFY2(mark.width() > 0, qPrintable(QString::number(line)));
        const QRect first = view->characterRect({line, int(plain.size() - view->line(line).body.size()) + 1});
        const Ink markInk = inkIn(shot, mark, background(shot));
        QVERIFY(!markInk.isEmpty());
        if (rtl) {
            QVERIFY(mark.right() < first.left());
            QVERIFY(markInk.left - ink.left <= 1);
        } else {
            QVERIFY(mark.left() > first.right());
            QVERIFY(ink.right - markInk.right <= 1);
        }
    }
}

// The pointer finds a link where a right-aligned line draws it.
void TestChatViewDrawing::linkInARightToLeftLine()
{
    ChatView* view = shown(u"#a"_s, {u"ראו https://example.org/page עכשיו"_s});
    QVERIFY(view);
    const QString plain = view->plainLine(0);
    const auto hover = [view](int offset) {
        const QRect box = view->characterRect({0, offset});
        const QPoint at = box.center();
        QMouseEvent event(QEvent::MouseMove, at, view->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &event);
        return view->viewport()->cursor().shape();
    };
    const int page = int(plain.indexOf(u"page"_s));
    QVERIFY(view->characterRect({0, page}).left() > textColumn(view, 0).center().x());
    QCOMPARE(hover(page), Qt::PointingHandCursor);
    QCOMPARE(hover(int(plain.indexOf(u"עכשיו"_s)) + 1), Qt::IBeamCursor);
}

void TestChatViewDrawing::ruleBesideEveryRowOfAWrappedLine_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<bool>("rightToLeft");
    QTest::newRow("words") << u"wrapping"_s << u" "_s << false;
    QTest::newRow("one long link") << u"https://example.org/"_s << u"x"_s << false;
    QTest::newRow("emoji") << u"😀 emoji"_s << u" "_s << false;
    QTest::newRow("Hebrew") << u"שלום"_s << u" "_s << true;
}

// A line of three rows: the nick cell's rule runs the row's whole height,
// and no row of the text reaches into the text cell's padding or the rule.
void TestChatViewDrawing::ruleBesideEveryRowOfAWrappedLine()
{
    QFETCH(QString, word);
    QFETCH(QString, separator);
    QFETCH(bool, rightToLeft);
    ChatView* view = shown(u"#a"_s, {u"short"_s});
    QVERIFY(view);
    const QRect column = textColumn(view, 0);
    const QFontMetricsF metrics(view->font());
    QString text = word;
    for (int i = 0; metrics.horizontalAdvance(text) < 2.5 * column.width(); ++i)
        text += separator + word + QString::number(i);
    m_window->appendMessageToTab(u"#a"_s, text, u"bob"_s, false);
    view->flushPendingLines();
    QCoreApplication::processEvents();

    const ChatView::Geometry g = view->geometry(1);
    QCOMPARE(g.textLines, 3);
    QVERIFY(g.rowTop >= 0);
    const QImage shot = image(view);
    const int ruleX = int(g.ruleX);
    const int textX = ChatView::Margin + view->columns().textStart();
    QCOMPARE(textX, ruleX + 1 + ChatView::CellPadding);
    for (int y = int(g.rowTop); y < int(g.rowTop + g.rowHeight); ++y) {
        QVERIFY2(shot.pixelColor(ruleX, y) == Grey, qPrintable(u"no rule at y %1"_s.arg(y)));
        for (int x = ruleX + 1; x < textX; ++x)
            QVERIFY2(shot.pixel(x, y) == background(shot),
                     qPrintable(u"text at %1, %2"_s.arg(QString::number(x), QString::number(y))));
    }
    // Every row is drawn, each from the start of the text cell.
    const qreal rowHeight = (g.rowHeight - 2 * ChatView::CellPadding) / 3;
    for (int row = 0; row < 3; ++row) {
        const int top = int(g.rowTop + ChatView::CellPadding + row * rowHeight);
        const Ink ink = inkIn(shot, QRect(textX, top, column.width(), int(rowHeight)), background(shot));
        QVERIFY2(!ink.isEmpty(), qPrintable(QString::number(row)));
        const int slack = int(std::ceil(metrics.horizontalAdvance(u' '))) + 3;
        if (rightToLeft)
            QVERIFY2(column.right() - ink.right <= slack,
                     qPrintable(u"row %1 ends at %2"_s.arg(QString::number(row), QString::number(ink.right))));
        else
            QVERIFY2(ink.left - textX <= slack,
                     qPrintable(u"row %1 starts at %2"_s.arg(QString::number(row), QString::number(ink.left))));
    }
}

// Each emoji of "😀🎉👍" in colour, from the colour font, while the letters
// and digits of the same line keep the chat font and its widths.
void TestChatViewDrawing::emojiInColourTextInTheChatFont()
{
    const QString text = u"😀🎉👍 abc 123"_s;
    ChatView* view = shown(u"#a"_s, {text});
    QVERIFY(view);
    const QImage shot = image(view);
    const QString plain = view->plainLine(0);
    const int body = int(plain.indexOf(u"😀"_s));
    for (const int at : {0, 2, 4}) {
        const QRect box = view->characterRect({0, body + at});
        QVERIFY2(box.width() > 0, qPrintable(QString::number(at)));
        QVERIFY2(hasColour(shot, box), qPrintable(u"emoji at %1 is not in colour"_s.arg(at)));
    }
    const QFontMetricsF metrics(view->font());
    for (const QString& word : {u"abc"_s, u"123"_s}) {
        const int start = int(plain.indexOf(word));
        const QRect from = view->characterRect({0, start});
        const QRect last = view->characterRect({0, start + 2});
        QVERIFY(!hasColour(shot, from.united(last)));
        QVERIFY2(std::abs(last.right() + 1 - from.left() - metrics.horizontalAdvance(word)) <= 1.5,
                 qPrintable(word));
    }
}

QTEST_MAIN(TestChatViewDrawing)
#include "tst_chatviewdrawing.moc"
