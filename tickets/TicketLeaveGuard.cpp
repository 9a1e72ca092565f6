/*
 * Holds back clicks and movement keys on the ticket list while the current ticket has unsaved
 * changes. The event filter swallows such an event, turns it into a function that makes the same
 * move later, and gives that to the store to run after a successful save. Other events pass
 * through untouched.
 */
#include "TicketLeaveGuard.h"

#include "TicketStore.h"

#include "DbGrid.h"
#include "ErrorRecovery.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPersistentModelIndex>
#include <QPointer>
#include <algorithm>
#include <iterator>

TicketLeaveGuard::TicketLeaveGuard(DbGrid* grid, TicketStore* store, QWidget* page)
    : QObject(page)
    , m_grid(grid)
    , m_store(store)
    , m_page(page)
{
    // Key presses arrive at the grid itself, mouse events at its viewport, so both need the
    // filter.
    m_grid->installEventFilter(this);
    m_grid->viewport()->installEventFilter(this);
}

bool TicketLeaveGuard::eventFilter(QObject* watched, QEvent* event)
{
    // The release of a press that was held back goes with it.
    if (event->type() == QEvent::MouseButtonRelease && watched == m_grid->viewport() && m_pressRefused) {
        // Cleared here so that only one release is swallowed for a refused press.
        m_pressRefused = false;
        return true;
    }
    if (!leavesTicket(watched, event) || !m_store->hasUnsavedChanges())
        return QObject::eventFilter(watched, event);
    // The list stays on the ticket while its edit is stored; the move
    // then happens as asked. A refusal keeps it there, typed.
    m_pressRefused = event->type() != QEvent::KeyPress;
    // Built now because the event is not valid after this call returns, while the store may finish
    // later.
    const std::function<void()> move = moveOf(event);
    ErrorRecovery::guard(m_page, [this, move] { m_store->storeUnsavedChanges(move); });
    return true;
}

bool TicketLeaveGuard::leavesTicket(QObject* watched, QEvent* event) const
{
    // A press anywhere in the viewport counts, even on the current row or below the last one.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
        return watched == m_grid->viewport();
    if (event->type() != QEvent::KeyPress || watched != m_grid)
        return false;
    static constexpr int kMovingKeys[] = {Qt::Key_Up,       Qt::Key_Down, Qt::Key_PageUp,
                                          Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End};
    const int key = static_cast<QKeyEvent*>(event)->key();
    return std::find(std::begin(kMovingKeys), std::end(kMovingKeys), key) != std::end(kMovingKeys);
}

std::function<void()> TicketLeaveGuard::moveOf(QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The posted key passes through eventFilter again, and goes on to the grid if nothing is
        // unsaved by then.
        return [grid = QPointer<QWidget>(m_grid), k = key->key(), modifiers = key->modifiers()] {
            if (grid)
                QCoreApplication::postEvent(grid, new QKeyEvent(QEvent::KeyPress, k, modifiers));
        };
    }
    const QModelIndex target = m_grid->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
    // The persistent index follows its row if the model inserts or removes others meanwhile. If
    // the row is gone, or the click hit no cell, it is invalid and the list stays put.
    return [this, target = QPersistentModelIndex(target)] {
        if (target.isValid())
            m_grid->setCurrentIndex(target);
    };
}
