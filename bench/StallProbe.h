#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <functional>

// How long the window's thread goes without handling events. A timer on that
// thread ticks every 10 ms while the probe runs; the probe keeps the longest
// gap between two ticks, counting the stretch from start() to the first tick
// and from the last tick to stop(). A thread that is never held up shows about
// the timer's interval; one held up by a statement shows the statement's time.
// Create, start and stop it on the window's thread.
class StallProbe {
public:
    explicit StallProbe(int intervalMs = 10);

    void start();
    void stop();
    bool isRunning() const { return m_timer.isActive(); }
    // The longest gap seen, in milliseconds.
    double worstGapMs() const { return double(m_worstNs) / 1e6; }

private:
    void mark();

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastNs = 0;
    qint64 m_worstNs = 0;
};

// What runAndWait measured: milliseconds from the start until the operation was
// done (and finished off), and the longest stall of the window's thread in them.
struct Waited {
    double ms = 0;
    double stallMs = 0;
};

// Starts an operation on the window's thread and then runs that thread's event
// loop until `done` answers true; `finish`, when given, runs last inside the
// measured time (a repaint, say). A stall probe runs throughout.
//
// An operation that does its work inside the call that starts it (as most do
// today) is done when that call returns: set a flag at the end of `start` and
// let `done` answer it. One that works elsewhere and reports its end is done
// when it reports it: set the flag from its signal instead, and `done` stays.
// Ends the program when the operation is not done within `timeoutMs`.
Waited runAndWait(const std::function<void()>& start, const std::function<bool()>& done,
                  const std::function<void()>& finish = {}, int timeoutMs = 30 * 60 * 1000);
