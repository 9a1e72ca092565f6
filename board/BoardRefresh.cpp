#include "BoardRefresh.h"

#include "BackgroundSession.h"
#include "BoardLookups.h"
#include "CentralData.h"
#include "Connection.h"
#include "Dataset.h"
#include "RawSession.h"
#include "ResultSet.h"
#include "SilentCancel.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMetaObject>
#include <optional>

// One refresh under way: its options, both readings, and what became of them.
struct BoardRefresh::Run {
    Options options;
    QElapsedTimer clock;
    ResultSet clients;
    std::optional<BoardComputation> computation;
    QHash<QString, BoardLookups::Facts> facts;
    BoardComputation::Output computed;
    int pending = 2;
    Outcome outcome;

    // Takes one reading's outcome; true once both are in.
    bool take(const BackgroundSession::Outcome& reading, const std::function<void(const std::any&)>& keep)
    {
        if (reading.cancelled)
            outcome.cancelled = true;
        else if (!reading.ok && outcome.error.isEmpty())
            outcome.error = reading.error;
        else if (reading.ok)
            keep(reading.value);
        return --pending == 0;
    }
    bool failed() const { return outcome.cancelled || !outcome.error.isEmpty(); }
};

namespace {
// What the reader's session hands back: the clients and their columns resolved.
struct ClientsRead {
    ResultSet clients;
    std::optional<BoardComputation> computation;
};
} // namespace

BoardRefresh::BoardRefresh(CentralData* data, QObject* parent)
    : QObject(parent)
    , m_data(data)
{
}

BoardRefresh::~BoardRefresh() = default;

QString BoardRefresh::clientsStatement(bool nfeOnly, bool byCompanyName)
{
    QStringList lines{QStringLiteral("select * from clientes")};
    if (nfeOnly)
        lines << QStringLiteral("where (desobrigado_nfe <> 1) or (desobrigado_nfce <> 1)");
    lines << (byCompanyName ? QStringLiteral("order by estado, cidade, razaosocial")
                            : QStringLiteral("order by estado, cidade, nomefantasia"));
    return lines.join(QLatin1Char('\n'));
}

bool BoardRefresh::start(const Options& options)
{
    if (m_running)
        return false;
    m_running = true;
    auto run = std::make_shared<Run>();
    run->options = options;
    run->clock.start();
    CentralData& d = *m_data;

    if (options.nfeOnly) {
        try {
            const RawSession program = RawSession::of(d.ZConnection2);
            program.execute(QStringLiteral("update clientes set desobrigado_nfe = 0 where desobrigado_nfe is null"));
            program.execute(QStringLiteral("update clientes set desobrigado_nfce = 0 where desobrigado_nfce is null"));
        } catch (const SilentCancel&) {
            run->outcome.cancelled = true;
        } catch (const std::exception& error) {
            run->outcome.error = QString::fromUtf8(error.what());
        }
        if (run->failed()) {
            QMetaObject::invokeMethod(
                this, [this, run] { finish(run); }, Qt::QueuedConnection);
            return true;
        }
    }

    const QString sql = clientsStatement(options.nfeOnly, options.byCompanyName);
    const QString source = d.zqueryclientes->objectName();
    const auto nameColumn =
        options.byCompanyName ? BoardComputation::NameColumn::RazaoSocial : BoardComputation::NameColumn::NomeFantasia;
    d.readerSession->run(
        this, [&d] { d.reconnectReader(); },
        [sql, source, nameColumn](st_mysql* handle, std::atomic<qint64>& rows) {
            auto read = std::make_shared<ClientsRead>();
            read->clients = RawSession(handle).read(sql);
            rows.store(read->clients.rows.rowCount());
            QStringList names;
            for (const ResultField& field : std::as_const(read->clients.fields))
                names << field.name;
            // Resolving the columns fails on a result without one of them.
            read->computation.emplace(names, source, nameColumn);
            return std::any(std::move(read));
        },
        [this, run](const BackgroundSession::Outcome& outcome) {
            if (run->take(outcome, [&](const std::any& value) {
                    auto read = std::any_cast<std::shared_ptr<ClientsRead>>(value);
                    run->clients = std::move(read->clients);
                    run->computation = std::move(read->computation);
                }))
                compute(run);
        });

    const bool versionCheck = options.inputs.versionCheck;
    const auto lookUp = [versionCheck](st_mysql* handle, std::atomic<qint64>&) {
        return std::any(BoardLookups(RawSession(handle)).lookUp(versionCheck));
    };
    const auto lookedUp = [this, run](const BackgroundSession::Outcome& outcome) {
        if (run->take(outcome, [&](const std::any& value) {
                run->facts = std::any_cast<QHash<QString, BoardLookups::Facts>>(value);
            }))
            compute(run);
    };
    try {
        d.programSession->run(
            this, [&d] { d.ZConnection2->openAlive(); }, lookUp, lookedUp);
    } catch (const SilentCancel&) {
        BackgroundSession::Outcome refused;
        refused.cancelled = true;
        lookedUp(refused);
    } catch (const std::exception& error) {
        BackgroundSession::Outcome failed;
        failed.error = QString::fromUtf8(error.what());
        lookedUp(failed);
    }
    return true;
}

void BoardRefresh::compute(const std::shared_ptr<Run>& run)
{
    run->outcome.readMs = run->clock.elapsed();
    if (run->failed()) {
        finish(run);
        return;
    }
    // Worked out on the reader's thread, as the board page does.
    m_data->readerSession->run(
        this, {},
        [run](st_mysql*, std::atomic<qint64>&) {
            BoardComputation::Input input;
            input.facts = std::move(run->facts);
            input.rows = run->clients.rows;
            input.inputs = run->options.inputs;
            input.today = run->options.today;
            run->computed = run->computation->run(std::move(input));
            run->computed.merged = {};
            return std::any();
        },
        [this, run](const BackgroundSession::Outcome& outcome) {
            if (outcome.cancelled)
                run->outcome.cancelled = true;
            else if (!outcome.ok)
                run->outcome.error = outcome.error;
            if (run->failed()) {
                finish(run);
                return;
            }
            run->outcome.clients = run->computed.rows.rowCount();
            run->outcome.counters = run->computed.counters;
            run->outcome.writtenRows = static_cast<int>(run->computed.writeBacks.size());
            writeBack(run);
        });
}

void BoardRefresh::writeBack(const std::shared_ptr<Run>& run)
{
    const QVector<BoardLookups::WriteBack> rows = run->computed.writeBacks;
    if (rows.isEmpty()) {
        finish(run);
        return;
    }
    const qint64 started = run->clock.elapsed();
    m_data->readerSession->run(
        this, {},
        [rows](st_mysql* handle, std::atomic<qint64>&) {
            BoardLookups(RawSession(handle)).writeBack(rows);
            return std::any();
        },
        [this, run, started](const BackgroundSession::Outcome& outcome) {
            run->outcome.writeMs = run->clock.elapsed() - started;
            if (outcome.cancelled)
                run->outcome.cancelled = true;
            else if (!outcome.ok)
                run->outcome.error = outcome.error;
            finish(run);
        });
}

void BoardRefresh::finish(const std::shared_ptr<Run>& run)
{
    m_running = false;
    Outcome outcome = run->outcome;
    outcome.ok = !run->failed();
    emit finished(outcome);
}
