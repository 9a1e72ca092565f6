#pragma once

#include <QObject>

class BackgroundSession;
class Connection;
class Dataset;

// The connection to the central database and the queries the windows share.
// Closing the connection closes every one of them.
class CentralData : public QObject {
    Q_OBJECT
public:
    explicit CentralData(QObject* parent = nullptr);
    ~CentralData() override;

    Connection* programConnection = nullptr; // the program's own session
    // Lends the program's session to a thread of its own for a statement
    // that runs beside the reader's (the board's look-up); the window's
    // thread waits for it only when it needs the session meanwhile.
    BackgroundSession* programSession = nullptr;
    // The SQL console's session: what the user types runs here, so nothing
    // it sets (modes, variables, temporary tables) reaches the program's
    // statements. Opened the first time the console runs something.
    Connection* consoleConnection = nullptr;
    // Runs the console's statements off the window's thread; a running one is
    // cancelled from the program's session.
    BackgroundSession* consoleSession = nullptr;
    // The program's second session: its long reads (the board refresh and the
    // pages' lists) run there, off the window's thread.
    Connection* readerConnection = nullptr;
    BackgroundSession* readerSession = nullptr;
    Dataset* ZQuery1 = nullptr;            // the shared query of the first page and the console
    Dataset* ZQueryEnviaComando = nullptr; // statements whose result is not shown
    Dataset* zqueryclientes = nullptr;     // the board's clients
    Dataset* zquerytickets = nullptr;      // the ticket list and editor
    Dataset* zqueryclientes1 = nullptr;    // the message recipients

    // The two-character code that selects the names the reconnect step applies.
    QString profileCode = QStringLiteral("01");

    // Close, apply the connection profile, open.
    void reconnect();
    // The same for the console's session, with the program's server settings.
    void reconnectConsole();
    // The same for the reader's session.
    void reconnectReader();
};
