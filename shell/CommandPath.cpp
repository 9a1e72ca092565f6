#include "CommandPath.h"

#include "BackgroundSession.h"
#include "CentralData.h"
#include "Connection.h"
#include "Dataset.h"
#include "DbError.h"
#include "Dialogs.h"
#include "ErrorRecovery.h"
#include "ResultReader.h"
#include "ResultSet.h"
#include "UnfilteredChange.h"

#include <QPlainTextEdit>

CommandPath::CommandPath(CentralData* data, QObject* parent)
    : QObject(parent)
    , m_data(data)
    , m_box(new QPlainTextEdit)
{
    m_box->setObjectName(QStringLiteral("Memo1"));

    auto echo = [this](Dataset* source) {
        return [this, source] {
            if (m_box)
                m_box->setPlainText(source->sql());
        };
    };
    // Opening the ticket list also echoes the shared query's statement.
    connect(m_data->ZQuery1, &Dataset::beforeOpen, this, echo(m_data->ZQuery1));
    connect(m_data->zquerytickets, &Dataset::beforeOpen, this, echo(m_data->ZQuery1));
    connect(m_data->ZQueryEnviaComando, &Dataset::beforeOpen, this, echo(m_data->ZQueryEnviaComando));
}

CommandPath::~CommandPath()
{
    // The console page owns the box once it has placed it.
    if (m_box && !m_box->parent())
        delete m_box;
}

QString CommandPath::statement() const
{
    return m_box ? m_box->toPlainText() : QString();
}

namespace {
// A statement box holding nothing but blanks sends nothing to the server.
QString requireStatement(const QString& sql)
{
    if (sql.trimmed().isEmpty())
        throw DbError(QObject::tr("Nenhum comando SQL para executar."));
    return sql;
}
} // namespace

void CommandPath::open(std::function<void()> afterOpened)
{
    const QString sql = requireStatement(statement());
    Connection* console = m_data->consoleConnection;
    Dataset* query = m_data->ZQuery1;
    // The rows shown stay until the new ones are in, or for good when the
    // statement is cancelled: they are held apart while the session is renewed.
    const bool consoleRows = query->isOpen() && query->connection() == console;
    if (consoleRows)
        query->setConnection(m_data->programConnection);
    try {
        m_data->reconnectConsole();
    } catch (...) {
        query->close();
        throw;
    }
    emit statusChanged(QString());
    m_data->consoleSession->run(
        this, {},
        [sql](st_mysql* session, std::atomic<qint64>& rows) {
            return std::any(std::make_shared<ResultSet>(ResultReader::read(session, sql, &rows)));
        },
        [this, sql, consoleRows, afterOpened](const BackgroundSession::Outcome& outcome) {
            Connection* console = m_data->consoleConnection;
            Dataset* query = m_data->ZQuery1;
            if (outcome.cancelled) {
                if (consoleRows && query->isOpen())
                    query->setConnection(console);
                emit statusChanged(tr("Comando cancelado."));
                return;
            }
            ErrorRecovery::guard(m_box, [&] {
                if (!outcome.ok) {
                    query->close();
                    throw DbError(outcome.error);
                }
                query->setSql(sql);
                query->adoptResult(std::move(*std::any_cast<std::shared_ptr<ResultSet>>(outcome.value)), console);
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
        if (!Dialogs::confirm(question)) {
            emit statusChanged(tr("Comando não executado."));
            return;
        }
    }
    const bool boardWasOpen = m_data->zqueryclientes->isOpen();
    Dataset* query = m_data->ZQuery1;
    query->close();
    m_data->reconnectConsole();
    query->setSql(sql);
    emit statusChanged(QString());
    m_data->consoleSession->run(
        this, {},
        [sql](st_mysql* session, std::atomic<qint64>&) { return std::any(ResultReader::execute(session, sql)); },
        [this, boardWasOpen](const BackgroundSession::Outcome& outcome) {
            if (outcome.cancelled) {
                emit statusChanged(tr("Comando cancelado."));
                return;
            }
            ErrorRecovery::guard(m_box, [&] {
                if (!outcome.ok)
                    throw DbError(outcome.error);
                const qint64 matched = std::any_cast<qint64>(outcome.value);
                emit statusChanged(tr("Comando executado: %1 linha(s) encontrada(s).").arg(matched));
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
    const QString sql = m_data->zqueryclientes->sql();
    // The action itself is done: a reading that cannot start is reported apart.
    ErrorRecovery::guard(m_box, [&] { readBoardAgain(sql); });
}

void CommandPath::readBoardAgain(const QString& sql)
{
    CentralData* data = m_data;
    data->readerSession->run(
        this, [data] { data->reconnectReader(); },
        [sql](st_mysql* session, std::atomic<qint64>& rows) {
            return std::any(std::make_shared<ResultSet>(ResultReader::read(session, sql, &rows)));
        },
        [this, sql](const BackgroundSession::Outcome& outcome) {
            if (outcome.cancelled)
                return;
            ErrorRecovery::guard(m_box, [&] {
                if (!outcome.ok)
                    throw DbError(outcome.error);
                Dataset* clients = m_data->zqueryclientes;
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

qint64 CommandPath::rowsSoFar() const
{
    return m_data->consoleSession->rowsSoFar();
}

int CommandPath::carryOut(Connection* session, const QString& sql, bool reopenBoard)
{
    Dataset* query = m_data->ZQuery1;
    query->close();
    query->setConnection(session);
    query->setSql(sql);
    const int matched = query->execSql();
    if (reopenBoard)
        this->reopenBoard();
    return matched;
}

int CommandPath::run(const QStringList& lines)
{
    return run([lines] { return lines; });
}

int CommandPath::run(const std::function<QStringList()>& build)
{
    const bool boardWasOpen = m_data->zqueryclientes->isOpen();
    // The program's session is renewed first, so that the values in the
    // lines are quoted for the very session that runs them.
    m_data->reconnect();
    const QString sql = requireStatement(build().join(QLatin1Char('\n')));
    if (!m_box)
        return carryOut(m_data->programConnection, sql, boardWasOpen);
    // A statement that fails leaves the box as it was.
    const QString previous = m_box->toPlainText();
    m_box->setPlainText(sql);
    try {
        return carryOut(m_data->programConnection, sql, boardWasOpen);
    } catch (...) {
        if (m_box)
            m_box->setPlainText(previous);
        throw;
    }
}
