// monitor-bench-stall: how long the window's thread goes without handling
// events while the pages' actions wait on the server, on a database that
// scripts/bench has seeded with clients as for the board.
//
//   monitor-bench-stall --config FILE --clients N --password TEXT
//
// It opens the program's main window, gives the access password, refreshes
// the board once and then works the pages as a person would: clicks, keys,
// menu entries, prompts answered through the dialogs' scripted mode. Each
// action (StallActions.h lists them) prints one line:
//   stall action=NAME stall_ms=…
// stall_ms is the longest the window's thread went without handling events
// (a 10 ms timer on it keeps the gaps) from the moment the action starts until
// its result is on the page. Target: at most 100 for every action.
//
// Each action's effect is checked as well (the row written, the rows
// listed); one that did not happen ends the program with a message and a
// non-zero status.
#include "AppConfig.h"
#include "BenchProgram.h"
#include "BenchSupport.h"
#include "BenchWindow.h"
#include "BoardPage.h"
#include "BoardView.h"
#include "MainWindow.h"
#include "StallActions.h"
#include "StallDesk.h"
#include "StallReport.h"

#include <QCheckBox>
#include <QTextStream>

using namespace BenchSupport;

int main(int argc, char* argv[])
{
    const BenchProgram program(argc, argv, BenchWindow::application,
                               {{QStringLiteral("clients"), QStringLiteral("Clients seeded."), QStringLiteral("n")},
                                BenchProgram::passwordOption()});
    const AppConfig& config = program.config();
    const int clients = int(program.wholeNumber(QStringLiteral("clients"), 0));
    QSqlDatabase direct = openDirect(config.database(), QStringLiteral("stall"));
    if (scalar(direct, QStringLiteral("select count(*) from clientes")).toInt() != clients)
        qFatal("the database does not hold %d clients", clients);
    QTextStream out(stdout);

    StallReport::keepReportedErrors();
    BenchWindow window(config);
    MainWindow& form = window.form();
    window.open(form.boardPage, program.password());
    window.unlock();
    // No refresh of the timer's own in the middle of an action; the version
    // check on, so that the look-up reads the access log.
    form.boardPage->controls.autoRefreshBox->setChecked(false);
    form.boardPage->controls.versionCheckBox->setChecked(true);
    QCoreApplication::processEvents();

    StallDesk desk{form, direct, config.database(), clients};
    StallReport report(out);
    const QString opening = QStringLiteral("opening");
    desk.pressRefresh();
    desk.waitForBoard(opening);
    if (desk.view()->boxCount() != clients)
        StallReport::fail(
            opening,
            QStringLiteral("the board shows %1 boxes for %2 clients").arg(desk.view()->boxCount()).arg(clients));

    StallActions actions(desk, report);
    actions.recordActionLocked();
    actions.closeTicket();
    actions.consoleReopen();
    actions.consoleExecute();
    actions.nfeFilter();
    actions.detailAfterLostConnection();
    actions.accessLogRefreshQueued();
    return 0;
}
