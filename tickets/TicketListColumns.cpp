/*
 * Sets up the ticket grid from one fixed table of fields and titles, and reads the titles back
 * from the header. The constructor does all the setup; visibleTitles asks the live header each
 * time, so it reflects columns moved or hidden since.
 */
#include "TicketListColumns.h"

#include "DbGrid.h"

#include <QHeaderView>

const QList<TicketListColumns::Column>& TicketListColumns::columns()
{
    static const QList<Column> columns = {
        {QStringLiteral("codigo"), QStringLiteral("Ticket")},
        {QStringLiteral("cnpj"), QStringLiteral("cnpj")},
        {QStringLiteral("nome_empresa"), QStringLiteral("Nome da Empresa")},
        {QStringLiteral("data"), QStringLiteral("Data")},
        {QStringLiteral("hora"), QStringLiteral("Hora")},
        {QStringLiteral("problema"), QStringLiteral("Problema Reclamado")},
    };
    return columns;
}

TicketListColumns::TicketListColumns(DbGrid* grid)
    : QObject(grid)
    , m_grid(grid)
{
    QList<DbGrid::Column> shown;
    // Found by field name while the list is copied, so reordering the table needs no change here;
    // with the present six columns it becomes 5.
    int problem = -1;
    for (const Column& column : columns()) {
        if (column.field == QLatin1String("problema"))
            problem = static_cast<int>(shown.size());
        shown.append({column.field, column.title});
    }
    QHeaderView* header = grid->horizontalHeader();
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    grid->setColumns(shown);
    grid->setSpareWidthColumn(problem);
    grid->setKeepColumnsInView(true);
}

QStringList TicketListColumns::visibleTitles() const
{
    QStringList titles;
    const QHeaderView* header = m_grid->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        // Screen position and model column differ once a section is moved, and both
        // isSectionHidden and headerData expect the model column.
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            titles << header->model()->headerData(logical, Qt::Horizontal).toString();
    }
    return titles;
}
