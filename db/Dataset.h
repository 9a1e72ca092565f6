#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <functional>

class Connection;
class DbError;

// A query over the central connection that keeps its whole result in memory,
// with a current row, look-up by value, and row editing that stores only the
// columns that changed, selecting the row by the key it had when read.
class Dataset : public QObject {
    Q_OBJECT
public:
    Dataset(Connection* connection, const QString& name, QObject* parent = nullptr);

    Connection* connection() const { return m_connection; }

    void setSql(const QString& sql) { m_sql = sql; }
    QString sql() const { return m_sql; }

    // Where edited rows are stored: the table, its key column, and optionally
    // the only columns an edit may write (empty: any column).
    void setUpdateTarget(const QString& table, const QString& keyColumn, const QStringList& writableColumns = {});

    // Opens the statement (the connection first, when closed) and fetches every row.
    void open();
    // Runs the statement as a command, without a result; returns the affected rows.
    int execSql();
    void close();
    bool isOpen() const { return m_open; }

    int recordCount() const { return static_cast<int>(m_rows.size()); }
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
    QVariant value(int row, int column) const { return m_rows.at(row).at(column); }
    // Display text: dates in the regional short format, NULL as empty text.
    QString text(const QString& column) const;
    QString text(int row, int column) const;
    static QString displayText(const QVariant& value);
    static QString shortDateText(const QDate& date);

    // Editing the current row (or a new one), then storing it.
    void edit();
    void append();
    void setValue(const QString& column, const QVariant& value);
    void loadBlobFromFile(const QString& column, const QString& path);
    void post();
    void cancel();
    bool isEditing() const { return m_state != State::Browse; }

    // Changes a loaded value in memory only; nothing is sent to the server.
    // Without notification, announce the changes afterwards with rowsChanged().
    void setLocalValue(int row, int column, const QVariant& value, bool notify = true);
    void rowsChanged() { emit allRowsChanged(); }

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

private:
    enum class State { Browse, Edit, Insert };
    int requireField(const QString& column) const;
    void storeRow();
    void setCurrent(int row);

    Connection* m_connection;
    QString m_sql;
    QString m_table;
    QString m_keyColumn;
    QStringList m_writable;

    bool m_open = false;
    QStringList m_fields;
    QHash<QString, int> m_index; // lower-case name -> column
    QList<QList<QVariant>> m_rows;
    int m_current = -1;

    State m_state = State::Browse;
    QHash<int, QVariant> m_pending; // column -> new value
    std::function<void(const DbError&)> m_editError;
};
