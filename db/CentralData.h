#pragma once

#include "Connection.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

class Dataset;
class ReplicaSync;
class SessionWorker;

// The program's sessions with the central database, each owned by a worker
// on a thread of its own, and the result sets the windows share (held in
// memory on the window's thread; their edits go to their session).
class CentralData : public QObject {
    Q_OBJECT
public:
    explicit CentralData(QObject* parent = nullptr);
    ~CentralData() override;

    // The program's own session: the record actions, the ticket and message
    // statements, the stores of the shared result sets and the board's look-up.
    SessionWorker* programSession = nullptr;
    // The program's second session: its long reads (the board refresh and the
    // pages' lists).
    SessionWorker* readerSession = nullptr;
    // The SQL console's session: what the user types runs here, so nothing
    // it sets (modes, variables, temporary tables) reaches the program's
    // statements. Opened the first time the console runs something.
    SessionWorker* consoleSession = nullptr;
    // Sends KILL QUERY for the other three; opened at the first cancel.
    SessionWorker* cancelSession = nullptr;

    Dataset* sharedQuery = nullptr;     // the shared query of the first page and the console
    Dataset* commandQuery = nullptr;    // statements whose result is not shown
    Dataset* clientsQuery = nullptr;    // the board's clients
    Dataset* ticketsQuery = nullptr;    // the ticket list and editor
    Dataset* recipientsQuery = nullptr; // the message recipients

    // The server and credentials of every session, from their next request on.
    void setSettings(const Connection::Settings& settings);
    const Connection::Settings& settings() const { return m_settings; }
    // A replica of the central server for the reader's session: its reads
    // (and the board's look-up) go there, falling back to the central server
    // while the replica cannot be reached, and wait there for the program's
    // own last write. Every write stays on the central server. Nothing: the
    // reader's session reads the central server too.
    void setReplica(const std::optional<Connection::Settings>& replica);
    bool hasReplica() const { return m_replica.has_value(); }
    // The session of the board's look-up: the reader's with a replica (its
    // reads belong there), the program's without (it runs beside the reading).
    SessionWorker* lookUpSession() const;
    // The session that writes what a refresh renews: the program's with a
    // replica (a replica takes no writes), the reader's without.
    SessionWorker* refreshWriteSession() const;
    // The two-character code that selects the names a renewal applies ("01":
    // the configured ones).
    void setProfileCode(const QString& code);
    QString profileCode() const { return m_profileCode; }
    // Runs on the window's thread before each request of the program's, the
    // reader's and the console's session (the access gate).
    void setGate(std::function<void()> gate);
    // Closes the shared queries whose edits go to the program's session (not
    // the console's rows): what a disconnect of the program's session does.
    void closeProgramQueries();

private:
    void applySettings();

    Connection::Settings m_settings;
    std::optional<Connection::Settings> m_replica;
    std::shared_ptr<ReplicaSync> m_sync;
    QString m_profileCode = QStringLiteral("01");
};
