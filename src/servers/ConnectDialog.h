#pragma once

#include "ServerConfig.h"

#include <QDialog>
#include <QMap>
#include <QSet>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

// Where to connect: the built-in catalogue less the deleted entries plus the
// user's own servers (favourites first), a form, and Connect. The server
// list, favourites, history and per-server groups persist in the settings
// store; passwords in the credential store, read only when a server's record
// is used (edit, connect).
class ConnectDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ConnectDialog(QWidget* parent = nullptr);
    ~ConnectDialog() override;

    void setCurrentTheme(const QString& theme);
    QString server() const;
    int port() const;
    ServerConfig activeServerConfig() const;
    QString nickname() const;
    void applyTheme();
    void updateChannelsFromCurrentServer();

signals:
    // A server's settings group was written, with the password it was given.
    void serverStored(const QString& id, const ServerConfig& config);
    // A server's settings group and its password were removed.
    void serverRemoved(const QString& id);

private slots:
    void onConnectClicked();
    void loadSettings();
    void saveSettings();
    void onServerListSelectionChanged();
    void addServer();
    void editServer();
    void deleteServer();
    void showServerContextMenu(const QPoint& pos);

private:
    // Catalogue store (ConnectDialogStore.cpp).
    QStringList defaultServers();
    QString serverId(const QString& host, int port) const;
    bool isDefaultServer(const QString& id) const;
    void loadFavorites();
    void saveFavorites();
    void loadDeletedDefaults();
    void saveDeletedDefaults();
    // The record without its password, unless a legacy key held it.
    ServerConfig loadServerConfig(const QString& id) const;
    void saveServerConfig(const QString& id, const ServerConfig& config);
    void removeServerConfig(const QString& id);
    void removeServerGroup(const QString& id);
    void saveServerList();
    // The id's record in m_configs with its password read, once per dialog.
    ServerConfig configWithPassword(const QString& id);

    // List display (ConnectDialogList.cpp).
    QString cleanAddress(const QString& text) const;
    void updateServerDisplayName(const QString& id);
    void reorderServerList();
    // Makes the row current and fills the form from it, also when it
    // already was current.
    void makeCurrent(int row);

    void buildForm();
    void showError(const QString& message);

    QSet<QString> m_favorites;
    QSet<QString> m_deletedDefaults;
    QLineEdit* serverEdit = nullptr;
    QLineEdit* portEdit = nullptr;
    QLineEdit* nicknameEdit = nullptr;
    QLineEdit* realNameEdit = nullptr;
    QLineEdit* channelsEdit = nullptr;
    QCheckBox* sslCheck = nullptr;
    QListWidget* serverList = nullptr;
    QPushButton* addButton = nullptr;
    QPushButton* editButton = nullptr;
    QPushButton* deleteButton = nullptr;
    QString m_currentTheme = QStringLiteral("light");
    QMap<QString, ServerConfig> m_configs;
    ServerConfig m_activeConfig;
    QString m_selectedServerId;
    // Ids whose entry of m_configs carries the password as stored.
    QSet<QString> m_passwordLoaded;
};
