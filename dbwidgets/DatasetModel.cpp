#include "DatasetModel.h"

#include "Dataset.h"

DatasetModel::DatasetModel(Dataset* dataset, QObject* parent)
    : QAbstractTableModel(parent)
    , m_dataset(dataset)
{
    connect(dataset, &Dataset::beforeOpen, this, [this] {
        beginResetModel();
        endResetModel();
    });
    connect(dataset, &Dataset::opened, this, [this] {
        beginResetModel();
        endResetModel();
    });
    connect(dataset, &Dataset::closed, this, [this] {
        beginResetModel();
        endResetModel();
    });
    connect(dataset, &Dataset::rowChanged, this,
            [this](int row) { emit dataChanged(index(row, 0), index(row, columnCount() - 1)); });
    connect(dataset, &Dataset::allRowsChanged, this, [this] {
        if (rowCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    });
    // Views and proxies must hear of a new row before it is there.
    connect(dataset, &Dataset::rowAboutToBeAppended, this, [this](int row) { beginInsertRows({}, row, row); });
    connect(dataset, &Dataset::rowAppended, this, [this] { endInsertRows(); });
}

void DatasetModel::setColumns(const QList<Column>& columns)
{
    beginResetModel();
    m_columns = columns;
    endResetModel();
}

int DatasetModel::fieldOf(int column) const
{
    if (m_columns.isEmpty())
        return column;
    return m_dataset->fieldIndex(m_columns.at(column).field);
}

int DatasetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_dataset->isOpen() ? 0 : m_dataset->recordCount();
}

int DatasetModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_dataset->isOpen())
        return 0;
    return m_columns.isEmpty() ? m_dataset->fieldCount() : static_cast<int>(m_columns.size());
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    const int field = fieldOf(index.column());
    return field < 0 ? QVariant() : QVariant(m_dataset->text(index.row(), field));
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal && !m_columns.isEmpty())
        return section < m_columns.size() ? m_columns.at(section).title : QVariant();
    if (orientation == Qt::Horizontal)
        return section < m_dataset->fieldCount() ? m_dataset->fieldNames().at(section) : QVariant();
    return section + 1;
}
