#pragma once

#include <QHash>
#include <QString>

class Connection;

// How many characters each text column of a table takes, as the server
// describes the table it has (the central tables differ between
// installations, so the sizes are read, never assumed).
class ColumnLimits {
public:
    // Lower-case column name -> its length in characters; text columns only.
    static QHash<QString, int> of(Connection* connection, const QString& table);
    // The length of a text as the server counts it: in characters, not UTF-16 units.
    static int characters(const QString& text);
    // Why the text does not fit the column ("" when it fits or the column has no length).
    static QString problem(const QHash<QString, int>& limits, const QString& column, const QString& text);
};
