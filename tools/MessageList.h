#pragma once

#include <QString>

class Connection;

// The statement that lists every stored message with every column of
// `mensagem`, except that a binary column (the attached file) comes as its size,
// "(anexo, 10,0 MB)", so that listing messages never brings their files over.
class MessageList {
public:
    static inline const QString kColumnsProbe = QStringLiteral("select * from mensagem where 1=2");

    // Reads the table's columns (no row) and builds the listing statement.
    static QString statement(Connection* connection);
    // The select-list entry for a binary column: its size text under its own name.
    static QString sizeColumn(const QString& column);
};
