/*
 * Checks a tab bar that marks tabs by blinking them in a highlight colour, reading its state, its
 * child timers and the pixels it paints. All tests but the last build a Fixture, a shown tab
 * widget with four labelled tabs, and compare marks by label, since indexes shift when tabs close
 * or move. QTRY_VERIFY runs the event loop until a blink phase or a deferred deletion comes;
 * between such waits the phase stands still, so a grab shows the phase just tested. The geometry
 * tests compare a changed bar with a second bar built for reference.
 */
#include "HighlightTabBar.h"

#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Installs the bar the way the main window does; the setter is protected.
class TabWidget : public QTabWidget
{
public:
    explicit TabWidget(HighlightTabBar* bar)
    {
        setTabBar(bar);
    }
};

// Members are built in the order they are declared, so bar exists before tabs takes it over. The
// tests reach the bar through the raw pointer, which is valid only as long as tabs is.
struct Fixture
{
    explicit Fixture(const QStringList& labels)
        : bar(new HighlightTabBar)
        , tabs(bar)
    {
        bar->setBlinkInterval(15);
        for (const QString& label : labels)
            tabs.addTab(new QWidget, label);
        tabs.resize(640, 200);
        tabs.show();
    }

    HighlightTabBar* bar;
    TabWidget tabs;
};

const QStringList fourTabs = {QStringLiteral("Server"), QStringLiteral("#a"), QStringLiteral("#b"),
                              QStringLiteral("#c")};

int indexOf(const HighlightTabBar* bar, const QString& label)
{
    for (int i = 0; i < bar->count(); ++i) {
        if (bar->tabText(i) == label)
            return i;
    }
    return -1;
}

QStringList markedLabels(const HighlightTabBar* bar)
{
    QStringList out;
    for (int i = 0; i < bar->count(); ++i) {
        if (bar->isHighlighted(i))
            out << bar->tabText(i);
    }
    return out;
}

// Pixels of a tab drawn in (nearly) the given colour, read from what the bar paints.
int pixelsOf(HighlightTabBar* bar, int index, const QColor& colour)
{
    // grab() paints the tab into an image there and then, without waiting for timers, so the blink
    // phase cannot turn between a check and the picture taken of it.
    const QImage img = bar->grab(bar->tabRect(index)).toImage();
    int n = 0;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // Each channel may differ by at most 23, which lets in softened edges of drawn text.
            // The two theme colours stay apart: their greens are 0xD7 = 215 and 0xB8 = 184, a
            // difference of 31, so one painted plainly does not count as the other.
            if (qAbs(c.red() - colour.red()) < 24 && qAbs(c.green() - colour.green()) < 24
                && qAbs(c.blue() - colour.blue()) < 24)
                ++n;
        }
    }
    return n;
}

// Only running timers count, so one that is stopped but not yet deleted is already left out.
QList<QTimer*> blinkTimers(HighlightTabBar* bar)
{
    QList<QTimer*> out;
    const auto timers = bar->findChildren<QTimer*>(Qt::FindDirectChildrenOnly);
    for (QTimer* t : timers) {
        if (t->isActive())
            out << t;
    }
    return out;
}

} // namespace

class TestHighlightTabBar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void outOfRangeIsIgnored_data();
    void outOfRangeIsIgnored();
    void blinksWithTheTimer();
    void markingAgainChangesNothing();
    void selectedTabNeverBlinks();
    void unmarkingStopsTheBlink();
    void markFollowsTheConversation_data();
    void markFollowsTheConversation();
    void reopenedTabStartsUnmarked();
    void themeColour_data();
    void themeColour();
    void measuresFollowTheirTab_data();
    void measuresFollowTheirTab();
    void tabsFillTheBarWhileTheyFit();
};

void TestHighlightTabBar::initTestCase()
{
    // One fixed style, so that tab sizes and painted colours do not follow the style of the
    // desktop the tests run on.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

void TestHighlightTabBar::outOfRangeIsIgnored_data()
{
    QTest::addColumn<int>("index");
    QTest::newRow("negative") << -1;
    QTest::newRow("count") << 4;
    QTest::newRow("far") << 100;
}

void TestHighlightTabBar::outOfRangeIsIgnored()
{
    QFETCH(int, index);
    Fixture f(fourTabs);
    f.bar->highlightTab(index);
    f.bar->unhighlightTab(index);
    QVERIFY(markedLabels(f.bar).isEmpty());
    QVERIFY(blinkTimers(f.bar).isEmpty());
    QVERIFY(!f.bar->isHighlighted(index));
}

void TestHighlightTabBar::blinksWithTheTimer()
{
    Fixture f(fourTabs);
    const QColor gold = f.bar->highlightColor();
    f.bar->highlightTab(2);

    QVERIFY(f.bar->isHighlighted(2));
    QVERIFY(f.bar->isBlinkOn(2)); // the highlight colour shows at once
    QVERIFY(pixelsOf(f.bar, 2, gold) > 0);
    // The neighbour shows none of the colour, so the count above comes from the mark and not from
    // the style.
    QCOMPARE(pixelsOf(f.bar, 1, gold), 0);

    QTRY_VERIFY(!f.bar->isBlinkOn(2));
    QCOMPARE(pixelsOf(f.bar, 2, gold), 0);
    QTRY_VERIFY(f.bar->isBlinkOn(2));
    QVERIFY(pixelsOf(f.bar, 2, gold) > 0);
}

void TestHighlightTabBar::markingAgainChangesNothing()
{
    Fixture f(fourTabs);
    f.bar->highlightTab(1);
    // A new mark starts in the on phase. Waiting for the off phase first makes a restarted blink
    // visible: it would turn the tab on again.
    QTRY_VERIFY(!f.bar->isBlinkOn(1));
    const QList<QTimer*> before = blinkTimers(f.bar);
    QCOMPARE(before.size(), 1);

    f.bar->setBlinkInterval(60000); // hold the phase while we look
    f.bar->highlightTab(1);
    QVERIFY(!f.bar->isBlinkOn(1));
    // The list holds pointers, so this fails for a second timer and also for a new one put in
    // place of the first.
    QCOMPARE(blinkTimers(f.bar), before);
}

void TestHighlightTabBar::selectedTabNeverBlinks()
{
    Fixture f(fourTabs);
    f.tabs.setCurrentIndex(2);
    f.bar->highlightTab(2);
    QVERIFY(!f.bar->isHighlighted(2));
    QVERIFY(blinkTimers(f.bar).isEmpty());

    f.bar->highlightTab(3);
    QVERIFY(f.bar->isHighlighted(3));
    QPointer<QTimer> timer = blinkTimers(f.bar).value(0);
    QVERIFY(timer);

    f.tabs.setCurrentIndex(3);
    QVERIFY(!f.bar->isHighlighted(3));
    // The timer has to stop as soon as the tab is selected, while its deletion may wait for the
    // event loop. Hence the check on the live object comes first and the wait after it.
    QVERIFY(!timer->isActive());
    QTRY_VERIFY(timer.isNull());
    QCOMPARE(pixelsOf(f.bar, 3, f.bar->highlightColor()), 0);
}

void TestHighlightTabBar::unmarkingStopsTheBlink()
{
    Fixture f(fourTabs);
    f.bar->highlightTab(1);
    f.bar->highlightTab(3);
    QPointer<QTimer> timer = blinkTimers(f.bar).value(0);

    f.bar->unhighlightTab(1);
    QCOMPARE(markedLabels(f.bar), QStringList{QStringLiteral("#c")});
    QTRY_VERIFY(timer.isNull() || !blinkTimers(f.bar).contains(timer.data()));
    QCOMPARE(pixelsOf(f.bar, 1, f.bar->highlightColor()), 0);
    // Two tabs were marked and one is left, so one timer still runs: the blink of #c must not stop
    // with that of #a.
    QCOMPARE(blinkTimers(f.bar).size(), 1);

    f.bar->unhighlightTab(1); // unmarked already: nothing happens
    QCOMPARE(markedLabels(f.bar), QStringList{QStringLiteral("#c")});
}

void TestHighlightTabBar::markFollowsTheConversation_data()
{
    // Each row starts from Server, #a, #b, #c at indexes 0 to 3 and marks one label while the tab
    // at current is selected. The column where is the index that the action closes, inserts at or
    // moves to.
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("marked");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("where");
    QTest::addColumn<QStringList>("expectedMarked");

    const QStringList b = {QStringLiteral("#b")};
    // Closing index 1 shifts #b from 2 to 1. A mark kept by index would end up on #c.
    QTest::newRow("close left of it") << 0 << QStringLiteral("#b") << QStringLiteral("close") << 1 << b;
    QTest::newRow("close left of it, current right of it")
        << 3 << QStringLiteral("#b") << QStringLiteral("close") << 1 << b;
    QTest::newRow("close right of it") << 0 << QStringLiteral("#b") << QStringLiteral("close") << 3 << b;
    // Closing the current tab 1 selects its right neighbour, which is #b, now at index 1. A
    // selected tab carries no mark, so the expected list is empty.
    QTest::newRow("close current left of it, selection lands on it")
        << 1 << QStringLiteral("#b") << QStringLiteral("close") << 1 << QStringList();
    QTest::newRow("close it") << 0 << QStringLiteral("#b") << QStringLiteral("close") << 2 << QStringList();
    QTest::newRow("insert before it") << 0 << QStringLiteral("#b") << QStringLiteral("insert") << 1 << b;
    QTest::newRow("move it to the end") << 0 << QStringLiteral("#b") << QStringLiteral("moveTo") << 3 << b;
    // #a goes from 1 to 3, which gives Server, #b, #c, #a, so #b slides from 2 to 1 without being
    // moved itself.
    QTest::newRow("move another past it") << 0 << QStringLiteral("#b") << QStringLiteral("moveFirstTo") << 3 << b;
}

void TestHighlightTabBar::markFollowsTheConversation()
{
    QFETCH(int, current);
    QFETCH(QString, marked);
    QFETCH(QString, action);
    QFETCH(int, where);
    QFETCH(QStringList, expectedMarked);

    Fixture f(fourTabs);
    f.tabs.setCurrentIndex(current);
    f.bar->highlightTab(indexOf(f.bar, marked));
    QCOMPARE(markedLabels(f.bar), QStringList{marked});

    if (action == QLatin1String("close")) {
        f.tabs.removeTab(where);
    } else if (action == QLatin1String("insert")) {
        f.tabs.insertTab(where, new QWidget, QStringLiteral("#new"));
    } else if (action == QLatin1String("moveTo")) {
        f.bar->moveTab(indexOf(f.bar, marked), where);
    } else if (action == QLatin1String("moveFirstTo")) {
        f.bar->moveTab(1, where);
    }

    QCOMPARE(markedLabels(f.bar), expectedMarked);
    QVERIFY(!f.bar->isHighlighted(f.bar->currentIndex()));
    QCOMPARE(blinkTimers(f.bar).size(), expectedMarked.size());

    // The blink goes on, and it is drawn on the conversation's tab only.
    const QColor gold = f.bar->highlightColor();
    for (int i = 0; i < f.bar->count(); ++i) {
        if (!expectedMarked.contains(f.bar->tabText(i))) {
            QCOMPARE(pixelsOf(f.bar, i, gold), 0);
            continue;
        }
        // Seeing the off phase and then the on phase shows that a timer still drives this tab at
        // its present index. Ending in the on phase is also what lets the pixel check find the
        // colour.
        QTRY_VERIFY(!f.bar->isBlinkOn(i));
        QTRY_VERIFY(f.bar->isBlinkOn(i));
        QVERIFY(pixelsOf(f.bar, i, gold) > 0);
    }
}

void TestHighlightTabBar::reopenedTabStartsUnmarked()
{
    Fixture f(fourTabs);
    f.bar->highlightTab(2);
    QPointer<QTimer> timer = blinkTimers(f.bar).value(0);
    f.tabs.removeTab(2);
    QTRY_VERIFY(timer.isNull());

    f.tabs.addTab(new QWidget, QStringLiteral("#b"));
    // The new tab has the label of the closed one but stands at index 3. The mark must not come
    // back through the name.
    QVERIFY(markedLabels(f.bar).isEmpty());
    QCOMPARE(pixelsOf(f.bar, indexOf(f.bar, QStringLiteral("#b")), f.bar->highlightColor()), 0);
}

void TestHighlightTabBar::themeColour_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("dark") << QStringLiteral("dark") << QColor(0xFF, 0xD7, 0x00);
    QTest::newRow("light") << QStringLiteral("light") << QColor(0xFF, 0xB8, 0x00);
    QTest::newRow("glass") << QStringLiteral("glass") << QColor(0xFF, 0xB8, 0x00);
    QTest::newRow("case matters") << QStringLiteral("Dark") << QColor(0xFF, 0xB8, 0x00);
}

void TestHighlightTabBar::themeColour()
{
    QFETCH(QString, theme);
    QFETCH(QColor, colour);

    Fixture f(fourTabs);
    QCOMPARE(f.bar->theme(), QStringLiteral("light"));
    f.bar->setBlinkInterval(60000); // keep the on phase
    f.bar->highlightTab(1);
    QVERIFY(QTest::qWaitForWindowExposed(&f.tabs));
    f.bar->setTheme(theme);
    QCOMPARE(f.bar->highlightColor(), colour);

    // Setting the theme asks for a repaint of its own.
    int paints = 0;
    struct PaintCounter : QObject
    {
        int* n;
        explicit PaintCounter(int* counter) : n(counter) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                ++*n;
            return false;
        }
    } counter(&paints);
    f.bar->installEventFilter(&counter);
    // Switches to a theme of the other colour: dark goes to light, while light, glass and Dark go
    // to dark.
    f.bar->setTheme(theme == QLatin1String("dark") ? QStringLiteral("light") : QStringLiteral("dark"));
    // No grab is taken during the count, because grab() sends a paint event itself and would hide
    // a missing update.
    QTRY_VERIFY(paints > 0);
    f.bar->removeEventFilter(&counter);
    f.bar->setTheme(theme);

    QVERIFY(pixelsOf(f.bar, 1, colour) > 0);
}

enum class Change { Label, Font, Sheet, Selection, Button, Removal };
Q_DECLARE_METATYPE(Change)

void TestHighlightTabBar::measuresFollowTheirTab_data()
{
    QTest::addColumn<Change>("change");
    QTest::newRow("a longer label") << Change::Label;
    QTest::newRow("a larger font") << Change::Font;
    QTest::newRow("a sheet with wider padding") << Change::Sheet;
    QTest::newRow("another tab selected, drawn heavier") << Change::Selection;
    QTest::newRow("a button on a tab") << Change::Button;
    QTest::newRow("a tab removed") << Change::Removal;
}

// The bar keeps what it measured of each tab: after any change, its tabs
// stand where a bar measuring afresh puts them.
void TestHighlightTabBar::measuresFollowTheirTab()
{
    QFETCH(Change, change);
    // Weighted by selection, as the window's sheet is.
    const QString weight = QStringLiteral("QTabBar::tab:selected { font-weight: 900; }");
    const auto apply = [change, weight](Fixture& f) {
        switch (change) {
        case Change::Label:
            f.bar->setTabText(1, QStringLiteral("#a-channel-with-a-long-name"));
            break;
        case Change::Font: {
            QFont font = f.bar->font();
            font.setPointSize(font.pointSize() + 8);
            f.bar->setFont(font);
            break;
        }
        case Change::Sheet:
            // setStyleSheet() replaces the whole sheet, so the weight rule is put in again beside
            // the padding.
            f.tabs.setStyleSheet(weight + QStringLiteral("QTabBar::tab { padding: 4px 30px; }"));
            break;
        case Change::Selection:
            // The heavier weight moves from tab 0 to tab 2, so the measures of both go out of
            // date.
            f.tabs.setCurrentIndex(2);
            break;
        case Change::Button: {
            auto* button = new QPushButton(QStringLiteral("x"));
            button->setFixedSize(40, 20);
            f.bar->setTabButton(1, QTabBar::LeftSide, button);
            break;
        }
        case Change::Removal:
            f.tabs.removeTab(1);
            break;
        }
    };
    const auto rects = [](const Fixture& f) {
        QList<QRect> out;
        for (int i = 0; i < f.bar->count(); ++i)
            out << f.bar->tabRect(i);
        return out;
    };
    const auto prepare = [weight](Fixture& f) {
        // Without expanding, each tab keeps its own measured width. In tabs stretched to fill the
        // bar, a stale width could go unnoticed.
        f.bar->setExpanding(false);
        f.tabs.setStyleSheet(weight);
    };

    Fixture used(fourTabs);
    prepare(used);
    QVERIFY(QTest::qWaitForWindowExposed(&used.tabs));
    // Painted before the change, so this bar already holds measures that the change must replace.
    used.bar->repaint();
    const QList<QRect> before = rects(used);
    apply(used);

    Fixture fresh(fourTabs);
    prepare(fresh);
    apply(fresh);
    QVERIFY(QTest::qWaitForWindowExposed(&fresh.tabs));
    QCOMPARE(rects(used), rects(fresh));
    // The change has to move something, or two bars that both ignored it would pass as equal.
    QVERIFY(rects(used) != before);
}

// Tabs that fit share out the bar's width; tabs that overflow it keep their
// own widths beside the scroll buttons; once they fit again, they fill it again.
void TestHighlightTabBar::tabsFillTheBarWhileTheyFit()
{
    // A bar of its own: a tab widget sizes its bar to the tabs.
    const auto makeBar = [](bool expanding) {
        auto bar = std::make_unique<HighlightTabBar>();
        bar->setExpanding(expanding);
        for (const QString& label : fourTabs)
            bar->addTab(label);
        bar->resize(640, 30);
        bar->show();
        return bar;
    };
    const auto bar = makeBar(true);
    QVERIFY(QTest::qWaitForWindowExposed(bar.get()));
    // right() is the last pixel column inside the rectangle, so in a bar 640 wide the last tab has
    // to end at 639.
    const auto fills = [&bar] { return bar->tabRect(bar->count() - 1).right() == bar->width() - 1; };
    QTRY_VERIFY(fills());

    // Where overflowing tabs belong: the same tabs in a bar that never expands.
    const auto reference = makeBar(false);
    // With the first four this makes 304 tabs, about 2 pixels each in a width of 640, so they
    // cannot fit.
    for (int i = 0; i < 300; ++i) {
        const QString label = QStringLiteral("#overflow%1").arg(i);
        bar->addTab(label);
        reference->addTab(label);
    }
    QVERIFY(QTest::qWaitForWindowExposed(reference.get()));
    QCoreApplication::processEvents();
    QVERIFY(bar->tabRect(bar->count() - 1).right() >= bar->width());
    for (int i = 0; i < bar->count(); ++i)
        QCOMPARE(bar->tabRect(i).size(), reference->tabRect(i).size());

    while (bar->count() > 4)
        bar->removeTab(bar->count() - 1);
    // The caller's setting must read true again, even though overflowing tabs were kept from
    // stretching in between.
    QTRY_VERIFY(bar->expanding());
    QTRY_VERIFY(fills());
}

QTEST_MAIN(TestHighlightTabBar)
#include "tst_highlighttabbar.moc"
