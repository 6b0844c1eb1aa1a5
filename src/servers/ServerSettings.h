#pragma once

#include <QString>
#include <QStringList>

class QSettings;
struct ServerConfig;

// One server's settings group, "servers/" + id, and its credential entry.
// The password never lives in the settings store: a clear-text "password"
// key left by earlier versions is moved to the credential store and removed
// once the move has succeeded.
namespace ServerSettings {

QString groupKey(const QString& id);

// The record from the group. The password is taken only from a legacy key
// (`passwordKnown` true); otherwise it is left empty for the caller to read
// with ServerPasswordStore when the record is used.
ServerConfig readGroup(QSettings& settings, const QString& id, bool* passwordKnown = nullptr);
// The group's "autojoin" list alone, as read when registration completes.
QStringList readAutojoin(QSettings& settings, const QString& id);
// Writes every field of the record; the password goes to the credential
// store. Returns whether the store now holds the record's password.
bool writeGroup(QSettings& settings, const QString& id, const ServerConfig& config);
// Removes the group and the id's credential entry.
void removeGroup(QSettings& settings, const QString& id);

} // namespace ServerSettings
