#pragma once

#include <QFile>
#include <QString>

// The full text a dialog's style sheet must have, kept byte for byte in
// sheets/NAME.qss: a sheet built from the palette must not drift from it.
inline QString expectedSheet(const QString& name)
{
    QFile file(QStringLiteral(":/sheets/%1.qss").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no expected sheet %s", qPrintable(name));
    return QString::fromUtf8(file.readAll());
}
