#pragma once

#include <QString>

class Connection;

// Where the board's reading came from, when the settings name a replica: the
// replica itself, and then how far it is behind the central server when the
// account may ask (REPLICA MONITOR or REPLICATION CLIENT), or the central
// server, because the replica could not be reached.
struct ReplicaStatus {
    enum class Source {
        Central,  // no replica in the settings
        Replica,  // read on the replica
        Fallback, // the replica could not be reached: read on the central server
    };
    // A replica this far behind is said beside the time of the last refresh.
    static constexpr int kLateSeconds = 30;

    Source source = Source::Central;
    QString fallbackReason;  // the replica's refusal, with Source::Fallback
    bool delayKnown = false; // the account could read the replica's state
    bool applying = true;    // the replica applies what the central server writes
    int delaySeconds = 0;    // behind the central server, while applying

    // Read on the reader's thread, on its open session, right after its reading.
    static ReplicaStatus of(Connection& connection);

    // Beside "Atualizado às": the replica's delay when over kLateSeconds, or
    // that it stopped applying; empty otherwise.
    QString delayNote() const;
    // For the title band: that the reading came from the central server,
    // because the replica could not be reached; empty otherwise.
    QString fallbackNote() const;
};
