#include "DbGrid.h"

#include "Dataset.h"
#include "DatasetModel.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <map>
#include <set>

DbGrid::DbGrid(QWidget* parent)
    : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    // Rows of one height: a grid of millions of rows scrolls without measuring them.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Assistive technology reads the columns in the model's order: the screen keeps that order.
    horizontalHeader()->setSectionsMovable(false);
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
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                if (m_syncing || !current.isValid())
                    return;
                // Leaving the typed-in row stores it.
                if (m_model->hasNewRow() && previous.isValid() && previous.row() == m_model->newRow() &&
                    current.row() != m_model->newRow()) {
                    const int target = current.row();
                    QMetaObject::invokeMethod(
                        this,
                        [this, target] {
                            if (m_model->postNewRow() && target < m_dataset->recordCount())
                                m_dataset->moveTo(target);
                        },
                        Qt::QueuedConnection);
                    return;
                }
                QScopedValueRollback guard(m_syncing, true);
                m_dataset->moveTo(current.row());
            });
}

void DbGrid::setInPlaceEditing(bool on)
{
    m_model->setEditable(on);
    setEditTriggers(on ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed
                       : QAbstractItemView::NoEditTriggers);
}

void DbGrid::setActionGuard(Guard guard)
{
    m_guard = guard;
    m_model->setGuard(std::move(guard));
}

void DbGrid::run(const std::function<void()>& action)
{
    if (m_guard)
        m_guard(action);
    else
        action();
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

QString DbGrid::selectionText() const
{
    const QModelIndexList cells = selectionModel()->selectedIndexes();
    if (cells.isEmpty())
        return {};
    std::map<int, std::map<int, QString>> byRow;
    std::set<int> columns;
    for (const QModelIndex& cell : cells) {
        byRow[cell.row()][cell.column()] = cell.data(Qt::DisplayRole).toString();
        columns.insert(cell.column());
    }
    bool wholeRows = true;
    for (const auto& [row, cellsOfRow] : byRow) {
        if (int(cellsOfRow.size()) != m_model->columnCount())
            wholeRows = false;
    }
    // A cell's tabs and line breaks would split it in a spreadsheet.
    auto clean = [](QString text) {
        text.replace(QLatin1Char('\t'), QLatin1Char(' '));
        text.replace(QLatin1Char('\r'), QLatin1Char(' '));
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        return text;
    };
    QStringList lines;
    if (wholeRows) {
        QStringList titles;
        for (int c : columns)
            titles << clean(m_model->headerData(c, Qt::Horizontal).toString());
        lines << titles.join(QLatin1Char('\t'));
    }
    for (const auto& [row, cellsOfRow] : byRow) {
        QStringList fields;
        for (int c : columns) {
            const auto it = cellsOfRow.find(c);
            fields << (it == cellsOfRow.end() ? QString() : clean(it->second));
        }
        lines << fields.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void DbGrid::copySelection() const
{
    QApplication::clipboard()->setText(selectionText());
}

void DbGrid::deleteCurrentRow()
{
    const int row = currentIndex().row();
    if (row < 0 || !m_model->isEditable())
        return;
    if (m_model->hasNewRow() && row == m_model->newRow()) {
        m_model->cancelNewRow();
        return;
    }
    if (!m_confirmDelete || !m_confirmDelete())
        return;
    run([this, row] { m_dataset->storeDelete(row); });
}

void DbGrid::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
        event->accept();
        return;
    }
    if (state() != QAbstractItemView::EditingState && m_model->isEditable()) {
        if (event->key() == Qt::Key_Delete && (event->modifiers() & Qt::ControlModifier)) {
            deleteCurrentRow();
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Insert && event->modifiers() == Qt::NoModifier) {
            m_model->beginNewRow();
            setCurrentIndex(m_model->index(m_model->newRow(), qMax(0, currentIndex().column())));
            event->accept();
            return;
        }
        if (m_model->hasNewRow() && currentIndex().row() == m_model->newRow()) {
            if (event->key() == Qt::Key_Escape) {
                m_model->cancelNewRow();
                event->accept();
                return;
            }
            if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
                m_model->postNewRow();
                event->accept();
                return;
            }
        }
    }
    QTableView::keyPressEvent(event);
}
