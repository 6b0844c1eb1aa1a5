#pragma once

#include <QColor>
#include <QString>

// The chat views' background, from the stored image and colour and the
// theme; window-free, so the rules can be checked without a view.
struct ChatBackground
{
    QColor colour;
    QString sheet;

    static ChatBackground compute(const QString& image, const QColor& colour, const QString& theme);

    // Only an absolute path to a file that reads as an image, and that a
    // style sheet string can hold, is drawn.
    static bool isUsableImage(const QString& path);
    // The path as a quoted style sheet string: a quote in a file name must
    // end neither the string nor the rule.
    static QString quoted(const QString& path);
};
