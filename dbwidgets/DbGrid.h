#pragma once

#include <QTableView>

class Dataset;
class DatasetModel;

// A grid over a dataset: it shows every row, and its current row and the
// dataset's current row follow each other.
class DbGrid : public QTableView {
    Q_OBJECT
public:
    explicit DbGrid(QWidget* parent = nullptr);
    // A grid named after its control, over a dataset.
    DbGrid(const QString& objectName, Dataset* dataset, QWidget* parent);

    // A fixed column: the field it shows, its title and its width (-1: the default).
    struct Column {
        QString field;
        QString title;
        int width = -1;
    };

    void setDataset(Dataset* dataset);
    // Shows these columns, in this order, instead of one per field.
    void setColumns(const QList<Column>& columns);
    Dataset* dataset() const { return m_dataset; }

private:
    void followDataset();
    void applyWidths();

    Dataset* m_dataset = nullptr;
    DatasetModel* m_model = nullptr;
    bool m_syncing = false;
    QList<Column> m_columns;
};
