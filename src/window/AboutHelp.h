#pragma once

#include <QString>

class QLabel;

// What the About and Help windows show, built without a window.
namespace AboutHelp {

// The About window's description: one centred paragraph ending in a link to
// the project's home page. Every text in it is the program's own.
QString descriptionHtml();

// The Help window's command table: a header row and one row per command.
QString commandTableHtml();

// The program's icon at a square size, or a text in its place when the
// image cannot be loaded.
struct IconLook
{
    int side = 0;
    QString fallbackText;
    QString fallbackStyle;
};
IconLook aboutIcon();
IconLook helpIcon();

// A centred label showing the image at the resource path, scaled smoothly to
// the look's side keeping its aspect ratio, or the look's fallback text.
// The caller owns the label (normally by adding it to a layout).
QLabel* iconLabel(const QString& resource, const IconLook& look);

} // namespace AboutHelp
