#include "DatasetWriter.h"

#include "CellText.h"
#include "Connection.h"
#include "Dataset.h"
#include "DbError.h"
#include "SqlQuote.h"

#include <QSqlQuery>
#include <mysqld_error.h>

namespace {
bool sameValue(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a == b;
}

using Plan = DatasetWriter::Plan;
using Target = DatasetWriter::Target;

// The statements of one plan, on the session's thread.
class Statements {
public:
    Statements(Connection& connection, const Plan& plan)
        : m_connection(connection)
        , m_plan(plan)
        , m_target(plan.target)
    {
    }

    DatasetWriter::Result run()
    {
        DatasetWriter::Result result;
        if (m_target.keyToResolve) {
            m_target.key = primaryKey();
            result.resolvedKey = m_target.key;
        }
        switch (m_plan.kind) {
        case Plan::Kind::Update:
            update(result);
            break;
        case Plan::Kind::Insert:
            insert(result);
            break;
        case Plan::Kind::Delete:
            remove();
            break;
        }
        return result;
    }

private:
    // The primary key as the server has it; used when the result holds all of its columns.
    QList<int> primaryKey()
    {
        QSqlQuery keys =
            m_connection.exec(QStringLiteral("show keys from %1 where Key_name = 'PRIMARY'").arg(m_target.table));
        QList<int> key;
        while (keys.next()) {
            const QString name = keys.value(QStringLiteral("Column_name")).toString();
            int column = -1;
            for (int c = 0; c < m_plan.orgNames.size() && column < 0; ++c) {
                if (m_plan.orgNames.at(c).compare(name, Qt::CaseInsensitive) == 0)
                    column = c;
            }
            // A key the result does not hold whole: the row is found by all its values.
            if (column < 0)
                return {};
            key << column;
        }
        return key;
    }

    QString where(QVariantList& values) const
    {
        QStringList conditions;
        if (!m_target.key.isEmpty()) {
            for (int c : m_target.key) {
                conditions << m_plan.names.at(c) + QStringLiteral(" <=> ?");
                values << m_plan.asRead.at(c);
            }
            return QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
        }
        // No key: the row as it was read, NULL matching NULL, and one row only,
        // so that one of two equal rows is changed and not both.
        for (int c : m_target.columns)
            conditions << asRead(c, values);
        return QStringLiteral(" where ") + conditions.join(QStringLiteral(" and ")) + QStringLiteral(" limit 1");
    }

    // The condition that a column still holds the row's value as read.
    QString asRead(int column, QVariantList& values) const
    {
        const QVariant read = m_plan.asRead.at(column);
        const QString& name = m_plan.names.at(column);
        if (read.isNull())
            return name + QStringLiteral(" is null");
        values << read;
        // Texts compare exactly: another station's change of case, accents or
        // trailing blanks is a change, whatever the column's collation says.
        if (m_plan.exactText.at(column))
            return name + QStringLiteral(" <=> ? collate utf8mb4_nopad_bin");
        return name + QStringLiteral(" <=> ?");
    }

    void update(DatasetWriter::Result& result)
    {
        QStringList assignments;
        QVariantList bound;
        for (int c : m_plan.columns) {
            assignments << m_plan.names.at(c) + QStringLiteral(" = ?");
            bound << m_plan.values.value(c);
        }
        QString condition = where(bound);
        if (!m_target.key.isEmpty()) {
            // Without a key the row is already found by all its values as read.
            for (int c : m_plan.columns) {
                if (!m_target.key.contains(c))
                    condition += QStringLiteral(" and ") + asRead(c, bound);
            }
        }
        // The server counts the rows matched (the connection asks for found
        // rows), so none means the row is not as read, not that nothing changed.
        const QSqlQuery query = m_connection.execBound(
            QStringLiteral("update %1 set %2").arg(m_target.table, assignments.join(QStringLiteral(", "))) + condition,
            bound);
        if (query.numRowsAffected() == 0)
            conflict(result);
    }

    void conflict(DatasetWriter::Result& result)
    {
        const QString& table = m_target.table;
        if (m_target.key.isEmpty()) {
            result.conflict = RowConflict(
                Dataset::tr("O registro foi alterado ou excluído por outra estação depois de lido; nada foi "
                            "gravado. Abra a tabela de novo para ver os valores atuais."),
                table, QString(), false);
            return;
        }
        QStringList keyParts;
        for (int c : m_target.key)
            keyParts << m_plan.fieldNames.at(c) + QStringLiteral(" = ") + CellText::of(m_plan.asRead.at(c));
        const QString key = keyParts.join(QStringLiteral(", "));
        // The row as the database holds it now.
        QStringList names;
        for (int c : m_target.columns)
            names << m_plan.names.at(c);
        QVariantList bound;
        QStringList conditions;
        for (int c : m_target.key) {
            conditions << m_plan.names.at(c) + QStringLiteral(" <=> ?");
            bound << m_plan.asRead.at(c);
        }
        QSqlQuery now = m_connection.execBound(
            QStringLiteral("select %1 from %2 where %3")
                .arg(names.join(QStringLiteral(", ")), table, conditions.join(QStringLiteral(" and "))),
            bound);
        if (!now.next()) {
            result.conflict = RowConflict(
                Dataset::tr("O registro %1 foi excluído por outra estação depois de lido; nada foi gravado.").arg(key),
                table, key, true);
            return;
        }
        QList<RowConflict::Change> changes;
        for (int i = 0; i < m_target.columns.size(); ++i) {
            const int c = m_target.columns.at(i);
            const QVariant current = now.value(i);
            if (m_plan.columns.contains(c) && !sameValue(m_plan.asRead.at(c), current))
                changes.append({m_plan.fieldNames.at(c), CellText::of(current)});
            result.rowNow.insert(c, current);
        }
        QString message =
            Dataset::tr("O registro %1 foi alterado por outra estação depois de lido; nada foi gravado.").arg(key);
        for (const RowConflict::Change& change : changes)
            message += QStringLiteral("\n%1 agora: \"%2\"").arg(change.first, change.second);
        result.conflict = RowConflict(message, table, key, false, changes);
    }

    void insert(DatasetWriter::Result& result)
    {
        QStringList names;
        QStringList marks;
        QVariantList bound;
        for (int c : m_plan.columns) {
            names << m_plan.names.at(c);
            marks << QStringLiteral("?");
            bound << m_plan.values.value(c);
        }
        const QSqlQuery query = m_connection.execBound(
            QStringLiteral("insert into %1 (%2) values (%3)")
                .arg(m_target.table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
            bound);
        // A key the server numbered itself is read back, so the new row can be edited.
        if (m_target.key.size() == 1 && !m_plan.values.contains(m_target.key.first()) &&
            query.lastInsertId().isValid()) {
            result.insertId = query.lastInsertId();
            result.insertId.convert(m_plan.types.at(m_target.key.first()));
            result.insertIdColumn = m_target.key.first();
        }
    }

    void remove()
    {
        QVariantList bound;
        const QString condition = where(bound);
        const QSqlQuery query =
            m_connection.execBound(QStringLiteral("delete from %1").arg(m_target.table) + condition, bound);
        if (query.numRowsAffected() == 0)
            throw DbError(
                QObject::tr("Registro não encontrado: foi alterado ou excluído por outro usuário; nada foi gravado."));
    }

    Connection& m_connection;
    const Plan& m_plan;
    Target m_target;
};
} // namespace

DatasetWriter::DatasetWriter(Dataset& dataset)
    : m_dataset(dataset)
{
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

DatasetWriter::Target DatasetWriter::resolveTarget() const
{
    Target target;
    if (!m_dataset.m_table.isEmpty()) {
        target.table = SqlQuote::identifier(m_dataset.m_table);
        target.key = {m_dataset.requireField(m_dataset.m_keyColumn)};
        target.byKeyAsRead = true;
        for (int c = 0; c < m_dataset.fieldCount(); ++c) {
            if (m_dataset.isWritable(c))
                target.columns << c;
        }
        return target;
    }
    if (!canStoreInPlace())
        throw DbError(Dataset::tr("%1: Cannot modify a read-only dataset").arg(m_dataset.objectName()));
    const ResultField& first = m_dataset.m_fieldInfo.first();
    target.table = first.database.isEmpty()
                       ? SqlQuote::identifier(first.orgTable)
                       : SqlQuote::identifier(first.database) + QLatin1Char('.') + SqlQuote::identifier(first.orgTable);
    for (int c = 0; c < m_dataset.fieldCount(); ++c)
        target.columns << c;
    if (m_key)
        target.key = *m_key;
    else
        target.keyToResolve = true;
    return target;
}

DatasetWriter::Plan DatasetWriter::plan(Plan::Kind kind, const Target& target) const
{
    Plan plan;
    plan.kind = kind;
    plan.target = target;
    for (int c = 0; c < m_dataset.fieldCount(); ++c) {
        const ResultField& field = m_dataset.m_fieldInfo.at(c);
        const QString& own = field.orgName.isEmpty() ? m_dataset.m_fields.at(c) : field.orgName;
        plan.names << SqlQuote::identifier(target.byKeyAsRead ? m_dataset.m_fields.at(c) : own);
        plan.orgNames << own;
        plan.fieldNames << m_dataset.m_fields.at(c);
        plan.exactText << (field.type == QMetaType::QString);
        plan.types << QMetaType(field.type);
    }
    return plan;
}

DatasetWriter::Plan DatasetWriter::planUpdate(const Target& target, int row, const QList<int>& columns,
                                              const QHash<int, QVariant>& values) const
{
    Plan update = plan(Plan::Kind::Update, target);
    for (int c = 0; c < m_dataset.fieldCount(); ++c)
        update.asRead << m_dataset.value(row, c);
    update.columns = columns;
    update.values = values;
    return update;
}

DatasetWriter::Plan DatasetWriter::planInsert(const Target& target, const QList<int>& columns,
                                              const QHash<int, QVariant>& values) const
{
    Plan insert = plan(Plan::Kind::Insert, target);
    insert.columns = columns;
    insert.values = values;
    return insert;
}

DatasetWriter::Plan DatasetWriter::planDelete(const Target& target, int row) const
{
    Plan remove = plan(Plan::Kind::Delete, target);
    for (int c = 0; c < m_dataset.fieldCount(); ++c)
        remove.asRead << m_dataset.value(row, c);
    return remove;
}

DatasetWriter::Result DatasetWriter::execute(Connection& connection, const Plan& plan)
{
    try {
        return Statements(connection, plan).run();
    } catch (const DbError& error) {
        // A store is one statement that commits on its own. A cluster refuses it as a deadlock when another
        // node committed a change of the same row first (Galera aborts the statement that waited for the row,
        // or fails its certification), and nothing was written. Run once more, it finds the row as the other
        // station left it: stored where the columns it writes still hold what was read, else a RowConflict
        // with their values, as on one server.
        if (error.code() != ER_LOCK_DEADLOCK)
            throw;
    }
    return Statements(connection, plan).run();
}
