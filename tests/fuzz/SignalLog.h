#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QVariantList>

// Every signal an object raises, in the order raised, with its arguments.
// Connected to each signal of the object's class when made, so a signal
// added to that class later is recorded without a word here.
class SignalLog : public QObject
{
public:
    struct Event
    {
        QByteArray signal; // the signature, as moc gives it
        QVariantList args;

        bool operator==(const Event &other) const { return signal == other.signal && args == other.args; }
        bool operator!=(const Event &other) const { return !(*this == other); }
    };

    explicit SignalLog(QObject *sender);

    const QList<Event> &events() const { return m_events; }

    // Without Q_OBJECT: the slots connected are numbered past QObject's own,
    // one per signal of the sender, and arrive here.
    int qt_metacall(QMetaObject::Call call, int id, void **argv) override;

private:
    void record(int slot, void **argv);

    QObject *m_sender;
    QList<int> m_signals; // slot number to the sender's method index
    QList<Event> m_events;
};
