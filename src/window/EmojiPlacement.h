#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where the emoji picker opens beside its button, all in screen coordinates:
// to the right when it fits there with 10 px to spare, else to the left on
// the same terms, else centred above the button (below when above would
// cross the top); beside the button it is centred on the button's top edge.
// A picker that would still cross an edge of `available` is pulled to 5 px
// inside it. `available` is the usable area of the button's own screen.
QPoint emojiPickerPosition(const QRect& buttonGlobal, const QSize& pickerSize, const QRect& available);
