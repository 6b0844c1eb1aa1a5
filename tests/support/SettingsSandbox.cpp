/*
 * Redirects user-scope QSettings into a temporary directory, then reads or empties the store
 * through short-lived default QSettings objects.
 */
#include "SettingsSandbox.h"

#include <QFile>
#include <QSettings>

SettingsSandbox::SettingsSandbox()
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
}

SettingsSandbox::~SettingsSandbox()
{
    clear();
}

QString SettingsSandbox::settingsFile() const
{
    return QSettings().fileName();
}

QByteArray SettingsSandbox::fileContents() const
{
    // Changes still in memory must be on disk before the file is read; an unopenable file gives an
    // empty array.
    QSettings().sync();
    QFile file(settingsFile());
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

void SettingsSandbox::clear()
{
    QSettings settings;
    settings.clear();
    settings.sync();
}
