#pragma once

#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QTime>

// The one random sequence the whole demo data set draws from, in a fixed order: the same seed gives the
// same rows only while each draw stays where it is.
class SeedRandom {
public:
    explicit SeedRandom(quint32 seed);

    // A whole number from low to high, both included.
    int between(int low, int high);
    bool chance(double probability);
    // A number from 0 up to (not including) 1.
    double fraction();
    template <typename T> const T& pick(const QList<T>& items) { return items[m_rng.bounded(quint32(items.size()))]; }
    // A time of day from fromHour:00:00 up to (not including) toHour:00:00.
    QTime timeOfDay(int fromHour, int toHour);
    // A phone number of the area code: "(11) 3456-7890", or a mobile one, "(11) 96543-2109".
    QString phone(int ddd);

private:
    QRandomGenerator m_rng;
};
