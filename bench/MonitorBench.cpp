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
#include "BenchProgram.h"
#include "BenchSupport.h"
#include "BoardRefresh.h"
#include "CentralData.h"
#include "ClientEvaluator.h"
#include "Connection.h"
#include "MonitorPage.h"
#include "RefreshSchedule.h"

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

// What the command line asks of the monitor's cycle.
struct CycleSettings {
    qint64 startAt = 0;
    int interval = 0;
    qint64 until = -1;
    qint64 maxRefreshes = -1;
    bool spread = true;
    bool warmUp = false;
    quint32 seed = 0;
};

CycleSettings readSettings(const BenchProgram& program)
{
    CycleSettings settings;
    settings.startAt = program.wholeNumber(QStringLiteral("start-at"), QDateTime::currentMSecsSinceEpoch());
    settings.interval = static_cast<int>(program.wholeNumber(QStringLiteral("interval-ms"), 120000));
    settings.until = program.wholeNumber(QStringLiteral("until"), -1);
    settings.maxRefreshes = program.wholeNumber(QStringLiteral("refreshes"), -1);
    if (settings.until < 0 && settings.maxRefreshes < 0)
        qFatal("give --until or --refreshes: the monitor would refresh for ever");
    settings.spread = yesNo(program.parser(), QStringLiteral("spread"), true);
    settings.seed =
        static_cast<quint32>(program.wholeNumber(QStringLiteral("seed"), QRandomGenerator::global()->generate()));
    settings.warmUp = program.isSet(QStringLiteral("warm-up"));
    return settings;
}

// The board page's refresh as the program runs it today, with "Verificação
// de Versao e Ult. Acesso" ticked unless --no-version-check.
BoardRefresh::Options refreshOptions(const BenchProgram& program)
{
    const QDate today = QDate::currentDate();
    BoardRefresh::Options options;
    options.today = today;
    options.inputs.movementReference = MonitorPage::movementReferenceFor(today);
    options.inputs.balanceReference = kBalanceReference;
    options.inputs.versionCheck = !program.isSet(QStringLiteral("no-version-check"));
    options.inputs.minimumVersion = ClientEvaluator::kDefaultMinimumVersion;
    return options;
}

// The program's automatic refresh: its refreshTimer and what each tick prints.
class RefreshCycle {
public:
    RefreshCycle(QCoreApplication& app, BoardRefresh& refresh, const BoardRefresh::Options& options,
                 const CycleSettings& settings)
        : m_app(app)
        , m_refresh(refresh)
        , m_options(options)
        , m_settings(settings)
        , m_random(settings.seed)
        , m_out(stdout)
        , m_warming(settings.warmUp)
    {
        // Qt rounds a coarse timer's ticks to whole seconds of the machine's
        // clock; desks on machines of their own do so on clocks of their own,
        // but the monitors played here share one, and would tick on the same
        // seconds: each keeps its own phase with a precise timer.
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, &m_app, [this] { tick(); });
        QObject::connect(&m_refresh, &BoardRefresh::finished, &m_app,
                         [this](const BoardRefresh::Outcome& outcome) { finished(outcome); });
    }

    // The warm-up refresh first when asked for, then the wait for the start instant.
    void begin()
    {
        if (!m_warming) {
            waitForStart();
            return;
        }
        QObject::connect(
            &m_refresh, &BoardRefresh::finished, &m_app, [this] { waitForStart(); }, Qt::SingleShotConnection);
        if (!m_refresh.start(m_options))
            qFatal("the warm-up refresh did not start");
    }

private:
    static qint64 now() { return QDateTime::currentMSecsSinceEpoch(); }

    // Whether a tick due `delay` from now may still start a refresh.
    bool another(qint64 delay) const
    {
        return (m_settings.maxRefreshes < 0 || m_done < m_settings.maxRefreshes) &&
               (m_settings.until < 0 || now() + delay < m_settings.until);
    }

    // With no refresh left, the monitor keeps its sessions open until the end
    // of the run, as a desk left on would.
    void schedule(int delay)
    {
        if (another(delay))
            m_timer.start(delay);
        else
            QTimer::singleShot(std::max<qint64>(0, m_settings.until - now()), Qt::PreciseTimer, &m_app,
                               [this] { QCoreApplication::exit(m_failed ? 1 : 0); });
    }

    void tick()
    {
        m_startedAt = now();
        if (!m_refresh.start(m_options))
            qFatal("a refresh was asked for while one ran");
    }

    void finished(const BoardRefresh::Outcome& outcome)
    {
        if (m_warming) {
            if (!outcome.ok)
                qFatal("the warm-up refresh failed: %s", qPrintable(outcome.error));
            m_warming = false;
            return;
        }
        const qint64 ms = now() - m_startedAt;
        ++m_done;
        if (outcome.ok) {
            m_out << QStringLiteral("refresh at_ms=%1 ms=%2 read_ms=%3 write_ms=%4 clients=%5 written=%6 waiting=%7")
                         .arg(m_startedAt - m_settings.startAt)
                         .arg(ms)
                         .arg(outcome.readMs)
                         .arg(outcome.writeMs)
                         .arg(outcome.clients)
                         .arg(outcome.writtenRows)
                         .arg(outcome.counters.waiting)
                  << Qt::endl;
        } else {
            m_failed = true;
            const QString why = outcome.cancelled ? QStringLiteral("cancelled") : outcome.error.simplified();
            m_out << QStringLiteral("error at_ms=%1 %2").arg(m_startedAt - m_settings.startAt).arg(why) << Qt::endl;
        }
        schedule(m_settings.interval);
    }

    // Started together: the first tick counts from the shared start instant.
    void waitForStart()
    {
        QTimer::singleShot(std::max<qint64>(0, m_settings.startAt - now()), Qt::PreciseTimer, &m_app, [this] {
            const int first =
                m_settings.spread ? RefreshSchedule::firstDelayMs(m_settings.interval, m_random) : m_settings.interval;
            m_out << QStringLiteral("start first_tick_ms=%1").arg(first) << Qt::endl;
            schedule(first);
        });
    }

    QCoreApplication& m_app;
    BoardRefresh& m_refresh;
    BoardRefresh::Options m_options;
    CycleSettings m_settings;
    QRandomGenerator m_random;
    QTextStream m_out;
    QTimer m_timer;
    qint64 m_done = 0;
    qint64 m_startedAt = 0;
    bool m_failed = false;
    bool m_warming = false;
};
} // namespace

int main(int argc, char* argv[])
{
    const BenchProgram program(
        argc, argv, BenchProgram::coreApplication,
        {{QStringLiteral("start-at"), QStringLiteral("Start instant, ms since the epoch."), QStringLiteral("ms")},
         {QStringLiteral("interval-ms"), QStringLiteral("Automatic refresh interval (120000)."), QStringLiteral("ms")},
         {QStringLiteral("until"), QStringLiteral("No refresh starts from this instant on."), QStringLiteral("ms")},
         {QStringLiteral("refreshes"), QStringLiteral("At most this many refreshes."), QStringLiteral("n")},
         {QStringLiteral("spread"), QStringLiteral("First tick at a random point (yes, no)."),
          QStringLiteral("yes|no")},
         {QStringLiteral("seed"), QStringLiteral("Seed of the random first tick."), QStringLiteral("n")},
         {QStringLiteral("no-version-check"), QStringLiteral("Refresh without the version check.")},
         {QStringLiteral("warm-up"), QStringLiteral("Refresh once before the start instant, untimed, as a board that "
                                                    "has been running has (its accesses read in full).")}});
    const CycleSettings settings = readSettings(program);

    // The program's sessions: its own and the reader's; no access gate here.
    CentralData data;
    data.setSettings(program.config().database());
    data.setReplica(program.config().replica());
    BoardRefresh refresh(&data);

    RefreshCycle cycle(program.application(), refresh, refreshOptions(program), settings);
    cycle.begin();
    return QCoreApplication::exec();
}
