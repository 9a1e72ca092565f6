#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

class Connection;

// The one way a row gets the next key of its table: the largest key plus 1, computed by the server inside the
// insert itself, so that no other writer can take the number between reading and storing it.
class NextKeyInsert {
public:
    // Tries a number that another writer took first this many times.
    static constexpr int kAttempts = 20;
    // The largest value of the key columns (int).
    static constexpr int kLargestKey = 2147483647;

    // The insert of one row into table: keyColumn gets the next key, columns get the values bound in order.
    static QString statement(const QString& table, const QString& keyColumn, const QStringList& columns);

    // Inserts the row on the connection and returns its key; none when the key has reached kLargestKey and nothing
    // was inserted. A duplicate key or a deadlock with another writer is tried again; any other error throws DbError.
    static std::optional<int> run(Connection* connection, const QString& table, const QString& keyColumn,
                                  const QStringList& columns, const QVariantList& values);
};
