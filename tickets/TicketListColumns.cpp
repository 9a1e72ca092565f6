#include "TicketListColumns.h"

#include "Dataset.h"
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

TicketListColumns::TicketListColumns(DbGrid* grid, Dataset* dataset)
    : QIdentityProxyModel(grid)
    , m_grid(grid)
    , m_dataset(dataset)
{
    setSourceModel(grid->model());
    QHeaderView* header = grid->horizontalHeader();
    header->setModel(this);
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    // After the grid's own model has taken the new result.
    connect(dataset, &Dataset::opened, this, &TicketListColumns::arrange);
}

QVariant TicketListColumns::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < m_dataset->fieldCount()) {
        const QString field = m_dataset->fieldNames().at(section);
        for (const Column& column : columns()) {
            if (column.field.compare(field, Qt::CaseInsensitive) == 0)
                return column.title;
        }
    }
    return QIdentityProxyModel::headerData(section, orientation, role);
}

void TicketListColumns::arrange()
{
    QHeaderView* header = m_grid->horizontalHeader();
    for (int section = 0; section < header->count(); ++section)
        header->setSectionHidden(section, true);
    int position = 0;
    for (const Column& column : columns()) {
        const int logical = m_dataset->fieldIndex(column.field);
        if (logical < 0)
            continue;
        header->setSectionHidden(logical, false);
        header->moveSection(header->visualIndex(logical), position++);
        int width = column.width > 0 ? column.width : header->defaultSectionSize();
        // A time of day is shown whole at any font size.
        if (column.field == QLatin1String("hora"))
            width = std::max(width, m_grid->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00")) + 12);
        header->resizeSection(logical, width);
    }
}

QStringList TicketListColumns::visibleTitles() const
{
    QStringList titles;
    const QHeaderView* header = m_grid->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            titles << headerData(logical, Qt::Horizontal).toString();
    }
    return titles;
}
