/*
 * Builds the popup's whole widget tree once, while it is constructed, from a fixed table of emoji
 * groups. The theme is stored first, because the set-up reads it to pick the colours of the panel,
 * the titles and the buttons. One running row index is carried through the groups, so titles and
 * buttons share a single grid. After that only the buttons act: a click emits the emoji and then
 * closes the popup.
 */
#include "EmojiPicker.h"

#include "ThemeManager.h"

#include <QApplication>
#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

namespace {

// One titled block of the grid. An empty title gives a block without a heading row.
struct EmojiGroup
{
    QString title;
    QStringList emoji;
};

// Sixteen to a group, so each group fills two rows of eight. The variation
// selectors (U+FE0F) are written out: they ask for the colour form of a
// character that also has a text form, and they are part of what is inserted.
QList<EmojiGroup> emojiGroups()
{
    return {
        {QStringLiteral("Смайлы"),
         {QStringLiteral("😀"), QStringLiteral("😃"), QStringLiteral("😄"), QStringLiteral("😁"),
          QStringLiteral("😅"), QStringLiteral("😂"), QStringLiteral("🤣"), QStringLiteral("😊"),
          QStringLiteral("😇"), QStringLiteral("🙂"), QStringLiteral("😉"), QStringLiteral("😌"),
          QStringLiteral("😍"), QStringLiteral("🥰"), QStringLiteral("😘"), QStringLiteral("😗")}},
        {QStringLiteral("Жесты"),
         {QStringLiteral("👍"), QStringLiteral("👎"), QStringLiteral("👌"), QStringLiteral("\u270C\uFE0F"),
          QStringLiteral("🤞"), QStringLiteral("🤟"), QStringLiteral("🤘"), QStringLiteral("🤙"),
          QStringLiteral("👋"), QStringLiteral("🤚"), QStringLiteral("\U0001F590\uFE0F"), QStringLiteral("✋"),
          QStringLiteral("🖖"), QStringLiteral("👏"), QStringLiteral("🙌"), QStringLiteral("🤝")}},
        {QStringLiteral("Сердца"),
         {QStringLiteral("\u2764\uFE0F"), QStringLiteral("🧡"), QStringLiteral("💛"), QStringLiteral("💚"),
          QStringLiteral("💙"), QStringLiteral("💜"), QStringLiteral("🖤"), QStringLiteral("🤍"),
          QStringLiteral("🤎"), QStringLiteral("💔"), QStringLiteral("\u2763\uFE0F"), QStringLiteral("💕"),
          QStringLiteral("💞"), QStringLiteral("💓"), QStringLiteral("💗"), QStringLiteral("💖")}},
        {QStringLiteral("Эмоции"),
         {QStringLiteral("🔥"), QStringLiteral("⭐"), QStringLiteral("🌟"), QStringLiteral("✨"),
          QStringLiteral("💫"), QStringLiteral("🎉"), QStringLiteral("🎊"), QStringLiteral("🎈"),
          QStringLiteral("💯"), QStringLiteral("✅"), QStringLiteral("❌"), QStringLiteral("💡"),
          QStringLiteral("💤"), QStringLiteral("💢"), QStringLiteral("💣"), QStringLiteral("💥")}},
        {QStringLiteral("Животные"),
         {QStringLiteral("🐶"), QStringLiteral("🐱"), QStringLiteral("🐭"), QStringLiteral("🐹"),
          QStringLiteral("🐰"), QStringLiteral("🦊"), QStringLiteral("🐻"), QStringLiteral("🐼"),
          QStringLiteral("🐨"), QStringLiteral("🐯"), QStringLiteral("🦁"), QStringLiteral("🐮"),
          QStringLiteral("🐷"), QStringLiteral("🐸"), QStringLiteral("🐵"), QStringLiteral("🐔")}},
        {QStringLiteral("Еда"),
         {QStringLiteral("🍎"), QStringLiteral("🍕"), QStringLiteral("🍔"), QStringLiteral("🍟"),
          QStringLiteral("🍩"), QStringLiteral("🍪"), QStringLiteral("🎂"), QStringLiteral("🍰"),
          QStringLiteral("☕"), QStringLiteral("🍵"), QStringLiteral("🍺"), QStringLiteral("🍷"),
          QStringLiteral("🍸"), QStringLiteral("🍹"), QStringLiteral("🧃"), QStringLiteral("🥤")}},
    };
}

// Every emoji in colour; the sheet still sets the size.
QFont emojiFont()
{
    QFont font = QApplication::font();
    // The order is the preference: the colour family is tried first, and the application's own
    // family supplies what that one lacks. It has to be named again here because setFamilies()
    // replaces the whole list.
    font.setFamilies({ThemeManager::colourEmojiFamily(), font.family()});
    return font;
}

constexpr int Columns = 8;

} // namespace

EmojiPicker::EmojiPicker(QWidget* parent, const QString& theme)
    : QDialog(parent, Qt::Popup | Qt::FramelessWindowHint)
    , m_theme(theme)
{
    // The panel inside has rounded corners; without a translucent window the area outside them
    // would be painted as an opaque rectangle.
    setAttribute(Qt::WA_TranslucentBackground);
    // Showing the popup leaves the opener's window active, which goes with the buttons refusing
    // focus further down.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setupUI();
}

EmojiPicker::~EmojiPicker() = default;

void EmojiPicker::setupUI()
{
    // Any name other than these two, an empty one included, falls through to the light colours.
    const bool dark = m_theme == QLatin1String("dark");
    const bool glass = m_theme == QLatin1String("glass");

    auto* container = new QWidget(this);
    // The name ties the sheet to this one widget. A bare declaration would be inherited by the
    // labels and buttons inside, and each would draw the panel's border and background.
    container->setObjectName(QStringLiteral("emojiContainer"));
    if (glass) {
        container->setStyleSheet(QStringLiteral(
            "#emojiContainer { background-color: rgba(255,255,255,0.7); border: 1px solid rgba(255,255,255,0.5);"
            " border-radius: 12px; padding: 8px; }"));
    } else if (dark) {
        container->setStyleSheet(QStringLiteral(
            "#emojiContainer { background-color: rgba(40,40,40,0.95); border: 1px solid rgba(255,255,255,0.1);"
            " border-radius: 12px; padding: 8px; }"));
    } else {
        container->setStyleSheet(QStringLiteral(
            "#emojiContainer { background-color: rgba(255,255,255,0.98); border: 1px solid rgba(0,0,0,0.1);"
            " border-radius: 12px; padding: 8px; }"));
    }

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(container);

    auto* grid = new QGridLayout(container);
    grid->setSpacing(4);
    grid->setContentsMargins(8, 8, 8, 8);

    // The text and hover colours ask only whether the theme is dark, so glass shares the light
    // theme's dark-on-light set.
    const QString titleSheet =
        QStringLiteral("color: %1; font-size: 10px; font-weight: bold; padding: 4px 2px 2px 2px;"
                       " text-transform: uppercase; letter-spacing: 1px;")
            .arg(dark ? QStringLiteral("rgba(255,255,255,0.5)") : QStringLiteral("rgba(0,0,0,0.5)"));
    const QString buttonSheet =
        QStringLiteral("QPushButton { background: transparent; border: none; border-radius: 8px;"
                       " font-size: 20px; padding: 0px; color: %1; }"
                       "QPushButton:hover { background: %2; }"
                       "QPushButton:pressed { background: %3; }")
            .arg(dark ? QStringLiteral("white") : QStringLiteral("black"),
                 dark ? QStringLiteral("rgba(255,255,255,0.15)") : QStringLiteral("rgba(0,0,0,0.08)"),
                 dark ? QStringLiteral("rgba(255,255,255,0.25)") : QStringLiteral("rgba(0,0,0,0.15)"));
    const QFont font = emojiFont();

    // Runs on across the groups. With sixteen emoji to a group, the first title takes row 0 and
    // its buttons rows 1 and 2, so the second title lands on row 3.
    int row = 0;
    for (const EmojiGroup& group : emojiGroups()) {
        if (!group.title.isEmpty()) {
            auto* title = new QLabel(group.title);
            title->setStyleSheet(titleSheet);
            // Spanning all columns keeps a long title from widening the first column. Adding the
            // label to the grid also gives it its parent, the container; the same goes for the
            // buttons.
            grid->addWidget(title, row, 0, 1, Columns);
            ++row;
        }
        int column = 0;
        for (const QString& emoji : group.emoji) {
            auto* button = new QPushButton(emoji);
            button->setToolTip(emoji);
            button->setFixedSize(36, 36);
            button->setCursor(Qt::PointingHandCursor);
            // The focus stays where the emoji goes: a line edit that loses it
            // drops the selection the emoji is to replace.
            button->setFocusPolicy(Qt::NoFocus);
            button->setFont(font);
            button->setStyleSheet(buttonSheet);
            // The emoji is captured by value, since the table it comes from is a temporary that is
            // gone once the loop ends. The signal goes out before close(), so a directly connected
            // receiver has run before the popup starts to go away.
            const auto choose = [this, emoji] {
                emit emojiSelected(emoji);
                close();
            };
            connect(button, &QPushButton::clicked, this, choose);
            grid->addWidget(button, row, column);
            if (++column == Columns) {
                column = 0;
                ++row;
            }
        }
        // A full last row has already moved the index on in the loop. Only a partly filled one
        // needs this step: ten emoji would leave column at 2, and without it the next title would
        // be laid over those two buttons.
        if (column != 0)
            ++row;
    }

    // The width must fit the grid: eight buttons of 36, seven gaps of 4 and two margins of 8 make
    // 332, which lies between these limits. A change to the column count, button size or spacing
    // has to be matched here.
    container->setMinimumWidth(320);
    container->setMaximumWidth(340);
}
