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

// The message goes to standard error because standard output carries the SQL, which may be piped
// straight into the database client. The result is the exit code for main() to return.
int fail(const QString& message)
{
    QTextStream(stderr) << "monitor-seed: " << message << '\n';
    return 2;
}

// The program's options, and what they mean for the data set.
class SeedCommandLine {
public:
    // The option members are initialised before this body runs, so they can be registered here.
    // process() must be called before read(), which only looks at values already parsed.
    SeedCommandLine()
    {
        m_parser.setApplicationDescription(
            QStringLiteral("Prints INSERT statements with demo data for the support monitor database.\n"
                           "Load the schema first, then pipe the output into: mariadb DBNAME"));
        m_parser.addHelpOption();
        m_parser.addOptions({m_clientsOption, m_seedOption, m_todayOption, m_accessesOption, m_ticketsOption});
    }

    // Reads the processed command line into `options`; the message for the first value that does not fit, or an
    // empty text.
    QString read(SeedOptions& options) const
    {
        // The program takes options only, so a stray word, such as a value typed without its
        // option name, is refused instead of ignored.
        if (!m_parser.positionalArguments().isEmpty())
            return QStringLiteral("unexpected argument '%1'").arg(m_parser.positionalArguments().constFirst());
        bool ok = false;
        // value() returns the option's default when it was not given, so defaults pass through the
        // same conversion and range check as typed values. toInt() also clears `ok` for a number
        // too large for an int.
        options.clients = m_parser.value(m_clientsOption).toInt(&ok);
        if (!ok || options.clients < 0)
            return QStringLiteral("--clients expects a non-negative whole number");
        // toUInt() refuses negative numbers and those above 4294967295, so the range in the
        // message needs no comparison of its own.
        options.seed = m_parser.value(m_seedOption).toUInt(&ok);
        if (!ok)
            return QStringLiteral("--seed expects a whole number between 0 and 4294967295");
        options.accessesPerClient = m_parser.value(m_accessesOption).toDouble(&ok);
        if (!ok || options.accessesPerClient < 0 || options.accessesPerClient > 1000)
            return QStringLiteral("--accesses expects a number between 0 and 1000");
        options.ticketsShare = m_parser.value(m_ticketsOption).toDouble(&ok);
        if (!ok || options.ticketsShare < 0 || options.ticketsShare > 1)
            return QStringLiteral("--tickets-share expects a number between 0 and 1");
        // Without --today the data depends on the day of the run, so repeating a data set exactly
        // takes the same --today as well as the same seed.
        if (!m_parser.isSet(m_todayOption)) {
            options.today = QDate::currentDate();
            return QString();
        }
        // A date that does not exist, such as 2026-02-30, comes out invalid and is refused like
        // malformed text.
        options.today = QDate::fromString(m_parser.value(m_todayOption), Qt::ISODate);
        if (!options.today.isValid())
            return QStringLiteral("--today expects a date as YYYY-MM-DD");
        return QString();
    }

    // QCommandLineParser::process() ends the program itself for --help and for an unknown option,
    // so read() never sees those cases.
    void process(const QCoreApplication& app) { m_parser.process(app); }

private:
    QCommandLineParser m_parser;
    // The last argument is the default, kept as text and converted by read(); the description
    // repeats it by hand, so the two must be changed together.
    const QCommandLineOption m_clientsOption{QStringLiteral("clients"),
                                             QStringLiteral("Number of clients (default 300)."), QStringLiteral("N"),
                                             QStringLiteral("300")};
    const QCommandLineOption m_seedOption{QStringLiteral("seed"),
                                          QStringLiteral("Random seed; the same seed gives the same data (default 1)."),
                                          QStringLiteral("S"), QStringLiteral("1")};
    // It has no default value, which is why read() asks isSet() instead of converting an empty
    // text.
    const QCommandLineOption m_todayOption{QStringLiteral("today"),
                                           QStringLiteral("Reference date YYYY-MM-DD (default: the current date)."),
                                           QStringLiteral("date")};
    const QCommandLineOption m_accessesOption{QStringLiteral("accesses"),
                                              QStringLiteral("Average accesses per client (default 5)."),
                                              QStringLiteral("N"), QStringLiteral("5")};
    const QCommandLineOption m_ticketsOption{QStringLiteral("tickets-share"),
                                             QStringLiteral("Share of clients with at least one ticket, 0..1 "
                                                            "(default 0.3)."),
                                             QStringLiteral("P"), QStringLiteral("0.3")};
};

} // namespace

int main(int argc, char* argv[])
{
    // The application object has to exist before the command line is processed, since the parser
    // takes its arguments from it.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("monitor-seed"));

    SeedCommandLine commandLine;
    commandLine.process(app);
    SeedOptions options;
    const QString error = commandLine.read(options);
    if (!error.isEmpty())
        return fail(error);

    QFile out;
    // The output is opened on the C stream already connected to the terminal, file or pipe, so the
    // script goes wherever the shell sent it.
    if (!out.open(stdout, QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot write to standard output"));

    const DemoSeeder seeder(options);
    seeder.writeSql(seeder.generate(), out);
    // Output is buffered, so a full disk or a closed pipe may show only at the flush. Checking
    // error() as well catches a write that failed earlier; without both, a truncated script could
    // end with exit code 0.
    if (!out.flush() || out.error() != QFileDevice::NoError)
        return fail(QStringLiteral("writing the output failed"));
    return 0;
}
