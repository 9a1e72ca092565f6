// The support-desk monitor.
#include "AppConfig.h"
#include "AudioLibrary.h"
#include "CommandLine.h"
#include "MainWindow.h"
#include "MonitorApplication.h"
#include "SettingsStart.h"

#include <QTextStream>
#include <cstdio>

int main(int argc, char* argv[])
{
    // Set before answerQueries, which runs on the raw arguments while no application object exists
    // yet.
    QCoreApplication::setOrganizationName(QStringLiteral("brisalto"));
    QCoreApplication::setApplicationName(QStringLiteral("monitor"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MONITOR_VERSION));
    CommandLine::answerQueries(argc, argv);

    MonitorApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Monitor"));
    QGuiApplication::setDesktopFileName(QStringLiteral("br.com.brisalto.monitor"));
    const CommandLine commandLine(app);

    AppConfig config;
    QTextStream errors(stderr);
    // Without settings the process ends with code 1, before the audio library or the window is
    // made.
    if (!SettingsStart::obtain(commandLine.configPath(), &config, errors))
        return 1;

    // The window keeps only a pointer to the library, so the library is declared first and
    // destroyed after it.
    AudioLibrary audio;
    MainWindow form(config, &audio);
    form.showAtStart(commandLine.boardFullScreen());
    return app.exec();
}
