#pragma once

#include <QString>

// Qt reads a single "&" in a menu entry's or a button's text as a mnemonic:
// "#rock&roll" would show as "#rockroll" with the r underlined. A name from a
// server or a user goes into such a text through this, which doubles every
// "&" so the name shows as it stands.
inline QString literalAmpersands(const QString& name)
{
    QString text = name;
    return text.replace(u'&', QStringLiteral("&&"));
}
