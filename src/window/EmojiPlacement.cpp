/*
 * Picks a side for the picker first and then applies the edge limits to whichever place was
 * chosen, the right and bottom limits last.
 */
#include "EmojiPlacement.h"

// QRect's right() and bottom() are the last pixels inside, which is what
// the edges are measured against.
QPoint emojiPickerPosition(const QRect& buttonGlobal, const QSize& pickerSize, const QRect& available)
{
    const int bx = buttonGlobal.x();
    const int by = buttonGlobal.y();
    const int bw = buttonGlobal.width();
    const int bh = buttonGlobal.height();
    const int sw = pickerSize.width();
    const int sh = pickerSize.height();

    int x = 0;
    int y = 0;
    // A button at x 100, 30 wide, with a picker 300 wide needs 440 to be within the right edge;
    // the picker then opens at 135.
    if (bx + bw + sw + 10 <= available.right()) {
        x = bx + bw + 5;
        y = by - sh / 2;
    } else if (bx - sw - 10 >= available.left()) {
        x = bx - sw - 5;
        y = by - sh / 2;
    } else {
        // With the same sizes this gives -35, which the limits below correct.
        x = bx - (sw - bw) / 2;
        y = by - sh - 5;
        if (y < available.top())
            y = by + bh + 5;
    }

    if (x < available.left())
        x = available.left() + 5;
    if (x + sw > available.right())
        x = available.right() - sw - 5;
    if (y < available.top())
        y = available.top() + 5;
    if (y + sh > available.bottom())
        y = available.bottom() - sh - 5;
    return QPoint(x, y);
}
