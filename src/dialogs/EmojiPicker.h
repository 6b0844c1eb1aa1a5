#pragma once

#include <QDialog>
#include <QString>

// A frameless popup of emoji buttons. A click reports the emoji and closes
// the popup; so does the toolkit when the user clicks outside it, without a
// report. It neither places itself nor deletes itself: the opener moves it,
// sets it to delete on close and shows it.
class EmojiPicker : public QDialog
{
    Q_OBJECT

public:
    EmojiPicker(QWidget* parent, const QString& theme);
    ~EmojiPicker() override;

signals:
    void emojiSelected(const QString& emoji);

private:
    void setupUI();

    QString m_theme;
};
