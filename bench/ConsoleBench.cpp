// monitor-bench-console: times "Abrir" of a large result on the SQL console
// against the bare fetch of the same statement, on a database that
// scripts/bench has seeded with access rows.
//
//   monitor-bench-console --config FILE --rows N --password TEXT
//
// It prints one line:
//   console rows=N fetch_ms=… open_ms=… ratio=… rss_mb=… result_mb=… stall_ms=…
// fetch_ms: the statement read forward-only through the client library, every
// value of every row touched once (median of three); open_ms: from pressing
// "Abrir" until the grid has painted its first rows with the whole result held;
// rss_mb: the resident memory the open result adds; result_mb: the bytes the
// server sent for it, from its own counters; stall_ms: the longest the
// window's thread went without handling events during the opening.
#include "BenchProgram.h"
#include "BenchSupport.h"
#include "BenchWindow.h"
#include "CentralData.h"
#include "CommandPath.h"
#include "Connection.h"
#include "Dataset.h"
#include "DbGrid.h"
#include "MainWindow.h"
#include "PageServices.h"
#include "SessionWorker.h"
#include "SqlConsolePage.h"
#include "StallProbe.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTextStream>
#include <malloc.h>
#include <mysql.h>

using namespace BenchSupport;

namespace {
const QString kStatement = QStringLiteral("select * from acessos");

MYSQL* handleOf(const QSqlDatabase& db)
{
    return *static_cast<MYSQL* const*>(db.driver()->handle().data());
}

// The bare fetch: rows read as they arrive, every value's bytes touched once.
double fetchMs(const QSqlDatabase& db, qint64* rows)
{
    MYSQL* mysql = handleOf(db);
    QElapsedTimer timer;
    timer.start();
    const QByteArray sql = kStatement.toUtf8();
    if (mysql_real_query(mysql, sql.constData(), sql.size()) != 0)
        qFatal("fetch failed: %s", mysql_error(mysql));
    MYSQL_RES* result = mysql_use_result(mysql);
    const unsigned columns = mysql_num_fields(result);
    quint64 checksum = 0;
    *rows = 0;
    while (MYSQL_ROW row = mysql_fetch_row(result)) {
        const unsigned long* lengths = mysql_fetch_lengths(result);
        for (unsigned c = 0; c < columns; ++c) {
            if (row[c] && lengths[c] > 0)
                checksum += static_cast<unsigned char>(row[c][0]) + static_cast<unsigned char>(row[c][lengths[c] - 1]);
        }
        ++*rows;
    }
    mysql_free_result(result);
    const double ms = timer.nsecsElapsed() / 1e6;
    if (checksum == 0)
        qFatal("no values fetched");
    return ms;
}

qint64 bytesSent(const QSqlDatabase& db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("show global status like 'Bytes_sent'")) || !q.next())
        qFatal("cannot read the server's counters");
    return q.value(1).toLongLong();
}

// The console page opened, the password typed, and the program's session
// opened before the measuring starts, on its worker.
void openConsole(BenchWindow& window, const QString& password)
{
    MainWindow& form = window.form();
    window.open(form.consolePage, password);
    window.unlock();
    bool sessionOpen = false;
    form.data()->programSession->run(
        &form, SessionWorker::Renew::Keep, [](Connection&, std::atomic<qint64>&) { return std::any(); },
        [&sessionOpen](const SessionWorker::Outcome&) { sessionOpen = true; });
    while (!sessionOpen)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
}

// "Abrir" of the statement until the grid has painted its first rows with
// the whole result held; the console line.
QString openingLine(MainWindow& form, QSqlDatabase& direct, qint64 seeded, double fetch)
{
    SqlConsolePage* page = form.consolePage;
    page->statementBox->setPlainText(kStatement);
    malloc_trim(0);
    const double residentBefore = residentMb();
    const qint64 sentBefore = bytesSent(direct);
    // The console reads off the window's thread: the opening is over when
    // its statement no longer runs.
    CommandPath* commands = form.services()->commands();
    const Waited opened = runAndWait([&] { page->openStatement(); }, [&] { return !commands->isRunning(); },
                                     [&] {
                                         page->resultGrid->viewport()->repaint();
                                         QCoreApplication::processEvents();
                                     });
    const double open = opened.ms;
    // The counter query's own answer is counted once; the reading before it
    // is not part of the difference.
    const qint64 sent = bytesSent(direct) - sentBefore;
    const double resident = residentMb() - residentBefore;

    const Dataset* shared = form.data()->sharedQuery;
    if (shared->recordCount() != seeded || page->resultGrid->model()->rowCount() != seeded)
        qFatal("the grid holds %d rows for %lld", shared->recordCount(), seeded);
    if (page->resultGrid->rowAt(0) != 0)
        qFatal("the grid shows no first row");

    return QStringLiteral("console rows=%1 fetch_ms=%2 open_ms=%3 ratio=%4 rss_mb=%5 result_mb=%6 stall_ms=%7")
        .arg(seeded)
        .arg(fetch, 0, 'f', 0)
        .arg(open, 0, 'f', 0)
        .arg(open / fetch, 0, 'f', 2)
        .arg(resident, 0, 'f', 0)
        .arg(sent / (1024.0 * 1024.0), 0, 'f', 0)
        .arg(opened.stallMs, 0, 'f', 0);
}

// A statement typed by mistake, stopped with "Cancelar" once the server runs
// it; the cancel line.
QString cancelLine(MainWindow& form, QSqlDatabase& direct)
{
    SqlConsolePage* page = form.consolePage;
    CommandPath* commands = form.services()->commands();
    const QString sleeping = QStringLiteral("select sleep(30)");
    const QString runningNow =
        QStringLiteral("select count(*) from information_schema.processlist where info = '%1'").arg(sleeping);
    page->statementBox->setPlainText(sleeping);
    page->openStatement();
    QElapsedTimer started;
    started.start();
    while (scalar(direct, runningNow).toInt() == 0 && started.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const Waited cancelled =
        runAndWait([&] { page->cancelStatement(); }, [&] { return !commands->isRunning(); }, {}, 60000);
    const int leftRunning = scalar(direct, runningNow).toInt();
    return QStringLiteral("cancel statement=sleep(30) cancel_ms=%1 left_running=%2 stall_ms=%3")
        .arg(cancelled.ms, 0, 'f', 0)
        .arg(leftRunning)
        .arg(cancelled.stallMs, 0, 'f', 0);
}
} // namespace

int main(int argc, char* argv[])
{
    const BenchProgram program(argc, argv, BenchWindow::application,
                               {{QStringLiteral("rows"), QStringLiteral("Access rows seeded."), QStringLiteral("n")},
                                BenchProgram::passwordOption()});
    const qint64 seeded = program.value(QStringLiteral("rows")).toLongLong();

    QSqlDatabase direct = openDirect(program.config().database());
    qint64 fetched = 0;
    const double fetch = medianOfThree([&] { return fetchMs(direct, &fetched); });
    if (fetched != seeded)
        qFatal("fetched %lld rows, %lld seeded", fetched, seeded);

    BenchWindow window(program.config());
    openConsole(window, program.password());
    QTextStream out(stdout);
    out << openingLine(window.form(), direct, seeded, fetch) << Qt::endl;
    out << cancelLine(window.form(), direct) << Qt::endl;
    return 0;
}
