#pragma once

#include "Connection.h"

#include <QList>
#include <QPoint>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>

class BoardPage;
class BoardView;
class MainWindow;

// Where the stall benchmark works: the monitor's window, and a session of the
// benchmark's own on the same database; how it finds its way on the window
// (the board's boxes, a box's menu) and waits on it.
struct StallDesk {
    // How long an action's result, or a step before it, may take to show.
    static constexpr int kTimeoutMs = 3 * 60 * 1000;

    MainWindow& form;
    QSqlDatabase& direct;
    Connection::Settings settings;
    int clients;

    BoardPage* board() const;
    BoardView* view() const;

    // Runs the window's event loop until `ready` answers true; ends the program
    // with `what` after the time-out.
    static void waitUntil(const QString& action, const QString& what, const std::function<bool()>& ready,
                          int timeoutMs = kTimeoutMs);
    // The window thread's longest stall from `start` until `done` answers true
    // (asked again at least every 10 ms, with the window's events handled in
    // between); ends the program when the result does not show in time.
    static double measure(const QString& action, const std::function<void()>& start, const std::function<bool()>& done);

    // The first value of a statement's first row on the benchmark's own
    // session; an invalid value when there is no row.
    QVariant valueOf(const QString& sql, const QVariantList& binds = {});

    // A function key pressed in the window.
    void functionKey(int code);
    // The board's boxes (not its city headers), in the board's order.
    QVector<int> boxes() const;
    QPoint centreOf(int box) const;
    // A click on a box; the client the status bar then names.
    QString clientOf(int box);
    // "Atualizar", the minimum version prompt answered with its default.
    void pressRefresh();
    void waitForBoard(const QString& action);
    // A right click on the box and a click on the menu entry named so.
    void menuEntry(const QString& action, int box, const QString& entry);
    // The program's sessions as the server lists them: every one on this
    // database but the benchmark's own.
    QList<qint64> programSessions();
};
