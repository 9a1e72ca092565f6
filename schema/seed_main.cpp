// monitor-seed: prints demo rows for the monitor's central database as SQL.
//
//     mariadb DBNAME < schema.sql
//     monitor-seed --clients 300 --today 2026-12-16 | mariadb --default-character-set=utf8mb4 DBNAME

#include "DemoSeeder.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <cstdio>

namespace {

int fail(const QString& message)
{
    QTextStream(stderr) << "monitor-seed: " << message << '\n';
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("monitor-seed"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Prints INSERT statements with demo data for the support monitor database.\n"
                       "Load the schema first, then pipe the output into: mariadb DBNAME"));
    parser.addHelpOption();
    const QCommandLineOption clientsOption(QStringLiteral("clients"),
                                           QStringLiteral("Number of clients (default 300)."), QStringLiteral("N"),
                                           QStringLiteral("300"));
    const QCommandLineOption seedOption(QStringLiteral("seed"),
                                        QStringLiteral("Random seed; the same seed gives the same data (default 1)."),
                                        QStringLiteral("S"), QStringLiteral("1"));
    const QCommandLineOption todayOption(QStringLiteral("today"),
                                         QStringLiteral("Reference date YYYY-MM-DD (default: the current date)."),
                                         QStringLiteral("date"));
    const QCommandLineOption accessesOption(QStringLiteral("accesses"),
                                            QStringLiteral("Average accesses per client (default 5)."),
                                            QStringLiteral("N"), QStringLiteral("5"));
    const QCommandLineOption ticketsOption(QStringLiteral("tickets-share"),
                                           QStringLiteral("Share of clients with at least one ticket, 0..1 "
                                                          "(default 0.3)."),
                                           QStringLiteral("P"), QStringLiteral("0.3"));
    parser.addOptions({clientsOption, seedOption, todayOption, accessesOption, ticketsOption});
    parser.process(app);

    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().constFirst()));

    SeedOptions options;
    bool ok = false;
    options.clients = parser.value(clientsOption).toInt(&ok);
    if (!ok || options.clients < 0)
        return fail(QStringLiteral("--clients expects a non-negative whole number"));
    options.seed = parser.value(seedOption).toUInt(&ok);
    if (!ok)
        return fail(QStringLiteral("--seed expects a whole number between 0 and 4294967295"));
    options.accessesPerClient = parser.value(accessesOption).toDouble(&ok);
    if (!ok || options.accessesPerClient < 0 || options.accessesPerClient > 1000)
        return fail(QStringLiteral("--accesses expects a number between 0 and 1000"));
    options.ticketsShare = parser.value(ticketsOption).toDouble(&ok);
    if (!ok || options.ticketsShare < 0 || options.ticketsShare > 1)
        return fail(QStringLiteral("--tickets-share expects a number between 0 and 1"));
    if (parser.isSet(todayOption)) {
        options.today = QDate::fromString(parser.value(todayOption), Qt::ISODate);
        if (!options.today.isValid())
            return fail(QStringLiteral("--today expects a date as YYYY-MM-DD"));
    } else {
        options.today = QDate::currentDate();
    }

    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot write to standard output"));

    const DemoSeeder seeder(options);
    seeder.writeSql(seeder.generate(), out);
    if (!out.flush() || out.error() != QFileDevice::NoError)
        return fail(QStringLiteral("writing the output failed"));
    return 0;
}
