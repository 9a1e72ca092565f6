#pragma once

#include "Connection.h"
#include "PasswordHash.h"

#include <QString>
#include <optional>

// The monitor's settings file: the one chosen on the command line, or else the
// INI file named by MONITOR_CONFIG, or else the per-user location of Qt's
// settings, or, when the user has no file there, the system-wide one.
class AppConfig {
public:
    // The per-user file (~/.config/brisalto/monitor.ini).
    static QString defaultPath();
    // The file for every account of the machine (/etc/xdg/brisalto/monitor.ini).
    static QString systemPath();
    // The file the program reads: `chosen` when given, else MONITOR_CONFIG,
    // else the user's when it exists, else the system-wide one when that
    // exists, else the user's (which the first start writes).
    static QString configuredPath(const QString& chosen = {});

    // Reads and checks the file; false with a message naming the file and the
    // key at fault. No message ever holds a password.
    bool load(const QString& path, QString* error);

    // Writes a new settings file: these database settings and the access
    // password's stored form (PasswordHash::create). Readable and writable by
    // its owner only from its first byte; missing folders are made for the
    // owner alone. False with a message naming the file when it cannot.
    static bool write(const QString& path, const Connection::Settings& database, const QString& passwordHash,
                      QString* error);

    const Connection::Settings& database() const { return m_database; }
    // [replica]: a replica of the central server for the reads (the keys of
    // [database]; its account and database name default to those).
    const std::optional<Connection::Settings>& replica() const { return m_replica; }
    const PasswordHash& accessPassword() const { return m_access; }
    // [board] page_seconds: how long a TV shows each page of a board wider than its screen.
    static constexpr int kDefaultPageSeconds = 15;
    int pageSeconds() const { return m_pageSeconds; }

    // The warning for a settings file that other accounts can read (it holds
    // the database password); empty when only its owner can. For the status
    // line, in the desk's language.
    QString exposureWarning() const { return m_exposure; }
    // The same check for any file.
    static QString exposureWarning(const QString& path);

private:
    Connection::Settings m_database;
    std::optional<Connection::Settings> m_replica;
    PasswordHash m_access;
    QString m_exposure;
    int m_pageSeconds = kDefaultPageSeconds;
};
