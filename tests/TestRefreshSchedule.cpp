// When the board refreshes by itself: the random first tick, always inside the
// interval and spread evenly over it; the retries after a failed refresh; and
// what the title line says about both.
#include "RefreshSchedule.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QtTest>

// Checks the arithmetic of the refresh times without waiting on a real timer: delays come back in
// milliseconds, and the title text is asked for at a given moment. Qt Test runs each test slot
// once per row of the _data slot that shares its name. The delay tests call static functions and
// need no schedule; the random ones pass in a generator with a fixed seed, so a failing run
// repeats with the same draws. The title test builds a new schedule per row, replays success,
// failure and arming on it, and compares the text.
class TestRefreshSchedule : public QObject {
    Q_OBJECT
private slots:
    void firstDelayWithinInterval_data();
    void firstDelayWithinInterval();
    void spreadOverInterval_data();
    void spreadOverInterval();
    void retryDelays_data();
    void retryDelays();
    void titleLineTexts_data();
    void titleLineTexts();

private:
    // The milliseconds are required: "10:00:05" alone gives an invalid time, which titleLineTexts
    // takes for an event that did not happen.
    static QTime at(const QString& time) { return QTime::fromString(time, QStringLiteral("HH:mm:ss.zzz")); }
};

namespace {
// Puts all times of a row on one date, so differences between them are plain clock differences; no
// row can cross midnight.
QDateTime onDay(const QTime& time)
{
    return QDateTime(QDate(2024, 3, 15), time);
}
} // namespace

// The interval itself is excluded, so the highest delay is one millisecond less; with no interval
// or a negative one, only 0 is accepted.
void TestRefreshSchedule::firstDelayWithinInterval_data()
{
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("lowest");
    QTest::addColumn<int>("highest");
    QTest::newRow("two minutes") << 120000 << 0 << 119999;
    QTest::newRow("one second") << 1000 << 0 << 999;
    QTest::newRow("two milliseconds") << 2 << 0 << 1;
    QTest::newRow("one millisecond") << 1 << 0 << 0;
    QTest::newRow("no interval") << 0 << 0 << 0;
    QTest::newRow("a negative interval") << -5 << 0 << 0;
}

void TestRefreshSchedule::firstDelayWithinInterval()
{
    QFETCH(int, interval);
    QFETCH(int, lowest);
    QFETCH(int, highest);
    // Made once, outside the loop: seeded anew on each pass, it would give the same first draw
    // 20,000 times.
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
    // For 120000 this allows 1200, so the least must be at most 1200 and the most at least 118799.
    // Below 100 the division gives 0, so the two-millisecond row must hit both 0 and 1 exactly.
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
    // Parentheses matter: they make twelve zeros, where braces would make a list of the two
    // numbers 12 and 0.
    QList<int> slices(kSlices, 0);
    QSet<int> distinct;
    for (int i = 0; i < kDraws; ++i) {
        const int delay = RefreshSchedule::firstDelayMs(kInterval, random);
        // A slice is 10000 ms wide: 45000 counts in slice 4 and 119999 in slice 11. A delay equal
        // to the interval would index slice 12, past the end of the list.
        ++slices[delay / (kInterval / kSlices)];
        // Some draws coincide even when the spread is even: 12,000 draws over 120,000 values give
        // about 11,400 distinct ones, so the bound of 10,800 leaves room for that.
        distinct.insert(delay);
    }
    for (int s = 0; s < kSlices; ++s)
        QVERIFY2(slices.at(s) > 910 && slices.at(s) < 1090,
                 qPrintable(QStringLiteral("slice %1 took %2 of %3").arg(s).arg(slices.at(s)).arg(kDraws)));
    // Not a handful of fixed points: nearly every draw falls on a millisecond of its own.
    QVERIFY2(distinct.size() > kDraws * 9 / 10, qPrintable(QString::number(distinct.size())));
}

// The expected wait starts at 15 s and doubles with each failure in a row until it meets the
// interval; no failures means the plain interval.
void TestRefreshSchedule::retryDelays_data()
{
    QTest::addColumn<int>("failures");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("delay");
    QTest::newRow("live") << 0 << 120000 << 120000;
    QTest::newRow("first failure") << 1 << 120000 << 15000;
    QTest::newRow("second") << 2 << 120000 << 30000;
    QTest::newRow("third") << 3 << 120000 << 60000;
    QTest::newRow("fourth: the interval again") << 4 << 120000 << 120000;
    // Doubling 15000 this many times would not fit an int, so the row also guards the cap against
    // overflow.
    QTest::newRow("many") << 40 << 120000 << 120000;
    // The third retry would be 60000, cut here to the interval of 20000.
    QTest::newRow("never beyond a short interval") << 3 << 20000 << 20000;
}

void TestRefreshSchedule::retryDelays()
{
    QFETCH(int, failures);
    QFETCH(int, interval);
    QFETCH(int, delay);
    QCOMPARE(RefreshSchedule::retryDelayMs(failures, interval), delay);
}

// The countdown expected is armed plus delay minus now, in whole seconds: 10:00:00 plus 120 s,
// seen at 10:00:30, leaves 90.
void TestRefreshSchedule::titleLineTexts_data()
{
    QTest::addColumn<QTime>("success"); // invalid: none yet
    QTest::addColumn<QTime>("failed");  // invalid: not failing
    QTest::addColumn<QTime>("armed");   // invalid: timer stopped
    QTest::addColumn<int>("delay");
    QTest::addColumn<QTime>("now");
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<bool>("refreshing");
    QTest::addColumn<QString>("text");
    const QTime none;
    QTest::newRow("nothing yet, by hand")
        << none << none << at("10:00:00.000") << 120000 << at("10:00:30.000") << false << false << QString();
    QTest::newRow("nothing yet, automatic")
        << none << none << at("10:00:00.000") << 120000 << at("10:00:30.000") << true << false << " - Próxima em 90 s";
    // 64.6 s remain until 10:02:05, shown as 65, so the fraction is not simply dropped.
    QTest::newRow("live, counting down") << at("10:00:05.000") << none << at("10:00:05.000") << 120000
                                         << at("10:01:00.400") << true << false
                                         << " - Atualizado às 10:00:05 - Próxima em 65 s";
    QTest::newRow("live, by hand") << at("10:00:05.000") << none << at("10:00:05.000") << 120000 << at("10:01:00.000")
                                   << false << false << " - Atualizado às 10:00:05";
    // Now is 4 s past the due time; the text stays at 0 instead of going negative.
    QTest::newRow("tick due") << at("10:00:05.000") << none << at("10:00:05.000") << 120000 << at("10:02:09.000")
                              << true << false << " - Atualizado às 10:00:05 - Próxima em 0 s";
    QTest::newRow("refreshing") << at("10:00:05.000") << none << none << 0 << at("10:02:05.000") << true << true
                                << " - Atualizado às 10:00:05 - Atualizando...";
    // After a failure the line gives the minute it failed and the minute of the last good data,
    // and counts to the retry: 10:02:20 less 10:02:08 is 12 s.
    QTest::newRow("stale, retrying") << at("10:00:05.000") << at("10:02:05.000") << at("10:02:05.000") << 15000
                                     << at("10:02:08.000") << true << false
                                     << " - Sem atualização desde 10:02 — dados de 10:00 - Nova tentativa em 12 s";
    QTest::newRow("stale, by hand") << at("10:00:05.000") << at("10:02:05.000") << at("10:02:05.000") << 15000
                                    << at("10:02:08.000") << false << false
                                    << " - Sem atualização desde 10:02 — dados de 10:00";
    // The minute shown is that of the failure, 08:59, though now is already 09:00.
    QTest::newRow("failing from the start")
        << none << at("08:59:59.000") << at("08:59:59.000") << 15000 << at("09:00:00.000") << true << false
        << " - Sem atualização desde 08:59 — nenhum dado carregado"
           " - Nova tentativa em 14 s";
}

// An invalid time skips its call, leaving the schedule as if that event never came. The calls
// follow the order of the events in the stale rows: success, then failure, then arming.
void TestRefreshSchedule::titleLineTexts()
{
    QFETCH(QTime, success);
    QFETCH(QTime, failed);
    QFETCH(QTime, armed);
    QFETCH(int, delay);
    QFETCH(QTime, now);
    QFETCH(bool, automatic);
    QFETCH(bool, refreshing);
    QFETCH(QString, text);
    RefreshSchedule schedule;
    if (success.isValid())
        schedule.succeeded(onDay(success));
    if (failed.isValid())
        schedule.failed(onDay(failed));
    if (armed.isValid())
        schedule.armed(onDay(armed), delay);
    QCOMPARE(schedule.statusText(onDay(now), automatic, refreshing), text);
}

// The guiless main creates no GUI application, so these tests run without a display.
QTEST_GUILESS_MAIN(TestRefreshSchedule)
#include "TestRefreshSchedule.moc"
