#pragma once

#include "SessionWorker.h"

#include <QObject>
#include <QString>
#include <memory>

struct st_mysql;

// The session's thread side of SessionWorker: the packet a request travels
// in, and the owner of the connection that carries requests out.

// A request on its way to the session's thread and its outcome on the way
// back. The window's thread fills it, posts it, and reads it again only when
// it comes back; the queued calls order the two.
struct SessionWorker::Packet {
    RequestId id = 0;
    Renew renew = Renew::Keep;
    Connection::Settings settings;
    QString profileCode;
    QString databaseName;
    QString userName;
    Job job;
    std::shared_ptr<ReplicaSync> notesWritesIn;
    std::shared_ptr<ReplicaSync> readsAfter;
    Outcome outcome;
    Connection::SessionState state;
    qint64 sessionId = 0;
    bool open = false;
};

// Lives on the session's thread and owns the connection there, made on the
// first request and closed when the thread ends.
class SessionWorker::Owner : public QObject {
public:
    Owner(SessionWorker* session, const QString& name);

    // Takes the next request out of the session's inbox and carries it out.
    void executeNext();

private:
    void execute(Packet& request);
    // Where the central server stands after the request, for the reads on a
    // replica; a session that cannot say leaves the last note as it was.
    void noteWrites(const Packet& packet);
    // The window's thread watches this link while the request uses it; the
    // server's id of the session, 0 without one.
    qint64 watch(RequestId id, st_mysql* handle);
    void setLiveSocket(int socket);
    // Whether the request ended on a broken link: by its own error's number
    // (a prepared statement's error never reaches the session's handle, and
    // the cleanup of a result clears the handle's), or by the handle's.
    bool linkLost(const Outcome& outcome) const;
    Connection& renewed(const Packet& packet);

    SessionWorker* m_session;
    QString m_name;
    std::unique_ptr<Connection> m_connection;
};
