// The emoji picker: what it holds, how it looks per theme, and what a click
// reports.

#include "EmojiPicker.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// QString holds UTF-16, so a code point above 0xFFFF takes two units: {0x1F600} gives a string of
// size 2, and so does {0x270C, 0xFE0F}, which is one base sign plus a selector. Comparing strings
// therefore compares code units, and a missing 0xFE0F makes them differ.
QString chars(std::initializer_list<char32_t> codePoints)
{
    const std::u32string text(codePoints);
    // The length is passed explicitly, so the conversion does not depend on finding a terminator.
    return QString::fromUcs4(text.data(), qsizetype(text.size()));
}

// The order inside emoji matters: groupsAndRows() turns the index of an entry into the row and
// column where its button has to be.
struct Group
{
    QString title;
    QStringList emoji;
};

// The table as code points, so a glyph that merely looks right (or a
// variation selector gone missing) shows up.
const QList<Group>& expectedGroups()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The order of the groups is part of the expectation as well, since group g has to
    // start at grid row 3 * g.
    static const QList<Group> groups = {
        {u"Смайлы"_s,
         {chars({0x1F600}), chars({0x1F603}), chars({0x1F604}), chars({0x1F601}), chars({0x1F605}),
          chars({0x1F602}), chars({0x1F923}), chars({0x1F60A}), chars({0x1F607}), chars({0x1F642}),
          chars({0x1F609}), chars({0x1F60C}), chars({0x1F60D}), chars({0x1F970}), chars({0x1F618}),
          chars({0x1F617})}},
        {u"Жесты"_s,
         {chars({0x1F44D}), chars({0x1F44E}), chars({0x1F44C}), chars({0x270C, 0xFE0F}), chars({0x1F91E}),
          chars({0x1F91F}), chars({0x1F918}), chars({0x1F919}), chars({0x1F44B}), chars({0x1F91A}),
          chars({0x1F590, 0xFE0F}), chars({0x270B}), chars({0x1F596}), chars({0x1F44F}), chars({0x1F64C}),
          chars({0x1F91D})}},
        {u"Сердца"_s,
         {chars({0x2764, 0xFE0F}), chars({0x1F9E1}), chars({0x1F49B}), chars({0x1F49A}), chars({0x1F499}),
          chars({0x1F49C}), chars({0x1F5A4}), chars({0x1F90D}), chars({0x1F90E}), chars({0x1F494}),
          chars({0x2763, 0xFE0F}), chars({0x1F495}), chars({0x1F49E}), chars({0x1F493}), chars({0x1F497}),
          chars({0x1F496})}},
        {u"Эмоции"_s,
         {chars({0x1F525}), chars({0x2B50}), chars({0x1F31F}), chars({0x2728}), chars({0x1F4AB}),
          chars({0x1F389}), chars({0x1F38A}), chars({0x1F388}), chars({0x1F4AF}), chars({0x2705}),
          chars({0x274C}), chars({0x1F4A1}), chars({0x1F4A4}), chars({0x1F4A2}), chars({0x1F4A3}),
          chars({0x1F4A5})}},
        {u"Животные"_s,
         {chars({0x1F436}), chars({0x1F431}), chars({0x1F42D}), chars({0x1F439}), chars({0x1F430}),
          chars({0x1F98A}), chars({0x1F43B}), chars({0x1F43C}), chars({0x1F428}), chars({0x1F42F}),
          chars({0x1F981}), chars({0x1F42E}), chars({0x1F437}), chars({0x1F438}), chars({0x1F435}),
          chars({0x1F414})}},
        {u"Еда"_s,
         {chars({0x1F34E}), chars({0x1F355}), chars({0x1F354}), chars({0x1F35F}), chars({0x1F369}),
          chars({0x1F36A}), chars({0x1F382}), chars({0x1F370}), chars({0x2615}), chars({0x1F375}),
          chars({0x1F37A}), chars({0x1F377}), chars({0x1F378}), chars({0x1F379}), chars({0x1F9C3}),
          chars({0x1F964})}},
    };
    return groups;
}

QWidget* containerOf(const EmojiPicker& picker)
{
    // Looks the container up by object name at any depth. The style sheets in looks_data() select
    // it by the same name, so a rename has to be made in both places. The result is null when no
    // such child exists.
    return picker.findChild<QWidget*>(u"emojiContainer"_s);
}

QGridLayout* gridOf(const EmojiPicker& picker)
{
    QWidget* container = containerOf(picker);
    // Null stands for a missing container as well as for a layout that is not a grid, so callers
    // check the result once before using it.
    return container ? qobject_cast<QGridLayout*>(container->layout()) : nullptr;
}

QPushButton* buttonFor(const EmojiPicker& picker, const QString& emoji)
{
    const auto buttons = picker.findChildren<QPushButton*>();
    for (QPushButton* button : buttons) {
        // The match is on the whole text: a heart without its 0xFE0F would not be found by a
        // search for {0x2764, 0xFE0F}. The first match wins, and null means no button carries the
        // emoji.
        if (button->text() == emoji)
            return button;
    }
    return nullptr;
}

// True when some pixel is clearly coloured: a glyph from a text face is
// drawn in the button's text colour only.
bool hasColour(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Greys have no saturation, so black or white text fails however it is smoothed. The
            // value limit drops near-black pixels, where a tiny difference reads as strong
            // saturation: (20, 10, 10) has a saturation of about 127 but a value of only 20. A
            // yellow such as (255, 200, 50) passes with 205 and 255. The alpha limit leaves out
            // faint edges and the empty background.
            if (c.alpha() > 128 && c.hsvSaturation() > 100 && c.value() > 100)
                return true;
        }
    }
    return false;
}

} // namespace

// Each test builds its own picker and shares no state with the others, so they can run alone or in
// another order. Qt Test calls a slot ending in _data first and then runs the slot of the same
// name once per row. Construction alone is enough for the checks of flags, layout and style
// sheets; the tests that measure, click or draw show the picker first and wait until it is
// exposed.
class TestEmojiPicker : public QObject
{
    Q_OBJECT

private slots:
    void windowKind();
    void groupsAndRows();
    void buttons();
    void looks_data();
    void looks();
    void containerWidth();
    void clickReportsOnceAndCloses_data();
    void clickReportsOnceAndCloses();
    void clickOutsideClosesSilently();
    void drawsColourEmoji_data();
    void drawsColourEmoji();
};

void TestEmojiPicker::windowKind()
{
    EmojiPicker picker(nullptr, u"light"_s);
    // windowType() leaves out the hint bits, which is why the frameless hint needs a check of its
    // own.
    QCOMPARE(picker.windowType(), Qt::Popup);
    QVERIFY(picker.windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(picker.testAttribute(Qt::WA_TranslucentBackground));
    QVERIFY(picker.testAttribute(Qt::WA_ShowWithoutActivating));
    // It leaves deleting to whoever opens it.
    QVERIFY(!picker.testAttribute(Qt::WA_DeleteOnClose));

    // The container is the picker's only content, edge to edge.
    QLayout* outer = picker.layout();
    // A failed QVERIFY returns from the test function, so the lines below are not reached with a
    // null layout.
    QVERIFY(outer);
    QCOMPARE(outer->count(), 1);
    QCOMPARE(outer->itemAt(0)->widget(), containerOf(picker));
    QCOMPARE(outer->contentsMargins(), QMargins(0, 0, 0, 0));

    QGridLayout* grid = gridOf(picker);
    QVERIFY(grid);
    QCOMPARE(grid->horizontalSpacing(), 4);
    QCOMPARE(grid->verticalSpacing(), 4);
    QCOMPARE(grid->contentsMargins(), QMargins(8, 8, 8, 8));
}

// Each group: a title row across all eight columns, then its sixteen emoji
// in two full rows, so the next group starts on a row of its own.
void TestEmojiPicker::groupsAndRows()
{
    EmojiPicker picker(nullptr, u"light"_s);
    QGridLayout* grid = gridOf(picker);
    QVERIFY(grid);
    // Six groups of three rows each: one for the title and two for sixteen emoji, eight to a row.
    QCOMPARE(grid->rowCount(), 18);
    QCOMPARE(grid->columnCount(), 8);
    // A spanning title counts as one item, so the total is 6 labels and 96 buttons. An extra
    // widget anywhere in the grid would show up here.
    QCOMPARE(grid->count(), 6 + 96);

    for (int g = 0; g < expectedGroups().size(); ++g) {
        const Group& group = expectedGroups().at(g);
        // Group 2, for example, has its title in row 6 and its emoji in rows 7 and 8.
        const int titleRow = 3 * g;
        QLayoutItem* titleItem = grid->itemAtPosition(titleRow, 0);
        QVERIFY(titleItem);
        auto* title = qobject_cast<QLabel*>(titleItem->widget());
        QVERIFY2(title, qPrintable(group.title));
        QCOMPARE(title->text(), group.title);
        // The starting values match no valid placement, so the comparisons fail if the grid does
        // not fill them in. The position is asked for because itemAtPosition() also returns an
        // item that merely stretches over the cell; only this call tells where it begins and how
        // far it reaches.
        int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(grid->indexOf(title), &row, &column, &rowSpan, &columnSpan);
        QCOMPARE(row, titleRow);
        QCOMPARE(column, 0);
        QCOMPARE(rowSpan, 1);
        QCOMPARE(columnSpan, 8);

        for (int i = 0; i < group.emoji.size(); ++i) {
            // Index 10 lands one row below the first emoji row, in column 2: 10 / 8 is 1 and 10 %
            // 8 is 2.
            QLayoutItem* item = grid->itemAtPosition(titleRow + 1 + i / 8, i % 8);
            QVERIFY(item);
            auto* button = qobject_cast<QPushButton*>(item->widget());
            QVERIFY(button);
            QCOMPARE(button->text(), group.emoji.at(i));
            QCOMPARE(button->toolTip(), group.emoji.at(i));
        }
    }
}

void TestEmojiPicker::buttons()
{
    EmojiPicker picker(nullptr, u"light"_s);
    const auto buttons = picker.findChildren<QPushButton*>();
    QCOMPARE(buttons.size(), 96);
    for (const QPushButton* button : buttons) {
        // Equal minimum and maximum sizes fix the button at 36 by 36, whatever room the grid has
        // to give.
        QCOMPARE(button->minimumSize(), QSize(36, 36));
        QCOMPARE(button->maximumSize(), QSize(36, 36));
        QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
        // A click must not move the keyboard focus onto a button.
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    }
}

void TestEmojiPicker::looks_data()
{
    // The values of each row below are streamed in the order of these columns, and looks() fetches
    // them by the same names and types.
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("container");
    QTest::addColumn<QString>("titleColour");
    QTest::addColumn<QStringList>("buttonColours"); // text, hover, pressed

    // The comparison is on the exact text, spaces included, so any edit to the picker's style
    // sheet has to be repeated here.
    const QString darkBox = u"#emojiContainer { background-color: rgba(40,40,40,0.95); border: 1px solid "
                            "rgba(255,255,255,0.1); border-radius: 12px; padding: 8px; }"_s;
    const QString glassBox = u"#emojiContainer { background-color: rgba(255,255,255,0.7); border: 1px solid "
                             "rgba(255,255,255,0.5); border-radius: 12px; padding: 8px; }"_s;
    const QString lightBox = u"#emojiContainer { background-color: rgba(255,255,255,0.98); border: 1px solid "
                             "rgba(0,0,0,0.1); border-radius: 12px; padding: 8px; }"_s;
    const QStringList darkButtons = {u"white"_s, u"rgba(255,255,255,0.15)"_s, u"rgba(255,255,255,0.25)"_s};
    const QStringList lightButtons = {u"black"_s, u"rgba(0,0,0,0.08)"_s, u"rgba(0,0,0,0.15)"_s};
    const QString whiteTitle = u"rgba(255,255,255,0.5)"_s;
    const QString blackTitle = u"rgba(0,0,0,0.5)"_s;

    // Only the dark theme has light text on its buttons. Glass has a box of its own but shares
    // titles and buttons with light.
    QTest::newRow("dark") << u"dark"_s << darkBox << whiteTitle << darkButtons;
    QTest::newRow("glass") << u"glass"_s << glassBox << blackTitle << lightButtons;
    QTest::newRow("light") << u"light"_s << lightBox << blackTitle << lightButtons;
    QTest::newRow("empty") << QString() << lightBox << blackTitle << lightButtons;
    // A name that is neither "dark" nor "glass" falls back to the light look, and "Dark" with a
    // capital counts as such a name.
    QTest::newRow("other name") << u"solarized"_s << lightBox << blackTitle << lightButtons;
    QTest::newRow("names are exact") << u"Dark"_s << lightBox << blackTitle << lightButtons;
}

void TestEmojiPicker::looks()
{
    QFETCH(QString, theme);
    QFETCH(QString, container);
    QFETCH(QString, titleColour);
    QFETCH(QStringList, buttonColours);

    EmojiPicker picker(nullptr, theme);
    // styleSheet() returns the text set on this very widget, not what it inherits, so the rules
    // must sit on the container itself.
    QCOMPARE(containerOf(picker)->styleSheet(), container);

    const QString titleSheet = u"color: %1; font-size: 10px; font-weight: bold; padding: 4px 2px 2px 2px; "
                               "text-transform: uppercase; letter-spacing: 1px;"_s.arg(titleColour);
    const auto titles = picker.findChildren<QLabel*>();
    QCOMPARE(titles.size(), 6);
    for (const QLabel* title : titles)
        QCOMPARE(title->styleSheet(), titleSheet);

    const QString buttonSheet =
        u"QPushButton { background: transparent; border: none; border-radius: 8px; font-size: 20px; "
        "padding: 0px; color: %1; }QPushButton:hover { background: %2; }QPushButton:pressed { background: %3; }"_s
            .arg(buttonColours.at(0), buttonColours.at(1), buttonColours.at(2));
    const auto buttons = picker.findChildren<QPushButton*>();
    for (const QPushButton* button : buttons)
        QCOMPARE(button->styleSheet(), buttonSheet);
}

void TestEmojiPicker::containerWidth()
{
    EmojiPicker picker(nullptr, u"light"_s);
    QWidget* container = containerOf(picker);
    // Eight buttons of 36, seven gaps of 4 and two margins of 8 make 288 + 28 + 16 = 332, which
    // lies between the two limits. A change to any of these sizes has to keep the sum in range.
    QCOMPARE(container->minimumWidth(), 320);
    QCOMPARE(container->maximumWidth(), 340);
    picker.adjustSize();
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    QVERIFY(container->width() >= 320);
    QVERIFY(container->width() <= 340);
}

void TestEmojiPicker::clickReportsOnceAndCloses_data()
{
    QTest::addColumn<QString>("emoji");
    QTest::newRow("first") << chars({0x1F600});
    // The rows with a selector check that both code points come back from the signal; the star
    // checks that none is added to an emoji that has none.
    QTest::newRow("victory hand, selector") << chars({0x270C, 0xFE0F});
    QTest::newRow("raised hand, selector") << chars({0x1F590, 0xFE0F});
    QTest::newRow("heart, selector") << chars({0x2764, 0xFE0F});
    QTest::newRow("heart exclamation, selector") << chars({0x2763, 0xFE0F});
    QTest::newRow("star, none") << chars({0x2B50});
    QTest::newRow("last") << chars({0x1F964});
}

void TestEmojiPicker::clickReportsOnceAndCloses()
{
    QFETCH(QString, emoji);
    EmojiPicker picker(nullptr, u"light"_s);
    // The spy records only what is emitted after it is made, so it has to come before the click.
    QSignalSpy selected(&picker, &EmojiPicker::emojiSelected);
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));

    QPushButton* button = buttonFor(picker, emoji);
    QVERIFY(button);
    // Nothing waits after this: the signal and the closing both have to happen before mouseClick()
    // returns.
    QTest::mouseClick(button, Qt::LeftButton);

    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.at(0).at(0).toString(), emoji);
    QVERIFY(!picker.isVisible());
}

// The toolkit closes a popup on a press outside it; the picker reports nothing then.
void TestEmojiPicker::clickOutsideClosesSilently()
{
    QWidget host;
    // Large enough to leave bare host to the left of the picker: it opens at x = 400, and the
    // press lands at x = 50.
    host.setGeometry(0, 0, 800, 700);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));

    // The host owns the picker, so it is deleted even when a check fails early. The QPointer turns
    // null on deletion, which is how the test sees the closing.
    QPointer<EmojiPicker> picker = new EmojiPicker(&host, u"light"_s);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    QSignalSpy selected(picker.data(), &EmojiPicker::emojiSelected);
    picker->adjustSize();
    // A popup is placed in screen coordinates, hence the mapping from the host's own.
    picker->move(host.mapToGlobal(QPoint(400, 20)));
    picker->show();
    QVERIFY(QTest::qWaitForWindowExposed(picker));
    // Makes sure the picker really is the open popup; otherwise the press would prove nothing
    // about closing one.
    QCOMPARE(QApplication::activePopupWidget(), picker.data());

    // Through the window, as a real press comes: the toolkit's popup handling
    // sits there, not in the widget a press is sent to directly.
    QTest::mousePress(host.windowHandle(), Qt::LeftButton, {}, QPoint(50, 50));
    // Deletion on close is deferred to the event loop, so it has to be polled for. The spy
    // outlives the picker and keeps its count.
    QTRY_VERIFY(picker.isNull());
    QCOMPARE(selected.count(), 0);
}

// 😀 and ❤️ are the ones a text face would draw in black.
void TestEmojiPicker::drawsColourEmoji_data()
{
    QTest::addColumn<QString>("emoji");
    QTest::newRow("grinning face") << chars({0x1F600});
    QTest::newRow("heart") << chars({0x2764, 0xFE0F});
}

void TestEmojiPicker::drawsColourEmoji()
{
    QFETCH(QString, emoji);
    if (!QFontDatabase::families().contains(u"Noto Color Emoji"_s))
        QFAIL("fonts-noto-color-emoji is not installed (scripts/install-deps.sh installs it)");

    EmojiPicker picker(nullptr, u"light"_s);
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    QPushButton* button = buttonFor(picker, emoji);
    QVERIFY(button);
    // value(0) gives an empty string for an empty list, so the comparison fails cleanly. This is
    // only the family asked for; the pixels below show what was actually drawn.
    QCOMPARE(button->font().families().value(0), u"Noto Color Emoji"_s);
    QCOMPARE(button->font().pixelSize(), 20);
    QVERIFY(hasColour(button->grab().toImage()));
}

QTEST_MAIN(TestEmojiPicker)
#include "tst_emojipicker.moc"
