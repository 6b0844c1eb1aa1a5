// The window's side of the connection's life.
#include "MainWindow.h"

#include "ConnectDialog.h"
#include "IRCConnection.h"
#include "ServerCatalogue.h"
#include "ServerSettings.h"
#include "TabNames.h"

#include <QAction>
#include <QListWidget>
#include <QLoggingCategory>
#include <QSettings>
#include <QTimer>

Q_DECLARE_LOGGING_CATEGORY(lcWindow)

namespace {

void toServerTab(MainWindow* window, const QString& text)
{
    window->appendMessageToTab(TabNames::server(), text, QString(), false);
}

// A numeric reply: ":prefix NNN ...", at least four characters after the first space.
bool isNumericReply(const QString& line)
{
    if (line.size() <= 4 || line.at(0) != u':' || line.at(1) == u' ')
        return false;
    const qsizetype space = line.indexOf(u' ');
    if (space < 0 || line.size() - space - 1 < 4)
        return false;
    bool ok = false;
    line.mid(space + 1, 3).toInt(&ok, 10);
    return ok;
}

} // namespace

void MainWindow::setupConnectionControl()
{
    m_reconnectTimer = new QTimer(this);
    m_reconnectTimer->setSingleShot(true);
    m_reconnectTimer->setInterval(1000);
    connect(m_reconnectTimer, &QTimer::timeout, this, &MainWindow::reconnectToServer);
}

void MainWindow::showConnectDialog()
{
    // The dialog lists what is stored: bring the server in use up to date first.
    if (irc->isConnected() && !currentServerId.isEmpty()) {
        ServerConfig config = irc->serverConfig();
        config.autojoin = autojoinChannels;
        irc->setServerConfig(config);
        saveCurrentServerConfig();
    }
    auto* dialog = new ConnectDialog(this); // deletes itself when closed
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setCurrentTheme(currentTheme);
    connect(dialog, &QDialog::accepted, this, [this, dialog] { connectFromDialog(dialog); });
    // The dialog may edit or delete the server in use: a later save
    // (Disconnect, Reconnect, an autojoin change) must build on what the user
    // stored there, not write the record from before back over it.
    connect(dialog, &ConnectDialog::serverStored, this, &MainWindow::followStoredServer);
    connect(dialog, &ConnectDialog::serverRemoved, this, &MainWindow::forgetRemovedServer);
    dialog->show();
}

void MainWindow::connectFromDialog(const ConnectDialog* dialog)
{
    // A reconnect still waiting would replace the connection chosen here.
    m_reconnectTimer->stop();
    const ServerConfig config = dialog->activeServerConfig();
    const QString host = dialog->server();
    const int port = dialog->port();
    autojoinChannels = config.autojoin;
    irc->setServerConfig(config);
    irc->connectToServer(host, quint16(port), config.nickname, config.realName, config.ssl);
    currentServerId = QStringLiteral("%1_%2").arg(host, QString::number(port));
    saveCurrentServerConfig();
}

// Whatever the state of the link: a disconnected window saves too.
void MainWindow::followStoredServer(const QString& id, const ServerConfig& config)
{
    if (id.isEmpty() || id != currentServerId)
        return;
    autojoinChannels = config.autojoin;
    irc->setServerConfig(config);
}

// Deleted: nothing is saved for it again, so it cannot come back.
void MainWindow::forgetRemovedServer(const QString& id)
{
    if (!id.isEmpty() && id == currentServerId)
        currentServerId.clear();
}

void MainWindow::saveCurrentServerConfig()
{
    if (currentServerId.isEmpty()) {
        qCWarning(lcWindow) << "saveCurrentServerConfig: currentServerId is empty";
        return;
    }
    QSettings settings;
    ServerSettings::writeGroup(settings, currentServerId, irc->serverConfig());
}

void MainWindow::setChannelAutojoin(const QString& channel, bool enabled)
{
    const QString name = channel.startsWith(u'#') ? channel : u'#' + channel;
    if (enabled) {
        if (!autojoinChannels.contains(name))
            autojoinChannels.append(name);
    } else {
        autojoinChannels.removeAll(name);
    }
    ServerConfig config = irc->serverConfig();
    config.autojoin = autojoinChannels;
    irc->setServerConfig(config);
    saveCurrentServerConfig();
    toServerTab(this, (enabled ? QStringLiteral("*** Added %1 to autojoin list")
                               : QStringLiteral("*** Removed %1 from autojoin list"))
                          .arg(name));
}

void MainWindow::onConnected()
{
    toServerTab(this, QStringLiteral("*** Connected to server."));
    updateStatusBar();
}

void MainWindow::onRegistered()
{
    // The welcome names the nick the server settled on.
    updateStatusBar();
    if (!currentServerId.isEmpty()) {
        QSettings settings;
        const QStringList stored = ServerSettings::readAutojoin(settings, currentServerId);
        if (!stored.isEmpty()) {
            autojoinChannels = stored;
            ServerConfig config = irc->serverConfig();
            config.autojoin = autojoinChannels;
            irc->setServerConfig(config);
        }
    }
    // A stored list may have been edited by hand: names IRC cannot carry are skipped.
    const QStringList joinable = ServerCatalogue::usableChannels(autojoinChannels);
    for (const QString& channel : joinable) {
        if (!channel.startsWith(u'#'))
            continue;
        irc->joinChannel(channel);
        toServerTab(this, QStringLiteral("*** Autojoining %1").arg(channel));
    }
}

void MainWindow::onDisconnected()
{
    toServerTab(this, QStringLiteral("*** Disconnected."));
    updateStatusBar();
    showMembers(QStringList());
    isAway = false;
    awayMessage.clear();
    if (awayAction)
        awayAction->setText(QStringLiteral("Marked Away..."));
    pendingNick.clear();
    watchedNicks.clear();
    // A list cut off by the disconnect would otherwise hide all later server text,
    // and old member lists would route QUIT and NICK lines into channels left behind.
    if (receivingList)
        endChannelListFill();
    receivingList = false;
    channelUsers.clear();
    pendingNames.clear();
    updateNickCompletionModel();
}

void MainWindow::onError(const QString& error)
{
    toServerTab(this, QStringLiteral("*** Error: ") + error);
}

void MainWindow::onRawMessage(const QString& message)
{
    if (message.startsWith(u':') && message.contains(u'!'))
        return;
    if (isNumericReply(message) || receivingList)
        return;
    toServerTab(this, QStringLiteral("<< ") + message);
}

void MainWindow::onServerMessage(const QString& message)
{
    if (!receivingList)
        toServerTab(this, message);
}

void MainWindow::onDisconnectTriggered()
{
    m_reconnectTimer->stop();
    if (irc->isConnected())
        saveCurrentServerConfig();
    irc->disconnectFromServer();
}

void MainWindow::onReconnectTriggered()
{
    if (!irc->isConnected())
        return;
    saveCurrentServerConfig();
    irc->disconnectFromServer();
    m_reconnectTimer->start();
}

void MainWindow::reconnectToServer()
{
    const ServerConfig config = irc->serverConfig();
    irc->connectToServer(irc->getHost(), irc->getPort(), config.nickname, config.realName, config.ssl);
}
