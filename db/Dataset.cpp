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

namespace {
bool sameValue(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a == b;
}
} // namespace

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
    m_source.reset();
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

namespace {
QString rowGoneMessage()
{
    return QObject::tr("Registro não encontrado: foi alterado ou excluído por outro usuário; nada foi gravado.");
}
} // namespace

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
            insertRow(SqlQuote::identifier(m_table), columns, written, m_pending);
        }
        const QHash<int, QVariant> row = m_pending;
        m_state = State::Browse;
        m_pending.clear();
        appendLocalRow(row);
        return;
    }

    if (!written.isEmpty())
        storeChecked(resolveTarget(), m_current, written, m_pending);
    m_state = State::Browse;
    m_pending.clear();
    emit rowChanged(m_current);
}

bool Dataset::isWritable(int column) const
{
    return m_writable.isEmpty() || m_writable.contains(m_fields.at(column), Qt::CaseInsensitive);
}

QSqlQuery Dataset::insertRow(const QString& table, const QStringList& names, const QList<int>& columns,
                             const QHash<int, QVariant>& values)
{
    QStringList marks;
    QVariantList bound;
    for (int c : columns) {
        marks << QStringLiteral("?");
        bound << values.value(c);
    }
    return m_connection->execBound(QStringLiteral("insert into %1 (%2) values (%3)")
                                       .arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                                   bound);
}

void Dataset::storeChecked(const Target& target, int row, const QList<int>& columns, const QHash<int, QVariant>& values)
{
    QStringList assignments;
    QVariantList bound;
    for (int c : columns) {
        assignments << columnName(target, c) + QStringLiteral(" = ?");
        bound << values.value(c);
    }
    QString where = whereClause(target, row, bound);
    if (!target.key.isEmpty()) {
        // Without a key the row is already found by all its values as read.
        for (int c : columns) {
            if (!target.key.contains(c))
                where += QStringLiteral(" and ") + asRead(target, row, c, bound);
        }
    }
    // The server counts the rows matched (the connection asks for found
    // rows), so none means the row is not as read, not that nothing changed.
    const QSqlQuery query = m_connection->execBound(
        QStringLiteral("update %1 set %2").arg(target.table, assignments.join(QStringLiteral(", "))) + where, bound);
    if (query.numRowsAffected() == 0)
        raiseConflict(target, row, columns);
    for (int c : columns)
        m_store.setLocal(row, c, values.value(c));
}

void Dataset::raiseConflict(const Target& target, int row, const QList<int>& columns)
{
    const QString table = target.table;
    if (target.key.isEmpty()) {
        throw RowConflict(tr("O registro foi alterado ou excluído por outra estação depois de lido; nada foi "
                             "gravado. Abra a tabela de novo para ver os valores atuais."),
                          table, QString(), false);
    }
    const QString key = keyText(target, row);
    // The row as the database holds it now.
    QStringList names;
    for (int c : target.columns)
        names << columnName(target, c);
    QVariantList bound;
    QStringList conditions;
    for (int c : target.key) {
        conditions << columnName(target, c) + QStringLiteral(" <=> ?");
        bound << value(row, c);
    }
    QSqlQuery now = m_connection->execBound(
        QStringLiteral("select %1 from %2 where %3")
            .arg(names.join(QStringLiteral(", ")), table, conditions.join(QStringLiteral(" and "))),
        bound);
    if (!now.next()) {
        throw RowConflict(tr("O registro %1 foi excluído por outra estação depois de lido; nada foi gravado.").arg(key),
                          table, key, true);
    }
    QList<RowConflict::Change> changes;
    for (int i = 0; i < target.columns.size(); ++i) {
        const int c = target.columns.at(i);
        const QVariant current = now.value(i);
        if (columns.contains(c) && !sameValue(value(row, c), current))
            changes.append({m_fields.at(c), displayText(current)});
        m_store.setLocal(row, c, current);
    }
    emit rowChanged(row);
    QString message = tr("O registro %1 foi alterado por outra estação depois de lido; nada foi gravado.").arg(key);
    for (const RowConflict::Change& change : changes)
        message += QStringLiteral("\n%1 agora: \"%2\"").arg(change.first, change.second);
    throw RowConflict(message, table, key, false, changes);
}

QString Dataset::keyText(const Target& target, int row) const
{
    QStringList parts;
    for (int c : target.key)
        parts << m_fields.at(c) + QStringLiteral(" = ") + text(row, c);
    return parts.join(QStringLiteral(", "));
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
                       ? SqlQuote::identifier(first.orgTable)
                       : SqlQuote::identifier(first.database) + QLatin1Char('.') + SqlQuote::identifier(first.orgTable);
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
        target.table = SqlQuote::identifier(m_table);
        target.key = {requireField(m_keyColumn)};
        target.byKeyAsRead = true;
        for (int c = 0; c < fieldCount(); ++c) {
            if (isWritable(c))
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
    for (int c : target.columns)
        conditions << asRead(target, row, c, values);
    return QStringLiteral(" where ") + conditions.join(QStringLiteral(" and ")) + QStringLiteral(" limit 1");
}

QString Dataset::asRead(const Target& target, int row, int column, QVariantList& values) const
{
    const QVariant read = value(row, column);
    const QString name = columnName(target, column);
    if (read.isNull())
        return name + QStringLiteral(" is null");
    values << read;
    // Texts compare exactly: another station's change of case, accents or
    // trailing blanks is a change, whatever the column's collation says.
    if (m_fieldInfo.at(column).type == QMetaType::QString)
        return name + QStringLiteral(" <=> ? collate utf8mb4_nopad_bin");
    return name + QStringLiteral(" <=> ?");
}

QString Dataset::columnName(const Target& target, int column) const
{
    if (target.byKeyAsRead || m_fieldInfo.at(column).orgName.isEmpty())
        return SqlQuote::identifier(m_fields.at(column));
    return SqlQuote::identifier(m_fieldInfo.at(column).orgName);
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
        QList<int> written;
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            if (target.columns.contains(it.key()))
                written << it.key();
        }
        if (written.isEmpty())
            return;
        std::sort(written.begin(), written.end());
        storeChecked(target, row, written, values);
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
        const Target target = resolveTarget();
        QStringList names;
        QList<int> columns;
        QList<int> given = values.keys();
        std::sort(given.begin(), given.end());
        for (int c : given) {
            if (!target.columns.contains(c))
                continue;
            names << columnName(target, c);
            columns << c;
        }
        const QSqlQuery query = insertRow(target.table, names, columns, values);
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
    m_store.removeRow(row);
    emit rowRemoved(row);
    if (m_store.isEmpty())
        setCurrent(-1);
    else
        setCurrent(qMin(row, recordCount() - 1));
}
