#pragma once

#include "BoardComputation.h"
#include "BoardCounters.h"
#include "ClientEvaluator.h"
#include "ReplicaStatus.h"

#include "ResultSet.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class SessionWorker;
class CentralData;
class LatestAccessCache;

// One board refresh, the board page's and a headless monitor's alike: the
// clients are read on the reader's session (after "Somente NFE/NFCE" has made
// NULL exemption flags 0 there) while the look-up (waiting tickets and latest
// accesses) runs on the program's session, lent to a thread of its own; what
// the board makes of both is worked out on the reader's thread, handed over
// with computed() for the boxes, and the renewed columns are written there,
// each only where it still holds the value read. It ends, with finished(),
// once that writing has ended. No step runs a statement on the caller's thread
// but the reconnects before each reading.
//
// With a replica for the reader's session, the look-up follows the reading
// there, while the flags' updates and the write-back go to the central server
// on the program's session; the reading waits on the replica for the updates.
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

    // What both readings made: the clients as read, with the latest accesses
    // merged in, their columns, and each row's colours and counts.
    struct Result {
        int id = 0;
        QString sql;
        ClientEvaluator::Inputs inputs; // what the colours and hints were judged by
        ResultSet clients;
        std::optional<BoardComputation> computation;
        BoardComputation::Output computed;
        // Where the clients were read: the replica, how far behind, or the
        // central server in its place.
        ReplicaStatus replica;
    };

    struct Outcome {
        int id = 0; // the refresh's, as start() returned it
        bool ok = false;
        bool cancelled = false;
        QString error;     // the server's message, or the program's, when not ok
        int errorCode = 0; // its number, when the server or the client library gave one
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

    // Starts a refresh and returns its id; finished() follows, on this
    // thread, whatever happens (a refused reconnect included). Refused (0)
    // while one reads; one may start while the last one writes back, since
    // both use the reader's session one after the other.
    int start(const Options& options);
    // Whether a refresh reads, or writes what it renews.
    bool isRunning() const { return m_reading || m_writing > 0; }
    bool isReading() const { return m_reading; }
    // Stops the reading under way; its finished() says cancelled.
    void cancel();

signals:
    // Both readings are in and worked out; the renewed columns are being written.
    void computed(const std::shared_ptr<const BoardRefresh::Result>& result);
    void finished(const BoardRefresh::Outcome& outcome);

private:
    struct Run;
    // The clients on the reader's session; with `clearExemptionsHere`, the
    // NULL exemption flags are made 0 there first.
    void readClients(const std::shared_ptr<Run>& run, bool clearExemptionsHere);
    // The flags made 0 on the program's session (the central server), then the reading.
    void clearExemptionsThenRead(const std::shared_ptr<Run>& run);
    // The waiting clients and the latest accesses, on the look-up's session.
    void lookUpFacts(const std::shared_ptr<Run>& run);
    void compute(const std::shared_ptr<Run>& run);
    void writeBack(const std::shared_ptr<Run>& run);
    void finish(const std::shared_ptr<Run>& run);

    CentralData* m_data;
    // Each client's latest access between refreshes; used by one look-up at a time.
    std::shared_ptr<LatestAccessCache> m_accessCache;
    // The reading refresh's requests, which its cancel stops.
    std::vector<std::pair<SessionWorker*, quint64>> m_requests;
    bool m_reading = false;
    int m_writing = 0;
    int m_lastId = 0;
};
