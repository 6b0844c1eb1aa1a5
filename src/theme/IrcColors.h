#pragma once

#include <QColor>

#include <array>

// The 16 colours an IRC colour code can name, shared by the topic bar, which
// renders the codes, and the topic editor, which writes them.
constexpr int IrcColorCount = 16;

// The formatting codes the topic editor writes and the topic bar renders.
inline constexpr QChar IrcBoldCode(0x02);
inline constexpr QChar IrcColorCode(0x03);
inline constexpr QChar IrcItalicCode(0x1D);
inline constexpr QChar IrcUnderlineCode(0x1F);

std::array<QColor, IrcColorCount> initIrcColorPalette();

// Filled once during static initialisation and never changed.
extern const std::array<QColor, IrcColorCount> ircColorPalette;

// Perceived brightness 0..255 of colour n (0..15), truncated.
int ircColorLuminance(int n);

// The text colour (1 black or 0 white) that reads on colour n.
int ircContrastingTextColor(int n);

// The number of the palette entry nearest to colour; a tie goes to the lower number.
int nearestIrcColor(const QColor& color);
