#pragma once

#include <QString>
#include <QUrl>

// The project's own home page. Its address is written here and nowhere else;
// everything that shows or opens it asks for it.
namespace ProjectInfo {

inline QString homePage() { return QStringLiteral("https://velmora.org/"); }

// The address as a reader sees it: the host alone.
inline QString homePageText() { return QUrl(homePage()).host(); }

} // namespace ProjectInfo
