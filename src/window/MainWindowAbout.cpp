// The About and Help windows.
#include "MainWindow.h"

#include "AboutHelp.h"
#include "ThemeManager.h"

#include <QDialog>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// The rules match by object name, so they style only a button called connectButton, the name
// addOkRow gives. The sheet is set on the button itself, where it outranks the dialog's sheet.
const char OkButtonSheet[] =
    "QPushButton#connectButton {  background-color: #007AFF; color: white; border: none; border-radius: 6px;  "
    "padding: 8px 0px; font-size: 14px; font-weight: 500;}"
    "QPushButton#connectButton:hover { background-color: #0062CC; }"
    "QPushButton#connectButton:pressed { background-color: #0051AA; }";

// A path in Qt's resource system, so the icon is found whatever the working directory.
QString appIcon()
{
    return QStringLiteral(":/icons/app_icon");
}

// Where the family is not installed, Qt picks another face, so label sizes may differ between
// systems.
QFont comicSans(int pointSize, int weight = QFont::Normal)
{
    return QFont(QStringLiteral("Comic Sans MS"), pointSize, weight);
}

// The label is returned without a parent. The caller must add it to a layout installed on a
// dialog, which then owns and deletes it.
QLabel* textLabel(const QString& name, const QString& text, const QFont& font, const QString& style)
{
    auto* label = new QLabel(text);
    label->setObjectName(name);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(style);
    return label;
}

// What both windows share: a title bar with a close button only, a fixed
// size, and a white background that the Help window later swaps for the theme's.
QVBoxLayout* setUpFrame(QDialog& dialog, const QString& title, const QSize& size, const QMargins& margins,
                        int spacing)
{
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    dialog.setWindowTitle(title);
    dialog.setFixedSize(size);
    dialog.setStyleSheet(QStringLiteral("QDialog { background-color: #FFFFFF; }"));
    // Giving the dialog to the constructor installs the layout, so widgets added through the
    // returned pointer become the dialog's children.
    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    return layout;
}

// The centred OK button; it and Escape both accept, as there is nothing to decline.
void addOkRow(QDialog& dialog, QVBoxLayout* layout)
{
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("connectButton"));
    ok->setFixedWidth(88);
    // As the default button, it also answers Enter.
    ok->setDefault(true);
    ok->setStyleSheet(QString::fromLatin1(OkButtonSheet));
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);

    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addStretch();
    layout->addLayout(row);

    // QDialog by itself rejects on Escape; the shortcut takes the key before the dialog sees it.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), &dialog);
    QObject::connect(escape, &QShortcut::activated, &dialog, &QDialog::accept);
}

// The fixed window is shorter than the whole command table: the table
// scrolls, on the window's own background and without a frame of its own.
QScrollArea* scrolled(QWidget* content)
{
    auto* area = new QScrollArea;
    area->setObjectName(QStringLiteral("helpScroll"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Only as tall as the table when it fits, so the stretch below keeps it at the top.
    area->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    area->setWidget(content);
    area->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    return area;
}

} // namespace

void MainWindow::showAboutDialog()
{
    // The dialog lives on the stack and exec() blocks until it closes, after which its children go
    // with it. exec() runs its own event loop, so engine signals still reach the window meanwhile.
    QDialog dialog(this);
    QVBoxLayout* layout = setUpFrame(dialog, QStringLiteral("About Velmora"), QSize(420, 460),
                                     QMargins(30, 30, 30, 20), 16);

    QLabel* icon = AboutHelp::iconLabel(appIcon(), AboutHelp::aboutIcon());
    icon->setObjectName(QStringLiteral("aboutIcon"));
    layout->addWidget(icon);
    layout->addWidget(textLabel(QStringLiteral("aboutName"), QStringLiteral("Velmora"),
                                comicSans(26, QFont::Bold), QStringLiteral("color: #1d1d1f;")));
    layout->addWidget(textLabel(QStringLiteral("aboutVersion"), QStringLiteral("Version 2.0 Saltmarsh"),
                                comicSans(16), QStringLiteral("color: #888888;")));

    // The only link is the project's own address, so it may open the browser.
    auto* description = new QLabel(AboutHelp::descriptionHtml());
    description->setObjectName(QStringLiteral("aboutDescription"));
    description->setTextFormat(Qt::RichText);
    description->setAlignment(Qt::AlignCenter);
    // The fixed width of 420 less margins of 30 on each side leaves 360 pixels, and longer lines
    // wrap there.
    description->setWordWrap(true);
    description->setOpenExternalLinks(true);
    layout->addWidget(description);

    // The stretch takes up the height left over, which keeps the OK row at the bottom; the 6
    // pixels below it remain even when nothing is left over.
    layout->addStretch();
    layout->addSpacing(6);
    addOkRow(dialog, layout);
    dialog.exec();
}

void MainWindow::showHelpDialog()
{
    QDialog dialog(this);
    QVBoxLayout* layout = setUpFrame(dialog, QStringLiteral("Help"), QSize(520, 460), QMargins(25, 25, 25, 20), 12);

    QLabel* icon = AboutHelp::iconLabel(appIcon(), AboutHelp::helpIcon());
    icon->setObjectName(QStringLiteral("helpIcon"));
    layout->addWidget(icon);
    QLabel* title = textLabel(QStringLiteral("helpTitle"), QStringLiteral("Basic IRC commands"),
                              comicSans(18, QFont::Bold), QStringLiteral("color: #1d1d1f; margin-bottom: 8px;"));
    layout->addWidget(title);

    auto* table = new QLabel(AboutHelp::commandTableHtml());
    table->setObjectName(QStringLiteral("helpTable"));
    table->setTextFormat(Qt::RichText);
    table->setWordWrap(true);

    layout->addStretch();
    addOkRow(dialog, layout);

    // Unlike About, Help follows the theme; the button keeps its own sheet.
    dialog.setStyleSheet(ThemeManager::dialogStyleSheet(currentTheme));
    // A scroll area already in the window when the sheet is set makes Qt give
    // every label the sheet's font size, the title's 18 points too; one that
    // joins afterwards leaves the labels' own fonts alone.
    layout->insertWidget(layout->indexOf(title) + 1, scrolled(table));
    dialog.exec();
}
