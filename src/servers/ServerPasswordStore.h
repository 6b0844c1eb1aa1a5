#pragma once

#include "PasswordBackend.h"

#include <QString>

#include <functional>
#include <memory>

// The program's one access to the credential store: one entry per server id,
// filed under "Velmora". Every call is synchronous to its caller: it waits in
// a local event loop that takes no user input, for at most timeout().
//
// A read that fails is not "no password": the failure is reported once per
// run and such an entry is never deleted afterwards. An empty password
// deletes only an entry this run has read or written.
class ServerPasswordStore
{
public:
    ServerPasswordStore() = delete;

    // The secret, or an empty string when there is none or it could not be
    // read; `ok` tells the two apart.
    static QString password(const QString& id, bool* ok = nullptr);
    // True when the store now holds exactly `password` for the id (none for
    // an empty one); false when that could not be made or known so.
    static bool setPassword(const QString& id, const QString& password);
    static bool removePassword(const QString& id);

    // Replaces the store (nullptr: the desktop's own) and forgets what this
    // run had learnt about its entries and reported.
    static void setBackend(std::unique_ptr<PasswordBackend> backend);
    // Receives the text shown once for a failed read and once for a failed
    // write; the default opens a warning box (nullptr restores it).
    static void setFailureReporter(std::function<void(const QString& message)> reporter);
    static int timeout();
    static void setTimeout(int milliseconds);
};
