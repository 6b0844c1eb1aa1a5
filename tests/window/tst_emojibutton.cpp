// The emoji button: where the picker opens beside it, and what a choice
// does to the input line.

#include "EmojiPicker.h"
#include "EmojiPlacement.h"
#include "WindowFixture.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>

using namespace Qt::StringLiterals;
using A = MainWindowTestAccess;

// QTest runs init() and cleanup() around each data row as well as each plain test, so the
// placement() rows get a window too, though they only check arithmetic.
class TestEmojiButton : public QObject, protected WindowFixture
{
    Q_OBJECT

private slots:
    void placement_data();
    void placement();

    void init();
    void cleanup();
    void opensOnTheButtonsScreen();
    void choiceGoesToTheCursor_data();
    void choiceGoesToTheCursor();

private:
    // Kept out of the slots section, because QTest would run a private slot as a test. It returns
    // null when no picker is found or when one is not exposed in time. The caller does the
    // checking, since QVERIFY cannot be used in a function that returns a value.
    EmojiPicker* pressEmojiButton();
};

// A 340 x 600 picker beside a 36 x 30 button.
void TestEmojiButton::placement_data()
{
    // The expected points keep a gap of 5 to the button and to the edges of the area. Beside the
    // button, x is 100 + 36 + 5 = 141 on the right or 350 - 340 - 5 = 5 on the left. There y is
    // the button's top less half the picker's height, 500 - 300 = 200, before any pull from an
    // edge.
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QPoint>("button");
    QTest::addColumn<QPoint>("expected");

    const QRect wide(0, 0, 1920, 1080); // right() 1919, bottom() 1079
    // Right: 1533 + 36 + 340 + 10 is exactly the last pixel.
    QTest::newRow("right, just fits") << wide << QPoint(1533, 500) << QPoint(1574, 200);
    // 1534 + 386 is 1920, one past right(), so the picker goes to 1534 - 340 - 5 = 1189.
    QTest::newRow("right, one pixel short: left") << wide << QPoint(1534, 500) << QPoint(1189, 200);
    QTest::newRow("right, pulled down from the top") << wide << QPoint(100, 100) << QPoint(141, 5);
    // 1000 - 300 = 700 would run off the bottom; the lowest top allowed is 1079 - 600 - 5 = 474.
    QTest::newRow("right, pulled up from the bottom") << wide << QPoint(100, 1000) << QPoint(141, 474);

    const QRect narrow(0, 0, 700, 1080); // right() 699: nothing fits to the right past x 313
    QTest::newRow("left, just fits") << narrow << QPoint(350, 500) << QPoint(5, 200);
    // On the left x would be 349 - 345 = 4, inside the gap of 5. Above, the picker is centred on
    // the button: x is 349 + 18 - 170 = 197 and y is 700 - 600 - 5 = 95.
    QTest::newRow("neither side: above, centred") << narrow << QPoint(349, 700) << QPoint(197, 95);
    // Above would start at 400 - 605 = -205, so it goes below, at 400 + 30 + 5 = 435.
    QTest::newRow("above crosses the top: below") << narrow << QPoint(349, 400) << QPoint(197, 435);
    QTest::newRow("below, pulled up from the bottom") << narrow << QPoint(349, 500) << QPoint(197, 474);
    const QRect slim(0, 0, 400, 1080); // neither side fits from x 14 to 349
    QTest::newRow("above, pulled right from the left") << slim << QPoint(20, 700) << QPoint(5, 95);
    // Centring gives 300 + 18 - 170 = 148, but the picker must start by 399 - 340 - 5 = 54 to keep
    // the gap.
    QTest::newRow("above, pulled left from the right") << slim << QPoint(300, 700) << QPoint(54, 95);

    // The edges are the area's own, wherever it lies.
    const QRect second(1920, 0, 1920, 1080);
    QTest::newRow("second screen, right") << second << QPoint(3000, 500) << QPoint(3041, 200);
    QTest::newRow("second screen, left") << second << QPoint(3500, 500) << QPoint(3155, 200);
    const QRect secondSlim(1920, 0, 400, 1080);
    QTest::newRow("second screen, pulled right") << secondSlim << QPoint(1940, 700) << QPoint(1925, 95);
    const QRect underPanel(0, 100, 700, 980); // top() 100
    // Above would start at 650 - 605 = 45, higher than the area's 105. Below starts at 685 and is
    // then pulled up to 474.
    QTest::newRow("above would cross a panel: below, pulled up")
        << underPanel << QPoint(349, 650) << QPoint(197, 474);
    QTest::newRow("beside, pulled below a panel") << underPanel << QPoint(300, 200) << QPoint(341, 105);
}

void TestEmojiButton::placement()
{
    QFETCH(QRect, available);
    QFETCH(QPoint, button);
    QFETCH(QPoint, expected);
    const QPoint at = emojiPickerPosition(QRect(button, QSize(36, 30)), QSize(340, 600), available);
    QCOMPARE(at, expected);
}

void TestEmojiButton::init()
{
    startWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    // A line opens the channel and, from "Server", selects it: the button shows.
    m_window->appendMessageToTab(u"#a"_s, u"hello"_s, u"bob"_s, false);
    QCOMPARE(A::currentTab(*m_window), u"#a"_s);
    QVERIFY(A::emojiButton(*m_window)->isVisible());
}

void TestEmojiButton::cleanup()
{
    stopWindow();
}

EmojiPicker* TestEmojiButton::pressEmojiButton()
{
    QTest::mouseClick(A::emojiButton(*m_window), Qt::LeftButton);
    auto* picker = m_window->findChild<EmojiPicker*>();
    if (picker && !QTest::qWaitForWindowExposed(picker))
        return nullptr;
    return picker;
}

// The test runs on two side-by-side screens; the window sits on the right
// one, which is not the primary screen.
void TestEmojiButton::opensOnTheButtonsScreen()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.size() < 2)
        QFAIL("needs the two-screen offscreen setup the test is registered with (two-screens.json)");
    QScreen* right = screens.at(1);
    QVERIFY(right != QGuiApplication::primaryScreen());
    m_window->move(right->geometry().topLeft() + QPoint(80, 100));
    // The move takes effect through the event loop, and the button's global position is only worth
    // reading after it.
    QTRY_COMPARE(m_window->screen(), right);

    QPushButton* emoji = A::emojiButton(*m_window);
    const QRect button(emoji->mapToGlobal(QPoint(0, 0)), emoji->size());
    QVERIFY(right->geometry().contains(button));

    // Held in a QPointer because the picker deletes itself on close; the pointer then turns null
    // instead of dangling.
    QPointer<EmojiPicker> picker = pressEmojiButton();
    QVERIFY(picker);
    QVERIFY(picker->isVisible());
    QVERIFY(picker->testAttribute(Qt::WA_DeleteOnClose));
    const QRect placed = picker->frameGeometry();
    QVERIFY2(right->availableGeometry().contains(placed),
             qPrintable(u"picker at %1,%2 %3x%4"_s.arg(placed.x()).arg(placed.y()).arg(placed.width())
                            .arg(placed.height())));
    // There is room to the right of the button on its own screen.
    QCOMPARE(placed.x(), button.x() + button.width() + 5);

    picker->close();
    QTRY_VERIFY(picker.isNull());
}

void TestEmojiButton::choiceGoesToTheCursor_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selectionStart");
    QTest::addColumn<int>("selectionLength"); // 0: the cursor only
    QTest::addColumn<bool>("focusElsewhere");
    QTest::addColumn<QString>("emoji");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("expectedCursor");

    // Cursor positions count UTF-16 units. The grin lies outside the basic plane and takes two, so
    // a cursor at 1 ends at 3; the heart is two units as well, a sign and its variation selector.
    const QString grin = QString::fromUcs4(U"\U0001F600");
    const QString heart = QString::fromUcs4(U"\u2764\uFE0F");
    QTest::newRow("at the cursor") << u"ab"_s << 1 << 0 << false << grin << u"a"_s + grin + u"b"_s << 3;
    QTest::newRow("into empty") << QString() << 0 << 0 << false << heart << heart << 2;
    QTest::newRow("over a selection") << u"hello world"_s << 0 << 5 << false << heart << heart + u" world"_s << 2;
    QTest::newRow("focus was elsewhere") << u"ab"_s << 2 << 0 << true << grin << u"ab"_s + grin << 4;
}

void TestEmojiButton::choiceGoesToTheCursor()
{
    QFETCH(QString, text);
    QFETCH(int, selectionStart);
    QFETCH(int, selectionLength);
    QFETCH(bool, focusElsewhere);
    QFETCH(QString, emoji);
    QFETCH(QString, expected);
    QFETCH(int, expectedCursor);

    QLineEdit* input = A::inputLine(*m_window);
    input->setFocus();
    QTRY_VERIFY(input->hasFocus());
    // setText() moves the cursor to the end and drops the selection, so both are set after it.
    input->setText(text);
    if (selectionLength > 0)
        input->setSelection(selectionStart, selectionLength);
    else
        input->setCursorPosition(selectionStart);
    // The line must keep its cursor while another widget has the focus: the grin still goes in at
    // 2.
    if (focusElsewhere) {
        A::userList(*m_window)->setFocus();
        QTRY_VERIFY(!input->hasFocus());
    }

    QPointer<EmojiPicker> picker = pressEmojiButton();
    QVERIFY(picker);
    QPushButton* choice = nullptr;
    const auto buttons = picker->findChildren<QPushButton*>();
    for (QPushButton* button : buttons) {
        if (button->text() == emoji)
            choice = button;
    }
    QVERIFY(choice);
    QTest::mouseClick(choice, Qt::LeftButton);

    // Compared without waiting: the text must have changed by the time the click returns. Closing
    // the picker and giving back the focus may take turns of the event loop.
    QCOMPARE(input->text(), expected);
    QCOMPARE(input->cursorPosition(), expectedCursor);
    QTRY_VERIFY(picker.isNull());
    QTRY_VERIFY(input->hasFocus());
}

QTEST_MAIN(TestEmojiButton)
#include "tst_emojibutton.moc"
