#include "Dataset.h"

#include "Connection.h"
#include "DbError.h"
#include "ResultReader.h"
#include "RowConflict.h"
#include "SqlQuote.h"

#include <QFile>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cstring>
#include <mysql.h>
#include <vector>

Dataset::Dataset(Connection* connection, const QString& name, QObject* parent)
    : QObject(parent)
    , m_home(connection)
{
    setObjectName(name);
    setConnection(connection);
}

void Dataset::setConnection(Connection* connection)
{
    if (connection == m_connection)
        return;
    disconnect(m_closeWatch);
    m_connection = connection;
    m_closeWatch = connect(connection, &Connection::aboutToClose, this, &Dataset::close);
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
    becomeOpen();
}

void Dataset::becomeOpen()
{
    m_open = true;
    m_state = State::Browse;
    m_pending.clear();
    m_current = m_store.isEmpty() ? -1 : 0;
    emit opened();
    emit afterScroll();
}

void Dataset::fetch()
{
    m_connection->open();
    auto* mysql = static_cast<st_mysql*>(m_connection->nativeHandle());
    if (!mysql)
        throw DbError(tr("%1: the connection is not open").arg(objectName()));
    Connection::notifyBusy(true);
    struct Idle {
        ~Idle() { Connection::notifyBusy(false); }
    } idle;
    clearRows();
    takeResult(ResultReader::read(mysql, m_sql));
}

void Dataset::takeResult(ResultSet result)
{
    clearRows();
    m_fieldInfo = std::move(result.fields);
    for (int c = 0; c < m_fieldInfo.size(); ++c) {
        m_fields << m_fieldInfo.at(c).name;
        m_index.insert(m_fieldInfo.at(c).name.toLower(), c);
    }
    m_store = std::move(result.rows);
}

void Dataset::adoptResult(ResultSet result, Connection* owner)
{
    emit beforeOpen();
    close();
    if (owner)
        setConnection(owner);
    takeResult(std::move(result));
    becomeOpen();
}

void Dataset::clearRows()
{
    m_store.clear();
    m_fields.clear();
    m_fieldInfo.clear();
    m_index.clear();
    m_writer.forgetTable();
}

QVariant Dataset::value(int row, int column) const
{
    return m_store.value(row, column);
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
    // Closed, the dataset belongs to its own connection again.
    const auto backHome = qScopeGuard([this] { setConnection(m_home); });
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
    setCurrent(m_store.isEmpty() ? -1 : 0);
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
        if (plainText && !m_store.hasLocal(r)) {
            // Text compares as its bytes, without making a value of every row.
            const char* data = nullptr;
            qsizetype length = 0;
            if (m_store.rawCell(r, c, data, length) && length == wantedBytes.size() &&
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
    return m_store.text(row, column);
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
    } catch (const RowConflict&) {
        // Not an editing error: the row moved on under the edit, which stays.
        throw;
    } catch (const DbError& error) {
        if (m_editError)
            m_editError(error);
        throw;
    }
}

void Dataset::setPendingValues(const QHash<int, QVariant>& values)
{
    m_pending = values;
    if (m_state == State::Edit && values.isEmpty())
        m_state = State::Browse;
    else if (m_state == State::Browse && !values.isEmpty() && !eof())
        m_state = State::Edit;
    if (!eof())
        emit rowChanged(m_current);
}

void Dataset::storeRow()
{
    // Every column the edit set is written and checked, also one set to the
    // value it had when read: that is this desk's choice, and it must not be
    // dropped unseen when another station has changed the column meanwhile.
    QList<int> written;
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it) {
        if (isWritable(it.key()))
            written << it.key();
    }
    std::sort(written.begin(), written.end());

    if (m_state == State::Insert) {
        if (!written.isEmpty()) {
            QStringList columns;
            for (int c : written)
                columns << SqlQuote::identifier(m_fields.at(c));
            m_writer.insert(SqlQuote::identifier(m_table), columns, written, m_pending);
        }
        const QHash<int, QVariant> row = m_pending;
        m_state = State::Browse;
        m_pending.clear();
        appendLocalRow(row);
        return;
    }

    if (!written.isEmpty())
        m_writer.update(m_writer.resolveTarget(), m_current, written, m_pending);
    m_state = State::Browse;
    m_pending.clear();
    emit rowChanged(m_current);
}

bool Dataset::isWritable(int column) const
{
    return m_writable.isEmpty() || m_writable.contains(m_fields.at(column), Qt::CaseInsensitive);
}

void Dataset::appendLocalRow(const QHash<int, QVariant>& values)
{
    const int row = recordCount();
    emit rowAboutToBeAppended(row);
    m_store.appendLocal(values);
    emit rowAppended(row);
    setCurrent(row);
}

void Dataset::setLocalValue(int row, int column, const QVariant& value)
{
    setLocalValueSilently(row, column, value);
    emit rowChanged(row);
}

void Dataset::setLocalValueSilently(int row, int column, const QVariant& value)
{
    m_store.setLocal(row, column, value);
}

void Dataset::reportEditError(const DbError& error)
{
    if (m_editError)
        m_editError(error);
}

void Dataset::storeEdit(int row, const QHash<int, QVariant>& values)
{
    try {
        const DatasetWriter::Target target = m_writer.resolveTarget();
        QList<int> written;
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            if (target.columns.contains(it.key()))
                written << it.key();
        }
        if (written.isEmpty())
            return;
        std::sort(written.begin(), written.end());
        m_writer.update(target, row, written, values);
        emit rowChanged(row);
    } catch (const RowConflict&) {
        throw;
    } catch (const DbError& error) {
        reportEditError(error);
        throw;
    }
}

void Dataset::storeInsert(const QHash<int, QVariant>& values)
{
    try {
        const DatasetWriter::Target target = m_writer.resolveTarget();
        QStringList names;
        QList<int> columns;
        QList<int> given = values.keys();
        std::sort(given.begin(), given.end());
        for (int c : given) {
            if (!target.columns.contains(c))
                continue;
            names << m_writer.columnName(target, c);
            columns << c;
        }
        const QSqlQuery query = m_writer.insert(target.table, names, columns, values);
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
        m_writer.remove(m_writer.resolveTarget(), row);
    } catch (const DbError& error) {
        reportEditError(error);
        throw;
    }
    emit rowAboutToBeRemoved(row);
    m_store.removeRow(row);
    emit rowRemoved(row);
    if (m_store.isEmpty())
        setCurrent(-1);
    else
        setCurrent(qMin(row, recordCount() - 1));
}
