#include "DatasetWriter.h"

#include "Connection.h"
#include "Dataset.h"
#include "DbError.h"
#include "RowConflict.h"
#include "SqlQuote.h"

#include <QSqlQuery>

namespace {
bool sameValue(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a == b;
}
} // namespace

DatasetWriter::DatasetWriter(Dataset& dataset)
    : m_dataset(dataset)
{
}

void DatasetWriter::update(const Target& target, int row, const QList<int>& columns, const QHash<int, QVariant>& values)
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
    const QSqlQuery query = m_dataset.m_connection->execBound(
        QStringLiteral("update %1 set %2").arg(target.table, assignments.join(QStringLiteral(", "))) + where, bound);
    if (query.numRowsAffected() == 0)
        raiseConflict(target, row, columns);
    for (int c : columns)
        m_dataset.m_store.setLocal(row, c, values.value(c));
}

void DatasetWriter::raiseConflict(const Target& target, int row, const QList<int>& columns)
{
    const QString table = target.table;
    if (target.key.isEmpty()) {
        throw RowConflict(Dataset::tr("O registro foi alterado ou excluído por outra estação depois de lido; nada foi "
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
        bound << m_dataset.value(row, c);
    }
    QSqlQuery now = m_dataset.m_connection->execBound(
        QStringLiteral("select %1 from %2 where %3")
            .arg(names.join(QStringLiteral(", ")), table, conditions.join(QStringLiteral(" and "))),
        bound);
    if (!now.next()) {
        throw RowConflict(
            Dataset::tr("O registro %1 foi excluído por outra estação depois de lido; nada foi gravado.").arg(key),
            table, key, true);
    }
    QList<RowConflict::Change> changes;
    for (int i = 0; i < target.columns.size(); ++i) {
        const int c = target.columns.at(i);
        const QVariant current = now.value(i);
        if (columns.contains(c) && !sameValue(m_dataset.value(row, c), current))
            changes.append({m_dataset.m_fields.at(c), m_dataset.displayText(current)});
        m_dataset.m_store.setLocal(row, c, current);
    }
    emit m_dataset.rowChanged(row);
    QString message =
        Dataset::tr("O registro %1 foi alterado por outra estação depois de lido; nada foi gravado.").arg(key);
    for (const RowConflict::Change& change : changes)
        message += QStringLiteral("\n%1 agora: \"%2\"").arg(change.first, change.second);
    throw RowConflict(message, table, key, false, changes);
}

QString DatasetWriter::keyText(const Target& target, int row) const
{
    QStringList parts;
    for (int c : target.key)
        parts << m_dataset.m_fields.at(c) + QStringLiteral(" = ") + m_dataset.text(row, c);
    return parts.join(QStringLiteral(", "));
}

bool DatasetWriter::canStoreInPlace() const
{
    if (!m_dataset.m_open)
        return false;
    if (!m_dataset.m_table.isEmpty())
        return true;
    if (m_dataset.m_fieldInfo.isEmpty())
        return false;
    const ResultField& first = m_dataset.m_fieldInfo.first();
    for (const ResultField& field : m_dataset.m_fieldInfo) {
        // A computed column has no table; a join has several (or one twice, by alias).
        if (field.orgTable.isEmpty() || field.orgName.isEmpty() || field.orgTable != first.orgTable ||
            field.table != first.table || field.database != first.database)
            return false;
    }
    return true;
}

std::optional<DatasetWriter::Target> DatasetWriter::sourceTarget() const
{
    if (m_source)
        return *m_source;
    if (!canStoreInPlace() || !m_dataset.m_table.isEmpty())
        return std::nullopt;
    const ResultField& first = m_dataset.m_fieldInfo.first();
    Target target;
    target.table = first.database.isEmpty()
                       ? SqlQuote::identifier(first.orgTable)
                       : SqlQuote::identifier(first.database) + QLatin1Char('.') + SqlQuote::identifier(first.orgTable);
    for (int c = 0; c < m_dataset.fieldCount(); ++c)
        target.columns << c;
    // The primary key as the server has it; used when the result holds all of its columns.
    QSqlQuery keys =
        m_dataset.m_connection->exec(QStringLiteral("show keys from %1 where Key_name = 'PRIMARY'").arg(target.table));
    QList<int> key;
    bool complete = true;
    while (keys.next()) {
        const QString name = keys.value(QStringLiteral("Column_name")).toString();
        int found = -1;
        for (int c = 0; c < m_dataset.fieldCount() && found < 0; ++c) {
            if (m_dataset.m_fieldInfo.at(c).orgName.compare(name, Qt::CaseInsensitive) == 0)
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

DatasetWriter::Target DatasetWriter::resolveTarget() const
{
    if (!m_dataset.m_table.isEmpty()) {
        Target target;
        target.table = SqlQuote::identifier(m_dataset.m_table);
        target.key = {m_dataset.requireField(m_dataset.m_keyColumn)};
        target.byKeyAsRead = true;
        for (int c = 0; c < m_dataset.fieldCount(); ++c) {
            if (m_dataset.isWritable(c))
                target.columns << c;
        }
        return target;
    }
    const std::optional<Target> target = sourceTarget();
    if (!target)
        throw DbError(Dataset::tr("%1: Cannot modify a read-only dataset").arg(m_dataset.objectName()));
    return *target;
}

QString DatasetWriter::whereClause(const Target& target, int row, QVariantList& values) const
{
    QStringList conditions;
    if (!target.key.isEmpty()) {
        for (int c : target.key) {
            conditions << columnName(target, c) + QStringLiteral(" <=> ?");
            values << m_dataset.value(row, c);
        }
        return QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
    }
    // No key: the row as it was read, NULL matching NULL, and one row only,
    // so that one of two equal rows is changed and not both.
    for (int c : target.columns)
        conditions << asRead(target, row, c, values);
    return QStringLiteral(" where ") + conditions.join(QStringLiteral(" and ")) + QStringLiteral(" limit 1");
}

QString DatasetWriter::asRead(const Target& target, int row, int column, QVariantList& values) const
{
    const QVariant read = m_dataset.value(row, column);
    const QString name = columnName(target, column);
    if (read.isNull())
        return name + QStringLiteral(" is null");
    values << read;
    // Texts compare exactly: another station's change of case, accents or
    // trailing blanks is a change, whatever the column's collation says.
    if (m_dataset.m_fieldInfo.at(column).type == QMetaType::QString)
        return name + QStringLiteral(" <=> ? collate utf8mb4_nopad_bin");
    return name + QStringLiteral(" <=> ?");
}

QString DatasetWriter::columnName(const Target& target, int column) const
{
    if (target.byKeyAsRead || m_dataset.m_fieldInfo.at(column).orgName.isEmpty())
        return SqlQuote::identifier(m_dataset.m_fields.at(column));
    return SqlQuote::identifier(m_dataset.m_fieldInfo.at(column).orgName);
}

QSqlQuery DatasetWriter::insert(const QString& table, const QStringList& names, const QList<int>& columns,
                                const QHash<int, QVariant>& values)
{
    QStringList marks;
    QVariantList bound;
    for (int c : columns) {
        marks << QStringLiteral("?");
        bound << values.value(c);
    }
    return m_dataset.m_connection->execBound(
        QStringLiteral("insert into %1 (%2) values (%3)")
            .arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
        bound);
}

void DatasetWriter::remove(const Target& target, int row)
{
    QVariantList bound;
    const QString where = whereClause(target, row, bound);
    const QSqlQuery query =
        m_dataset.m_connection->execBound(QStringLiteral("delete from %1").arg(target.table) + where, bound);
    if (query.numRowsAffected() == 0)
        throw DbError(
            QObject::tr("Registro não encontrado: foi alterado ou excluído por outro usuário; nada foi gravado."));
}
