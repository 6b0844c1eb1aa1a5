#include "ChatBackground.h"

#include <QFileInfo>
#include <QImageReader>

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
    // These checks need no disk access and come first. An empty path has no character to object
    // to, so it needs its own test.
    if (path.isEmpty() || !fitsInSheetString(path))
        return false;
    const QFileInfo file(path);
    if (!file.isAbsolute() || !file.isFile() || !file.isReadable())
        return false;
    // canRead makes a quick test of the data without decoding the whole picture.
    QImageReader reader(path);
    return reader.canRead();
}

QString ChatBackground::quoted(const QString& path)
{
    QString escaped = path;
    // A file named a"b.png comes out as "a\"b.png". Backslashes are left alone, so the path should
    // have passed isUsableImage first.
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

    // Under an image the view is white, also when the image cannot be drawn.
    const QString fill = image.isEmpty() ? look.colour.name() : QStringLiteral("white");
    const QString borderImage = isUsableImage(image)
                                    ? QStringLiteral("url(%1) 0 0 0 0 stretch stretch").arg(quoted(image))
                                    : QStringLiteral("none");
    look.sheet = QStringLiteral("ChatView {   border: 1px solid %1;   background-color: %2;   border-image: %3; }")
                     .arg(border, fill, borderImage);
    // A long history would shrink the handle to nothing: it keeps a length that can be grabbed.
    look.sheet += QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: 8px; }"
        "QScrollBar:horizontal { background: transparent; height: 8px; }"
        "QScrollBar::handle:vertical { background: rgba(128,128,128,0.5); border-radius: 4px; min-height: 24px; }"
        "QScrollBar::handle:horizontal { background: rgba(128,128,128,0.5); border-radius: 4px; min-width: 24px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical,"
        "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { border: none; background: none; }");
    return look;
}
