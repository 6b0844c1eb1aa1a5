#pragma once

// What the fuzz targets share: reading an input's fields, the verdict of an
// oracle, and the application object the Gui units need.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

// An input holds up to `count` fields separated by the byte 0xFF, which no
// UTF-8 text contains; each is decoded as UTF-8, so no field holds a lone
// surrogate. A plain text file is one field: the seeds read as they are.
inline QList<QString> fields(const uint8_t *data, size_t size, int count)
{
    QList<QString> out;
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    qsizetype from = 0;
    while (out.size() < count - 1) {
        const qsizetype at = bytes.indexOf('\xFF', from);
        if (at < 0)
            break;
        out.append(QString::fromUtf8(bytes.sliced(from, at - from)));
        from = at + 1;
    }
    out.append(QString::fromUtf8(bytes.sliced(from)));
    while (out.size() < count)
        out.append(QString());
    return out;
}

// Shown in a failure report: control characters and everything past ASCII as escapes.
inline QByteArray visible(QStringView text, qsizetype limit = 400)
{
    QByteArray out;
    for (qsizetype i = 0; i < text.size() && i < limit; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c >= 0x20 && c < 0x7F && c != u'\\')
            out.append(char(c));
        else
            out.append(QStringLiteral("\\u%1").arg(int(c), 4, 16, QLatin1Char('0')).toLatin1());
    }
    if (text.size() > limit)
        out.append("...");
    return out;
}

// A failed oracle ends the run the way a crash does, so libFuzzer keeps the input.
[[noreturn]] inline void fail(const char *oracle, const QByteArray &detail)
{
    std::fprintf(stderr, "==fuzz== oracle failed: %s\n%s\n", oracle, detail.constData());
    std::fflush(stderr);
    std::abort();
}

// `detail` makes the report, only when the oracle fails: most runs pass.
template<typename Detail>
void check(bool holds, const char *oracle, Detail &&detail)
{
    if (!holds)
        fail(oracle, detail());
}

inline void check(bool holds, const char *oracle)
{
    if (!holds)
        fail(oracle, QByteArray());
}

inline bool hasLoneSurrogate(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate()) {
            if (i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate())
                return true;
            ++i;
        } else if (c.isLowSurrogate()) {
            return true;
        }
    }
    return false;
}

inline void checkWhole(QStringView text, const char *what)
{
    if (hasLoneSurrogate(text))
        fail("no lone surrogate in any output", QByteArray(what) + ": " + visible(text));
}

// Created once, before the first input. Fonts and text documents need a
// QGuiApplication: offscreen, so no display is needed. Qt takes the options
// it knows out of the arguments it is given, and libFuzzer reads its own
// after this: Qt sees only the program's name.
template<typename Application>
void startApplication(char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char *args[] = {argv[0], nullptr};
    static Application app(argc, args);
}

} // namespace fuzz
