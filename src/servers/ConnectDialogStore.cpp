// The connection dialog's side of the catalogue store: built-in entries,
// favourites, deleted entries, the custom list, the history and the
// per-server groups, each operation on its own settings object.
#include "ConnectDialog.h"

#include "ServerCatalogue.h"
#include "ServerPasswordStore.h"
#include "ServerSettings.h"
#include "ServerValidation.h"

#include <QLineEdit>
#include <QListWidget>
#include <QSettings>

namespace {

const QString favoritesKey = QStringLiteral("servers/favorites");
const QString deletedDefaultsKey = QStringLiteral("servers/deletedDefaultServers");
// Holds ids of servers outside the built-in catalogue; their addresses are kept in the per-server
// groups.
const QString customListKey = QStringLiteral("servers/customList");
const QString historyKey = QStringLiteral("connection/history");

QString addressKey(const QString& id)
{
    return ServerSettings::groupKey(id) + QLatin1String("/address");
}

QStringList toList(const QSet<QString>& set)
{
    return QStringList(set.cbegin(), set.cend());
}

} // namespace

QStringList ConnectDialog::defaultServers()
{
    return ServerCatalogue::defaultServers();
}

QString ConnectDialog::serverId(const QString& host, int port) const
{
    return ServerCatalogue::serverId(host, port);
}

bool ConnectDialog::isDefaultServer(const QString& id) const
{
    return ServerCatalogue::isDefaultServer(id);
}

void ConnectDialog::loadFavorites()
{
    m_favorites.clear();
    const QStringList stored = QSettings().value(favoritesKey).toStringList();
    for (const QString& id : stored)
        m_favorites.insert(id);
}

void ConnectDialog::saveFavorites()
{
    QSettings().setValue(favoritesKey, toList(m_favorites));
}

void ConnectDialog::loadDeletedDefaults()
{
    const QStringList stored = QSettings().value(deletedDefaultsKey).toStringList();
    m_deletedDefaults = QSet<QString>(stored.cbegin(), stored.cend());
}

void ConnectDialog::saveDeletedDefaults()
{
    QSettings().setValue(deletedDefaultsKey, toList(m_deletedDefaults));
}

ServerConfig ConnectDialog::loadServerConfig(const QString& id) const
{
    QSettings settings;
    return ServerSettings::readGroup(settings, id);
}

void ConnectDialog::saveServerConfig(const QString& id, const ServerConfig& config)
{
    QSettings settings;
    // A password the store could not take is read afresh when next used.
    if (ServerSettings::writeGroup(settings, id, config))
        m_passwordLoaded.insert(id);
    else
        m_passwordLoaded.remove(id);
    emit serverStored(id, config);
}

// Leaves the dialog's own m_configs, password flags and favourites alone; removeServerConfig
// clears those as well. The inner block closes the settings object before receivers of the signal
// run.
void ConnectDialog::removeServerGroup(const QString& id)
{
    {
        QSettings settings;
        ServerSettings::removeGroup(settings, id);
    }
    emit serverRemoved(id);
}

// Forgetting the password flag matters if the id is added again: a leftover flag would stop
// configWithPassword from reading the store.
void ConnectDialog::removeServerConfig(const QString& id)
{
    removeServerGroup(id);
    m_configs.remove(id);
    m_passwordLoaded.remove(id);
    m_favorites.remove(id);
    saveFavorites();
}

// Callers check that m_configs contains the id first, since the lookup by index inserts an empty
// record for an unknown one.
ServerConfig ConnectDialog::configWithPassword(const QString& id)
{
    ServerConfig& config = m_configs[id];
    if (!m_passwordLoaded.contains(id)) {
        bool ok = false;
        const QString password = ServerPasswordStore::password(id, &ok);
        // A failed read is not marked as loaded, so the next edit or connect tries again; a
        // successful one is kept for the life of the dialog.
        if (ok) {
            config.password = password;
            m_passwordLoaded.insert(id);
        }
    }
    return config;
}

// Rebuilds the custom list from the rows on display, so they must already show the change being
// saved. "a:01" is stored under the id for host a and port 1.
void ConnectDialog::saveServerList()
{
    QSettings settings;
    QStringList ids;
    for (int row = 0; row < serverList->count(); ++row) {
        const QString address = cleanAddress(serverList->item(row)->text());
        const QStringList parts = address.split(QLatin1Char(':'));
        // Rows that do not split into host and port, or whose host cannot be stored, stay on
        // display but are not saved.
        if (parts.size() != 2 || !ServerValidation::isStorableHost(parts.at(0)))
            continue;
        const QString id = serverId(parts.at(0), parts.at(1).toInt());
        // An address already stored is kept, so saving the list does not overwrite its spelling.
        if (!settings.contains(addressKey(id)))
            settings.setValue(addressKey(id), address);
        if (!isDefaultServer(id))
            ids.append(id);
    }
    settings.setValue(customListKey, ids);
}

// Records just the history entry, taken from the fields: host " irc.example.org " and port "6697"
// give "irc.example.org:6697".
void ConnectDialog::saveSettings()
{
    QSettings settings;
    const QString entry = server() + QLatin1Char(':') + QString::number(port());
    settings.setValue(historyKey, ServerCatalogue::addToHistory(settings.value(historyKey).toStringList(), entry));
}

// Collects the ids to show, reads their records, fills and sorts the list, then selects a starting
// server. Favourites and deleted ids come first, because the marks and the choice of built-in
// entries depend on them.
void ConnectDialog::loadSettings()
{
    loadFavorites();
    loadDeletedDefaults();

    // Listed ids in the order they join the set; a set of its own keeps
    // the check for duplicates cheap.
    QStringList listed;
    QSet<QString> listedSet;
    m_configs.clear();
    m_passwordLoaded.clear();
    QStringList displayAddresses;
    {
        QSettings settings;
        const QStringList defaults = defaultServers();
        for (const QString& address : defaults) {
            const QString id = ServerCatalogue::idFromAddress(address);
            // Skips addresses that give no id, entries the user deleted and repeats within the
            // catalogue.
            if (id.isNull() || m_deletedDefaults.contains(id) || listedSet.contains(id))
                continue;
            listed.append(id);
            listedSet.insert(id);
            if (!settings.contains(addressKey(id)))
                settings.setValue(addressKey(id), address);
        }
        const QStringList custom = settings.value(customListKey).toStringList();
        for (const QString& id : custom) {
            // A hand-edited id naming a nested group is left alone.
            if (listedSet.contains(id) || !ServerValidation::isStorableHost(id))
                continue;
            listed.append(id);
            listedSet.insert(id);
            if (!settings.contains(addressKey(id)))
                settings.setValue(addressKey(id), ServerCatalogue::addressFromId(id));
        }

        for (const QString& id : std::as_const(listed)) {
            bool passwordKnown = false;
            m_configs.insert(id, ServerSettings::readGroup(settings, id, &passwordKnown));
            // An id not marked here has its password fetched by configWithPassword when first
            // needed, so opening the dialog does not query the credential store for each server.
            if (passwordKnown)
                m_passwordLoaded.insert(id);
        }
        for (const QString& id : std::as_const(listed)) {
            const QString address = settings.value(addressKey(id)).toString();
            // A group with an empty address falls back to the one derived from its id, so the
            // server still gets a usable row.
            displayAddresses.append(address.isEmpty() ? ServerCatalogue::addressFromId(id) : address);
        }
    }

    serverList->clear();
    for (const QString& address : std::as_const(displayAddresses)) {
        const QString id = ServerCatalogue::idFromAddress(address);
        const bool favorite = !id.isNull() && m_favorites.contains(id);
        serverList->addItem(favorite ? ServerCatalogue::favoritePrefix() + address : address);
    }
    // Runs once the marks are in the text, as the sort reads them. Nothing is current yet, so it
    // selects nothing.
    reorderServerList();

    const QStringList history = QSettings().value(historyKey).toStringList();
    QString lastServer;
    if (!history.isEmpty()) {
        const QStringList parts = history.last().split(QLatin1Char(':'));
        // A last entry that is not host:port with a storable host is ignored, and lastServer stays
        // null, which leads to the default server below.
        if (parts.size() == 2 && ServerValidation::isStorableHost(parts.at(0))) {
            lastServer = history.last();
            serverEdit->setText(parts.at(0));
            portEdit->setText(parts.at(1));
        }
    }

    if (!lastServer.isNull()) {
        for (int row = 0; row < serverList->count(); ++row) {
            if (cleanAddress(serverList->item(row)->text()) == lastServer) {
                makeCurrent(row);
                return;
            }
        }
        // The main window may have written this server's group after a
        // connection typed by hand: the form and a later write-back build on it.
        const QString id = ServerCatalogue::idFromAddress(lastServer);
        bool passwordKnown = false;
        {
            QSettings settings;
            // Must be in m_configs before makeCurrent, which fills the nickname, channels and SSL
            // choice from there.
            m_configs.insert(id, ServerSettings::readGroup(settings, id, &passwordKnown));
        }
        if (passwordKnown)
            m_passwordLoaded.insert(id);
        serverList->addItem(lastServer);
        makeCurrent(serverList->count() - 1);
        // Puts the added server into the custom list, so it is listed the next time even when the
        // history has moved on.
        saveServerList();
        return;
    }

    // Without a usable history the form starts on the default address, or on the first row if no
    // row's text equals it.
    const QString defaultAddress = ServerCatalogue::defaultAddress();
    for (int row = 0; row < serverList->count(); ++row) {
        if (serverList->item(row)->text() == defaultAddress) {
            makeCurrent(row);
            return;
        }
    }
    // The list can be empty when the built-in servers have been deleted and no custom ones exist;
    // the form is then left as it is.
    if (serverList->count() > 0)
        makeCurrent(0);
}
