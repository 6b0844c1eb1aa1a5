#pragma once

#include "PasswordBackend.h"

#include <QHash>
#include <QObject>
#include <QTimer>

// A credential store in memory that can be told to fail, to answer later
// or not at all: the cases a real keyring cannot be made to produce.
class MemoryPasswordBackend : public PasswordBackend
{
public:
    QHash<QString, QString> entries;
    bool failReads = false;
    bool failWrites = false;
    bool failDeletes = false;
    bool queued = false; // answer from the event loop instead of at once
    bool silent = false; // never answer
    int reads = 0;
    int writes = 0;
    int deletes = 0;

    void read(const QString& account, QObject* context, Done done) override
    {
        ++reads;
        Result r;
        if (failReads) {
            r.error = QStringLiteral("store locked");
        } else if (entries.contains(account)) {
            r.status = Status::Ok;
            r.secret = entries.value(account);
        } else {
            r.status = Status::NotFound;
        }
        answer(context, done, r);
    }

    void write(const QString& account, const QString& secret, QObject* context, Done done) override
    {
        ++writes;
        Result r;
        if (failWrites) {
            r.error = QStringLiteral("write refused");
        } else {
            entries.insert(account, secret);
            r.status = Status::Ok;
        }
        answer(context, done, r);
    }

    void remove(const QString& account, QObject* context, Done done) override
    {
        ++deletes;
        Result r;
        if (failDeletes) {
            r.error = QStringLiteral("delete refused");
        } else {
            r.status = entries.remove(account) ? Status::Ok : Status::NotFound;
        }
        answer(context, done, r);
    }

private:
    void answer(QObject* context, const Done& done, const Result& r)
    {
        if (silent)
            return;
        if (queued)
            QTimer::singleShot(0, context, [done, r] { done(r); });
        else
            done(r);
    }
};
