#pragma once

#include <QString>

// One theme's colours, each "#" and six hexadecimal digits.
struct ThemePalette
{
    QString windowBackground;
    QString panelBackground;
    QString textColor;
    QString accent;
    QString accentHover;
    QString inputBackground;
    QString border;
    QString danger;
};

// Colours and style sheets per theme name. Only "dark" (exact, case-sensitive)
// is special; every other name gets the light set.
class ThemeManager
{
public:
    ThemeManager() = delete;

    static ThemePalette palette(const QString& theme);

    static QString globalStyleSheet(const QString& theme);
    static QString dialogStyleSheet(const QString& theme);
    static QString lineEditStyleSheet(const QString& theme);
    static QString buttonStyleSheet(const QString& theme);
    static QString preferencesDialogStyleSheet(const QString& theme);

    // The main window's own tab widget and member list sheets. The tab widget
    // sheet is light only for exactly "light": "glass" and unknown names get
    // the dark one while the rest of the window stays light.
    static QString tabWidgetStyleSheet(const QString& theme);
    static QString userListStyleSheet(const QString& theme);

    // The face that draws every emoji in colour. Named first before a text
    // face, it keeps a few emoji (😀, ❤️) from coming in black from that face.
    static QString colourEmojiFamily() { return QStringLiteral("Noto Color Emoji"); }
};
