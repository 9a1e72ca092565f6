/*
 * Starts a benchmark in a fixed order: the application object, then the parsed command line, then
 * the settings file which that line names. Later option lookups read the same parser.
 */
#include "BenchProgram.h"

#include "BenchSupport.h"

BenchProgram::BenchProgram(int& argc, char** argv, ApplicationMaker makeApplication,
                           const QList<QCommandLineOption>& options)
    : m_application(makeApplication(argc, argv))
{
    m_parser.addOption({QStringLiteral("config"), QStringLiteral("Settings file."), QStringLiteral("file")});
    m_parser.addOptions(options);
    // process() ends the program on an unknown option; it must run before configPath(), which
    // reads the parsed value.
    m_parser.process(*m_application);
    m_config = BenchSupport::loadConfig(configPath());
}

std::unique_ptr<QCoreApplication> BenchProgram::coreApplication(int& argc, char** argv)
{
    return std::make_unique<QCoreApplication>(argc, argv);
}

QCommandLineOption BenchProgram::passwordOption()
{
    return {QStringLiteral("password"), QStringLiteral("Access password."), QStringLiteral("text")};
}

qint64 BenchProgram::wholeNumber(const QString& name, qint64 fallback) const
{
    return BenchSupport::wholeNumberOption(m_parser, name, fallback);
}
