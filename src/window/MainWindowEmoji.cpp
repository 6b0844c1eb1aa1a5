// The emoji button beside the input line.
#include "MainWindow.h"

#include "EmojiPicker.h"
#include "EmojiPlacement.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

// A fresh picker per press; it deletes itself once closed. It opens on the
// screen the button is on, which need not be the primary one.
void MainWindow::toggleEmojiPicker()
{
    auto* picker = new EmojiPicker(this, currentTheme);
    const QRect button(emojiButton->mapToGlobal(QPoint(0, 0)), emojiButton->size());
    const QScreen* screen = QGuiApplication::screenAt(button.center());
    if (!screen)
        screen = emojiButton->screen();
    picker->adjustSize();
    picker->move(emojiPickerPosition(button, picker->sizeHint(), screen->availableGeometry()));
    connect(picker, &EmojiPicker::emojiSelected, this, &MainWindow::insertEmoji);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->show();
}

void MainWindow::insertEmoji(const QString& emoji)
{
    inputLine->insert(emoji);
    inputLine->setFocus();
}
