#pragma once

#include "ResultSet.h"

#include <QString>
#include <atomic>

struct st_mysql;

// Runs statements on a client-library session and reads their results into
// packed rows. It touches nothing but the session it is given, so it runs on
// whichever thread holds that session for the moment.
class ResultReader {
public:
    // Runs the statement and reads every row of its result; `rowsSoFar`,
    // when given, counts the rows as they arrive. Throws DbError, also when
    // the statement returned no result set.
    static ResultSet read(st_mysql* session, const QString& sql, std::atomic<qint64>* rowsSoFar = nullptr);
    // Runs a statement as a command; returns the rows it matched. Throws DbError.
    static qint64 execute(st_mysql* session, const QString& sql);
    // The server's id of the session (for KILL QUERY from another one).
    static qint64 sessionId(st_mysql* session);
};
