// monitor-bench-tickets: times the opening of the ticket list under
// "8 - Todos" against the bare fetch of the same statement, on a database that
// scripts/bench has seeded with tickets.
//
//   monitor-bench-tickets --config FILE --rows N --password TEXT
//
// It prints one line:
//   tickets rows=N fetch_ms=… open_ms=… ratio=… rss_mb=… stall_ms=…
// Both times are the median of three runs; open_ms runs from the refresh
// action to the list painted with its first ticket in the editor. stall_ms is
// the median of the same three openings' longest stall of the window's thread.
#include "BenchProgram.h"
#include "BenchSupport.h"
#include "BenchWindow.h"
#include "CentralData.h"
#include "Dataset.h"
#include "DbGrid.h"
#include "MainWindow.h"
#include "StallProbe.h"
#include "TicketsPage.h"

#include <QAction>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTextStream>

using namespace BenchSupport;

namespace {
const QString kListSql = QStringLiteral("select * from tickets\norder by codigo asc");

// The bare fetch: the list's statement, every value of every row read once
// (forward-only or not, whichever the driver serves faster).
double fetchMs(QSqlDatabase& db, int expectedRows, bool forwardOnly)
{
    qint64 rows = 0;
    const double ms = readAllMs(db, kListSql, forwardOnly, &rows);
    if (rows != expectedRows)
        qFatal("fetched %lld rows, expected %d", rows, expectedRows);
    return ms;
}

Waited openList(MainWindow& form, int expectedRows)
{
    // The list is read off the window's thread: it is over when the page no
    // longer waits for it.
    const Waited waited =
        runAndWait([&] { form.ticketsPage->refreshAction->trigger(); }, [&] { return !form.ticketsPage->isLoading(); },
                   [&] {
                       form.ticketsPage->ticketGrid->repaint();
                       QCoreApplication::processEvents();
                   });
    if (form.data()->ticketsQuery->recordCount() != expectedRows)
        qFatal("the list holds %d rows, expected %d", form.data()->ticketsQuery->recordCount(), expectedRows);
    if (form.ticketsPage->cnpjEdit->text().isEmpty())
        qFatal("the editor shows no ticket");
    return waited;
}
} // namespace

int main(int argc, char* argv[])
{
    const BenchProgram program(argc, argv, BenchWindow::application,
                               {{QStringLiteral("rows"), QStringLiteral("Tickets seeded."), QStringLiteral("n")},
                                BenchProgram::passwordOption()});
    const int rows = program.value(QStringLiteral("rows")).toInt();

    double fetch = 0;
    {
        QSqlDatabase db = openDirect(program.config().database());
        fetch = medianOfThree([&] { return std::min(fetchMs(db, rows, true), fetchMs(db, rows, false)); });
    }

    BenchWindow window(program.config());
    MainWindow& form = window.form();
    window.open(form.ticketsPage, program.password());
    window.unlock();
    form.ticketsPage->setFilterPosition(8);
    form.ticketsPage->cnpjFilterEdit->clear();
    QCoreApplication::processEvents();

    QList<double> stalls;
    const double open = medianOfThree([&] {
        const Waited waited = openList(form, rows);
        stalls << waited.stallMs;
        return waited.ms;
    });
    QTextStream(stdout) << QStringLiteral("tickets rows=%1 fetch_ms=%2 open_ms=%3 ratio=%4 rss_mb=%5 stall_ms=%6")
                               .arg(rows)
                               .arg(fetch, 0, 'f', 0)
                               .arg(open, 0, 'f', 0)
                               .arg(open / fetch, 0, 'f', 2)
                               .arg(peakRssMb(), 0, 'f', 0)
                               .arg(median(stalls), 0, 'f', 0)
                        << Qt::endl;
    return 0;
}
