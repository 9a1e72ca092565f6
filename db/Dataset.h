#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include "CellText.h"
#include "DatasetWriter.h"
#include "PackedRows.h"
#include "ResultSet.h"
#include "StoreRunner.h"
#include <exception>
#include <functional>
#include <optional>

class Connection;
class DbError;
class SessionWorker;

// A query over the central connection that keeps its whole result in memory,
// with a current row, look-up by value, and row editing that stores only the
// columns an edit set, selecting the row by the key it had when read and only
// where those columns still hold what was read (another station's change is
// never written over unseen: see RowConflict). The statements that store the
// edits are DatasetWriter's; StoreRunner carries them out.
//
// A dataset of the windows stores its edits through a session's worker: the
// store is planned here, runs on the session's thread, and its outcome comes
// back to the rows later; meanwhile the window goes on. A dataset made over a
// connection (a tool's, a test's) stores at once, on the calling thread.
//
// The rows are kept as the server sent them, packed one after the other, and
// turned into values only when asked for; a result of millions of rows costs
// little more memory than its data.
class Dataset : public QObject {
    Q_OBJECT
public:
    // Opens and stores on the connection, on the calling thread.
    Dataset(Connection* connection, const QString& name, QObject* parent = nullptr);
    // Stores through the session's worker; its rows come from elsewhere (adoptResult).
    Dataset(SessionWorker* session, const QString& name, QObject* parent = nullptr);

    Connection* connection() const { return m_connection; }
    SessionWorker* session() const { return m_session; }

    void setSql(const QString& sql) { m_sql = sql; }
    QString sql() const { return m_sql; }

    // Where edited rows are stored: the table, its key column, and optionally
    // the only columns an edit may write (empty: any column).
    void setUpdateTarget(const QString& table, const QString& keyColumn, const QStringList& writableColumns = {});

    // Opens the statement (the connection first, when closed) and fetches
    // every row; a dataset over a connection only.
    void open();
    // Takes rows read elsewhere (on a session's thread) as the result of its
    // statement: closes, then holds them as open() would have. With a session,
    // edits of these rows go there until the dataset closes.
    void adoptResult(ResultSet result, SessionWorker* owner = nullptr);
    // Runs the statement as a command, without a result; returns the affected
    // rows. A dataset over a connection only.
    int execSql();
    void close();
    bool isOpen() const { return m_open; }

    int recordCount() const { return m_store.rowCount(); }
    int fieldCount() const { return static_cast<int>(m_fields.size()); }
    const QStringList& fieldNames() const { return m_fields; }
    int fieldIndex(const QString& column) const; // -1 when absent

    // Current row; -1 when there is none.
    int recNo() const { return m_current; }
    bool eof() const { return m_current < 0 || m_current >= recordCount(); }
    void first();
    void next();
    void moveTo(int row);
    // Moves to the first row whose column equals the value exactly.
    bool locate(const QString& column, const QVariant& value);

    // Current row's value; throws when the column does not exist.
    QVariant value(const QString& column) const;
    QVariant value(int row, int column) const;
    // Display text: dates in the regional short format, NULL as empty text.
    QString text(const QString& column) const;
    QString text(int row, int column) const;
    static QString displayText(const QVariant& value) { return CellText::of(value); }
    static QString shortDateText(const QDate& date) { return CellText::shortDate(date); }

    // Editing the current row (or a new one), then storing it.
    void edit();
    void append();
    void setValue(const QString& column, const QVariant& value);
    void loadBlobFromFile(const QString& column, const QString& path);
    // How a store ended: null when it was written, else the failure (a
    // RowConflict, a DbError).
    using StoreDone = StoreRunner::Done;
    // Stores the edit. When another station changed a column the edit sets
    // (or removed the row) since it was read, nothing is written: the row's
    // values are read again, the edit stays pending, and RowConflict is raised.
    // With `done`, the outcome goes there (later, through a session) instead
    // of being thrown; without it a session's failure goes to the edit error
    // handler.
    void post(StoreDone done = {});
    // Whether stores sent to the session have not come back yet.
    bool isStoring() const { return m_runner.isStoring(); }
    void cancel();
    bool isEditing() const { return m_state != State::Browse; }
    // The values set on the row and not yet stored (column -> value); setting
    // them back ends the edit when there are none.
    QHash<int, QVariant> pendingValues() const { return m_pending; }
    void setPendingValues(const QHash<int, QVariant>& values);

    // The rows as held now; a copy stays readable after the dataset closes.
    const PackedRows& rows() const { return m_store; }

    // Changes a loaded value in memory only; nothing is sent to the server.
    void setLocalValue(int row, int column, const QVariant& value);
    // The same without telling the views: announce a batch of such changes afterwards with rowsChanged().
    void setLocalValueSilently(int row, int column, const QVariant& value);
    void rowsChanged() { emit allRowsChanged(); }
    // A row stored by other means joins the result as its last row, and
    // becomes the current one; nothing is sent to the server.
    void addStoredRow(const QHash<int, QVariant>& values) { appendLocalRow(values); }

    // In-place editing of a whole result, as the grids do it: the table is the
    // update target when one is set, otherwise the one table the result comes
    // from as the server describes it (no joins, no computed columns). The row
    // is found by the table's primary key, or, without one, by all its old
    // values (NULL-safe, one row only). A row no longer there is an error.
    bool canStoreInPlace() const { return m_writer.canStoreInPlace(); }
    // Stores these columns of a row where they still hold what was read
    // (otherwise RowConflict, the row read again).
    void storeEdit(int row, const QHash<int, QVariant>& values, StoreDone done = {});
    // Inserts a row with these columns; it becomes the last row.
    void storeInsert(const QHash<int, QVariant>& values, StoreDone done = {});
    // Deletes a row from the table and from the result.
    void storeDelete(int row, StoreDone done = {});
    // The column's value type as the server describes it.
    QMetaType fieldType(int column) const;

    // Called when editing or storing fails with a database error; the error is
    // raised again afterwards.
    void setEditErrorHandler(std::function<void(const DbError&)> handler) { m_editError = std::move(handler); }

signals:
    void beforeOpen();
    // An open dataset is about to close (its rows and any pending edit still there).
    void aboutToClose();
    void opened();
    void closed();
    void afterScroll();
    void rowChanged(int row);
    void allRowsChanged();
    void rowAboutToBeAppended(int row); // before the row exists, for models that announce it
    void rowAppended(int row);
    void rowAboutToBeRemoved(int row);
    void rowRemoved(int row);
    // A store sent to the session without a `done` of its own failed (after
    // the edit error handler has been told): the message.
    void storeFailed(const QString& message, int code);

private:
    // The statements that store edits read the rows, columns and settings held
    // here; their runner takes the outcomes back into the rows.
    friend class DatasetWriter;
    friend class StoreRunner;

    enum class State { Browse, Edit, Insert };

    int requireField(const QString& column) const;
    // Stores the pending edit (post); its update and insert are the same as storeEdit's and storeInsert's.
    void storeRow(StoreDone done);
    // Whether an edit may write the column (the update target's writable columns).
    bool isWritable(int column) const;
    void setCurrent(int row);
    void fetch();
    void takeResult(ResultSet result);
    // Holds the rows taken as an open result, on its first row.
    void becomeOpen();
    void clearRows();
    void reportEditError(const DbError& error);
    void appendLocalRow(const QHash<int, QVariant>& values);
    void removeLocalRow(int row);

    Connection* m_connection = nullptr;
    SessionWorker* m_home = nullptr;
    SessionWorker* m_session = nullptr;
    QString m_sql;
    QString m_table;
    QString m_keyColumn;
    QStringList m_writable;

    bool m_open = false;
    QStringList m_fields;
    QList<ResultField> m_fieldInfo;
    QHash<QString, int> m_index; // lower-case name -> column
    PackedRows m_store;
    DatasetWriter m_writer{*this};
    StoreRunner m_runner{*this};
    int m_current = -1;

    State m_state = State::Browse;
    QHash<int, QVariant> m_pending; // column -> new value
    std::function<void(const DbError&)> m_editError;
};
