// WHOIS answers.
#include "MainWindow.h"

void MainWindow::onWhoisUser(const QString& nick, const QString& user, const QString& host, const QString& real)
{
    WhoInfo& info = whoisData[nick];
    info.user = user;
    info.host = host;
    info.realname = real;
}

void MainWindow::onWhoisServer(const QString& nick, const QString& server, const QString& serverInfo)
{
    WhoInfo& info = whoisData[nick];
    info.server = server;
    info.serverInfo = serverInfo;
}

void MainWindow::onWhoisOperator(const QString& nick)
{
    whoisData[nick].isOperator = true;
}

void MainWindow::onWhoisIdle(const QString& nick, int idle, const QString& signon)
{
    WhoInfo& info = whoisData[nick];
    info.idleSeconds = idle;
    info.signon = signon;
}

void MainWindow::onWhoisChannels(const QString& nick, const QString& channels)
{
    whoisData[nick].channels = channels;
}

void MainWindow::onWhoisEnd(const QString& /*targetTab*/, const QString& nick)
{
    whoisData.remove(nick);
}

void MainWindow::onWhoisAway(const QString& nick, const QString& msg)
{
    whoisData[nick].awayMessage = msg;
}
