/*
 * Times single user actions on the running program in awkward conditions: a locked table, a
 * statement still running, a refresh under way, killed sessions. Each action brings about its
 * condition through m_desk, then hands StallDesk::measure the step to perform and the test that
 * ends it, compares the outcome with the database and passes the time to m_report. A
 * StallReport::fail is taken to end the run, as the code after it relies on what was checked. The
 * actions share one desk and leave their changes behind: closeTicket needs a box for every client,
 * so it has to come before nfeFilter, which leaves the board filtered.
 */
#include "StallActions.h"

#include "AccessLogPage.h"
#include "BoardPage.h"
#include "BoardView.h"
#include "ClientEvaluator.h"
#include "DbGrid.h"
#include "DetailView.h"
#include "Dialogs.h"
#include "Hand.h"
#include "MainWindow.h"
#include "MonitorPage.h"
#include "SqlConsolePage.h"
#include "StallDesk.h"
#include "StallReport.h"
#include "StatementWatch.h"
#include "TableLock.h"
#include "TicketsPage.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <algorithm>

namespace {
// How long the other session holds its lock on the access log.
constexpr int kLockMs = 5000;
// Typed into the console and also given to the StatementWatch, so both must use the same text.
const QString kSleep = QStringLiteral("select sleep(5)");

// The model column of a grid whose title is `name` (case aside); -1 for none.
int gridColumn(const QAbstractItemModel* model, const QString& name)
{
    // Columns are found by title so that no position is assumed; if two share a title, the first
    // counts.
    for (int c = 0; c < model->columnCount(); ++c) {
        if (model->headerData(c, Qt::Horizontal).toString().compare(name, Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}
} // namespace

// Returns with a board refresh under way whose look-up is seen waiting on the lock. The lock must
// be on acessos and already asked for, as nothing here starts it. It runs out by itself, so
// callers still have to check that it is held when their own action begins.
void StallActions::holdUpLookup(const QString& action, const TableLock& lock)
{
    // Ends on any state but Waiting, so a refused lock gets here too and is told apart by the next
    // check.
    StallDesk::waitUntil(action, QStringLiteral("the other session did not get its lock"),
                         [&] { return lock.state() != TableLock::Waiting; });
    if (lock.state() == TableLock::Failed)
        StallReport::fail(action, QStringLiteral("LOCK TABLES acessos WRITE failed: %1").arg(lock.error()));
    m_desk.pressRefresh();
    if (!m_desk.board()->isRefreshing())
        StallReport::fail(action, QStringLiteral("\"Atualizar\" started no refresh"));
    // The lock's state is looked at again on each try: once it is over, the look-up can no longer
    // be caught waiting, and the run fails with that reason.
    StallDesk::waitUntil(action, QStringLiteral("the board's look-up never waited on the lock"), [&] {
        if (lock.state() != TableLock::Held)
            StallReport::fail(action, QStringLiteral("the lock ended before the board's look-up waited on it"));
        // This query's own text contains "acessos", so its session is left out by connection_id(),
        // and the lock's holder by its id. What remains is another session whose statement names
        // the table and whose state speaks of a lock, such as "Waiting for table metadata lock".
        return m_desk
                   .valueOf(QStringLiteral("select count(*) from information_schema.processlist\n"
                                           "where id not in (connection_id(), ?) and info like '%acessos%'\n"
                                           "and state like '%lock%'"),
                            {lock.connectionId()})
                   .toInt() > 0;
    });
}

// Changes a client's NFE flag from the box's menu while the board's refresh hangs on the locked
// access log. The time runs from the menu entry to the "PRONTO" message. The flag is then read
// back, and the method stays until both the refresh and the lock are over.
void StallActions::recordActionLocked()
{
    const QString action = QStringLiteral("record_action_locked");
    m_desk.form.pageTabs->setCurrentWidget(m_desk.board());
    const QVector<int> boxes = m_desk.boxes();
    if (boxes.isEmpty())
        StallReport::fail(action, QStringLiteral("the board shows no box"));
    // The middle box: of 9 boxes, the one at index 4.
    const int box = boxes.at(boxes.size() / 2);
    const QString cnpj = m_desk.clientOf(box);
    if (cnpj.isEmpty())
        StallReport::fail(action, QStringLiteral("a click on a box selected no client"));
    // The entry that changes the client's NFE flag, whichever way it stands.
    const bool exempt =
        m_desk.valueOf(QStringLiteral("select desobrigado_nfe from clientes where cnpj = ?"), {cnpj}).toInt() == 1;
    // A flag of 1 takes the first entry and should end as 0; a flag of 0 takes the second and
    // should end as 1. NULL reads as 0 here, so it also goes to 1.
    const QString entry =
        exempt ? QStringLiteral("MarcarclientecomoEMISSORDENFE1") : QStringLiteral("MarcarclientecomoNOEMISSORDENFE1");
    const int expected = exempt ? 0 : 1;

    // Taken only after the client and the flag are read, so that this preparation uses up none of
    // the lock's five seconds.
    TableLock lock(m_desk.settings, QStringLiteral("acessos"), kLockMs);
    holdUpLookup(action, lock);

    // Only dialogs from here on count, so a "PRONTO" left from an earlier action cannot end the
    // measurement.
    const int mark = StallReport::dialogsSoFar();
    bool lockedAtStart = false;
    const double stall = StallDesk::measure(
        action,
        [&] {
            // Noted at the very start of the timed step: had the lock run out just before, the
            // time would be that of an action nothing held up.
            lockedAtStart = lock.state() == TableLock::Held;
            m_desk.menuEntry(action, box, entry);
        },
        [&] { return StallReport::shownSince(mark, Dialogs::Kind::Message, QStringLiteral("PRONTO")); });
    if (!lockedAtStart)
        StallReport::fail(action, QStringLiteral("the lock was over before the action started"));
    // NULL is tested by itself because toInt() turns it into 0, which would pass where 0 is
    // expected.
    const QVariant now = m_desk.valueOf(QStringLiteral("select desobrigado_nfe from clientes where cnpj = ?"), {cnpj});
    if (now.isNull() || now.toInt() != expected)
        StallReport::fail(action, QStringLiteral("client %1 has desobrigado_nfe %2, not %3")
                                      .arg(cnpj, now.isNull() ? QStringLiteral("NULL") : now.toString())
                                      .arg(expected));
    m_report.line(action, stall);
    // The refresh held up by the lock ends before anything else starts.
    m_desk.waitForBoard(action);
    StallDesk::waitUntil(action, QStringLiteral("the other session kept its lock"),
                         [&] { return lock.state() == TableLock::Released; });
}

// Closes a waiting ticket with F10 while the board shows every client. The ticket list is first
// narrowed to a client with a single waiting ticket, so the list becoming empty marks the end of
// the action.
void StallActions::closeTicket()
{
    const QString action = QStringLiteral("f10_board_open");
    if (m_desk.view()->boxCount() != m_desk.clients)
        StallReport::fail(action, QStringLiteral("the board shows %1 boxes for %2 clients")
                                      .arg(m_desk.view()->boxCount())
                                      .arg(m_desk.clients));
    // A client on the board with one waiting ticket: the list filtered to it
    // holds that ticket alone.
    QSqlQuery pick(m_desk.direct);
    // With exactly one ticket in each group, min(t.codigo) is simply that ticket's code. The join
    // drops tickets whose cnpj has no row in clientes.
    if (!pick.exec(QStringLiteral("select t.cnpj, min(t.codigo) from tickets t join clientes c on c.cnpj = t.cnpj\n"
                                  "where t.status = 0 group by t.cnpj having count(*) = 1 order by t.cnpj limit 1")) ||
        !pick.next())
        StallReport::fail(action, QStringLiteral("no client has exactly one waiting ticket"));
    const QString cnpj = pick.value(0).toString();
    const qint64 codigo = pick.value(1).toLongLong();

    TicketsPage* tickets = m_desk.form.ticketsPage;
    m_desk.functionKey(Qt::Key_F7);
    if (m_desk.form.pageTabs->currentWidget() != tickets)
        StallReport::fail(action, QStringLiteral("F7 did not bring the ticket page"));
    tickets->setFilterPosition(0);
    tickets->cnpjFilterEdit->clear();
    Hand::type(tickets->cnpjFilterEdit, cnpj);
    m_desk.functionKey(Qt::Key_F8);
    const QAbstractItemModel* list = tickets->ticketGrid->model();
    // The row count alone is not enough, as the list may still be loading.
    StallDesk::waitUntil(action, QStringLiteral("F8 did not list the client's waiting ticket"),
                         [&] { return !tickets->isLoading() && list->rowCount() == 1; });
    // One row could belong to another client; the editor must show the chosen one before F10
    // changes anything.
    if (tickets->cnpjEdit->text() != cnpj)
        StallReport::fail(action,
                          QStringLiteral("the editor shows client '%1', not %2").arg(tickets->cnpjEdit->text(), cnpj));
    // What F10 asks to be filled in first.
    if (tickets->attendantEdit->text().isEmpty())
        Hand::type(tickets->attendantEdit, QStringLiteral("7"));
    if (tickets->opinionText->toPlainText().isEmpty())
        Hand::type(tickets->opinionText, QStringLiteral("Emissor atualizado e nota reenviada."));

    const double stall = StallDesk::measure(
        action, [&] { m_desk.functionKey(Qt::Key_F10); },
        [&] { return !tickets->isLoading() && list->rowCount() == 0; });
    // The empty list shows only what the page holds. The stored status is read too, and a missing
    // value reads as 0 and fails.
    const QVariant status = m_desk.valueOf(QStringLiteral("select status from tickets where codigo = ?"), {codigo});
    if (status.toInt() != 3)
        StallReport::fail(action, QStringLiteral("ticket %1 has status %2, not 3").arg(codigo).arg(status.toString()));
    m_report.line(action, stall);
}

// Presses the console's open button a second time while the first statement still runs. The time
// covers both presses, up to the second run's result in the grid.
void StallActions::consoleReopen()
{
    const QString action = QStringLiteral("console_reopen");
    SqlConsolePage* console = m_desk.form.consolePage;
    m_desk.functionKey(Qt::Key_F2);
    if (m_desk.form.pageTabs->currentWidget() != console)
        StallReport::fail(action, QStringLiteral("F2 did not bring the console"));
    console->statementBox->setPlainText(kSleep);
    StatementWatch watch(m_desk.settings, kSleep);
    // The watch must be reading the process list before the first press, or that run could go
    // unseen.
    StallDesk::waitUntil(action, QStringLiteral("the process list was never read"),
                         [&] { return watch.readings() > 0; });
    const QAbstractItemModel* grid = console->resultGrid->model();
    bool pressedAgain = false;
    const double stall = StallDesk::measure(
        action, [&] { console->openButton->click(); },
        [&] {
            // The end test also carries out the second press. Until that is done it returns false,
            // so the first run cannot end the measurement.
            if (!pressedAgain) {
                // The second press comes once the server runs the first.
                if (watch.running()) {
                    console->openButton->click();
                    // Without this flag, each further try during the first run would press the
                    // button again.
                    pressedAgain = true;
                }
                return false;
            }
            // sleep() returns 0 after its full time and 1 when interrupted, so a single "0" cannot
            // come from a first run that was cut short. isVisibleTo asks about the cancel button
            // within the console, whether or not the console itself is on screen.
            return watch.runsSeen() >= 2 && !watch.running() && !console->cancelButton->isVisibleTo(console) &&
                   grid->rowCount() == 1 && grid->data(grid->index(0, 0)).toString() == QStringLiteral("0");
        });
    m_report.line(action, stall);
}

// Changes one client's phone with an update in the console. The time ends when the console reports
// the statement and the activity monitor's rows, read again, show the new phone.
void StallActions::consoleExecute()
{
    const QString action = QStringLiteral("console_execute_board_open");
    SqlConsolePage* console = m_desk.form.consolePage;
    // The board's rows as the activity monitor's grid shows them.
    const QAbstractItemModel* rows = m_desk.form.monitorPage->clientGrid->model();
    const int cnpjColumn = gridColumn(rows, QStringLiteral("cnpj"));
    const int phoneColumn = gridColumn(rows, QStringLiteral("telefone"));
    if (cnpjColumn < 0 || phoneColumn < 0)
        StallReport::fail(action, QStringLiteral("the board's rows have no cnpj or telefone column"));
    if (rows->rowCount() != m_desk.clients)
        StallReport::fail(
            action, QStringLiteral("the board's rows are %1 for %2 clients").arg(rows->rowCount()).arg(m_desk.clients));
    // A third of the way down: row 10 of 30. The same row is looked at again after the update.
    const int row = rows->rowCount() / 3;
    const QString cnpj = rows->data(rows->index(row, cnpjColumn)).toString();
    // A phone no client has yet, so the rows read again show it.
    const QString phone =
        QStringLiteral("(41) 3%1").arg(QDateTime::currentMSecsSinceEpoch() % 10000000, 7, 10, QLatin1Char('0'));
    // The phone takes the last seven digits of the clock in milliseconds, padded with zeros:
    // 1700000012345 gives "(41) 30012345". The digits come round again after 10,000 seconds.
    console->statementBox->setPlainText(
        QStringLiteral("update clientes set telefone = '%1'\nwhere cnpj = '%2'").arg(phone, cnpj));
    const double stall = StallDesk::measure(
        action, [&] { console->executeButton->click(); },
        [&] {
            // The rows may be fewer for a moment while they are read again, so the row must exist
            // before it is used. Its cnpj is compared as well, lest another client's phone be read
            // there.
            return console->rowCountLabel->text().contains(QStringLiteral("Comando executado")) &&
                   rows->rowCount() > row && rows->data(rows->index(row, cnpjColumn)).toString() == cnpj &&
                   rows->data(rows->index(row, phoneColumn)).toString() == phone;
        });
    const QString stored =
        m_desk.valueOf(QStringLiteral("select telefone from clientes where cnpj = ?"), {cnpj}).toString();
    if (stored != phone)
        StallReport::fail(action, QStringLiteral("client %1 has phone '%2', not '%3'").arg(cnpj, stored, phone));
    m_report.line(action, stall);
}

// Ticks "Somente NFE/NFCE" and times the refresh that follows, then compares the number of boxes
// with a count from the database. The tick stays on afterwards, so a second call on the same desk
// stops at the first check of the box.
void StallActions::nfeFilter()
{
    const QString action = QStringLiteral("nfe_filter");
    m_desk.functionKey(Qt::Key_F4);
    if (m_desk.form.pageTabs->currentWidget() != m_desk.board())
        StallReport::fail(action, QStringLiteral("F4 did not bring the board"));
    // A click toggles the box, so one already ticked would be cleared and the filter taken off.
    if (m_desk.board()->controls.nfeOnlyBox->isChecked())
        StallReport::fail(action, QStringLiteral("\"Somente NFE/NFCE\" is ticked already"));
    // A client with no flag yet counts as one that emits both.
    const int expected = m_desk
                             .valueOf(QStringLiteral("select count(*) from clientes\n"
                                                     "where coalesce(desobrigado_nfe, 0) <> 1\n"
                                                     "or coalesce(desobrigado_nfce, 0) <> 1"))
                             .toInt();
    // A client is left out only when both flags are 1: flags 1 and 0, or 1 and NULL, still count.
    // If nobody is left out, the final comparison would pass even with the filter doing nothing.
    if (expected == m_desk.view()->boxCount())
        StallReport::fail(
            action, QStringLiteral("no client is exempt from both NFE and NFCE: the filter would show every box"));
    // Finished refreshes are counted because isRefreshing() is also false before one starts, which
    // would end the measurement too soon.
    int finished = 0;
    const QMetaObject::Connection watch = QObject::connect(m_desk.board(), qOverload<>(&BoardPage::refreshFinished),
                                                           m_desk.board(), [&finished] { ++finished; });
    const double stall = StallDesk::measure(
        action,
        [&] {
            // Queued before the click, so that the answer is ready for a question asked during the
            // click itself.
            Dialogs::queueAnswer(true, QString::number(ClientEvaluator::kDefaultMinimumVersion));
            m_desk.board()->controls.nfeOnlyBox->click();
            // Where ticking does not refresh the board by itself, "Atualizar" (F6) does.
            if (!m_desk.board()->isRefreshing())
                m_desk.functionKey(Qt::Key_F6);
        },
        [&] { return finished > 0 && !m_desk.board()->isRefreshing(); });
    // The slot writes to the local counter, and the board lives on after this method; left
    // connected, a later refresh would write to a variable that is gone.
    QObject::disconnect(watch);
    if (m_desk.view()->boxCount() != expected)
        StallReport::fail(action, QStringLiteral("the board shows %1 boxes, %2 clients emit NFE or NFCE")
                                      .arg(m_desk.view()->boxCount())
                                      .arg(expected));
    m_report.line(action, stall);
}

// Kills the program's sessions on the server, then double-clicks a box. The time therefore
// includes whatever the program needs to get its data after the loss, until the detail panel holds
// that client.
void StallActions::detailAfterLostConnection()
{
    const QString action = QStringLiteral("detail_after_lost_connection");
    DetailView* detail = m_desk.board()->detailView();
    const QVector<int> boxes = m_desk.boxes();
    if (boxes.size() < 2)
        StallReport::fail(action, QStringLiteral("the board shows fewer than two boxes"));
    const int box = boxes.at(boxes.size() / 3);
    const QString cnpj = m_desk.clientOf(box);
    // The measurement ends when the panel holds this cnpj, so it must start with another one
    // there.
    if (cnpj.isEmpty() || cnpj == detail->cnpj())
        StallReport::fail(action, QStringLiteral("no box with a client other than the panel's"));
    const QString name =
        m_desk.valueOf(QStringLiteral("select nomefantasia from clientes where cnpj = ?"), {cnpj}).toString();

    // The server ends every session of the program, as after a restart of its own.
    const QList<qint64> sessions = m_desk.programSessions();
    if (sessions.isEmpty())
        StallReport::fail(action, QStringLiteral("the program holds no session on the server"));
    // The result of each kill is not looked at; the wait below decides whether the sessions are
    // gone.
    for (const qint64 id : sessions) {
        QSqlQuery kill(m_desk.direct);
        kill.exec(QStringLiteral("kill connection %1").arg(id));
    }
    // KILL can return before the session has ended. Only the old ids are looked for, so a session
    // the program opens meanwhile does not prolong the wait.
    StallDesk::waitUntil(action, QStringLiteral("the program's sessions outlived KILL"), [&] {
        const QList<qint64> left = m_desk.programSessions();
        return std::none_of(sessions.begin(), sessions.end(), [&](qint64 id) { return left.contains(id); });
    });

    const double stall = StallDesk::measure(
        action, [&] { Hand::doubleClickAt(m_desk.view(), m_desk.centreOf(box)); },
        [&] { return detail->cnpj() == cnpj; });
    // The cnpj ended the measurement; the name shows that the client's data came with it.
    if (detail->nomeFantasia() != name)
        StallReport::fail(
            action,
            QStringLiteral("the panel names '%1' for %2, the database '%3'").arg(detail->nomeFantasia(), cnpj, name));
    m_report.line(action, stall);
}

// Asks for a client's access log from the box's menu while a board refresh is under way. The time
// ends when the log's window has been shown and its list is loaded; the number of rows must then
// match the database.
void StallActions::accessLogRefreshQueued()
{
    const QString action = QStringLiteral("access_log_refresh_queued");
    AccessLogPage* log = m_desk.form.accessLogPage;
    // The expected count is for a single cnpj, so the log must be set to one client.
    log->oneClientChoice->setChecked(true);
    // A client on the board with accesses in the window's range of dates.
    const QVector<int> boxes = m_desk.boxes();
    int box = -1;
    QString cnpj;
    int expected = 0;
    // Tries at most 200 boxes from a quarter of the way in, wrapping round: with 10 boxes, 2 to 9
    // and then 0 and 1. It stops at the first client with accesses, so box, cnpj and expected
    // belong together afterwards. With no boxes the body does not run, the remainder by zero is
    // not reached, and expected stays 0.
    for (int i = 0; i < boxes.size() && i < 200 && expected == 0; ++i) {
        box = boxes.at((boxes.size() / 4 + i) % boxes.size());
        cnpj = m_desk.clientOf(box);
        // The dates come from the window's own fields, and BETWEEN includes both ends.
        expected = m_desk
                       .valueOf(QStringLiteral("select count(*) from acessos where cnpj = ? and data between ? and ?"),
                                {cnpj, log->fromDateEdit->date(), log->untilDateEdit->date()})
                       .toInt();
    }
    if (expected == 0)
        StallReport::fail(action, QStringLiteral("no client on the board has accesses in the access log's dates"));

    // Started only after the search for a client, whose clicks and queries could outlast the
    // refresh.
    m_desk.pressRefresh();
    if (!m_desk.board()->isRefreshing())
        StallReport::fail(action, QStringLiteral("\"Atualizar\" started no refresh"));
    const int mark = StallReport::dialogsSoFar();
    bool queuedAtStart = false;
    const QAbstractItemModel* listed = log->accessGrid->model();
    const double stall = StallDesk::measure(
        action,
        [&] {
            // Noted as the timed step begins, since a refresh already over would leave the access
            // log nothing to wait behind.
            queuedAtStart = m_desk.board()->isRefreshing();
            m_desk.menuEntry(action, box, QStringLiteral("MostrarAcessos1"));
        },
        [&] {
            return StallReport::shownSince(mark, Dialogs::Kind::Window, AccessLogPage::kCaption) && !log->isLoading();
        });
    if (!queuedAtStart)
        StallReport::fail(action, QStringLiteral("the board's refresh was over before the access log was asked for"));
    if (listed->rowCount() != expected)
        StallReport::fail(action, QStringLiteral("the access log lists %1 accesses of %2, the database has %3")
                                      .arg(listed->rowCount())
                                      .arg(cnpj)
                                      .arg(expected));
    m_report.line(action, stall);
    // The log may be ready before the board; waiting here keeps this refresh out of the next
    // action.
    m_desk.waitForBoard(action);
}
