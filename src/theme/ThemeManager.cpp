/*
 * Builds Qt style sheet text for a theme name by filling templates with colours. A colour comes
 * from palette, from a darkOrLight pair, or stands as a literal in the template, so a palette
 * change reaches only the places that use a placeholder. The methods share no state and return the
 * text without applying it to a widget. preferencesDialogStyleSheet joins four partial sheets, one
 * of them the public buttonStyleSheet.
 */
#include "ThemeManager.h"

// Every template is filled in one pass (multi-argument arg()), so a value can
// never be mistaken for a later placeholder.

namespace {

bool isDark(const QString& theme)
{
    return theme == QLatin1String("dark");
}

// Takes the dark value first, while pick in tabWidgetStyleSheet takes the light one first. The
// text is read as Latin-1, which suits the ASCII colour codes passed here.
QString darkOrLight(const QString& theme, const char* dark, const char* light)
{
    return QLatin1String(isDark(theme) ? dark : light);
}

// Multi-argument arg() gives its first value to the lowest placeholder number present, not to %1.
// This template starts at %2, so %2 is the border, %3 the input background, %4 the accent and %5
// the hover colour. Adding a %1 would shift them all by one and leave %5 unfilled.
QString preferencesFieldsSheet(const QString& theme)
{
    // A selector with an object name outranks the plain type, so prefsSmallEdit is 60px wide
    // despite the 200px minimum for QLineEdit.
    const ThemePalette p = ThemeManager::palette(theme);
    // Fixed white background and dark text: the preferences window stays white in every theme.
    return QStringLiteral(
               "QDialog { background-color: #FFFFFF; }\n"
               "QLabel { color: #333333; font-size: 13px; }\n"
               "QLineEdit { border: 1px solid %2; border-radius: 6px; padding: 6px 12px; font-size: 13px;"
               " background: %3; color: #333333; selection-background-color: %4; min-width: 200px; }\n"
               "QLineEdit:focus { border: 2px solid %4; padding: 5px 11px; }\n"
               "QLineEdit#prefsSmallEdit { min-width: 60px; max-width: 60px; }\n"
               "QComboBox { min-height: 28px; max-height: 28px; }\n"
               "QComboBox#prefsWideCombo { min-width: 200px; }\n"
               "QComboBox#prefsSmallCombo { min-width: 60px; max-width: 60px; }\n"
               "QSpinBox { min-height: 28px; max-height: 28px; }\n"
               "QSpinBox#prefsWideSpin { min-width: 200px; max-width: 200px; }\n"
               "QPushButton#prefsFontButton { border: 1px solid %2; border-radius: 6px; padding: 6px 12px;"
               " font-size: 13px; background: %3; color: #333333; text-align: left; min-width: 200px; }\n"
               "QPushButton#prefsFontButton:hover { background: %5; }\n")
        .arg(p.border, p.inputBackground, p.accent, darkOrLight(theme, "#3E3E3E", "#F0F0F0"));
}

// Only the two hover fills depend on the theme. Text and borders are literals equal to the
// palette's accent and danger, so a change to those must be repeated here.
QString preferencesBackgroundButtonsSheet(const QString& theme)
{
    return QStringLiteral(
               "QPushButton#prefsBgButton { background-color: transparent; color: #007AFF;"
               " border: 1px solid #007AFF; border-radius: 6px; padding: 6px 12px; font-size: 12px; font-weight: 500; }\n"
               "QPushButton#prefsBgButton:hover { background-color: %1; }\n"
               "QPushButton#prefsDeleteButton { background-color: transparent; color: #FF3B30;"
               " border: 1px solid #FF3B30; border-radius: 6px; padding: 6px 12px; font-size: 12px; font-weight: 500; }\n"
               "QPushButton#prefsDeleteButton:hover { background-color: %2; }\n")
        .arg(darkOrLight(theme, "#1E3A5F", "#E5F0FF"), darkOrLight(theme, "#5F1E1E", "#FFE5E5"));
}

// The two templates differ in more than colour: the light one also has a tab margin, a font size
// and close-button rules. A layout change has to be made in both.
QString preferencesTabSheet(const QString& theme)
{
    const ThemePalette p = ThemeManager::palette(theme);
    if (isDark(theme)) {
        return QStringLiteral(
                   "QTabWidget::pane { background-color: %1; border: 1px solid #444; border-radius: 8px; padding: 8px; }\n"
                   "QTabBar::tab { background-color: %2; color: #CCCCCC; padding: 6px 8px 6px 4px; border: 1px solid %3;"
                   " border-bottom: none; border-top-left-radius: 4px; border-top-right-radius: 4px;"
                   " min-width: 80px; max-width: none; }\n"
                   "QTabBar::tab:selected { background-color: #505050; color: #FFFFFF; font-weight: bold; }\n"
                   "QTabBar::tab:hover { background-color: #4A4A4A; }\n")
            .arg(p.windowBackground, p.inputBackground, p.border);
    }
    // The only placeholder is %2, and arg() with one value replaces the lowest number found, so it
    // takes the border colour. The hover rule for selected tabs repeats their normal colours, so
    // the active tab does not change under the pointer.
    return QStringLiteral(
               "QTabWidget::pane { background-color: #FFFFFF; border: 1px solid %2; border-radius: 8px; padding: 8px; }\n"
               "QTabBar::tab { background-color: #F0F0F0; color: #333333; padding: 6px 8px 6px 4px; margin-right: 2px;"
               " border: 1px solid #D1D1D6; border-bottom: 1px solid #D1D1D6; border-top-left-radius: 6px;"
               " border-top-right-radius: 6px; min-width: 80px; max-width: none; font-size: 12px; }\n"
               "QTabBar::tab:selected { background-color: #007AFF; color: #FFFFFF; font-weight: 600;"
               " border: 1px solid #007AFF; border-bottom: 1px solid #007AFF; border-top-left-radius: 6px;"
               " border-top-right-radius: 6px; }\n"
               "QTabBar::tab:hover:!selected { background-color: #E0E0E0; color: #333333; }\n"
               "QTabBar::tab:selected:hover { background-color: #007AFF; color: #FFFFFF; }\n"
               "QTabBar::close-button { subcontrol-position: right; subcontrol-origin: padding; margin-right: 6px;"
               " background: transparent; border-radius: 2px; padding: 2px; width: 12px; height: 12px; }\n"
               "QTabBar::close-button:hover { background: rgba(0,0,0,0.1); }\n"
               "QTabBar::tab:selected QTabBar::close-button:hover { background: rgba(255,255,255,0.25); }\n")
        .arg(p.border);
}

} // namespace

// ThemePalette is filled by position, in the order its members are declared. All of them are
// QStrings, so reordering the struct would still compile and silently swap colours.
ThemePalette ThemeManager::palette(const QString& theme)
{
    if (isDark(theme)) {
        return {QStringLiteral("#2E2E2E"), QStringLiteral("#1E1E1E"), QStringLiteral("#DDDDDD"),
                QStringLiteral("#007AFF"), QStringLiteral("#0062CC"), QStringLiteral("#3E3E3E"),
                QStringLiteral("#555555"), QStringLiteral("#FF3B30")};
    }
    // Accent, accentHover and danger are the same as in the dark set, which lets sheets that hold
    // them as literals serve both themes.
    return {QStringLiteral("#F5F5F7"), QStringLiteral("#F0F0F0"), QStringLiteral("#333333"),
            QStringLiteral("#007AFF"), QStringLiteral("#0062CC"), QStringLiteral("#FFFFFF"),
            QStringLiteral("#D1D1D6"), QStringLiteral("#FF3B30")};
}

// ChatView is matched by its meta-object class name, so renaming that class without changing this
// text would drop its style.
QString ThemeManager::globalStyleSheet(const QString& theme)
{
    const ThemePalette p = palette(theme);
    // Selected rows and menu items use the literal #505050 here, not the accent as in the light
    // sheet.
    if (isDark(theme)) {
        return QStringLiteral(
                   "QMainWindow { background-color: %1; color: %2; }\n"
                   "ChatView { background-color: %3; color: %2; border: none; }\n"
                   "QListWidget { background-color: %3; color: %2; }\n"
                   "QLineEdit { background-color: %4; color: %2; border: 1px solid %5; }\n"
                   "QMenuBar { background-color: %1; color: %2; }\n"
                   "QMenuBar::item:selected { background-color: #505050; }\n"
                   "QMenu { background-color: %1; color: %2; border: 1px solid %5; }\n"
                   "QMenu::item:selected { background-color: #505050; }\n"
                   "QHeaderView::section { background-color: %4; color: %2; padding: 4px; border: 1px solid %5; }\n"
                   "QTreeWidget { background-color: %3; color: %2; alternate-background-color: #252525; }\n"
                   "QTreeWidget::item:hover { background-color: #3A3A3A; }\n"
                   "QTreeWidget::item:selected { background-color: #505050; }\n"
                   "QStatusBar { background-color: %1; color: %2; }\n"
                   "QLabel#topicLabel { color: %2; }\n")
            .arg(p.windowBackground, p.textColor, p.panelBackground, p.inputBackground, p.border);
    }
    // The numbers mean something else than in the dark template: %3 is the accent and %4 the
    // border, so rules cannot be copied across unchanged. Lists and inputs are literal white,
    // which leaves the light panelBackground and inputBackground without effect in this sheet.
    return QStringLiteral(
               "QMainWindow { background-color: %1; color: %2; }\n"
               "ChatView { color: %2; border: none; border-radius: 8px; padding: 4px; }\n"
               "QListWidget { background-color: #FFFFFF; color: %2; border: none; border-radius: 8px; padding: 4px; }\n"
               "QLineEdit { background-color: #FFFFFF; color: %2; border: 1px solid #C6C6C8; border-radius: 8px;"
               " padding: 6px 12px; font-size: 13px; }\n"
               "QLineEdit:focus { border: 2px solid %3; padding: 5px 11px; }\n"
               "QMenuBar { background-color: %1; color: %2; border-bottom: 1px solid %4; }\n"
               "QMenuBar::item:selected { background-color: rgba(0,0,0,0.08); border-radius: 6px; }\n"
               "QMenu { background-color: #FFFFFF; color: %2; border: 1px solid %4; border-radius: 8px; padding: 4px; }\n"
               "QMenu::item:selected { background-color: %3; color: #FFFFFF; border-radius: 4px; }\n"
               "QHeaderView::section { background-color: %1; color: %2; padding: 4px; border: 1px solid %4; }\n"
               "QTreeWidget { background-color: #FFFFFF; color: %2; alternate-background-color: #F9F9FB;"
               " border-radius: 8px; }\n"
               "QTreeWidget::item:hover { background-color: #E8F0FE; }\n"
               "QTreeWidget::item:selected { background-color: %3; color: #FFFFFF; }\n"
               "QStatusBar { background-color: %1; color: %2; border-top: 1px solid %4; }\n"
               "QLabel#topicLabel { color: %2; background: transparent; }\n")
        .arg(p.windowBackground, p.textColor, p.accent, p.border);
}

QString ThemeManager::dialogStyleSheet(const QString& theme)
{
    const ThemePalette p = palette(theme);
    // A focused field's border grows from 1px to 2px while its padding shrinks from 8px and 12px
    // to 7px and 11px. Border plus padding stays at 9px and 13px, so the field keeps its size when
    // it gains focus; change these values together.
    return QStringLiteral(
               "QDialog { background-color: %1; }\n"
               "QLabel { color: %2; font-size: 13px; }\n"
               "QLineEdit { border: 1px solid %3; border-radius: 6px; padding: 8px 12px; font-size: 14px;"
               " background: %4; color: %2; selection-background-color: %5; }\n"
               "QLineEdit:focus { border: 2px solid %5; padding: 7px 11px; }\n"
               "QPushButton#connectButton { background-color: %5; color: white; border: none; padding: 10px 24px;"
               " border-radius: 6px; font-size: 14px; font-weight: 500; }\n"
               "QPushButton#connectButton:hover { background-color: %6; }\n"
               "QPushButton#cancelButton { background-color: transparent; color: %7; border: 1px solid %7;"
               " padding: 10px 24px; border-radius: 6px; font-size: 14px; font-weight: 500; }\n"
               "QPushButton#cancelButton:hover { background-color: %8; }\n"
               "QToolBar { background: %9; border: none; }\n")
        .arg(p.windowBackground, p.textColor, p.border, p.inputBackground, p.accent, p.accentHover, p.danger,
             darkOrLight(theme, "#5F1E1E", "#FFE5E5"), darkOrLight(theme, "#3E3E3E", "#F0F0F0"));
}

// Repeats the QLineEdit rules of dialogStyleSheet on their own, with other numbers: the border is
// %1 here and %3 there. A change to one must be made in both to keep them alike.
QString ThemeManager::lineEditStyleSheet(const QString& theme)
{
    const ThemePalette p = palette(theme);
    return QStringLiteral(
               "QLineEdit { border: 1px solid %1; border-radius: 6px; padding: 8px 12px; font-size: 14px;"
               " background: %2; color: %3; selection-background-color: %4; }"
               "QLineEdit:focus { border: 2px solid %4; padding: 7px 11px; }")
        .arg(p.border, p.inputBackground, p.textColor, p.accent);
}

// Accent, its hover shade and danger are literals here but placeholders in dialogStyleSheet, which
// styles the same two buttons. After a palette change this sheet, and the preferences sheet built
// on it, would keep the old colours.
QString ThemeManager::buttonStyleSheet(const QString& theme)
{
    return QStringLiteral(
               "QPushButton#connectButton { background-color: #007AFF; color: white; border: none;"
               " padding: 10px 24px; border-radius: 6px; font-size: 14px; font-weight: 500; }\n"
               "QPushButton#connectButton:hover { background-color: #0062CC; }\n"
               "QPushButton#cancelButton { background-color: transparent; color: #FF3B30; border: 1px solid #FF3B30;"
               " padding: 10px 24px; border-radius: 6px; font-size: 14px; font-weight: 500; }\n"
               "QPushButton#cancelButton:hover { background-color: %1; }\n")
        .arg(darkOrLight(theme, "#5F1E1E", "#FFE5E5"));
}

// The four parts share no selector, so their order does not matter now. If the same selector were
// added to two parts, the later one would win.
QString ThemeManager::preferencesDialogStyleSheet(const QString& theme)
{
    return preferencesFieldsSheet(theme) + buttonStyleSheet(theme) + preferencesBackgroundButtonsSheet(theme)
        + preferencesTabSheet(theme);
}

QString ThemeManager::tabWidgetStyleSheet(const QString& theme)
{
    // Tested against "light" and not with isDark: for "glass" the tab background is #3A3A3A here,
    // while userListStyleSheet still gives the light border.
    const bool light = theme == QLatin1String("light");
    // Takes the light value first, the reverse of darkOrLight; a swapped pair would compile and
    // invert the themes.
    const auto pick = [light](const char* l, const char* d) { return QLatin1String(light ? l : d); };
    return QStringLiteral(
               "QTabWidget::pane { border: none; padding: 0px; }\n"
               "QTabBar::tab { background-color: %1; padding: 6px 8px 6px 4px; margin-right: 2px;"
               " border: 1px solid %2; border-bottom: none; border-top-left-radius: 6px;"
               " border-top-right-radius: 6px; min-width: 80px; max-width: none; font-size: 12px; }\n"
               "QTabBar::tab:selected { background-color: #007AFF; color: #FFFFFF; font-weight: 600;"
               " border: 1px solid #007AFF; border-bottom: none; border-top-left-radius: 6px;"
               " border-top-right-radius: 6px; }\n"
               "QTabBar::tab:hover:!selected { background-color: %3; color: %4; }\n"
               "QTabBar::tab:selected:hover { background-color: #007AFF; color: #FFFFFF; }\n")
        .arg(pick("#F0F0F0", "#3A3A3A"), pick("#D1D1D6", "#555555"), pick("#E0E0E0", "#4A4A4A"),
             pick("#333333", "#EEEEEE"));
}

// In the dark theme the border equals the palette's #555555, but in the light theme it is #cccccc
// and not the palette's #D1D1D6.
QString ThemeManager::userListStyleSheet(const QString& theme)
{
    return QStringLiteral("QListWidget { border: 1px solid %1; }").arg(darkOrLight(theme, "#555", "#ccc"));
}
