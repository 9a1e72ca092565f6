#pragma once

#include "Connection.h"

#include <QObject>
#include <QString>
#include <QtGlobal>
#include <any>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QThread;
class QTimer;
class ReplicaSync;

// One session with the central database and the thread that owns it. The
// connection is made, pinged, renewed, used and closed on that thread alone;
// the window's thread only sends requests and receives their outcomes, so it
// never calls the client library and never waits for the server.
//
// Requests run one at a time, in the order they were asked for. Each names
// how the session is to be renewed first: kept (opened when closed), made
// sure of (a ping, opened anew when the server no longer answers), or opened
// anew with the connection profile's names.
//
// A request's server is watched while it runs: a server that no longer greets
// a new connection (its process stopped, its port dropping packets) is taken
// for gone after a few probes and the request's link is cut, so it ends with
// an error within a bounded time, while a long statement on a live server
// runs as long as it takes.
//
// Every request has an id. cancel(id) stops that request alone: a waiting one
// is dropped, a running one is stopped with KILL QUERY sent from the canceller's
// session; other requests run on. An outcome is handed over once the next
// request has started.
class SessionWorker : public QObject {
    Q_OBJECT
public:
    // What a request does with the session, on the session's thread. It may
    // throw DbError; it returns whatever the caller wants handed back.
    using Job = std::function<std::any(Connection& connection, std::atomic<qint64>& rowsSoFar)>;
    enum class Renew {
        Keep,      // opened when closed
        Alive,     // opened anew when it no longer answers a ping
        Reconnect, // closed, given the profile's names, opened
    };
    struct Outcome {
        bool ok = false;
        bool cancelled = false;
        QString error;     // the server's message when not ok
        int errorCode = 0; // its number (DbError::code)
        std::any value;
    };
    using Done = std::function<void(const Outcome&)>;
    // A request's id, never 0.
    using RequestId = quint64;

    // How the server of a running request is watched: a probe every
    // `everyMs`, failed when no greeting comes within `timeoutMs`; after
    // `failures` failed probes in a row the request's link is cut.
    struct LinkCheck {
        int everyMs = 15000;
        int timeoutMs = 10000;
        int failures = 2;
    };
    static void setLinkCheck(const LinkCheck& check);
    static LinkCheck linkCheck();

    explicit SessionWorker(const QString& name, QObject* parent = nullptr);
    // Cuts a running statement's link and lets the thread end.
    ~SessionWorker() override;

    // The server and credentials of the requests asked for from now on; a
    // changed setting closes the session before the next one.
    void setSettings(const Connection::Settings& settings);
    const Connection::Settings& settings() const { return m_settings; }
    // The two-character code that picks the names a renewal applies: "01"
    // gives the configured ones; any other keeps the names in use.
    void setProfileCode(const QString& code) { m_profileCode = code; }
    // Names that the next renewal under another profile applies.
    void setNames(const QString& databaseName, const QString& userName);

    // Reads on a replica that follow the central server's writes: a writing
    // session notes, after each request, where the central server stands; a
    // reading one, on the replica, waits to get there before each request.
    void setNotesWritesIn(std::shared_ptr<ReplicaSync> sync) { m_notesWritesIn = std::move(sync); }
    void setReadsAfter(std::shared_ptr<ReplicaSync> sync) { m_readsAfter = std::move(sync); }

    // Runs on the window's thread before each request is sent (the access
    // gate); throwing ends the request unsent (SilentCancel: as cancelled).
    void setGate(std::function<void()> gate) { m_gate = std::move(gate); }
    // The session that sends KILL QUERY; without one a running request is
    // stopped by cutting its link.
    void setCanceller(SessionWorker* canceller) { m_canceller = canceller; }

    // Queues a request and returns its id. `done` runs on the window's
    // thread once it has ended, unless `context` is gone by then.
    RequestId run(QObject* context, Renew renew, Job job, Done done);

    // Whether a request runs or waits.
    bool isBusy() const { return m_current != nullptr || !m_queue.empty(); }
    // Rows the running request has read so far.
    qint64 rowsSoFar() const { return m_rows.load(std::memory_order_relaxed); }
    // Stops this request: dropped when it waits, its statement killed when it
    // runs; its `done` is told it was cancelled. Nothing when it has ended.
    void cancel(RequestId id);
    // Stops the running request and drops every waiting one.
    void cancelAll();

    // What the session said of itself when a request last used it.
    const Connection::SessionState& sessionState() const { return m_state; }
    // The server's id of the session, as of the last request; 0 before.
    qint64 sessionId() const { return m_sessionId; }
    // Whether the session was open when its last request ended.
    bool isOpen() const { return m_open; }

signals:
    void busyChanged(bool busy);
    // A request that opens the session anew is about to be sent: the results
    // read on the old one belong to it no more.
    void renewing();

private:
    // Runs `step`; what it throws becomes the outcome's error, or its cancel.
    static void capture(Outcome& outcome, const std::function<void()>& step);
    struct Pending;
    // The session's thread side: SessionOwner.h.
    struct Packet;
    class Owner;

    void dispatch(const std::shared_ptr<Pending>& pending);
    void started(RequestId id, qint64 sessionId, const Connection::Settings& server);
    void finished(const std::shared_ptr<Packet>& packet);
    // The outcome the session's thread has put into the outbox.
    void takeFinished();
    void deliver(const std::shared_ptr<Pending>& pending, const Outcome& outcome);
    void startNext();
    void stopRunning();
    void cutLink();
    void probeLink();
    void probed(RequestId id, bool answered);

    QThread* m_thread;
    Owner* m_owner; // lives on m_thread
    QTimer* m_watchdog;
    QThread* m_probeThread;
    QObject* m_prober; // lives on m_probeThread
    SessionWorker* m_canceller = nullptr;
    std::function<void()> m_gate;
    Connection::Settings m_settings;
    std::shared_ptr<ReplicaSync> m_notesWritesIn;
    std::shared_ptr<ReplicaSync> m_readsAfter;
    QString m_profileCode = QStringLiteral("01");
    QString m_databaseName;
    QString m_userName;
    Connection::SessionState m_state;

    std::vector<std::shared_ptr<Pending>> m_queue;
    std::shared_ptr<Pending> m_current;
    RequestId m_lastId = 0;
    qint64 m_sessionId = 0;
    // The server the session of m_sessionId is on, where its kill goes.
    Connection::Settings m_sessionServer;
    bool m_open = false;
    bool m_runningStarted = false;
    bool m_cancelRequested = false;
    qint64 m_stoppedSession = 0; // the session a cancel of the running request was sent for
    bool m_linkCut = false;
    int m_killsInFlight = 0;
    bool m_startPosted = false;
    bool m_probing = false;
    int m_failedProbes = 0;
    std::atomic<qint64> m_rows{0};
    // Requests on their way to the session's thread and back, each side
    // taking them out under the lock (Qt's queued calls only wake it).
    std::mutex m_mailMutex;
    std::deque<std::shared_ptr<Packet>> m_inbox;  // guarded by m_mailMutex
    std::deque<std::shared_ptr<Packet>> m_outbox; // guarded by m_mailMutex
    // The link of the job running on the session's thread, -1 between jobs:
    // set and cleared there, cut from here, never after it may have closed.
    std::mutex m_linkMutex;
    int m_liveSocket = -1; // guarded by m_linkMutex
};
