/*
 * Builds the ticket list's select from a status position and a client, and holds the captions
 * whose leading numbers match those positions.
 */
#include "TicketFilter.h"

const QStringList& TicketFilter::captions()
{
    // Order matters: the caption at index n starts with n, and the last sits at kAllStatuses.
    static const QStringList captions = {
        QStringLiteral("0 - Aguardando Atendimento"),
        QStringLiteral("1 - Em Atendimento Suporte"),
        QStringLiteral("2 - Repassado para Programador"),
        QStringLiteral("3 - Atendido"),
        QStringLiteral("4 - Em Atendimento - Oderico"),
        QStringLiteral("5 - Em Atendimento - Valmiro"),
        QStringLiteral("6 - Em Atendimento - Livre"),
        QStringLiteral("7 - Atendido pelo [SISTEMA]"),
        QStringLiteral("8 - Todos"),
    };
    return captions;
}

QStringList TicketFilter::statementLines(int position, const QString& cnpj,
                                         const std::function<QString(const QString&)>& quote)
{
    QStringList lines{QStringLiteral("select * from tickets")};
    // Positions outside 0 to 7, -1 included, add no status condition.
    const bool byStatus = position >= 0 && position < kAllStatuses;
    if (byStatus)
        lines << QStringLiteral("where status = %1").arg(position);
    // Position 3 with a client gives "where status = 3", then "and cnpj = "; position 8 starts
    // with "where cnpj = ".
    if (!cnpj.isEmpty())
        lines << (byStatus ? QStringLiteral("and cnpj = ") : QStringLiteral("where cnpj = ")) + quote(cnpj);
    lines << QStringLiteral("order by codigo asc");
    return lines;
}
