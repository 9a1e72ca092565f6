/*
 * Shows a dataset in a table view, keeps the view's current row and the dataset's record together,
 * and works out the column widths. Cursor moves travel both ways, with m_syncing stopping the
 * echo. Widths come in two stages: sizeColumns() measures cells after a reset or a batch of
 * changes, and layoutColumns() spreads those measures over the viewport, again on each resize
 * without measuring anew. m_sizing marks widths set by the grid, so that only the other resizes
 * are remembered as the user's. setDataset() has to come before calls that use m_model directly,
 * such as setColumns() and setInPlaceEditing().
 */
#include "DbGrid.h"

#include "Dataset.h"
#include "DatasetModel.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QStyle>
#include <algorithm>
#include <map>
#include <set>

namespace {
// Of a column's values, the longest in characters are measured: the widest is among them but for the letters' shapes.
constexpr int kMeasuredValues = 8;

// Takes up to `excess` pixels off the columns, the widest first and none below its floor, so that they end as even
// as their floors allow; returns the pixels taken.
int takeWidth(QList<int>& widths, const QList<int>& columns, const QList<int>& floors, int excess)
{
    // Pixels freed if the listed columns were cut down to this level. The sum never grows as the
    // level rises, which the search below relies on. Each column must start no narrower than its
    // floor, as layoutColumns() sees to, or its share would be negative.
    auto takenAt = [&](int level) {
        int taken = 0;
        for (int c : columns)
            taken += widths.at(c) - std::max(floors.at(c), std::min(widths.at(c), level));
        return taken;
    };
    int high = 0;
    for (int c : columns)
        high = std::max(high, widths.at(c));
    if (excess <= 0 || high == 0)
        return 0;
    // The lowest level the columns come down to: the largest one that frees enough.
    int low = 0;
    if (takenAt(0) <= excess) {
        high = 0;
    } else {
        // Finds the largest level that frees at least the excess. Widths 300, 200 and 100 with
        // floors of 50 and an excess of 121 give level 189, which frees 111 + 11 = 122. Rounding
        // mid up lets low advance when only two levels are left.
        while (low < high) {
            const int mid = (low + high + 1) / 2;
            if (takenAt(mid) >= excess)
                low = mid;
            else
                high = mid - 1;
        }
    }
    const int level = high;
    // In that example one pixel is over, so the first column ends at 190 and the second at 189,
    // exactly 121 less in all. The surplus is smaller than the number of columns cut to the level,
    // because one level higher would free too little.
    int over = std::max(0, takenAt(level) - excess);
    int taken = 0;
    for (int c : columns) {
        int width = std::max(floors.at(c), std::min(widths.at(c), level));
        // Brought down to the level, the columns free a little more than
        // enough: some of them keep a pixel.
        if (over > 0 && width == level && widths.at(c) > level) {
            ++width;
            --over;
        }
        taken += widths.at(c) - width;
        widths[c] = width;
    }
    return taken;
}
} // namespace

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
    // setModel() gives the view a new selection model, so the connection to selectionModel() below
    // has to come after it.
    setModel(m_model);
    // Sized when the rows are read, and when a batch of changes came to them;
    // the header's own resizing on a reset is not the user's.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_sizing = true; });
    connect(m_model, &QAbstractItemModel::modelReset, this, &DbGrid::sizeColumns);
    connect(dataset, &Dataset::allRowsChanged, this, &DbGrid::sizeColumns);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        // Kept by title rather than by index, so a user's width follows its column when the fields
        // or their order change.
        if (!m_sizing)
            m_userWidths.insert(titleOf(column), width);
    });
    connect(dataset, &Dataset::afterScroll, this, &DbGrid::followDataset);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                if (m_syncing || !current.isValid())
                    return;
                // Leaving the typed-in row stores it.
                if (m_model->hasNewRow() && previous.isValid() && previous.row() == m_model->newRow() &&
                    current.row() != m_model->newRow()) {
                    const int target = current.row();
                    // Queued because storing the row changes the model's rows, which must not
                    // happen inside the selection model's own signal. The target stays right
                    // because the typed row stands after the records, so its going or staying
                    // renumbers none of them. With 10 records and a click on row 4, row 10 is
                    // posted and the dataset then moves to 4.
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
    // Both keep the guard: the model runs cell edits and new rows under it, the grid its
    // deletions.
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
    QList<DatasetModel::Column> modelColumns;
    for (const Column& column : columns)
        modelColumns.append({column.field, column.title});
    // The model resets itself here, which leads to sizeColumns() for the new columns without a
    // further call.
    m_model->setColumns(modelColumns);
}

void DbGrid::setSpareWidthColumn(int column)
{
    m_spareColumn = column;
    layoutColumns();
}

void DbGrid::setKeepColumnsInView(bool on)
{
    m_keepInView = on;
    layoutColumns();
}

QString DbGrid::titleOf(int column) const
{
    return m_model->headerData(column, Qt::Horizontal).toString();
}

void DbGrid::sizeColumns()
{
    // Emptied first, so that layoutColumns() does nothing for a grid that is still hidden and has
    // not been measured.
    m_measures.clear();
    // A grid out of sight (another page's, a hidden window's) is sized when it is shown.
    m_sizeWhenShown = !isVisible();
    if (m_sizeWhenShown) {
        m_sizing = false;
        return;
    }
    m_sizing = true;
    const int columns = m_model ? m_model->columnCount() : 0;
    if (columns > 0) {
        // A cell is measured as the grid draws it: its delegate's size, and the grid line.
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        const int gridLine = showGrid() ? 1 : 0;
        const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + gridLine;
        const int cap = kMaxColumnChars * option.fontMetrics.averageCharWidth() + margin;
        const int rows = std::min(m_model->rowCount(), kSizingRows);
        const QHeaderView* header = horizontalHeader();
        m_measures.resize(columns);
        for (int c = 0; c < columns; ++c) {
            // (length, row), longest first
            QList<std::pair<qsizetype, int>> longest;
            for (int r = 0; r < rows; ++r) {
                const qsizetype length = m_model->index(r, c).data().toString().size();
                if (length == 0 || (longest.size() == kMeasuredValues && length <= longest.last().first))
                    continue;
                const auto at = std::find_if(longest.begin(), longest.end(),
                                             [length](const auto& other) { return other.first < length; });
                longest.insert(at, {length, r});
                if (longest.size() > kMeasuredValues)
                    longest.removeLast();
            }
            int content = 0;
            for (const auto& candidate : std::as_const(longest)) {
                const QModelIndex cell = m_model->index(candidate.second, c);
                content = std::max(content, itemDelegateForIndex(cell)->sizeHint(option, cell).width() + gridLine);
            }
            Measure& measure = m_measures[c];
            measure.content = content;
            // The title width serves later as the floor for shrinking, so it is capped as well;
            // content stays uncapped, so that columns beyond the cap can still be compared when
            // the spare one is chosen.
            measure.title = std::min(header->sectionSizeHint(c), cap);
            measure.natural = std::min(std::max(measure.title, measure.content), cap);
            const int field = m_model->fieldOf(c);
            measure.text = field >= 0 && m_dataset->fieldType(field).id() == QMetaType::QString;
        }
    }
    layoutColumns();
    m_sizing = false;
}

void DbGrid::layoutColumns()
{
    const int columns = static_cast<int>(m_measures.size());
    // Leaves when there are no measures yet or they belong to another set of columns, as a resize
    // may arrive at either time. Testing for zero first also covers a grid without a model.
    if (columns == 0 || columns != m_model->columnCount())
        return;
    // Restores the previous value rather than false, since sizeColumns() calls this with the flag
    // already raised.
    QScopedValueRollback guard(m_sizing, true);
    QList<int> widths(columns);
    QList<int> floors(columns);
    QList<bool> given(columns);
    int total = 0;
    for (int c = 0; c < columns; ++c) {
        const auto user = m_userWidths.constFind(titleOf(c));
        given[c] = user != m_userWidths.cend();
        widths[c] = given.at(c) ? *user : m_measures.at(c).natural;
        floors[c] = m_measures.at(c).title;
        total += widths.at(c);
    }
    // Without a usable chosen column, the spare room goes to the text column with the widest
    // measured content, leaving out those the user has sized.
    int spare = m_spareColumn < columns ? m_spareColumn : -1;
    if (spare < 0) {
        for (int c = 0; c < columns; ++c) {
            if (m_measures.at(c).text && !given.at(c) &&
                (spare < 0 || m_measures.at(c).content > m_measures.at(spare).content))
                spare = c;
        }
    }
    const int room = viewport()->width();
    // With 300 pixels of columns in a viewport of 500, the spare column grows by 200. A chosen
    // column that the user has sized keeps its width, and the room stays empty.
    if (total < room && spare >= 0 && !given.at(spare)) {
        widths[spare] += room - total;
    } else if (total > room && m_keepInView) {
        // The text columns give up width first (their values show whole in
        // their tooltips), then the others; none below its title.
        int excess = total - room;
        // The second pass takes only what the first could not: for an excess of 100 where the text
        // columns can give 80, the others lose 20. By then the text columns stand at their floors
        // and drop out of the list. If both passes fall short, the columns stay wider than the
        // viewport.
        for (const bool textOnly : {true, false}) {
            QList<int> shrinking;
            for (int c = 0; c < columns; ++c) {
                if (!given.at(c) && (m_measures.at(c).text || !textOnly) && widths.at(c) > floors.at(c))
                    shrinking << c;
            }
            excess -= takeWidth(widths, shrinking, floors, excess);
            if (excess <= 0)
                break;
        }
    }
    for (int c = 0; c < columns; ++c) {
        if (columnWidth(c) != widths.at(c))
            setColumnWidth(c, widths.at(c));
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
    // Ordered maps give rows and columns in ascending order, whatever order the selection lists
    // its cells in.
    std::map<int, std::map<int, QString>> byRow;
    std::set<int> columns;
    for (const QModelIndex& cell : cells) {
        byRow[cell.row()][cell.column()] = cell.data(Qt::DisplayRole).toString();
        columns.insert(cell.column());
    }
    bool wholeRows = true;
    // Titles are added only when each selected row is complete; parts of rows are copied as bare
    // values.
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
            // A cell outside the selection leaves an empty field, so that the values after it stay
            // in their own column.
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
    // A row still being typed is not in the dataset yet, so it is dropped without asking.
    if (m_model->hasNewRow() && row == m_model->newRow()) {
        m_model->cancelNewRow();
        return;
    }
    // With no confirmation callback set, no stored row is deleted.
    if (!m_confirmDelete || !m_confirmDelete())
        return;
    run([this, row] { m_dataset->storeDelete(row); });
}

void DbGrid::showEvent(QShowEvent* event)
{
    QTableView::showEvent(event);
    if (m_sizeWhenShown)
        sizeColumns();
}

void DbGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    // The room left over goes where it went, in the grid's new width.
    layoutColumns();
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
            // When a row is already being typed, beginNewRow() does nothing and Insert just leads
            // back to that row.
            setCurrentIndex(m_model->index(m_model->newRow(), qMax(0, currentIndex().column())));
            event->accept();
            return;
        }
        // Escape and Enter mean drop and store only while the cursor is on the typed row;
        // elsewhere they fall through to the view.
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
