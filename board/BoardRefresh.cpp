/*
 * Runs a refresh as a chain of callbacks around one shared Run. start() queues the client reading
 * and the look-up; each hands its outcome to Run::take(), and the one that comes in last calls
 * compute(). That sends the calculation to the reader's session, emits computed() and goes on to
 * writeBack(). Success, failure and cancellation all end in finish(), which gives back either
 * m_reading or one count of m_writing. The work sent to the sessions uses copies or the Run, while
 * the object's own members are changed in the completion callbacks.
 */
#include "BoardRefresh.h"

#include "LatestAccessCache.h"

#include "BoardLookups.h"
#include "CentralData.h"
#include "Connection.h"
#include "Dataset.h"
#include "RawSession.h"
#include "ResultReader.h"
#include "ResultSet.h"
#include "SessionWorker.h"
#include "SilentCancel.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMetaObject>
#include <optional>

// One refresh under way: its options, both readings, and what became of them.
struct BoardRefresh::Run {
    Options options;
    QElapsedTimer clock;
    std::shared_ptr<Result> result = std::make_shared<Result>();
    QHash<QString, BoardLookups::Facts> facts;
    // The client reading and the look-up; clearExemptionsThenRead() adds one for its updates.
    int pending = 2;
    // Tells finish() whether this run still holds m_reading or already counts in m_writing.
    bool writing = false;
    Outcome outcome;

    // Takes one reading's outcome; true once both are in.
    bool take(const SessionWorker::Outcome& reading, const std::function<void(const std::any&)>& keep)
    {
        // A cancellation is noted even after an error. Of several errors the first is kept: a
        // later one matches no branch here and only counts down.
        if (reading.cancelled)
            outcome.cancelled = true;
        else if (!reading.ok && outcome.error.isEmpty()) {
            outcome.error = reading.error;
            outcome.errorCode = reading.errorCode;
        } else if (reading.ok)
            keep(reading.value);
        // Counted down whatever the outcome, so that a failed reading never leaves the other one
        // waiting for it.
        return --pending == 0;
    }
    bool failed() const { return outcome.cancelled || !outcome.error.isEmpty(); }
};

namespace {
// What the reader's session hands back: the clients and their columns resolved.
struct ClientsRead {
    ResultSet clients;
    // Empty until the result's column names are known, since they are needed to build it.
    std::optional<BoardComputation> computation;
    ReplicaStatus replica;
};

// "Somente NFE/NFCE": a client with NULL flags is on the board.
void clearNullExemptions(st_mysql* handle)
{
    // In SQL, NULL <> 1 is not true, so the where clause of clientsStatement() would drop a client
    // whose flags are both NULL, or NULL and 1. Once they are 0 the client passes.
    const RawSession session(handle);
    session.execute(QStringLiteral("update clientes set desobrigado_nfe = 0 where desobrigado_nfe is null"));
    session.execute(QStringLiteral("update clientes set desobrigado_nfce = 0 where desobrigado_nfce is null"));
}

} // namespace

BoardRefresh::BoardRefresh(CentralData* data, QObject* parent)
    : QObject(parent)
    , m_data(data)
    , m_accessCache(std::make_shared<LatestAccessCache>())
{
}

BoardRefresh::~BoardRefresh() = default;

QString BoardRefresh::clientsStatement(bool nfeOnly, bool byCompanyName)
{
    QStringList lines{QStringLiteral("select * from clientes")};
    // Joined by "or", so only a client with both flags at 1 is left out: 1 and 0 stays, because 0
    // <> 1 holds.
    if (nfeOnly)
        lines << QStringLiteral("where (desobrigado_nfe <> 1) or (desobrigado_nfce <> 1)");
    lines << (byCompanyName ? QStringLiteral("order by estado, cidade, razaosocial")
                            : QStringLiteral("order by estado, cidade, nomefantasia"));
    return lines.join(QLatin1Char('\n'));
}

int BoardRefresh::start(const Options& options)
{
    // Only a reading blocks a new start; a refresh that is writing back has already released
    // m_reading.
    if (m_reading)
        return 0;
    m_reading = true;
    auto run = std::make_shared<Run>();
    run->options = options;
    // Incremented before use, so the first id is 1 and 0 stays free to mean refused.
    run->result->id = ++m_lastId;
    run->outcome.id = run->result->id;
    run->result->sql = clientsStatement(options.nfeOnly, options.byCompanyName);
    run->result->inputs = options.inputs;
    run->clock.start();
    // The ids left here belong to an earlier refresh; cancel() must reach only the new one's.
    m_requests.clear();
    // With a replica, the flags are made 0 on the central server first.
    if (options.nfeOnly && m_data->hasReplica())
        clearExemptionsThenRead(run);
    else
        readClients(run, options.nfeOnly);
    lookUpFacts(run);
    return run->result->id;
}

void BoardRefresh::readClients(const std::shared_ptr<Run>& run, bool clearExemptionsHere)
{
    // Copied out of the Run, so that the work on the reader's thread does not touch it while the
    // look-up's callback may be filling it.
    const QString sql = run->result->sql;
    const QString source = m_data->clientsQuery->objectName();
    const auto nameColumn = run->options.byCompanyName ? BoardComputation::NameColumn::RazaoSocial
                                                       : BoardComputation::NameColumn::NomeFantasia;
    const auto clientsRead = [this, run](const SessionWorker::Outcome& outcome) {
        if (run->take(outcome, [&](const std::any& value) {
                // The cast must name exactly the type the work below puts into the std::any;
                // std::any_cast throws on any other.
                auto read = std::any_cast<std::shared_ptr<ClientsRead>>(value);
                run->result->clients = std::move(read->clients);
                run->result->computation = std::move(read->computation);
                run->result->replica = read->replica;
            }))
            compute(run);
    };
    SessionWorker* reader = m_data->readerSession;
    const SessionWorker::RequestId id = reader->run(
        this, SessionWorker::Renew::Reconnect,
        [sql, source, nameColumn, clearExemptionsHere](Connection& connection, std::atomic<qint64>& rows) {
            st_mysql* handle = static_cast<st_mysql*>(connection.nativeHandle());
            // Before the select and on the same session, so that the rows read already hold the
            // zeros.
            if (clearExemptionsHere)
                clearNullExemptions(handle);
            // std::any takes only copyable values. A shared pointer is one whatever ClientsRead
            // holds, and passing it on copies no rows.
            auto read = std::make_shared<ClientsRead>();
            read->clients = RawSession(handle).read(sql);
            rows.store(read->clients.rows.rowCount());
            QStringList names;
            for (const ResultField& field : std::as_const(read->clients.fields))
                names << field.name;
            // Resolving the columns fails on a result without one of them.
            read->computation.emplace(names, source, nameColumn);
            read->replica = ReplicaStatus::of(connection);
            return std::any(std::move(read));
        },
        clientsRead);
    // Noted so that cancel() can find it.
    m_requests.emplace_back(reader, id);
}

void BoardRefresh::clearExemptionsThenRead(const std::shared_ptr<Run>& run)
{
    // The updates count as a third step. In the good case pending goes from 3 to 0 through the
    // updates, the reading and the look-up, in whatever order the look-up falls.
    ++run->pending;
    const auto updated = [this, run](const SessionWorker::Outcome& outcome) {
        // The result can be ignored: the reading is still counted, so this can't be the last step.
        run->take(outcome, [](const std::any&) {});
        // Also true when the look-up has already failed or been cancelled; the reading is then
        // skipped as well.
        if (!run->failed()) {
            readClients(run, false);
            return;
        }
        // No reading follows updates that failed.
        if (--run->pending == 0)
            compute(run);
    };
    SessionWorker* program = m_data->programSession;
    m_requests.emplace_back(program, program->run(
                                         this, SessionWorker::Renew::Alive,
                                         [](Connection& connection, std::atomic<qint64>&) {
                                             clearNullExemptions(static_cast<st_mysql*>(connection.nativeHandle()));
                                             return std::any();
                                         },
                                         updated));
}

void BoardRefresh::lookUpFacts(const std::shared_ptr<Run>& run)
{
    const bool versionCheck = run->options.inputs.versionCheck;
    // The lambda holds its own reference to the cache, which therefore lives as long as the work
    // that uses it.
    const auto lookUp = [versionCheck, cache = m_accessCache](Connection& connection, std::atomic<qint64>&) {
        st_mysql* handle = static_cast<st_mysql*>(connection.nativeHandle());
        BoardLookups lookups{RawSession(handle)};
        // Without the version check the cache is neither read nor filled.
        if (!versionCheck)
            return std::any(lookups.lookUp(false));
        return std::any(cache->lookUp(lookups, ResultReader::sessionId(handle), QDateTime::currentDateTime()));
    };
    const auto lookedUp = [this, run](const SessionWorker::Outcome& outcome) {
        if (run->take(outcome, [&](const std::any& value) {
                run->facts = std::any_cast<QHash<QString, BoardLookups::Facts>>(value);
            }))
            compute(run);
    };
    SessionWorker* lookUpSession = m_data->lookUpSession();
    m_requests.emplace_back(lookUpSession, lookUpSession->run(this, SessionWorker::Renew::Alive, lookUp, lookedUp));
}

void BoardRefresh::cancel()
{
    // Once computed() is due m_reading is false, so a write-back is never stopped from here.
    if (!m_reading)
        return;
    // Only this refresh's own readings; whatever other pages asked runs on.
    const std::vector<std::pair<SessionWorker*, SessionWorker::RequestId>> requests = m_requests;
    // Going over a copy keeps the loop valid should a callback change m_requests meanwhile.
    for (const auto& [session, id] : requests)
        session->cancel(id);
}

void BoardRefresh::compute(const std::shared_ptr<Run>& run)
{
    // Taken before the calculation is queued, so its time is in neither readMs nor writeMs.
    run->outcome.readMs = run->clock.elapsed();
    if (run->failed()) {
        // Never from inside start(): its caller learns the id first.
        QMetaObject::invokeMethod(
            this, [this, run] { finish(run); }, Qt::QueuedConnection);
        return;
    }
    // Worked out on the reader's thread.
    const SessionWorker::RequestId id = m_data->readerSession->run(
        this, SessionWorker::Renew::Keep,
        [run](Connection&, std::atomic<qint64>&) {
            // Changing the result on this thread is possible because computed() hands it out only
            // afterwards, in the completion below.
            Result& result = *run->result;
            BoardComputation::Input input;
            // Moved, since nothing reads the Run's facts after this.
            input.facts = std::move(run->facts);
            input.rows = result.clients.rows;
            input.inputs = run->options.inputs;
            input.today = run->options.today;
            result.computed = result.computation->run(std::move(input));
            // The clients take the rows with the latest accesses merged in; they
            // share them, and their merged values, with the board's copy.
            result.clients.rows = result.computed.rows;
            result.computed.merged = {};
            return std::any();
        },
        [this, run](const SessionWorker::Outcome& outcome) {
            // The calculation can still be cancelled: its request is added to m_requests as well.
            if (outcome.cancelled)
                run->outcome.cancelled = true;
            else if (!outcome.ok) {
                run->outcome.error = outcome.error;
                run->outcome.errorCode = outcome.errorCode;
            }
            if (run->failed()) {
                finish(run);
                return;
            }
            const BoardComputation::Output& output = run->result->computed;
            run->outcome.clients = output.rows.rowCount();
            run->outcome.counters = output.counters;
            // The rows handed to the write-back, counted before it runs, not those the server
            // changed.
            run->outcome.writtenRows = static_cast<int>(output.writeBacks.size());
            // The reading is over: the next refresh may queue behind the writing.
            m_reading = false;
            // m_reading is released and m_writing raised before the signal: a slot on computed()
            // may start the next refresh, and isRunning() stays true throughout.
            run->writing = true;
            ++m_writing;
            emit computed(run->result);
            writeBack(run);
        });
    m_requests.emplace_back(m_data->readerSession, id);
}

void BoardRefresh::writeBack(const std::shared_ptr<Run>& run)
{
    const QVector<BoardLookups::WriteBack> rows = run->result->computed.writeBacks;
    // With nothing to write, finished() follows computed() at once and writeMs stays 0.
    if (rows.isEmpty()) {
        finish(run);
        return;
    }
    // The clock runs from start(), so the write time is a difference: begun at 400 ms and ended at
    // 650 gives 250, any wait in the session's queue included.
    const qint64 started = run->clock.elapsed();
    m_data->refreshWriteSession()->run(
        this, SessionWorker::Renew::Keep,
        [rows](Connection& connection, std::atomic<qint64>&) {
            st_mysql* handle = static_cast<st_mysql*>(connection.nativeHandle());
            BoardLookups(RawSession(handle)).writeBack(rows);
            return std::any();
        },
        [this, run, started](const SessionWorker::Outcome& outcome) {
            run->outcome.writeMs = run->clock.elapsed() - started;
            if (outcome.cancelled)
                run->outcome.cancelled = true;
            else if (!outcome.ok) {
                // An error here makes the outcome not ok although computed() has already gone out.
                run->outcome.error = outcome.error;
                run->outcome.errorCode = outcome.errorCode;
            }
            finish(run);
        });
}

void BoardRefresh::finish(const std::shared_ptr<Run>& run)
{
    // Released before finished() is emitted, so that a slot on it may call start() straight away.
    if (run->writing)
        --m_writing;
    else
        m_reading = false;
    Outcome outcome = run->outcome;
    outcome.ok = !run->failed();
    emit finished(outcome);
}
