/*
 * Draws numbers, times and phone texts from one seeded generator, so a call that draws, even a
 * chance() that comes out false, shifts what later calls get.
 */
#include "SeedRandom.h"

SeedRandom::SeedRandom(quint32 seed)
    : m_rng(seed)
{
}

int SeedRandom::between(int low, int high)
{
    return low + int(m_rng.bounded(quint32(high - low + 1)));
}

bool SeedRandom::chance(double probability)
{
    return m_rng.generateDouble() < probability;
}

double SeedRandom::fraction()
{
    return m_rng.generateDouble();
}

QTime SeedRandom::timeOfDay(int fromHour, int toHour)
{
    // The upper bound is one second short of toHour: 7 and 19 give 07:00:00 to 18:59:59.
    return QTime(0, 0).addSecs(between(fromHour * 3600, toHour * 3600 - 1));
}

QString SeedRandom::phone(int ddd)
{
    if (chance(0.2))
        return QStringLiteral("(%1) 9%2-%3")
            .arg(ddd)
            .arg(between(6000, 9999))
            .arg(between(0, 9999), 4, 10, QLatin1Char('0'));
    return QStringLiteral("(%1) %2-%3")
        .arg(ddd)
        .arg(between(2000, 3999))
        .arg(between(0, 9999), 4, 10, QLatin1Char('0'));
}
