// The support-desk monitor.
#include "AppConfig.h"
#include "AudioLibrary.h"
#include "MonitorApplication.h"
#include "TForm1.h"

#include <cstdio>

int main(int argc, char* argv[])
{
    MonitorApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("monitor"));
    QApplication::setApplicationDisplayName(QStringLiteral("Monitor"));

    AppConfig config;
    QString error;
    if (!config.load(AppConfig::configuredPath(), &error)) {
        std::fprintf(stderr, "monitor: %s\n", qPrintable(error));
        return 1;
    }

    AudioLibrary audio;
    TForm1 form(config, &audio);
    form.showMaximized();
    return app.exec();
}
