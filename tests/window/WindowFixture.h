#pragma once

#include "FakeIrcServer.h"
#include "MainWindowTestAccess.h"
#include "SettingsSandbox.h"

#include <QCoreApplication>

#include <memory>

// A fresh main window per test case, with its settings in a store of the
// test's own and a scripted server to connect it to. Test classes inherit it
// and call startWindow() from init() and stopWindow() from cleanup().
class WindowFixture
{
protected:
    WindowFixture()
    {
        QCoreApplication::setApplicationName(QStringLiteral("Velmora"));
        QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    }

    // keepSettings: start from what the test has put in the store.
    void startWindow(bool keepSettings = false)
    {
        if (!keepSettings)
            m_sandbox.clear();
        m_server = std::make_unique<FakeIrcServer>();
        QVERIFY(m_server->listen());
        m_window = std::make_unique<MainWindow>();
        quietSleepInhibitor(*m_window);
        QVERIFY(MainWindowTestAccess::closeStartupDialog(*m_window));
    }

    void stopWindow()
    {
        m_window.reset();
        m_server.reset();
    }

    void connectWindow(MainWindow& window, const QString& nick, int clients = 1)
    {
        IRCConnection* irc = window.connection();
        irc->connectToServer(QStringLiteral("127.0.0.1"), m_server->port(), nick, QStringLiteral("Real"), false);
        QVERIFY(m_server->waitForClient(clients));
        QTRY_VERIFY(irc->isConnected());
    }

    void connectAs(const QString& nick, int clients = 1) { connectWindow(*m_window, nick, clients); }

    SettingsSandbox m_sandbox;
    std::unique_ptr<FakeIrcServer> m_server;
    std::unique_ptr<MainWindow> m_window;
};
