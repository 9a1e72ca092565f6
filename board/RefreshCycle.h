#pragma once

#include "BoardRefresh.h"
#include "RefreshSchedule.h"
#include "ReplicaStatus.h"

#include <QDateTime>
#include <QObject>
#include <functional>
#include <memory>

class CentralData;
class QTimer;

// The board's refresh from its start to its end: the automatic refresh's
// timer ("Timer1": every two minutes from a random first point, sooner
// after a failure), the reading on the reader's session (BoardRefresh), its
// cancel, and the schedule the title band reports. The page places the boxes
// of what was read and then says so (succeeded, end).
class RefreshCycle : public QObject {
    Q_OBJECT
public:
    RefreshCycle(CentralData* data, QObject* parent);

    // The clock of the schedule (tests set their own).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    QTimer* timer() const { return m_timer; }
    const RefreshSchedule& schedule() const { return m_schedule; }
    // Where the last refresh read its clients: the replica and its delay, or the central server in its place.
    const ReplicaStatus& replica() const { return m_replica; }

    // Whether a refresh reads or its boxes are being placed.
    bool isRefreshing() const { return m_refreshing; }
    // Starts a refresh with the options `prepare` makes (it may ask, or
    // refuse by throwing). A refresh asked for while one runs (a timer tick,
    // a key) is skipped, not queued.
    void start(const std::function<BoardRefresh::Options()>& prepare);
    // Stops the running refresh's reading.
    void cancel();
    // The boxes are placed: the board is current.
    void succeeded();
    // The refresh is over, whichever way: the timer runs again.
    void end();

    // Starts the refresh timer at a random point of its interval.
    void startTimer();
    // The timer fired: it repeats what it waits for now (after its random
    // first delay or a retry's, the interval again unless a retry is due).
    void noteTick();
    // What the title line says of the refresh: the last good one, the
    // seconds to the next, the replica's state.
    QString statusText(bool automaticTicked) const;

signals:
    // The reading has begun: its cancel controls show.
    void started();
    // What was read, worked out: the page places its boxes.
    void computed(const std::shared_ptr<const BoardRefresh::Result>& result);
    // The refresh failed; the next try comes after this delay.
    void failed(int nextDelayMs);
    void cancelled();
    // Whether the boxes are current has changed.
    void freshnessChanged();
    // The refresh has ended: its boxes are placed, or it failed or was cancelled.
    void ended();

private:
    void readingFinished(const BoardRefresh::Outcome& outcome);
    void arm(int delayMs);

    BoardRefresh* m_refresh;
    QTimer* m_timer;
    std::function<QDateTime()> m_clock;
    RefreshSchedule m_schedule;
    ReplicaStatus m_replica;
    bool m_refreshing = false;
    bool m_placing = false; // the page places the boxes of the running refresh
    int m_id = 0;           // the running refresh's
};
