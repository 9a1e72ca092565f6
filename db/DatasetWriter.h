#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

class Dataset;
class QSqlQuery;

// The statements that store a dataset's edits: which table its rows go to and how a row is found there (the
// update target's key, or the primary key the server reports for the one table of the result, or all the values
// as read), the update of the columns an edit set where they still hold what was read, the insert and the delete.
// It reads the rows and the columns the dataset holds; the dataset keeps the edit buffer and tells its views.
class DatasetWriter {
public:
    // Where edits go and how a row is found there.
    struct Target {
        QString table;            // ready for SQL text
        QList<int> key;           // result columns that make the key; empty: all old values
        QList<int> columns;       // result columns that are columns of the table
        bool byKeyAsRead = false; // the update target's single key column
    };

    explicit DatasetWriter(Dataset& dataset);

    // See Dataset::canStoreInPlace.
    bool canStoreInPlace() const;
    // The update target, or else the result's own table; throws for a result that cannot be stored.
    Target resolveTarget() const;
    // Forgets the table and key found for the last result (a new result may come from elsewhere).
    void forgetTable() { m_source.reset(); }

    // The update of the columns on the row, where they still hold what was read; then the dataset holds the
    // values. Otherwise the row is read again and RowConflict is raised.
    void update(const Target& target, int row, const QList<int>& columns, const QHash<int, QVariant>& values);
    // The one insert of a row: the named columns (ready for SQL text) get the values of these result columns.
    QSqlQuery insert(const QString& table, const QStringList& names, const QList<int>& columns,
                     const QHash<int, QVariant>& values);
    // Deletes the row from the table; a row no longer there is an error.
    void remove(const Target& target, int row);

    // A result column's name in the table, ready for SQL text.
    QString columnName(const Target& target, int column) const;

private:
    std::optional<Target> sourceTarget() const;
    [[noreturn]] void raiseConflict(const Target& target, int row, const QList<int>& columns);
    QString whereClause(const Target& target, int row, QVariantList& values) const;
    // The condition that a column still holds the row's value as read.
    QString asRead(const Target& target, int row, int column, QVariantList& values) const;
    QString keyText(const Target& target, int row) const;

    Dataset& m_dataset;
    mutable std::optional<std::optional<Target>> m_source;
};
