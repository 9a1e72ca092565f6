/*
 * Builds the access listing's SQL as separate lines: a fixed select, an optional client condition,
 * a date range and the order.
 */
#include "AccessLogQueries.h"

#include "Helpers.h"

QStringList AccessLogQueries::listingLines(const QString& selectedCnpj, bool specificClient, const QDate& from,
                                           const QDate& to, const std::function<QString(const QString&)>& quote)
{
    QStringList lines{kSelect};
    bool where = false;
    if (!selectedCnpj.isEmpty() && specificClient) {
        lines << QStringLiteral("where");
        lines << QStringLiteral("acessos.cnpj = ") + quote(selectedCnpj);
        where = true;
    }
    // The date range is present in both cases, so it opens the where clause unless the client
    // condition already did.
    lines << (where ? QStringLiteral("and") : QStringLiteral("where"));
    lines << QStringLiteral("data between ") + Helpers::datetosql(from) + QStringLiteral(" and ") +
                 Helpers::datetosql(to);
    lines << kOrder;
    return lines;
}
