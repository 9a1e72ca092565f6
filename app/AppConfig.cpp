/*
 * Finds the settings file and loads the database settings and the access password hash from it.
 * The members are set at the very end of load, so a load that fails leaves the earlier values in
 * place.
 */
#include "AppConfig.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

QString AppConfig::defaultPath()
{
    // The object is made just to ask QSettings where a per-user INI file of these names belongs;
    // nothing is stored through it.
    const QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("brisalto"),
                             QStringLiteral("monitor"));
    return settings.fileName();
}

QString AppConfig::configuredPath()
{
    // A variable that is set but empty counts as not set.
    const QString fromEnv = qEnvironmentVariable("MONITOR_CONFIG");
    return fromEnv.isEmpty() ? defaultPath() : fromEnv;
}

bool AppConfig::load(const QString& path, QString* error)
{
    // Returns false so that a check can report and leave in one statement; `error` may be null.
    auto fail = [&](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return fail(QStringLiteral("Settings file %1 not found.").arg(path));
    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        return fail(QStringLiteral("Settings file %1 cannot be read.").arg(path));

    // An empty value counts as missing, and the message names the key.
    auto required = [&](const QString& key, QString* value) {
        const QVariant v = ini.value(key);
        if (!v.isValid() || v.toString().isEmpty()) {
            fail(QStringLiteral("Settings file %1: the key %2 is missing.").arg(path, key));
            return false;
        }
        *value = v.toString();
        return true;
    };

    Connection::Settings db;
    QString portText;
    if (!required(QStringLiteral("database/host"), &db.host) ||
        !required(QStringLiteral("database/password"), &db.password))
        return false;
    // A missing port becomes "0" and passes the check below, while "abc" or "70000" is refused.
    portText = ini.value(QStringLiteral("database/port"), QStringLiteral("0")).toString();
    bool ok = false;
    db.port = portText.toInt(&ok);
    if (!ok || db.port < 0 || db.port > 65535)
        return fail(QStringLiteral("Settings file %1: the key database/port is not a port number.").arg(path));
    db.databaseName = ini.value(QStringLiteral("database/name"), QStringLiteral("brisaltosoft1")).toString();
    db.userName = ini.value(QStringLiteral("database/user"), QStringLiteral("brisaltosoft1")).toString();

    QString hashText;
    if (!required(QStringLiteral("access/password_hash"), &hashText))
        return false;
    QString why;
    PasswordHash hash;
    if (!PasswordHash::parse(hashText, &hash, &why))
        return fail(QStringLiteral("Settings file %1: the key access/password_hash is malformed (%2).").arg(path, why));

    m_database = db;
    m_access = hash;
    return true;
}
