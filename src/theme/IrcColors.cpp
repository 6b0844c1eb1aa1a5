/*
 * Holds the palette, whose index is the colour number and so fixes the order of the entries, and
 * picks from it a readable text colour or the entry closest to a given colour.
 */
#include "IrcColors.h"

std::array<QColor, IrcColorCount> initIrcColorPalette()
{
    return {QColor(Qt::white),       QColor(Qt::black),         QColor(QStringLiteral("#000080")),
            QColor(QStringLiteral("#008000")), QColor(QStringLiteral("#FF0000")),
            QColor(QStringLiteral("#800000")), QColor(QStringLiteral("#800080")),
            QColor(QStringLiteral("#FFA500")), QColor(QStringLiteral("#FFFF00")),
            QColor(QStringLiteral("#00FF00")), QColor(QStringLiteral("#008080")),
            QColor(QStringLiteral("#00FFFF")), QColor(QStringLiteral("#0000FF")),
            QColor(QStringLiteral("#FF00FF")), QColor(QStringLiteral("#808080")),
            QColor(QStringLiteral("#C0C0C0"))};
}

const std::array<QColor, IrcColorCount> ircColorPalette = initIrcColorPalette();

// at() throws std::out_of_range for n outside 0..15. Red, number 4, gives 255 * 0.299 = 76.245, so
// 76.
int ircColorLuminance(int n)
{
    const QColor& c = ircColorPalette.at(size_t(n));
    // Summed in this order in double: grey #808080 comes to just under 128.
    const double lum = c.red() * 0.299 + c.green() * 0.587 + c.blue() * 0.114;
    return int(lum);
}

// Red at 76 gets white text, orange at 173 gets black.
int ircContrastingTextColor(int n)
{
    return ircColorLuminance(n) >= 128 ? 1 : 0;
}

int nearestIrcColor(const QColor& color)
{
    int best = 0;
    // Above the largest possible distance, 3 * 255 * 255 = 195075, so entry 0 always replaces it.
    int bestDistance = 1000000;
    for (int n = 0; n < IrcColorCount; ++n) {
        const QColor& p = ircColorPalette.at(size_t(n));
        const int dr = color.red() - p.red();
        const int dg = color.green() - p.green();
        const int db = color.blue() - p.blue();
        const int distance = dr * dr + dg * dg + db * db;
        // #000040 is 4096 away from both black (1) and #000080 (2); the strict test keeps 1.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = n;
        }
    }
    return best;
}
