#pragma once

#include "SqlRowBuilder.h"

#include <QByteArray>
#include <QList>

class QIODevice;

// Collects rows of one table and writes them as INSERT statements limited in rows and bytes
// (DemoSeeder::MaxRowsPerInsert, DemoSeeder::MaxStatementBytes); what is left is written when it is destroyed.
class SqlInsertWriter {
public:
    SqlInsertWriter(QIODevice& out, const char* table, const char* columns);
    ~SqlInsertWriter();
    SqlInsertWriter(const SqlInsertWriter&) = delete;
    SqlInsertWriter& operator=(const SqlInsertWriter&) = delete;

    void add(const QByteArray& row);
    void flush();

    // Writes every record of one table, each made into a row by fill(row, record).
    template <typename Record, typename Fill>
    static void writeTable(QIODevice& out, const char* table, const char* columns, const QList<Record>& records,
                           Fill fill)
    {
        SqlInsertWriter writer(out, table, columns);
        for (const Record& record : records) {
            SqlRowBuilder row;
            fill(row, record);
            writer.add(row.finish());
        }
    }

private:
    QIODevice& m_out;
    QByteArray m_head;
    QByteArray m_buffer;
    int m_rows = 0;
};
