#pragma once

#include <QObject>
#include <functional>

class DbGrid;
class QEvent;
class QWidget;
class TicketStore;

// Leaving the current ticket of the list (a click on another row, a key that
// moves the current row) stores what was typed into it first: the list stays
// on the ticket while its edit is stored, and the move then happens as asked;
// when the store is refused the list stays on the ticket, typed.
class TicketLeaveGuard : public QObject {
    Q_OBJECT
public:
    // Watches the grid and its viewport; page: whose error line reports a
    // store that failed, and the guard's owner.
    TicketLeaveGuard(DbGrid* grid, TicketStore* store, QWidget* page);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether the event moves the list off its current ticket.
    bool leavesTicket(QObject* watched, QEvent* event) const;
    // The move the event asked for, to be made once the ticket is stored.
    std::function<void()> moveOf(QEvent* event);

    DbGrid* m_grid;
    TicketStore* m_store;
    QWidget* m_page;
    bool m_pressRefused = false;
};
