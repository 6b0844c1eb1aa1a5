#pragma once

#include <QString>

// A channel topic as IRC delivers it, turned into the rich text of the topic
// bar. Nothing here needs a window.
//
// Codes: U+0002 bold, U+001D italic and U+001F underline toggle; U+0003 takes
// a foreground number of one or two digits (clamped to 15) and, only after
// one, a "," with a background number of one or two digits; a comma with no
// digit after it is text, and U+0003 without a number ends the colour. Every
// other character is text, escaped before any markup is built, so nothing the
// server sends is ever read as markup.

// The colour numbers of the open colour span; -1 and -1 while none is open.
struct IrcColorState
{
    IrcColorState() : fg(-1), bg(-1) {}
    int fg;
    int bg;
};

// Appends "</span>" when a span is open and marks it closed.
void closeColorSpan(QString& html, IrcColorState& state);
// Closes the open span, then opens one for (fg, bg), each -1 for none or a
// colour number 0..15, unless both are -1.
// The same number for both gives text in the colour that reads on it.
void openColorSpan(QString& html, IrcColorState& state, int fg, int bg);

// Escaped text with the codes as properly nested tags: a format that ends
// while others opened after it are on closes and reopens those, so each
// character shows what the codes before it leave on.
QString ircFormattingToHtml(const QString& text);
// Wraps http, https and e-mail addresses of escaped text in anchors. An
// address ends where markup begins, and at an escaped quote or angle bracket;
// an escaped "&" stays inside it.
QString linkifyHtml(const QString& html);
// What the topic bar shows for a topic.
QString formatTopicHtml(const QString& topic);
