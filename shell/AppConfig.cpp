#include "AppConfig.h"

#include "SettingsFileReader.h"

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

// The settings file's text. Qt's own INI writer quotes and escapes the
// values; it writes in a folder of the account's alone, and the text is then
// copied to a file created readable by its owner only.
bool iniText(const Connection::Settings& database, const QString& passwordHash, QByteArray* text, QString* why)
{
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        *why = scratch.errorString();
        return false;
    }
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
        if (ini.status() != QSettings::NoError) {
            *why = QStringLiteral("erro do formato INI");
            return false;
        }
    }
    QFile draftFile(draft);
    if (!draftFile.open(QIODevice::ReadOnly)) {
        *why = draftFile.errorString();
        return false;
    }
    *text = draftFile.readAll();
    return true;
}

// The folders on the way to the file, each made for the owner alone.
bool makeFolders(const QFileInfo& info, QString* why)
{
    QStringList missing;
    for (QString folder = info.absolutePath(); !QFileInfo::exists(folder);) {
        missing.prepend(folder);
        const QString up = QFileInfo(folder).absolutePath();
        if (up == folder)
            break;
        folder = up;
    }
    for (const QString& folder : missing) {
        if (!QDir().mkdir(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
            *why = QStringLiteral("a pasta %1 não pôde ser criada").arg(folder);
            return false;
        }
    }
    return true;
}

// Writes the text beside the file, readable by its owner only from its first
// byte, and then puts it in the file's place.
bool putInPlace(const QFileInfo& info, const QByteArray& text, QString* why)
{
    const QString part = info.absoluteFilePath() + QStringLiteral(".novo");
    QFile::remove(part);
    QFile file(part);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        *why = file.errorString();
        return false;
    }
    if (file.write(text) != text.size() || !file.flush() || ::fsync(file.handle()) != 0) {
        *why = file.errorString();
        file.close();
        QFile::remove(part);
        return false;
    }
    file.close();
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(info.absoluteFilePath()).constData()) != 0) {
        QFile::remove(part);
        *why = QStringLiteral("o arquivo não pôde ser posto no lugar");
        return false;
    }
    return true;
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
    SettingsFileReader file(path, error);
    if (!file.open())
        return false;
    Connection::Settings db;
    if (!file.server(QStringLiteral("database"), db, nullptr))
        return false;
    // A replica for the reads, when the file has the section.
    std::optional<Connection::Settings> replica;
    if (file.hasSection(QStringLiteral("replica"))) {
        replica.emplace();
        if (!file.server(QStringLiteral("replica"), *replica, &db))
            return false;
    }
    PasswordHash hash;
    int pageSeconds = kDefaultPageSeconds;
    if (!file.accessPassword(&hash) || !file.pageSeconds(kDefaultPageSeconds, &pageSeconds))
        return false;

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
    const QFileInfo info(path);
    QByteArray text;
    QString why;
    if (iniText(database, passwordHash, &text, &why) && makeFolders(info, &why) && putInPlace(info, text, &why))
        return true;
    if (error)
        *error = QStringLiteral("Não foi possível gravar o arquivo de configurações %1: %2.").arg(path, why);
    return false;
}
