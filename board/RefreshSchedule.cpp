/*
 * Holds the times and the failure count from which the next delay and the status text are worked
 * out. It has no timer and reads no clock; callers pass the time in. succeeded() and failed()
 * change the count, which decides both staleness and nextDelayMs(), while armed() records the due
 * time that secondsLeft() counts down to. The timer's owner must therefore call armed() at each
 * start, or the countdown shown is wrong.
 */
#include "RefreshSchedule.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QStringList>
#include <array>

namespace {
QString tr(const char* text)
{
    return QCoreApplication::translate("RefreshSchedule", text);
}

QString hourMinute(const QDateTime& at)
{
    return at.time().toString(QStringLiteral("HH:mm"));
}
} // namespace

int RefreshSchedule::firstDelayMs(int intervalMs, QRandomGenerator& random)
{
    return intervalMs > 1 ? static_cast<int>(random.bounded(intervalMs)) : 0;
}

int RefreshSchedule::retryDelayMs(int failuresInRow, int intervalMs)
{
    static constexpr std::array<int, 3> kRetries{15000, 30000, 60000};
    // No failure at all lands here too, so nextDelayMs() can pass its count as it is. Two failures
    // read index 1, 30000 ms; a fourth gives 120000 again.
    if (failuresInRow < 1 || failuresInRow > static_cast<int>(kRetries.size()))
        return intervalMs;
    return qMin(kRetries[failuresInRow - 1], intervalMs);
}

void RefreshSchedule::succeeded(const QDateTime& at)
{
    m_lastSuccess = at;
    m_failingSince = {};
    m_failuresInRow = 0;
}

void RefreshSchedule::failed(const QDateTime& at)
{
    // Later failures in the row leave the time alone, so the text keeps saying when the trouble
    // began.
    if (m_failuresInRow++ == 0)
        m_failingSince = at;
}

void RefreshSchedule::armed(const QDateTime& at, int delayMs)
{
    m_nextDue = at.addMSecs(delayMs);
}

int RefreshSchedule::nextDelayMs() const
{
    return retryDelayMs(m_failuresInRow, kIntervalMs);
}

int RefreshSchedule::secondsLeft(const QDateTime& now) const
{
    if (!m_nextDue.isValid())
        return -1;
    const qint64 ms = qMax<qint64>(0, now.msecsTo(m_nextDue));
    // Adding 999 rounds up: 14200 ms left gives 15 and 1 ms gives 1, while an overdue tick was
    // already held at 0.
    return static_cast<int>((ms + 999) / 1000);
}

QString RefreshSchedule::staleText() const
{
    if (!isStale())
        return {};
    const QString data =
        m_lastSuccess.isValid() ? tr("dados de %1").arg(hourMinute(m_lastSuccess)) : tr("nenhum dado carregado");
    return tr("Sem atualização desde %1 — %2").arg(hourMinute(m_failingSince), data);
}

QString RefreshSchedule::statusText(const QDateTime& now, bool automatic, bool refreshing,
                                    const QString& dataNote) const
{
    QStringList parts;
    if (isStale())
        parts << staleText();
    else if (m_lastSuccess.isValid())
        parts << (tr("Atualizado às %1").arg(m_lastSuccess.time().toString(QStringLiteral("HH:mm:ss"))) +
                  (dataNote.isEmpty() ? QString() : QLatin1Char(' ') + dataNote));
    if (refreshing) {
        parts << tr("Atualizando...");
    } else if (automatic) {
        const int seconds = secondsLeft(now);
        if (seconds >= 0)
            parts << (isStale() ? tr("Nova tentativa em %1 s") : tr("Próxima em %1 s")).arg(seconds);
    }
    return parts.isEmpty() ? QString() : QStringLiteral(" - ") + parts.join(QStringLiteral(" - "));
}
