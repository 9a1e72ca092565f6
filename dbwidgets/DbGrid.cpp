#include "DbGrid.h"

#include "Dataset.h"
#include "DatasetModel.h"

#include <QHeaderView>
#include <QScopedValueRollback>

DbGrid::DbGrid(QWidget* parent)
    : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
}

DbGrid::DbGrid(const QString& objectName, Dataset* dataset, QWidget* parent)
    : DbGrid(parent)
{
    setObjectName(objectName);
    setDataset(dataset);
}

void DbGrid::setDataset(Dataset* dataset)
{
    m_dataset = dataset;
    m_model = new DatasetModel(dataset, this);
    setModel(m_model);
    connect(dataset, &Dataset::afterScroll, this, &DbGrid::followDataset);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        if (m_syncing || !current.isValid())
            return;
        QScopedValueRollback guard(m_syncing, true);
        m_dataset->moveTo(current.row());
    });
}

void DbGrid::setColumns(const QList<Column>& columns)
{
    m_columns = columns;
    QList<DatasetModel::Column> modelColumns;
    for (const Column& column : columns)
        modelColumns.append({column.field, column.title});
    m_model->setColumns(modelColumns);
    // A reset brings the header back to its default widths.
    connect(m_model, &QAbstractItemModel::modelReset, this, &DbGrid::applyWidths, Qt::UniqueConnection);
    applyWidths();
}

void DbGrid::applyWidths()
{
    for (int c = 0; c < m_columns.size(); ++c) {
        if (m_columns.at(c).width >= 0)
            setColumnWidth(c, m_columns.at(c).width);
    }
}

void DbGrid::followDataset()
{
    if (m_syncing || !m_dataset->isOpen() || m_dataset->eof())
        return;
    QScopedValueRollback guard(m_syncing, true);
    const QModelIndex index = m_model->index(m_dataset->recNo(), qMax(0, currentIndex().column()));
    if (index.isValid())
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}
