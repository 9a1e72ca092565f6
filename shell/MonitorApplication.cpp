/*
 * Loads Qt's Brazilian Portuguese texts at construction and delivers events under the error
 * recovery's guard.
 */
#include "MonitorApplication.h"

#include "ErrorRecovery.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

MonitorApplication::MonitorApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    installQtTranslations(this);
}

bool MonitorApplication::installQtTranslations(QCoreApplication* application)
{
    // Owned by the application, because installTranslator does not take ownership.
    auto* translator = new QTranslator(application);
    if (!translator->load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

bool MonitorApplication::notify(QObject* receiver, QEvent* event)
{
    // Stays false when a handler throws, so the event then counts as not handled.
    bool result = false;
    ErrorRecovery::guard(receiver, [&] { result = QApplication::notify(receiver, event); });
    return result;
}
