#pragma once

#include "Connection.h"

#include <QPair>
#include <QSet>
#include <QString>
#include <atomic>
#include <mutex>
#include <thread>

// The server's process list, read every 20 ms on a thread of its own: the
// runs of a statement seen (each session's query id counts once) and whether
// one runs now.
class StatementWatch {
public:
    StatementWatch(const Connection::Settings& settings, const QString& statement);
    ~StatementWatch();
    StatementWatch(const StatementWatch&) = delete;
    StatementWatch& operator=(const StatementWatch&) = delete;

    int runsSeen() const;
    bool running() const;
    qint64 readings() const;

private:
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    QSet<QPair<qint64, qint64>> m_seen;
    bool m_running = false;
    qint64 m_readings = 0;
};
