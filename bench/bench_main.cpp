// monitor-bench: times the board refresh against the bare fetch of the same
// rows, on a database that scripts/bench has seeded.
//
//   monitor-bench --config FILE --clients N [--baseline | --noindex]
//
// It prints one line:
//   clients=N fetch_ms=… refresh_ms=… ratio=… statements=… rss_mb=… first_refresh_ms=… stall_ms=…
// refresh_ms is the median of three refreshes of a board in use (the
// two-minute cycle), first_refresh_ms the first one after seeding; stall_ms
// the median of the same three refreshes' longest stall of the window's thread.
// or, with --baseline, the per-client statement pattern on the same data:
//   baseline clients=N per_client_ms=… refresh_ms=… stall_ms=…
// or, with --noindex, the same refresh beside the server's own scan of the
// access log, on a database whose look-up tables have lost their secondary
// indexes:
//   clients=N accesses=N indexes=none fetch_ms=… scan_ms=… refresh_ms=… ratio=… statements=… stall_ms=…
// scan_ms is the median of three reads of every row of the latest access per
// client; ratio is refresh_ms / (fetch_ms + scan_ms). indexes counts the
// secondary indexes left on acessos and tickets ("none" when there are none).
// or, with --sessions R, R refreshes of one board (scripts/bench runs 5,040:
// a week of two-minute ticks) and the connections the server counts
// (Threads_connected) after the first and after the last, with the process's
// resident memory (VmRSS) after the tenth and after the last:
//   sessions clients=N refreshes=R connections_first=… connections_last=… rss_first_mb=… rss_last_mb=…
// A board that runs for a week neither opens sessions nor grows: the two
// connection counts are equal and the two resident sizes at most 2 MB apart.
#include "AppConfig.h"
#include "BenchProgram.h"
#include "BenchSupport.h"
#include "BenchWindow.h"
#include "BoardPage.h"
#include "BoardView.h"
#include "CentralData.h"
#include "ClientEvaluator.h"
#include "Connection.h"
#include "Dialogs.h"
#include "MainWindow.h"
#include "SessionWorker.h"
#include "StallProbe.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTextStream>
#include <optional>

using namespace BenchSupport;

namespace {
const QString kBoardSql = QStringLiteral("select * from clientes\norder by estado, cidade, nomefantasia");
// The latest access of every client as the server finds it by itself.
const QString kLatestAccessScanSql = QStringLiteral("select cnpj, max(data) from acessos group by cnpj");

// The statements the server has run, from its own counters: every kind the
// monitor sends, and the status query that reads them (one per reading).
qint64 statementsRun(QSqlDatabase& db)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("show global status where variable_name in ('Com_select', 'Com_insert', 'Com_update', "
                          "'Com_delete', 'Com_set_option', 'Com_show_status')"));
    qint64 total = 0;
    while (q.next())
        total += q.value(1).toLongLong();
    return total;
}

// The bare fetch: the board's statement.
double fetchMs(QSqlDatabase& db)
{
    return medianOfThree([&] { return readAllMs(db, kBoardSql); });
}

// One board refresh with the version check on, until every box is laid out
// and painted, with the window's event loop running meanwhile.
Waited refresh(MainWindow& form)
{
    Dialogs::queueAnswer(true, QString::number(ClientEvaluator::kDefaultMinimumVersion));
    // The refresh reads off the window's thread and places its boxes a slice
    // at a time: it is over when the board says so.
    return runAndWait([&] { form.boardPage->controls.refreshButton->click(); },
                      [&] { return !form.boardPage->isRefreshing(); },
                      [&] {
                          form.boardPage->boardView()->repaint();
                          QCoreApplication::processEvents();
                      });
}

// The monitor opened on the board with "Verificação de Versao e Ult. Acesso"
// ticked, the access password typed.
void openBoard(BenchWindow& window, const QString& password)
{
    MainWindow& form = window.form();
    window.open(form.boardPage, password);
    form.boardPage->controls.versionCheckBox->setChecked(true);
    // The key derived from the typed password is start-up work, not the refresh's.
    window.unlock();
    QCoreApplication::processEvents();
}

void requireBoxes(MainWindow& form, int clients)
{
    if (form.boardPage->boardView()->boxCount() != clients)
        qFatal("the board shows %d boxes for %d clients", form.boardPage->boardView()->boxCount(), clients);
}

struct BoardTimes {
    double first = 0;
    double refresh = 0;
    double stall = 0;
    qint64 statements = 0;
    double steady = 0; // the median of three refreshes after those, when asked for
};

// The opened board's first refresh, then the median of three more, their
// stalls, and the statements the last of them sent, read from the server's
// counters over `direct`.
BoardTimes timeBoard(const AppConfig& config, const QString& password, int clients, QSqlDatabase& direct,
                     bool steady = false)
{
    BenchWindow window(config);
    MainWindow& form = window.form();
    openBoard(window, password);

    // The first refresh over freshly seeded data renews the access and
    // release columns of nearly every row; later ones find little to write.
    BoardTimes times;
    times.first = refresh(form).ms;
    requireBoxes(form, clients);
    QList<double> stalls;
    times.refresh = medianOfThree([&] {
        const qint64 before = statementsRun(direct);
        const Waited waited = refresh(form);
        times.statements = statementsRun(direct) - before - 1;
        stalls << waited.stallMs;
        return waited.ms;
    });
    times.stall = median(stalls);
    // A board that has been refreshing for a while: what each tick costs then.
    if (steady)
        times.steady = medianOfThree([&] { return refresh(form).ms; });
    return times;
}

qint64 threadsConnected(QSqlDatabase& db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("show global status like 'Threads_connected'")) || !q.next())
        qFatal("cannot read the server's connection count: %s", qPrintable(q.lastError().text()));
    return q.value(1).toLongLong();
}

// The connections the server holds while one board refreshes again and
// again: the count after the first refresh and after the last; and the
// resident memory after the tenth (the board has settled by then) and after
// the last. The refreshes follow one another without a pause.
QString sessions(const AppConfig& config, const QString& password, int clients, int refreshes, QSqlDatabase& direct)
{
    constexpr int kSettled = 10;
    BenchWindow window(config);
    MainWindow& form = window.form();
    openBoard(window, password);
    refresh(form);
    requireBoxes(form, clients);
    const qint64 first = threadsConnected(direct);
    double rssFirst = refreshes == 1 ? residentMb() : 0;
    for (int i = 2; i <= refreshes; ++i) {
        refresh(form);
        if (i == std::min(kSettled, refreshes))
            rssFirst = residentMb();
    }
    requireBoxes(form, clients);
    const qint64 last = threadsConnected(direct);
    const double rssLast = residentMb();
    return QStringLiteral("sessions clients=%1 refreshes=%2 connections_first=%3 connections_last=%4 rss_first_mb=%5 "
                          "rss_last_mb=%6")
        .arg(clients)
        .arg(refreshes)
        .arg(first)
        .arg(last)
        .arg(rssFirst, 0, 'f', 1)
        .arg(rssLast, 0, 'f', 1);
}

// The bytes the server has sent on every session since it started.
qint64 bytesSent(QSqlDatabase& db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("show global status like 'Bytes_sent'")) || !q.next())
        qFatal("cannot read the server's counters: %s", qPrintable(q.lastError().text()));
    return q.value(1).toLongLong();
}

// Whether a session of the program travels compressed, as it learned when it opened.
bool travelsCompressed(SessionWorker* session)
{
    std::optional<SessionWorker::Outcome> outcome;
    session->run(
        session, SessionWorker::Renew::Keep,
        [](Connection& connection, std::atomic<qint64>&) { return std::any(connection.session().compressed); },
        [&](const SessionWorker::Outcome& o) { outcome = o; });
    while (!outcome)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (!outcome->ok)
        qFatal("cannot reach the program's session: %s", qPrintable(outcome->error));
    return std::any_cast<bool>(outcome->value);
}

// The board far from its server: the bytes the server sent during one refresh
// of a board in use, on sessions with the compressed protocol or without, and
// the refresh's time:
//   wire clients=N compress=no|yes bytes_per_refresh=… refresh_ms=…
// The counter is the server's global Bytes_sent, read before and after the
// refresh with nothing else running on the server; the bytes of the reading
// itself are taken off.
QString wire(const AppConfig& config, const QString& password, int clients, bool compress, QSqlDatabase& direct)
{
    BenchWindow window(config);
    MainWindow& form = window.form();
    Connection::Settings settings = config.database();
    settings.compress = compress;
    form.data()->setSettings(settings);
    openBoard(window, password);
    // The first refresh over freshly seeded data renews nearly every row, and
    // the next one's reading waits for that writing to end: the board is in
    // use, finding little to write, from the third on.
    refresh(form);
    refresh(form);
    requireBoxes(form, clients);

    const qint64 first = bytesSent(direct);
    const qint64 reading = bytesSent(direct) - first;
    const qint64 before = bytesSent(direct);
    const Waited waited = refresh(form);
    const qint64 after = bytesSent(direct);
    requireBoxes(form, clients);
    for (SessionWorker* session : {form.data()->programSession, form.data()->readerSession}) {
        if (travelsCompressed(session) != compress)
            qFatal("a session of the board is %s", compress ? "not compressed" : "compressed");
    }
    return QStringLiteral("wire clients=%1 compress=%2 bytes_per_refresh=%3 refresh_ms=%4")
        .arg(clients)
        .arg(compress ? QStringLiteral("yes") : QStringLiteral("no"))
        .arg(after - before - reading)
        .arg(waited.ms, 0, 'f', 0);
}

// The secondary indexes of the tables the board looks clients up in.
int secondaryIndexes(QSqlDatabase& db)
{
    return scalar(db,
                  QStringLiteral("select count(distinct table_name, index_name) from information_schema.statistics\n"
                                 "where table_schema = database() and table_name in ('acessos', 'tickets')\n"
                                 "and index_name <> 'PRIMARY'"))
        .toInt();
}

// The per-client pattern: each client's ticket look-up, latest-access look-up
// and row write-backs as statements of their own, after the board's fetch;
// returns the milliseconds of the per-client statements.
double perClientPatternMs(QSqlDatabase& db)
{
    QSqlQuery rows(db);
    rows.exec(kBoardSql);
    QStringList cnpjs;
    while (rows.next())
        cnpjs << rows.value(QStringLiteral("cnpj")).toString();
    const QDate release = ClientEvaluator::fiscalRelease(QDate::currentDate());
    QElapsedTimer perClient;
    perClient.start();
    for (const QString& cnpj : cnpjs) {
        QSqlQuery waiting(db);
        waiting.prepare(
            QStringLiteral("select * from tickets where status = 0 and cnpj = ? order by cnpj, codigo desc"));
        waiting.addBindValue(cnpj);
        waiting.exec();
        QSqlQuery access(db);
        access.prepare(QStringLiteral("select data, hora, versao from acessos where cnpj = ? "
                                      "order by data desc, hora desc limit 1"));
        access.addBindValue(cnpj);
        access.exec();
        QSqlQuery store(db);
        store.prepare(
            QStringLiteral("update clientes set data_hora_ult_acesso = ?, data_ult_acesso = ? where cnpj = ?"));
        if (access.next()) {
            store.addBindValue(access.value(0).toString() + QStringLiteral(" - ") + access.value(1).toString());
            store.addBindValue(access.value(0));
        } else {
            store.addBindValue(QStringLiteral(" - "));
            store.addBindValue(QVariant(QMetaType::fromType<QDate>()));
        }
        store.addBindValue(cnpj);
        store.exec();
        QSqlQuery fiscal(db);
        fiscal.prepare(QStringLiteral("update clientes set liberado_fiscal = ? where cnpj = ?"));
        fiscal.addBindValue(release);
        fiscal.addBindValue(cnpj);
        fiscal.exec();
    }
    return perClient.nsecsElapsed() / 1e6;
}

// The whole pattern, fetch and per-client statements, timed.
QString baseline(const Connection::Settings& settings, int clients)
{
    QSqlDatabase db = openDirect(settings, QStringLiteral("baseline"));
    double loop = 0;
    // Like the board's refresh, the pattern runs on the window's thread.
    bool finished = false;
    const Waited all = runAndWait(
        [&] {
            loop = perClientPatternMs(db);
            finished = true;
        },
        [&] { return finished; });
    return QStringLiteral("baseline clients=%1 per_client_ms=%2 refresh_ms=%3 stall_ms=%4")
        .arg(clients)
        .arg(loop / std::max(1, clients), 0, 'f', 3)
        .arg(all.ms, 0, 'f', 0)
        .arg(all.stallMs, 0, 'f', 0);
}

// With --noindex: the refresh beside the server's own scan of the access log.
QString noindexLine(const AppConfig& config, const QString& password, int clients, QSqlDatabase& direct)
{
    const int indexes = secondaryIndexes(direct);
    const qint64 accesses = scalar(direct, QStringLiteral("select count(*) from acessos")).toLongLong();
    const double fetch = fetchMs(direct);
    const double scan = medianOfThree([&] { return readAllMs(direct, kLatestAccessScanSql); });
    const BoardTimes board = timeBoard(config, password, clients, direct, true);
    return QStringLiteral("clients=%1 accesses=%2 indexes=%3 fetch_ms=%4 scan_ms=%5 refresh_ms=%6 ratio=%7 "
                          "statements=%8 stall_ms=%9 steady_refresh_ms=%10 steady_ratio=%11")
        .arg(clients)
        .arg(accesses)
        .arg(indexes == 0 ? QStringLiteral("none") : QString::number(indexes))
        .arg(fetch, 0, 'f', 0)
        .arg(scan, 0, 'f', 0)
        .arg(board.refresh, 0, 'f', 0)
        .arg(board.refresh / (fetch + scan), 0, 'f', 2)
        .arg(board.statements)
        .arg(board.stall, 0, 'f', 0)
        .arg(board.steady, 0, 'f', 0)
        .arg(board.steady / fetch, 0, 'f', 2);
}

// The board's own line: the refresh against the bare fetch.
QString boardLine(const AppConfig& config, const QString& password, int clients, QSqlDatabase& direct)
{
    const double fetch = fetchMs(direct);
    const BoardTimes board = timeBoard(config, password, clients, direct);
    return QStringLiteral(
               "clients=%1 fetch_ms=%2 refresh_ms=%3 ratio=%4 statements=%5 rss_mb=%6 first_refresh_ms=%7 stall_ms=%8")
        .arg(clients)
        .arg(fetch, 0, 'f', 0)
        .arg(board.refresh, 0, 'f', 0)
        .arg(board.refresh / fetch, 0, 'f', 2)
        .arg(board.statements)
        .arg(peakRssMb(), 0, 'f', 0)
        .arg(board.first, 0, 'f', 0)
        .arg(board.stall, 0, 'f', 0);
}
} // namespace

int main(int argc, char* argv[])
{
    const BenchProgram program(
        argc, argv, BenchWindow::application,
        {{QStringLiteral("clients"), QStringLiteral("Clients seeded."), QStringLiteral("n")},
         {QStringLiteral("baseline"), QStringLiteral("Time the per-client statement pattern.")},
         {QStringLiteral("noindex"), QStringLiteral("Time the refresh beside the server's scan of the access log.")},
         {QStringLiteral("sessions"), QStringLiteral("Count the server's connections over this many refreshes."),
          QStringLiteral("n")},
         {QStringLiteral("wire"), QStringLiteral("Count the bytes one refresh brings, plain and compressed.")},
         BenchProgram::passwordOption()});
    const AppConfig& config = program.config();
    const int clients = program.value(QStringLiteral("clients")).toInt();
    QTextStream out(stdout);

    if (program.isSet(QStringLiteral("baseline"))) {
        out << baseline(config.database(), clients) << Qt::endl;
        return 0;
    }

    QSqlDatabase direct = openDirect(config.database(), QStringLiteral("bench"));
    const QString password = program.password();

    if (program.isSet(QStringLiteral("wire"))) {
        for (const bool compress : {false, true})
            out << wire(config, password, clients, compress, direct) << Qt::endl;
        return 0;
    }

    if (program.isSet(QStringLiteral("sessions"))) {
        const int refreshes = program.value(QStringLiteral("sessions")).toInt();
        if (refreshes < 1)
            qFatal("--sessions needs at least one refresh");
        out << sessions(config, password, clients, refreshes, direct) << Qt::endl;
        return 0;
    }

    if (program.isSet(QStringLiteral("noindex"))) {
        out << noindexLine(config, password, clients, direct) << Qt::endl;
        return 0;
    }

    out << boardLine(config, password, clients, direct) << Qt::endl;
    return 0;
}
