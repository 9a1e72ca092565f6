/*
 * Queues database requests on the window's thread and sends them one by one to the session's
 * thread. run() queues, startNext() asks the gate and dispatches, started() reports the live
 * session, and finished() takes the outcome, starts the next request and then calls the handler. A
 * cancel sends a kill through another session or cuts the link, and a timer with a probe thread
 * does the cutting when the server stops answering. Queue and request state belong to the window's
 * thread; the mailboxes and the live socket are shared under their mutexes, and the row count is
 * atomic.
 */
#include "SessionWorker.h"

#include "DbError.h"
#include "LinkProbe.h"
#include "SessionOwner.h"
#include "SilentCancel.h"
#include "ThreadHandover.h"

#include <QPointer>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>
#include <errmsg.h>
#include <exception>
#include <sys/socket.h>

namespace {
// Shared by all sessions. The interval is read when a request reports its session, the time-out at
// each probe and the failure limit at each result, so a change can reach a running request in
// parts.
SessionWorker::LinkCheck g_linkCheck;
// Gates being asked right now, on the window's thread: one that prompts runs
// an event loop, in which another session's turn must not prompt again.
int g_gatesAsking = 0;

} // namespace

void SessionWorker::setLinkCheck(const LinkCheck& check)
{
    g_linkCheck = check;
}

SessionWorker::LinkCheck SessionWorker::linkCheck()
{
    return g_linkCheck;
}

// What stays on the window's thread while the request is away. The packet gets a copy of the job,
// but `done` and `context` never leave this side.
struct SessionWorker::Pending {
    RequestId id = 0;
    // Turns null when the object is destroyed: a waiting request is then skipped unsent, and a
    // finished one is not delivered. A request given a null context is therefore never sent.
    QPointer<QObject> context;
    Renew renew = Renew::Keep;
    Job job;
    Done done;
};

SessionWorker::SessionWorker(const QString& name, QObject* parent)
    : QObject(parent)
    , m_thread(new QThread(this))
    , m_owner(new Owner(this, name))
    , m_watchdog(new QTimer(this))
    , m_probeThread(new QThread(this))
    , m_prober(new QObject)
{
    setObjectName(name);
    m_thread->setObjectName(name + QStringLiteral("-worker"));
    m_owner->moveToThread(m_thread);
    // The connection closes on its own thread, the last thing the thread does.
    connect(m_thread, &QThread::finished, m_owner, &QObject::deleteLater);
    connect(
        m_thread, &QThread::finished, m_thread, [this] { ThreadHandover::release(m_thread); }, Qt::DirectConnection);
    m_thread->start();
    m_probeThread->setObjectName(name + QStringLiteral("-probe"));
    m_prober->moveToThread(m_probeThread);
    connect(m_probeThread, &QThread::finished, m_prober, &QObject::deleteLater);
    m_probeThread->start();
    connect(m_watchdog, &QTimer::timeout, this, &SessionWorker::probeLink);
}

SessionWorker::~SessionWorker()
{
    // Waiting requests are dropped here without a call to their `done`.
    m_queue.clear();
    m_watchdog->stop();
    // A statement still running ends with its link; the thread then ends.
    {
        const std::lock_guard lock(m_linkMutex);
        if (m_liveSocket >= 0)
            ::shutdown(m_liveSocket, SHUT_RDWR);
    }
    // The loop quits only after the call it is in returns, so the link is cut first to free a
    // blocked read. Both waits must end before the members the threads use are destroyed.
    m_thread->quit();
    m_thread->wait();
    ThreadHandover::acquire(m_thread);
    // A probe under way ends within its time-out.
    m_probeThread->quit();
    m_probeThread->wait();
}

void SessionWorker::setSettings(const Connection::Settings& settings)
{
    m_settings = settings;
    // Names set for the previous settings must not be applied by a later renewal under the new
    // ones.
    m_databaseName.clear();
    m_userName.clear();
}

void SessionWorker::setNames(const QString& databaseName, const QString& userName)
{
    m_databaseName = databaseName;
    m_userName = userName;
}

SessionWorker::RequestId SessionWorker::run(QObject* context, Renew renew, Job job, Done done)
{
    const RequestId id = ++m_lastId;
    auto pending = std::make_shared<Pending>(Pending{id, context, renew, std::move(job), std::move(done)});
    const bool wasBusy = isBusy();
    m_queue.push_back(std::move(pending));
    if (!wasBusy)
        emit busyChanged(true);
    // Sent from the event loop: `done` never runs before the caller has the id.
    if (!m_startPosted) {
        m_startPosted = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_startPosted = false;
                startNext();
            },
            Qt::QueuedConnection);
    }
    return id;
}

// Safe to call at any moment, since it returns while a request runs or a kill is out. That is why
// the posted start, finished(), the retry timer and the kill's handler can all call it.
void SessionWorker::startNext()
{
    // A kill on its way to the server could reach the next request: it waits.
    if (m_current || m_killsInFlight > 0)
        return;
    // Another session's gate is asking: this one's turn comes after it.
    if (g_gatesAsking > 0 && m_gate && !m_queue.empty()) {
        QTimer::singleShot(50, this, &SessionWorker::startNext);
        return;
    }
    // A request whose gate throws is delivered as refused and the loop tries the next one, so a
    // refusal does not stall the queue.
    while (!m_current && !m_queue.empty()) {
        std::shared_ptr<Pending> pending = m_queue.front();
        m_queue.erase(m_queue.begin());
        if (!pending->context)
            continue;
        Outcome refused;
        bool dispatched = false;
        capture(refused, [&] {
            if (m_gate) {
                ++g_gatesAsking;
                // The count must drop when the gate throws too, or every gated session would keep
                // retrying and send nothing.
                const auto asked = qScopeGuard([] { --g_gatesAsking; });
                m_gate();
            }
            dispatch(pending);
            dispatched = true;
        });
        if (dispatched)
            return;
        deliver(pending, refused);
    }
    if (!isBusy())
        emit busyChanged(false);
}

// Settings and names are copied here and not in run(), so a request that waited goes out with
// those in force when its turn comes. The flags of the previous request are reset before the
// packet is posted, since started() and the watchdog rely on them.
void SessionWorker::dispatch(const std::shared_ptr<Pending>& pending)
{
    if (pending->renew == Renew::Reconnect)
        emit renewing();
    m_current = pending;
    m_runningStarted = false;
    m_cancelRequested = false;
    m_stoppedSession = 0;
    m_linkCut = false;
    m_failedProbes = 0;
    m_rows.store(0, std::memory_order_relaxed);

    auto packet = std::make_shared<Packet>();
    packet->id = pending->id;
    packet->renew = pending->renew;
    packet->settings = m_settings;
    packet->notesWritesIn = m_notesWritesIn;
    packet->readsAfter = m_readsAfter;
    packet->profileCode = m_profileCode;
    packet->databaseName = m_databaseName;
    packet->userName = m_userName;
    packet->job = pending->job;
    {
        const std::lock_guard lock(m_mailMutex);
        m_inbox.push_back(std::move(packet));
    }
    QMetaObject::invokeMethod(
        m_owner, [owner = m_owner] { owner->executeNext(); }, Qt::QueuedConnection);
}

void SessionWorker::takeFinished()
{
    std::shared_ptr<Packet> packet;
    {
        const std::lock_guard lock(m_mailMutex);
        if (m_outbox.empty())
            return;
        packet = std::move(m_outbox.front());
        m_outbox.pop_front();
    }
    finished(packet);
}

// Can come twice for one request: once for the ping of an Alive renewal and once for the job. If a
// cancel was sent for session 41 and the ping led to a new session 57, the ids differ and the
// cancel is sent again; if 41 was kept, it is not.
void SessionWorker::started(RequestId id, qint64 sessionId, const Connection::Settings& server)
{
    m_sessionId = sessionId;
    m_sessionServer = server;
    if (!m_current || m_current->id != id)
        return;
    m_runningStarted = true;
    m_watchdog->start(g_linkCheck.everyMs);
    // A cancel asked for before the request reached this session stops it now.
    if (m_cancelRequested && m_stoppedSession != sessionId)
        stopRunning();
}

void SessionWorker::finished(const std::shared_ptr<Packet>& packet)
{
    // Cleared before startNext(), which sends nothing while a request is current.
    const std::shared_ptr<Pending> pending = std::exchange(m_current, {});
    m_watchdog->stop();
    m_runningStarted = false;
    m_state = packet->state;
    m_open = packet->open;
    // Zero means the request never reached a session, so the last known id stays.
    if (packet->sessionId > 0)
        m_sessionId = packet->sessionId;
    Outcome outcome = std::move(packet->outcome);
    // A cut made by the watchdog is reported as a lost server, with the original error inside the
    // message. A cut made by a cancel keeps its error and is marked cancelled below.
    if (m_linkCut && !outcome.ok && !m_cancelRequested) {
        outcome.error = tr("O servidor do banco deixou de responder; a conexão foi encerrada (%1).").arg(outcome.error);
        outcome.errorCode = CR_SERVER_LOST;
    }
    m_linkCut = false;
    // A cancel that came too late to stop the statement still marks the outcome cancelled, even
    // when `ok` is true.
    outcome.cancelled = outcome.cancelled || m_cancelRequested;
    m_cancelRequested = false;
    // The next request starts first: whatever the handler does (however long
    // it takes) never holds the queue.
    startNext();
    deliver(pending, outcome);
}

void SessionWorker::deliver(const std::shared_ptr<Pending>& pending, const Outcome& outcome)
{
    if (!pending || !pending->context || !pending->done)
        return;
    // A handler's exception is logged and stops here, so it does not travel into the Qt event loop
    // that called us.
    try {
        pending->done(outcome);
    } catch (const std::exception& error) {
        qWarning("database request: %s", error.what());
    }
}

void SessionWorker::cancel(RequestId id)
{
    for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
        if ((*it)->id == id) {
            // Taken out of the queue before delivery: the handler may call run() or cancel(),
            // which change the queue and would invalidate the iterator.
            const std::shared_ptr<Pending> dropped = *it;
            m_queue.erase(it);
            Outcome cancelled;
            cancelled.cancelled = true;
            deliver(dropped, cancelled);
            if (!isBusy())
                emit busyChanged(false);
            return;
        }
    }
    if (!m_current || m_current->id != id || m_cancelRequested)
        return;
    m_cancelRequested = true;
    // Not yet on the server: stopped as soon as it is.
    if (m_runningStarted)
        stopRunning();
}

void SessionWorker::cancelAll()
{
    // The queue is emptied first, so requests that the handlers add during delivery are kept.
    std::vector<std::shared_ptr<Pending>> dropped = std::exchange(m_queue, {});
    Outcome cancelled;
    cancelled.cancelled = true;
    for (const std::shared_ptr<Pending>& pending : dropped)
        deliver(pending, cancelled);
    if (m_current)
        cancel(m_current->id);
    else if (!isBusy())
        emit busyChanged(false);
}

void SessionWorker::stopRunning()
{
    // Noted before the kill goes out, so a second started() for the same session does not send
    // another.
    m_stoppedSession = m_sessionId;
    if (!m_canceller || m_sessionId <= 0) {
        cutLink();
        return;
    }
    const qint64 target = m_sessionId;
    const RequestId id = m_current->id;
    // Holds back startNext() until the kill's outcome is in. KILL QUERY names a session and not a
    // statement, so a late one would hit the next request on it.
    ++m_killsInFlight;
    m_canceller->run(
        this, Renew::Keep,
        [target, server = m_sessionServer](Connection& connection, std::atomic<qint64>&) {
            const QString kill = QStringLiteral("KILL QUERY %1").arg(target);
            // A session id names a session of one server only: sent anywhere
            // else, it would stop whatever runs there under that number.
            const Connection::SessionState& here = connection.session();
            if (here.serverHost == server.host && here.serverPort == server.port) {
                connection.exec(kill);
            } else {
                Connection there;
                there.setSettings(server);
                there.exec(kill);
            }
            return std::any();
        },
        [this, id](const Outcome& outcome) {
            --m_killsInFlight;
            // No session to send the kill from: the statement ends with its link.
            if (!outcome.ok && m_current && m_current->id == id && m_runningStarted)
                cutLink();
            startNext();
        });
}

// Shutting the socket down wakes a read blocked on it but leaves the descriptor open; the
// session's thread closes it afterwards. The lock keeps that thread from withdrawing the number
// between the check and the shutdown.
void SessionWorker::cutLink()
{
    if (!m_runningStarted)
        return;
    m_watchdog->stop();
    const std::lock_guard lock(m_linkMutex);
    // The job has ended already when its link is gone.
    if (m_liveSocket < 0)
        return;
    m_linkCut = true;
    ::shutdown(m_liveSocket, SHUT_RDWR);
}

// The probe goes to the running link's own peer address, from a separate thread because it may
// block for the whole time-out. A tick that finds a probe still out is skipped.
void SessionWorker::probeLink()
{
    if (m_probing || !m_current || !m_runningStarted)
        return;
    sockaddr_storage address{};
    socklen_t length = 0;
    {
        const std::lock_guard lock(m_linkMutex);
        if (m_liveSocket < 0 || !LinkProbe::peerOf(m_liveSocket, address, length))
            return;
    }
    m_probing = true;
    const RequestId id = m_current->id;
    const int timeoutMs = g_linkCheck.timeoutMs;
    QPointer<SessionWorker> self(this);
    ThreadHandover::release(this);
    QMetaObject::invokeMethod(
        m_prober,
        [self, id, address, length, timeoutMs] {
            ThreadHandover::acquire(self.data());
            const bool answered = LinkProbe::answers(address, length, timeoutMs);
            // The session outlives the probe thread, which it waits for.
            if (self) {
                QMetaObject::invokeMethod(
                    self.data(), [self, id, answered] { self->probed(id, answered); }, Qt::QueuedConnection);
            }
        },
        Qt::QueuedConnection);
}

// With the default limits, probes start about 15 and 30 seconds after the start; if both time out
// after 10 seconds, the link is cut at about 40. An answer resets the count, so fail, answer, fail
// counts 1, 0, 1 and cuts nothing. A result for an earlier request only frees the next probe.
void SessionWorker::probed(RequestId id, bool answered)
{
    m_probing = false;
    if (!m_current || m_current->id != id || !m_runningStarted)
        return;
    m_failedProbes = answered ? 0 : m_failedProbes + 1;
    if (m_failedProbes < g_linkCheck.failures)
        return;
    // Gone: the request's read returns at once, with the link's error.
    cutLink();
}

// Used on both threads, for the gate and for the job. A plain exception leaves the error code at
// 0, and a SilentCancel sets no error text.
void SessionWorker::capture(Outcome& outcome, const std::function<void()>& step)
{
    try {
        step();
    } catch (const DbError& error) {
        outcome.error = error.message();
        outcome.errorCode = error.code();
    } catch (const SilentCancel&) {
        outcome.cancelled = true;
    } catch (const std::exception& error) {
        outcome.error = QString::fromUtf8(error.what());
    }
}
