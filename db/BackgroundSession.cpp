/*
 * Lends one connection's session to a worker thread for a job at a time. run() launches a job or
 * queues it; launch() opens the connection, marks it lent and posts the job; the worker posts the
 * outcome back to finish(), which ends the loan, starts the next job and only then delivers.
 * Meanwhile a timer has a second thread probe the server, and probed() cuts the link after enough
 * failures in a row. The queue and the running job's fields are handled on this object's own
 * thread and carry no lock; the worker shares only the row counter and the flag under m_jobMutex.
 */
#include "BackgroundSession.h"

#include "Connection.h"
#include "DbError.h"
#include "LinkProbe.h"
#include "ResultReader.h"
#include "ThreadHandover.h"

#include <QPointer>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>
#include <exception>
#include <mysql.h>
#include <sys/socket.h>

namespace {
// One setting for all sessions. A new interval counts from the next launch, a new time-out from
// the next probe, a new failure limit from the next probe result.
BackgroundSession::LinkCheck g_linkCheck;
}

void BackgroundSession::setLinkCheck(const LinkCheck& check)
{
    g_linkCheck = check;
}

BackgroundSession::LinkCheck BackgroundSession::linkCheck()
{
    return g_linkCheck;
}

struct BackgroundSession::Pending {
    RequestId id = 0;
    // Turns null when the receiver is destroyed, which is how deliver() knows not to call a
    // handler whose object is gone.
    QPointer<QObject> context;
    Prepare prepare;
    Job job;
    Done done;
};

BackgroundSession::BackgroundSession(Connection* connection, QObject* parent)
    : QObject(parent)
    , m_connection(connection)
    , m_thread(new QThread(this))
    , m_worker(new QObject)
    , m_watchdog(new QTimer(this))
    , m_probeThread(new QThread(this))
    , m_prober(new QObject)
{
    m_thread->setObjectName(connection->objectName() + QStringLiteral("-worker"));
    // The worker has no parent because Qt refuses to move an object that has one.
    m_worker->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    // The worker's last steps come before the destructor's wait returns.
    connect(
        m_thread, &QThread::finished, m_thread, [this] { ThreadHandover::release(m_thread); }, Qt::DirectConnection);
    m_thread->start();
    m_probeThread->setObjectName(connection->objectName() + QStringLiteral("-probe"));
    m_prober->moveToThread(m_probeThread);
    connect(m_probeThread, &QThread::finished, m_prober, &QObject::deleteLater);
    m_probeThread->start();
    connect(m_watchdog, &QTimer::timeout, this, &BackgroundSession::probeLink);
}

BackgroundSession::~BackgroundSession()
{
    // Emptied before cancelAll(), so no waiting job's handler is called during destruction.
    m_queue.clear();
    if (m_running) {
        try {
            cancelAll();
        } catch (const std::exception&) {
            // The server is gone: the statement ends with the session.
        }
    }
    m_watchdog->stop();
    // quit() takes effect once the worker is back in its event loop, so the wait lasts until the
    // running job has returned.
    m_thread->quit();
    m_thread->wait();
    ThreadHandover::acquire(m_thread);
    // A probe under way ends within its time-out.
    m_probeThread->quit();
    m_probeThread->wait();
    // The finish() queued by the last job will not run any more, so the loan is ended here.
    if (m_running)
        m_connection->setLent(false);
}

BackgroundSession::RequestId BackgroundSession::run(QObject* context, Prepare prepare, Job job, Done done)
{
    const RequestId id = ++m_lastId;
    auto pending = std::make_shared<Pending>(Pending{id, context, std::move(prepare), std::move(job), std::move(done)});
    if (isBusy()) {
        m_queue.push_back(std::move(pending));
        return id;
    }
    // Nothing runs: the preparation's errors reach the caller at once.
    if (pending->prepare)
        pending->prepare();
    // If this throws, the caller gets the exception, the job is not kept and its handler is never
    // called.
    launch(pending);
    return id;
}

void BackgroundSession::launch(const std::shared_ptr<Pending>& pending)
{
    // The steps that can fail come before the state changes: after a throw m_running is still
    // false and startNext() can go on to the next job.
    m_connection->open();
    auto* session = static_cast<st_mysql*>(m_connection->nativeHandle());
    if (!session)
        throw DbError(tr("The connection is not open."));
    // Read before the loan, because cancelling and probing need these values while the worker is
    // using the session.
    m_sessionId = ResultReader::sessionId(session);
    m_socket = int(mysql_get_socket(session));
    m_failedProbes = 0;
    m_linkCut = false;
    m_watchdog->start(g_linkCheck.everyMs);
    m_current = pending;
    m_cancelRequested = false;
    m_rows.store(0, std::memory_order_relaxed);
    {
        const std::lock_guard lock(m_jobMutex);
        // Set before the connection is lent, or awaitJobEnd() could find it still false and return
        // before the job has begun.
        m_jobRunning = true;
    }
    m_connection->setLent(true, [this] { awaitJobEnd(); });
    setRunning(true);

    // The job and its outcome cross threads inside one shared object, marked
    // for the sanitizer where the queued calls hand it over.
    struct Handover {
        Job job;
        Outcome outcome;
    };
    auto handover = std::make_shared<Handover>();
    handover->job = pending->job;
    ThreadHandover::release(handover.get());
    QMetaObject::invokeMethod(
        m_worker,
        [this, handover, session]() mutable {
            ThreadHandover::acquire(handover.get());
            Outcome& outcome = handover->outcome;
            try {
                outcome.value = handover->job(session, m_rows);
                outcome.ok = true;
            } catch (const DbError& error) {
                outcome.error = error.message();
            } catch (const std::exception& error) {
                outcome.error = QString::fromUtf8(error.what());
            }
            // What the job captured goes on this thread, where it was used.
            handover->job = {};
            {
                const std::lock_guard lock(m_jobMutex);
                // Cleared here rather than in finish(): a thread blocked in awaitJobEnd() cannot
                // run the queued finish() and would wait forever.
                m_jobRunning = false;
            }
            m_jobEnded.notify_all();
            ThreadHandover::release(handover.get());
            // The object goes on with the call: this thread keeps no hold on it.
            QMetaObject::invokeMethod(
                this,
                [this, handover = std::move(handover)] {
                    ThreadHandover::acquire(handover.get());
                    finish(std::move(handover->outcome));
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void BackgroundSession::awaitJobEnd()
{
    std::unique_lock lock(m_jobMutex);
    // The condition covers both a stray wake-up and a job that ended before the wait began.
    m_jobEnded.wait(lock, [this] { return !m_jobRunning; });
}

void BackgroundSession::finish(Outcome outcome)
{
    const std::shared_ptr<Pending> pending = std::exchange(m_current, {});
    m_watchdog->stop();
    m_socket = -1;
    m_connection->setLent(false);
    m_running = false;
    // A job that succeeded in spite of the cut keeps its result unchanged.
    if (m_linkCut && !outcome.ok) {
        outcome.error = tr("O servidor do banco deixou de responder; a conexão foi encerrada (%1).").arg(outcome.error);
    }
    m_linkCut = false;
    // Independent of ok: when the kill arrives after the statement has completed, the outcome is
    // both ok and cancelled.
    outcome.cancelled = m_cancelRequested;
    m_cancelRequested = false;
    // The next job starts first: whatever the handler does (however long it
    // takes) never holds the queue.
    startNext();
    const bool idle = !isBusy();
    deliver(pending, outcome);
    // Tested again because the handler may have called run(), and then the session is still busy.
    if (idle && !isBusy())
        emit busyChanged(false);
}

void BackgroundSession::deliver(const std::shared_ptr<Pending>& pending, const Outcome& outcome)
{
    // A null context passed to run() counts as gone too, so its handler is never called.
    if (!pending || !pending->context || !pending->done)
        return;
    try {
        pending->done(outcome);
    } catch (const std::exception& error) {
        qWarning("background statement: %s", error.what());
    }
}

void BackgroundSession::startNext()
{
    // Passes over jobs whose context is gone and jobs that fail to start, until one runs. The
    // condition is tested anew each round, since a handler told of a failure may itself have
    // started a job.
    while (!m_running && !m_queue.empty()) {
        std::shared_ptr<Pending> pending = m_queue.front();
        m_queue.erase(m_queue.begin());
        if (!pending->context)
            continue;
        Outcome failed;
        try {
            if (pending->prepare)
                pending->prepare();
            launch(pending);
            continue;
        } catch (const DbError& error) {
            failed.error = error.message();
        } catch (const std::exception& error) {
            failed.error = QString::fromUtf8(error.what());
        } catch (...) {
            // A refused access gate: nothing to report.
            failed.cancelled = true;
        }
        // Unlike in run(), the caller has long returned, so a failed start is reported through the
        // handler.
        deliver(pending, failed);
    }
}

void BackgroundSession::setRunning(bool running)
{
    const bool wasBusy = isBusy();
    m_running = running;
    if (running && !wasBusy)
        emit busyChanged(true);
}

void BackgroundSession::probeLink()
{
    // One probe at a time: a timer tick during a slow probe is skipped, not queued.
    if (m_probing || !m_running || !m_current)
        return;
    sockaddr_storage address{};
    socklen_t length = 0;
    if (!LinkProbe::peerOf(m_socket, address, length))
        return;
    m_probing = true;
    // Sent along with the probe so that an answer arriving after the job has ended is not counted
    // against the next one.
    const RequestId job = m_current->id;
    const int timeoutMs = g_linkCheck.timeoutMs;
    QPointer<BackgroundSession> self(this);
    ThreadHandover::release(this);
    QMetaObject::invokeMethod(
        m_prober,
        [self, job, address, length, timeoutMs] {
            ThreadHandover::acquire(self.data());
            const bool answered = LinkProbe::answers(address, length, timeoutMs);
            // The session outlives the probe thread, which it waits for.
            if (self) {
                QMetaObject::invokeMethod(
                    self.data(), [self, job, answered] { self->probed(job, answered); }, Qt::QueuedConnection);
            }
        },
        Qt::QueuedConnection);
}

void BackgroundSession::probed(RequestId job, bool answered)
{
    // Cleared before the job is compared; otherwise a late answer would leave the flag set and end
    // all further probing.
    m_probing = false;
    if (!m_running || !m_current || m_current->id != job)
        return;
    // Only failures in a row count: with a limit of 2, fail, answer, fail gives 1, 0, 1 and no
    // cut. With the default times, a server silent from the start fails at about 25 and 40
    // seconds, and the link is cut then.
    m_failedProbes = answered ? 0 : m_failedProbes + 1;
    if (m_failedProbes < g_linkCheck.failures)
        return;
    // Gone: the job's read returns at once, with the link's error.
    m_watchdog->stop();
    // Lets finish() explain the error. shutdown() ends the blocked read but leaves the descriptor
    // open for the client library to close.
    m_linkCut = true;
    ::shutdown(m_socket, SHUT_RDWR);
}

void BackgroundSession::cancel(RequestId id)
{
    Outcome cancelledOutcome;
    cancelledOutcome.cancelled = true;
    for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
        if ((*it)->id == id) {
            const std::shared_ptr<Pending> dropped = *it;
            m_queue.erase(it);
            // The loop is left right after this, because the handler may change the queue and
            // invalidate the iterator.
            deliver(dropped, cancelledOutcome);
            return;
        }
    }
    if (!m_running || !m_current || m_current->id != id || !m_canceller || m_sessionId <= 0)
        return;
    // The job is not finished here: its handler is called from finish(), once the killed statement
    // has returned on the worker.
    m_cancelRequested = true;
    m_canceller->killQuery(m_sessionId);
}

void BackgroundSession::cancelAll()
{
    // Taken out before any handler runs, so a job that a handler asks for lands in the new queue
    // and is not dropped.
    std::vector<std::shared_ptr<Pending>> dropped = std::exchange(m_queue, {});
    Outcome cancelledOutcome;
    cancelledOutcome.cancelled = true;
    for (const std::shared_ptr<Pending>& pending : dropped)
        deliver(pending, cancelledOutcome);
    if (!m_running || !m_canceller || m_sessionId <= 0)
        return;
    m_cancelRequested = true;
    m_canceller->killQuery(m_sessionId);
}
