// The engine's receive path: whatever bytes a server sends are framed,
// parsed and raised through the engine's own code, with no socket.
//
// Oracles, beyond the sanitizers: the lines raised are the input cut at
// CR LF with empty lines, lines over the bound and the unfinished tail
// left out; and the same bytes read in other chunks raise the very same
// notifications, with the same arguments, in the same order.

#include "FuzzSupport.h"
#include "IRCConnection.h"
#include "SignalLog.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <random>

namespace {

// The framing the engine promises, written the plain way.
QList<QString> referenceLines(const QByteArray &bytes)
{
    QList<QString> lines;
    qsizetype from = 0;
    for (;;) {
        const qsizetype end = bytes.indexOf("\r\n", from);
        if (end < 0)
            return lines;
        const qsizetype length = end - from;
        if (length > 0 && length <= IRCConnection::MaxPendingLineBytes)
            lines.append(QString::fromUtf8(bytes.sliced(from, length)));
        from = end + 2;
    }
}

// Reads as a socket might deliver them: mostly a few bytes or a packet's
// worth, now and then most of a long line. The cuts follow from the bytes,
// so a kept input replays the same reads.
QList<QByteArray> chunks(const QByteArray &bytes)
{
    std::minstd_rand random(uint32_t(qHash(bytes, 0x5eed)));
    QList<QByteArray> out;
    qsizetype from = 0;
    while (from < bytes.size()) {
        const uint32_t kind = random() % 4;
        const qsizetype most = kind < 2 ? 16 : kind == 2 ? 1500 : 2 * IRCConnection::MaxPendingLineBytes;
        const qsizetype size = qMin(bytes.size() - from, qsizetype(1 + random() % uint32_t(most)));
        out.append(bytes.sliced(from, size));
        from += size;
    }
    return out;
}

QList<SignalLog::Event> receive(const QList<QByteArray> &reads)
{
    IRCConnection engine;
    // Never connected, so nothing would be inhibited; no D-Bus either way.
    engine.setSleepInhibitor(nullptr);
    SignalLog log(&engine);
    for (const QByteArray &read : reads)
        engine.receiveBytes(read);
    return log.events();
}

QByteArray describe(const QList<SignalLog::Event> &events, qsizetype at)
{
    if (at >= events.size())
        return "(none)";
    const SignalLog::Event &e = events.at(at);
    QByteArray out = e.signal;
    for (const QVariant &arg : e.args) {
        const QString shown = arg.metaType() == QMetaType::fromType<QStringList>() ? arg.toStringList().join(u' ')
                                                                                   : arg.toString();
        out += " [" + fuzz::visible(shown, 120) + "]";
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***argv)
{
    fuzz::startApplication<QCoreApplication>(*argv);
    // Every over-long line is reported; thousands of runs a second would drown the log.
    QLoggingCategory::setFilterRules(QStringLiteral("velmora.engine.warning=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    const QList<SignalLog::Event> whole = receive({bytes});

    QList<QString> raised;
    for (const SignalLog::Event &e : whole) {
        if (e.signal == "rawMessageReceived(QString)")
            raised.append(e.args.at(0).toString());
    }
    const QList<QString> expected = referenceLines(bytes);
    fuzz::check(raised.size() == expected.size(), "the lines raised are the input's lines", [&] {
        return QByteArray::number(raised.size()) + " raised, " + QByteArray::number(expected.size()) + " expected";
    });
    for (qsizetype i = 0; i < expected.size(); ++i) {
        fuzz::check(raised.at(i) == expected.at(i), "the lines raised are the input's lines", [&] {
            return "line " + QByteArray::number(i) + ": " + fuzz::visible(raised.at(i)) + "\nexpected "
                   + fuzz::visible(expected.at(i));
        });
    }

    const QList<SignalLog::Event> chunked = receive(chunks(bytes));
    for (qsizetype i = 0; i < qMax(whole.size(), chunked.size()); ++i) {
        const bool same = i < whole.size() && i < chunked.size() && whole.at(i) == chunked.at(i);
        fuzz::check(same, "reads cut elsewhere raise the same notifications", [&] {
            return "notification " + QByteArray::number(i) + " in one read: " + describe(whole, i)
                   + "\nin chunks: " + describe(chunked, i);
        });
    }
    return 0;
}
