#pragma once

#include <QHash>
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
//
// Each time its dataset opens, the grid sizes its columns to their titles and
// to the values of the first rows, each at most a few dozen characters wide,
// and the text column of the widest values takes the width the others leave.
// A column the user resized keeps the width given. A value wider than its
// column shows whole in the cell's tooltip.
class DbGrid : public QTableView {
    Q_OBJECT
public:
    using Guard = std::function<void(const std::function<void()>&)>;

    explicit DbGrid(QWidget* parent = nullptr);
    // A grid named after its control, over a dataset.
    DbGrid(const QString& objectName, Dataset* dataset, QWidget* parent);

    // A fixed column: the field it shows and its title.
    struct Column {
        QString field;
        QString title;
    };
    // Rows whose values size the columns: the first ones, so that a result
    // of any size is sized at once.
    static constexpr int kSizingRows = 300;
    // The widest a column is sized to, in average characters; the column that
    // takes the width left over may grow beyond it.
    static constexpr int kMaxColumnChars = 40;

    void setDataset(Dataset* dataset);
    // Shows these columns, in this order, instead of one per field.
    void setColumns(const QList<Column>& columns);
    Dataset* dataset() const { return m_dataset; }
    DatasetModel* datasetModel() const { return m_model; }

    // The column that takes the width the others leave; -1 (the default): the
    // text column of the widest values.
    void setSpareWidthColumn(int column);
    // Whether, on a grid narrower than its columns, the text columns give up
    // width (down to their titles) so that every column stays in view.
    void setKeepColumnsInView(bool on);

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
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // What sizing learnt of a column from its title and values.
    struct Measure {
        int natural = 0; // title and values, up to the cap
        int title = 0;   // the title alone, up to the cap
        int content = 0; // the widest value, uncapped
        bool text = false;
    };

    void followDataset();
    void run(const std::function<void()>& action);
    // Measures the columns' titles and values, then lays them out.
    void sizeColumns();
    // Gives the columns their widths in the room the grid has now.
    void layoutColumns();
    // A column's title, which the widths the user gave are kept under.
    QString titleOf(int column) const;

    Dataset* m_dataset = nullptr;
    DatasetModel* m_model = nullptr;
    bool m_syncing = false;
    Guard m_guard;
    std::function<bool()> m_confirmDelete;
    int m_spareColumn = -1;
    bool m_keepInView = false;
    QList<Measure> m_measures;
    QHash<QString, int> m_userWidths; // title -> width the user gave
    bool m_sizing = false;            // the grid is setting widths, not the user
    bool m_sizeWhenShown = false;     // its rows came while it was out of sight
};
