#pragma once

#include "PackedRows.h"

#include <QList>
#include <QMetaType>
#include <QString>

// One column of a result as the server describes it.
struct ResultField {
    QString name;
    QString table;    // the table (or its alias) as named in the statement
    QString orgTable; // the table itself; empty for a computed column
    QString orgName;
    QString database;
    int mysqlType = 0;
    unsigned flags = 0;
    bool primaryKey = false; // part of its table's primary key
    QMetaType::Type type = QMetaType::QString;
};

// A whole result read from the server: its columns and its packed rows. A
// plain value, made on whichever thread read it and handed on as it is.
struct ResultSet {
    QList<ResultField> fields;
    PackedRows rows;
};
