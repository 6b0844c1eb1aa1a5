// The topic editor: its form, the codes its buttons write (the colours
// picked through the real colour dialog), the emoji picker it opens, and the
// topic it hands back.

#include "EditTopicDialog.h"
#include "EmojiPicker.h"
#include "ModalWatcher.h"
#include "ThemeManager.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QImage>
#include <QLayout>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>

using namespace Qt::StringLiterals;

namespace {

// The control characters the dialog's buttons write: 0x02 for bold, 0x03 for colour, 0x1D for
// italic and 0x1F for underline. Each is a single QChar, so it counts as one position in the caret
// numbers expected below.
const QString B(QChar(0x02));
const QString C(QChar(0x03));
const QString I(QChar(0x1D));
const QString U(QChar(0x1F));

// Finds the editor by its object name, so the tests need no access to the dialog's private
// members. form() also checks that this is the widget in the layout's middle place.
QTextEdit* editorOf(const QDialog& dialog)
{
    return dialog.findChild<QTextEdit*>(u"topicEdit"_s);
}

// The name must be the object name the dialog gives the action, as listed in actions(); a name
// that matches nothing yields null.
QAction* actionOf(const QDialog& dialog, const QString& name)
{
    return dialog.findChild<QAction*>(name);
}

// From anchor to position; position alone (anchor -1) is a bare caret.
void place(QTextEdit* edit, int anchor, int position)
{
    // textCursor() hands out a copy, so nothing moves in the editor until setTextCursor() puts it
    // back. An anchor above the position makes a backwards selection: place(edit, 5, 0) selects
    // the first five characters with the caret at 0.
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(anchor < 0 ? position : anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    edit->setTextCursor(cursor);
}

// The match is exact and alpha counts, so one fully opaque pixel of the colour is needed; blended
// edge pixels do not satisfy it. The loops run over the image's own size, which may differ from 24
// by 24 on a scaled display.
bool hasPixel(const QIcon& icon, const QColor& colour)
{
    const QImage image = icon.pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) == colour)
                return true;
        }
    }
    return false;
}

// Key presses reach shortcuts and the focused editor only in an active window, so tests that send
// keys wait here first.
void showActive(QDialog& dialog)
{
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
}

} // namespace

// Qt Test runs a slot once for each row of the slot that shares its name plus "_data", or just
// once without one. Every test builds its own dialog, so no text, caret or selection carries over
// from one row to the next.
class TestEditTopicDialog : public QObject
{
    Q_OBJECT

private slots:
    void form_data();
    void form();
    void actions();
    void icons();
    void editorTakesPlainTextOnly();
    void formatting_data();
    void formatting();
    void colours_data();
    void colours();
    void emojiReplacesSelection_data();
    void emojiReplacesSelection();
    void newTopic_data();
    void newTopic();
    void endings_data();
    void endings();
};

void TestEditTopicDialog::form_data()
{
    QTest::addColumn<QString>("theme");
    QTest::newRow("light") << u"light"_s;
    QTest::newRow("dark") << u"dark"_s;
}

void TestEditTopicDialog::form()
{
    QFETCH(QString, theme);
    QWidget parent;
    // Control codes and HTML tags together: the editor must show both as they stand, which the
    // toPlainText() comparison further down checks.
    const QString topic = u"a "_s + B + u"bold"_s + B + u" <i>topic</i>"_s;
    EditTopicDialog dialog(u"#x"_s, topic, theme, &parent);
    QCOMPARE(dialog.parentWidget(), &parent);
    QCOMPARE(dialog.windowTitle(), u"Edit Topic for #x"_s);
    QCOMPARE(dialog.minimumSize(), QSize(560, 380));
    const Qt::WindowFlags flags = dialog.windowFlags();
    // The flags are compared in two parts, the window type and then the hints. The system menu
    // hint is masked out, so the test passes whether or not it is set.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
    QCOMPARE(flags & ~Qt::WindowType_Mask & ~Qt::WindowSystemMenuHint,
             Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // White whatever the theme: the fixed rule comes after the theme's sheet.
    QCOMPARE(dialog.styleSheet(), ThemeManager::dialogStyleSheet(theme) + u" QDialog { background-color: #FFFFFF; }"_s);
    QVERIFY(!dialog.testAttribute(Qt::WA_TranslucentBackground));

    QLayout* layout = dialog.layout();
    QCOMPARE(layout->contentsMargins(), QMargins(16, 16, 16, 12));
    QCOMPARE(layout->spacing(), 8);
    // Exactly three items, in this order: tool bar, editor, button box. The index lookups below
    // rely on it.
    QCOMPARE(layout->count(), 3);
    auto* bar = qobject_cast<QToolBar*>(layout->itemAt(0)->widget());
    QVERIFY(bar);
    QCOMPARE(bar->iconSize(), QSize(24, 24));
    QCOMPARE(bar->toolButtonStyle(), Qt::ToolButtonIconOnly);
    QCOMPARE(bar->styleSheet(),
             u"QToolBar { border: none; spacing: 2px; background: transparent; }"
             "QToolButton { min-width: 32px; min-height: 32px; margin: 0px; padding: 4px; border-radius: 4px; }"
             "QToolButton:hover { background: rgba(128,128,128,0.15); }"_s);

    QTextEdit* edit = editorOf(dialog);
    QCOMPARE(layout->itemAt(1)->widget(), edit);
    QCOMPARE(edit->toPlainText(), topic);
    QVERIFY(!edit->acceptRichText());
    QCOMPARE(edit->minimumHeight(), 140);
    // Border and padding add up to 9px in both states, 1 + 8 at rest and 2 + 7 with focus, so the
    // text does not shift when the editor gains focus.
    QCOMPARE(edit->styleSheet(),
             u"QTextEdit { background-color: #FFFFFF; border: 1px solid #ccc; border-radius: 6px; padding: 8px; "
             "font-size: 14px; }QTextEdit:focus { border: 2px solid #007AFF; padding: 7px; }"_s);

    auto* buttons = qobject_cast<QDialogButtonBox*>(layout->itemAt(2)->widget());
    QVERIFY(buttons);
    QCOMPARE(buttons->buttons().size(), 2);
    // endings() clicks the buttons by these object names, so a change here has to be made there
    // too.
    QCOMPARE(buttons->button(QDialogButtonBox::Save)->objectName(), u"connectButton"_s);
    QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->objectName(), u"cancelButton"_s);
}

void TestEditTopicDialog::actions()
{
    EditTopicDialog dialog(u"#x"_s, QString(), u"light"_s, nullptr);
    // The list holds whatever was added to the bar, in order. A separator would appear as an extra
    // entry and fail the comparison.
    const QList<QAction*> actions = dialog.findChild<QToolBar*>()->actions();
    QStringList texts;
    QStringList tips;
    QStringList names;
    for (const QAction* action : actions) {
        texts << action->text();
        tips << action->toolTip();
        names << action->objectName();
    }
    const QStringList expected{u"Bold"_s,       u"Italic"_s,           u"Underline"_s,
                               u"Text Color"_s, u"Background Color"_s, u"Emoji"_s};
    QCOMPARE(texts, expected);
    // QAction falls back to its text when no tool tip is set, so this holds whether or not the
    // dialog sets one.
    QCOMPARE(tips, expected);
    QCOMPARE(names, (QStringList{u"boldAction"_s, u"italicAction"_s, u"underlineAction"_s, u"textColorAction"_s,
                                 u"backgroundColorAction"_s, u"emojiAction"_s}));
    // Compared with the platform's own bindings rather than fixed keys, as these differ between
    // systems.
    QCOMPARE(actions.at(0)->shortcuts(), QKeySequence::keyBindings(QKeySequence::Bold));
    QCOMPARE(actions.at(1)->shortcuts(), QKeySequence::keyBindings(QKeySequence::Italic));
    QCOMPARE(actions.at(2)->shortcuts(), QKeySequence::keyBindings(QKeySequence::Underline));
    // Two empty lists would also compare equal above; this makes sure Bold really has a key to
    // press.
    QVERIFY(!actions.at(0)->shortcut().isEmpty());
    for (int i = 3; i < actions.size(); ++i)
        QVERIFY2(actions.at(i)->shortcuts().isEmpty(), qPrintable(texts.at(i)));
}

void TestEditTopicDialog::icons()
{
    EditTopicDialog dialog(u"#x"_s, QString(), u"light"_s, nullptr);
    const QColor ink(0x33, 0x33, 0x33);
    for (const char* name : {"boldAction", "italicAction", "underlineAction"})
        QVERIFY2(hasPixel(actionOf(dialog, QLatin1String(name))->icon(), ink), name);
    QVERIFY(hasPixel(actionOf(dialog, u"textColorAction"_s)->icon(), QColor(0x00, 0x7A, 0xFF)));
    const QIcon background = actionOf(dialog, u"backgroundColorAction"_s)->icon();
    QVERIFY(hasPixel(background, ink));
    // Inside the square, clear of the letter and of the rounded corners.
    const QImage image = background.pixmap(24, 24).toImage();
    // Row 12 is half way down the 24 pixels and column 3 is close to the left edge. The
    // transparent pixel at (0, 0) shows that the corner is left unpainted.
    QCOMPARE(image.pixelColor(3, 12), QColor(0xFF, 0xFF, 0x99));
    QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
    QVERIFY(!actionOf(dialog, u"emojiAction"_s)->icon().isNull());
}

void TestEditTopicDialog::editorTakesPlainTextOnly()
{
    EditTopicDialog dialog(u"#x"_s, QString(), u"light"_s, nullptr);
    QTextEdit* edit = editorOf(dialog);
    // Both formats are offered, and a rich text editor would take the HTML. Its plain text would
    // still read "loud words", so only the font-weight check below tells the two cases apart.
    auto* mime = new QMimeData; // the clipboard takes it
    mime->setHtml(u"<b>loud</b> words"_s);
    mime->setText(u"loud words"_s);
    QApplication::clipboard()->setMimeData(mime);
    edit->paste();
    QCOMPARE(edit->toPlainText(), u"loud words"_s);
    QVERIFY2(!edit->toHtml().contains(u"font-weight:700"_s), qPrintable(edit->toHtml()));
}

void TestEditTopicDialog::formatting_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("byKey"); // the action's shortcut pressed in the editor
    // An anchor of -1 means a bare caret at position, as place() reads it.
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("caret");
    const struct
    {
        const char* name;
        QString action;
        QString code;
    } codes[] = {{"bold", u"boldAction"_s, B},
                 {"italic", u"italicAction"_s, I},
                 {"underline", u"underlineAction"_s, U}};
    for (const auto& c : codes) {
        // A bare caret gets a single code: it goes in at 5, and the caret moves past it to 6.
        QTest::addRow("%s, caret", c.name) << c.action << false << -1 << 5 << u"hello"_s + c.code + u" world"_s << 6;
        // A selection gets the code on both sides, and the caret ends after the second one: 11
        // characters plus 2 codes is 13.
        QTest::addRow("%s, selection", c.name)
            << c.action << false << 6 << 11 << u"hello "_s + c.code + u"world"_s + c.code << 13;
        // The codes go by the selection's lower and upper ends, not by anchor and caret. The caret
        // starts at 0 yet ends at 7, after "hello" and its two codes.
        QTest::addRow("%s, selection made backwards", c.name)
            << c.action << false << 5 << 0 << c.code + u"hello"_s + c.code + u" world"_s << 7;
        QTest::addRow("%s, shortcut", c.name)
            << c.action << true << 0 << 5 << c.code + u"hello"_s + c.code + u" world"_s << 7;
    }
}

void TestEditTopicDialog::formatting()
{
    QFETCH(QString, action);
    QFETCH(bool, byKey);
    QFETCH(int, anchor);
    QFETCH(int, position);
    EditTopicDialog dialog(u"#x"_s, u"hello world"_s, u"light"_s, nullptr);
    QTextEdit* edit = editorOf(dialog);
    place(edit, anchor, position);
    // The shortcut needs a shown, active window with the editor focused; trigger() needs none of
    // that.
    if (byKey) {
        showActive(dialog);
        edit->setFocus();
        QTest::keySequence(edit, actionOf(dialog, action)->shortcut());
    } else {
        actionOf(dialog, action)->trigger();
    }
    QTEST(edit->toPlainText(), "expected");
    QTEST(edit->textCursor().position(), "caret");
    // Were the text still selected, the next key typed would replace it.
    QVERIFY(!edit->textCursor().hasSelection());
}

void TestEditTopicDialog::colours_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QColor>("chosen"); // invalid: the colour dialog is cancelled
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("expected");
    const QColor red(255, 0, 0);
    const QColor yellow(255, 255, 0);
    // "say hi": the caret after "say", or "hi" selected.
    QTest::newRow("pure red") << u"textColorAction"_s << red << -1 << 3 << u"say"_s + C + u"04 hi"_s;
    // Colour numbers are written with two digits, so white is "00". With a single digit, a digit
    // in the text that follows would be read as part of the number.
    QTest::newRow("near white") << u"textColorAction"_s << QColor(250, 250, 250) << -1 << 3
                                << u"say"_s + C + u"00 hi"_s;
    // Black, number 01, is 64 away from this colour; the row expects it to win over an equally
    // near entry with a higher number.
    QTest::newRow("tie goes to the lower number")
        << u"textColorAction"_s << QColor(64, 0, 0) << -1 << 3 << u"say"_s + C + u"01 hi"_s;
    // The bare colour code after the selection ends the colour there, so the text behind it keeps
    // its look.
    QTest::newRow("text colour around a selection")
        << u"textColorAction"_s << red << 4 << 6 << u"say "_s + C + u"04hi"_s + C;
    QTest::newRow("two-digit colour") << u"textColorAction"_s << QColor(0, 0, 250) << 4 << 6
                                      << u"say "_s + C + u"12hi"_s + C;
    // The format has no way to give a background alone: the text colour comes first, then a comma.
    // Yellow is paired with black text, 01, and the grey in the next row with white, 00.
    QTest::newRow("background yellow") << u"backgroundColorAction"_s << yellow << 4 << 6
                                       << u"say "_s + C + u"01,08hi"_s + C;
    QTest::newRow("background grey takes white text")
        << u"backgroundColorAction"_s << QColor(128, 128, 128) << 4 << 6 << u"say "_s + C + u"00,14hi"_s + C;
    // Unlike a text colour at a bare caret, a background is closed at once. The caret goes after
    // the closing code: 13 characters in all, less the 3 of " hi", is 10.
    QTest::newRow("background without a selection")
        << u"backgroundColorAction"_s << yellow << -1 << 3 << u"say"_s + C + u"01,08"_s + C + u" hi"_s;
    // An invalid QColor makes colours() reject the dialog, and the text must come back unchanged.
    QTest::newRow("text colour cancelled") << u"textColorAction"_s << QColor() << 4 << 6 << u"say hi"_s;
    QTest::newRow("background cancelled") << u"backgroundColorAction"_s << QColor() << -1 << 3 << u"say hi"_s;
}

void TestEditTopicDialog::colours()
{
    QFETCH(QString, action);
    QFETCH(QColor, chosen);
    QFETCH(int, anchor);
    QFETCH(int, position);
    QFETCH(QString, expected);
    EditTopicDialog dialog(u"#x"_s, u"say hi"_s, u"light"_s, nullptr);
    dialog.show();
    QTextEdit* edit = editorOf(dialog);
    place(edit, anchor, position);

    ModalWatcher watcher;
    QString title;
    QColor initial;
    QWidget* parent = nullptr;
    // Starts at -1 because 0 is the value expected later; a step that never ran cannot pass for
    // one that found no options.
    int options = -1;
    // Set up before trigger(), which returns only after the colour dialog has closed; the step
    // runs while it is open.
    watcher.onNext([&](QWidget* modal) {
        auto* colours = qobject_cast<QColorDialog*>(modal);
        // An unexpected dialog is closed so that trigger() can return. The title then stays empty,
        // and the comparison below fails instead of the test hanging.
        if (!colours) {
            qWarning("expected the colour dialog, found %s", modal->metaObject()->className());
            modal->close();
            return;
        }
        // Only recorded here and compared after trigger(): a failing QCOMPARE inside the lambda
        // would leave the lambda alone, with the colour dialog still open.
        title = colours->windowTitle();
        initial = colours->currentColor();
        parent = colours->parentWidget();
        options = int(colours->options());
        if (chosen.isValid()) {
            colours->setCurrentColor(chosen);
            colours->accept();
        } else {
            colours->reject();
        }
    });
    actionOf(dialog, action)->trigger();

    // No step left over means that a modal dialog did open.
    QCOMPARE(watcher.pendingSteps(), 0);
    QCOMPARE(title, action == u"textColorAction"_s ? u"Choose Text Color"_s : u"Choose Background Color"_s);
    QCOMPARE(initial, QColor(Qt::white));
    QCOMPARE(parent, &dialog);
    // No options at all, so among other things the dialog offers no alpha channel, which a colour
    // number could not express.
    QCOMPARE(options, 0);
    QCOMPARE(edit->toPlainText(), expected);
    if (chosen.isValid()) {
        // The caret stands after what was written, before the text that followed the selection.
        const qsizetype following = u"say hi"_s.size() - qMax(anchor, position);
        QCOMPARE(edit->textCursor().position(), int(expected.size() - following));
        QVERIFY(!edit->textCursor().hasSelection());
    }
}

void TestEditTopicDialog::emojiReplacesSelection_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("containerColour"); // in the picker's sheet
    QTest::newRow("light") << u"light"_s << u"rgba(255,255,255,0.98)"_s;
    QTest::newRow("dark") << u"dark"_s << u"rgba(40,40,40,0.95)"_s;
}

void TestEditTopicDialog::emojiReplacesSelection()
{
    QFETCH(QString, theme);
    QFETCH(QString, containerColour);
    EditTopicDialog dialog(u"#x"_s, u"I feel fine"_s, theme, nullptr);
    // Larger than the 560 by 380 minimum, so the size is taken as given and the centre is at (300,
    // 200), which the position check uses.
    dialog.resize(600, 400);
    showActive(dialog);
    QTextEdit* edit = editorOf(dialog);
    place(edit, 7, 11);

    actionOf(dialog, u"emojiAction"_s)->trigger();
    // A QPointer turns null when the picker is deleted, which is how the end of the test sees it
    // go.
    QPointer<EmojiPicker> picker = dialog.findChild<EmojiPicker*>();
    QVERIFY(picker);
    QTRY_VERIFY(picker->isVisible());
    QVERIFY(picker->testAttribute(Qt::WA_DeleteOnClose));
    // The picker's corner lies 160 left of and 150 above the dialog's centre. For a dialog at
    // (100, 100) that is (240, 250).
    QCOMPARE(picker->pos(), dialog.mapToGlobal(QPoint(300, 200)) - QPoint(160, 150));
    QVERIFY(picker->findChild<QWidget*>(u"emojiContainer"_s)->styleSheet().contains(containerColour));

    // The heart is two UTF-16 units, the sign and a variation selector, so the caret ends at 7 + 2
    // = 9. A button with the bare sign would not match.
    const QString heart = QString::fromUcs4(U"\u2764\uFE0F");
    QPushButton* button = nullptr;
    for (QPushButton* b : picker->findChildren<QPushButton*>()) {
        if (b->text() == heart)
            button = b;
    }
    QVERIFY(button);
    button->click();
    QCOMPARE(edit->toPlainText(), u"I feel "_s + heart);
    QCOMPARE(edit->textCursor().position(), 7 + int(heart.size()));
    // Deletion on close is deferred to the event loop, so the test has to wait for it. The dialog
    // itself must stay open after a pick.
    QTRY_VERIFY(picker.isNull());
    QVERIFY(dialog.isVisible());
}

// MainWindow::editTopic() puts the result into a single TOPIC line, where a line break would end
// the command early. Hence breaks inside become spaces and blanks at the ends are dropped.
void TestEditTopicDialog::newTopic_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("topic");
    QTest::newRow("as typed") << u"a topic"_s << u"a topic"_s;
    QTest::newRow("empty") << u""_s << u""_s;
    QTest::newRow("blanks only") << u" \t \n "_s << u""_s;
    QTest::newRow("blanks at the ends") << u"  a topic \t"_s << u"a topic"_s;
    QTest::newRow("line breaks at the ends") << u"\n\na topic\r\n"_s << u"a topic"_s;
    QTest::newRow("LF inside") << u"first\nsecond"_s << u"first second"_s;
    QTest::newRow("CR LF inside") << u"first\r\nsecond"_s << u"first second"_s;
    QTest::newRow("CR inside") << u"first\rsecond"_s << u"first second"_s;
    QTest::newRow("line separator") << u"first\u2028second"_s << u"first second"_s;
    QTest::newRow("paragraph separator") << u"first\u2029second"_s << u"first second"_s;
    // CR LF counts as one break, so both gaps here become two spaces, not two and four.
    QTest::newRow("each break a space") << u"one\n\ntwo\r\n\r\nthree"_s << u"one  two  three"_s;
    // Only the break is replaced; with the blank on either side of it that makes three spaces.
    QTest::newRow("blanks beside a break stay") << u"one \n two"_s << u"one   two"_s;
    // Control codes are not blanks, so they survive at the ends, and "%1" is ordinary text.
    QTest::newRow("codes and placeholders") << B + u"100%2 %1"_s + B << B + u"100%2 %1"_s + B;
}

void TestEditTopicDialog::newTopic()
{
    QFETCH(QString, typed);
    EditTopicDialog dialog(u"#x"_s, QString(), u"light"_s, nullptr);
    // As a paste would put it in.
    editorOf(dialog)->insertPlainText(typed);
    QTEST(dialog.newTopic(), "topic");
}

enum class Ending { SaveButton, CtrlReturn, Return, CancelButton, Escape };
// Makes the enum known to Qt's meta types, through which test data columns are stored. The macro
// has to stand outside any namespace.
Q_DECLARE_METATYPE(Ending)

void TestEditTopicDialog::endings_data()
{
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<int>("result"); // -1: still open
    QTest::addColumn<QString>("text");
    QTest::newRow("Save") << Ending::SaveButton << int(QDialog::Accepted) << u"topic"_s;
    QTest::newRow("Ctrl+Return in the editor") << Ending::CtrlReturn << int(QDialog::Accepted) << u"topic"_s;
    // The only row that leaves the dialog open, and the only one whose text changes.
    QTest::newRow("Return is a line break") << Ending::Return << -1 << u"topic\n"_s;
    QTest::newRow("Cancel") << Ending::CancelButton << int(QDialog::Rejected) << u"topic"_s;
    QTest::newRow("Escape") << Ending::Escape << int(QDialog::Rejected) << u"topic"_s;
}

void TestEditTopicDialog::endings()
{
    QFETCH(Ending, ending);
    QFETCH(int, result);
    EditTopicDialog dialog(u"#x"_s, u"topic"_s, u"light"_s, nullptr);
    // Attached before anything can close the dialog, or the signal would be missed.
    QSignalSpy finished(&dialog, &QDialog::finished);
    showActive(dialog);
    QTextEdit* edit = editorOf(dialog);
    edit->setFocus();
    // With the caret at the end, Return gives "topic" and a break; at the start the break would
    // come first.
    edit->moveCursor(QTextCursor::End);
    switch (ending) {
    case Ending::SaveButton:
        ModalWatcher::clickNamedButton(&dialog, u"connectButton"_s);
        break;
    case Ending::CtrlReturn:
        QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier);
        break;
    case Ending::Return:
        QTest::keyClick(edit, Qt::Key_Return);
        break;
    case Ending::CancelButton:
        ModalWatcher::clickNamedButton(&dialog, u"cancelButton"_s);
        break;
    case Ending::Escape:
        QTest::keyClick(edit, Qt::Key_Escape);
        break;
    }
    if (result < 0) {
        QVERIFY(finished.isEmpty());
        QVERIFY(dialog.isVisible());
    } else {
        // Exactly one signal: an ending that closed the dialog twice would fail here.
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.constFirst().at(0).toInt(), result);
        QVERIFY(!dialog.isVisible());
    }
    // Checked for every ending, so Ctrl+Return must save without also adding a line break to the
    // text.
    QTEST(edit->toPlainText(), "text");
}

// Supplies main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(TestEditTopicDialog)
#include "tst_edittopicdialog.moc"
