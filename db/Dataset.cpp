#include "Dataset.h"

#include "Connection.h"
#include "DbError.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cstring>
#include <mysql.h>

namespace {
QString identifier(const QString& name)
{
    QString escaped = name;
    escaped.replace(QLatin1Char('`'), QLatin1String("``"));
    return QLatin1Char('`') + escaped + QLatin1Char('`');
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

int digits(const char* p, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return -1;
        value = value * 10 + (p[i] - '0');
    }
    return value;
}

// Cells are packed as the server's protocol does: a length of one byte (below
// 251), 251 for NULL, or 252/253/254 and a length of 2, 3 or 8 bytes.
constexpr unsigned char kNullCell = 251;

qsizetype cellHeaderSize(unsigned long length)
{
    if (length < 251)
        return 1;
    if (length < (1UL << 16))
        return 3;
    if (length < (1UL << 24))
        return 4;
    return 9;
}

char* writeCellHeader(char* out, unsigned long length)
{
    if (length < 251) {
        *out++ = char(length);
    } else if (length < (1UL << 16)) {
        *out++ = char(252);
        quint16 v = quint16(length);
        std::memcpy(out, &v, 2);
        out += 2;
    } else if (length < (1UL << 24)) {
        *out++ = char(253);
        quint32 v = quint32(length);
        std::memcpy(out, &v, 3);
        out += 3;
    } else {
        *out++ = char(254);
        quint64 v = length;
        std::memcpy(out, &v, 8);
        out += 8;
    }
    return out;
}

// Reads one cell's header; returns the position of its bytes.
const char* readCellHeader(const char* in, qsizetype& length, bool& isNull)
{
    const auto lead = static_cast<unsigned char>(*in++);
    isNull = false;
    if (lead < 251) {
        length = lead;
    } else if (lead == kNullCell) {
        isNull = true;
        length = 0;
    } else if (lead == 252) {
        quint16 v;
        std::memcpy(&v, in, 2);
        in += 2;
        length = v;
    } else if (lead == 253) {
        quint32 v = 0;
        std::memcpy(&v, in, 3);
        in += 3;
        length = qsizetype(v);
    } else {
        quint64 v;
        std::memcpy(&v, in, 8);
        in += 8;
        length = qsizetype(v);
    }
    return in;
}

constexpr qsizetype kBlockSize = 4 * 1024 * 1024;

bool sameValue(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a == b;
}
} // namespace

Dataset::Dataset(Connection* connection, const QString& name, QObject* parent)
    : QObject(parent)
    , m_connection(connection)
{
    setObjectName(name);
    connect(connection, &Connection::aboutToClose, this, &Dataset::close);
}

void Dataset::setUpdateTarget(const QString& table, const QString& keyColumn, const QStringList& writableColumns)
{
    m_table = table;
    m_keyColumn = keyColumn;
    m_writable = writableColumns;
}

void Dataset::open()
{
    if (m_open)
        return;
    emit beforeOpen();
    fetch();
    m_open = true;
    m_state = State::Browse;
    m_pending.clear();
    m_current = m_rows.empty() ? -1 : 0;
    emit opened();
    emit afterScroll();
}

void Dataset::fetch()
{
    m_connection->open();
    auto* mysql = static_cast<MYSQL*>(m_connection->nativeHandle());
    if (!mysql)
        throw DbError(tr("%1: the connection is not open").arg(objectName()));
    auto fail = [mysql]() {
        throw DbError(QString::fromUtf8(mysql_error(mysql)));
    };

    const QByteArray statement = m_sql.toUtf8();
    Connection::notifyBusy(true);
    struct Idle {
        ~Idle() { Connection::notifyBusy(false); }
    } idle;
    if (mysql_real_query(mysql, statement.constData(), statement.size()) != 0)
        fail();
    // Rows are read as they arrive and packed at once; the client library
    // keeps no copy of the whole result.
    MYSQL_RES* result = mysql_use_result(mysql);
    if (!result && mysql_errno(mysql) != 0)
        fail();
    auto drainResults = [mysql, &fail] {
        while (mysql_more_results(mysql)) {
            if (mysql_next_result(mysql) > 0)
                fail();
            if (MYSQL_RES* more = mysql_store_result(mysql))
                mysql_free_result(more);
        }
    };
    if (!result) {
        drainResults();
        throw DbError(tr("The statement returned no result set."));
    }

    clearRows();
    const unsigned columns = mysql_num_fields(result);
    const MYSQL_FIELD* described = mysql_fetch_fields(result);
    for (unsigned c = 0; c < columns; ++c) {
        const MYSQL_FIELD& f = described[c];
        Field field;
        field.name = QString::fromUtf8(f.name, int(f.name_length));
        field.table = QString::fromUtf8(f.table, int(f.table_length));
        field.orgTable = QString::fromUtf8(f.org_table, int(f.org_table_length));
        field.orgName = QString::fromUtf8(f.org_name, int(f.org_name_length));
        field.database = QString::fromUtf8(f.db, int(f.db_length));
        field.mysqlType = f.type;
        field.flags = f.flags;
        field.type = valueType(f.type, f.flags);
        m_fields << field.name;
        m_index.insert(field.name.toLower(), int(c));
        m_fieldInfo << field;
    }
    while (MYSQL_ROW row = mysql_fetch_row(result))
        appendRaw(row, mysql_fetch_lengths(result));
    const bool broken = mysql_errno(mysql) != 0;
    const QString error = broken ? QString::fromUtf8(mysql_error(mysql)) : QString();
    mysql_free_result(result);
    if (broken) {
        clearRows();
        throw DbError(error);
    }
    drainResults();
}

void Dataset::appendRaw(const char* const* values, const unsigned long* lengths)
{
    const qsizetype columns = m_fieldInfo.size();
    qsizetype size = 0;
    for (qsizetype c = 0; c < columns; ++c)
        size += values[c] ? cellHeaderSize(lengths[c]) + qsizetype(lengths[c]) : 1;
    size = qMax<qsizetype>(size, 1);
    if (size > m_blockFree) {
        const qsizetype blockSize = qMax(size, kBlockSize);
        m_blocks.push_back(std::make_unique_for_overwrite<char[]>(std::size_t(blockSize)));
        m_blockNext = m_blocks.back().get();
        m_blockFree = blockSize;
    }
    char* out = m_blockNext;
    m_rows.push_back(out);
    for (qsizetype c = 0; c < columns; ++c) {
        if (!values[c]) {
            *out++ = char(kNullCell);
            continue;
        }
        out = writeCellHeader(out, lengths[c]);
        std::memcpy(out, values[c], lengths[c]);
        out += lengths[c];
    }
    if (columns == 0)
        *out++ = 0;
    m_blockFree -= out - m_blockNext;
    m_blockNext = out;
}

void Dataset::clearRows()
{
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_blocks.clear();
    m_blockFree = 0;
    m_blockNext = nullptr;
    m_local.clear();
    m_touched.clear();
    m_fields.clear();
    m_fieldInfo.clear();
    m_index.clear();
    m_source.reset();
}

bool Dataset::rawCell(int row, int column, const char*& data, qsizetype& length) const
{
    const char* p = m_rows[std::size_t(row)];
    bool isNull = false;
    for (int c = 0;; ++c) {
        p = readCellHeader(p, length, isNull);
        if (c == column)
            break;
        p += length;
    }
    data = p;
    return !isNull;
}

QVariant Dataset::decode(int column, const char* data, qsizetype length, bool isNull) const
{
    const QMetaType::Type type = m_fieldInfo.at(column).type;
    if (isNull)
        return QVariant(QMetaType(type));
    switch (type) {
    case QMetaType::Int:
        return QByteArray::fromRawData(data, length).toInt();
    case QMetaType::UInt:
        return QByteArray::fromRawData(data, length).toUInt();
    case QMetaType::LongLong:
        return QByteArray::fromRawData(data, length).toLongLong();
    case QMetaType::ULongLong:
        return QByteArray::fromRawData(data, length).toULongLong();
    case QMetaType::Double:
        return QByteArray::fromRawData(data, length).toDouble();
    case QMetaType::QDate:
        if (length == 10 && data[4] == '-' && data[7] == '-') {
            const int y = digits(data, 4), m = digits(data + 5, 2), d = digits(data + 8, 2);
            if (y >= 0 && m >= 0 && d >= 0)
                return QDate(y, m, d);
        }
        return QDate::fromString(QString::fromUtf8(data, length), Qt::ISODate);
    case QMetaType::QDateTime: {
        const QString text = QString::fromUtf8(data, length);
        if (length == 14)
            return QDateTime::fromString(text, QStringLiteral("yyyyMMddhhmmss"));
        return QDateTime::fromString(text, Qt::ISODate);
    }
    case QMetaType::QByteArray:
        return QByteArray(data, length);
    default:
        return QString::fromUtf8(data, length);
    }
}

QVariant Dataset::value(int row, int column) const
{
    if (hasLocal(row)) {
        const auto it = m_local.constFind(cellKey(row, column));
        if (it != m_local.cend())
            return *it;
    }
    const char* data = nullptr;
    qsizetype length = 0;
    const bool present = rawCell(row, column, data, length);
    return decode(column, data, length, !present);
}

QMetaType Dataset::fieldType(int column) const
{
    return QMetaType(m_fieldInfo.at(column).type);
}

int Dataset::execSql()
{
    QSqlQuery query = m_connection->exec(m_sql);
    return query.numRowsAffected();
}

void Dataset::close()
{
    if (!m_open)
        return;
    emit aboutToClose();
    m_open = false;
    clearRows();
    m_current = -1;
    m_state = State::Browse;
    m_pending.clear();
    emit closed();
}

int Dataset::fieldIndex(const QString& column) const
{
    return m_index.value(column.toLower(), -1);
}

int Dataset::requireField(const QString& column) const
{
    const int index = fieldIndex(column);
    if (index < 0)
        throw DbError(tr("%1: Field '%2' not found").arg(objectName(), column));
    return index;
}

void Dataset::setCurrent(int row)
{
    m_current = row;
    emit afterScroll();
}

void Dataset::first()
{
    setCurrent(m_rows.empty() ? -1 : 0);
}

void Dataset::next()
{
    if (m_current >= 0 && m_current < recordCount())
        setCurrent(m_current + 1);
}

void Dataset::moveTo(int row)
{
    if (row >= 0 && row < recordCount() && row != m_current)
        setCurrent(row);
}

bool Dataset::locate(const QString& column, const QVariant& value)
{
    if (!m_open)
        return false;
    const int c = requireField(column);
    const QString wanted = value.toString();
    const QByteArray wantedBytes = wanted.toUtf8();
    const bool plainText = m_fieldInfo.at(c).type == QMetaType::QString;
    for (int r = 0; r < recordCount(); ++r) {
        if (plainText && !hasLocal(r)) {
            // Text compares as its bytes, without making a value of every row.
            const char* data = nullptr;
            qsizetype length = 0;
            if (rawCell(r, c, data, length) && length == wantedBytes.size() &&
                std::memcmp(data, wantedBytes.constData(), std::size_t(length)) == 0) {
                setCurrent(r);
                return true;
            }
            continue;
        }
        const QVariant v = this->value(r, c);
        if (!v.isNull() && v.toString() == wanted) {
            setCurrent(r);
            return true;
        }
    }
    return false;
}

QVariant Dataset::value(const QString& column) const
{
    const int c = requireField(column);
    if (m_state != State::Browse && m_pending.contains(c))
        return m_pending.value(c);
    if (m_state == State::Insert || eof())
        return {};
    return value(m_current, c);
}

QString Dataset::text(const QString& column) const
{
    return displayText(value(column));
}

QString Dataset::text(int row, int column) const
{
    if (!hasLocal(row) && m_fieldInfo.at(column).type == QMetaType::QString) {
        const char* data = nullptr;
        qsizetype length = 0;
        return rawCell(row, column, data, length) ? QString::fromUtf8(data, length) : QString();
    }
    return displayText(value(row, column));
}

QString Dataset::shortDateText(const QDate& date)
{
    // A board shows the same few hundred dates thousands of times: keep their texts.
    struct Cache {
        QLocale locale;
        QString format;
        QHash<qint64, QString> texts;
    };
    static thread_local Cache cache{QLocale(), QLocale().dateFormat(QLocale::ShortFormat), {}};
    const QLocale locale;
    if (cache.locale != locale || cache.texts.size() > 20000) {
        cache.locale = locale;
        cache.format = locale.dateFormat(QLocale::ShortFormat);
        cache.texts.clear();
    }
    if (!date.isValid())
        return {};
    auto it = cache.texts.constFind(date.toJulianDay());
    if (it == cache.texts.cend())
        it = cache.texts.insert(date.toJulianDay(), locale.toString(date, cache.format));
    return *it;
}

QString Dataset::displayText(const QVariant& value)
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDate:
        return shortDateText(value.toDate());
    case QMetaType::QDateTime:
        return QLocale().toString(value.toDateTime().date(), QLocale::ShortFormat) + QLatin1Char(' ') +
               value.toDateTime().time().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        return value.toString();
    }
}

void Dataset::edit()
{
    try {
        if (!m_open || eof())
            throw DbError(tr("%1: Cannot edit, there is no current record").arg(objectName()));
        if (m_table.isEmpty())
            throw DbError(tr("%1: Cannot modify a read-only dataset").arg(objectName()));
    } catch (const DbError& error) {
        if (m_editError)
            m_editError(error);
        throw;
    }
    if (m_state == State::Browse) {
        m_state = State::Edit;
        m_pending.clear();
    }
}

void Dataset::append()
{
    if (!m_open)
        throw DbError(tr("%1: Cannot append to a closed dataset").arg(objectName()));
    if (m_table.isEmpty())
        throw DbError(tr("%1: Cannot modify a read-only dataset").arg(objectName()));
    m_state = State::Insert;
    m_pending.clear();
}

void Dataset::setValue(const QString& column, const QVariant& value)
{
    if (m_state == State::Browse)
        edit();
    m_pending.insert(requireField(column), value);
}

void Dataset::loadBlobFromFile(const QString& column, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(tr("Cannot open file \"%1\": %2").arg(path, file.errorString()));
    setValue(column, file.readAll());
}

void Dataset::cancel()
{
    m_state = State::Browse;
    m_pending.clear();
}

void Dataset::post()
{
    if (m_state == State::Browse)
        return;
    try {
        storeRow();
    } catch (const DbError& error) {
        if (m_editError)
            m_editError(error);
        throw;
    }
}

namespace {
QString rowGoneMessage()
{
    return QObject::tr("Registro não encontrado: foi alterado ou excluído por outro usuário; nada foi gravado.");
}
} // namespace

void Dataset::storeRow()
{
    QStringList columns;
    QVariantList values;
    QList<int> changed;
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it) {
        const QString& name = m_fields.at(it.key());
        if (!m_writable.isEmpty() && !m_writable.contains(name, Qt::CaseInsensitive))
            continue;
        if (m_state == State::Edit && sameValue(value(m_current, it.key()), it.value()))
            continue;
        changed << it.key();
    }
    std::sort(changed.begin(), changed.end());
    for (int c : changed) {
        columns << identifier(m_fields.at(c));
        values << m_pending.value(c);
    }

    if (m_state == State::Insert) {
        if (!columns.isEmpty()) {
            QStringList marks;
            for (int i = 0; i < columns.size(); ++i)
                marks << QStringLiteral("?");
            m_connection->execBound(
                QStringLiteral("insert into %1 (%2) values (%3)")
                    .arg(identifier(m_table), columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                values);
        }
        const QHash<int, QVariant> row = m_pending;
        m_state = State::Browse;
        m_pending.clear();
        appendLocalRow(row);
        return;
    }

    if (!columns.isEmpty()) {
        const int key = requireField(m_keyColumn);
        QStringList assignments;
        for (const QString& column : columns)
            assignments << column + QStringLiteral(" = ?");
        values << value(m_current, key);
        const QSqlQuery query = m_connection->execBound(
            QStringLiteral("update %1 set %2 where %3 = ?")
                .arg(identifier(m_table), assignments.join(QStringLiteral(", ")), identifier(m_keyColumn)),
            values);
        if (query.numRowsAffected() == 0)
            throw DbError(rowGoneMessage());
        for (int c : changed)
            setLocal(m_current, c, m_pending.value(c));
    }
    m_state = State::Browse;
    m_pending.clear();
    emit rowChanged(m_current);
}

void Dataset::setLocal(int row, int column, const QVariant& value)
{
    if (qsizetype(m_touched.size()) <= row)
        m_touched.resize(std::size_t(row) + 1, false);
    m_touched[std::size_t(row)] = true;
    m_local.insert(cellKey(row, column), value);
}

void Dataset::appendLocalRow(const QHash<int, QVariant>& values)
{
    const int row = recordCount();
    emit rowAboutToBeAppended(row);
    // An all-NULL packed row, its values held as changed cells.
    std::vector<const char*> nulls(std::size_t(fieldCount()), nullptr);
    std::vector<unsigned long> lengths(std::size_t(fieldCount()), 0);
    appendRaw(nulls.data(), lengths.data());
    for (int c = 0; c < fieldCount(); ++c)
        setLocal(row, c, values.value(c));
    emit rowAppended(row);
    setCurrent(row);
}

void Dataset::setLocalValue(int row, int column, const QVariant& value, bool notify)
{
    setLocal(row, column, value);
    if (notify)
        emit rowChanged(row);
}

bool Dataset::canStoreInPlace() const
{
    if (!m_open)
        return false;
    if (!m_table.isEmpty())
        return true;
    if (m_fieldInfo.isEmpty())
        return false;
    const Field& first = m_fieldInfo.first();
    for (const Field& field : m_fieldInfo) {
        // A computed column has no table; a join has several (or one twice, by alias).
        if (field.orgTable.isEmpty() || field.orgName.isEmpty() || field.orgTable != first.orgTable ||
            field.table != first.table || field.database != first.database)
            return false;
    }
    return true;
}

std::optional<Dataset::Target> Dataset::sourceTarget() const
{
    if (m_source)
        return *m_source;
    if (!canStoreInPlace() || !m_table.isEmpty())
        return std::nullopt;
    const Field& first = m_fieldInfo.first();
    Target target;
    target.table = first.database.isEmpty()
                       ? identifier(first.orgTable)
                       : identifier(first.database) + QLatin1Char('.') + identifier(first.orgTable);
    for (int c = 0; c < fieldCount(); ++c)
        target.columns << c;
    // The primary key as the server has it; used when the result holds all of its columns.
    QSqlQuery keys =
        m_connection->exec(QStringLiteral("show keys from %1 where Key_name = 'PRIMARY'").arg(target.table));
    QList<int> key;
    bool complete = true;
    while (keys.next()) {
        const QString name = keys.value(QStringLiteral("Column_name")).toString();
        int found = -1;
        for (int c = 0; c < fieldCount() && found < 0; ++c) {
            if (m_fieldInfo.at(c).orgName.compare(name, Qt::CaseInsensitive) == 0)
                found = c;
        }
        if (found < 0)
            complete = false;
        key << found;
    }
    if (complete)
        target.key = key;
    m_source = target;
    return target;
}

Dataset::Target Dataset::resolveTarget() const
{
    if (!m_table.isEmpty()) {
        Target target;
        target.table = identifier(m_table);
        target.key = {requireField(m_keyColumn)};
        target.byKeyAsRead = true;
        for (int c = 0; c < fieldCount(); ++c) {
            if (m_writable.isEmpty() || m_writable.contains(m_fields.at(c), Qt::CaseInsensitive))
                target.columns << c;
        }
        return target;
    }
    const std::optional<Target> target = sourceTarget();
    if (!target)
        throw DbError(tr("%1: Cannot modify a read-only dataset").arg(objectName()));
    return *target;
}

QString Dataset::whereClause(const Target& target, int row, QVariantList& values) const
{
    QStringList conditions;
    if (!target.key.isEmpty()) {
        for (int c : target.key) {
            conditions << columnName(target, c) + QStringLiteral(" <=> ?");
            values << value(row, c);
        }
        return QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
    }
    // No key: the row as it was read, NULL matching NULL, and one row only,
    // so that one of two equal rows is changed and not both.
    for (int c : target.columns) {
        conditions << columnName(target, c) + QStringLiteral(" <=> ?");
        values << value(row, c);
    }
    return QStringLiteral(" where ") + conditions.join(QStringLiteral(" and ")) + QStringLiteral(" limit 1");
}

QString Dataset::columnName(const Target& target, int column) const
{
    if (target.byKeyAsRead || m_fieldInfo.at(column).orgName.isEmpty())
        return identifier(m_fields.at(column));
    return identifier(m_fieldInfo.at(column).orgName);
}

void Dataset::reportEditError(const DbError& error)
{
    if (m_editError)
        m_editError(error);
}

void Dataset::storeEdit(int row, const QHash<int, QVariant>& values)
{
    try {
        const Target target = resolveTarget();
        QList<int> changed;
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            if (target.columns.contains(it.key()) && !sameValue(value(row, it.key()), it.value()))
                changed << it.key();
        }
        if (changed.isEmpty())
            return;
        std::sort(changed.begin(), changed.end());
        QStringList assignments;
        QVariantList bound;
        for (int c : changed) {
            assignments << columnName(target, c) + QStringLiteral(" = ?");
            bound << values.value(c);
        }
        const QString where = whereClause(target, row, bound);
        const QSqlQuery query = m_connection->execBound(
            QStringLiteral("update %1 set %2").arg(target.table, assignments.join(QStringLiteral(", "))) + where,
            bound);
        if (query.numRowsAffected() == 0)
            throw DbError(rowGoneMessage());
        for (int c : changed)
            setLocal(row, c, values.value(c));
        emit rowChanged(row);
    } catch (const DbError& error) {
        reportEditError(error);
        throw;
    }
}

void Dataset::storeInsert(const QHash<int, QVariant>& values)
{
    try {
        const Target target = resolveTarget();
        QStringList columns;
        QStringList marks;
        QVariantList bound;
        QList<int> given = values.keys();
        std::sort(given.begin(), given.end());
        for (int c : given) {
            if (!target.columns.contains(c))
                continue;
            columns << columnName(target, c);
            marks << QStringLiteral("?");
            bound << values.value(c);
        }
        const QSqlQuery query = m_connection->execBound(
            QStringLiteral("insert into %1 (%2) values (%3)")
                .arg(target.table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
            bound);
        QHash<int, QVariant> row = values;
        // A key the server numbered itself is read back, so the new row can be edited.
        if (target.key.size() == 1 && !values.contains(target.key.first()) && query.lastInsertId().isValid()) {
            QVariant id = query.lastInsertId();
            id.convert(fieldType(target.key.first()));
            row.insert(target.key.first(), id);
        }
        appendLocalRow(row);
    } catch (const DbError& error) {
        reportEditError(error);
        throw;
    }
}

void Dataset::storeDelete(int row)
{
    try {
        const Target target = resolveTarget();
        QVariantList bound;
        const QString where = whereClause(target, row, bound);
        const QSqlQuery query =
            m_connection->execBound(QStringLiteral("delete from %1").arg(target.table) + where, bound);
        if (query.numRowsAffected() == 0)
            throw DbError(rowGoneMessage());
    } catch (const DbError& error) {
        reportEditError(error);
        throw;
    }
    emit rowAboutToBeRemoved(row);
    const int columns = fieldCount();
    m_rows.erase(m_rows.begin() + row);
    if (!m_local.isEmpty()) {
        QHash<qint64, QVariant> shifted;
        for (auto it = m_local.cbegin(); it != m_local.cend(); ++it) {
            const int r = int(it.key() / columns);
            if (r != row)
                shifted.insert(it.key() - (r > row ? columns : 0), it.value());
        }
        m_local = shifted;
    }
    if (qsizetype(m_touched.size()) > row)
        m_touched.erase(m_touched.begin() + row);
    emit rowRemoved(row);
    if (m_rows.empty())
        setCurrent(-1);
    else
        setCurrent(qMin(row, recordCount() - 1));
}
