#pragma once

#include "Connection.h"
#include "PasswordHash.h"

#include <QFileInfo>
#include <QSettings>
#include <QString>
#include <memory>
#include <optional>

// Reads the keys of one settings file for AppConfig::load, each checked as it
// is read. The first fault ends the reading: false, with a message that names
// the file and the key at fault (and never holds a password).
class SettingsFileReader {
public:
    // The message of the first fault goes to `error`, when given.
    SettingsFileReader(const QString& path, QString* error);

    // Whether the file is there, can be read and is in INI format.
    bool open();
    bool hasSection(const QString& name) const;

    // A server's section: [database], the central server, or [replica], whose
    // account, password and database name are those of `defaults` unless it
    // names its own.
    bool server(const QString& section, Connection::Settings& db, const Connection::Settings* defaults);
    // [access] password_hash.
    bool accessPassword(PasswordHash* hash);
    // [board] page_seconds: from 1 to 3600, `fallback` when absent.
    bool pageSeconds(int fallback, int* seconds);

private:
    bool fail(const QString& message);
    // The key's value as text, `fallback` when absent.
    bool read(const QString& key, const QString& fallback, QString* value);
    // The same, and not empty.
    bool required(const QString& key, QString* value);
    // A file's name, made absolute from the settings file's folder.
    bool file(const QString& key, QString* value);
    // A yes or no already read as `text`: empty when the text is.
    bool flag(const QString& key, const QString& text, std::optional<bool>* value);
    bool hosts(const QString& section, Connection::Settings& db);
    bool tls(const QString& section, Connection::Settings& db);
    bool compress(const QString& section, Connection::Settings& db);

    QString m_path;
    QString* m_error;
    QFileInfo m_info;
    std::unique_ptr<QSettings> m_ini;
};
