/*
 * Lets a test wait for work done on the program's database sessions while the calling thread keeps
 * handling events. settle only watches the sessions, whereas closeSession and askSession each
 * queue a request of their own and loop until its outcome handler has filled a local variable or
 * the deadline passes. readInto uses no worker: it opens a connection, reads and returns in one
 * blocking call.
 */
#include "Settle.h"

#include "CentralData.h"
#include "Dataset.h"
#include "RawSession.h"
#include "ResultReader.h"
#include "SessionWorker.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <optional>

namespace {
bool busy(const CentralData* data)
{
    for (const SessionWorker* session :
         {data->programSession, data->readerSession, data->consoleSession, data->cancelSession}) {
        if (session->isBusy())
            return true;
    }
    return false;
}
} // namespace

bool settle(const CentralData* data, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // Idle twice in a row, with the events posted in between handled: an
    // outcome's handler may ask for more, or post what it does next.
    int quiet = 0;
    while (quiet < 2) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Handlers that have just run may have posted events; these are delivered before the
        // sessions are looked at.
        QCoreApplication::sendPostedEvents();
        if (busy(data)) {
            // A busy session restarts the count: idle, busy, idle, idle is needed where idle, idle
            // would have done.
            quiet = 0;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        } else {
            ++quiet;
        }
    }
    return true;
}

bool closeSession(SessionWorker* session, int timeoutMs)
{
    bool closed = false;
    QObject context;
    session->run(
        &context, SessionWorker::Renew::Keep,
        [](Connection& connection, std::atomic<qint64>&) {
            connection.close();
            return std::any();
        },
        [&closed](const SessionWorker::Outcome& outcome) { closed = outcome.ok; });
    const QDeadlineTimer deadline(timeoutMs);
    while (!closed && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    // Needs both the request to have succeeded and the session to report itself closed.
    return closed && !session->isOpen();
}

QVariant askSession(SessionWorker* session, const QString& sql, int renew)
{
    // Empty means no outcome yet, which keeps "still waiting" apart from "came back and failed";
    // the loop ends on either outcome.
    std::optional<SessionWorker::Outcome> outcome;
    QObject context;
    session->run(
        &context, static_cast<SessionWorker::Renew>(renew),
        [sql](Connection& connection, std::atomic<qint64>&) {
            return std::any(RawSession::of(&connection).scalar(sql));
        },
        [&outcome](const SessionWorker::Outcome& o) { outcome = o; });
    const QDeadlineTimer deadline(30000);
    while (!outcome && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    if (!outcome || !outcome->ok)
        return {};
    // The cast names the type the request put in the std::any; should the two differ, it throws.
    return std::any_cast<QVariant>(outcome->value);
}

void readInto(Dataset* dataset, const Connection::Settings& server, const QString& sql)
{
    Connection connection;
    connection.setSettings(server);
    connection.open();
    dataset->setSql(sql);
    dataset->adoptResult(ResultReader::read(static_cast<st_mysql*>(connection.nativeHandle()), sql));
}
