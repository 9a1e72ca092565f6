#pragma once

#include "DbError.h"

#include <QList>
#include <QPair>
#include <QString>

// A row that another station changed or removed after this one read it: the
// store wrote nothing. It names the row, and the columns this one meant to
// write that no longer hold what it read, with what they hold now.
class RowConflict : public DbError {
public:
    using Change = QPair<QString, QString>; // column, its text in the database now

    RowConflict(const QString& message, const QString& table, const QString& row, bool removed,
                const QList<Change>& changes = {})
        : DbError(message)
        , m_table(table)
        , m_row(row)
        , m_removed(removed)
        , m_changes(changes)
    {
    }

    QString table() const { return m_table; }
    // The row as the user knows it: its key (or empty when the table has none).
    QString row() const { return m_row; }
    bool removed() const { return m_removed; }
    const QList<Change>& changes() const { return m_changes; }

private:
    QString m_table;
    QString m_row;
    bool m_removed;
    QList<Change> m_changes;
};
