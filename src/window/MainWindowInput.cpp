// The input line.
#include "MainWindow.h"

#include "IRCConnection.h"
#include "TabNames.h"

#include <QLineEdit>

void MainWindow::onSendInput()
{
    const QString text = inputLine->text().trimmed();
    inputLine->clear();
    inputDrafts.insert(currentTab, QString());
    if (text.isEmpty() || !irc->isConnected())
        return;

    if (!text.startsWith(u'/')) {
        if (currentTab == TabNames::server()) {
            appendMessageToTab(TabNames::server(), QStringLiteral("Cannot send messages to Server tab."), QString(),
                               false);
            return;
        }
        irc->sendPrivmsg(currentTab, text);
        appendMessageToTab(currentTab, text, irc->currentNick(), false);
        return;
    }
    const QString command = text.mid(1).split(u' ', Qt::SkipEmptyParts).value(0).toLower();
    appendMessageToTab(currentTab, QStringLiteral("Unknown command: ") + command, QString(), false);
}

