#pragma once

#include "BoardComputation.h"
#include "BoardCounters.h"
#include "ClientEvaluator.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <memory>

class CentralData;

// One board refresh without a window, as the board page runs it: the clients
// are read on the reader's session while the look-up (waiting tickets and
// latest accesses) runs on the program's session, lent to a thread of its own;
// what the board makes of both is worked out on the reader's thread, and the
// renewed columns are written there, each only where it still holds the value
// read. It ends once that writing has ended. A wall screen or a benchmark
// runs it where no boxes are placed.
class BoardRefresh : public QObject {
    Q_OBJECT
public:
    struct Options {
        // "Somente NFE/NFCE": NULL exemption flags become 0 first, and the
        // clients exempt from both are left out.
        bool nfeOnly = false;
        // "Estado, Cidade, Razão Social" rather than "Estado, Cidade, Nome Fantasia".
        bool byCompanyName = false;
        ClientEvaluator::Inputs inputs;
        QDate today; // the day the fiscal release is set on
    };

    struct Outcome {
        bool ok = false;
        bool cancelled = false;
        QString error; // the server's message, or the program's, when not ok
        int clients = 0;
        BoardCounters counters; // previousWaiting is left at 0
        int writtenRows = 0;    // client rows with a renewed column to write
        // From the start until both readings were in, and the write-back alone.
        qint64 readMs = 0;
        qint64 writeMs = 0;
    };

    explicit BoardRefresh(CentralData* data, QObject* parent = nullptr);
    ~BoardRefresh() override;

    // The board's statement of clients, one clause per line.
    static QString clientsStatement(bool nfeOnly, bool byCompanyName);

    // Starts a refresh; finished() follows, on this thread. Refused (false)
    // while one runs.
    bool start(const Options& options);
    bool isRunning() const { return m_running; }

signals:
    void finished(const BoardRefresh::Outcome& outcome);

private:
    struct Run;
    void compute(const std::shared_ptr<Run>& run);
    void writeBack(const std::shared_ptr<Run>& run);
    void finish(const std::shared_ptr<Run>& run);

    CentralData* m_data;
    bool m_running = false;
};
