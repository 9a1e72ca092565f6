#include "TicketListColumns.h"

#include "DbGrid.h"

#include <QHeaderView>
#include <algorithm>

const QList<TicketListColumns::Column>& TicketListColumns::columns()
{
    static const QList<Column> columns = {
        {QStringLiteral("codigo"), QStringLiteral("Ticket"), 42},
        {QStringLiteral("cnpj"), QStringLiteral("cnpj"), 122},
        {QStringLiteral("nome_empresa"), QStringLiteral("Nome da Empresa"), 300},
        {QStringLiteral("data"), QStringLiteral("Data"), 0},
        {QStringLiteral("hora"), QStringLiteral("Hora"), 55},
        {QStringLiteral("problema"), QStringLiteral("Problema Reclamado"), 300},
    };
    return columns;
}

TicketListColumns::TicketListColumns(DbGrid* grid)
    : QObject(grid)
    , m_grid(grid)
{
    QList<DbGrid::Column> shown;
    for (const Column& column : columns()) {
        int width = column.width > 0 ? column.width : -1;
        // A time of day is shown whole at any font size.
        if (column.field == QLatin1String("hora"))
            width = std::max(width, grid->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00")) + 12);
        shown.append({column.field, column.title, width});
    }
    grid->setColumns(shown);
    QHeaderView* header = grid->horizontalHeader();
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
}

QStringList TicketListColumns::visibleTitles() const
{
    QStringList titles;
    const QHeaderView* header = m_grid->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            titles << header->model()->headerData(logical, Qt::Horizontal).toString();
    }
    return titles;
}
