/*
 * Carries out database requests on the session's thread, one packet at a time. A queued call wakes
 * it; it takes a packet from the inbox, brings the connection into the state the request asks for,
 * runs the job, and puts the same packet with its outcome into the outbox before waking the other
 * side. While the link is in use its socket number is published under the link mutex, so the
 * window's thread can cut it. That number must be withdrawn before the connection is closed.
 */
#include "SessionOwner.h"

#include "DbError.h"
#include "ErrorExplanation.h"
#include "ReplicaSync.h"
#include "ResultReader.h"
#include "SilentCancel.h"

#include <errmsg.h>
#include <exception>
#include <mutex>
#include <mysql.h>

SessionWorker::Owner::Owner(SessionWorker* session, const QString& name)
    : m_session(session)
    , m_name(name)
{
}

// A wake-up takes at most one packet, and an empty inbox is no error. The mail lock is dropped
// before the request runs, so the window's thread can use the mailboxes during a long statement.
void SessionWorker::Owner::executeNext()
{
    std::shared_ptr<Packet> packet;
    {
        const std::lock_guard lock(m_session->m_mailMutex);
        if (m_session->m_inbox.empty())
            return;
        packet = std::move(m_session->m_inbox.front());
        m_session->m_inbox.pop_front();
    }
    execute(*packet);
    // Handed back whole: this thread keeps no hold on it.
    {
        const std::lock_guard lock(m_session->m_mailMutex);
        m_session->m_outbox.push_back(std::move(packet));
    }
    QMetaObject::invokeMethod(
        m_session, [session = m_session] { session->takeFinished(); }, Qt::QueuedConnection);
}

void SessionWorker::Owner::execute(Packet& request)
{
    Packet* packet = &request;
    Outcome& outcome = packet->outcome;
    // Opening, waiting for the replica and the job share one capture: a throw from any of them
    // lands in the outcome and the steps below still run. `ok` is set last, so it stays false
    // after a throw.
    capture(outcome, [&] {
        Connection& connection = renewed(*packet);
        auto* handle = static_cast<st_mysql*>(connection.nativeHandle());
        if (!handle)
            throw DbError(Connection::tr("The connection is not open."));
        packet->sessionId = watch(packet->id, handle);
        packet->state = connection.session();
        // The session is already watched here, so the window's thread can stop this wait as it can
        // stop the job. On the fallback there is no wait.
        if (packet->readsAfter && !connection.session().onFallback)
            packet->readsAfter->catchUp(handle);
        outcome.value = packet->job(connection, m_session->m_rows);
        outcome.ok = true;
    });
    // Withdrawn before the close below: the system may give a closed descriptor's number to
    // another socket, which a late cut would then shut down.
    setLiveSocket(-1);
    const bool lost = linkLost(outcome);
    if (!lost)
        noteWrites(*packet);
    if (m_connection) {
        packet->state = m_connection->session();
        // A session whose link broke is closed, so the next request opens a new one.
        if (lost)
            m_connection->close();
        packet->open = m_connection->isOpen();
    }
    // What the job captured goes on this thread, where it was used.
    packet->job = {};
}

void SessionWorker::Owner::noteWrites(const Packet& packet)
{
    if (!packet.notesWritesIn || !m_connection)
        return;
    auto* handle = static_cast<st_mysql*>(m_connection->nativeHandle());
    if (!handle)
        return;
    // The outcome is settled by now, so a DbError here does not turn a finished request into a
    // failed one.
    try {
        packet.notesWritesIn->noteWrites(handle);
    } catch (const DbError&) {
    }
}

qint64 SessionWorker::Owner::watch(RequestId id, st_mysql* handle)
{
    if (!handle)
        return 0;
    const qint64 sessionId = ResultReader::sessionId(handle);
    setLiveSocket(int(mysql_get_socket(handle)));
    // Where a cancel must send its kill: the server this very session is
    // on (a replica, its fallback, one node of a list), whose session ids
    // are its own.
    Connection::Settings server = m_connection->settings();
    if (m_connection->session().onFallback && server.fallback)
        server = Connection::Settings(*server.fallback);
    // Without a fallback of its own, a connection made from these settings for the kill cannot end
    // up on another server than the one that gave out the id.
    server.fallback.reset();
    server.host = QString::fromUtf8(handle->host);
    server.port = static_cast<int>(handle->port);
    // Posted before the packet goes back, so the window's thread handles started() ahead of
    // takeFinished() for the same request.
    QMetaObject::invokeMethod(
        m_session, [session = m_session, id, sessionId, server] { session->started(id, sessionId, server); },
        Qt::QueuedConnection);
    return sessionId;
}

void SessionWorker::Owner::setLiveSocket(int socket)
{
    const std::lock_guard lock(m_session->m_linkMutex);
    m_session->m_liveSocket = socket;
}

bool SessionWorker::Owner::linkLost(const Outcome& outcome) const
{
    if (ErrorExplanation::of(outcome.errorCode, QString()).kind == ErrorExplanation::Kind::LostLink)
        return true;
    auto* handle = m_connection ? static_cast<MYSQL*>(m_connection->nativeHandle()) : nullptr;
    if (!handle)
        return false;
    // This catches a job that ended without the link's number in its outcome, such as one that
    // threw a plain exception and left the code at 0.
    const unsigned error = mysql_errno(handle);
    return error == CR_SERVER_GONE_ERROR || error == CR_SERVER_LOST;
}

Connection& SessionWorker::Owner::renewed(const Packet& packet)
{
    if (!m_connection) {
        m_connection = std::make_unique<Connection>();
        m_connection->setObjectName(m_name);
        m_connection->setSettings(packet.settings);
    } else if (!Connection::sameSettings(m_connection->settings(), packet.settings)) {
        m_connection->close();
        m_connection->setSettings(packet.settings);
    }
    switch (packet.renew) {
    case Renew::Keep:
        m_connection->open();
        break;
    case Renew::Alive:
        if (auto* handle = static_cast<st_mysql*>(m_connection->nativeHandle())) {
            // Watched while it is pinged: a server that stopped answering
            // never greets the probe either, and the ping's link is cut.
            watch(packet.id, handle);
            const bool answers = mysql_ping(handle) == 0;
            setLiveSocket(-1);
            if (!answers)
                m_connection->close();
        }
        m_connection->open();
        break;
    case Renew::Reconnect:
        // An empty name leaves the connection's present one in place.
        if (!packet.databaseName.isEmpty())
            m_connection->setDatabaseName(packet.databaseName);
        if (!packet.userName.isEmpty())
            m_connection->setUserName(packet.userName);
        m_connection->reconnect(packet.profileCode);
        break;
    }
    return *m_connection;
}
