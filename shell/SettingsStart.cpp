/*
 * Loads the program's settings at start, first having the settings dialog write the file when it
 * does not exist.
 */
#include "SettingsStart.h"

#include "AppConfig.h"
#include "Dialogs.h"
#include "SettingsDialog.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

bool SettingsStart::obtain(const QString& chosen, AppConfig* config, QTextStream& errors)
{
    const QString path = AppConfig::configuredPath(chosen);
    if (!QFileInfo::exists(path)) {
        SettingsDialog dialog(path);
        if (Dialogs::exec(&dialog) != QDialog::Accepted)
            return false;
    }
    QString error;
    // A file just written by the dialog is loaded like any other, so it goes through the same
    // checks.
    if (config->load(path, &error))
        return true;
    errors << QCoreApplication::applicationName() << ": " << error << Qt::endl;
    Dialogs::message(error);
    return false;
}
