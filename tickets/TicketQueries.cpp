/*
 * Builds the update that clears a client's waiting flag, using the same quoted literal for the
 * client's row and for the subquery on tickets.
 */
#include "TicketQueries.h"

QStringList TicketQueries::clearWaitingLines(const QString& cnpj, const std::function<QString(const QString&)>& quote)
{
    const QString quoted = quote(cnpj);
    return QStringList{
        QStringLiteral("update clientes set ag_atend = 0"),
        QStringLiteral("where cnpj = ") + quoted,
        QStringLiteral("and not exists (select 1 from tickets"),
        QStringLiteral("where tickets.cnpj = ") + quoted,
        QStringLiteral("and tickets.status <> 3)"),
    };
}
