#include "AppConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>

namespace {
QString scopePath(QSettings::Scope scope)
{
    const QSettings settings(QSettings::IniFormat, scope, QStringLiteral("brisalto"), QStringLiteral("monitor"));
    return settings.fileName();
}
} // namespace

QString AppConfig::defaultPath()
{
    return scopePath(QSettings::UserScope);
}

QString AppConfig::systemPath()
{
    return scopePath(QSettings::SystemScope);
}

QString AppConfig::configuredPath(const QString& chosen)
{
    if (!chosen.isEmpty())
        return chosen;
    const QString fromEnv = qEnvironmentVariable("MONITOR_CONFIG");
    if (!fromEnv.isEmpty())
        return fromEnv;
    // The user's own file, or else the one the administrator wrote for every
    // account; when neither exists, the user's, which the first start writes.
    const QString user = defaultPath();
    if (QFileInfo::exists(user))
        return user;
    const QString system = systemPath();
    return QFileInfo::exists(system) ? system : user;
}

bool AppConfig::load(const QString& path, QString* error)
{
    auto fail = [&](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    const QFileInfo info(path);
    if (!info.exists())
        return fail(QStringLiteral("Arquivo de configurações %1 não encontrado.").arg(path));
    if (!info.isFile())
        return fail(QStringLiteral("Não foi possível ler o arquivo de configurações %1: não é um arquivo.").arg(path));
    // QSettings reads an unreadable file as an empty one: ask the file itself.
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly))
        return fail(
            QStringLiteral("Não foi possível ler o arquivo de configurações %1: %2.").arg(path, probe.errorString()));
    probe.close();
    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        return fail(QStringLiteral("O arquivo de configurações %1 não está no formato INI.").arg(path));

    // An unquoted value with commas comes back as a list (QSettings' INI
    // convention), and a password may well hold a comma: say how to write it
    // instead of reading it as empty.
    auto read = [&](const QString& key, const QString& fallback, QString* value) {
        const QVariant v = ini.value(key, fallback);
        if (v.typeId() == QMetaType::QStringList) {
            fail(QStringLiteral("Arquivo de configurações %1: o valor da chave %2 tem vírgula; escreva-o entre "
                                "aspas duplas.")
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
            fail(QStringLiteral("Arquivo de configurações %1: falta a chave %2.").arg(path, key));
            return false;
        }
        return true;
    };

    // A server's section: [database], the central server, or [replica], whose
    // account and database name are those of [database] unless it names its own.
    auto server = [&](const QString& section, Connection::Settings& db, const Connection::Settings* defaults) {
        auto key = [&](const QString& name) {
            return section + QLatin1Char('/') + name;
        };
        QString portText;
        // A cluster's nodes, tried in order: written with or without quotes (Qt
        // reads the unquoted form as a list), kept as the client library takes them.
        bool hostsRead = false;
        if (const QVariant hosts = ini.value(key(QStringLiteral("host"))); hosts.typeId() == QMetaType::QStringList) {
            QStringList names;
            for (const QString& name : hosts.toStringList()) {
                if (!name.trimmed().isEmpty())
                    names << name.trimmed();
            }
            db.host = names.join(QLatin1Char(','));
            hostsRead = !db.host.isEmpty();
        }
        if (!hostsRead && !required(key(QStringLiteral("host")), &db.host))
            return false;
        const bool passwordRead = defaults ? read(key(QStringLiteral("password")), defaults->password, &db.password)
                                           : required(key(QStringLiteral("password")), &db.password);
        if (!passwordRead || !read(key(QStringLiteral("port")), QStringLiteral("0"), &portText) ||
            !read(key(QStringLiteral("name")), defaults ? defaults->databaseName : QStringLiteral("brisaltosoft1"),
                  &db.databaseName) ||
            !read(key(QStringLiteral("user")), defaults ? defaults->userName : QStringLiteral("brisaltosoft1"),
                  &db.userName))
            return false;
        bool ok = false;
        db.port = portText.toInt(&ok);
        if (!ok || db.port < 0 || db.port > 65535)
            return fail(QStringLiteral("Arquivo de configurações %1: a chave %2/port não é um número de porta.")
                            .arg(path, section));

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
        if (!file(key(QStringLiteral("tls_ca")), &db.tlsCa) || !file(key(QStringLiteral("tls_cert")), &db.tlsCert) ||
            !file(key(QStringLiteral("tls_key")), &db.tlsKey) ||
            !read(key(QStringLiteral("tls_required")), QString(), &requiredText))
            return false;
        if (db.tlsCert.isEmpty() != db.tlsKey.isEmpty())
            return fail(QStringLiteral("Arquivo de configurações %1: as chaves %2/tls_cert e %2/tls_key vão juntas.")
                            .arg(path, section));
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
            return fail(QStringLiteral("Arquivo de configurações %1: a chave %2/tls_required não é true nem false.")
                            .arg(path, section));
        if (!db.tlsRequired && !db.tlsCa.isEmpty())
            return fail(QStringLiteral("Arquivo de configurações %1: a chave %2/tls_required não pode ser false "
                                       "com %2/tls_ca: o certificado do servidor só é verificado em conexões TLS.")
                            .arg(path, section));
        if (!db.tlsCert.isEmpty() && !db.tlsRequired)
            return fail(QStringLiteral("Arquivo de configurações %1: a chave %2/tls_cert exige TLS (%2/tls_ca "
                                       "ou %2/tls_required).")
                            .arg(path, section));

        // The compressed protocol, for a central server reached over a slow or
        // distant link; off unless asked for.
        QString compressText;
        if (!read(key(QStringLiteral("compress")), QString(), &compressText))
            return false;
        const QString compress = compressText.trimmed().toLower();
        if (compress.isEmpty() || compress == QLatin1String("false") || compress == QLatin1String("0") ||
            compress == QLatin1String("no"))
            db.compress = false;
        else if (compress == QLatin1String("true") || compress == QLatin1String("1") ||
                 compress == QLatin1String("yes"))
            db.compress = true;
        else
            return fail(QStringLiteral("Arquivo de configurações %1: a chave %2/compress não é true nem false.")
                            .arg(path, section));
        return true;
    };
    Connection::Settings db;
    if (!server(QStringLiteral("database"), db, nullptr))
        return false;
    // A replica for the reads, when the file has the section.
    std::optional<Connection::Settings> replica;
    if (ini.childGroups().contains(QStringLiteral("replica"))) {
        replica.emplace();
        if (!server(QStringLiteral("replica"), *replica, &db))
            return false;
    }

    QString hashText;
    if (!required(QStringLiteral("access/password_hash"), &hashText))
        return false;
    QString why;
    PasswordHash hash;
    if (!PasswordHash::parse(hashText, &hash, &why))
        return fail(QStringLiteral("Arquivo de configurações %1: a chave access/password_hash está malformada (%2).")
                        .arg(path, why));

    // The seconds a TV shows each page of a board wider than its screen.
    QString pageText;
    if (!read(QStringLiteral("board/page_seconds"), QString::number(kDefaultPageSeconds), &pageText))
        return false;
    bool ok = false;
    const int pageSeconds = pageText.trimmed().toInt(&ok);
    if (!ok || pageSeconds < 1 || pageSeconds > 3600)
        return fail(
            QStringLiteral("Arquivo de configurações %1: a chave board/page_seconds não é um número de segundos de 1 "
                           "a 3600.")
                .arg(path));

    m_database = db;
    m_replica = replica;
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

bool AppConfig::write(const QString& path, const Connection::Settings& database, const QString& passwordHash,
                      QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("Não foi possível gravar o arquivo de configurações %1: %2.").arg(path, why);
        return false;
    };
    // Qt's own INI writer quotes and escapes the values; it writes in a
    // folder of the account's alone, and the text is then copied to a file
    // created readable by its owner only.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return fail(scratch.errorString());
    QByteArray text;
    {
        const QString draft = scratch.filePath(QStringLiteral("monitor.ini"));
        {
            QSettings ini(draft, QSettings::IniFormat);
            ini.setValue(QStringLiteral("database/host"), database.host);
            ini.setValue(QStringLiteral("database/port"), QString::number(database.port));
            ini.setValue(QStringLiteral("database/name"), database.databaseName);
            ini.setValue(QStringLiteral("database/user"), database.userName);
            ini.setValue(QStringLiteral("database/password"), database.password);
            ini.setValue(QStringLiteral("access/password_hash"), passwordHash);
            ini.sync();
            if (ini.status() != QSettings::NoError)
                return fail(QStringLiteral("erro do formato INI"));
        }
        QFile draftFile(draft);
        if (!draftFile.open(QIODevice::ReadOnly))
            return fail(draftFile.errorString());
        text = draftFile.readAll();
    }

    const QFileInfo info(path);
    // The folders on the way, each for the owner alone.
    QStringList missing;
    for (QString folder = info.absolutePath(); !QFileInfo::exists(folder);) {
        missing.prepend(folder);
        const QString up = QFileInfo(folder).absolutePath();
        if (up == folder)
            break;
        folder = up;
    }
    for (const QString& folder : missing) {
        if (!QDir().mkdir(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
            return fail(QStringLiteral("a pasta %1 não pôde ser criada").arg(folder));
    }

    const QString part = info.absoluteFilePath() + QStringLiteral(".novo");
    QFile::remove(part);
    QFile file(part);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return fail(file.errorString());
    if (file.write(text) != text.size() || !file.flush() || ::fsync(file.handle()) != 0) {
        const QString why = file.errorString();
        file.close();
        QFile::remove(part);
        return fail(why);
    }
    file.close();
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(info.absoluteFilePath()).constData()) != 0) {
        QFile::remove(part);
        return fail(QStringLiteral("o arquivo não pôde ser posto no lugar"));
    }
    return true;
}
