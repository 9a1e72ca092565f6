#include "MessageList.h"

#include "Connection.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

namespace {
QString identifier(const QString& name)
{
    QString escaped = name;
    escaped.replace(QLatin1Char('`'), QLatin1String("``"));
    return QLatin1Char('`') + escaped + QLatin1Char('`');
}
} // namespace

QString MessageList::sizeColumn(const QString& column)
{
    const QString name = identifier(column);
    // Megabytes with one decimal and a decimal comma, as the regional format writes them.
    return QStringLiteral("case when %1 is null then null when length(%1) = 0 then '' "
                          "else concat('(anexo, ', format(length(%1) / 1048576, 1, 'pt_BR'), ' MB)') end as %1")
        .arg(name);
}

QString MessageList::statement(Connection* connection)
{
    QSqlQuery probe = connection->exec(kColumnsProbe);
    const QSqlRecord record = probe.record();
    QStringList columns;
    for (int c = 0; c < record.count(); ++c) {
        const QSqlField field = record.field(c);
        if (field.metaType().id() == QMetaType::QByteArray)
            columns << sizeColumn(field.name());
        else
            columns << identifier(field.name());
    }
    return QStringLiteral("select ") + columns.join(QStringLiteral(", ")) + QStringLiteral("\nfrom mensagem");
}
