#pragma once

#include <QString>
#include <mutex>

struct st_mysql;

// Reads that see the program's own writes, with the reads on a replica and
// the writes on the central server: after each request of the writing
// session, the central server's number of its last transaction (a GTID) is
// noted; before its next request, the reading session waits until the
// replica has applied that far, a few seconds at most (a replica further
// behind is read as it stands, and the board says how far behind it is).
class ReplicaSync {
public:
    static constexpr int kWaitSeconds = 5;

    // On the writing session after a request. Nothing on a session that has
    // written nothing yet.
    void noteWrites(st_mysql* central);
    // On the reading session, on the replica, before a request: waits for the
    // last noted write, once.
    void catchUp(st_mysql* replica);

private:
    std::mutex m_mutex;
    QString m_position; // guarded by m_mutex
    QString m_reached;  // guarded by m_mutex: the last position a wait reached
};
