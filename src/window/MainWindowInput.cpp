// The input line: submitted lines, slash commands, and marking away and back.
#include "MainWindow.h"

#include "InputAction.h"
#include "IRCConnection.h"
#include "MyTabWidget.h"
#include "TabNames.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCompleter>
#include <QLineEdit>
#include <QTimer>

// What cannot be carried out stays in the input line, from the first line
// that failed on; nothing is echoed that was not written.
void MainWindow::onSendInput()
{
    // Return in the completion popup reaches the line edit before the
    // completer inserts the row chosen there: that Return only completes.
    const QAbstractItemView* popup = completer->popup();
    if (popup->isVisible() && popup->currentIndex().isValid())
        return;
    const QString typed = inputLine->text();
    inputLine->clear();
    inputDrafts.insert(currentTab, QString());
    if (typed.trimmed().isEmpty())
        return;
    if (!irc->isConnected()) {
        inputLine->setText(typed);
        appendMessageToTab(currentTab, QStringLiteral("*** Not connected: the line was not sent."), QString(), false);
        return;
    }
    const QList<InputAction> actions = InputAction::plan(currentTab, typed);
    for (qsizetype i = 0; i < actions.size(); ++i) {
        if (carryOut(actions.at(i)))
            continue;
        QStringList unsent;
        for (qsizetype j = i; j < actions.size(); ++j)
            unsent.append(actions.at(j).source);
        inputLine->setText(unsent.join(u'\n'));
        return;
    }
}

bool MainWindow::carryOut(const InputAction& action)
{
    using Kind = InputAction::Kind;
    switch (action.kind) {
    case Kind::Send:
        if (!sendLine(action.wireLine))
            return false;
        if (!action.echoTab.isEmpty())
            appendMessageToTab(action.echoTab, action.echoText, irc->currentNick(), false);
        return true;
    case Kind::Refused:
        // The same refusal the engine would give, without the line coming near it.
        onError(IRCConnection::refusedLineError());
        reportNotSent(IRCConnection::refusedLineError());
        return false;
    case Kind::ServerTabText:
        appendMessageToTab(TabNames::server(), QStringLiteral("Cannot send messages to Server tab."), QString(),
                           false);
        return true;
    case Kind::Unknown:
        appendMessageToTab(currentTab, QStringLiteral("Unknown command: ") + action.argument, QString(), false);
        return true;
    case Kind::Nick:
        return changeOwnNick(action);
    case Kind::List:
        return requestChannelList(action);
    case Kind::Away:
        return markAway(action);
    case Kind::Back:
        return markBack(true);
    case Kind::Whois:
        if (!sendLine(action.wireLine))
            return false;
        whoisTargetTab = currentTab;
        return true;
    case Kind::Autojoin:
        setChannelAutojoin(action.argument, !autojoinChannels.contains(action.argument));
        return true;
    }
    return false;
}

// The engine reports a refusal in "Server" itself; the tab the user typed in
// hears of it too.
bool MainWindow::sendLine(const QString& line)
{
    QString error;
    const auto recordError = [&error](const QString& text) { error = text; };
    const QMetaObject::Connection watch = connect(irc, &IRCConnection::errorOccurred, this, recordError);
    const bool sent = irc->sendRaw(line);
    disconnect(watch);
    if (!sent)
        reportNotSent(error);
    return sent;
}

void MainWindow::reportNotSent(const QString& error)
{
    if (currentTab != TabNames::server())
        appendMessageToTab(currentTab, QStringLiteral("*** Not sent: ") + error, QString(), false);
}

// Nothing changes unless the server was told.
bool MainWindow::markAway(const InputAction& away)
{
    if (!sendLine(away.wireLine))
        return false;
    isAway = true;
    awayMessage = away.argument;
    if (awayAction)
        awayAction->setText(QStringLiteral("Unmark Away"));
    appendMessageToTab(TabNames::server(), QStringLiteral("*** You are marked as away (") + awayMessage + u')',
                       QString(), false);
    scheduleAnnouncements(&MainWindow::announceAway);
    refreshOwnState();
    return true;
}

bool MainWindow::markBack(bool announced)
{
    if (!sendLine(InputAction::back().wireLine))
        return false;
    isAway = false;
    awayMessage.clear();
    if (awayAction)
        awayAction->setText(QStringLiteral("Marked Away..."));
    appendMessageToTab(TabNames::server(), QStringLiteral("*** You are back"), QString(), false);
    if (announced)
        scheduleAnnouncements(&MainWindow::announceBack);
    refreshOwnState();
    return true;
}

// One timer per tab, in name order; a tab closed before its turn is skipped.
void MainWindow::scheduleAnnouncements(void (MainWindow::*announce)(const QString&))
{
    for (auto it = tabs.cbegin(); it != tabs.cend(); ++it) {
        const QString tab = it.key();
        if (tab == TabNames::server() || tab == TabNames::list())
            continue;
        QTimer::singleShot(0, this, [this, announce, tab] {
            if (tabs.contains(tab))
                (this->*announce)(tab);
        });
    }
}

void MainWindow::announceAway(const QString& tab)
{
    appendMessageToTab(tab, QStringLiteral("is away (%1)").arg(awayMessage), irc->currentNick(), true);
}

void MainWindow::announceBack(const QString& tab)
{
    appendMessageToTab(tab, QStringLiteral("is back"), irc->currentNick(), true);
}

void MainWindow::refreshOwnState()
{
    updateStatusBar();
    updateOwnUserAppearance();
}

// A nick change while away ends the away state first, without telling every tab.
bool MainWindow::changeOwnNick(const InputAction& nick)
{
    if (isAway && !markBack(false))
        return false;
    if (!sendLine(nick.wireLine))
        return false;
    pendingNick = nick.argument;
    return true;
}

// Until the server confirms or refuses, lines from the nick asked for count as the user's own.
void MainWindow::onNickChangeRefused(const QString& /*nick*/)
{
    pendingNick.clear();
    updateOwnUserAppearance();
}

bool MainWindow::requestChannelList(const InputAction& list)
{
    if (!irc->isRegistered()) {
        appendMessageToTab(TabNames::server(),
                           QStringLiteral("*** Please wait for registration to complete before using /list."),
                           QString(), false);
        return true;
    }
    showListTabForListing();
    return sendLine(list.wireLine);
}

