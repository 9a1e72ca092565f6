/*
 * Gives a test its own database: the constructor drops any leftover, creates it and runs the
 * schema script, and the destructor drops it again. Statements go through one named admin
 * connection, and a failure in exec or execBound ends the program through qFatal, so callers need
 * no error checks. The server comes from environment variables or from an env file in a folder.
 * settings and writeConfig pass the same server and database on to the code under test. The
 * current database belongs to the connection, so it must be selected again after each reopening.
 */
#include "TestDatabase.h"

#include "Settle.h"

#include <QProcess>

#include "PasswordHash.h"

#include <QFile>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QStringList>
#include <QtTest>

namespace {
// The statements of an SQL script, as the mariadb client splits them: at
// semicolons outside quotes, with "-- " comments dropped (a comment may hold
// a semicolon or a quote).
QStringList splitStatements(const QString& script)
{
    QStringList statements;
    QString current;
    // Null outside quotes, otherwise the character that opened them. Only the same character
    // closes them, so an apostrophe inside double quotes is plain text.
    QChar quote;
    for (qsizetype i = 0; i < script.size(); ++i) {
        const QChar c = script.at(i);
        if (!quote.isNull()) {
            current += c;
            // A backslash takes the next character along, so an escaped quote does not end the
            // string; between backticks it has no such meaning. A doubled quote needs no case: it
            // closes and reopens at once.
            if (c == QLatin1Char('\\') && quote != QLatin1Char('`') && i + 1 < script.size())
                current += script.at(++i);
            else if (c == quote)
                quote = QChar();
            continue;
        }
        // Two dashes start a comment only before whitespace or the end of the script, so 5--3
        // stays an expression.
        if (c == QLatin1Char('-') && script.mid(i, 2) == QLatin1String("--") &&
            (i + 2 >= script.size() || script.at(i + 2).isSpace())) {
            while (i < script.size() && script.at(i) != QLatin1Char('\n'))
                ++i;
            // The loop has stopped on the line break and the for loop steps past it, so it is put
            // back by hand to keep the words on either side apart.
            current += QLatin1Char('\n');
            continue;
        }
        if (c == QLatin1Char(';')) {
            // Blank pieces are dropped: two semicolons in a row do not yield an empty statement.
            if (!current.trimmed().isEmpty())
                statements << current;
            current.clear();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`'))
            quote = c;
        current += c;
    }
    // The last statement may lack its semicolon.
    if (!current.trimmed().isEmpty())
        statements << current;
    return statements;
}
} // namespace

QString TestDatabase::environment(const char* variable)
{
    const QString value = qEnvironmentVariable(variable);
    if (value.isEmpty())
        qFatal("%s is not set: run the tests through scripts/test, which starts the test database servers", variable);
    return value;
}

QString TestDatabase::host()
{
    return environment("MONITOR_TEST_DB_HOST");
}

int TestDatabase::port()
{
    return environment("MONITOR_TEST_DB_PORT").toInt();
}

QString TestDatabase::adminUser()
{
    return environment("MONITOR_TEST_DB_USER");
}

QString TestDatabase::adminPassword()
{
    return environment("MONITOR_TEST_DB_PASSWORD");
}

TestDatabase::Server TestDatabase::Server::testServer()
{
    return {TestDatabase::host(), TestDatabase::port(), TestDatabase::adminUser(), TestDatabase::adminPassword()};
}

TestDatabase::Server TestDatabase::Server::startedIn(const QString& folder)
{
    QFile env(folder + QStringLiteral("/env"));
    if (!env.open(QIODevice::ReadOnly))
        qFatal("no env file in %s", qPrintable(folder));
    QHash<QString, QString> values;
    for (const QByteArray& line : env.readAll().split('\n')) {
        const qsizetype equals = line.indexOf('=');
        // Splits at the first equals sign, so a value may contain more of them; blank lines and
        // lines without a key are skipped.
        if (equals > 0)
            values.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
    }
    // A cluster's env names all its nodes, which the client library tries in order.
    const QString host = values.value(QStringLiteral("DB_HOST"), values.value(QStringLiteral("DB_HOSTS")));
    return {host, values.value(QStringLiteral("DB_PORT")).toInt(), values.value(QStringLiteral("DB_ADMIN_USER")),
            values.value(QStringLiteral("DB_ADMIN_PASSWORD"))};
}

TestDatabase::TestDatabase(const QString& name)
    : TestDatabase(name, Server::testServer())
{
}

// The name sets both the database and the Qt connection, so two objects alive at once need
// different names.
TestDatabase::TestDatabase(const QString& name, const Server& server)
    : m_name(QStringLiteral("test_") + name)
    , m_connection(QStringLiteral("admin-") + name)
    , m_server(server)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), m_connection);
        db.setHostName(m_server.host);
        db.setPort(m_server.port);
        db.setUserName(m_server.adminUser);
        db.setPassword(m_server.adminPassword);
        if (!db.open())
            qFatal("cannot reach the test database server: %s", qPrintable(db.lastError().text()));
    }
    // Clears what a run that never reached its destructor left behind.
    exec(QStringLiteral("drop database if exists `%1`").arg(m_name));
    exec(QStringLiteral("create database `%1` character set utf8mb4 collate utf8mb4_general_ci").arg(m_name));
    exec(QStringLiteral("use `%1`").arg(m_name));

    QFile schema(QStringLiteral(MONITOR_SCHEMA_FILE));
    if (!schema.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", MONITOR_SCHEMA_FILE);
    for (const QString& statement : splitStatements(QString::fromUtf8(schema.readAll())))
        exec(statement);
}

void TestDatabase::reconnect()
{
    {
        // False fetches the connection without opening it, leaving the explicit open() below to do
        // so and report its error.
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
        if (!db.open())
            qFatal("cannot reach the test database server again: %s", qPrintable(db.lastError().text()));
    }
    exec(QStringLiteral("use `%1`").arg(m_name));
}

TestDatabase::~TestDatabase()
{
    {
        // The handle must be gone before removeDatabase, which is why it lives in a block of its
        // own: Qt warns when a connection is removed while still in use.
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isOpen()) {
            // Run directly rather than through exec(), so a failed drop does not abort the program
            // during clean-up.
            QSqlQuery(db).exec(QStringLiteral("drop database if exists `%1`").arg(m_name));
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(m_connection);
}

bool TestDatabase::serverCommand(const QString& command)
{
    // Blocks until the command ends. QProcess reports a crash or a failed start as a negative
    // number, so those give false as well.
    return QProcess::execute(environment("MONITOR_TEST_DBSERVER"), {command, environment("MONITOR_TEST_DB_DIR")}) == 0;
}

Connection::Settings TestDatabase::settings() const
{
    Connection::Settings s;
    s.host = m_server.host;
    s.port = m_server.port;
    s.databaseName = m_name;
    s.userName = m_server.adminUser;
    s.password = m_server.adminPassword;
    return s;
}

QString TestDatabase::writeConfig(const QString& accessPassword, const QString& databasePassword)
{
    const QString path = m_dir.filePath(QStringLiteral("monitor.ini"));
    // Keys from an earlier call, or added to the file since, must not carry over into the new one.
    QFile::remove(path);
    QSettings ini(path, QSettings::IniFormat);
    ini.setValue(QStringLiteral("database/host"), m_server.host);
    ini.setValue(QStringLiteral("database/port"), m_server.port);
    ini.setValue(QStringLiteral("database/name"), m_name);
    ini.setValue(QStringLiteral("database/user"), m_server.adminUser);
    ini.setValue(QStringLiteral("database/password"),
                 databasePassword.isEmpty() ? m_server.adminPassword : databasePassword);
    // Few iterations keep the tests quick; the format is the one the program reads.
    ini.setValue(QStringLiteral("access/password_hash"), PasswordHash::create(accessPassword, 1000));
    // Writes the file out before its path is handed over for others to read or extend.
    ini.sync();
    return path;
}

// The query comes back positioned before its first row, so callers step with next() before reading
// a value.
QSqlQuery TestDatabase::exec(const QString& sql)
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!query.exec(sql))
        qFatal("admin statement failed: %s\n%s", qPrintable(query.lastError().text()), qPrintable(sql));
    return query;
}

QSqlQuery TestDatabase::execBound(const QString& sql, const QVariantList& values)
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!query.prepare(sql))
        qFatal("admin prepare failed: %s", qPrintable(query.lastError().text()));
    // Binding is by position: the first value goes to the first question mark, so the list must
    // follow the statement's order.
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    if (!query.exec())
        qFatal("admin statement failed: %s\n%s", qPrintable(query.lastError().text()), qPrintable(sql));
    return query;
}

QVariant TestDatabase::scalar(const QString& sql)
{
    QSqlQuery query = exec(sql);
    // No row gives an invalid variant.
    return query.next() ? query.value(0) : QVariant();
}

void TestDatabase::dropSecondaryIndexes(const QStringList& tables)
{
    for (const QString& table : tables) {
        // The statistics table has a row for each column of an index; without distinct, a
        // two-column index would be dropped twice in one statement.
        QSqlQuery names = exec(QStringLiteral("select distinct index_name from information_schema.statistics "
                                              "where table_schema = database() and table_name = '%1' "
                                              "and index_name <> 'PRIMARY'")
                                   .arg(table));
        QStringList drops;
        while (names.next())
            drops << QStringLiteral("drop index `%1`").arg(names.value(0).toString());
        // All drops go into a single alter, as in "drop index `a`, drop index `b`". A table with
        // no secondary index is left alone, since there would be nothing to list.
        if (!drops.isEmpty())
            exec(QStringLiteral("alter table `%1` %2").arg(table, drops.join(QStringLiteral(", "))));
    }
}

// The counters belong to the connection that asks, so the query runs on the session being measured
// and not on the admin connection. They add up over the connection's life: the cost of one action
// is the difference between two readings. A failed request gives -1.
qint64 TestDatabase::rowsRead(SessionWorker* session)
{
    const QVariant read = askSession(session, QStringLiteral("select sum(variable_value) from "
                                                             "information_schema.session_status "
                                                             "where variable_name like 'handler_read%'"));
    return read.isValid() ? read.toLongLong() : -1;
}

void TestDatabase::startStatementLog()
{
    // The destination is set before logging starts, and the table is emptied last, so entries from
    // earlier logging are gone. Both settings are global: statements from every connection to the
    // server are logged, and nothing here turns that off.
    exec(QStringLiteral("set global log_output = 'TABLE'"));
    exec(QStringLiteral("set global general_log = 1"));
    exec(QStringLiteral("truncate table mysql.general_log"));
}

QStringList TestDatabase::loggedStatements(qint64 connectionId)
{
    // Execute covers runs of prepared statements; their Prepare entries are left out, so a
    // statement is not listed for merely being prepared.
    QString sql = QStringLiteral("select convert(argument using utf8mb4) from mysql.general_log "
                                 "where command_type in ('Query', 'Execute')");
    // A negative id means no filter, and the admin connection's own statements are then listed
    // too.
    if (connectionId >= 0)
        sql += QStringLiteral(" and thread_id = %1").arg(connectionId);
    sql += QStringLiteral(" order by event_time");
    QSqlQuery query = exec(sql);
    QStringList statements;
    while (query.next())
        statements << query.value(0).toString();
    return statements;
}
