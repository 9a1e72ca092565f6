#pragma once

#include "Connection.h"

#include <QObject>
#include <functional>

class Dataset;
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

    Dataset* ZQuery1 = nullptr;            // the shared query of the first page and the console
    Dataset* ZQueryEnviaComando = nullptr; // statements whose result is not shown
    Dataset* zqueryclientes = nullptr;     // the board's clients
    Dataset* zquerytickets = nullptr;      // the ticket list and editor
    Dataset* zqueryclientes1 = nullptr;    // the message recipients

    // The server and credentials of every session, from their next request on.
    void setSettings(const Connection::Settings& settings);
    const Connection::Settings& settings() const { return m_settings; }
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
    Connection::Settings m_settings;
    QString m_profileCode = QStringLiteral("01");
};
