#pragma once

#include <QString>
#include <QTemporaryDir>

// Points the per-user settings store (native and INI formats) at a
// temporary directory for the life of the object. Create it before any
// QSettings is used, once per test program.
class SettingsSandbox
{
public:
    SettingsSandbox();
    ~SettingsSandbox();

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    // The file behind QSettings() in its default scope.
    QString settingsFile() const;
    // The file's bytes as written so far.
    QByteArray fileContents() const;
    // Empties the store between test cases.
    void clear();

private:
    QTemporaryDir m_dir;
};
