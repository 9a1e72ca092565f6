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

    void setDataset(Dataset* dataset);
    Dataset* dataset() const { return m_dataset; }

private:
    void followDataset();

    Dataset* m_dataset = nullptr;
    DatasetModel* m_model = nullptr;
    bool m_syncing = false;
};
