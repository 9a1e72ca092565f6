#pragma once

#include "Connection.h"

#include <QString>
#include <QVariant>

class CentralData;
class Dataset;
class SessionWorker;

// Runs the event loop until every session of the program is idle: no
// request running or waiting, and none started by the outcomes handed over
// meanwhile. False when that has not happened within the time-out.
bool settle(const CentralData* data, int timeoutMs = 30000);

// Closes the session's connection on its worker and waits for it, as a
// server that dropped it would leave it: the next request opens a new one.
bool closeSession(SessionWorker* session, int timeoutMs = 30000);

// The first value of a statement run as a request of its own on the session
// (renewed as `renew` says, a SessionWorker::Renew), once it has come back;
// invalid when it failed.
QVariant askSession(SessionWorker* session, const QString& sql, int renew = 0);

// Reads the statement on a session of the test's own, on the server given,
// into a dataset of the windows (as their sessions' results reach them), its
// statement set to it.
void readInto(Dataset* dataset, const Connection::Settings& server, const QString& sql);
