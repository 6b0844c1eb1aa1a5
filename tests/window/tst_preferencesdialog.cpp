// The preferences window: what it shows, what Apply, Ok and Cancel do to the
// main window and the settings store, and its choosers.

#include "ChatBackground.h"
#include "ModalWatcher.h"
#include "PreferencesDialog.h"
#include "ThemeManager.h"
#include "WindowFixture.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QFormLayout>
#include <QImage>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using A = MainWindowTestAccess;

namespace {

// The field beside a form label, found as a user finds it: by the label.
template<typename Field>
Field* field(QWidget* dialog, const QString& label)
{
    // The search goes through all forms below the dialog, so a field is found whichever tab page
    // is in front. Labels are compared by their exact text, colon included, and the first row that
    // matches is used.
    const QList<QFormLayout*> forms = dialog->findChildren<QFormLayout*>();
    for (QFormLayout* form : forms) {
        for (int row = 0; row < form->rowCount(); ++row) {
            QLayoutItem* labelItem = form->itemAt(row, QFormLayout::LabelRole);
            // A row can lack a label item, and a label item need not hold a QLabel. Both cases
            // give null here and the row is passed over.
            auto* text = labelItem ? qobject_cast<QLabel*>(labelItem->widget()) : nullptr;
            if (!text || text->text() != label)
                continue;
            QLayoutItem* item = form->itemAt(row, QFormLayout::FieldRole);
            // A row with a single widget ends the search at once. If that widget is of another
            // type than the caller asked for, the result is null.
            if (item->widget())
                return qobject_cast<Field*>(item->widget());
            // A row whose field is a layout holds several controls side by side, and the first one
            // of the requested type is returned.
            for (int i = 0; item->layout() && i < item->layout()->count(); ++i) {
                if (auto* inner = qobject_cast<Field*>(item->layout()->itemAt(i)->widget()))
                    return inner;
            }
        }
    }
    return nullptr;
}

// Serves push buttons and check boxes alike, since both have text(). The text must match exactly,
// as with "...", and of several equal ones the first found is returned.
template<typename Button>
Button* button(QWidget* dialog, const QString& text)
{
    const QList<Button*> buttons = dialog->findChildren<Button*>();
    for (Button* b : buttons) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

// Found by its sunken panel frame, because its text is no fixed mark: it reads "None image..." at
// first and is empty once an image is shown.
QLabel* preview(QWidget* dialog)
{
    const QList<QLabel*> labels = dialog->findChildren<QLabel*>();
    for (QLabel* label : labels) {
        if (label->frameStyle() == (QFrame::StyledPanel | QFrame::Sunken))
            return label;
    }
    return nullptr;
}

// Asks the button box by role, so the tests do not depend on the captions that the platform gives
// Ok, Apply and Cancel.
QPushButton* boxButton(QWidget* dialog, QDialogButtonBox::StandardButton which)
{
    return dialog->findChild<QDialogButtonBox*>()->button(which);
}

// Typed as a user would: selectFile() leaves a focused name field alone.
void choose(QFileDialog* files, const QString& path)
{
    // "fileNameEdit" is the object name inside Qt's own file dialog. A native dialog of the
    // platform has no such child, so this works with the Qt dialog alone.
    files->findChild<QLineEdit*>(u"fileNameEdit"_s)->setText(path);
    // accept() is protected in QFileDialog but public in QDialog. It is virtual, so the call
    // through the base class still runs the file dialog's version, which takes up the typed name.
    static_cast<QDialog*>(files)->accept();
}

// The preview has the same border and corners in every state. The caller passes the part that
// changes, a background colour or a border image.
QString previewSheet(const QString& first)
{
    return first + u" border: 1px solid #999; border-radius: 4px;"_s;
}

} // namespace

// Every test begins with a running main window from init(). The tests set its members or work the
// dialog's controls, then compare three places: the dialog, the window's members and the settings
// store.
class TestPreferencesDialog : public QObject, protected WindowFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void menuOpensANewWindowEachTime();
    void layout();
    void controlsShowTheWindowsValues_data();
    void controlsShowTheWindowsValues();
    void saving_data();
    void saving();
    void storedValuesInWritingOrder();
    void cancelLeavesEverythingAsItWas_data();
    void cancelLeavesEverythingAsItWas();
    void chosenFontReachesEveryViewOnSave();
    void backgroundChoices();
    void blackIsSavedAndDroppedAtTheNextStart();
    void logDirectoryAndTrimmedPath();
    void themeFollowsTheMainWindow_data();
    void themeFollowsTheMainWindow();

private:
    // Opens the dialog through the menu, as a user does, and returns null if the menu is not found
    // or no new dialog appeared.
    PreferencesDialog* openDialog();
    QTemporaryDir m_files;
};

void TestPreferencesDialog::initTestCase()
{
    QVERIFY(m_files.isValid());
}

void TestPreferencesDialog::init()
{
    // The tests set preference members on this running window, which is why it can start before
    // them. Reading stored values at start-up comes up again in the black colour test alone.
    startWindow();
}

void TestPreferencesDialog::cleanup()
{
    stopWindow();
}

PreferencesDialog* TestPreferencesDialog::openDialog()
{
    // Dialogs opened earlier can still be children of the window, so they are noted first. The new
    // one is then the child that is not in this list.
    const QList<PreferencesDialog*> before = m_window->findChildren<PreferencesDialog*>();
    QMenu* settings = nullptr;
    const QList<QAction*> menus = m_window->menuBar()->actions();
    for (QAction* menu : menus) {
        // Menu and action texts are compared with their ampersands, since text() returns the
        // mnemonic marker too.
        if (menu->text() == u"&Settings"_s)
            settings = menu->menu();
    }
    if (!settings)
        return nullptr;
    // trigger() runs the connected slots before it returns. The dialog is not modal, so it does
    // not hold up the call, and the search below already finds it.
    for (QAction* action : settings->actions()) {
        if (action->text() == u"&Preferences..."_s)
            action->trigger();
    }
    for (PreferencesDialog* dialog : m_window->findChildren<PreferencesDialog*>()) {
        if (!before.contains(dialog))
            return dialog;
    }
    return nullptr;
}

void TestPreferencesDialog::menuOpensANewWindowEachTime()
{
    m_window->show();
    // QPointer turns null when its dialog is deleted, which is how the tests see that a window has
    // gone and not just been hidden.
    QPointer<PreferencesDialog> first = openDialog();
    QPointer<PreferencesDialog> second = openDialog();
    QVERIFY(first && second && first != second);
    QVERIFY(first->isVisible() && second->isVisible());
    QCOMPARE(first->parentWidget(), m_window.get());
    QVERIFY(!first->isModal());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QVERIFY(first->testAttribute(Qt::WA_DeleteOnClose));
    first->close();
    // A widget that deletes itself on close is deleted later, from the event loop, so the test has
    // to keep processing events until the pointer is null.
    QTRY_VERIFY(!first);
    // Closing one preferences window must leave the other alone, as each is an object of its own.
    QVERIFY(second);
}

void TestPreferencesDialog::layout()
{
    PreferencesDialog* dialog = openDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), u"Preferences"_s);
    QVERIFY(!(dialog->windowFlags() & Qt::WindowMaximizeButtonHint));
    // Equal minimum and maximum sizes mean that the user cannot resize the window. The next line
    // gives the least size it may be fixed at.
    QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
    QVERIFY(dialog->width() >= 560 && dialog->height() >= 520);
    const QMargins margins = dialog->layout()->contentsMargins();
    QCOMPARE(margins, QMargins(28, 28, 28, 20));
    QCOMPARE(dialog->layout()->spacing(), 18);

    auto* tabs = dialog->findChild<QTabWidget*>();
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->tabText(0), u"Interface"_s);
    QCOMPARE(tabs->tabText(1), u"Chat"_s);
    QCOMPARE(tabs->tabText(2), u"Network"_s);

    // Every control the page rows name, with the object names the sheet styles.
    auto* font = field<QPushButton>(dialog, u"Chat font:"_s);
    // The style sheet selects controls by object name, so a renamed object would lose its look
    // without any error from the compiler.
    QCOMPARE(font->objectName(), u"prefsFontButton"_s);
    QCOMPARE(font->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    auto* stamp = field<QComboBox>(dialog, u"Timestamp:"_s);
    QCOMPARE(stamp->objectName(), u"prefsWideCombo"_s);
    QVERIFY(!stamp->isEditable());
    QStringList items;
    for (int i = 0; i < stamp->count(); ++i)
        items << stamp->itemText(i);
    // The order matters as well as the texts: the saving test picks the third entry by index, and
    // an unknown format falls back to the first.
    QCOMPARE(items, (QStringList{u"[HH:mm:ss]"_s, u"[hh:mm:ss AP]"_s, u"[HH:mm]"_s, u"hh:mm"_s}));
    QCOMPARE(field<QSpinBox>(dialog, u"Emoji size:"_s)->objectName(), u"prefsSpinBox"_s);
    QCOMPARE(button<QPushButton>(dialog, u"Choose Image..."_s)->objectName(), u"prefsBgButton"_s);
    QCOMPARE(button<QPushButton>(dialog, u"Solid Color..."_s)->objectName(), u"prefsBgButton"_s);
    QCOMPARE(button<QPushButton>(dialog, u"Reset"_s)->objectName(), u"prefsDeleteButton"_s);
    QCOMPARE(button<QPushButton>(dialog, u"..."_s)->objectName(), u"prefsBgButton"_s);
    QVERIFY(button<QCheckBox>(dialog, u"Switch to new tabs automatically"_s)->isChecked());
    QVERIFY(button<QCheckBox>(dialog, u"Highlight when your nick is mentioned"_s)->isChecked());
    QVERIFY(!button<QCheckBox>(dialog, u"Play sound on highlight"_s)->isChecked());
    auto* suffix = field<QLineEdit>(dialog, u"Nick completion suffix:"_s);
    QCOMPARE(suffix->text(), u":"_s);
    QCOMPARE(suffix->maxLength(), 3);
    auto* prefix = field<QSpinBox>(dialog, u"Min prefix length:"_s);
    QCOMPARE(prefix->value(), 1);
    QCOMPARE(prefix->maximum(), 10);
    QCOMPARE(field<QComboBox>(dialog, u"User list sorting:"_s)->itemText(1), u"By status then alpha"_s);
    auto* auth = field<QComboBox>(dialog, u"Auth method:"_s);
    QCOMPARE(auth->count(), 3);
    QCOMPARE(auth->itemText(2), u"SASL EXTERNAL"_s);
    auto* attempts = field<QSpinBox>(dialog, u"Max attempts:"_s);
    QCOMPARE(attempts->objectName(), u"prefsWideSpin"_s);
    // The spin box text is compared, not its value. Zero attempts, the default, is shown as a
    // word, and the timeout of 45 carries its unit as "45 sec".
    QCOMPARE(attempts->text(), u"Unlimited"_s);
    QCOMPARE(field<QSpinBox>(dialog, u"PONG timeout:"_s)->text(), u"45 sec"_s);
    QCOMPARE(field<QLineEdit>(dialog, u"Log path:"_s)->placeholderText(), u"Log directory path..."_s);

    QLabel* shown = preview(dialog);
    QVERIFY(shown);
    // With neither image nor colour chosen the preview shows this text on light grey, although the
    // chat view itself is white in that case.
    QCOMPARE(shown->text(), u"None image..."_s);
    QCOMPARE(shown->styleSheet(), previewSheet(u"background-color: #f5f5f5;"_s));
    QVERIFY(shown->minimumHeight() >= 60);

    QCOMPARE(boxButton(dialog, QDialogButtonBox::Ok)->objectName(), u"connectButton"_s);
    QCOMPARE(boxButton(dialog, QDialogButtonBox::Apply)->objectName(), u"connectButton"_s);
    QCOMPARE(boxButton(dialog, QDialogButtonBox::Cancel)->objectName(), u"cancelButton"_s);
}

void TestPreferencesDialog::controlsShowTheWindowsValues_data()
{
    QTest::addColumn<QString>("timestamp");
    QTest::addColumn<int>("emoji");
    QTest::addColumn<int>("delay");
    QTest::addColumn<int>("attempts");
    QTest::addColumn<int>("ping");
    QTest::addColumn<int>("pong");
    QTest::addColumn<QString>("shownTimestamp");
    // The numbers a row expects to see, in the order in which the test reads the spin boxes.
    QTest::addColumn<QList<int>>("shown"); // emoji, delay, attempts, ping, pong
    QTest::newRow("defaults") << u"[HH:mm:ss]"_s << 20 << 10 << 0 << 60 << 45 << u"[HH:mm:ss]"_s
                              << QList<int>{20, 10, 0, 60, 45};
    QTest::newRow("in range") << u"hh:mm"_s << 30 << 20 << 7 << 300 << 60 << u"hh:mm"_s
                              << QList<int>{30, 20, 7, 300, 60};
    // Each number moves to the nearest end of its control's range: 100 becomes 48, 0 becomes 1,
    // 500 becomes 100, 5 becomes 10 and 500 becomes 120. A format that is not in the list shows
    // the first entry.
    QTest::newRow("outside the ranges") << u"yyyy"_s << 100 << 0 << 500 << 5 << 500 << u"[HH:mm:ss]"_s
                                        << QList<int>{48, 1, 100, 10, 120};
}

void TestPreferencesDialog::controlsShowTheWindowsValues()
{
    QFETCH(QString, timestamp);
    QFETCH(int, emoji);
    QFETCH(int, delay);
    QFETCH(int, attempts);
    QFETCH(int, ping);
    QFETCH(int, pong);
    QFETCH(QString, shownTimestamp);
    QFETCH(QList<int>, shown);
    // The members are set before the dialog is opened, because the controls have to show what the
    // window holds at that moment.
    MainWindow& w = *m_window;
    w.timestampFormat = timestamp;
    w.emojiSize = emoji;
    w.reconnectDelay = delay;
    w.reconnectAttempts = attempts;
    w.pingInterval = ping;
    w.pingTimeout = pong;
    w.logEnabled = true;
    w.logPath = u"/var/tmp/irc"_s;
    w.autoReconnect = false;
    w.acceptInvalidSsl = true;
    w.chatFont = QFont(u"DejaVu Sans"_s, 15);

    PreferencesDialog* dialog = openDialog();
    QCOMPARE(field<QPushButton>(dialog, u"Chat font:"_s)->text(), u"DejaVu Sans 15"_s);
    QCOMPARE(field<QComboBox>(dialog, u"Timestamp:"_s)->currentText(), shownTimestamp);
    // Collected in the order of the "shown" column, so that one comparison covers all five
    // controls.
    const QList<int> values = {
        field<QSpinBox>(dialog, u"Emoji size:"_s)->value(),
        field<QSpinBox>(dialog, u"Reconnect delay:"_s)->value(),
        field<QSpinBox>(dialog, u"Max attempts:"_s)->value(),
        field<QSpinBox>(dialog, u"PING interval:"_s)->value(),
        field<QSpinBox>(dialog, u"PONG timeout:"_s)->value(),
    };
    QCOMPARE(values, shown);
    QVERIFY(button<QCheckBox>(dialog, u"Enable logging"_s)->isChecked());
    QCOMPARE(field<QLineEdit>(dialog, u"Log path:"_s)->text(), u"/var/tmp/irc"_s);
    QVERIFY(!button<QCheckBox>(dialog, u"Auto-reconnect on disconnect"_s)->isChecked());
    QVERIFY(button<QCheckBox>(dialog, u"Accept invalid SSL certificates"_s)->isChecked());

    // What the controls show is what the next save stores.
    boxButton(dialog, QDialogButtonBox::Apply)->click();
    QSettings settings;
    // Opening the dialog and pressing Apply is enough to change a value out of range. An emoji
    // size of 100 is shown as 48, and 48 is then stored and set in the window, though nobody
    // touched the control.
    QCOMPARE(settings.value(u"timestampFormat"_s).toString(), shownTimestamp);
    QCOMPARE(settings.value(u"emojiSize"_s).toInt(), shown.at(0));
    QCOMPARE(settings.value(u"reconnectDelay"_s).toInt(), shown.at(1));
    QCOMPARE(settings.value(u"reconnectAttempts"_s).toInt(), shown.at(2));
    QCOMPARE(settings.value(u"pingInterval"_s).toInt(), shown.at(3));
    QCOMPARE(settings.value(u"pingTimeout"_s).toInt(), shown.at(4));
    QCOMPARE(w.emojiSize, shown.at(0));
}

void TestPreferencesDialog::saving_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("Apply") << false;
    QTest::newRow("Ok") << true;
}

void TestPreferencesDialog::saving()
{
    QFETCH(bool, ok);
    QPointer<PreferencesDialog> dialog = openDialog();
    // Index 2 is "[HH:mm]", which is what the member and the store must hold after the save.
    field<QComboBox>(dialog, u"Timestamp:"_s)->setCurrentIndex(2);
    field<QSpinBox>(dialog, u"Emoji size:"_s)->setValue(32);
    button<QCheckBox>(dialog, u"Enable logging"_s)->setChecked(true);
    // The blanks around the path are there on purpose: member and store are both expected to hold
    // "/srv/logs".
    field<QLineEdit>(dialog, u"Log path:"_s)->setText(u"  /srv/logs "_s);
    button<QCheckBox>(dialog, u"Auto-reconnect on disconnect"_s)->setChecked(false);
    field<QSpinBox>(dialog, u"Reconnect delay:"_s)->setValue(30);
    field<QSpinBox>(dialog, u"Max attempts:"_s)->setValue(5);
    field<QSpinBox>(dialog, u"PING interval:"_s)->setValue(120);
    field<QSpinBox>(dialog, u"PONG timeout:"_s)->setValue(20);
    button<QCheckBox>(dialog, u"Accept invalid SSL certificates"_s)->setChecked(true);
    // Controls that nothing keeps change nothing.
    field<QLineEdit>(dialog, u"Nick completion suffix:"_s)->setText(u","_s);
    field<QComboBox>(dialog, u"Auth method:"_s)->setCurrentIndex(1);
    // The theme changes to dark while the dialog is open. The save has to put it back to light, in
    // the window as well as in the store.
    m_window->applyTheme(u"dark"_s);

    boxButton(dialog, ok ? QDialogButtonBox::Ok : QDialogButtonBox::Apply)->click();

    const MainWindow& w = *m_window;
    QCOMPARE(A::currentTheme(w), u"light"_s);
    QCOMPARE(w.timestampFormat, u"[HH:mm]"_s);
    QCOMPARE(w.emojiSize, 32);
    QVERIFY(w.logEnabled);
    QCOMPARE(w.logPath, u"/srv/logs"_s);
    QVERIFY(!w.autoReconnect);
    QCOMPARE(w.reconnectDelay, 30);
    QCOMPARE(w.reconnectAttempts, 5);
    QCOMPARE(w.pingInterval, 120);
    QCOMPARE(w.pingTimeout, 20);
    QVERIFY(w.acceptInvalidSsl);

    QSettings settings;
    // The complete content of the store after a save. The completion suffix and the auth method
    // changed above have no entry, and the untouched background is stored as two empty strings.
    const QVariantMap expected = {
        {u"theme"_s, u"light"_s}, {u"chatFont"_s, QFont(u"Monaco"_s, 12).toString()},
        {u"timestampFormat"_s, u"[HH:mm]"_s}, {u"emojiSize"_s, 32}, {u"logEnabled"_s, true},
        {u"logPath"_s, u"/srv/logs"_s}, {u"chatBgImage"_s, QString()}, {u"chatBgColor"_s, QString()},
        {u"autoReconnect"_s, false}, {u"reconnectDelay"_s, 30}, {u"reconnectAttempts"_s, 5},
        {u"pingInterval"_s, 120}, {u"pingTimeout"_s, 20}, {u"acceptInvalidSsl"_s, true},
    };
    // All keys are gathered and compared as one map, so a surplus key fails the test just as a
    // missing or wrong one does.
    QVariantMap stored;
    for (const QString& key : settings.childKeys())
        stored.insert(key, settings.value(key));
    QCOMPARE(stored, expected);

    if (ok) {
        // Ok closes the dialog, and closing deletes it from the event loop, hence the wait.
        QTRY_VERIFY(!dialog);
    } else {
        QVERIFY(dialog && dialog->isVisible());
        // A second Apply writes the same again and still stays.
        settings.remove(u"emojiSize"_s);
        // The key was removed just before, so finding 32 again proves that this click wrote it
        // even though no control had changed in between.
        boxButton(dialog, QDialogButtonBox::Apply)->click();
        QCOMPARE(QSettings().value(u"emojiSize"_s).toInt(), 32);
        QVERIFY(dialog->isVisible());
    }
}

void TestPreferencesDialog::storedValuesInWritingOrder()
{
    // Set so that the colour entry checked at the end has a value: without a colour it would be
    // empty.
    m_window->chatBgColor = QColor(0x33, 0x66, 0x99);
    QStringList keys;
    for (const auto& entry : PreferencesDialog::storedValues(*m_window))
        keys << entry.first;
    // storedValues() returns a list of pairs and not a map, so its order can be checked. A map
    // would sort the keys and hide a change in the order of writing.
    QCOMPARE(keys, (QStringList{u"theme"_s, u"chatFont"_s, u"timestampFormat"_s, u"emojiSize"_s, u"logEnabled"_s,
                                u"logPath"_s, u"chatBgImage"_s, u"chatBgColor"_s, u"autoReconnect"_s,
                                u"reconnectDelay"_s, u"reconnectAttempts"_s, u"pingInterval"_s, u"pingTimeout"_s,
                                u"acceptInvalidSsl"_s}));
    // Counted from 0, entry 7 is "chatBgColor". A colour is stored by its name, as in "#336699".
    QCOMPARE(PreferencesDialog::storedValues(*m_window).at(7).second.toString(), u"#336699"_s);
}

void TestPreferencesDialog::cancelLeavesEverythingAsItWas_data()
{
    QTest::addColumn<int>("how"); // 0 Cancel, 1 Escape, 2 close
    QTest::newRow("Cancel") << 0;
    QTest::newRow("Escape") << 1;
    QTest::newRow("window closed") << 2;
}

void TestPreferencesDialog::cancelLeavesEverythingAsItWas()
{
    QFETCH(int, how);
    m_window->show();
    // Kept to show after the cancelled dialog that neither the window's font nor that of the open
    // view has moved.
    const QFont before = m_window->chatFont;
    QPointer<PreferencesDialog> dialog = openDialog();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));

    // A handler has to be registered before the click that opens a chooser, because click() does
    // not return until that chooser is closed again.
    ModalWatcher watcher;
    watcher.onNext([](QWidget* modal) {
        auto* fonts = qobject_cast<QFontDialog*>(modal);
        QVERIFY(fonts);
        fonts->setCurrentFont(QFont(u"DejaVu Serif"_s, 19));
        fonts->accept();
    });
    field<QPushButton>(dialog, u"Chat font:"_s)->click();
    // The button in the dialog already shows the new choice. This makes sure that there is
    // something to throw away when the dialog is cancelled.
    QCOMPARE(field<QPushButton>(dialog, u"Chat font:"_s)->text(), u"DejaVu Serif 19"_s);
    watcher.onNext([](QWidget* modal) {
        auto* colours = qobject_cast<QColorDialog*>(modal);
        QVERIFY(colours);
        colours->setCurrentColor(QColor(0x11, 0x22, 0x33));
        colours->accept();
    });
    button<QPushButton>(dialog, u"Solid Color..."_s)->click();
    QCOMPARE(preview(dialog)->styleSheet(), previewSheet(u"background-color: #112233;"_s));
    field<QSpinBox>(dialog, u"Emoji size:"_s)->setValue(40);

    if (how == 0)
        boxButton(dialog, QDialogButtonBox::Cancel)->click();
    else if (how == 1)
        QTest::keyClick(field<QSpinBox>(dialog, u"Emoji size:"_s), Qt::Key_Escape);
    else
        dialog->close();
    QTRY_VERIFY(!dialog);
    QVERIFY(watcher.unexpected().isEmpty());

    QCOMPARE(m_window->chatFont, before);
    QCOMPARE(A::view(*m_window, u"Server"_s)->font(), before);
    QVERIFY(!m_window->chatBgColor.isValid());
    QCOMPARE(m_window->emojiSize, 20);
    // Start-up itself writes the theme, so that key is expected. Any other would mean that the
    // cancelled dialog had stored something.
    QCOMPARE(QSettings().childKeys(), QStringList{u"theme"_s});
    // A window opened next shows the font in use, not the one cancelled.
    QCOMPARE(field<QPushButton>(openDialog(), u"Chat font:"_s)->text(), u"Monaco 12"_s);
}

// The chosen font goes to the input line and every chat view, those opened
// after the save too.
void TestPreferencesDialog::chosenFontReachesEveryViewOnSave()
{
    m_window->show();
    connectAs(u"me"_s);
    // The welcome line comes first, then the user's own JOIN, which opens the channel's tab. Both
    // lines arrive through the event loop, so the test waits for the view.
    m_server->sendLine(u":irc.test 001 me :Welcome"_s);
    m_server->sendLine(u":me!u@h JOIN #before"_s);
    QTRY_VERIFY(A::view(*m_window, u"#before"_s));

    QPointer<PreferencesDialog> dialog = openDialog();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    ModalWatcher watcher;
    QFont initial;
    // The handler runs while click() below is still in progress, so the local variable it refers
    // to is still alive and is filled when the click returns.
    watcher.onNext([&initial](QWidget* modal) {
        auto* fonts = qobject_cast<QFontDialog*>(modal);
        QVERIFY(fonts);
        initial = fonts->currentFont();
        fonts->setCurrentFont(QFont(u"DejaVu Sans Mono"_s, 16));
        fonts->accept();
    });
    field<QPushButton>(dialog, u"Chat font:"_s)->click();
    // The chooser has to start from the font in use, here the default size of 12.
    QCOMPARE(initial.pointSize(), 12);
    // Nothing is applied before the save.
    QCOMPARE(A::view(*m_window, u"#before"_s)->font().family(), u"Monaco"_s);
    boxButton(dialog, QDialogButtonBox::Ok)->click();
    QTRY_VERIFY(!dialog);

    const QFont chosen(u"DejaVu Sans Mono"_s, 16);
    QCOMPARE(m_window->chatFont.family(), chosen.family());
    QCOMPARE(m_window->chatFont.pointSize(), 16);
    // Compared with the member's own text, not with that of "chosen": a font that comes from a
    // chooser can carry attributes that a font built from family and size lacks.
    QCOMPARE(QSettings().value(u"chatFont"_s).toString(), m_window->chatFont.toString());
    QCOMPARE(A::inputLine(*m_window)->font().family(), chosen.family());
    // Both of these tabs were open before the save, so their existing views must have been
    // updated.
    for (const QString& tab : {u"Server"_s, u"#before"_s}) {
        QCOMPARE(A::view(*m_window, tab)->font().family(), chosen.family());
        QCOMPARE(A::view(*m_window, tab)->font().pointSize(), 16);
    }
    // The JOIN opens a channel tab and the private message a tab named after its sender. Both are
    // created after the save and must take the new font from the start.
    m_server->sendLine(u":me!u@h JOIN #after"_s);
    m_server->sendLine(u":bob!u@h PRIVMSG me :hello"_s);
    QTRY_VERIFY(A::view(*m_window, u"#after"_s) && A::view(*m_window, u"bob"_s));
    for (const QString& tab : {u"#after"_s, u"bob"_s}) {
        QCOMPARE(A::view(*m_window, tab)->font().family(), chosen.family());
        QCOMPARE(A::view(*m_window, tab)->font().pointSize(), 16);
    }
}

void TestPreferencesDialog::backgroundChoices()
{
    m_window->show();
    // The file dialog reads quotes as a list of names; the quote case is the start-up test's.
    const QString path = m_files.filePath(u"sea; (blue).png"_s);
    // A flat blue picture, so the pixel taken at the end is blue however far the image has been
    // stretched.
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QVERIFY(picture.save(path, "PNG"));

    QPointer<PreferencesDialog> dialog = openDialog();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    ModalWatcher watcher;
    QString title;
    QStringList filters;
    watcher.onNext([&](QWidget* modal) {
        auto* files = qobject_cast<QFileDialog*>(modal);
        QVERIFY(files);
        title = files->windowTitle();
        filters = files->nameFilters();
        choose(files, path);
    });
    // The handler has filled in title and filters by the time click() returns, so they can be
    // checked right after it.
    button<QPushButton>(dialog, u"Choose Image..."_s)->click();
    QCOMPARE(title, u"Select Background Image"_s);
    QCOMPARE(filters, QStringList{u"Images (*.png *.jpg *.jpeg *.bmp *.gif)"_s});
    // The preview puts the path between quotes in url(). The semicolon, the blank and the
    // parentheses in the name therefore stay part of the path, and with no quote in it nothing
    // needs escaping.
    QCOMPARE(preview(dialog)->styleSheet(),
             previewSheet(u"border-image: url(\"%1\") 0 0 0 0 stretch stretch;"_s.arg(path)));
    QCOMPARE(preview(dialog)->text(), QString());
    // The choice lives in the dialog alone until a save; the window's member is still empty.
    QVERIFY(m_window->chatBgImage.isEmpty());

    // A colour drops the image; the colour dialog starts from white.
    QColor initial;
    watcher.onNext([&](QWidget* modal) {
        auto* colours = qobject_cast<QColorDialog*>(modal);
        QVERIFY(colours);
        title = colours->windowTitle();
        initial = colours->currentColor();
        colours->setCurrentColor(QColor(0x33, 0x66, 0x99));
        colours->accept();
    });
    button<QPushButton>(dialog, u"Solid Color..."_s)->click();
    QCOMPARE(title, u"Select Background Color"_s);
    QCOMPARE(initial, QColor(Qt::white));
    QCOMPARE(preview(dialog)->styleSheet(), previewSheet(u"background-color: #336699;"_s));

    // A cancelled chooser changes nothing.
    watcher.onNext([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    // Cancelling the image chooser must not drop the colour chosen before it, as accepting an
    // image would.
    button<QPushButton>(dialog, u"Choose Image..."_s)->click();
    watcher.onNext([&](QWidget* modal) {
        initial = qobject_cast<QColorDialog*>(modal)->currentColor();
        qobject_cast<QDialog*>(modal)->reject();
    });
    button<QPushButton>(dialog, u"Solid Color..."_s)->click();
    // Once a colour is chosen the dialog opens on that colour instead of white. Rejecting it
    // leaves the preview at #336699.
    QCOMPARE(initial, QColor(0x33, 0x66, 0x99));
    QCOMPARE(preview(dialog)->styleSheet(), previewSheet(u"background-color: #336699;"_s));

    // Apply carries the choice into the member, the palette of the open view and the store, and
    // leaves the dialog open for the steps that follow.
    boxButton(dialog, QDialogButtonBox::Apply)->click();
    QCOMPARE(m_window->chatBgColor, QColor(0x33, 0x66, 0x99));
    QVERIFY(m_window->chatBgImage.isEmpty());
    QCOMPARE(A::view(*m_window, u"Server"_s)->palette().color(QPalette::Base).name(), u"#336699"_s);
    QCOMPARE(QSettings().value(u"chatBgColor"_s).toString(), u"#336699"_s);

    // Reset, then the image again, saved: the image is drawn.
    button<QPushButton>(dialog, u"Reset"_s)->click();
    QCOMPARE(preview(dialog)->text(), u"None image..."_s);
    // Reset clears the dialog's choice only. The window keeps the applied #336699 until the next
    // save.
    QCOMPARE(m_window->chatBgColor, QColor(0x33, 0x66, 0x99));
    watcher.onNext([&](QWidget* modal) {
        choose(qobject_cast<QFileDialog*>(modal), path);
    });
    button<QPushButton>(dialog, u"Choose Image..."_s)->click();
    boxButton(dialog, QDialogButtonBox::Ok)->click();
    QTRY_VERIFY(!dialog);
    QCOMPARE(m_window->chatBgImage, path);
    // Image and colour exclude each other when chosen here, so saving the image clears the colour
    // in the window and stores an empty text for it.
    QVERIFY(!m_window->chatBgColor.isValid());
    QCOMPARE(QSettings().value(u"chatBgImage"_s).toString(), path);
    QCOMPARE(QSettings().value(u"chatBgColor"_s).toString(), QString());
    ChatView* server = A::view(*m_window, u"Server"_s);
    // The light theme is passed because a save applies it. The sheet alone would not prove that
    // the image is found, so the view is also drawn and its middle pixel checked.
    QCOMPARE(server->styleSheet(), ChatBackground::compute(path, QColor(), u"light"_s).sheet);
    const QImage shot = server->grab().toImage();
    QCOMPARE(shot.pixelColor(shot.width() / 2, shot.height() / 2), QColor(Qt::blue));
    QVERIFY(watcher.unexpected().isEmpty());
}

void TestPreferencesDialog::blackIsSavedAndDroppedAtTheNextStart()
{
    QPointer<PreferencesDialog> dialog = openDialog();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    ModalWatcher watcher;
    watcher.onNext([](QWidget* modal) {
        auto* colours = qobject_cast<QColorDialog*>(modal);
        colours->setCurrentColor(Qt::black);
        colours->accept();
    });
    button<QPushButton>(dialog, u"Solid Color..."_s)->click();
    boxButton(dialog, QDialogButtonBox::Ok)->click();
    QTRY_VERIFY(!dialog);
    // Within the running session black is an ordinary colour: it reaches the view's palette and is
    // stored as "#000000".
    QCOMPARE(A::view(*m_window, u"Server"_s)->palette().color(QPalette::Base).name(), u"#000000"_s);
    QCOMPARE(QSettings().value(u"chatBgColor"_s).toString(), u"#000000"_s);

    // The window is started a second time so that it reads the stored black itself. The value
    // written by Ok must outlast the restart, or the checks below would show nothing.
    stopWindow();
    startWindow(true);
    QVERIFY(!m_window->chatBgColor.isValid());
    // Start-up takes stored black for no colour and clears the key's text, as the "black" row of
    // the start-up tests expects.
    QCOMPARE(QSettings().value(u"chatBgColor"_s).toString(), QString());
}

void TestPreferencesDialog::logDirectoryAndTrimmedPath()
{
    QPointer<PreferencesDialog> dialog = openDialog();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    ModalWatcher watcher;
    QString title;
    bool dirsOnly = false;
    watcher.onNext([&](QWidget* modal) {
        auto* files = qobject_cast<QFileDialog*>(modal);
        QVERIFY(files);
        title = files->windowTitle();
        // The chooser is meant for directories, so its option is read while it is open, before a
        // path is typed into it.
        dirsOnly = files->testOption(QFileDialog::ShowDirsOnly);
        choose(files, m_files.path());
    });
    button<QPushButton>(dialog, u"..."_s)->click();
    QCOMPARE(title, u"Select log directory"_s);
    QVERIFY(dirsOnly);
    QLineEdit* path = field<QLineEdit>(dialog, u"Log path:"_s);
    // Apply does not close the dialog, so this line edit can be used through the rest of the test.
    QCOMPARE(path->text(), m_files.path());
    watcher.onNext([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    button<QPushButton>(dialog, u"..."_s)->click();
    // Cancelling the chooser keeps the directory picked before instead of clearing the field.
    QCOMPARE(path->text(), m_files.path());
    boxButton(dialog, QDialogButtonBox::Apply)->click();
    QCOMPARE(QSettings().value(u"logPath"_s).toString(), m_files.path());
}

void TestPreferencesDialog::themeFollowsTheMainWindow_data()
{
    QTest::addColumn<QString>("theme");
    QTest::newRow("light") << u"light"_s;
    QTest::newRow("dark") << u"dark"_s;
}

void TestPreferencesDialog::themeFollowsTheMainWindow()
{
    QFETCH(QString, theme);
    // Applied before the dialog is opened, because the first check is about the sheet that a new
    // dialog starts with.
    m_window->applyTheme(theme);
    QPointer<PreferencesDialog> dialog = openDialog();
    QCOMPARE(dialog->styleSheet(), ThemeManager::preferencesDialogStyleSheet(theme));
    QVERIFY(!dialog->testAttribute(Qt::WA_TranslucentBackground));
    // A save applies "light", and the window follows it.
    boxButton(dialog, QDialogButtonBox::Apply)->click();
    // The same dialog is checked again without being reopened. In the dark row its sheet has to
    // change while it is on screen; in the light row it stays as it was.
    QCOMPARE(dialog->styleSheet(), ThemeManager::preferencesDialogStyleSheet(u"light"_s));
}

// With Qt Widgets in the build this macro creates a QApplication before the tests run, which every
// window and dialog here needs.
QTEST_MAIN(TestPreferencesDialog)
#include "tst_preferencesdialog.moc"
