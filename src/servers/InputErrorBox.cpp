/*
 * Shows a message in a stack-allocated warning box and blocks in exec() until it is dismissed, so
 * callers carry on once the user has seen it.
 */
#include "InputErrorBox.h"

#include "ThemeManager.h"

#include <QMessageBox>
#include <QPushButton>

void showInputError(QWidget* parent, const QString& message, const QString& theme)
{
    const ThemePalette p = ThemeManager::palette(theme);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Error"), message, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("inputErrorBox"));
    QAbstractButton* ok = box.button(QMessageBox::Ok);
    ok->setObjectName(QStringLiteral("connectButton"));
    // The selectors match by object name, so the name set above must stay "connectButton"; accent
    // and hover colours follow the theme, the pressed colour is fixed.
    ok->setStyleSheet(
        QStringLiteral(
            "QPushButton#connectButton {  background-color: %1; color: white; border: none; border-radius: 6px;  "
            "padding: 8px 16px; font-size: 14px; font-weight: 500;}"
            "QPushButton#connectButton:hover { background-color: %2; }"
            "QPushButton#connectButton:pressed { background-color: #0051AA; }")
            .arg(p.accent, p.accentHover));
    box.exec();
}
