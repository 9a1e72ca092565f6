#pragma once

#include "ResultSet.h"

#include <QString>

class Connection;
struct st_mysql;

// Statements on one client-library session, whichever thread holds it for the
// moment: reads into packed rows, commands, and literals quoted for this very
// session's escaping mode.
class RawSession {
public:
    explicit RawSession(st_mysql* session)
        : m_session(session)
    {
    }
    // The open session of a connection (opened first when closed), for use on
    // the connection's own thread.
    static RawSession of(Connection* connection);

    ResultSet read(const QString& sql) const;
    qint64 execute(const QString& sql) const;
    // The first column of the first row; null when no row came back.
    QVariant scalar(const QString& sql) const;
    QString quote(const QString& text) const;
    // The largest statement the server takes (max_allowed_packet), in bytes; 0 when it does not say.
    qint64 maxAllowedPacket() const;
    bool noBackslashEscapes() const;

private:
    st_mysql* m_session;
};
