#include "AppConfig.h"

#include <QDir>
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

    // TLS. Files named relative to the settings file's folder.
    const QDir folder = info.absoluteDir();
    auto file = [&](const QString& key, QString* value) {
        if (!read(key, QString(), value))
            return false;
        if (!value->isEmpty())
            *value = QDir::cleanPath(folder.absoluteFilePath(*value));
        return true;
    };
    QString requiredText;
    if (!file(QStringLiteral("database/tls_ca"), &db.tlsCa) ||
        !file(QStringLiteral("database/tls_cert"), &db.tlsCert) ||
        !file(QStringLiteral("database/tls_key"), &db.tlsKey) ||
        !read(QStringLiteral("database/tls_required"), QString(), &requiredText))
        return false;
    if (db.tlsCert.isEmpty() != db.tlsKey.isEmpty())
        return fail(
            QStringLiteral("Settings file %1: the keys database/tls_cert and database/tls_key go together.").arg(path));
    // A CA means TLS: the client library checks a server's certificate only
    // on a connection that has one, so it refuses a server without TLS.
    const QString flag = requiredText.trimmed().toLower();
    if (flag.isEmpty())
        db.tlsRequired = !db.tlsCa.isEmpty();
    else if (flag == QLatin1String("true") || flag == QLatin1String("1") || flag == QLatin1String("yes"))
        db.tlsRequired = true;
    else if (flag == QLatin1String("false") || flag == QLatin1String("0") || flag == QLatin1String("no"))
        db.tlsRequired = false;
    else
        return fail(
            QStringLiteral("Settings file %1: the key database/tls_required is neither true nor false.").arg(path));
    if (!db.tlsRequired && !db.tlsCa.isEmpty())
        return fail(QStringLiteral("Settings file %1: the key database/tls_required cannot be false with "
                                   "database/tls_ca: the server's certificate is checked on TLS connections only.")
                        .arg(path));
    if (!db.tlsCert.isEmpty() && !db.tlsRequired)
        return fail(QStringLiteral("Settings file %1: the key database/tls_cert needs TLS (database/tls_ca or "
                                   "database/tls_required).")
                        .arg(path));

    QString hashText;
    if (!required(QStringLiteral("access/password_hash"), &hashText))
        return false;
    QString why;
    PasswordHash hash;
    if (!PasswordHash::parse(hashText, &hash, &why))
        return fail(QStringLiteral("Settings file %1: the key access/password_hash is malformed (%2).").arg(path, why));

    // The seconds a TV shows each page of a board wider than its screen.
    QString pageText;
    if (!read(QStringLiteral("board/page_seconds"), QString::number(kDefaultPageSeconds), &pageText))
        return false;
    const int pageSeconds = pageText.trimmed().toInt(&ok);
    if (!ok || pageSeconds < 1 || pageSeconds > 3600)
        return fail(
            QStringLiteral("Settings file %1: the key board/page_seconds is not a number of seconds from 1 to 3600.")
                .arg(path));

    m_database = db;
    m_access = hash;
    m_pageSeconds = pageSeconds;
    m_exposure = exposureWarning(path);
    return true;
}

QString AppConfig::exposureWarning(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    // Another account reads the file when the file lets it and every folder on
    // the way lets it through: by the group's bits or by everybody's.
    QFileDevice::Permissions file = info.permissions();
    bool byGroup = file & QFileDevice::ReadGroup;
    bool byOthers = file & QFileDevice::ReadOther;
    for (QDir folder = info.absoluteDir(); byGroup || byOthers;) {
        const QFileDevice::Permissions passage = QFileInfo(folder.absolutePath()).permissions();
        byGroup = byGroup && (passage & QFileDevice::ExeGroup);
        byOthers = byOthers && (passage & QFileDevice::ExeOther);
        if (!folder.cdUp())
            break;
    }
    if (!byGroup && !byOthers)
        return {};
    return QStringLiteral("Atenção: outras contas podem ler o arquivo de configurações %1, que guarda a senha do "
                          "banco; restrinja-o ao seu dono (chmod 600 %1).")
        .arg(QDir::toNativeSeparators(info.absoluteFilePath()));
}
