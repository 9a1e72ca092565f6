#pragma once

#include "AppConfig.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QList>
#include <QString>
#include <memory>

// How every benchmark program starts: its application object, its command
// line (--config FILE, then the program's own options) and the settings that
// file holds. A settings file that cannot be read ends the program with the
// reason; an option that is not the program's ends it with Qt's message.
class BenchProgram {
public:
    // Makes the program's application object from its command line:
    // coreApplication for a program without a window, BenchWindow::application
    // for one that opens the monitor's window.
    using ApplicationMaker = std::unique_ptr<QCoreApplication> (*)(int& argc, char** argv);

    BenchProgram(int& argc, char** argv, ApplicationMaker makeApplication, const QList<QCommandLineOption>& options);
    BenchProgram(const BenchProgram&) = delete;
    BenchProgram& operator=(const BenchProgram&) = delete;

    static std::unique_ptr<QCoreApplication> coreApplication(int& argc, char** argv);
    // --password TEXT: the access password typed into the window's prompt.
    static QCommandLineOption passwordOption();

    QCoreApplication& application() const { return *m_application; }
    const QCommandLineParser& parser() const { return m_parser; }
    const AppConfig& config() const { return m_config; }
    QString configPath() const { return value(QStringLiteral("config")); }
    QString password() const { return value(QStringLiteral("password")); }
    bool isSet(const QString& name) const { return m_parser.isSet(name); }
    QString value(const QString& name) const { return m_parser.value(name); }
    // The option's whole number, or the fallback when it is not given;
    // anything else ends the program with a message.
    qint64 wholeNumber(const QString& name, qint64 fallback) const;

private:
    std::unique_ptr<QCoreApplication> m_application;
    QCommandLineParser m_parser;
    AppConfig m_config;
};
