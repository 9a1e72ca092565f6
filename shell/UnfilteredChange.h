#pragma once

#include <QString>
#include <QStringList>

// Finds, in a text of SQL statements, the updates and deletes that have no
// where clause and so change every row of their table. Quoted texts, quoted
// names and comments are skipped; statements are separated by semicolons.
class UnfilteredChange {
public:
    // The offending statements, trimmed, in the order they appear.
    static QStringList in(const QString& sql);
};
