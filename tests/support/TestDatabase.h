#pragma once

class SessionWorker;

#include "Connection.h"

#include <QSqlQuery>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

// A database of its own on the test server, created with the monitor's schema
// and dropped again at the end; plus an administrator connection to look at
// it from outside the monitor.
class TestDatabase {
public:
    // A server and its administrator.
    struct Server {
        QString host;
        int port = 0;
        QString adminUser;
        QString adminPassword;
        // The test server that scripts/test started.
        static Server testServer();
        // One that scripts/dbserver started in `folder`, from its env file; for
        // a cluster that scripts/dbcluster started, its nodes as a host list.
        static Server startedIn(const QString& folder);
    };

    // Creates (anew) the database "test_<name>" and loads the schema, on the
    // test server or on another one.
    explicit TestDatabase(const QString& name);
    TestDatabase(const QString& name, const Server& server);
    ~TestDatabase();

    QString name() const { return m_name; }
    // The administrator's connection (a QSqlDatabase name), to clone for another desk.
    QString connectionName() const { return m_connection; }
    // Server and credentials for the monitor's connection to this database.
    Connection::Settings settings() const;
    // An INI settings file for the monitor with this database and access password.
    QString writeConfig(const QString& accessPassword, const QString& databasePassword = {});

    // Opens the administrator's connection anew, on this database: after the
    // server went away and came back.
    void reconnect();

    // Runs a statement as administrator; fails the test on error.
    QSqlQuery exec(const QString& sql);
    QVariant scalar(const QString& sql);
    // Binds values (blobs) as administrator.
    QSqlQuery execBound(const QString& sql, const QVariantList& values);

    // Drops every index of these tables but the primary key, as on a central
    // database whose installations never made them.
    void dropSecondaryIndexes(const QStringList& tables);
    // The rows the server's handlers have read so far on one session.
    static qint64 rowsRead(SessionWorker* session);

    // Statements the server logged for one connection since the log was cleared.
    void startStatementLog();
    QStringList loggedStatements(qint64 connectionId = -1);

    // Runs scripts/dbserver on the test server (halt, resume, freeze, thaw),
    // keeping its data, port and password; true when it succeeded.
    static bool serverCommand(const QString& command);

    // A variable that scripts/test sets for the tests; fatal when missing.
    static QString environment(const char* variable);
    static QString host();
    static int port();
    static QString adminUser();
    static QString adminPassword();

private:
    QString m_name;
    QString m_connection;
    Server m_server;
    QTemporaryDir m_dir;
};
