/*
 * Keeps the rows of one query result in memory, with a cursor over them, and turns edits into
 * statements for the server. Rows come in through fetch() on the dataset's own connection or
 * ready-made through adoptResult(); both pass through takeResult() and becomeOpen(). Values set on
 * the current row gather in m_pending, keyed by column index, until post() has m_writer plan a
 * statement and m_runner submit it. The store* methods take the same path for a given row without
 * touching m_pending. The local rows change in the callback given with the statement, and signals
 * tell listeners of it.
 */
#include "Dataset.h"

#include "Connection.h"
#include "DbError.h"
#include "ResultReader.h"
#include "RowConflict.h"
#include "SqlQuote.h"

#include <QFile>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cstring>
#include <mysql.h>

Dataset::Dataset(Connection* connection, const QString& name, QObject* parent)
    : QObject(parent)
    , m_connection(connection)
{
    setObjectName(name);
    // Closing the connection closes the dataset.
    connect(connection, &Connection::aboutToClose, this, &Dataset::close);
}

// Without a connection, fetch() and execSql() throw, so the rows arrive through adoptResult().
// m_home keeps the session that close() goes back to after another owner's result was adopted.
Dataset::Dataset(SessionWorker* session, const QString& name, QObject* parent)
    : QObject(parent)
    , m_home(session)
    , m_session(session)
{
    setObjectName(name);
}

void Dataset::setUpdateTarget(const QString& table, const QString& keyColumn, const QStringList& writableColumns)
{
    // An empty table name makes edit() and append() refuse the dataset as read-only, while an
    // empty column list makes every column writable.
    m_table = table;
    m_keyColumn = keyColumn;
    m_writable = writableColumns;
}

void Dataset::open()
{
    if (m_open)
        return;
    // A throw from fetch() leaves the dataset closed: listeners have then heard beforeOpen, but
    // hear no opened.
    emit beforeOpen();
    fetch();
    becomeOpen();
}

void Dataset::becomeOpen()
{
    // State and cursor are set before the signals, so that a slot already finds the dataset open
    // and on its first row, or on -1 when there are no rows.
    m_open = true;
    m_state = State::Browse;
    m_pending.clear();
    m_current = m_store.isEmpty() ? -1 : 0;
    emit opened();
    emit afterScroll();
}

void Dataset::fetch()
{
    if (!m_connection)
        throw DbError(tr("%1: its rows are read on a session of their own").arg(objectName()));
    // The handle is asked for only after this call, because it is null while the connection is
    // closed.
    m_connection->open();
    auto* mysql = static_cast<st_mysql*>(m_connection->nativeHandle());
    if (!mysql)
        throw DbError(tr("%1: the connection is not open").arg(objectName()));
    // The old rows go before the new ones are read, so a failed read leaves no rows from an
    // earlier query.
    clearRows();
    takeResult(ResultReader::read(mysql, m_sql));
}

void Dataset::takeResult(ResultSet result)
{
    // The loop below adds to the field list and index, so both must start empty. Names are indexed
    // in lower case and a repeated one keeps its last position: with Id, Name, ID, a lookup of
    // "id" gives 2, and column 0 is reached by number only.
    clearRows();
    m_fieldInfo = std::move(result.fields);
    for (int c = 0; c < m_fieldInfo.size(); ++c) {
        m_fields << m_fieldInfo.at(c).name;
        m_index.insert(m_fieldInfo.at(c).name.toLower(), c);
    }
    m_store = std::move(result.rows);
}

void Dataset::adoptResult(ResultSet result, SessionWorker* owner)
{
    emit beforeOpen();
    close();
    // This must follow close(), which puts m_session back to m_home even when the dataset was
    // already closed. A null owner therefore leaves edits on the home session.
    if (owner)
        m_session = owner;
    takeResult(std::move(result));
    becomeOpen();
}

void Dataset::clearRows()
{
    m_runner.forgetRows();
    m_store.clear();
    m_fields.clear();
    m_fieldInfo.clear();
    m_index.clear();
    m_writer.forgetTable();
}

QVariant Dataset::value(int row, int column) const
{
    return m_store.value(row, column);
}

QMetaType Dataset::fieldType(int column) const
{
    // The column must be a valid index; the -1 that fieldIndex() gives for an unknown name must
    // not reach this.
    return QMetaType(m_fieldInfo.at(column).type);
}

int Dataset::execSql()
{
    if (!m_connection)
        throw DbError(tr("%1: its commands run on a session of their own").arg(objectName()));
    QSqlQuery query = m_connection->exec(m_sql);
    // Connections open with CLIENT_FOUND_ROWS, so an update counts the rows it matched: three
    // matched and one really changed gives 3.
    return query.numRowsAffected();
}

void Dataset::close()
{
    // Closed, the dataset's edits go to its own session again.
    const auto backHome = qScopeGuard([this] { m_session = m_home; });
    if (!m_open)
        return;
    // Listeners can still read the rows during aboutToClose; by the time of closed they are gone
    // and the cursor is -1.
    emit aboutToClose();
    m_open = false;
    clearRows();
    m_current = -1;
    m_state = State::Browse;
    m_pending.clear();
    emit closed();
}

int Dataset::fieldIndex(const QString& column) const
{
    return m_index.value(column.toLower(), -1);
}

int Dataset::requireField(const QString& column) const
{
    const int index = fieldIndex(column);
    if (index < 0)
        throw DbError(tr("%1: Field '%2' not found").arg(objectName(), column));
    return index;
}

void Dataset::setCurrent(int row)
{
    m_current = row;
    emit afterScroll();
}

void Dataset::first()
{
    setCurrent(m_store.isEmpty() ? -1 : 0);
}

void Dataset::next()
{
    // The cursor may go one past the last row, so that a loop can end: with 3 rows it steps 0, 1,
    // 2, 3 and then stays. On an empty dataset it stays at -1.
    if (m_current >= 0 && m_current < recordCount())
        setCurrent(m_current + 1);
}

void Dataset::moveTo(int row)
{
    if (row >= 0 && row < recordCount() && row != m_current)
        setCurrent(row);
}

// Searches from the first row, wherever the cursor is, for an exact match in which case counts.
// The cursor moves only when a row is found; an unknown column throws.
bool Dataset::locate(const QString& column, const QVariant& value)
{
    if (!m_open)
        return false;
    const int c = requireField(column);
    const QString wanted = value.toString();
    const QByteArray wantedBytes = wanted.toUtf8();
    const bool plainText = m_fieldInfo.at(c).type == QMetaType::QString;
    for (int r = 0; r < recordCount(); ++r) {
        // Rows with local values take the slower path below. The others compare with the server's
        // bytes, which works because the session's texts are UTF-8: "ação" is 6 bytes, so a cell
        // of another length is passed over without comparing its contents.
        if (plainText && !m_store.hasLocal(r)) {
            // Text compares as its bytes, without making a value of every row.
            const char* data = nullptr;
            qsizetype length = 0;
            if (m_store.rawCell(r, c, data, length) && length == wantedBytes.size() &&
                std::memcmp(data, wantedBytes.constData(), std::size_t(length)) == 0) {
                setCurrent(r);
                return true;
            }
            continue;
        }
        const QVariant v = this->value(r, c);
        if (!v.isNull() && v.toString() == wanted) {
            setCurrent(r);
            return true;
        }
    }
    return false;
}

QVariant Dataset::value(const QString& column) const
{
    const int c = requireField(column);
    // A pending value hides the stored one. In an insert there is no row beneath, so a column not
    // yet set reads as null instead of showing the current row's value.
    if (m_state != State::Browse && m_pending.contains(c))
        return m_pending.value(c);
    if (m_state == State::Insert || eof())
        return {};
    return value(m_current, c);
}

QString Dataset::text(const QString& column) const
{
    return displayText(value(column));
}

QString Dataset::text(int row, int column) const
{
    return m_store.text(row, column);
}

void Dataset::edit()
{
    try {
        if (!m_open || eof())
            throw DbError(tr("%1: Cannot edit, there is no current record").arg(objectName()));
        if (m_table.isEmpty())
            throw DbError(tr("%1: Cannot modify a read-only dataset").arg(objectName()));
    } catch (const DbError& error) {
        if (m_editError)
            m_editError(error);
        throw;
    }
    // Calling this again during an edit or insert keeps the values already pending.
    if (m_state == State::Browse) {
        m_state = State::Edit;
        m_pending.clear();
    }
}

void Dataset::append()
{
    if (!m_open)
        throw DbError(tr("%1: Cannot append to a closed dataset").arg(objectName()));
    if (m_table.isEmpty())
        throw DbError(tr("%1: Cannot modify a read-only dataset").arg(objectName()));
    // No row joins the store yet; that happens once the insert is stored. Values pending from an
    // earlier edit are dropped.
    m_state = State::Insert;
    m_pending.clear();
}

void Dataset::setValue(const QString& column, const QVariant& value)
{
    if (m_state == State::Browse)
        edit();
    m_pending.insert(requireField(column), value);
}

void Dataset::loadBlobFromFile(const QString& column, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(tr("Cannot open file \"%1\": %2").arg(path, file.errorString()));
    // The file is read before any edit starts, so one that cannot be opened leaves state and
    // pending values as they were.
    setValue(column, file.readAll());
}

void Dataset::cancel()
{
    m_state = State::Browse;
    m_pending.clear();
}

void Dataset::post(StoreDone done)
{
    if (m_state == State::Browse) {
        // With nothing to store, the caller still gets its answer, at once and with a null error.
        if (done)
            done(nullptr);
        return;
    }
    try {
        storeRow(std::move(done));
    } catch (const RowConflict&) {
        // Not an editing error: the row moved on under the edit, which stays.
        throw;
    } catch (const DbError& error) {
        if (m_editError)
            m_editError(error);
        throw;
    }
}

void Dataset::setPendingValues(const QHash<int, QVariant>& values)
{
    // Replaces the whole pending set and lets the state follow: values given while browsing start
    // an edit, and an empty set ends one. An insert stays an insert even when emptied.
    m_pending = values;
    if (m_state == State::Edit && values.isEmpty())
        m_state = State::Browse;
    else if (m_state == State::Browse && !values.isEmpty() && !eof())
        m_state = State::Edit;
    if (!eof())
        emit rowChanged(m_current);
}

void Dataset::storeRow(StoreDone done)
{
    // Every column the edit set is written and checked, also one set to the
    // value it had when read: that is this desk's choice, and it must not be
    // dropped unseen when another station has changed the column meanwhile.
    QList<int> written;
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it) {
        if (isWritable(it.key()))
            written << it.key();
    }
    // A hash has no fixed order, so the columns are sorted to give the statement a steady one: 7,
    // 2, 5 become 2, 5, 7.
    std::sort(written.begin(), written.end());
    const QHash<int, QVariant> posted = m_pending;
    // The edit ends once stored; values typed meanwhile stay pending.
    auto ended = [this, posted] {
        // If "A" was posted and the column now holds "B", "B" stays pending and the edit goes on;
        // if it still holds "A", it is removed, and with nothing left the state returns to Browse.
        for (auto it = posted.cbegin(); it != posted.cend(); ++it) {
            if (m_pending.contains(it.key()) && m_pending.value(it.key()) == it.value())
                m_pending.remove(it.key());
        }
        if (m_pending.isEmpty())
            m_state = State::Browse;
    };

    if (m_state == State::Insert) {
        if (written.isEmpty()) {
            // No writable column was set, so nothing is sent and the row exists only here. The
            // state is reset first because appendLocalRow() emits signals whose slots may look at
            // it.
            m_state = State::Browse;
            m_pending.clear();
            appendLocalRow(posted);
            m_runner.finish(nullptr, done);
            return;
        }
        DatasetWriter::Target target;
        target.table = SqlQuote::identifier(m_table);
        target.columns = written;
        target.byKeyAsRead = true;
        // The row is -1 because the new one has no place in the store yet. The callback keeps its
        // own copy of the posted values, as m_pending may change before it runs.
        m_runner.submit(
            m_writer.planInsert(target, written, posted), -1,
            [this, posted, ended](const DatasetWriter::Result&, int) {
                ended();
                appendLocalRow(posted);
            },
            std::move(done));
        return;
    }
    if (written.isEmpty()) {
        m_state = State::Browse;
        m_pending.clear();
        emit rowChanged(m_current);
        m_runner.finish(nullptr, done);
        return;
    }
    // The callback works on the row handed to it, not on m_current, since the cursor may have
    // moved by then.
    m_runner.submit(
        m_writer.planUpdate(m_writer.resolveTarget(), m_current, written, posted), m_current,
        [this, written, posted, ended](const DatasetWriter::Result&, int row) {
            for (int c : written)
                m_store.setLocal(row, c, posted.value(c));
            ended();
            emit rowChanged(row);
        },
        std::move(done));
}

bool Dataset::isWritable(int column) const
{
    return m_writable.isEmpty() || m_writable.contains(m_fields.at(column), Qt::CaseInsensitive);
}

void Dataset::appendLocalRow(const QHash<int, QVariant>& values)
{
    // The count before appending is the index of the new row: with 3 rows it is 3. The store
    // changes between the two signals, so listeners can prepare for it and then read the row.
    const int row = recordCount();
    emit rowAboutToBeAppended(row);
    m_store.appendLocal(values);
    emit rowAppended(row);
    setCurrent(row);
}

void Dataset::setLocalValue(int row, int column, const QVariant& value)
{
    setLocalValueSilently(row, column, value);
    emit rowChanged(row);
}

void Dataset::setLocalValueSilently(int row, int column, const QVariant& value)
{
    m_store.setLocal(row, column, value);
}

void Dataset::reportEditError(const DbError& error)
{
    if (m_editError)
        m_editError(error);
}

void Dataset::storeEdit(int row, const QHash<int, QVariant>& values, StoreDone done)
{
    try {
        const DatasetWriter::Target target = m_writer.resolveTarget();
        QList<int> written;
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            // Columns outside the target are left out without an error; when none remains, the
            // edit counts as done and no statement is sent.
            if (target.columns.contains(it.key()))
                written << it.key();
        }
        if (written.isEmpty()) {
            m_runner.finish(nullptr, done);
            return;
        }
        std::sort(written.begin(), written.end());
        m_runner.submit(
            m_writer.planUpdate(target, row, written, values), row,
            [this, written, values](const DatasetWriter::Result&, int stored) {
                for (int c : written)
                    m_store.setLocal(stored, c, values.value(c));
                emit rowChanged(stored);
            },
            std::move(done));
    } catch (const RowConflict&) {
        throw;
    } catch (const DbError& error) {
        reportEditError(error);
        throw;
    }
}

void Dataset::storeInsert(const QHash<int, QVariant>& values, StoreDone done)
{
    try {
        const DatasetWriter::Target target = m_writer.resolveTarget();
        QList<int> columns;
        QList<int> given = values.keys();
        std::sort(given.begin(), given.end());
        for (int c : given) {
            if (target.columns.contains(c))
                columns << c;
        }
        // Unlike storeRow(), this submits even when no column is left to write.
        m_runner.submit(
            m_writer.planInsert(target, columns, values), -1,
            [this, values](const DatasetWriter::Result& result, int) {
                QHash<int, QVariant> row = values;
                // A key the server numbered itself, so the new row can be edited.
                if (result.insertIdColumn >= 0)
                    row.insert(result.insertIdColumn, result.insertId);
                appendLocalRow(row);
            },
            std::move(done));
    } catch (const DbError& error) {
        reportEditError(error);
        throw;
    }
}

void Dataset::storeDelete(int row, StoreDone done)
{
    try {
        // The local row goes only in the callback, so a delete that fails leaves it in place.
        m_runner.submit(
            m_writer.planDelete(m_writer.resolveTarget(), row), row,
            [this](const DatasetWriter::Result&, int removed) { removeLocalRow(removed); }, std::move(done));
    } catch (const DbError& error) {
        reportEditError(error);
        throw;
    }
}

void Dataset::removeLocalRow(int row)
{
    if (row < 0 || row >= recordCount())
        return;
    emit rowAboutToBeRemoved(row);
    m_store.removeRow(row);
    // The rows after the removed one have moved up by one, so the runner is told before listeners
    // hear of it.
    m_runner.rowRemoved(row);
    emit rowRemoved(row);
    if (m_store.isEmpty())
        setCurrent(-1);
    else
        setCurrent(qMin(row, recordCount() - 1));
}
