#pragma once

#include <QList>
#include <QStringView>

// A stretch of a text, in UTF-16 units.
struct TextRun
{
    int start = 0;
    int length = 0;
    bool operator==(const TextRun& o) const { return start == o.start && length == o.length; }
};

// The stretches of `text` that are drawn as emoji, whole sequences at a time
// (skin tones, joined pictographs, flags, keycaps), adjacent ones merged.
// A character that is text by default counts only with U+FE0F after it, and
// U+FE0E keeps one that is an emoji by default as text. Pure Latin text is
// passed over unit by unit, nothing allocated.
QList<TextRun> emojiRuns(QStringView text);
