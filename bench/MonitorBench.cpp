// monitor-bench-monitor: one desk or wall screen of a fleet, without a window.
// It refreshes the board as the program does (the same statements, the same
// two sessions, the same write-back of the renewed columns) on the program's
// automatic-refresh cycle, so that many can run against one server.
//
//   monitor-bench-monitor --config FILE [--start-at MS] [--interval-ms N]
//                         [--until MS] [--refreshes N] [--spread yes|no]
//                         [--seed N] [--no-version-check] [--warm-up]
//
// With --warm-up it first refreshes once, untimed, as a board that has been
// running has (each client's latest access read in full and kept). It waits
// for the start instant (milliseconds since the epoch; default now),
// then for its first tick: a random point of the interval with --spread yes
// (the default), the whole interval with --spread no. After each refresh
// the interval counts anew from its end, as the program's timer does. No
// refresh starts at or after --until, nor after --refreshes of them; the
// program ends once no refresh is left and --until has come. The
// version check ("Verificação de Versao e Ult. Acesso") is on unless
// --no-version-check. At the start instant it prints when its first tick
// falls (after the start instant):
//   start first_tick_ms=…
// and each refresh one line:
//   refresh at_ms=… ms=… read_ms=… write_ms=… clients=… written=… waiting=…
// at_ms is its start after the start instant, ms its whole length until the
// renewed columns were written, read_ms until both readings were in and
// write_ms the write-back alone. A failed refresh prints
//   error at_ms=… <message>
// and the program then ends with status 1, once its last refresh is over.
#include "BenchSupport.h"
#include "BoardRefresh.h"
#include "CentralData.h"
#include "ClientEvaluator.h"
#include "Connection.h"
#include "MonitorPage.h"
#include "RefreshSchedule.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTextStream>
#include <QTimer>
#include <cstdio>

namespace {
// The activity page's design value of "Último Balanço".
const QDate kBalanceReference(2016, 12, 31);

bool yesNo(const QCommandLineParser& parser, const QString& name, bool fallback)
{
    if (!parser.isSet(name))
        return fallback;
    const QString value = parser.value(name);
    if (value != QLatin1String("yes") && value != QLatin1String("no"))
        qFatal("--%s expects yes or no, not '%s'", qPrintable(name), qPrintable(value));
    return value == QLatin1String("yes");
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("config"), QStringLiteral("Settings file."), QStringLiteral("file")});
    parser.addOption(
        {QStringLiteral("start-at"), QStringLiteral("Start instant, ms since the epoch."), QStringLiteral("ms")});
    parser.addOption(
        {QStringLiteral("interval-ms"), QStringLiteral("Automatic refresh interval (120000)."), QStringLiteral("ms")});
    parser.addOption(
        {QStringLiteral("until"), QStringLiteral("No refresh starts from this instant on."), QStringLiteral("ms")});
    parser.addOption(
        {QStringLiteral("refreshes"), QStringLiteral("At most this many refreshes."), QStringLiteral("n")});
    parser.addOption({QStringLiteral("spread"), QStringLiteral("First tick at a random point (yes, no)."),
                      QStringLiteral("yes|no")});
    parser.addOption({QStringLiteral("seed"), QStringLiteral("Seed of the random first tick."), QStringLiteral("n")});
    parser.addOption({QStringLiteral("no-version-check"), QStringLiteral("Refresh without the version check.")});
    parser.addOption({QStringLiteral("warm-up"),
                      QStringLiteral("Refresh once before the start instant, untimed, as a board that has been running "
                                     "has (its accesses read in full).")});
    parser.process(app);

    const AppConfig config = BenchSupport::loadConfig(parser.value(QStringLiteral("config")));
    const qint64 startAt =
        BenchSupport::wholeNumberOption(parser, QStringLiteral("start-at"), QDateTime::currentMSecsSinceEpoch());
    const int interval =
        static_cast<int>(BenchSupport::wholeNumberOption(parser, QStringLiteral("interval-ms"), 120000));
    const qint64 until = BenchSupport::wholeNumberOption(parser, QStringLiteral("until"), -1);
    const qint64 maxRefreshes = BenchSupport::wholeNumberOption(parser, QStringLiteral("refreshes"), -1);
    if (until < 0 && maxRefreshes < 0)
        qFatal("give --until or --refreshes: the monitor would refresh for ever");
    const bool spread = yesNo(parser, QStringLiteral("spread"), true);
    QRandomGenerator random(static_cast<quint32>(
        BenchSupport::wholeNumberOption(parser, QStringLiteral("seed"), QRandomGenerator::global()->generate())));

    // The program's sessions: its own and the reader's; no access gate here.
    CentralData data;
    data.setSettings(config.database());
    data.setReplica(config.replica());
    BoardRefresh refresh(&data);

    const QDate today = QDate::currentDate();
    BoardRefresh::Options options;
    options.today = today;
    options.inputs.movementReference = MonitorPage::movementReferenceFor(today);
    options.inputs.balanceReference = kBalanceReference;
    options.inputs.versionCheck = !parser.isSet(QStringLiteral("no-version-check"));
    options.inputs.minimumVersion = ClientEvaluator::kDefaultMinimumVersion;

    QTextStream out(stdout);
    qint64 done = 0;
    qint64 startedAt = 0;
    bool failed = false;
    // The program's Timer1. Qt rounds a coarse timer's ticks to whole seconds
    // of the machine's clock; desks on machines of their own do so on clocks
    // of their own, but the monitors played here share one, and would tick
    // on the same seconds: each keeps its own phase with a precise timer.
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    auto now = [] {
        return QDateTime::currentMSecsSinceEpoch();
    };
    // Whether a tick due `delay` from now may still start a refresh.
    auto another = [&](qint64 delay) {
        return (maxRefreshes < 0 || done < maxRefreshes) && (until < 0 || now() + delay < until);
    };
    // With no refresh left, the monitor keeps its sessions open until the end
    // of the run, as a desk left on would.
    auto schedule = [&](int delay) {
        if (another(delay))
            timer.start(delay);
        else
            QTimer::singleShot(std::max<qint64>(0, until - now()), Qt::PreciseTimer, &app,
                               [&] { QCoreApplication::exit(failed ? 1 : 0); });
    };
    QObject::connect(&timer, &QTimer::timeout, &app, [&] {
        startedAt = now();
        if (!refresh.start(options))
            qFatal("a refresh was asked for while one ran");
    });
    bool warming = parser.isSet(QStringLiteral("warm-up"));
    QObject::connect(&refresh, &BoardRefresh::finished, &app, [&](const BoardRefresh::Outcome& outcome) {
        if (warming) {
            if (!outcome.ok)
                qFatal("the warm-up refresh failed: %s", qPrintable(outcome.error));
            warming = false;
            return;
        }
        const qint64 ms = now() - startedAt;
        ++done;
        if (outcome.ok) {
            out << QStringLiteral("refresh at_ms=%1 ms=%2 read_ms=%3 write_ms=%4 clients=%5 written=%6 waiting=%7")
                       .arg(startedAt - startAt)
                       .arg(ms)
                       .arg(outcome.readMs)
                       .arg(outcome.writeMs)
                       .arg(outcome.clients)
                       .arg(outcome.writtenRows)
                       .arg(outcome.counters.waiting)
                << Qt::endl;
        } else {
            failed = true;
            const QString why = outcome.cancelled ? QStringLiteral("cancelled") : outcome.error.simplified();
            out << QStringLiteral("error at_ms=%1 %2").arg(startedAt - startAt).arg(why) << Qt::endl;
        }
        schedule(interval);
    });
    // Started together: the first tick counts from the shared start instant.
    auto waitForStart = [&] {
        QTimer::singleShot(std::max<qint64>(0, startAt - now()), Qt::PreciseTimer, &app, [&] {
            const int first = spread ? RefreshSchedule::firstDelayMs(interval, random) : interval;
            out << QStringLiteral("start first_tick_ms=%1").arg(first) << Qt::endl;
            schedule(first);
        });
    };
    if (warming) {
        QObject::connect(
            &refresh, &BoardRefresh::finished, &app, [&] { waitForStart(); }, Qt::SingleShotConnection);
        if (!refresh.start(options))
            qFatal("the warm-up refresh did not start");
    } else {
        waitForStart();
    }
    return app.exec();
}
