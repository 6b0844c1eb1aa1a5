/*
 * Connects by method index to the sender's signals and turns each emission, arriving through
 * qt_metacall, into an Event with its own copies of the arguments.
 */
#include "SignalLog.h"

#include <QMetaMethod>

SignalLog::SignalLog(QObject *sender)
    : m_sender(sender)
{
    const QMetaObject *meta = sender->metaObject();
    const int firstSlot = QObject::staticMetaObject.methodCount();
    // QObject's own destroyed and objectNameChanged say nothing of the engine.
    for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
        if (meta->method(i).methodType() != QMetaMethod::Signal)
            continue;
        // The end of a read says how the bytes were cut, not what they said.
        if (meta->method(i).name() == "linesHandled")
            continue;
        // Slots count only the signals kept, so skipped methods leave no gap: if indexes 5 and 8
        // are kept, 8 gets slot 1.
        const int slot = int(m_signals.size());
        m_signals.append(i);
        QMetaObject::connect(sender, i, this, firstSlot + slot, Qt::DirectConnection);
    }
}

int SignalLog::qt_metacall(QMetaObject::Call call, int id, void **argv)
{
    // The base subtracts its own method count, leaving the slot number that indexes m_signals.
    id = QObject::qt_metacall(call, id, argv);
    if (id < 0)
        return id;
    if (call == QMetaObject::InvokeMetaMethod)
        record(id, argv);
    return -1;
}

void SignalLog::record(int slot, void **argv)
{
    if (slot >= m_signals.size())
        return;
    const QMetaMethod method = m_sender->metaObject()->method(m_signals.at(slot));
    Event e;
    // argv[0] is the return value's place, so parameter i is read from argv[i + 1].
    e.signal = method.methodSignature();
    for (int i = 0; i < method.parameterCount(); ++i)
        e.args.append(QVariant(method.parameterMetaType(i), argv[i + 1]));
    m_events.append(std::move(e));
}
