#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>
#include <any>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class Connection;
class QThread;
class QTimer;
struct st_mysql;

// Runs the long statements of one connection on a thread of its own, so the
// window's thread never waits on the server. The connection stays the
// application thread's: it is opened there, then its session is lent to the
// session's thread for one job at a time, and nothing else may use it until
// the job has ended. Jobs asked for while one runs wait their turn. Should
// the application's thread need the connection meanwhile, it waits for the
// running job to end and has it back at once.
//
// A job's server is watched while the job runs: a server that no longer
// greets a new connection (its process stopped, its port dropping packets)
// is taken for gone after a few probes, and the job's link is cut, so the job
// ends with an error within a bounded time, while a long statement on a live
// server runs as long as it takes.
//
// Every job has an id. cancel(id) stops that job alone: a waiting one is
// dropped, a running one is stopped with KILL QUERY with this session's id,
// sent from another session; other jobs run on. A job's outcome is handed
// over once the next job has started.
class BackgroundSession : public QObject {
    Q_OBJECT
public:
    // What a job does with the session, on the session's thread. It may
    // throw DbError; it returns whatever the caller wants handed back.
    using Job = std::function<std::any(st_mysql* session, std::atomic<qint64>& rowsSoFar)>;
    struct Outcome {
        bool ok = false;
        bool cancelled = false;
        QString error; // the server's message when not ok
        std::any value;
    };
    // Runs on the application's thread when the job's turn has come, before it
    // starts (a reconnect, say); throwing ends the job with that error.
    using Prepare = std::function<void()>;
    using Done = std::function<void(const Outcome&)>;
    // A job's id, never 0.
    using RequestId = quint64;

    // How the server of a running job is watched: a probe every `everyMs`,
    // failed when no greeting comes within `timeoutMs`; after `failures`
    // failed probes in a row the job's link is cut.
    struct LinkCheck {
        int everyMs = 15000;
        int timeoutMs = 10000;
        int failures = 2;
    };
    static void setLinkCheck(const LinkCheck& check);
    static LinkCheck linkCheck();

    BackgroundSession(Connection* connection, QObject* parent = nullptr);
    // Stops a running statement and waits for it to end.
    ~BackgroundSession() override;

    // The session that sends KILL QUERY; without one nothing can be cancelled.
    void setCanceller(Connection* other) { m_canceller = other; }

    // Queues a job and returns its id. `done` runs on the application's
    // thread once it has ended, unless `context` is gone by then.
    RequestId run(QObject* context, Prepare prepare, Job job, Done done);

    // Whether a job runs or waits.
    bool isBusy() const { return m_running || !m_queue.empty(); }
    // Rows the running job has read so far.
    qint64 rowsSoFar() const { return m_rows.load(std::memory_order_relaxed); }
    // Stops this job: dropped when it waits, its statement killed when it
    // runs; its `done` is told it was cancelled. Nothing when it has ended.
    void cancel(RequestId id);
    // Stops the running job and drops every waiting one.
    void cancelAll();

signals:
    void busyChanged(bool busy);

private:
    struct Pending;
    // Opens the connection when closed and hands its session to the thread.
    void launch(const std::shared_ptr<Pending>& pending);
    void deliver(const std::shared_ptr<Pending>& pending, const Outcome& outcome);
    void startNext();
    void finish(Outcome outcome);
    void setRunning(bool running);
    // Blocks until the worker has ended its job (it no longer touches the session).
    void awaitJobEnd();
    // The watch over the running job's server.
    void probeLink();
    void probed(RequestId job, bool answered);

    Connection* m_connection;
    Connection* m_canceller = nullptr;
    QThread* m_thread;
    QObject* m_worker; // lives on m_thread
    QTimer* m_watchdog;
    QThread* m_probeThread;
    QObject* m_prober; // lives on m_probeThread
    bool m_probing = false;
    int m_failedProbes = 0;
    int m_socket = -1; // the running job's link
    bool m_linkCut = false;
    std::vector<std::shared_ptr<Pending>> m_queue;
    std::shared_ptr<Pending> m_current;
    bool m_running = false;
    bool m_cancelRequested = false;
    RequestId m_lastId = 0;
    qint64 m_sessionId = 0;
    std::atomic<qint64> m_rows{0};
    std::mutex m_jobMutex;
    std::condition_variable m_jobEnded;
    bool m_jobRunning = false; // guarded by m_jobMutex
};
