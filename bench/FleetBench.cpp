// monitor-bench-fleet: many monitors on one central database beside the
// client installations' own writing, on a database that scripts/bench has
// seeded.
//
//   monitor-bench-fleet --config FILE --monitors N --seconds S --interval-ms I
//                       --server-pid PID [--spread yes|no] [--writes-per-second R] [--warm-up]
//
// The installations write accesses and tickets at R a second (200 by
// default) from a few sessions of their own, for S seconds and on until the
// last monitor's last refresh has ended. N monitor-bench-monitor programs,
// each with its own two sessions, start together at one instant and refresh
// on an I ms cycle, starting no refresh after S seconds. It prints one line:
//   fleet monitors=N indexes=… spread=… refreshes=… p50_ms=… p95_ms=… max_connections=… server_cpu_s=… writer_p95_ms=…
//   writes=… monitors_cpu_s=… warm=…
// or, when the settings name a replica for the monitors' reads (the
// installations write to the central server, whose figures these are):
//   fleet monitors=N indexes=… replica=yes spread=… refreshes=… p50_ms=… p95_ms=… max_connections=… server_cpu_s=…
//   primary_writer_p95_ms=… writes=… monitors_cpu_s=… warm=…
// indexes says whether acessos and tickets have any index besides their
// primary keys; refreshes counts the monitors' refreshes and p50_ms and p95_ms
// are over all of them; max_connections is the server's Max_used_connections
// over the run (status flushed first; this program's own session and the
// installations' are among them); server_cpu_s is the server process's CPU
// time over the run; writer_p95_ms the installations' write latency and writes
// how many they made; monitors_cpu_s is the monitors' own CPU time, on this
// machine at the lowest priority (a desk works out its board on its own
// machine). With --warm-up each monitor first refreshes once, untimed, before
// the start, as boards that have been running have; the server's figures are
// measured from the start (warm says which). With --monitors 0 the
// installations write alone for S seconds, and spread, warm and the refresh
// figures are "-".
#include "BenchProgram.h"
#include "BenchSupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTextStream>
#include <QThread>
#include <QTime>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

using namespace BenchSupport;

namespace {
// The installations' sessions; each writes its share of the rate.
constexpr int kWriterSessions = 4;
// Every fourth write opens a ticket, the others log an access.
constexpr int kTicketEvery = 4;
// How long the monitors' processes may take to start before the shared instant.
constexpr qint64 kLaunchMsPerMonitor = 120;
constexpr qint64 kLaunchMs = 2000;
// The time each monitor's warm-up adds before the start: a full reading of the
// access log, the monitors' together sharing the server.
constexpr qint64 kWarmUpMsPerMonitor = 1500;
// A refresh that has not ended this long after the last start ends the run.
constexpr int kGraceMs = 300000;

// The nearest-rank percentile of the values.
double percentile(QList<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const qsizetype rank = std::max<qsizetype>(1, static_cast<qsizetype>(std::ceil(p * values.size())));
    return values.at(std::min(rank, values.size()) - 1);
}

QString figure(double value)
{
    return QString::number(value, 'f', 1);
}

// The CPU time (user and system) a process has used, in seconds.
double cpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(stat.fileName()));
    // The fields after the command's name, which is in parentheses and may hold spaces.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // utime and stime are the 14th and 15th fields of the whole line.
    if (fields.size() < 13)
        qFatal("cannot parse %s", qPrintable(stat.fileName()));
    return (fields.at(11).toDouble() + fields.at(12).toDouble()) / sysconf(_SC_CLK_TCK);
}

// The installations: sessions of their own writing accesses and tickets at a
// steady rate from the start instant until told to stop.
class Installations {
public:
    Installations(const Connection::Settings& settings, const QStringList& clients, int firstTicket,
                  int writesPerSecond)
        : m_settings(settings)
        , m_clients(clients)
        , m_firstTicket(firstTicket)
        , m_rate(writesPerSecond)
    {
    }

    // Connects every session, then each writes from `startAt` on.
    void start(qint64 startAt)
    {
        std::atomic<int> connected{0};
        for (int s = 0; s < kWriterSessions; ++s) {
            QThread* thread = QThread::create([this, s, startAt, &connected] { write(s, startAt, connected); });
            m_threads.push_back(std::unique_ptr<QThread>(thread));
            thread->start();
        }
        while (connected.load() < kWriterSessions)
            QThread::msleep(10);
    }
    void stop()
    {
        m_stop = true;
        for (auto& thread : m_threads)
            thread->wait();
    }
    QList<double> latencies() const { return m_latencies; }

private:
    void write(int session, qint64 startAt, std::atomic<int>& connected)
    {
        const QString name = QStringLiteral("installation%1").arg(session);
        QList<double> mine;
        {
            QSqlDatabase db = openDirect(m_settings, name);
            QSqlQuery access(db);
            QSqlQuery ticket(db);
            if (!access.prepare(QStringLiteral("insert into acessos (cnpj, data, hora, nome_pc, versao)\n"
                                               "values (?, ?, ?, ?, ?)")) ||
                !ticket.prepare(QStringLiteral("insert into tickets (codigo, cnpj, data, hora, problema, status, "
                                               "nome_empresa)\nvalues (?, ?, ?, ?, ?, 0, ?)")))
                qFatal("cannot prepare the installations' writes: %s", qPrintable(db.lastError().text()));
            ++connected;
            // Write k of this session is due at k sessions' periods after the
            // start, shifted by the session's place in the turn.
            const double periodMs = 1000.0 * kWriterSessions / m_rate;
            const auto origin =
                std::chrono::steady_clock::now() +
                std::chrono::milliseconds(std::max<qint64>(0, startAt - QDateTime::currentMSecsSinceEpoch()));
            for (qint64 k = 0; !m_stop; ++k) {
                const auto due = origin + std::chrono::microseconds(static_cast<qint64>(
                                              1000.0 * periodMs * (k + double(session) / kWriterSessions)));
                std::this_thread::sleep_until(due);
                if (m_stop)
                    break;
                const qint64 n = k * kWriterSessions + session;
                const QString cnpj = m_clients.at(static_cast<int>((n * 7919) % m_clients.size()));
                const QDateTime now = QDateTime::currentDateTime();
                QSqlQuery& q = n % kTicketEvery == 0 ? ticket : access;
                if (&q == &ticket) {
                    q.bindValue(0, m_firstTicket + static_cast<int>(n / kTicketEvery));
                    q.bindValue(1, cnpj);
                    q.bindValue(2, now.date());
                    q.bindValue(3, now.time().toString(QStringLiteral("HH:mm:ss")));
                    q.bindValue(4, QStringLiteral("O sistema não emite a nota fiscal desde ontem."));
                    q.bindValue(5, QStringLiteral("Empresa Cliente"));
                } else {
                    q.bindValue(0, cnpj);
                    q.bindValue(1, now.date());
                    q.bindValue(2, now.time().toString(QStringLiteral("HH:mm:ss")));
                    q.bindValue(3, QStringLiteral("CAIXA-%1").arg(session));
                    q.bindValue(4, QStringLiteral("2026.12.01.%1").arg(n % 9));
                }
                QElapsedTimer timer;
                timer.start();
                if (!q.exec())
                    qFatal("an installation's write failed: %s", qPrintable(q.lastError().text()));
                mine << timer.nsecsElapsed() / 1e6;
            }
        }
        QSqlDatabase::removeDatabase(name);
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_latencies << mine;
    }

    Connection::Settings m_settings;
    QStringList m_clients;
    int m_firstTicket;
    int m_rate;
    std::atomic<bool> m_stop{false};
    std::vector<std::unique_ptr<QThread>> m_threads;
    std::mutex m_mutex;
    QList<double> m_latencies;
};

// What the command line asks of the run.
struct FleetRun {
    int monitors = 0;
    qint64 seconds = 60;
    qint64 interval = 120000;
    int rate = 200;
    qint64 serverPid = 0;
    QString spread;
    bool warm = false;
};

FleetRun readRun(const BenchProgram& program)
{
    FleetRun run;
    run.warm = program.isSet(QStringLiteral("warm-up"));
    run.monitors = static_cast<int>(program.wholeNumber(QStringLiteral("monitors"), 0));
    run.seconds = program.wholeNumber(QStringLiteral("seconds"), 60);
    run.interval = program.wholeNumber(QStringLiteral("interval-ms"), 120000);
    run.rate = static_cast<int>(program.wholeNumber(QStringLiteral("writes-per-second"), 200));
    run.serverPid = program.wholeNumber(QStringLiteral("server-pid"), 0);
    run.spread = program.value(QStringLiteral("spread")).isEmpty() ? QStringLiteral("yes")
                                                                   : program.value(QStringLiteral("spread"));
    if (run.serverPid <= 0 || run.rate <= 0 ||
        (run.spread != QLatin1String("yes") && run.spread != QLatin1String("no")))
        qFatal("give --server-pid, a positive --writes-per-second and --spread yes or no");
    return run;
}

// Whether acessos and tickets have any index besides their primary keys.
bool hasSecondaryIndexes(QSqlDatabase& direct)
{
    return scalar(direct, QStringLiteral("select count(*) from information_schema.statistics\n"
                                         "where table_schema = database()\n"
                                         "and table_name in ('acessos', 'tickets')\n"
                                         "and index_name <> 'PRIMARY'"))
               .toInt() > 0;
}

// The clients the installations write for.
QStringList clientCnpjs(QSqlDatabase& direct)
{
    QStringList clients;
    {
        QSqlQuery q(direct);
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("select cnpj from clientes")))
            qFatal("cannot read the clients: %s", qPrintable(q.lastError().text()));
        while (q.next())
            clients << q.value(0).toString();
    }
    if (clients.isEmpty())
        qFatal("no clients to write for");
    return clients;
}

// Measured from the start: the server's status flushed and its CPU time read
// then (now, or at the start instant after the monitors' warm-ups, which are
// not the run's).
void measureFromStart(QSqlDatabase& direct, const FleetRun& run, qint64 startAt, double* cpuBefore)
{
    auto measureFromHere = [db = &direct, cpuBefore, pid = run.serverPid] {
        QSqlQuery(*db).exec(QStringLiteral("flush status"));
        *cpuBefore = cpuSeconds(pid);
    };
    if (run.warm && run.monitors > 0)
        QTimer::singleShot(
            std::chrono::milliseconds(std::max<qint64>(0, startAt - QDateTime::currentMSecsSinceEpoch())),
            Qt::PreciseTimer, QCoreApplication::instance(), measureFromHere);
    else
        measureFromHere();
}

// The monitors, each a program of its own with its own two sessions; the
// application's event loop ends when the last one has.
class Monitors {
public:
    void start(const QString& configPath, const FleetRun& run, qint64 startAt, qint64 until)
    {
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/monitor-bench-monitor");
        for (int m = 0; m < run.monitors; ++m) {
            auto process = std::make_unique<QProcess>();
            process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            // Desks and wall screens work out their boards on machines of their
            // own; here they share the server's, and yield it to the server and
            // the installations.
            process->setChildProcessModifier([] { setpriority(PRIO_PROCESS, 0, 19); });
            QObject::connect(process.get(), &QProcess::finished, QCoreApplication::instance(), [this] {
                if (--m_running == 0)
                    QCoreApplication::quit();
            });
            QStringList arguments{QStringLiteral("--config"),      configPath,
                                  QStringLiteral("--start-at"),    QString::number(startAt),
                                  QStringLiteral("--until"),       QString::number(until),
                                  QStringLiteral("--interval-ms"), QString::number(run.interval),
                                  QStringLiteral("--spread"),      run.spread,
                                  QStringLiteral("--seed"),        QString::number(m + 1)};
            if (run.warm)
                arguments << QStringLiteral("--warm-up");
            process->start(program, arguments);
            if (!process->waitForStarted())
                qFatal("cannot start %s", qPrintable(program));
            ++m_running;
            m_processes.push_back(std::move(process));
        }
    }

    // Every refresh of every monitor, in milliseconds; any failure fails the run.
    QList<double> refreshes() const
    {
        QList<double> refreshes;
        static const QRegularExpression refreshLine(QStringLiteral("^refresh at_ms=\\S+ ms=(\\d+) "));
        for (const auto& process : m_processes) {
            const QString output = QString::fromUtf8(process->readAllStandardOutput());
            for (const QString& line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                if (line.startsWith(QLatin1String("start ")))
                    continue;
                const QRegularExpressionMatch match = refreshLine.match(line);
                if (!match.hasMatch())
                    qFatal("a monitor failed: %s", qPrintable(line));
                refreshes << match.captured(1).toDouble();
            }
            if (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0)
                qFatal("a monitor ended with status %d", process->exitCode());
        }
        return refreshes;
    }

private:
    std::vector<std::unique_ptr<QProcess>> m_processes;
    int m_running = 0;
};

// The run's figures, as the fleet line prints them.
struct FleetFigures {
    bool indexed = false;
    bool replica = false;
    QList<double> refreshes;
    qint64 maxConnections = 0;
    double serverCpu = 0;
    QList<double> writes;
    double monitorsCpu = 0;
};

// The monitors' own CPU time, user and system, in seconds.
double childrenCpuSeconds()
{
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    return children.ru_utime.tv_sec + children.ru_stime.tv_sec +
           (children.ru_utime.tv_usec + children.ru_stime.tv_usec) / 1e6;
}

QString fleetLine(const FleetRun& run, const FleetFigures& f)
{
    const QString none = QStringLiteral("-");
    const bool monitors = run.monitors > 0;
    return QStringLiteral("fleet monitors=%1 indexes=%2 spread=%3 refreshes=%4 p50_ms=%5 p95_ms=%6 "
                          "max_connections=%7 server_cpu_s=%8 %9=%10 writes=%11 monitors_cpu_s=%12 warm=%13")
        .arg(run.monitors)
        .arg(QString(f.indexed ? QStringLiteral("yes") : QStringLiteral("no")) +
             (f.replica ? QStringLiteral(" replica=yes") : QString()))
        .arg(monitors ? run.spread : none)
        .arg(f.refreshes.size())
        .arg(monitors ? figure(percentile(f.refreshes, 0.5)) : none)
        .arg(monitors ? figure(percentile(f.refreshes, 0.95)) : none)
        .arg(f.maxConnections)
        .arg(figure(f.serverCpu))
        .arg(f.replica ? QStringLiteral("primary_writer_p95_ms") : QStringLiteral("writer_p95_ms"))
        .arg(figure(percentile(f.writes, 0.95)))
        .arg(f.writes.size())
        .arg(figure(f.monitorsCpu))
        .arg(monitors ? (run.warm ? QStringLiteral("yes") : QStringLiteral("no")) : none);
}

// Until the run's end: the monitors' event loop, with a limit, or a plain wait
// when the installations write alone.
void waitForTheRun(const FleetRun& run, qint64 until)
{
    if (run.monitors > 0) {
        QTimer::singleShot(std::chrono::milliseconds(until - QDateTime::currentMSecsSinceEpoch() + kGraceMs),
                           QCoreApplication::instance(),
                           [] { qFatal("the monitors did not end within %d s of the run's end", kGraceMs / 1000); });
        QCoreApplication::exec();
    } else {
        QThread::msleep(static_cast<unsigned long>(std::max<qint64>(0, until - QDateTime::currentMSecsSinceEpoch())));
    }
}
} // namespace

int main(int argc, char* argv[])
{
    const BenchProgram program(
        argc, argv, BenchProgram::coreApplication,
        {{QStringLiteral("monitors"), QStringLiteral("Monitors to run."), QStringLiteral("n")},
         {QStringLiteral("seconds"), QStringLiteral("Length of the run."), QStringLiteral("s")},
         {QStringLiteral("interval-ms"), QStringLiteral("The monitors' refresh interval."), QStringLiteral("ms")},
         {QStringLiteral("spread"), QStringLiteral("The monitors spread their first tick (yes, no)."),
          QStringLiteral("yes|no")},
         {QStringLiteral("writes-per-second"), QStringLiteral("The installations' rate (200)."), QStringLiteral("n")},
         {QStringLiteral("server-pid"), QStringLiteral("The server's process."), QStringLiteral("pid")},
         {QStringLiteral("warm-up"), QStringLiteral("Each monitor refreshes once before the start, untimed and "
                                                    "unmeasured.")}});
    const FleetRun run = readRun(program);
    const AppConfig& config = program.config();

    QSqlDatabase direct = openDirect(config.database(), QStringLiteral("fleet"));
    FleetFigures figures;
    figures.indexed = hasSecondaryIndexes(direct);
    const QStringList clients = clientCnpjs(direct);
    const int firstTicket = scalar(direct, QStringLiteral("select ifnull(max(codigo), 0) + 1 from tickets")).toInt();

    Installations installations(config.database(), clients, firstTicket, run.rate);
    const qint64 startAt = QDateTime::currentMSecsSinceEpoch() + kLaunchMs +
                           (kLaunchMsPerMonitor + (run.warm ? kWarmUpMsPerMonitor : 0)) * run.monitors;
    const qint64 until = startAt + run.seconds * 1000;
    installations.start(startAt);
    double cpuBefore = 0;
    measureFromStart(direct, run, startAt, &cpuBefore);

    Monitors monitors;
    monitors.start(program.configPath(), run, startAt, until);
    waitForTheRun(run, until);
    installations.stop();
    figures.serverCpu = cpuSeconds(run.serverPid) - cpuBefore;
    figures.monitorsCpu = childrenCpuSeconds();
    figures.maxConnections =
        scalar(direct, QStringLiteral("select variable_value from information_schema.global_status\n"
                                      "where variable_name = 'Max_used_connections'"))
            .toLongLong();
    figures.refreshes = monitors.refreshes();
    if (run.monitors > 0 && figures.refreshes.isEmpty())
        qFatal("the monitors made no refresh");
    figures.writes = installations.latencies();
    if (figures.writes.isEmpty())
        qFatal("the installations wrote nothing");
    figures.replica = config.replica().has_value();
    QTextStream(stdout) << fleetLine(run, figures) << Qt::endl;
    return 0;
}
