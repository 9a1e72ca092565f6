/*
 * Gives the benchmarks their settings, a database connection of their own, memory figures and
 * timings. A failed load, connection or statement ends the program through qFatal, so callers get
 * no error value to check. readAllMs takes a single timing; medianOfThree repeats a timing and
 * drops the fastest and slowest run.
 */
#include "BenchSupport.h"

#include <QCommandLineParser>

#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <sys/resource.h>

namespace BenchSupport {

AppConfig loadConfig(const QString& path)
{
    AppConfig config;
    QString error;
    if (!config.load(path, &error))
        qFatal("%s", qPrintable(error));
    return config;
}

QSqlDatabase openDirect(const Connection::Settings& settings, const QString& name)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
    db.setHostName(settings.host);
    // A port of zero or less falls back to MySQL's default, 3306.
    db.setPort(settings.port > 0 ? settings.port : 3306);
    db.setDatabaseName(settings.databaseName);
    db.setUserName(settings.userName);
    db.setPassword(settings.password);
    if (!db.open())
        qFatal("cannot connect: %s", qPrintable(db.lastError().text()));
    return db;
}

double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in kilobytes, so 204800 becomes 200 MB.
    return usage.ru_maxrss / 1024.0;
}

double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        qFatal("cannot read /proc/self/status");
    // The file reports no size: read until it ends. Its line is "VmRSS:     12345 kB".
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray& text : lines) {
        // simplified() folds the padding into single spaces, so the example line splits into
        // "VmRSS:", "12345" and "kB" and gives about 12.06 MB.
        const QByteArray line = text.simplified();
        if (!line.startsWith("VmRSS:"))
            continue;
        const QList<QByteArray> fields = line.split(' ');
        bool ok = false;
        const double kb = fields.value(1).toDouble(&ok);
        if (!ok || fields.value(2) != "kB")
            qFatal("unexpected VmRSS line: %s", line.constData());
        return kb / 1024.0;
    }
    qFatal("/proc/self/status has no VmRSS line");
    return 0;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    // With an even count this is the upper of the two middle values: 4, 1, 3, 2 sorts to 1, 2, 3,
    // 4 and gives 3. The list must not be empty.
    return values.at(values.size() / 2);
}

double medianOfThree(const std::function<double()>& run)
{
    QList<double> times;
    for (int i = 0; i < 3; ++i)
        times << run();
    return median(times);
}

double readAllMs(QSqlDatabase& db, const QString& sql, bool forwardOnly, qint64* rows)
{
    QElapsedTimer timer;
    // Started before exec, so the figure covers running the statement as well as fetching its
    // rows.
    timer.start();
    QSqlQuery q(db);
    // Has to be set before exec to take effect; it can spare the driver from caching the whole
    // result.
    q.setForwardOnly(forwardOnly);
    if (!q.exec(sql))
        qFatal("%s failed: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    const int columns = q.record().count();
    qint64 read = 0;
    qint64 cells = 0;
    while (q.next()) {
        ++read;
        // Counting the non-null values makes the loop touch every cell, so reading them is part of
        // the time.
        for (int c = 0; c < columns; ++c)
            cells += q.value(c).isNull() ? 0 : 1;
    }
    const double ms = timer.nsecsElapsed() / 1e6;
    // Zero means no rows, or rows holding nothing but nulls.
    if (cells == 0)
        qFatal("no rows read by %s", qPrintable(sql));
    if (rows)
        *rows = read;
    return ms;
}

QVariant scalar(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next())
        qFatal("%s failed: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return q.value(0);
}

qint64 wholeNumberOption(const QCommandLineParser& parser, const QString& name, qint64 fallback)
{
    if (!parser.isSet(name))
        return fallback;
    bool ok = false;
    const qint64 value = parser.value(name).toLongLong(&ok);
    // Text such as "12x" and negative numbers end the program; 0 is accepted.
    if (!ok || value < 0)
        qFatal("--%s expects a whole number, not '%s'", qPrintable(name), qPrintable(parser.value(name)));
    return value;
}

} // namespace BenchSupport
