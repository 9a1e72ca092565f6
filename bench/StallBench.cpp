// monitor-bench-stall: how long the window's thread goes without handling
// events while the pages' actions wait on the server, on a database that
// scripts/bench has seeded with clients as for the board.
//
//   monitor-bench-stall --config FILE --clients N --password TEXT
//
// It opens the program's main window, gives the access password, refreshes
// the board once and then works the pages as a person would: clicks, keys,
// menu entries, prompts answered through the dialogs' scripted mode. Each
// action prints one line:
//   stall action=NAME stall_ms=…
// stall_ms is the longest the window's thread went without handling events
// (a 10 ms timer on it keeps the gaps) from the moment the action starts until
// its result is on the page. Target: at most 100 for every action.
//
//   record_action_locked          a box's context menu, "5/6 - Marcar cliente
//                                 como (NÃO) EMISSOR DE NFE", while another
//                                 session holds LOCK TABLES acessos WRITE for
//                                 5 s and the board's look-up, started by a
//                                 refresh just before, waits on it; until the
//                                 confirmation is shown
//   f10_board_open                F10 on a waiting ticket of the ticket page,
//                                 the board showing every client; until the
//                                 list, read again, no longer holds it
//   console_reopen                "Abrir" of select sleep(5), and "Abrir"
//                                 again while the server runs it; until the
//                                 second one's row is in the grid
//   console_execute_board_open    "Executar" of an update of one client's
//                                 phone, the board open; until the console
//                                 says so and the board's rows, read again,
//                                 hold the new phone
//   nfe_filter                    "Somente NFE/NFCE" ticked (then "Atualizar"
//                                 unless ticking refreshes by itself); until
//                                 the board shows just those clients
//   detail_after_lost_connection  a double click on a box after the server
//                                 killed every session of the program; until
//                                 the info column shows that client
//   access_log_refresh_queued     "1 - Mostrar Acessos" from a box's menu
//                                 right after "Atualizar"; until the access
//                                 log lists that client's accesses
//
// Each action's effect is checked as well (the row written, the rows
// listed); one that did not happen ends the program with a message and a
// non-zero status.
#include "AccessLogPage.h"
#include "AppConfig.h"
#include "BenchProgram.h"
#include "BenchSupport.h"
#include "BenchWindow.h"
#include "BoardPage.h"
#include "BoardView.h"
#include "ClientActions.h"
#include "ClientEvaluator.h"
#include "DbGrid.h"
#include "DetailView.h"
#include "Dialogs.h"
#include "ErrorRecovery.h"
#include "MainWindow.h"
#include "MonitorPage.h"
#include "SqlConsolePage.h"
#include "StallProbe.h"
#include "TicketsPage.h"

#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QDateTime>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <unistd.h>

using namespace BenchSupport;

namespace {
// How long an action's result, or a step before it, may take to show.
constexpr int kTimeoutMs = 3 * 60 * 1000;
// How long the other session holds its lock on the access log.
constexpr int kLockMs = 5000;
const QString kSleep = QStringLiteral("select sleep(5)");

// Every dialog the program opened, and every error it reported, in order.
QList<Dialogs::ShownDialog>& shownDialogs()
{
    static QList<Dialogs::ShownDialog> shown;
    return shown;
}
QStringList& reportedErrors()
{
    static QStringList errors;
    return errors;
}
int dialogsSoFar()
{
    shownDialogs() << Dialogs::takeShown();
    return int(shownDialogs().size());
}
// Whether a dialog of this kind with this text (a message) or caption (a
// window) has opened since `mark`.
bool shownSince(int mark, Dialogs::Kind kind, const QString& text)
{
    dialogsSoFar();
    for (int i = mark; i < shownDialogs().size(); ++i) {
        const Dialogs::ShownDialog& dialog = shownDialogs().at(i);
        if (dialog.kind == kind && (dialog.text == text || dialog.caption == text))
            return true;
    }
    return false;
}

// Ends the program: the action did not happen as it should.
[[noreturn]] void fail(const QString& action, const QString& why)
{
    dialogsSoFar();
    QTextStream err(stderr);
    err << "monitor-bench-stall: " << action << ": " << why << Qt::endl;
    const QList<Dialogs::ShownDialog>& shown = shownDialogs();
    for (qsizetype i = std::max<qsizetype>(0, shown.size() - 8); i < shown.size(); ++i)
        err << "  dialog: " << shown.at(i).caption << (shown.at(i).caption.isEmpty() ? "" : ": ") << shown.at(i).text
            << Qt::endl;
    for (const QString& error : std::as_const(reportedErrors()))
        err << "  reported: " << error << Qt::endl;
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(1);
}

// The first value of a statement's first row on the benchmark's own session;
// an invalid value when there is no row.
QVariant valueOf(QSqlDatabase& db, const QString& sql, const QVariantList& binds = {})
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant& bind : binds)
        q.addBindValue(bind);
    if (!q.exec())
        qFatal("%s failed: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return q.next() ? q.value(0) : QVariant();
}

// Another desk's session, on a thread of its own: LOCK TABLES … WRITE held for
// a while, then released.
class TableLock {
public:
    enum State { Waiting, Held, Released, Failed };

    TableLock(const Connection::Settings& settings, const QString& table, int holdMs)
    {
        m_thread = std::thread([this, settings, table, holdMs] {
            const QString name = QStringLiteral("stall-lock");
            {
                QSqlDatabase db = openDirect(settings, name);
                m_id = scalar(db, QStringLiteral("select connection_id()")).toLongLong();
                QSqlQuery q(db);
                if (!q.exec(QStringLiteral("lock tables %1 write").arg(table))) {
                    m_error = q.lastError().text();
                    m_state = Failed;
                } else {
                    m_state = Held;
                    std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
                    q.exec(QStringLiteral("unlock tables"));
                    m_state = Released;
                }
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
        });
    }
    ~TableLock() { m_thread.join(); }
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;

    State state() const { return m_state; }
    qint64 connectionId() const { return m_id; }
    // Why the lock was refused; read it once state() says Failed.
    QString error() const { return m_error; }

private:
    std::thread m_thread;
    std::atomic<State> m_state{Waiting};
    std::atomic<qint64> m_id{0};
    QString m_error;
};

// The server's process list, read every 20 ms on a thread of its own: the
// runs of a statement seen (each session's query id counts once) and whether
// one runs now.
class StatementWatch {
public:
    StatementWatch(const Connection::Settings& settings, const QString& statement)
    {
        m_thread = std::thread([this, settings, statement] {
            const QString name = QStringLiteral("stall-watch");
            {
                QSqlDatabase db = openDirect(settings, name);
                QSqlQuery q(db);
                q.prepare(QStringLiteral("select id, query_id from information_schema.processlist\n"
                                         "where id <> connection_id() and info = ?"));
                while (!m_stop) {
                    q.addBindValue(statement);
                    if (!q.exec())
                        qFatal("cannot read the process list: %s", qPrintable(q.lastError().text()));
                    QSet<QPair<qint64, qint64>> now;
                    while (q.next())
                        now.insert({q.value(0).toLongLong(), q.value(1).toLongLong()});
                    {
                        const std::lock_guard<std::mutex> hold(m_mutex);
                        m_seen.unite(now);
                        m_running = !now.isEmpty();
                        ++m_readings;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
        });
    }
    ~StatementWatch()
    {
        m_stop = true;
        m_thread.join();
    }
    StatementWatch(const StatementWatch&) = delete;
    StatementWatch& operator=(const StatementWatch&) = delete;

    int runsSeen() const
    {
        const std::lock_guard<std::mutex> hold(m_mutex);
        return int(m_seen.size());
    }
    bool running() const
    {
        const std::lock_guard<std::mutex> hold(m_mutex);
        return m_running;
    }
    qint64 readings() const
    {
        const std::lock_guard<std::mutex> hold(m_mutex);
        return m_readings;
    }

private:
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    QSet<QPair<qint64, qint64>> m_seen;
    bool m_running = false;
    qint64 m_readings = 0;
};

// Runs the window's event loop until `ready` answers true; ends the program
// with `what` after the time-out.
void waitUntil(const QString& action, const QString& what, const std::function<bool()>& ready,
               int timeoutMs = kTimeoutMs)
{
    QTimer tick;
    tick.start(10);
    QElapsedTimer clock;
    clock.start();
    while (!ready()) {
        if (clock.elapsed() > timeoutMs)
            fail(action, what);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// The window thread's longest stall from `start` until `done` answers true
// (asked again at least every 10 ms, with the window's events handled in
// between); ends the program when the result does not show in time.
double measure(const QString& action, const std::function<void()>& start, const std::function<bool()>& done)
{
    // The wait is runAndWait's; a result that does not show ends the program
    // here first, saying which action it was.
    QElapsedTimer clock;
    clock.start();
    const Waited waited = runAndWait(start, [&] {
        if (clock.elapsed() > kTimeoutMs)
            fail(action, QStringLiteral("its result was not on the page after %1 s").arg(kTimeoutMs / 1000));
        return done();
    });
    return waited.stallMs;
}

// The person's hand: the mouse, and keys.
void mouse(QWidget* target, QEvent::Type type, const QPoint& at, Qt::MouseButton button = Qt::LeftButton)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}
void clickAt(QWidget* target, const QPoint& at)
{
    mouse(target, QEvent::MouseButtonPress, at);
    mouse(target, QEvent::MouseButtonRelease, at);
}
void doubleClickAt(QWidget* target, const QPoint& at)
{
    clickAt(target, at);
    mouse(target, QEvent::MouseButtonDblClick, at);
    mouse(target, QEvent::MouseButtonRelease, at);
}
void key(QWidget* target, int code, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &release);
}
void type(QWidget* target, const QString& text)
{
    for (const QChar c : text) {
        const int code = c.unicode() < 128 ? c.toUpper().unicode() : int(Qt::Key_unknown);
        key(target, code, QString(c));
    }
}

// The model column of a grid whose title is `name` (case aside); -1 for none.
int gridColumn(const QAbstractItemModel* model, const QString& name)
{
    for (int c = 0; c < model->columnCount(); ++c) {
        if (model->headerData(c, Qt::Horizontal).toString().compare(name, Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

struct Bench {
    MainWindow& form;
    QSqlDatabase& direct;
    Connection::Settings settings;
    int clients;
    QTextStream& out;

    BoardPage* board() const { return form.boardPage; }
    BoardView* view() const { return form.boardPage->boardView(); }

    // The action's line; what the program reported to its status bar
    // meanwhile goes to the error stream, for the reader of the figures.
    void report(const QString& action, double stallMs)
    {
        out << QStringLiteral("stall action=%1 stall_ms=%2").arg(action).arg(stallMs, 0, 'f', 0) << Qt::endl;
        QTextStream err(stderr);
        for (; errorsShown < reportedErrors().size(); ++errorsShown)
            err << "monitor-bench-stall: " << action << ": the program reported: " << reportedErrors().at(errorsShown)
                << Qt::endl;
    }
    qsizetype errorsShown = 0;

    // A function key pressed in the window.
    void functionKey(int code) { key(form.pageTabs->currentWidget(), code); }

    // The board's boxes (not its city headers), in the board's order.
    QVector<int> boxes() const
    {
        QVector<int> found;
        for (int i = 0; i < view()->count(); ++i) {
            if (!view()->item(i).header)
                found << i;
        }
        return found;
    }
    QPoint centreOf(int box) const { return view()->item(box).rect.center(); }

    // A click on a box; the client the status bar then names.
    QString clientOf(int box)
    {
        clickAt(view(), centreOf(box));
        return board()->selectedCnpj();
    }

    // "Atualizar", the minimum version prompt answered with its default.
    void pressRefresh()
    {
        Dialogs::queueAnswer(true, QString::number(ClientEvaluator::kDefaultMinimumVersion));
        board()->controls.refreshButton->click();
    }
    void waitForBoard(const QString& action)
    {
        waitUntil(action, QStringLiteral("the board's refresh did not end"), [&] { return !board()->isRefreshing(); });
    }

    // A right click on the box and a click on the menu entry named so.
    void menuEntry(const QString& action, int box, const QString& entry)
    {
        const QPoint at = centreOf(box);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view()->mapToGlobal(at));
        QCoreApplication::sendEvent(view(), &event);
        QMenu* menu = board()->popupMenu();
        if (!menu->isVisible())
            fail(action, QStringLiteral("the box's context menu did not open"));
        QAction* item = form.boardPage->clientActions()->item(entry);
        if (!item)
            fail(action, QStringLiteral("the context menu has no entry %1").arg(entry));
        bool triggered = false;
        const QMetaObject::Connection watch =
            QObject::connect(item, &QAction::triggered, menu, [&triggered] { triggered = true; });
        const QPoint inside = menu->actionGeometry(item).center();
        mouse(menu, QEvent::MouseButtonPress, inside);
        mouse(menu, QEvent::MouseButtonRelease, inside);
        QObject::disconnect(watch);
        if (!triggered)
            fail(action, QStringLiteral("the click on \"%1\" did not reach it").arg(item->text()));
    }

    // The program's sessions as the server lists them: every one on this
    // database but the benchmark's own.
    QList<qint64> programSessions()
    {
        QSqlQuery q(direct);
        if (!q.exec(QStringLiteral("select id from information_schema.processlist\n"
                                   "where id <> connection_id() and db = database() and command <> 'Daemon'")))
            qFatal("cannot read the process list: %s", qPrintable(q.lastError().text()));
        QList<qint64> ids;
        while (q.next())
            ids << q.value(0).toLongLong();
        return ids;
    }
};

// Once the other session holds its lock, "Atualizar", until the board's
// look-up is held up: a session of the program waits on the lock with a
// statement over the access log.
void holdUpLookup(Bench& b, const QString& action, const TableLock& lock)
{
    waitUntil(action, QStringLiteral("the other session did not get its lock"),
              [&] { return lock.state() != TableLock::Waiting; });
    if (lock.state() == TableLock::Failed)
        fail(action, QStringLiteral("LOCK TABLES acessos WRITE failed: %1").arg(lock.error()));
    b.pressRefresh();
    if (!b.board()->isRefreshing())
        fail(action, QStringLiteral("\"Atualizar\" started no refresh"));
    waitUntil(action, QStringLiteral("the board's look-up never waited on the lock"), [&] {
        if (lock.state() != TableLock::Held)
            fail(action, QStringLiteral("the lock ended before the board's look-up waited on it"));
        return valueOf(b.direct,
                       QStringLiteral("select count(*) from information_schema.processlist\n"
                                      "where id not in (connection_id(), ?) and info like '%acessos%'\n"
                                      "and state like '%lock%'"),
                       {lock.connectionId()})
                   .toInt() > 0;
    });
}

// 1. A record action while the board's look-up waits on another session's
// lock of the access log.
void recordActionLocked(Bench& b)
{
    const QString action = QStringLiteral("record_action_locked");
    b.form.pageTabs->setCurrentWidget(b.board());
    const QVector<int> boxes = b.boxes();
    if (boxes.isEmpty())
        fail(action, QStringLiteral("the board shows no box"));
    const int box = boxes.at(boxes.size() / 2);
    const QString cnpj = b.clientOf(box);
    if (cnpj.isEmpty())
        fail(action, QStringLiteral("a click on a box selected no client"));
    // The entry that changes the client's NFE flag, whichever way it stands.
    const bool exempt =
        valueOf(b.direct, QStringLiteral("select desobrigado_nfe from clientes where cnpj = ?"), {cnpj}).toInt() == 1;
    const QString entry =
        exempt ? QStringLiteral("MarcarclientecomoEMISSORDENFE1") : QStringLiteral("MarcarclientecomoNOEMISSORDENFE1");
    const int expected = exempt ? 0 : 1;

    TableLock lock(b.settings, QStringLiteral("acessos"), kLockMs);
    holdUpLookup(b, action, lock);

    const int mark = dialogsSoFar();
    bool lockedAtStart = false;
    const double stall = measure(
        action,
        [&] {
            lockedAtStart = lock.state() == TableLock::Held;
            b.menuEntry(action, box, entry);
        },
        [&] { return shownSince(mark, Dialogs::Kind::Message, QStringLiteral("PRONTO")); });
    if (!lockedAtStart)
        fail(action, QStringLiteral("the lock was over before the action started"));
    const QVariant now =
        valueOf(b.direct, QStringLiteral("select desobrigado_nfe from clientes where cnpj = ?"), {cnpj});
    if (now.isNull() || now.toInt() != expected)
        fail(action, QStringLiteral("client %1 has desobrigado_nfe %2, not %3")
                         .arg(cnpj, now.isNull() ? QStringLiteral("NULL") : now.toString())
                         .arg(expected));
    b.report(action, stall);
    // The refresh held up by the lock ends before anything else starts.
    b.waitForBoard(action);
    waitUntil(action, QStringLiteral("the other session kept its lock"),
              [&] { return lock.state() == TableLock::Released; });
}

// 2. F10 on a waiting ticket, the board showing every client.
void closeTicket(Bench& b)
{
    const QString action = QStringLiteral("f10_board_open");
    if (b.view()->boxCount() != b.clients)
        fail(action,
             QStringLiteral("the board shows %1 boxes for %2 clients").arg(b.view()->boxCount()).arg(b.clients));
    // A client on the board with one waiting ticket: the list filtered to it
    // holds that ticket alone.
    QSqlQuery pick(b.direct);
    if (!pick.exec(QStringLiteral("select t.cnpj, min(t.codigo) from tickets t join clientes c on c.cnpj = t.cnpj\n"
                                  "where t.status = 0 group by t.cnpj having count(*) = 1 order by t.cnpj limit 1")) ||
        !pick.next())
        fail(action, QStringLiteral("no client has exactly one waiting ticket"));
    const QString cnpj = pick.value(0).toString();
    const qint64 codigo = pick.value(1).toLongLong();

    TicketsPage* tickets = b.form.ticketsPage;
    b.functionKey(Qt::Key_F7);
    if (b.form.pageTabs->currentWidget() != tickets)
        fail(action, QStringLiteral("F7 did not bring the ticket page"));
    tickets->setFilterPosition(0);
    tickets->editcnpjfiltro->clear();
    type(tickets->editcnpjfiltro, cnpj);
    b.functionKey(Qt::Key_F8);
    const QAbstractItemModel* list = tickets->ticketGrid->model();
    waitUntil(action, QStringLiteral("F8 did not list the client's waiting ticket"),
              [&] { return !tickets->isLoading() && list->rowCount() == 1; });
    if (tickets->cnpjEdit->text() != cnpj)
        fail(action, QStringLiteral("the editor shows client '%1', not %2").arg(tickets->cnpjEdit->text(), cnpj));
    // What F10 asks to be filled in first.
    if (tickets->attendantEdit->text().isEmpty())
        type(tickets->attendantEdit, QStringLiteral("7"));
    if (tickets->opinionText->toPlainText().isEmpty())
        type(tickets->opinionText, QStringLiteral("Emissor atualizado e nota reenviada."));

    const double stall = measure(
        action, [&] { b.functionKey(Qt::Key_F10); }, [&] { return !tickets->isLoading() && list->rowCount() == 0; });
    const QVariant status = valueOf(b.direct, QStringLiteral("select status from tickets where codigo = ?"), {codigo});
    if (status.toInt() != 3)
        fail(action, QStringLiteral("ticket %1 has status %2, not 3").arg(codigo).arg(status.toString()));
    b.report(action, stall);
}

// 3. "Abrir" of a long statement on the console, and "Abrir" again while it runs.
void consoleReopen(Bench& b)
{
    const QString action = QStringLiteral("console_reopen");
    SqlConsolePage* console = b.form.consolePage;
    b.functionKey(Qt::Key_F2);
    if (b.form.pageTabs->currentWidget() != console)
        fail(action, QStringLiteral("F2 did not bring the console"));
    console->statementBox->setPlainText(kSleep);
    StatementWatch watch(b.settings, kSleep);
    waitUntil(action, QStringLiteral("the process list was never read"), [&] { return watch.readings() > 0; });
    const QAbstractItemModel* grid = console->resultGrid->model();
    bool pressedAgain = false;
    const double stall = measure(
        action, [&] { console->openButton->click(); },
        [&] {
            if (!pressedAgain) {
                // The second press comes once the server runs the first.
                if (watch.running()) {
                    console->openButton->click();
                    pressedAgain = true;
                }
                return false;
            }
            return watch.runsSeen() >= 2 && !watch.running() && !console->cancelButton->isVisibleTo(console) &&
                   grid->rowCount() == 1 && grid->data(grid->index(0, 0)).toString() == QStringLiteral("0");
        });
    b.report(action, stall);
}

// 4. "Executar" of an update on the console while the board is open.
void consoleExecute(Bench& b)
{
    const QString action = QStringLiteral("console_execute_board_open");
    SqlConsolePage* console = b.form.consolePage;
    // The board's rows as the activity monitor's grid shows them.
    const QAbstractItemModel* rows = b.form.monitorPage->clientGrid->model();
    const int cnpjColumn = gridColumn(rows, QStringLiteral("cnpj"));
    const int phoneColumn = gridColumn(rows, QStringLiteral("telefone"));
    if (cnpjColumn < 0 || phoneColumn < 0)
        fail(action, QStringLiteral("the board's rows have no cnpj or telefone column"));
    if (rows->rowCount() != b.clients)
        fail(action, QStringLiteral("the board's rows are %1 for %2 clients").arg(rows->rowCount()).arg(b.clients));
    const int row = rows->rowCount() / 3;
    const QString cnpj = rows->data(rows->index(row, cnpjColumn)).toString();
    // A phone no client has yet, so the rows read again show it.
    const QString phone =
        QStringLiteral("(41) 3%1").arg(QDateTime::currentMSecsSinceEpoch() % 10000000, 7, 10, QLatin1Char('0'));
    console->statementBox->setPlainText(
        QStringLiteral("update clientes set telefone = '%1'\nwhere cnpj = '%2'").arg(phone, cnpj));
    const double stall = measure(
        action, [&] { console->executeButton->click(); },
        [&] {
            return console->rowCountLabel->text().contains(QStringLiteral("Comando executado")) &&
                   rows->rowCount() > row && rows->data(rows->index(row, cnpjColumn)).toString() == cnpj &&
                   rows->data(rows->index(row, phoneColumn)).toString() == phone;
        });
    const QString stored =
        valueOf(b.direct, QStringLiteral("select telefone from clientes where cnpj = ?"), {cnpj}).toString();
    if (stored != phone)
        fail(action, QStringLiteral("client %1 has phone '%2', not '%3'").arg(cnpj, stored, phone));
    b.report(action, stall);
}

// 5. "Somente NFE/NFCE" ticked.
void nfeFilter(Bench& b)
{
    const QString action = QStringLiteral("nfe_filter");
    b.functionKey(Qt::Key_F4);
    if (b.form.pageTabs->currentWidget() != b.board())
        fail(action, QStringLiteral("F4 did not bring the board"));
    if (b.board()->controls.nfeOnlyBox->isChecked())
        fail(action, QStringLiteral("\"Somente NFE/NFCE\" is ticked already"));
    // A client with no flag yet counts as one that emits both.
    const int expected = valueOf(b.direct, QStringLiteral("select count(*) from clientes\n"
                                                          "where coalesce(desobrigado_nfe, 0) <> 1\n"
                                                          "or coalesce(desobrigado_nfce, 0) <> 1"))
                             .toInt();
    if (expected == b.view()->boxCount())
        fail(action, QStringLiteral("no client is exempt from both NFE and NFCE: the filter would show every box"));
    int finished = 0;
    const QMetaObject::Connection watch =
        QObject::connect(b.board(), qOverload<>(&BoardPage::refreshFinished), b.board(), [&finished] { ++finished; });
    const double stall = measure(
        action,
        [&] {
            Dialogs::queueAnswer(true, QString::number(ClientEvaluator::kDefaultMinimumVersion));
            b.board()->controls.nfeOnlyBox->click();
            // Where ticking does not refresh the board by itself, "Atualizar" (F6) does.
            if (!b.board()->isRefreshing())
                b.functionKey(Qt::Key_F6);
        },
        [&] { return finished > 0 && !b.board()->isRefreshing(); });
    QObject::disconnect(watch);
    if (b.view()->boxCount() != expected)
        fail(action, QStringLiteral("the board shows %1 boxes, %2 clients emit NFE or NFCE")
                         .arg(b.view()->boxCount())
                         .arg(expected));
    b.report(action, stall);
}

// 6. The detail panel after the server has killed the program's sessions.
void detailAfterLostConnection(Bench& b)
{
    const QString action = QStringLiteral("detail_after_lost_connection");
    DetailView* detail = b.board()->detailView();
    const QVector<int> boxes = b.boxes();
    if (boxes.size() < 2)
        fail(action, QStringLiteral("the board shows fewer than two boxes"));
    const int box = boxes.at(boxes.size() / 3);
    const QString cnpj = b.clientOf(box);
    if (cnpj.isEmpty() || cnpj == detail->cnpj())
        fail(action, QStringLiteral("no box with a client other than the panel's"));
    const QString name =
        valueOf(b.direct, QStringLiteral("select nomefantasia from clientes where cnpj = ?"), {cnpj}).toString();

    // The server ends every session of the program, as after a restart of its own.
    const QList<qint64> sessions = b.programSessions();
    if (sessions.isEmpty())
        fail(action, QStringLiteral("the program holds no session on the server"));
    for (const qint64 id : sessions) {
        QSqlQuery kill(b.direct);
        kill.exec(QStringLiteral("kill connection %1").arg(id));
    }
    waitUntil(action, QStringLiteral("the program's sessions outlived KILL"), [&] {
        const QList<qint64> left = b.programSessions();
        return std::none_of(sessions.begin(), sessions.end(), [&](qint64 id) { return left.contains(id); });
    });

    const double stall = measure(
        action, [&] { doubleClickAt(b.view(), b.centreOf(box)); }, [&] { return detail->cnpj() == cnpj; });
    if (detail->nomeFantasia() != name)
        fail(action,
             QStringLiteral("the panel names '%1' for %2, the database '%3'").arg(detail->nomeFantasia(), cnpj, name));
    b.report(action, stall);
}

// 7. "1 - Mostrar Acessos" while a board refresh is queued.
void accessLogRefreshQueued(Bench& b)
{
    const QString action = QStringLiteral("access_log_refresh_queued");
    AccessLogPage* log = b.form.accessLogPage;
    log->radiocliEspecifico->setChecked(true);
    // A client on the board with accesses in the window's range of dates.
    const QVector<int> boxes = b.boxes();
    int box = -1;
    QString cnpj;
    int expected = 0;
    for (int i = 0; i < boxes.size() && i < 200 && expected == 0; ++i) {
        box = boxes.at((boxes.size() / 4 + i) % boxes.size());
        cnpj = b.clientOf(box);
        expected =
            valueOf(b.direct, QStringLiteral("select count(*) from acessos where cnpj = ? and data between ? and ?"),
                    {cnpj, log->fromDateEdit->date(), log->untilDateEdit->date()})
                .toInt();
    }
    if (expected == 0)
        fail(action, QStringLiteral("no client on the board has accesses in the access log's dates"));

    b.pressRefresh();
    if (!b.board()->isRefreshing())
        fail(action, QStringLiteral("\"Atualizar\" started no refresh"));
    const int mark = dialogsSoFar();
    bool queuedAtStart = false;
    const QAbstractItemModel* listed = log->accessGrid->model();
    const double stall = measure(
        action,
        [&] {
            queuedAtStart = b.board()->isRefreshing();
            b.menuEntry(action, box, QStringLiteral("MostrarAcessos1"));
        },
        [&] { return shownSince(mark, Dialogs::Kind::Window, AccessLogPage::kCaption) && !log->isLoading(); });
    if (!queuedAtStart)
        fail(action, QStringLiteral("the board's refresh was over before the access log was asked for"));
    if (listed->rowCount() != expected)
        fail(action, QStringLiteral("the access log lists %1 accesses of %2, the database has %3")
                         .arg(listed->rowCount())
                         .arg(cnpj)
                         .arg(expected));
    b.report(action, stall);
    b.waitForBoard(action);
}
} // namespace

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

    QObject::connect(ErrorRecovery::instance(), &ErrorRecovery::reported,
                     [](const QString& text) { reportedErrors() << text; });
    BenchWindow window(config);
    MainWindow& form = window.form();
    window.open(form.boardPage, program.password());
    window.unlock();
    // No refresh of the timer's own in the middle of an action; the version
    // check on, so that the look-up reads the access log.
    form.boardPage->controls.autoRefreshBox->setChecked(false);
    form.boardPage->controls.versionCheckBox->setChecked(true);
    QCoreApplication::processEvents();

    Bench bench{form, direct, config.database(), clients, out};
    const QString opening = QStringLiteral("opening");
    bench.pressRefresh();
    bench.waitForBoard(opening);
    if (bench.view()->boxCount() != clients)
        fail(opening,
             QStringLiteral("the board shows %1 boxes for %2 clients").arg(bench.view()->boxCount()).arg(clients));

    recordActionLocked(bench);
    closeTicket(bench);
    consoleReopen(bench);
    consoleExecute(bench);
    nfeFilter(bench);
    detailAfterLostConnection(bench);
    accessLogRefreshQueued(bench);
    return 0;
}
