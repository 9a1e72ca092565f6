#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <functional>

class Dataset;

// Shows a dataset's rows in Qt's grids, one column per field. Cells are read
// from the dataset when a view asks for them; nothing is built per cell ahead.
// With editing on, a result from one table is edited in place: a changed cell
// is stored at once, and a new row (begun with beginNewRow) when it is posted.
class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using Guard = std::function<void(const std::function<void()>&)>;
    // A column of the grid: the field it shows and its title.
    struct Column {
        QString field;
        QString title;
    };

    explicit DatasetModel(Dataset* dataset, QObject* parent = nullptr);

    // Fixed columns, in this order; empty: one column per field, titled with its name.
    void setColumns(const QList<Column>& columns);

    Dataset* dataset() const { return m_dataset; }

    // Whether cells may be edited (when the dataset can store them).
    void setEditable(bool editable) { m_editable = editable; }
    bool isEditable() const;
    // Runs the storing of an edit; errors end there (the page's error recovery).
    void setGuard(Guard guard) { m_guard = std::move(guard); }

    // The row being typed in before it is stored, shown after the last row.
    void beginNewRow();
    bool hasNewRow() const { return m_newRow; }
    int newRow() const;
    // Stores the new row (when anything was typed in it); false when storing failed.
    bool postNewRow();
    void cancelNewRow();

    // The value a typed text stands for in the column; throws when it is none.
    QVariant valueFromText(int column, const QString& text) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // The dataset's field a column shows (-1 when the field is missing).
    int fieldOf(int column) const;

private:
    void run(const std::function<void()>& action, bool* failed = nullptr);

    Dataset* m_dataset;
    bool m_editable = false;
    Guard m_guard;
    bool m_newRow = false;
    QHash<int, QVariant> m_newValues; // field -> typed value
    QList<Column> m_columns;
};
