#pragma once

#include <QStringList>

// The columns of `clientes` that the monitor may store back into a client row,
// in the table's order. `versao` and the columns the installations keep for
// themselves are never written.
class ClientColumns {
public:
    static const QStringList& writeBack();
};
