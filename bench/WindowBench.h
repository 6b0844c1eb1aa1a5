#pragma once

#include "IRCConnection.h"
#include "MainWindow.h"
#include "SleepInhibitor.h"
#include "Startup.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QApplication>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

// What the window benchmarks share: settings in a directory of the run's own,
// the main window shown and exposed, and its engine on a loopback server.

class NoSleepBackend : public SleepInhibitorBackend
{
public:
    void acquire(std::function<void(qint64)> done) override { done(1); }
    void release(qint64) override {}
};

inline double msSince(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

inline double median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

inline void printFigure(const QByteArray& name, double value, int decimals = 1)
{
    std::printf("%s: %.*f\n", name.constData(), decimals, value);
    std::fflush(stdout);
}

// Runs the event loop until `done` holds at a moment when no event is
// waiting to be handled.
template<typename Done>
void runUntilIdle(Done done)
{
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    // Wakes a wait that nothing else would end.
    QTimer heartbeat;
    heartbeat.start(20);
    for (;;) {
        if (dispatcher->processEvents(QEventLoop::AllEvents))
            continue;
        if (done())
            return;
        dispatcher->processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// The application (offscreen unless a platform is set) and its main window.
class WindowBench
{
public:
    WindowBench(int& argc, char** argv)
        : m_app((useOffscreenUnlessSet(), argc), argv)
    {
        setUpApplication(m_app);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
        m_window = std::make_unique<MainWindow>();
        m_window->show();
        while (!m_window->windowHandle() || !m_window->windowHandle()->isExposed())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        QApplication::processEvents();
    }

    MainWindow& window() { return *m_window; }

    // Returns once the engine counts as connected; the server's side is pending on `server`.
    void connectTo(QTcpServer& server, const QString& nick)
    {
        server.listen(QHostAddress::LocalHost);
        IRCConnection* irc = m_window->connection();
        irc->setSleepInhibitor(new SleepInhibitor(std::make_unique<NoSleepBackend>()));
        irc->connectToServer(QStringLiteral("127.0.0.1"), server.serverPort(), nick, QStringLiteral("Bench"), false);
        while (!irc->isConnected() || !server.hasPendingConnections())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }

    // Connects and registers as `nick`; returns the server's side of the connection.
    QTcpSocket* registerOn(QTcpServer& server, const QByteArray& nick)
    {
        connectTo(server, QString::fromLatin1(nick));
        IRCConnection* irc = m_window->connection();
        QTcpSocket* peer = server.nextPendingConnection();
        peer->write(":irc.bench 001 " + nick + " :Welcome\r\n");
        runUntilIdle([irc] { return irc->isRegistered(); });
        return peer;
    }

private:
    static void useOffscreenUnlessSet()
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }

    QApplication m_app;
    QTemporaryDir m_settings;
    std::unique_ptr<MainWindow> m_window;
};
