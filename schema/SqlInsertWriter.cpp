/*
 * Batches rows into INSERT statements: add() ends the current statement when another row would
 * pass a limit, and flush() completes it and writes it out.
 */
#include "SqlInsertWriter.h"

#include "DemoSeeder.h"

#include <QIODevice>

SqlInsertWriter::SqlInsertWriter(QIODevice& out, const char* table, const char* columns)
    : m_out(out)
    , m_head(QByteArray("INSERT INTO ") + table + " (" + columns + ") VALUES\n")
{
}

SqlInsertWriter::~SqlInsertWriter()
{
    flush();
}

void SqlInsertWriter::add(const QByteArray& row)
{
    // Without the m_rows test, a row above the byte limit would flush nothing; it gets a statement
    // of its own.
    if (m_rows > 0 &&
        (m_rows >= DemoSeeder::MaxRowsPerInsert || m_buffer.size() + row.size() + 3 > DemoSeeder::MaxStatementBytes)) {
        flush();
    }
    if (m_rows == 0)
        m_buffer = m_head;
    else
        m_buffer += ",\n";
    m_buffer += row;
    ++m_rows;
}

void SqlInsertWriter::flush()
{
    if (m_rows == 0)
        return;
    m_buffer += ";\n";
    m_out.write(m_buffer);
    m_buffer.clear();
    m_rows = 0;
}
