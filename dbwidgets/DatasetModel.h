#pragma once

#include <QAbstractTableModel>

class Dataset;

// Shows a dataset's rows in Qt's grids, one column per field.
class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // A column of the grid: the field it shows and its title.
    struct Column {
        QString field;
        QString title;
    };

    explicit DatasetModel(Dataset* dataset, QObject* parent = nullptr);

    // Fixed columns, in this order; empty: one column per field, titled with its name.
    void setColumns(const QList<Column>& columns);

    Dataset* dataset() const { return m_dataset; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    int fieldOf(int column) const;

    Dataset* m_dataset;
    QList<Column> m_columns;
};
