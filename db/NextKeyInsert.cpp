#include "NextKeyInsert.h"

#include "Connection.h"
#include "DbError.h"
#include "SqlQuote.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

QString NextKeyInsert::statement(const QString& table, const QString& keyColumn, const QStringList& columns)
{
    QStringList names{SqlQuote::identifier(keyColumn)};
    QStringList marks;
    for (const QString& column : columns) {
        names << SqlQuote::identifier(column);
        marks << QStringLiteral("?");
    }
    const QString largest = QStringLiteral("coalesce(max(%1), 0)").arg(SqlQuote::identifier(keyColumn));
    return QStringLiteral("insert into %1(%2)\n"
                          "select last_insert_id(%3 + 1), %4\n"
                          "from %1\n"
                          // At the end of the column's range nothing is inserted.
                          "having %3 < %5")
        .arg(SqlQuote::identifier(table), names.join(QStringLiteral(", ")), largest, marks.join(QStringLiteral(", ")))
        .arg(kLargestKey);
}

std::optional<int> NextKeyInsert::run(Connection* connection, const QString& table, const QString& keyColumn,
                                      const QStringList& columns, const QVariantList& values)
{
    const QString sql = statement(table, keyColumn, columns);
    for (int attempt = 1;; ++attempt) {
        connection->open();
        QSqlQuery query(connection->database());
        // The largest number is read under the locks of a repeatable read
        // (whatever the server's default), which stop another insert from
        // taking the same number until this one is stored, unique key or not.
        if (!query.exec(QStringLiteral("set transaction isolation level repeatable read")))
            throw DbError(query.lastError().text(), query.lastError().nativeErrorCode().toInt());
        if (!query.prepare(sql))
            throw DbError(query.lastError().text(), query.lastError().nativeErrorCode().toInt());
        for (int i = 0; i < values.size(); ++i)
            query.bindValue(i, values.at(i));
        if (query.exec()) {
            if (query.numRowsAffected() == 0)
                return std::nullopt;
            QSqlQuery id = connection->exec(QStringLiteral("select last_insert_id()"));
            return id.next() ? id.value(0).toInt() : 0;
        }
        const QSqlError error = query.lastError();
        // A number another writer took first (unique key), or two inserts
        // locking each other out: the insert is simply run again.
        const QString code = error.nativeErrorCode();
        const bool lostTheRace = code == QLatin1String("1062") || code == QLatin1String("1213");
        if (!lostTheRace || attempt >= kAttempts) {
            const QString text = error.databaseText().trimmed();
            throw DbError(text.isEmpty() ? error.text() : text, code.toInt());
        }
        QThread::msleep(attempt);
    }
}
