/*
 * Runs one board refresh at a time and keeps the timer and the schedule in step with its outcome.
 * start() hands the options to BoardRefresh, whose result is passed on through computed(). Whoever
 * places the boxes must then call end(), with succeeded() first if it went well, or m_refreshing
 * stays set and later starts are skipped. A failed or cancelled reading is ended by
 * readingFinished(). m_id ties signals to the running refresh, so a result with another id is
 * ignored.
 */
#include "RefreshCycle.h"

#include "DbError.h"
#include "ErrorRecovery.h"

#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTimer>

RefreshCycle::RefreshCycle(CentralData* data, QObject* parent)
    : QObject(parent)
    , m_refresh(new BoardRefresh(data, this))
    , m_timer(new QTimer(this))
    , m_clock([] { return QDateTime::currentDateTime(); })
{
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setInterval(RefreshSchedule::kIntervalMs);
    connect(m_refresh, &BoardRefresh::computed, this, [this](const std::shared_ptr<const BoardRefresh::Result>& r) {
        if (r->id != m_id)
            return;
        m_replica = r->replica;
        // From here the receiver's end() closes the refresh; a finished signal arriving meanwhile
        // must not, as boxes may still be going up.
        m_placing = true;
        ErrorRecovery::guard(this, [&] { emit computed(r); });
    });
    connect(m_refresh, &BoardRefresh::finished, this, [this](const BoardRefresh::Outcome& outcome) {
        ErrorRecovery::guard(this, [&] { readingFinished(outcome); });
    });
}

void RefreshCycle::start(const std::function<BoardRefresh::Options()>& prepare)
{
    // end() clears m_refreshing without asking the reader, so the reader is asked here as well.
    if (m_refreshing || m_refresh->isReading())
        return;
    m_refreshing = true;
    // If prepare() throws, the flag drops back to false; otherwise no refresh could ever start
    // again.
    auto notRunning = qScopeGuard([this] { m_refreshing = false; });
    const BoardRefresh::Options options = prepare();
    emit started();
    m_id = m_refresh->start(options);
    notRunning.dismiss();
}

void RefreshCycle::cancel()
{
    if (m_refreshing)
        m_refresh->cancel();
}

void RefreshCycle::readingFinished(const BoardRefresh::Outcome& outcome)
{
    // A refresh whose boxes are placed reports only its writing's failure.
    if (outcome.id != m_id || !m_refreshing || m_placing) {
        if (!outcome.ok && !outcome.cancelled)
            throw DbError(outcome.error, outcome.errorCode);
        return;
    }
    // end() runs on the return and on the throw alike, after failed() has counted the failure, so
    // a first one arms the timer with 15000 ms. The guard's destructor is noexcept: a slot of
    // ended() must not let an exception out.
    auto over = qScopeGuard([this] { end(); });
    if (outcome.cancelled) {
        emit cancelled();
        return;
    }
    // The timer is armed for the retry once the refresh has ended (and the
    // error recovery switches it back on): the automatic refresh is what counts.
    m_schedule.failed(m_clock());
    emit freshnessChanged();
    emit failed(m_schedule.nextDelayMs());
    throw DbError(outcome.error, outcome.errorCode);
}

void RefreshCycle::succeeded()
{
    m_schedule.succeeded(m_clock());
    emit freshnessChanged();
}

void RefreshCycle::end()
{
    m_placing = false;
    m_refreshing = false;
    arm(m_schedule.nextDelayMs());
    emit ended();
}

void RefreshCycle::startTimer()
{
    arm(RefreshSchedule::firstDelayMs(RefreshSchedule::kIntervalMs, *QRandomGenerator::global()));
}

void RefreshCycle::arm(int delayMs)
{
    m_timer->setInterval(delayMs);
    m_timer->start();
    m_schedule.armed(m_clock(), delayMs);
}

void RefreshCycle::noteTick()
{
    if (!m_timer->isActive())
        return;
    // After a random first delay of, say, 47000 ms the repeating timer changes to 120000 ms here.
    // setInterval restarts a running timer, so an unchanged interval is left alone.
    if (m_timer->interval() != m_schedule.nextDelayMs())
        m_timer->setInterval(m_schedule.nextDelayMs());
    m_schedule.armed(m_clock(), m_timer->interval());
}

QString RefreshCycle::statusText(bool automaticTicked) const
{
    const bool automatic = automaticTicked && m_timer->isActive();
    QString text = m_schedule.statusText(m_clock(), automatic, m_refreshing, m_replica.delayNote());
    if (const QString fallback = m_replica.fallbackNote(); !fallback.isEmpty())
        text += QStringLiteral(" - ") + fallback;
    return text;
}
