#pragma once

#include <QTableView>
#include <functional>

class Dataset;
class DatasetModel;

// A grid over a dataset: it shows every row, and its current row and the
// dataset's current row follow each other. Ctrl+C copies the selected cells as
// tab-separated text. With in-place editing on, a result from one table is
// edited where it stands: a changed cell is stored at once, Insert begins a new
// row (stored when the grid leaves it or Enter is pressed, dropped with Esc)
// and Ctrl+Delete deletes the current row after a confirmation.
class DbGrid : public QTableView {
    Q_OBJECT
public:
    using Guard = std::function<void(const std::function<void()>&)>;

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
    DatasetModel* datasetModel() const { return m_model; }

    void setInPlaceEditing(bool on);
    // Where storing errors end (the page's error recovery).
    void setActionGuard(Guard guard);
    // Asked before a row is deleted; without it nothing is deleted.
    void setDeleteConfirmation(std::function<bool()> confirm) { m_confirmDelete = std::move(confirm); }

    // The selected cells as tab-separated lines; with whole rows selected the
    // column titles come first.
    QString selectionText() const;
    void copySelection() const;
    // Ctrl+Delete: the current row, after the confirmation.
    void deleteCurrentRow();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void followDataset();
    void run(const std::function<void()>& action);
    void applyWidths();

    Dataset* m_dataset = nullptr;
    DatasetModel* m_model = nullptr;
    bool m_syncing = false;
    Guard m_guard;
    std::function<bool()> m_confirmDelete;
    QList<Column> m_columns;
};
