// WHOIS answers: collected per nick, printed as one block at the end reply.
#include "MainWindow.h"

namespace {

// Every line is filled in one pass, so a "%2" inside a nick or a field is
// printed as it stands instead of being filled again.
QStringList whoisBlock(const QString& nick, const MainWindow::WhoInfo& info)
{
    QStringList lines;
    lines << QStringLiteral("*** WHOIS %1: %2@%3 (%4)").arg(nick, info.user, info.host, info.realname);
    if (info.isOperator)
        lines << QStringLiteral("*** %1 is an IRC operator").arg(nick);
    lines << QStringLiteral("*** %1 is using %2 (%3)").arg(nick, info.server, info.serverInfo);
    if (info.idleSeconds >= 0)
        lines << QStringLiteral("*** %1 idle %2s, signed on %3")
                     .arg(nick, QString::number(info.idleSeconds), info.signon);
    if (!info.channels.isEmpty())
        lines << QStringLiteral("*** %1 on channels: %2").arg(nick, info.channels);
    if (!info.awayMessage.isEmpty())
        lines << QStringLiteral("*** %1 is away: %2").arg(nick, info.awayMessage);
    return lines;
}

} // namespace

// A user reply opens a lookup: whatever was kept for the nick before, such
// as an away reply to a message, belongs to no lookup and goes.
void MainWindow::onWhoisUser(const QString& nick, const QString& user, const QString& host, const QString& real)
{
    WhoInfo info;
    info.user = user;
    info.host = host;
    info.realname = real;
    whoisData.insert(nick, info);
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

// The engine's idea of the target is not used: the block goes where the
// last lookup was asked from, and re-opens that tab if it was closed since.
void MainWindow::onWhoisEnd(const QString& /*targetTab*/, const QString& nick)
{
    const QStringList lines = whoisBlock(nick, whoisData.value(nick));
    for (const QString& line : lines)
        appendMessageToTab(whoisTargetTab, line, QString(), false);
    whoisData.remove(nick);
}

void MainWindow::onWhoisAway(const QString& nick, const QString& msg)
{
    whoisData[nick].awayMessage = msg;
}
