#pragma once

#include "RowConflict.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

class Connection;
class Dataset;

// The statements that store a dataset's edits: which table its rows go to and how a row is found there (the
// update target's key, or the primary key the server reports for the one table of the result, or all the values
// as read), the update of the columns an edit set where they still hold what was read, the insert and the delete.
//
// A store is planned on the dataset's thread, from the rows and columns it holds, and carried out on the thread of
// the session that runs it: the plan carries every value the statements need, the outcome every value the dataset
// takes back.
class DatasetWriter {
public:
    // Where edits go and how a row is found there.
    struct Target {
        QString table;            // ready for SQL text
        QList<int> key;           // result columns that make the key; empty: all old values
        QList<int> columns;       // result columns that are columns of the table
        bool byKeyAsRead = false; // the update target's single key column
        // The result's own table, whose primary key the server is asked for the first time.
        bool keyToResolve = false;
    };

    struct Plan {
        enum class Kind { Update, Insert, Delete };
        Kind kind = Kind::Update;
        Target target;
        QStringList names;      // every result column's name in the table, ready for SQL text
        QStringList orgNames;   // every result column's own name, to find the primary key's
        QStringList fieldNames; // every result column's name in the result
        QList<bool> exactText;  // compared byte for byte (text columns)
        QVariantList asRead;    // the row's values as read (update, delete)
        QList<int> columns;     // the columns written (update, insert)
        QHash<int, QVariant> values;
        QList<QMetaType> types; // every result column's value type
    };

    struct Result {
        std::optional<QList<int>> resolvedKey; // the primary key found for the result's table
        QVariant insertId;                     // a key the server numbered itself
        int insertIdColumn = -1;               // and its result column
        // Nothing was written: the row moved on under the edit.
        std::optional<RowConflict> conflict;
        QHash<int, QVariant> rowNow; // the row as the table holds it now (after a conflict)
    };

    explicit DatasetWriter(Dataset& dataset);

    // See Dataset::canStoreInPlace.
    bool canStoreInPlace() const;
    // The update target, or else the result's own table; throws for a result that cannot be stored.
    Target resolveTarget() const;
    // Forgets the table and key found for the last result (a new result may come from elsewhere).
    void forgetTable() { m_key.reset(); }
    // The primary key found for the result's table, kept for the next stores.
    void rememberKey(const QList<int>& key) { m_key = key; }

    Plan planUpdate(const Target& target, int row, const QList<int>& columns, const QHash<int, QVariant>& values) const;
    Plan planInsert(const Target& target, const QList<int>& columns, const QHash<int, QVariant>& values) const;
    Plan planDelete(const Target& target, int row) const;

    // Carries the plan out on the connection, on its thread. A delete of a row no longer there, and any
    // statement the server refuses, throw DbError; one refused as a deadlock is run once more first.
    static Result execute(Connection& connection, const Plan& plan);

private:
    Plan plan(Plan::Kind kind, const Target& target) const;

    Dataset& m_dataset;
    std::optional<QList<int>> m_key;
};
