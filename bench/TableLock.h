#pragma once

#include "Connection.h"

#include <QString>
#include <atomic>
#include <thread>

// Another desk's session, on a thread of its own: LOCK TABLES … WRITE held for
// a while, then released.
class TableLock {
public:
    enum State { Waiting, Held, Released, Failed };

    TableLock(const Connection::Settings& settings, const QString& table, int holdMs);
    ~TableLock() { m_thread.join(); }
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;

    State state() const { return m_state; }
    qint64 connectionId() const { return m_id; }
    // Why the lock was refused; read it once state() says Failed.
    QString error() const { return m_error; }

private:
    std::thread m_thread;
    std::atomic<State> m_state{Waiting};
    std::atomic<qint64> m_id{0};
    QString m_error;
};
