/*
 * Answers questions about the clients on the board from a private copy of the rows, addressed by
 * row number. Column positions and evaluation come from the BoardComputation stored with the rows,
 * so the two must belong together. The row lookups go through hasRow(), which is false until a
 * computation is held; a bad row thus yields an empty value and the optional is not dereferenced
 * while empty.
 */
#include "ShownClients.h"

#include "ClientSearch.h"

ShownClients::ShownClients(PackedRows rows, BoardComputation computation, ClientEvaluator::Inputs inputs,
                           QBitArray waiting)
    : m_rows(std::move(rows))
    , m_computation(std::move(computation))
    , m_inputs(std::move(inputs))
    , m_waiting(std::move(waiting))
{
}

QString ShownClients::cnpj(int row) const
{
    return hasRow(row) ? m_rows.text(row, m_computation->columns().cnpj) : QString();
}

QString ShownClients::nomeFantasia(int row) const
{
    return hasRow(row) ? m_rows.text(row, m_computation->columns().nomeFantasia) : QString();
}

QString ShownClients::cidade(int row) const
{
    return hasRow(row) ? m_rows.text(row, m_computation->columns().cidade) : QString();
}

bool ShownClients::matches(int row, const ClientSearch& search) const
{
    if (!hasRow(row))
        return false;
    const BoardComputation::Columns& columns = m_computation->columns();
    // The company name column may be absent, marked by a negative index, and is then skipped; the
    // other two are read unconditionally.
    return search.matches(m_rows.text(row, columns.nomeFantasia)) ||
           (columns.razaoSocial >= 0 && search.matches(m_rows.text(row, columns.razaoSocial))) ||
           search.matches(m_rows.text(row, columns.cnpj));
}

QString ShownClients::hintOf(int row) const
{
    if (!hasRow(row))
        return {};
    // testBit needs an index inside the array, so m_waiting must have a bit for every row.
    return m_computation->evaluator()
        .evaluate(m_rows, row, m_waiting.testBit(row), m_inputs)
        .hint.join(QLatin1Char('\n'));
}

QVariantHash ShownClients::record(int row) const
{
    return hasRow(row) ? m_computation->record(m_rows, row) : QVariantHash();
}

std::optional<QVariantHash> ShownClients::recordOf(const QString& cnpj) const
{
    // An empty cnpj is refused up front, as it would otherwise match the first row whose cnpj is
    // blank. With duplicates the first row wins.
    if (cnpj.isEmpty() || !isSet())
        return std::nullopt;
    const int column = m_computation->columns().cnpj;
    for (int row = 0; row < m_rows.rowCount(); ++row) {
        if (m_rows.text(row, column) == cnpj)
            return m_computation->record(m_rows, row);
    }
    return std::nullopt;
}
