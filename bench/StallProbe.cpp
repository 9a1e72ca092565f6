/*
 * Times the gaps between ticks of a timer on the calling thread and keeps the longest; runAndWait
 * puts such a probe around an operation and the event loop that waits for it.
 */
#include "StallProbe.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>

StallProbe::StallProbe(int intervalMs)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(intervalMs);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { mark(); });
}

void StallProbe::start()
{
    m_worstNs = 0;
    m_clock.start();
    m_lastNs = 0;
    m_timer.start();
}

void StallProbe::stop()
{
    // Without this, a second stop() would count the idle time since the first as a stall.
    if (!m_timer.isActive())
        return;
    mark();
    m_timer.stop();
}

void StallProbe::mark()
{
    const qint64 now = m_clock.nsecsElapsed();
    // Ticks at 10, 20 and 5020 ms leave 5000 ms here.
    m_worstNs = std::max(m_worstNs, now - m_lastNs);
    m_lastNs = now;
}

Waited runAndWait(const std::function<void()>& start, const std::function<bool()>& done,
                  const std::function<void()>& finish, int timeoutMs)
{
    StallProbe probe;
    QElapsedTimer clock;
    probe.start();
    clock.start();
    start();
    // The probe's own ticks wake the loop at least every interval, so `done`
    // is asked again soon after anything changes.
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            qFatal("the operation was not done after %d ms", timeoutMs);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // Runs before the probe stops, so a slow repaint counts in both figures.
    if (finish)
        finish();
    Waited waited;
    waited.ms = double(clock.nsecsElapsed()) / 1e6;
    probe.stop();
    waited.stallMs = probe.worstGapMs();
    return waited;
}
