#pragma once

#include <QDateTime>
#include <QString>

class QRandomGenerator;

// When the board refreshes by itself, and what its title line says about it:
// the time of the last good refresh, the seconds to the next one, and, after
// a failed refresh, since when the board is stale and how soon it tries again.
class RefreshSchedule {
public:
    static constexpr int kIntervalMs = 120000;

    // The first tick after start falls at a random point of the interval, so
    // that monitors started together do not refresh together from then on:
    // from 0 to the interval less a millisecond (0 for an interval of 1 or less).
    static int firstDelayMs(int intervalMs, QRandomGenerator& random);
    // After the first, second and third failure in a row: 15, 30 and 60
    // seconds (never more than the interval); from the fourth on, the interval.
    static int retryDelayMs(int failuresInRow, int intervalMs);

    void succeeded(const QDateTime& at);
    void failed(const QDateTime& at);
    // The refresh timer was started to fire this many milliseconds from this time.
    void armed(const QDateTime& at, int delayMs);
    void disarmed() { m_nextDue = {}; }

    // What the timer waits for now: the interval, or the retry's delay.
    int nextDelayMs() const;
    bool isStale() const { return m_failuresInRow > 0; }
    int failuresInRow() const { return m_failuresInRow; }
    QDateTime lastSuccess() const { return m_lastSuccess; }
    QDateTime failingSince() const { return m_failingSince; }
    // Whole seconds to the next tick, rounded up; -1 when none is due.
    int secondsLeft(const QDateTime& now) const;

    // "Sem atualização desde 14:02 — dados de 14:00"; empty while not stale.
    QString staleText() const;
    // What follows the clock on the title line, beginning with " - "; empty
    // before the first refresh with the automatic refresh off.
    // `dataNote` follows the time of the last success (the replica's delay).
    QString statusText(const QDateTime& now, bool automatic, bool refreshing, const QString& dataNote = {}) const;

private:
    QDateTime m_lastSuccess;
    QDateTime m_failingSince;
    QDateTime m_nextDue;
    int m_failuresInRow = 0;
};
