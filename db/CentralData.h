#pragma once

#include <QObject>

class Connection;
class Dataset;

// The connection to the central database and the queries the windows share.
// Closing the connection closes every one of them.
class CentralData : public QObject {
    Q_OBJECT
public:
    explicit CentralData(QObject* parent = nullptr);

    Connection* ZConnection2 = nullptr;
    Dataset* ZQuery1 = nullptr;            // the shared query of the first page and the console
    Dataset* ZQueryEnviaComando = nullptr; // statements whose result is not shown
    Dataset* zqueryclientes = nullptr;     // the board's clients
    Dataset* zquerytickets = nullptr;      // the ticket list and editor
    Dataset* zqueryclientes1 = nullptr;    // the message recipients

    // The two-character code that selects the names the reconnect step applies.
    QString profileCode = QStringLiteral("01");

    // Close, apply the connection profile, open.
    void reconnect();
};
