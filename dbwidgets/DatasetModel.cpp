/*
 * Adapts a dataset to Qt's table model and adds one extra row at the end for a record being typed
 * in. Reads of stored rows go straight to the dataset, and its signals are turned into the
 * notifications that views need. The extra row lives only in m_newRow and m_newValues, at the
 * index just past the last record, until postNewRow() hands it over or it is dropped. Edits pass
 * through run(), which puts them under the guard and reports whether they got to their end.
 */
#include "DatasetModel.h"

#include "CellText.h"

#include "Dataset.h"
#include "DbError.h"
#include "PlainText.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

DatasetModel::DatasetModel(Dataset* dataset, QObject* parent)
    : QAbstractTableModel(parent)
    , m_dataset(dataset)
{
    // Typed values are keyed by field number, which may mean another field after a reopening, so a
    // half-typed row goes with the reset.
    auto reset = [this] {
        beginResetModel();
        m_newRow = false;
        m_newValues.clear();
        endResetModel();
    };
    connect(dataset, &Dataset::beforeOpen, this, reset);
    connect(dataset, &Dataset::opened, this, reset);
    connect(dataset, &Dataset::closed, this, reset);
    connect(dataset, &Dataset::rowChanged, this,
            [this](int row) { emit dataChanged(index(row, 0), index(row, columnCount() - 1)); });
    connect(dataset, &Dataset::allRowsChanged, this, [this] {
        if (rowCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    });
    // Views and proxies must hear of a new row before it is there.
    connect(dataset, &Dataset::rowAboutToBeAppended, this, [this](int row) {
        // With 10 records the typed row has index 10, and so will the stored one. Its removal must
        // be complete before the insertion at the same index is announced, since the two
        // notifications must not overlap.
        if (m_newRow) {
            // The typed-in row becomes the stored one.
            beginRemoveRows({}, row, row);
            m_newRow = false;
            m_newValues.clear();
            endRemoveRows();
        }
        beginInsertRows({}, row, row);
    });
    connect(dataset, &Dataset::rowAppended, this, [this] { endInsertRows(); });
    connect(dataset, &Dataset::rowAboutToBeRemoved, this, [this](int row) { beginRemoveRows({}, row, row); });
    connect(dataset, &Dataset::rowRemoved, this, [this] { endRemoveRows(); });
}

bool DatasetModel::isEditable() const
{
    return m_editable && m_dataset->canStoreInPlace();
}

int DatasetModel::newRow() const
{
    return m_newRow ? m_dataset->recordCount() : -1;
}

void DatasetModel::beginNewRow()
{
    if (m_newRow || !isEditable())
        return;
    const int row = m_dataset->recordCount();
    beginInsertRows({}, row, row);
    m_newRow = true;
    m_newValues.clear();
    endInsertRows();
}

void DatasetModel::cancelNewRow()
{
    if (!m_newRow)
        return;
    const int row = newRow();
    beginRemoveRows({}, row, row);
    m_newRow = false;
    m_newValues.clear();
    endRemoveRows();
}

bool DatasetModel::postNewRow()
{
    if (!m_newRow)
        return true;
    if (m_newValues.isEmpty()) {
        cancelNewRow();
        return true;
    }
    bool failed = false;
    // A copy, because the rowAboutToBeAppended handler clears m_newValues and may run while the
    // insert is still using them.
    const QHash<int, QVariant> values = m_newValues;
    run([&] { m_dataset->storeInsert(values); }, &failed);
    return !failed;
}

// The guard may swallow an exception, so success is read from done, which is set only once the
// action has returned. A guard that does not call the action counts as a failure too. Without a
// guard the exception goes on to the caller and failed is left as it was.
void DatasetModel::run(const std::function<void()>& action, bool* failed)
{
    bool done = false;
    auto tracked = [&] {
        action();
        done = true;
    };
    if (m_guard)
        m_guard(tracked);
    else
        tracked();
    if (failed)
        *failed = !done;
}

QVariant DatasetModel::valueFromText(int column, const QString& text) const
{
    const QMetaType type = m_dataset->fieldType(column);
    switch (type.id()) {
    // Text columns are settled before the blank check: spaces typed into them are kept, and an
    // empty text stays an empty string instead of becoming null.
    case QMetaType::QString:
        return text;
    case QMetaType::QByteArray:
        return text.toUtf8();
    default:
        break;
    }
    // For the remaining types, blank means a null of the column's type.
    if (text.trimmed().isEmpty())
        return QVariant(type);
    const QLocale locale;
    if (type.id() == QMetaType::QDate) {
        const QDate date = CellText::dateFromText(text);
        if (!date.isValid())
            throw DbError(tr("\"%1\" não é uma data válida").arg(text));
        return date;
    }
    if (type.id() == QMetaType::QDateTime) {
        // The locale's short date with a full time is tried first, then ISO, so
        // 2024-03-05T14:30:00 is accepted whatever the locale.
        QDateTime when =
            locale.toDateTime(text.trimmed(), locale.dateFormat(QLocale::ShortFormat) + QStringLiteral(" HH:mm:ss"));
        if (!when.isValid())
            when = QDateTime::fromString(text.trimmed(), Qt::ISODate);
        if (!when.isValid())
            throw DbError(tr("\"%1\" não é uma data e hora válida").arg(text));
        return when;
    }
    // Numbers go as typed; the server converts them or says why not.
    return text.trimmed();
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
    return parent.isValid() || !m_dataset->isOpen() ? 0 : m_dataset->recordCount() + (m_newRow ? 1 : 0);
}

int DatasetModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_dataset->isOpen())
        return 0;
    return m_columns.isEmpty() ? m_dataset->fieldCount() : static_cast<int>(m_columns.size());
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::EditRole))
        return {};
    const int field = fieldOf(index.column());
    if (field < 0)
        return {};
    // newRow() equals recordCount() while a row is being typed, so the dataset is not asked for a
    // record it does not have.
    const QString text = m_newRow && index.row() == newRow() ? Dataset::displayText(m_newValues.value(field))
                                                             : m_dataset->text(index.row(), field);
    // Cells draw their text as it is; a tooltip would take markup in it for formatting.
    return role == Qt::ToolTipRole ? PlainText::toolTip(text) : text;
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal && !m_columns.isEmpty())
        return section < m_columns.size() ? m_columns.at(section).title : QVariant();
    if (orientation == Qt::Horizontal)
        return section < m_dataset->fieldCount() ? m_dataset->fieldNames().at(section) : QVariant();
    if (m_newRow && section == newRow())
        return QStringLiteral("*");
    return section + 1;
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() && isEditable())
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool DatasetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !isEditable())
        return false;
    const QString text = value.toString();
    // data() gives the same text for editing as for display, so closing an editor untouched
    // compares equal and stores nothing.
    if (data(index, Qt::EditRole).toString() == text)
        return true; // nothing typed that changes the cell
    const int row = index.row();
    const int column = fieldOf(index.column());
    if (column < 0)
        return false;
    bool failed = false;
    run(
        [&] {
            const QVariant typed = valueFromText(column, text);
            if (m_newRow && row == newRow())
                m_newValues.insert(column, typed);
            else
                m_dataset->storeEdit(row, {{column, typed}});
        },
        &failed);
    // The typed row is not in the dataset, which therefore has no rowChanged to send for it, so
    // the view is told from here.
    if (!failed && m_newRow && row == newRow())
        emit dataChanged(index, index);
    return !failed;
}
