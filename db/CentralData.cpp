/*
 * Creates the sessions and the shared datasets and decides which session talks to which server.
 * Both setSettings() and setReplica() end in applySettings(), which redoes the whole wiring, so
 * they may be called in either order. With a replica, the reader's session reads there, and one
 * ReplicaSync links it to the program's session, whose writes it has to wait for.
 */
#include "CentralData.h"

#include "ClientColumns.h"
#include "Dataset.h"
#include "ReplicaSync.h"
#include "SessionWorker.h"

CentralData::CentralData(QObject* parent)
    : QObject(parent)
{
    programSession = new SessionWorker(QStringLiteral("programSession"), this);
    readerSession = new SessionWorker(QStringLiteral("readerSession"), this);
    consoleSession = new SessionWorker(QStringLiteral("consoleSession"), this);
    cancelSession = new SessionWorker(QStringLiteral("cancelSession"), this);
    // The cancelling session gets no canceller itself; it must stay free while the others are
    // busy.
    for (SessionWorker* session : {programSession, readerSession, consoleSession})
        session->setCanceller(cancelSession);

    sharedQuery = new Dataset(programSession, QStringLiteral("ZQuery1"), this);
    commandQuery = new Dataset(programSession, QStringLiteral("ZQueryEnviaComando"), this);
    clientsQuery = new Dataset(programSession, QStringLiteral("zqueryclientes"), this);
    // Edits are stored by cnpj and limited to the listed columns.
    clientsQuery->setUpdateTarget(QStringLiteral("clientes"), QStringLiteral("cnpj"), ClientColumns::writeBack());
    ticketsQuery = new Dataset(programSession, QStringLiteral("zquerytickets"), this);
    ticketsQuery->setUpdateTarget(QStringLiteral("tickets"), QStringLiteral("codigo"));
    recipientsQuery = new Dataset(programSession, QStringLiteral("zqueryclientes1"), this);
    recipientsQuery->setUpdateTarget(QStringLiteral("clientes"), QStringLiteral("cnpj"), ClientColumns::writeBack());
}

// The sessions were made first, so they go first: each one's thread ends,
// closing its connection there, before the datasets go.
CentralData::~CentralData() = default;

void CentralData::setSettings(const Connection::Settings& settings)
{
    m_settings = settings;
    applySettings();
}

void CentralData::setReplica(const std::optional<Connection::Settings>& replica)
{
    m_replica = replica;
    applySettings();
}

void CentralData::applySettings()
{
    // The reader gets the central settings as well; with a replica they are replaced further down.
    for (SessionWorker* session : {programSession, readerSession, consoleSession, cancelSession})
        session->setSettings(m_settings);
    if (!m_replica) {
        // Both ends are unlinked, so the reader no longer waits for noted writes once it reads the
        // central server itself.
        m_sync.reset();
        programSession->setNotesWritesIn(nullptr);
        readerSession->setReadsAfter(nullptr);
        return;
    }
    Connection::Settings reader = *m_replica;
    // The fallback is a copy of the central settings, which is why a change of those has to come
    // through here again.
    reader.fallback = std::make_shared<const Connection::Settings>(m_settings);
    readerSession->setSettings(reader);
    // An existing object is kept, so new settings do not replace the one both sessions already
    // share.
    if (!m_sync)
        m_sync = std::make_shared<ReplicaSync>();
    programSession->setNotesWritesIn(m_sync);
    readerSession->setReadsAfter(m_sync);
}

SessionWorker* CentralData::lookUpSession() const
{
    return m_replica ? readerSession : programSession;
}

SessionWorker* CentralData::refreshWriteSession() const
{
    // The reverse of lookUpSession(): with a replica, writes must go through the program's
    // session.
    return m_replica ? programSession : readerSession;
}

void CentralData::setProfileCode(const QString& code)
{
    m_profileCode = code;
    for (SessionWorker* session : {programSession, readerSession, consoleSession})
        session->setProfileCode(code);
}

void CentralData::setGate(std::function<void()> gate)
{
    // The cancelling session is left out, so the gate does not run before a KILL QUERY.
    for (SessionWorker* session : {programSession, readerSession, consoleSession})
        session->setGate(gate);
}

void CentralData::closeProgramQueries()
{
    for (Dataset* dataset : {sharedQuery, commandQuery, clientsQuery, ticketsQuery, recipientsQuery}) {
        // sharedQuery starts on the program's session but serves the console too, so its present
        // session decides.
        if (dataset->session() == programSession)
            dataset->close();
    }
}
