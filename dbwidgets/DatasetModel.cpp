#include "DatasetModel.h"

#include "Dataset.h"
#include "Helpers.h"
#include "PlainText.h"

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

int DatasetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_dataset->isOpen() ? 0 : m_dataset->recordCount();
}

int DatasetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_dataset->isOpen() ? 0 : m_dataset->fieldCount();
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    const QString text = m_dataset->text(index.row(), index.column());
    // Cells draw their text as it is; a tooltip would take markup in it for formatting.
    return role == Qt::ToolTipRole ? PlainText::toolTip(text) : text;
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section < m_dataset->fieldCount() ? m_dataset->fieldNames().at(section) : QVariant();
    return section + 1;
}
