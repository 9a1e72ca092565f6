// The random first tick of the automatic refresh: always inside the interval,
// and spread evenly over it.
#include "RefreshSchedule.h"

#include <QRandomGenerator>
#include <QtTest>

class TestRefreshSchedule : public QObject {
    Q_OBJECT
private slots:
    void firstDelayWithinInterval_data();
    void firstDelayWithinInterval();
    void spreadOverInterval_data();
    void spreadOverInterval();
};

void TestRefreshSchedule::firstDelayWithinInterval_data()
{
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("lowest");
    QTest::addColumn<int>("highest");
    QTest::newRow("two minutes") << 120000 << 0 << 119999;
    QTest::newRow("one second") << 1000 << 0 << 999;
    QTest::newRow("two milliseconds") << 2 << 0 << 1;
    QTest::newRow("no interval") << 0 << 0 << 0;
}

void TestRefreshSchedule::firstDelayWithinInterval()
{
    QFETCH(int, interval);
    QFETCH(int, lowest);
    QFETCH(int, highest);
    QRandomGenerator random(2020);
    int least = std::numeric_limits<int>::max();
    int most = std::numeric_limits<int>::min();
    for (int i = 0; i < 20000; ++i) {
        const int delay = RefreshSchedule::firstDelayMs(interval, random);
        least = std::min(least, delay);
        most = std::max(most, delay);
    }
    // Never outside the interval, and both of its ends are reached (within a
    // hundredth of it).
    QVERIFY2(least >= lowest && most <= highest, qPrintable(QStringLiteral("%1..%2").arg(least).arg(most)));
    const int near = std::max(interval, 0) / 100;
    QVERIFY2(least <= lowest + near && most >= highest - near,
             qPrintable(QStringLiteral("%1..%2").arg(least).arg(most)));
}

void TestRefreshSchedule::spreadOverInterval_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::newRow("seed 1") << 1u;
    QTest::newRow("seed 7") << 7u;
    QTest::newRow("seed 2020") << 2020u;
}

void TestRefreshSchedule::spreadOverInterval()
{
    // 12,000 monitors started together: each twelfth of the two minutes takes
    // about a twelfth of their first ticks (a thousand, give or take 3 sigma
    // of a binomial spread, about 90).
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);
    constexpr int kInterval = 120000;
    constexpr int kSlices = 12;
    constexpr int kDraws = 12000;
    QList<int> slices(kSlices, 0);
    QSet<int> distinct;
    for (int i = 0; i < kDraws; ++i) {
        const int delay = RefreshSchedule::firstDelayMs(kInterval, random);
        ++slices[delay / (kInterval / kSlices)];
        distinct.insert(delay);
    }
    for (int s = 0; s < kSlices; ++s)
        QVERIFY2(slices.at(s) > 910 && slices.at(s) < 1090,
                 qPrintable(QStringLiteral("slice %1 took %2 of %3").arg(s).arg(slices.at(s)).arg(kDraws)));
    // Not a handful of fixed points: nearly every draw falls on a millisecond of its own.
    QVERIFY2(distinct.size() > kDraws * 9 / 10, qPrintable(QString::number(distinct.size())));
}

QTEST_GUILESS_MAIN(TestRefreshSchedule)
#include "TestRefreshSchedule.moc"
