/*
 * Builds the SQL that lists messages without transferring their binary columns: plan() sorts the
 * probed columns into the statements and uses sizeColumn() for the binary ones.
 */
#include "MessageList.h"

#include "SqlQuote.h"

#include <QStringList>

// For example, 1572864 bytes / 1048576 = 1.5 gives "(anexo, 1,5 MB)"; an empty file gives an empty
// text, and null stays null.
QString MessageList::sizeColumn(const QString& column)
{
    const QString name = SqlQuote::identifier(column);
    // Megabytes with one decimal and a decimal comma, as the regional format writes them.
    return QStringLiteral("case when %1 is null then null when length(%1) = 0 then '' "
                          "else concat('(anexo, ', format(length(%1) / 1048576, 1, 'pt_BR'), ' MB)') end as %1")
        .arg(name);
}

MessageList::Plan MessageList::plan(const QList<ResultField>& columns)
{
    Plan plan;
    QStringList whole;
    QStringList rows;
    QStringList sizes;
    for (const ResultField& field : columns) {
        // Of a key of several columns, the first is taken.
        if (field.primaryKey && plan.keyColumn.isEmpty())
            plan.keyColumn = field.name;
        if (field.type == QMetaType::QByteArray) {
            whole << sizeColumn(field.name);
            // A null placeholder keeps the column's name and place in the rows.
            rows << QStringLiteral("cast(null as char) as ") + SqlQuote::identifier(field.name);
            sizes << sizeColumn(field.name);
            plan.sized << field.name;
        } else {
            whole << SqlQuote::identifier(field.name);
            rows << SqlQuote::identifier(field.name);
        }
    }
    const QString from = QStringLiteral("\nfrom mensagem");
    plan.statement = QStringLiteral("select ") + whole.join(QStringLiteral(", ")) + from;
    // With no binary column, or no key to match sizes by, a single statement brings the whole
    // listing and plan.sizes stays empty.
    if (plan.sized.isEmpty() || plan.keyColumn.isEmpty()) {
        plan.rows = plan.statement;
        plan.sized.clear();
        return plan;
    }
    plan.rows = QStringLiteral("select ") + rows.join(QStringLiteral(", ")) + from;
    plan.sizes = QStringLiteral("select ") + SqlQuote::identifier(plan.keyColumn) + QStringLiteral(", ") +
                 sizes.join(QStringLiteral(", ")) + from;
    return plan;
}
