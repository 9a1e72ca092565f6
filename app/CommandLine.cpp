#include "CommandLine.h"

#include "AppConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QList>

#include <cstdlib>

namespace {
// The program's options besides --help and --version.
QList<QCommandLineOption> options()
{
    return {
        {{QStringLiteral("c"), QStringLiteral("config")},
         QStringLiteral("Lê as configurações do <arquivo> (em vez de MONITOR_CONFIG ou dos lugares abaixo)."),
         QStringLiteral("arquivo")},
        {QStringLiteral("tela-cheia"),
         QStringLiteral("Começa com o quadro dos clientes sozinho na tela inteira, sem moldura nem abas (F11 alterna); "
                        "a senha de acesso é pedida antes.")},
    };
}
} // namespace

CommandLine::CommandLine()
{
    m_parser.addHelpOption();
    m_parser.addVersionOption();
    m_parser.addOptions(options());
}

CommandLine::CommandLine(const QCoreApplication& app)
    : CommandLine()
{
    // --help names the file that this command line would have read.
    m_parser.parse(app.arguments());
    m_parser.setApplicationDescription(description(configPath()));
    m_parser.process(app);
}

void CommandLine::answerQueries(int argc, char* argv[])
{
    static const QStringList queries = {QStringLiteral("-h"), QStringLiteral("--help"), QStringLiteral("--help-all"),
                                        QStringLiteral("-?"), QStringLiteral("-v"),     QStringLiteral("--version")};
    bool asked = false;
    for (int i = 1; i < argc && !asked; ++i)
        asked = queries.contains(QString::fromLocal8Bit(argv[i]));
    if (!asked)
        return;
    // A plain application object: no display needed to print the answer.
    QCoreApplication app(argc, argv);
    CommandLine line(app);
    // Not reached: process() printed the answer, or the error of a wrong
    // option given with it, and ended the program.
    std::exit(0);
}

QString CommandLine::description(const QString& given)
{
    const QString chosen = QDir::toNativeSeparators(AppConfig::configuredPath(given));
    return QStringLiteral("Monitor de suporte: a situação dos clientes no banco central, os tickets de atendimento e "
                          "as mensagens para os clientes.\n\n"
                          "Arquivo de configurações, o primeiro que valer:\n"
                          "  1. o dado com --config;\n"
                          "  2. o indicado pela variável de ambiente MONITOR_CONFIG;\n"
                          "  3. o do usuário, quando existe: %1\n"
                          "  4. o de todas as contas desta máquina: %2\n"
                          "Sem nenhum deles, o monitor abre o diálogo de configurações e grava o do usuário.\n"
                          "Agora vale: %3")
        .arg(QDir::toNativeSeparators(AppConfig::defaultPath()), QDir::toNativeSeparators(AppConfig::systemPath()),
             chosen);
}
