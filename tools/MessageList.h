#pragma once

#include "ResultSet.h"

#include <QString>

// The statement that lists every stored message with every column of
// `mensagem`, except that a binary column (the attached file) comes as its size,
// "(anexo, 10,0 MB)", so that listing messages never brings their files over.
class MessageList {
public:
    static inline const QString kColumnsProbe = QStringLiteral("select * from mensagem where 1=2");

    // The listing in two steps: the rows at once with the attached files'
    // column empty, then the sizes, which make the server read every file,
    // matched to the rows by the table's key.
    struct Plan {
        QString statement; // the whole listing, rows and sizes together
        QString rows;      // the rows, the sizes left empty (the whole listing when nothing is sized)
        QString sizes;     // the key and each size; empty when nothing is sized or there is no key
        QString keyColumn; // the table's key column
        QStringList sized; // the columns whose sizes come in the second step
    };
    // From the table's columns as the probe describes them.
    static Plan plan(const QList<ResultField>& columns);
    // The select-list entry for a binary column: its size text under its own name.
    static QString sizeColumn(const QString& column);
};
