#pragma once

#include <QCommandLineParser>
#include <QString>

class QCoreApplication;

// The program's command line: --help, --version and the options of the table
// in CommandLine.cpp (one line each). --help also says where the settings
// file is looked for.
class CommandLine {
public:
    // Answers --help and --version, which need no window system, and ends the
    // program; returns when neither was asked for. Call before the
    // application object exists.
    static void answerQueries(int argc, char* argv[]);

    // Reads what the application left of the command line (Qt's own options
    // taken out); a wrong option or argument ends the program with a message.
    explicit CommandLine(const QCoreApplication& app);

    bool isSet(const QString& option) const { return m_parser.isSet(option); }
    QString value(const QString& option) const { return m_parser.value(option); }

    // The settings file given with --config; empty when none.
    QString configPath() const { return value(QStringLiteral("config")); }
    // --tela-cheia: the board alone on the whole screen from the start.
    bool boardFullScreen() const { return isSet(QStringLiteral("tela-cheia")); }

private:
    CommandLine();
    // What --help says before the options; `given`: the file of --config.
    static QString description(const QString& given);

    QCommandLineParser m_parser;
};
