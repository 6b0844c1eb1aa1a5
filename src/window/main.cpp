/*
 * Sets up the application and its settings, then runs the main window.
 */
#include "MainWindow.h"
#include "Startup.h"

#include <QApplication>
#include <QSettings>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    setUpApplication(app);
    // Finds its store by the names set above, so it comes after them.
    QSettings settings;
    ensureThemeStored(settings);
    MainWindow window;
    window.show();
    return app.exec();
}
