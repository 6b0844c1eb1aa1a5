// The server list: favourite marks, order, context menu.
#include "ConnectDialog.h"

#include "ServerCatalogue.h"

#include <QListWidget>
#include <QMenu>

#include <algorithm>
#include <vector>

namespace {

// Strips the favourite mark first, so a server has the same id whether or not it is marked.
QString idOfItem(const QListWidgetItem* item)
{
    return ServerCatalogue::idFromAddress(ServerCatalogue::cleanAddress(item->text()));
}

} // namespace

QString ConnectDialog::cleanAddress(const QString& text) const
{
    return ServerCatalogue::cleanAddress(text);
}

// setCurrentRow emits nothing for a row that is already current, so the handler is then called
// directly.
void ConnectDialog::makeCurrent(int row)
{
    if (serverList->currentRow() == row)
        onServerListSelectionChanged();
    else
        serverList->setCurrentRow(row);
}

// Starts from the cleaned address, so a row that already has the mark does not get a second one.
void ConnectDialog::updateServerDisplayName(const QString& id)
{
    for (int row = 0; row < serverList->count(); ++row) {
        QListWidgetItem* item = serverList->item(row);
        if (idOfItem(item) != id)
            continue;
        const QString address = cleanAddress(item->text());
        item->setText(m_favorites.contains(id) ? ServerCatalogue::favoritePrefix() + address : address);
        return;
    }
}

// Takes all rows out, sorts them and puts them back. This changes the current item, so the form is
// refilled from the reselected server and unsaved typing is lost.
void ConnectDialog::reorderServerList()
{
    QString rememberedId;
    if (const QListWidgetItem* current = serverList->currentItem())
        rememberedId = idOfItem(current);

    std::vector<QListWidgetItem*> items;
    items.reserve(size_t(serverList->count()));
    // Each item belongs to this function between takeItem and addItem; an early return in between
    // would leak it.
    while (serverList->count() > 0)
        items.push_back(serverList->takeItem(0));
    // Sorts by the displayed text, mark included, so the marks must be up to date before this is
    // called.
    std::sort(items.begin(), items.end(), [](const QListWidgetItem* a, const QListWidgetItem* b) {
        return ServerCatalogue::serverOrderLess(a->text(), b->text());
    });
    for (QListWidgetItem* item : items)
        serverList->addItem(item);

    if (rememberedId.isNull())
        return;
    for (int row = 0; row < serverList->count(); ++row) {
        if (idOfItem(serverList->item(row)) == rememberedId) {
            serverList->setCurrentRow(row);
            return;
        }
    }
}

void ConnectDialog::showServerContextMenu(const QPoint& pos)
{
    QListWidgetItem* item = serverList->itemAt(pos);
    if (!item)
        return;
    // editServer and deleteServer work on the current item, so the clicked row has to become
    // current first.
    serverList->setCurrentItem(item);
    const QString id = idOfItem(item);
    const bool favorite = !id.isNull() && m_favorites.contains(id);

    QMenu menu(this);
    menu.setObjectName(QStringLiteral("serverContextMenu"));
    QAction* editAction = menu.addAction(QStringLiteral("Edit"));
    QAction* deleteAction = menu.addAction(QStringLiteral("Delete"));
    menu.addSeparator();
    QAction* favoriteAction =
        menu.addAction(favorite ? QStringLiteral("Remove from Favorites") : QStringLiteral("Add to Favorites"));

    // Returns null when the menu is dismissed, which matches none of the branches.
    QAction* chosen = menu.exec(serverList->viewport()->mapToGlobal(pos));
    if (chosen == editAction) {
        editServer();
    } else if (chosen == deleteAction) {
        deleteServer();
    } else if (chosen == favoriteAction && !id.isNull()) {
        if (m_favorites.contains(id))
            m_favorites.remove(id);
        else
            m_favorites.insert(id);
        saveFavorites();
        // The mark is updated before sorting, because the order is worked out from the row's text.
        updateServerDisplayName(id);
        reorderServerList();
    }
}
