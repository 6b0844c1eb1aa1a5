#pragma once

#include <QString>
#include <QStringList>

// The window-free rules of the server catalogue: server ids and addresses,
// the built-in list, the favourite mark, the list order, the connection
// history and the channel list typed into a form.
//
// A server's address is "host:port"; its id is "host_port". Ids are exact,
// case-sensitive texts: they key the server's settings group, its
// credential entry and its place in the favourite and deleted lists.
namespace ServerCatalogue {

// The favourite mark, U+2605 and a space, in front of a favourite's row text.
const QString& favoritePrefix();

// 72 addresses of public IRC networks, one each, in a fixed order.
QStringList defaultServers();
// The address preselected when there is no usable history.
QString defaultHost();
QString defaultAddress();

QString serverId(const QString& host, int port);
// The id of an address that splits at ":" into exactly two parts (a port
// that is not a number reads as 0); an empty string otherwise.
QString idFromAddress(const QString& address);
bool isDefaultServer(const QString& id);
// The address a group writer records for an id: only when the id splits at
// "_" into exactly two parts, else an empty string (hosts holding "_").
QString addressForGroup(const QString& id);
// The address shown for an id that has none stored: every "_" becomes ":".
QString addressFromId(const QString& id);

QString cleanAddress(const QString& text);
bool isMarked(const QString& text);
// Favourites first, then by address regardless of letter case.
bool serverOrderLess(const QString& a, const QString& b);

// Moves `entry` to the end of the history, keeping at most the last 10.
QStringList addToHistory(QStringList history, const QString& entry);

// The form's channel field as channel names: split at runs of commas and
// white space, each name "#"-prefixed; names that IRC cannot carry are dropped.
QStringList channelList(const QString& text);
// Stored lists pass through the same filter before they reach the wire.
QStringList usableChannels(const QStringList& channels);

} // namespace ServerCatalogue
