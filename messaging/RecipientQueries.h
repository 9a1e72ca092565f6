#pragma once

#include <QString>

// The statements of the message page's list of recipients: the list of every
// client, and the mark (sel_msg) set on every client at once.
class RecipientQueries {
public:
    static inline const QString kList = QStringLiteral("select * from clientes");

    // Marks every client (1) or clears every client's mark (any other value).
    static QString markAll(int mark);
};
