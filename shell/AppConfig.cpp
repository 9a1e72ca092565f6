#include "AppConfig.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

QString AppConfig::defaultPath()
{
    const QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("brisalto"),
                             QStringLiteral("monitor"));
    return settings.fileName();
}

QString AppConfig::configuredPath()
{
    const QString fromEnv = qEnvironmentVariable("MONITOR_CONFIG");
    return fromEnv.isEmpty() ? defaultPath() : fromEnv;
}

bool AppConfig::load(const QString& path, QString* error)
{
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

    // An unquoted value with commas comes back as a list (QSettings' INI
    // convention), and a password may well hold a comma: say how to write it
    // instead of reading it as empty.
    auto read = [&](const QString& key, const QString& fallback, QString* value) {
        const QVariant v = ini.value(key, fallback);
        if (v.typeId() == QMetaType::QStringList) {
            fail(QStringLiteral("Settings file %1: the value of the key %2 holds a comma; write it in double quotes.")
                     .arg(path, key));
            return false;
        }
        *value = v.toString();
        return true;
    };
    auto required = [&](const QString& key, QString* value) {
        if (!read(key, QString(), value))
            return false;
        if (value->isEmpty()) {
            fail(QStringLiteral("Settings file %1: the key %2 is missing.").arg(path, key));
            return false;
        }
        return true;
    };

    Connection::Settings db;
    QString portText;
    if (!required(QStringLiteral("database/host"), &db.host) ||
        !required(QStringLiteral("database/password"), &db.password) ||
        !read(QStringLiteral("database/port"), QStringLiteral("0"), &portText) ||
        !read(QStringLiteral("database/name"), QStringLiteral("brisaltosoft1"), &db.databaseName) ||
        !read(QStringLiteral("database/user"), QStringLiteral("brisaltosoft1"), &db.userName))
        return false;
    bool ok = false;
    db.port = portText.toInt(&ok);
    if (!ok || db.port < 0 || db.port > 65535)
        return fail(QStringLiteral("Settings file %1: the key database/port is not a port number.").arg(path));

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
