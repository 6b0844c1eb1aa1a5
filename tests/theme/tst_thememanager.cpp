/*
 * Tests the style sheets that ThemeManager builds for each theme, from the text down to the
 * painted pixels. The palette rows fix the eight base colours, the declaration rows look up single
 * properties in a sheet, and a sweep over the sheets checks that they are well formed. The last
 * two tests apply sheets to real widgets and sample the rendered image, since a sheet can hold the
 * right text and still not take effect. Data rows name a sheet by a short string, which one helper
 * turns into the matching ThemeManager call.
 */
#include "ThemeManager.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

namespace {

// The sweep in placeholdersAllFilled_data() goes through this list. A name added here also needs a
// branch in sheet(), which aborts on one it does not know.
const QStringList sheetNames = {
    QStringLiteral("global"), QStringLiteral("dialog"), QStringLiteral("lineEdit"), QStringLiteral("button"),
    QStringLiteral("preferences"), QStringLiteral("tabWidget"), QStringLiteral("userList"),
};

QString sheet(const QString& name, const QString& theme)
{
    if (name == QLatin1String("global"))
        return ThemeManager::globalStyleSheet(theme);
    if (name == QLatin1String("dialog"))
        return ThemeManager::dialogStyleSheet(theme);
    if (name == QLatin1String("lineEdit"))
        return ThemeManager::lineEditStyleSheet(theme);
    if (name == QLatin1String("button"))
        return ThemeManager::buttonStyleSheet(theme);
    if (name == QLatin1String("preferences"))
        return ThemeManager::preferencesDialogStyleSheet(theme);
    if (name == QLatin1String("tabWidget"))
        return ThemeManager::tabWidgetStyleSheet(theme);
    if (name == QLatin1String("userList"))
        return ThemeManager::userListStyleSheet(theme);
    // qFatal() does not return, so no value is needed here; a misspelt name in a data row ends the
    // whole run instead of failing one row.
    qFatal("unknown sheet");
}

// The value of `property` in the last rule whose selector is exactly `selector`,
// or a null string; whitespace in the sheet does not matter.
QString declaration(const QString& styleSheet, const QString& selector, const QString& property)
{
    // Takes the text before a brace as the selector and the text up to the closing brace as the
    // body. Neither part may contain braces, so nested blocks are not understood.
    static const QRegularExpression rule(QStringLiteral("([^{}]+)\\{([^{}]*)\\}"));
    QString value;
    for (auto it = rule.globalMatch(styleSheet); it.hasNext();) {
        const auto m = it.next();
        // The whole selector is compared after its whitespace is collapsed. A rule for "QLineEdit,
        // QTextEdit" is therefore not found by asking for "QLineEdit", and "QLineEdit:focus" is a
        // different selector too.
        if (m.captured(1).simplified() != selector)
            continue;
        const QStringList decls = m.captured(2).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (const QString& d : decls) {
            // The first colon parts name from value: " border: 1px solid #555555" gives the
            // property "border" and the value "1px solid #555555". A piece without a colon, such
            // as the whitespace after the last semicolon, is skipped.
            const int colon = d.indexOf(QLatin1Char(':'));
            // A later match overwrites an earlier one, both within a rule and between rules, just
            // as the later of two equal rules wins in a style sheet.
            if (colon > 0 && d.left(colon).trimmed() == property)
                value = d.mid(colon + 1).simplified();
        }
    }
    return value;
}

// grab() renders the widget without showing it, so no window has to appear. The middle of the
// picture is clear of borders, which leaves the plain background as long as the widget has no
// children there.
QColor centrePixel(QWidget& w)
{
    const QImage img = w.grab().toImage();
    return img.pixelColor(img.width() / 2, img.height() / 2);
}

} // namespace

// Qt Test runs initTestCase() once before the rest and pairs each test slot with the slot of the
// same name ending in _data, calling the test once per row.
class TestThemeManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void palette_data();
    void palette();
    void declarations_data();
    void declarations();
    void placeholdersAllFilled_data();
    void placeholdersAllFilled();
    void appliedBackground_data();
    void appliedBackground();
    void appliedLineEdit_data();
    void appliedLineEdit();
};

void TestThemeManager::initTestCase()
{
    // A fixed style keeps the platform's native one from affecting the pixels that the rendering
    // tests compare.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

void TestThemeManager::palette_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QStringList>("expected");
    // The order of these eight colours must match the order in which palette() lists the members
    // of ThemePalette. The light list below uses the same order.
    const QStringList dark = {QStringLiteral("#2E2E2E"), QStringLiteral("#1E1E1E"), QStringLiteral("#DDDDDD"),
                              QStringLiteral("#007AFF"), QStringLiteral("#0062CC"), QStringLiteral("#3E3E3E"),
                              QStringLiteral("#555555"), QStringLiteral("#FF3B30")};
    const QStringList light = {QStringLiteral("#F5F5F7"), QStringLiteral("#F0F0F0"), QStringLiteral("#333333"),
                               QStringLiteral("#007AFF"), QStringLiteral("#0062CC"), QStringLiteral("#FFFFFF"),
                               QStringLiteral("#D1D1D6"), QStringLiteral("#FF3B30")};
    QTest::newRow("dark") << QStringLiteral("dark") << dark;
    QTest::newRow("light") << QStringLiteral("light") << light;
    // Only the exact name "dark" gives the dark palette in these rows; "glass", an empty name and
    // "Dark" with a capital are all expected to give the light one.
    QTest::newRow("glass") << QStringLiteral("glass") << light;
    QTest::newRow("empty") << QString() << light;
    QTest::newRow("case matters") << QStringLiteral("Dark") << light;
}

void TestThemeManager::palette()
{
    QFETCH(QString, theme);
    QFETCH(QStringList, expected);
    const ThemePalette p = ThemeManager::palette(theme);
    const QStringList actual = {p.windowBackground, p.panelBackground, p.textColor, p.accent,
                                p.accentHover,      p.inputBackground, p.border,    p.danger};
    // The colours are compared as text, so "#007aff" would not equal "#007AFF" although both name
    // the same colour.
    QCOMPARE(actual, expected);
}

void TestThemeManager::declarations_data()
{
    QTest::addColumn<QString>("sheetName");
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("selector");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("expected");

    // Builds the row's tag from its first four arguments, for example "global/dark: QLineEdit
    // border", so a failure names the sheet, theme, selector and property at once.
    const auto row = [](const char* sheetName, const char* theme, const char* selector, const char* property,
                        const char* expected) {
        QTest::addRow("%s/%s: %s %s", sheetName, theme, selector, property)
            << QString::fromLatin1(sheetName) << QString::fromLatin1(theme) << QString::fromLatin1(selector)
            << QString::fromLatin1(property) << QString::fromLatin1(expected);
    };

    row("global", "light", "QMainWindow", "background-color", "#F5F5F7");
    row("global", "light", "QMainWindow", "color", "#333333");
    row("global", "light", "QLineEdit:focus", "border", "2px solid #007AFF");
    row("global", "light", "QMenuBar", "border-bottom", "1px solid #D1D1D6");
    row("global", "light", "QMenu", "border", "1px solid #D1D1D6");
    row("global", "light", "QHeaderView::section", "border", "1px solid #D1D1D6");
    row("global", "light", "QTreeWidget::item:selected", "background-color", "#007AFF");
    row("global", "light", "QStatusBar", "border-top", "1px solid #D1D1D6");
    // The global sheet treats "glass" as light, in line with the palette.
    row("global", "glass", "QMainWindow", "background-color", "#F5F5F7");
    row("global", "dark", "QMainWindow", "background-color", "#2E2E2E");
    row("global", "dark", "ChatView", "background-color", "#1E1E1E");
    row("global", "dark", "QLineEdit", "background-color", "#3E3E3E");
    row("global", "dark", "QLineEdit", "border", "1px solid #555555");
    row("global", "dark", "QHeaderView::section", "background-color", "#3E3E3E");
    row("global", "dark", "QLabel#topicLabel", "color", "#DDDDDD");

    // The dialog sheet mostly repeats palette colours. The hover fill of the cancel button is an
    // exception: #FFE5E5 in light and #5F1E1E in dark are not among the eight.
    row("dialog", "light", "QDialog", "background-color", "#F5F5F7");
    row("dialog", "light", "QLineEdit", "background", "#FFFFFF");
    row("dialog", "light", "QLineEdit", "selection-background-color", "#007AFF");
    row("dialog", "light", "QPushButton#connectButton:hover", "background-color", "#0062CC");
    row("dialog", "light", "QPushButton#cancelButton", "border", "1px solid #FF3B30");
    row("dialog", "light", "QPushButton#cancelButton:hover", "background-color", "#FFE5E5");
    row("dialog", "light", "QToolBar", "background", "#F0F0F0");
    row("dialog", "dark", "QDialog", "background-color", "#2E2E2E");
    row("dialog", "dark", "QLabel", "color", "#DDDDDD");
    row("dialog", "dark", "QLineEdit", "border", "1px solid #555555");
    row("dialog", "dark", "QPushButton#cancelButton:hover", "background-color", "#5F1E1E");
    // The toolbar does not use the same palette member in both themes: light has the panel colour
    // #F0F0F0, but dark has the input colour #3E3E3E and not the panel's #1E1E1E.
    row("dialog", "dark", "QToolBar", "background", "#3E3E3E");

    // The line edit sheet takes its border, fill and text from the palette; focus changes the
    // border to two pixels in the accent colour.
    row("lineEdit", "light", "QLineEdit", "border", "1px solid #D1D1D6");
    row("lineEdit", "light", "QLineEdit", "background", "#FFFFFF");
    row("lineEdit", "light", "QLineEdit", "color", "#333333");
    row("lineEdit", "light", "QLineEdit:focus", "border", "2px solid #007AFF");
    row("lineEdit", "dark", "QLineEdit", "background", "#3E3E3E");
    row("lineEdit", "dark", "QLineEdit", "color", "#DDDDDD");

    // The cancel button's hover colours here are the same as in the dialog sheet, so a change to
    // one has to be made to both.
    row("button", "light", "QPushButton#cancelButton:hover", "background-color", "#FFE5E5");
    row("button", "dark", "QPushButton#cancelButton:hover", "background-color", "#5F1E1E");
    row("button", "dark", "QPushButton#connectButton", "background-color", "#007AFF");

    // In the preferences sheet the dialog is white, not the light window colour #F5F5F7 that the
    // dialog sheet uses.
    row("preferences", "light", "QDialog", "background-color", "#FFFFFF");
    row("preferences", "light", "QLabel", "color", "#333333");
    row("preferences", "light", "QLineEdit", "border", "1px solid #D1D1D6");
    row("preferences", "light", "QLineEdit:focus", "border", "2px solid #007AFF");
    row("preferences", "light", "QPushButton#prefsFontButton:hover", "background", "#F0F0F0");
    row("preferences", "light", "QPushButton#cancelButton:hover", "background-color", "#FFE5E5");
    row("preferences", "light", "QPushButton#prefsBgButton:hover", "background-color", "#E5F0FF");
    row("preferences", "light", "QPushButton#prefsDeleteButton:hover", "background-color", "#FFE5E5");
    row("preferences", "light", "QTabWidget::pane", "border", "1px solid #D1D1D6");
    row("preferences", "light", "QTabBar::tab:selected", "background-color", "#007AFF");
    row("preferences", "light", "QTabBar::tab:selected", "color", "#FFFFFF");
    // In the dark theme the preferences dialog stays white with dark label text, while its inputs,
    // buttons and tabs do turn dark. The rows below fix this mixture, so making the dialog dark
    // would fail them.
    row("preferences", "dark", "QDialog", "background-color", "#FFFFFF");
    row("preferences", "dark", "QLabel", "color", "#333333");
    row("preferences", "dark", "QLineEdit", "background", "#3E3E3E");
    row("preferences", "dark", "QPushButton#prefsFontButton", "border", "1px solid #555555");
    // The font button's hover fill follows the same split as the toolbar: panel colour in light,
    // input colour in dark.
    row("preferences", "dark", "QPushButton#prefsFontButton:hover", "background", "#3E3E3E");
    row("preferences", "dark", "QPushButton#cancelButton:hover", "background-color", "#5F1E1E");
    row("preferences", "dark", "QPushButton#prefsBgButton:hover", "background-color", "#1E3A5F");
    row("preferences", "dark", "QPushButton#prefsDeleteButton:hover", "background-color", "#5F1E1E");
    row("preferences", "dark", "QTabWidget::pane", "background-color", "#2E2E2E");
    row("preferences", "dark", "QTabBar::tab", "background-color", "#3E3E3E");
    row("preferences", "dark", "QTabBar::tab", "border", "1px solid #555555");

    row("tabWidget", "light", "QTabBar::tab", "background-color", "#F0F0F0");
    row("tabWidget", "light", "QTabBar::tab", "border", "1px solid #D1D1D6");
    row("tabWidget", "light", "QTabBar::tab:hover:!selected", "color", "#333333");
    // The dark tab colours, #3A3A3A at rest and #4A4A4A with #EEEEEE text on hover, are the
    // sheet's own and not from the palette.
    row("tabWidget", "dark", "QTabBar::tab", "background-color", "#3A3A3A");
    row("tabWidget", "dark", "QTabBar::tab:hover:!selected", "background-color", "#4A4A4A");
    row("tabWidget", "dark", "QTabBar::tab:hover:!selected", "color", "#EEEEEE");
    // Here "glass" goes with dark, unlike in the global and user list sheets, so the theme name
    // cannot be mapped to light once for all the sheets.
    row("tabWidget", "glass", "QTabBar::tab", "background-color", "#3A3A3A");

    // These borders are written in the short three-digit form. The comparison is by text, so
    // "#cccccc" would fail although it is the same colour.
    row("userList", "light", "QListWidget", "border", "1px solid #ccc");
    row("userList", "dark", "QListWidget", "border", "1px solid #555");
    row("userList", "glass", "QListWidget", "border", "1px solid #ccc");
}

void TestThemeManager::declarations()
{
    QFETCH(QString, sheetName);
    QFETCH(QString, theme);
    QFETCH(QString, selector);
    QFETCH(QString, property);
    QFETCH(QString, expected);
    // A missing rule or property comes back as a null string, which differs from the non-empty
    // values in the rows, so it fails here too.
    QCOMPARE(declaration(sheet(sheetName, theme), selector, property), expected);
}

void TestThemeManager::placeholdersAllFilled_data()
{
    QTest::addColumn<QString>("sheetName");
    QTest::addColumn<QString>("theme");
    // Seven sheets times three themes give 21 rows.
    for (const QString& name : sheetNames) {
        for (const char* theme : {"light", "dark", "glass"})
            QTest::addRow("%s/%s", qPrintable(name), theme) << name << QString::fromLatin1(theme);
    }
}

void TestThemeManager::placeholdersAllFilled()
{
    QFETCH(QString, sheetName);
    QFETCH(QString, theme);
    const QString s = sheet(sheetName, theme);
    // An empty sheet would pass the checks below without testing anything.
    QVERIFY(!s.isEmpty());
    // Finds a numbered placeholder such as "%1" that QString::arg() was given no value for. A
    // percentage is not caught unless a digit follows its percent sign.
    static const QRegularExpression leftover(QStringLiteral("%\\d"));
    QVERIFY2(!s.contains(leftover), qPrintable(s));
    // Equal counts come first because the pattern below only sees complete brace pairs and would
    // pass over a body that is never closed.
    QCOMPARE(s.count(QLatin1Char('{')), s.count(QLatin1Char('}')));
    // Inside declarations a "#" only starts a colour of three or six hex digits.
    static const QRegularExpression body(QStringLiteral("\\{([^{}]*)\\}"));
    // The word boundary after the digits rejects wrong lengths: "#F5F5F7" and "#ccc" pass, but
    // "#3333" fails, as its first three digits are followed by another. A doubled "##333" fails at
    // its first sign. Selectors such as "QLabel#topicLabel" stand outside the braces and are not
    // looked at.
    static const QRegularExpression badColour(QStringLiteral("#(?![0-9A-Fa-f]{6}\\b|[0-9A-Fa-f]{3}\\b)"));
    for (auto it = body.globalMatch(s); it.hasNext();) {
        const QString declarations = it.next().captured(1);
        QVERIFY2(!declarations.contains(badColour), qPrintable(declarations));
    }
}

void TestThemeManager::appliedBackground_data()
{
    QTest::addColumn<QString>("sheetName");
    QTest::addColumn<QString>("theme");
    // Chooses the widget class to build: the global sheet is tested on a QMainWindow, for which it
    // has a background rule, and the other two on a QDialog.
    QTest::addColumn<bool>("mainWindow");
    QTest::addColumn<QColor>("background");
    QTest::newRow("global light") << QStringLiteral("global") << QStringLiteral("light") << true
                                  << QColor(0xF5, 0xF5, 0xF7);
    QTest::newRow("global dark") << QStringLiteral("global") << QStringLiteral("dark") << true
                                 << QColor(0x2E, 0x2E, 0x2E);
    QTest::newRow("dialog light") << QStringLiteral("dialog") << QStringLiteral("light") << false
                                  << QColor(0xF5, 0xF5, 0xF7);
    QTest::newRow("dialog dark") << QStringLiteral("dialog") << QStringLiteral("dark") << false
                                 << QColor(0x2E, 0x2E, 0x2E);
    QTest::newRow("preferences light") << QStringLiteral("preferences") << QStringLiteral("light") << false
                                       << QColor(Qt::white);
    // The rendered counterpart of the dark preferences rows in declarations_data().
    QTest::newRow("preferences dark stays white") << QStringLiteral("preferences") << QStringLiteral("dark")
                                                  << false << QColor(Qt::white);
}

void TestThemeManager::appliedBackground()
{
    QFETCH(QString, sheetName);
    QFETCH(QString, theme);
    QFETCH(bool, mainWindow);
    QFETCH(QColor, background);

    // Qt only logs a warning when it cannot parse a sheet and then carries on without it. This
    // turns the warning into a failure, and it has to be set before the sheet is applied.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("Could not parse")));
    std::unique_ptr<QWidget> w;
    if (mainWindow)
        w = std::make_unique<QMainWindow>();
    else
        w = std::make_unique<QDialog>();
    // Gives the grab a known size; the sampled point is (100, 60) at a device pixel ratio of 1.
    w->resize(200, 120);
    w->setStyleSheet(sheet(sheetName, theme));
    QCOMPARE(centrePixel(*w), background);
}

void TestThemeManager::appliedLineEdit_data()
{
    QTest::addColumn<QString>("sheetName");
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QColor>("base");
    QTest::newRow("lineEdit light") << QStringLiteral("lineEdit") << QStringLiteral("light") << QColor(Qt::white);
    QTest::newRow("lineEdit dark") << QStringLiteral("lineEdit") << QStringLiteral("dark") << QColor(0x3E, 0x3E, 0x3E);
    QTest::newRow("dialog dark") << QStringLiteral("dialog") << QStringLiteral("dark") << QColor(0x3E, 0x3E, 0x3E);
    // The input is dark even though the preferences dialog around it stays white.
    QTest::newRow("preferences dark") << QStringLiteral("preferences") << QStringLiteral("dark")
                                      << QColor(0x3E, 0x3E, 0x3E);
}

void TestThemeManager::appliedLineEdit()
{
    QFETCH(QString, sheetName);
    QFETCH(QString, theme);
    QFETCH(QColor, base);

    // Set before the sheet is applied, as in appliedBackground(), so that a parsing failure is
    // reported for what it is and not as a wrong pixel.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("Could not parse")));
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* edit = new QLineEdit(&dialog);
    layout->addWidget(edit);
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setObjectName(QStringLiteral("connectButton"));
    layout->addWidget(ok);
    dialog.resize(300, 120);
    // The sheet is set on the dialog, not on the line edit, so the test also covers the rules
    // reaching a child widget.
    dialog.setStyleSheet(sheet(sheetName, theme));
    // The dialog is never shown, so the work that showing it would trigger is done by hand: this
    // applies the style, and activating the layout gives the line edit its final size before it is
    // grabbed.
    dialog.ensurePolished();
    layout->activate();
    // Sample the line edit's corner area, clear of its text and rounded border.
    const QImage img = edit->grab().toImage();
    // Measured from the right edge, so the point stays inside the field whatever width the layout
    // gives it.
    QCOMPARE(img.pixelColor(img.width() - 20, img.height() / 2), base);
}

// Creates the application object that the widgets and the style sheets need, before any test slot
// runs.
QTEST_MAIN(TestThemeManager)
#include "tst_thememanager.moc"
