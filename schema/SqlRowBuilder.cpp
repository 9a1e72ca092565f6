/*
 * Builds the text of one VALUES row. The typed methods all end in raw(), which places the commas,
 * so each column takes exactly one call. The constructor opens the parenthesis and finish() closes
 * it, so finish() is called once, last.
 */
#include "SqlRowBuilder.h"

#include "SeedText.h"
#include "SqlQuote.h"

#include <cstdio>

SqlRowBuilder::SqlRowBuilder()
{
    m_row.reserve(256);
    m_row += '(';
}

SqlRowBuilder& SqlRowBuilder::text(const QString& value)
{
    // The test is isNull(), not isEmpty(): QString() becomes NULL, while QStringLiteral("") is
    // quoted as a text.
    if (value.isNull())
        return raw(QByteArrayLiteral("NULL"));
    return raw(SqlQuote::literal(value).toUtf8());
}

SqlRowBuilder& SqlRowBuilder::date(const QDate& value)
{
    if (!value.isValid())
        return raw("NULL");
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "'%04d-%02d-%02d'", value.year(), value.month(), value.day());
    return raw(buffer);
}

SqlRowBuilder& SqlRowBuilder::time(const QTime& value)
{
    if (!value.isValid())
        return raw("NULL");
    return raw('\'' + SeedText::clockText(value).toLatin1() + '\'');
}

SqlRowBuilder& SqlRowBuilder::number(int value)
{
    return raw(QByteArray::number(value));
}

SqlRowBuilder& SqlRowBuilder::number(const std::optional<int>& value)
{
    return value ? number(*value) : raw("NULL");
}

SqlRowBuilder& SqlRowBuilder::raw(const QByteArray& sql)
{
    if (!m_first)
        m_row += ',';
    m_first = false;
    m_row += sql;
    return *this;
}

QByteArray SqlRowBuilder::finish()
{
    m_row += ')';
    return m_row;
}
