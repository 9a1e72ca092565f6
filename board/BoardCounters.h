#pragma once

// The five counts of a refresh, and the waiting count as it stood when the
// refresh began (or at the last acknowledgement of the alert).
struct BoardCounters {
    int ok = 0;
    int balanceDue = 0;
    int toUnload = 0;
    int movementDue = 0;
    int waiting = 0;
    int previousWaiting = 0;

    void startRefresh()
    {
        previousWaiting = waiting;
        ok = balanceDue = toUnload = movementDue = waiting = 0;
    }
    // The five counts of another refresh; the previous waiting count stays.
    void setCounts(const BoardCounters& counts)
    {
        ok = counts.ok;
        balanceDue = counts.balanceDue;
        toUnload = counts.toUnload;
        movementDue = counts.movementDue;
        waiting = counts.waiting;
    }
    void acknowledge() { previousWaiting = waiting; }
    bool alertDue() const { return waiting > previousWaiting; }
};
