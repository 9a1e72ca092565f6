#include "ResultReader.h"

#include "DbError.h"

#include <QObject>
#include <mysql.h>

namespace {
[[noreturn]] void fail(MYSQL* mysql)
{
    throw DbError(QString::fromUtf8(mysql_error(mysql)), int(mysql_errno(mysql)));
}

// Reads and frees the results of any further statements of the text, so the
// session is ready for the next one; an error in any of them is raised.
void drainResults(MYSQL* mysql)
{
    while (mysql_more_results(mysql)) {
        if (mysql_next_result(mysql) > 0)
            fail(mysql);
        if (MYSQL_RES* more = mysql_store_result(mysql))
            mysql_free_result(more);
    }
}

// The value type the Qt driver gives a column of this server type, so that
// values read here are the values a QSqlQuery would give.
QMetaType::Type valueType(int mysqlType, unsigned flags)
{
    const bool isUnsigned = flags & UNSIGNED_FLAG;
    switch (mysqlType) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24:
        return isUnsigned ? QMetaType::UInt : QMetaType::Int;
    case MYSQL_TYPE_YEAR:
        return QMetaType::Int;
    case MYSQL_TYPE_BIT:
    case MYSQL_TYPE_LONGLONG:
        return isUnsigned ? QMetaType::ULongLong : QMetaType::LongLong;
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
        return QMetaType::Double;
    case MYSQL_TYPE_DATE:
        return QMetaType::QDate;
    case MYSQL_TYPE_TIME:
        return QMetaType::QString; // beyond 24 hours, so no QTime
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP:
        return QMetaType::QDateTime;
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_GEOMETRY:
    case MYSQL_TYPE_JSON:
        return (flags & BINARY_FLAG) ? QMetaType::QByteArray : QMetaType::QString;
    default:
        return QMetaType::QString;
    }
}
} // namespace

ResultSet ResultReader::read(st_mysql* session, const QString& sql, std::atomic<qint64>* rowsSoFar)
{
    MYSQL* mysql = session;
    const QByteArray statement = sql.toUtf8();
    if (mysql_real_query(mysql, statement.constData(), statement.size()) != 0)
        fail(mysql);
    // Rows are read as they arrive and packed at once; the client library
    // keeps no copy of the whole result.
    MYSQL_RES* result = mysql_use_result(mysql);
    if (!result && mysql_errno(mysql) != 0)
        fail(mysql);
    if (!result) {
        drainResults(mysql);
        throw DbError(QObject::tr("The statement returned no result set."));
    }

    ResultSet set;
    const unsigned columns = mysql_num_fields(result);
    const MYSQL_FIELD* described = mysql_fetch_fields(result);
    QList<QMetaType::Type> types;
    for (unsigned c = 0; c < columns; ++c) {
        const MYSQL_FIELD& f = described[c];
        ResultField field;
        field.name = QString::fromUtf8(f.name, int(f.name_length));
        field.table = QString::fromUtf8(f.table, int(f.table_length));
        field.orgTable = QString::fromUtf8(f.org_table, int(f.org_table_length));
        field.orgName = QString::fromUtf8(f.org_name, int(f.org_name_length));
        field.database = QString::fromUtf8(f.db, int(f.db_length));
        field.mysqlType = f.type;
        field.flags = f.flags;
        field.primaryKey = (f.flags & PRI_KEY_FLAG) != 0;
        field.type = valueType(f.type, f.flags);
        types << field.type;
        set.fields << field;
    }
    set.rows.setColumnTypes(types);
    qint64 count = 0;
    while (MYSQL_ROW row = mysql_fetch_row(result)) {
        set.rows.append(row, mysql_fetch_lengths(result));
        if (rowsSoFar && (++count & 0x3ff) == 0)
            rowsSoFar->store(count, std::memory_order_relaxed);
    }
    if (rowsSoFar)
        rowsSoFar->store(set.rows.rowCount(), std::memory_order_relaxed);
    const int code = int(mysql_errno(mysql));
    const QString error = code != 0 ? QString::fromUtf8(mysql_error(mysql)) : QString();
    mysql_free_result(result);
    if (code != 0)
        throw DbError(error, code);
    drainResults(mysql);
    return set;
}

qint64 ResultReader::execute(st_mysql* session, const QString& sql)
{
    MYSQL* mysql = session;
    const QByteArray statement = sql.toUtf8();
    if (mysql_real_query(mysql, statement.constData(), statement.size()) != 0)
        fail(mysql);
    // A command that returns rows anyway (a select run with "Executar") has
    // them read and dropped.
    if (MYSQL_RES* result = mysql_store_result(mysql))
        mysql_free_result(result);
    else if (mysql_errno(mysql) != 0)
        fail(mysql);
    const my_ulonglong affected = mysql_affected_rows(mysql);
    drainResults(mysql);
    return affected == static_cast<my_ulonglong>(-1) ? 0 : static_cast<qint64>(affected);
}

qint64 ResultReader::sessionId(st_mysql* session)
{
    return static_cast<qint64>(mysql_thread_id(session));
}
