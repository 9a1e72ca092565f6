#pragma once

#include "Connection.h"
#include "PasswordHash.h"

#include <QString>

// The monitor's settings file: the INI file named by MONITOR_CONFIG, or else
// the per-user location of Qt's settings.
class AppConfig {
public:
    static QString defaultPath();
    static QString configuredPath();

    // Reads and checks the file; false with a message naming the file and the
    // key at fault. No message ever holds a password.
    bool load(const QString& path, QString* error);

    const Connection::Settings& database() const { return m_database; }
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
    PasswordHash m_access;
    QString m_exposure;
    int m_pageSeconds = kDefaultPageSeconds;
};
