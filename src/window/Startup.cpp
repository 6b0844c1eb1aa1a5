/*
 * Gives the application its names, version and style, and the settings a theme when they hold
 * none.
 */
#include "Startup.h"

#include <QApplication>
#include <QSettings>
#include <QStyleFactory>

void setUpApplication(QApplication& app)
{
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setApplicationVersion(QStringLiteral("2.0"));
    QApplication::setOrganizationName(QStringLiteral("Velmora"));
    // The application takes ownership of the style.
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

void ensureThemeStored(QSettings& settings)
{
    if (!settings.contains(QStringLiteral("theme")))
        settings.setValue(QStringLiteral("theme"), QStringLiteral("light"));
}
