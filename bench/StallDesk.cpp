/*
 * Works the monitor's window with made-up clicks and keys and looks at the server through a second
 * session. A box is named by its index among the view's items: boxes() gives the indices that
 * centreOf, clientOf and menuEntry take, and an index may mean another client once the board is
 * filled again. Waits keep the window's event loop turning, and a wait, menu click or query that
 * fails ends the program.
 */
#include "StallDesk.h"

#include "BoardPage.h"
#include "BoardView.h"
#include "ClientActions.h"
#include "ClientEvaluator.h"
#include "Dialogs.h"
#include "Hand.h"
#include "MainWindow.h"
#include "StallProbe.h"
#include "StallReport.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTimer>

BoardPage* StallDesk::board() const
{
    return form.boardPage;
}

BoardView* StallDesk::view() const
{
    return form.boardPage->boardView();
}

void StallDesk::waitUntil(const QString& action, const QString& what, const std::function<bool()>& ready, int timeoutMs)
{
    // WaitForMoreEvents sleeps until something arrives; this tick wakes the loop every 10 ms, so
    // that `ready` and the time-out are still asked on an idle window.
    QTimer tick;
    tick.start(10);
    QElapsedTimer clock;
    clock.start();
    while (!ready()) {
        if (clock.elapsed() > timeoutMs)
            StallReport::fail(action, what);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

double StallDesk::measure(const QString& action, const std::function<void()>& start, const std::function<bool()>& done)
{
    // The wait is runAndWait's; a result that does not show ends the program
    // here first, saying which action it was.
    QElapsedTimer clock;
    clock.start();
    const Waited waited = runAndWait(start, [&] {
        // Asked before done(), with the clock already running during `start`: a start that blocks
        // for 181 s fails here even if its result is then on the page.
        if (clock.elapsed() > kTimeoutMs)
            StallReport::fail(action,
                              QStringLiteral("its result was not on the page after %1 s").arg(kTimeoutMs / 1000));
        return done();
    });
    return waited.stallMs;
}

QVariant StallDesk::valueOf(const QString& sql, const QVariantList& binds)
{
    QSqlQuery q(direct);
    q.prepare(sql);
    for (const QVariant& bind : binds)
        q.addBindValue(bind);
    if (!q.exec())
        qFatal("%s failed: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return q.next() ? q.value(0) : QVariant();
}

void StallDesk::functionKey(int code)
{
    Hand::key(form.pageTabs->currentWidget(), code);
}

QVector<int> StallDesk::boxes() const
{
    QVector<int> found;
    for (int i = 0; i < view()->count(); ++i) {
        // The indices stay those of the view: header, box, box, header, box gives 1, 2, 4.
        if (!view()->item(i).header)
            found << i;
    }
    return found;
}

QPoint StallDesk::centreOf(int box) const
{
    return view()->item(box).rect.center();
}

QString StallDesk::clientOf(int box)
{
    Hand::clickAt(view(), centreOf(box));
    return board()->selectedCnpj();
}

void StallDesk::pressRefresh()
{
    // Queued before the click, since the prompt may open inside click() and needs its answer
    // ready.
    Dialogs::queueAnswer(true, QString::number(ClientEvaluator::kDefaultMinimumVersion));
    board()->controls.refreshButton->click();
}

void StallDesk::waitForBoard(const QString& action)
{
    waitUntil(action, QStringLiteral("the board's refresh did not end"), [&] { return !board()->isRefreshing(); });
}

void StallDesk::menuEntry(const QString& action, int box, const QString& entry)
{
    const QPoint at = centreOf(box);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view()->mapToGlobal(at));
    QCoreApplication::sendEvent(view(), &event);
    QMenu* menu = board()->popupMenu();
    if (!menu->isVisible())
        StallReport::fail(action, QStringLiteral("the box's context menu did not open"));
    QAction* item = form.boardPage->clientActions()->item(entry);
    if (!item)
        StallReport::fail(action, QStringLiteral("the context menu has no entry %1").arg(entry));
    // The flag lives on this stack frame, so the connection is cut before returning; a click on a
    // disabled entry leaves it false.
    bool triggered = false;
    const QMetaObject::Connection watch =
        QObject::connect(item, &QAction::triggered, menu, [&triggered] { triggered = true; });
    const QPoint inside = menu->actionGeometry(item).center();
    Hand::mouse(menu, QEvent::MouseButtonPress, inside);
    Hand::mouse(menu, QEvent::MouseButtonRelease, inside);
    QObject::disconnect(watch);
    if (!triggered)
        StallReport::fail(action, QStringLiteral("the click on \"%1\" did not reach it").arg(item->text()));
}

QList<qint64> StallDesk::programSessions()
{
    QSqlQuery q(direct);
    // Leaves out this session, so that ending the listed ids spares the benchmark's own
    // connection, and the server's daemon threads, such as the event scheduler.
    if (!q.exec(QStringLiteral("select id from information_schema.processlist\n"
                               "where id <> connection_id() and db = database() and command <> 'Daemon'")))
        qFatal("cannot read the process list: %s", qPrintable(q.lastError().text()));
    QList<qint64> ids;
    while (q.next())
        ids << q.value(0).toLongLong();
    return ids;
}
