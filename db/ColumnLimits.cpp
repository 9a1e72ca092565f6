/*
 * Reads the length limits of a table's text columns from the server's catalogue and words a
 * message when a text exceeds its column's limit.
 */
#include "ColumnLimits.h"

#include "Connection.h"

#include <QSqlQuery>
#include <limits>

QHash<QString, int> ColumnLimits::of(Connection* connection, const QString& table)
{
    // Columns without a character length, such as numbers and dates, are left out and so count as
    // unlimited in problem().
    QSqlQuery query = connection->execBound(QStringLiteral("select column_name, character_maximum_length\n"
                                                           "from information_schema.columns\n"
                                                           "where table_schema = database() and table_name = ?\n"
                                                           "and character_maximum_length is not null"),
                                            {table});
    QHash<QString, int> limits;
    while (query.next()) {
        // A longtext column reports 4294967295, more than an int holds, so it is capped at
        // 2147483647.
        const qlonglong length = query.value(1).toLongLong();
        limits.insert(query.value(0).toString().toLower(),
                      int(qMin<qlonglong>(length, std::numeric_limits<int>::max())));
    }
    return limits;
}

int ColumnLimits::characters(const QString& text)
{
    // Counts code points, not UTF-16 units: an emoji takes two QChars but is one character.
    return int(text.toUcs4().size());
}

QString ColumnLimits::problem(const QHash<QString, int>& limits, const QString& column, const QString& text)
{
    const auto limit = limits.constFind(column.toLower());
    // A text of exactly the limit passes: with a limit of 10, the 11th character brings the
    // message.
    if (limit == limits.cend() || characters(text) <= *limit)
        return {};
    return QStringLiteral("O texto \"%1\" tem %2 caracteres; %3 aceita no máximo %4.")
        .arg(text)
        .arg(characters(text))
        .arg(column)
        .arg(*limit);
}
