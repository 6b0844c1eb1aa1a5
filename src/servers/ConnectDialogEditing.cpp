// Adding, editing and deleting servers.
#include "ConnectDialog.h"

#include "ServerCatalogue.h"
#include "ServerEditDialog.h"
#include "ThemeManager.h"

#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Blocks until the box is dismissed, so callers can return or change the selection right after it.
void inform(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.exec();
}

// The test for host:port: "irc.example.org" has no colon and "::1:6667" has three, so both are
// refused.
bool hasOneColon(const QString& address)
{
    return address.count(QLatin1Char(':')) == 1;
}

const QString duplicateText = QStringLiteral("This server already exists in the list.");

} // namespace

// Adds a row and its record, then sorts the list and shows the new server in the form. Nothing is
// stored until the address has passed the format and duplicate checks.
void ConnectDialog::addServer()
{
    ServerEditDialog dialog(QStringLiteral("Add IRC Server"), QStringLiteral(":6667"), ServerConfig(),
                            m_currentTheme, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const ServerConfig config = dialog.getConfig();
    const QString address = dialog.fullAddress();
    if (!hasOneColon(address)) {
        inform(this, QMessageBox::Warning, QStringLiteral("Invalid format"),
               QStringLiteral("Please use the format host:port"));
        return;
    }
    // Rows are compared without their favourite mark. On a match the existing row is selected, so
    // the user sees which one it is.
    for (int row = 0; row < serverList->count(); ++row) {
        if (cleanAddress(serverList->item(row)->text()) == address) {
            inform(this, QMessageBox::Information, QStringLiteral("Add Server"), duplicateText);
            serverList->setCurrentRow(row);
            return;
        }
    }

    const QString id = ServerCatalogue::idFromAddress(address);
    // Adding a built-in server that was deleted earlier takes it off the deleted list, or
    // loadSettings would skip it among the built-ins next time.
    if (isDefaultServer(id) && m_deletedDefaults.remove(id))
        saveDeletedDefaults();
    serverList->addItem(address);
    // Made current before sorting, because reorderServerList remembers the current row's id and
    // selects that server again afterwards.
    serverList->setCurrentRow(serverList->count() - 1);
    saveServerConfig(id, config);
    // Has to be in the map before reorderServerList, whose reselection fills the form from
    // m_configs.
    m_configs.insert(id, config);
    saveServerList();
    reorderServerList();
    onServerListSelectionChanged();
}

// Changes the current server's record and, if the address changed, moves it to the new id by
// removing the old record and writing a new one. Cancelling or failing a check leaves the store
// and the list as they were.
void ConnectDialog::editServer()
{
    QListWidgetItem* item = serverList->currentItem();
    if (!item) {
        inform(this, QMessageBox::Information, QStringLiteral("Edit"), QStringLiteral("No server selected."));
        return;
    }
    const QString oldAddress = cleanAddress(item->text());
    QString id = ServerCatalogue::idFromAddress(oldAddress);
    if (id.isNull())
        return;
    // The password is read first so the edit dialog starts from the complete record. An id missing
    // from m_configs starts from a default record and does not gain an empty entry.
    const ServerConfig oldConfig = m_configs.contains(id) ? configWithPassword(id) : ServerConfig();

    ServerEditDialog dialog(QStringLiteral("Edit ") + oldAddress, oldAddress, oldConfig, m_currentTheme, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    ServerConfig config = dialog.getConfig();
    // The edit dialog has no TLS control: the stored flag stands.
    config.ssl = oldConfig.ssl;
    const QString address = dialog.fullAddress();
    if (!hasOneColon(address)) {
        inform(this, QMessageBox::Warning, QStringLiteral("Invalid format"),
               QStringLiteral("Please use the format host:port"));
        return;
    }

    if (address != oldAddress) {
        // Taking another row's server would overwrite its record and password;
        // rows are the same server when their ids are ("a:01" is "a:1").
        const QString newId = ServerCatalogue::idFromAddress(address);
        for (int row = 0; row < serverList->count(); ++row) {
            QListWidgetItem* other = serverList->item(row);
            // The row being edited is left out, so respelling its own address is not taken for a
            // duplicate.
            if (other != item && ServerCatalogue::idFromAddress(cleanAddress(other->text())) == newId) {
                inform(this, QMessageBox::Information, QStringLiteral("Edit Server"), duplicateText);
                return;
            }
        }
        // Drops the old id's group, password, cached record and favourite mark. Moving from port
        // 6667 to 6697 would otherwise leave the old port's record behind.
        removeServerConfig(id);
        // Must come before saveServerList, which reads the rows' text. The plain address fits, as
        // the favourite mark went with the old record.
        item->setText(address);
        id = newId;
    }
    // Runs for an unchanged address too, where it simply overwrites the record under the same id.
    saveServerConfig(id, config);
    m_configs.insert(id, config);
    saveServerList();
    updateServerDisplayName(id);
    updateChannelsFromCurrentServer();
    // The row stayed current throughout, so no selection signal comes; the call refills the form
    // and notes the possibly new id.
    onServerListSelectionChanged();
}

// Asks first, then removes the stored data and the row. Custom servers are forgotten entirely,
// while built-in ones also need a note that they were deleted.
void ConnectDialog::deleteServer()
{
    QListWidgetItem* item = serverList->currentItem();
    if (!item) {
        inform(this, QMessageBox::Information, QStringLiteral("Delete"), QStringLiteral("No server selected."));
        return;
    }
    const QString address = cleanAddress(item->text());

    const bool dark = m_currentTheme == QLatin1String("dark");
    // White in light themes, like the connection dialog itself.
    const ThemePalette p = ThemeManager::palette(m_currentTheme);
    QMessageBox box(QMessageBox::Question, QStringLiteral("Delete Server"),
                    QStringLiteral("Are you sure you want to delete server: %1").arg(address),
                    QMessageBox::Yes | QMessageBox::No, this);
    // Enter on the freshly opened question answers No, so a deletion takes a deliberate choice.
    box.setDefaultButton(QMessageBox::No);
    box.setObjectName(QStringLiteral("deleteConfirmation"));
    // The two names tie the buttons to the #yesButton and #noButton rules in the style sheet
    // below.
    box.button(QMessageBox::Yes)->setObjectName(QStringLiteral("yesButton"));
    box.button(QMessageBox::No)->setObjectName(QStringLiteral("noButton"));
    box.setStyleSheet(
        QStringLiteral("QMessageBox { background-color: %1; }\n"
                       "QLabel { color: %2; font-size: 13px; }\n"
                       "QPushButton { border-radius: 6px; padding: 10px 24px; font-size: 14px; font-weight: 500; }\n"
                       "QPushButton#yesButton { background-color: %3; color: white; border: none; }\n"
                       "QPushButton#yesButton:hover { background-color: %4; }\n"
                       "QPushButton#yesButton:pressed { background-color: #0051AA; }\n"
                       "QPushButton#noButton { background-color: transparent; color: %5;"
                       " border: 1px solid %5; }\n"
                       "QPushButton#noButton:hover { background-color: %6; }\n")
            .arg(dark ? p.windowBackground : QStringLiteral("#FFFFFF"), p.textColor, p.accent, p.accentHover,
                 p.danger, QLatin1String(dark ? "#5F1E1E" : "#FFE5E5")));
    // Closing the box in another way counts as No.
    if (box.exec() != QMessageBox::Yes)
        return;

    const QString id = ServerCatalogue::idFromAddress(address);
    if (!id.isNull()) {
        if (!isDefaultServer(id)) {
            removeServerConfig(id);
        } else {
            // Built-in entries come from the catalogue on each load, so removing the group alone
            // would bring the server back; the saved id makes loadSettings skip it.
            m_deletedDefaults.insert(id);
            saveDeletedDefaults();
            removeServerGroup(id);
        }
    }
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete serverList->takeItem(serverList->row(item));
    // Has to follow the removal of the row: saveServerList writes an address for each listed
    // server that lacks one, and would put part of the deleted group back.
    saveServerList();
    saveFavorites();
}
