#include "ChatBackground.h"

#include <QFileInfo>
#include <QImageReader>
#include <QUrl>

namespace {

// The sheet parser unescapes \" inside a string but nothing else: a
// backslash or a control character cannot be written into one faithfully.
bool fitsInSheetString(const QString& path)
{
    for (const QChar c : path) {
        if (c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

} // namespace

bool ChatBackground::isUsableImage(const QString& path)
{
    if (path.isEmpty() || !fitsInSheetString(path))
        return false;
    const QFileInfo file(path);
    if (!file.isAbsolute() || !file.isFile() || !file.isReadable())
        return false;
    QImageReader reader(path);
    return reader.canRead();
}

QString ChatBackground::quoted(const QString& path)
{
    QString escaped = path;
    escaped.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

ChatBackground ChatBackground::compute(const QString& image, const QColor& colour, const QString& theme)
{
    ChatBackground look;
    const bool dark = theme == QLatin1String("dark");
    const QString border = dark ? QStringLiteral("#555") : QStringLiteral("#ccc");
    if (!image.isEmpty())
        look.colour = Qt::white;
    else if (colour.isValid())
        look.colour = colour;
    else
        look.colour = QColor(dark ? QStringLiteral("#1E1E1E") : QStringLiteral("#FFFFFF"));

    // An image that cannot be drawn leaves the white under it, as an image
    // address that is no valid URL does.
    if (!image.isEmpty() && QUrl::fromLocalFile(image).isValid() && isUsableImage(image)) {
        look.sheet = QStringLiteral("ChatView {   border: 1px solid %1;   background-color: white;   "
                                    "border-image: url(%2) 0 0 0 0 stretch stretch; }")
                         .arg(border, quoted(image));
    } else if (!image.isEmpty()) {
        look.sheet = QStringLiteral("ChatView {   border: 1px solid %1;   background-color: white;   "
                                    "border-image: none; }")
                         .arg(border);
    } else {
        look.sheet = QStringLiteral("ChatView {   border: 1px solid %1;   background-color: %2;   "
                                    "border-image: none; }")
                         .arg(border, look.colour.name());
    }
    look.sheet += QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: 8px; }"
        "QScrollBar:horizontal { background: transparent; height: 8px; }"
        "QScrollBar::handle:vertical { background: rgba(128,128,128,0.5); border-radius: 4px; }"
        "QScrollBar::handle:horizontal { background: rgba(128,128,128,0.5); border-radius: 4px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical,"
        "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { border: none; background: none; }");
    return look;
}
