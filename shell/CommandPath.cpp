/*
 * Runs SQL on worker sessions and brings the outcome back to the shared datasets. open() and
 * execute() send the current statement through the console session, while run() sends statements
 * built by its caller through the program session. Each passes two functions: the first works on
 * the connection and returns a std::any, the second receives the outcome and updates datasets and
 * listeners. After a command, the board is read again on the reader session if it was open at the
 * start. Failures are thrown as DbError inside ErrorRecovery::guard.
 */
#include "CommandPath.h"

#include "CentralData.h"
#include "Connection.h"
#include "Dataset.h"
#include "DbError.h"
#include "Dialogs.h"
#include "ErrorRecovery.h"
#include "ResultReader.h"
#include "ResultSet.h"
#include "SessionWorker.h"
#include "UnfilteredChange.h"

#include <QPointer>

CommandPath::CommandPath(CentralData* data, QObject* parent)
    : QObject(parent)
    , m_data(data)
{
    // The inner function keeps the dataset's pointer, not its text, so the statement is the one
    // set at the moment of opening.
    auto echo = [this](Dataset* source) {
        return [this, source] {
            setStatement(source->sql());
        };
    };
    // Opening the ticket list also echoes the shared query's statement.
    connect(m_data->sharedQuery, &Dataset::beforeOpen, this, echo(m_data->sharedQuery));
    connect(m_data->ticketsQuery, &Dataset::beforeOpen, this, echo(m_data->sharedQuery));
    connect(m_data->commandQuery, &Dataset::beforeOpen, this, echo(m_data->commandQuery));
}

CommandPath::~CommandPath() = default;

void CommandPath::setStatement(const QString& statement)
{
    // An equal statement emits nothing, so a listener that writes back the text it was just given
    // starts no loop.
    if (statement == m_statement)
        return;
    m_statement = statement;
    emit statementChanged(m_statement);
}

namespace {
// A statement box holding nothing but blanks sends nothing to the server.
QString requireStatement(const QString& sql)
{
    // Trimming serves the test alone; the statement goes out with its own blanks and line breaks.
    if (sql.trimmed().isEmpty())
        throw DbError(QObject::tr("Nenhum comando SQL para executar."));
    return sql;
}
} // namespace

void CommandPath::open(std::function<void()> afterOpened)
{
    // Thrown outside the guard, so an empty statement reaches the caller as a DbError before
    // anything has changed.
    const QString sql = requireStatement(statement());
    emit statusChanged(QString());
    // The rows shown stay until the new ones are in, or for good when the
    // statement is cancelled.
    m_data->consoleSession->run(
        this, SessionWorker::Renew::Reconnect,
        [sql](Connection& session, std::atomic<qint64>& rows) {
            // std::any takes only copyable values; the shared_ptr is one, and lets the rows be
            // moved out at the end.
            return std::any(std::make_shared<ResultSet>(
                ResultReader::read(static_cast<st_mysql*>(session.nativeHandle()), sql, &rows)));
        },
        [this, sql, afterOpened](const SessionWorker::Outcome& outcome) {
            Dataset* query = m_data->sharedQuery;
            if (outcome.cancelled) {
                emit statusChanged(tr("Comando cancelado."));
                return;
            }
            ErrorRecovery::guard(this, [&] {
                if (!outcome.ok) {
                    // Unlike a cancelled statement, a failed one takes the old rows away.
                    query->close();
                    throw DbError(outcome.error, outcome.errorCode);
                }
                // The captured text is used, as statement() may have changed during the reading
                // and would no longer match these rows.
                query->setSql(sql);
                query->adoptResult(std::move(*std::any_cast<std::shared_ptr<ResultSet>>(outcome.value)),
                                   m_data->consoleSession);
                ErrorRecovery::succeeded(this);
                // Runs inside the guard, so what it throws is handled like a failed reading; a
                // cancelled or failed statement never gets here.
                if (afterOpened)
                    afterOpened();
            });
        });
}

void CommandPath::execute()
{
    const QString sql = requireStatement(statement());
    // A change of every row of a table is shown and confirmed first.
    if (const QStringList unfiltered = UnfilteredChange::in(sql); !unfiltered.isEmpty()) {
        const QString question =
            tr("Este comando não tem where e altera todas as linhas da tabela:\n\n%1\n\nExecutar mesmo assim?")
                .arg(unfiltered.join(QStringLiteral("\n\n")));
        // Asked before the shared query is closed, so declining leaves its rows on show.
        if (!Dialogs::confirm(question)) {
            emit statusChanged(tr("Comando não executado."));
            return;
        }
    }
    // Noted at the start: the board's state then, not when the outcome arrives, decides whether it
    // is read again.
    const bool boardWasOpen = m_data->clientsQuery->isOpen();
    Dataset* query = m_data->sharedQuery;
    query->close();
    query->setSql(sql);
    emit statusChanged(QString());
    m_data->consoleSession->run(
        this, SessionWorker::Renew::Reconnect,
        [sql](Connection& session, std::atomic<qint64>&) {
            return std::any(ResultReader::execute(static_cast<st_mysql*>(session.nativeHandle()), sql));
        },
        [this, boardWasOpen](const SessionWorker::Outcome& outcome) {
            if (outcome.cancelled) {
                emit statusChanged(tr("Comando cancelado."));
                return;
            }
            ErrorRecovery::guard(this, [&] {
                if (!outcome.ok)
                    throw DbError(outcome.error, outcome.errorCode);
                // any_cast needs the exact type stored above; another integer type would throw
                // std::bad_any_cast.
                const qint64 matched = std::any_cast<qint64>(outcome.value);
                emit statusChanged(tr("Comando executado: %1 linha(s) encontrada(s).").arg(matched));
                ErrorRecovery::succeeded(this);
                // This only hands the reading to the reader session, so listeners of executed()
                // cannot count on fresh board rows.
                if (boardWasOpen)
                    reopenBoard();
                emit executed(matched);
            });
        });
}

void CommandPath::reopenBoard()
{
    // With the statement it had, so the views bound to it show fresh data:
    // read on the reader's session, the rows shown until then stay.
    const QString sql = m_data->clientsQuery->sql();
    m_data->readerSession->run(
        this, SessionWorker::Renew::Reconnect,
        [sql](Connection& session, std::atomic<qint64>& rows) {
            return std::any(std::make_shared<ResultSet>(
                ResultReader::read(static_cast<st_mysql*>(session.nativeHandle()), sql, &rows)));
        },
        [this, sql](const SessionWorker::Outcome& outcome) {
            if (outcome.cancelled)
                return;
            // The action itself is done: a reading that fails is reported apart.
            ErrorRecovery::guard(this, [&] {
                // The board is not closed here, so a failed reading leaves its earlier rows in
                // place.
                if (!outcome.ok)
                    throw DbError(outcome.error, outcome.errorCode);
                Dataset* clients = m_data->clientsQuery;
                // Given another statement meanwhile (a refresh): its rows stay.
                if (clients->sql() != sql)
                    return;
                clients->adoptResult(std::move(*std::any_cast<std::shared_ptr<ResultSet>>(outcome.value)));
            });
        });
}

void CommandPath::cancel()
{
    // The console's session runs the console's statements alone.
    m_data->consoleSession->cancelAll();
}

bool CommandPath::isRunning() const
{
    return m_data->consoleSession->isBusy();
}

// open() passes this counter to its reading; execute() leaves it untouched.
qint64 CommandPath::rowsSoFar() const
{
    return m_data->consoleSession->rowsSoFar();
}

void CommandPath::run(QObject* context, const QStringList& lines, std::function<void(const Ran&)> done)
{
    // The lines form one statement, not several: "update t" and "set a = 1" are joined by a line
    // break and sent together.
    run(context, {[lines](Connection&) {
            return lines;
        }},
        std::move(done));
}

namespace {
// The statements' course on the session's thread: how far they got, and why they stopped.
struct Course {
    CommandPath::Ran ran;
    // Stays empty until a statement succeeds, which tells the final step whether there is anything
    // to echo.
    QString lastSql;
    QString error;
    int errorCode = 0;
};
} // namespace

// Runs the statements in order until one matches no row. With matches of 1 and 0, a third is not
// sent, count is 2 and followUp runs. The builders and followUp are called with the worker's
// connection, so they must not touch widgets or datasets.
void CommandPath::run(QObject* context, const QList<Lines>& statements, std::function<void(const Ran&)> done,
                      FollowUp followUp)
{
    const bool boardWasOpen = m_data->clientsQuery->isOpen();
    // Becomes null if the context is destroyed while the statements run.
    QPointer<QObject> caller(context);
    // The shared query carries the command: its rows go.
    m_data->sharedQuery->close();
    m_data->programSession->run(
        this, SessionWorker::Renew::Reconnect,
        [statements, followUp](Connection& session, std::atomic<qint64>&) {
            Course course;
            // Caught here rather than left to the worker, so the count and last statement of what
            // already ran survive a later failure.
            try {
                for (const Lines& lines : statements) {
                    // Built just before it is sent, so a builder can read what the earlier
                    // statements left in the database.
                    const QString sql = requireStatement(lines(session).join(QLatin1Char('\n')));
                    course.ran.matched = ResultReader::execute(static_cast<st_mysql*>(session.nativeHandle()), sql);
                    course.lastSql = sql;
                    ++course.ran.count;
                    if (course.ran.matched == 0)
                        break;
                }
                if (course.ran.matched == 0 && followUp)
                    course.ran.after = followUp(session);
            } catch (const Refused& refused) {
                // A refusal is a result, not an error: it reaches done() inside ran, whereas an
                // error is thrown and done() is skipped.
                course.ran.refusal = QString::fromStdString(refused.what());
            } catch (const DbError& error) {
                course.error = error.message();
                course.errorCode = error.code();
            }
            return std::any(course);
        },
        [this, caller, boardWasOpen, done](const SessionWorker::Outcome& outcome) {
            Course course;
            if (outcome.ok)
                course = std::any_cast<Course>(outcome.value);
            else {
                // Cancelling is reported as an error here, and lastSql stays empty, so the shown
                // statement does not change.
                course.error = outcome.cancelled ? tr("Comando cancelado.") : outcome.error;
                course.errorCode = outcome.errorCode;
            }
            if (!course.lastSql.isEmpty()) {
                m_data->sharedQuery->setSql(course.lastSql);
                setStatement(course.lastSql);
            }
            // Comes before the error is thrown: if the second statement fails, the first may
            // already have changed rows the board shows.
            if (course.ran.count > 0 && boardWasOpen)
                reopenBoard();
            // Said on the page the action was started from.
            QObject* sender = caller ? caller.data() : static_cast<QObject*>(this);
            ErrorRecovery::guard(sender, [&] {
                if (!course.error.isEmpty())
                    throw DbError(course.error, course.errorCode);
                ErrorRecovery::succeeded(sender);
                // done() may hold pointers into the caller, so it is dropped once the caller is
                // gone.
                if (caller && done)
                    done(course.ran);
            });
        });
}
