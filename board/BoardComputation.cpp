/*
 * Combines the fetched client rows with the facts looked up for them, and yields the rows, results
 * and counts together with the write-backs still to be stored. Column positions are resolved once
 * in the constructor. A run first merges the waiting flags and, with the version check, the latest
 * accesses, and then evaluates the rows, so the evaluation sees merged values. Both passes share
 * one RowWriteBacks, so a row changed by both ends up with a single write-back.
 */
#include "BoardComputation.h"

#include "CellText.h"
#include "DbError.h"

namespace {
int column(const QStringList& fieldNames, const char* name)
{
    return ClientEvaluator::fieldIndex(fieldNames, QLatin1String(name));
}
} // namespace

BoardComputation::BoardComputation(const QStringList& fieldNames, const QString& source, NameColumn name)
    : m_fieldNames(fieldNames)
    , m_evaluator(fieldNames, source)
    , m_source(source)
{
    // The evaluator has found all of these but data_ult_acesso, which only the
    // version check needs.
    m_columns.cnpj = column(fieldNames, "cnpj");
    m_columns.nomeFantasia = column(fieldNames, "nomefantasia");
    m_columns.razaoSocial = column(fieldNames, "razaosocial");
    m_columns.name = name == NameColumn::RazaoSocial ? column(fieldNames, "razaosocial") : m_columns.nomeFantasia;
    m_columns.cidade = column(fieldNames, "cidade");
    m_columns.estado = column(fieldNames, "estado");
    m_columns.release = column(fieldNames, "liberado_fiscal");
    m_columns.accessText = column(fieldNames, "data_hora_ult_acesso");
    m_columns.accessDate = column(fieldNames, "data_ult_acesso");
    m_columns.versao = column(fieldNames, "versao");
}

QVariantHash BoardComputation::record(const PackedRows& rows, int row) const
{
    QVariantHash values;
    // Bounded by both counts, so a name without a column is left out. Keys are lower-cased, and of
    // two names that differ only in case the later one wins.
    for (int c = 0; c < m_fieldNames.size() && c < rows.columnCount(); ++c)
        values.insert(m_fieldNames.at(c).toLower(), rows.value(row, c));
    return values;
}

// The output's write-backs: one per row that has anything to write, made the
// first time the row needs one, in that order.
struct BoardComputation::RowWriteBacks {
    Output& out;
    int cnpjColumn;
    // Row number to position in out.writeBacks: asking for rows 4, 9 and 4 again gives positions
    // 0, 1 and 0.
    QHash<int, int> indexOfRow;

    // The reference points into the list, and a call for another row may append and move its
    // elements, so fill it in before asking for the next row.
    BoardLookups::WriteBack& of(int row)
    {
        auto it = indexOfRow.find(row);
        if (it == indexOfRow.end()) {
            it = indexOfRow.insert(row, static_cast<int>(out.writeBacks.size()));
            BoardLookups::WriteBack fresh;
            fresh.cnpj = out.rows.text(row, cnpjColumn);
            out.writeBacks.append(fresh);
        }
        return out.writeBacks[*it];
    }
};

BoardComputation::Output BoardComputation::run(Input input) const
{
    // Checked before any row is touched. Without the version check the missing column does no
    // harm, since only mergeAccess uses it.
    if (input.inputs.versionCheck && m_columns.accessDate < 0)
        throw DbError(QStringLiteral("%1: Field '%2' not found").arg(m_source, QStringLiteral("data_ult_acesso")));

    Output out;
    out.rows = input.rows;
    // The input's rows are reset here, so both passes must read them from out.
    input.rows = PackedRows();
    RowWriteBacks writeBacks{out, m_columns.cnpj, {}};
    // Must come first: it sizes out.waiting, which evaluateRows tests for each row.
    mergeFacts(input, out, writeBacks);
    evaluateRows(input, out, writeBacks);
    return out;
}

void BoardComputation::mergeFacts(const Input& input, Output& out, RowWriteBacks& writeBacks) const
{
    // Each row's facts: whether it waits for support and, with the version
    // check, its latest access merged into the row.
    const int count = out.rows.rowCount();
    out.waiting.resize(count);
    const BoardLookups::Facts none;
    for (int r = 0; r < count; ++r) {
        // A client without an entry gets default facts and still goes through the merge. Rows with
        // the same cnpj share the same facts.
        const auto found = input.facts.constFind(out.rows.text(r, m_columns.cnpj));
        const BoardLookups::Facts& fact = found == input.facts.cend() ? none : *found;
        if (fact.waiting)
            out.waiting.setBit(r);
        if (input.inputs.versionCheck)
            mergeAccess(r, fact, out, writeBacks);
    }
}

void BoardComputation::mergeAccess(int r, const BoardLookups::Facts& fact, Output& out, RowWriteBacks& writeBacks) const
{
    const Columns& c = m_columns;
    PackedRows& rows = out.rows;
    // Changes the row in memory and records the change in out.merged, so that list holds every
    // value replaced here.
    auto setLocal = [&](int column, const QVariant& value) {
        rows.setLocal(r, column, value);
        out.merged.append(LocalValue{r, column, value});
    };
    // The values for a client without any access: a bare separator, a null date and an empty
    // version. They replace what the row held, so an outdated access does not stay on it.
    QString text = QStringLiteral(" - ");
    QVariant date = QVariant(QMetaType::fromType<QDate>());
    QVariant versao = QString();
    if (fact.hasAccess) {
        text = CellText::of(fact.access.data) + QStringLiteral(" - ") + CellText::of(fact.access.hora);
        date = fact.access.data;
        versao = fact.access.versao.isNull() ? QVariant(QString()) : fact.access.versao;
    }
    // versao changes only the row in memory, and only where it differs
    // from the stored one; it is never written back.
    const QVariant storedVersao = rows.value(r, c.versao);
    // A stored null counts as different even from an empty version, so null becomes an empty
    // string while a stored empty string is left alone.
    if (storedVersao.isNull() || storedVersao.toString() != versao.toString())
        setLocal(c.versao, versao);
    // Copied before setLocal overwrites the cell, because the write-back also carries the value as
    // it was read.
    const QVariant oldText = rows.value(r, c.accessText);
    if (oldText.isNull() || oldText.toString() != text) {
        setLocal(c.accessText, text);
        BoardLookups::WriteBack& renewed = writeBacks.of(r);
        renewed.setAccessText = true;
        renewed.accessText = text;
        renewed.accessTextRead = oldText;
    }
    const QVariant oldDate = rows.value(r, c.accessDate);
    // Two nulls are equal, one null against a date is a change, and two dates are compared by day
    // only, so a time part in the stored value causes no write.
    if (oldDate.isNull() != date.isNull() || (!date.isNull() && oldDate.toDate() != date.toDate())) {
        setLocal(c.accessDate, date);
        BoardLookups::WriteBack& renewed = writeBacks.of(r);
        renewed.setAccessDate = true;
        renewed.accessDate = date;
        renewed.accessDateRead = oldDate;
    }
}

void BoardComputation::evaluateRows(const Input& input, Output& out, RowWriteBacks& writeBacks) const
{
    // Each row as merged: its colours, its counts, and the fiscal release it renews.
    const PackedRows& rows = out.rows;
    const int count = rows.rowCount();
    // Worked out once from the input's day, so every row is compared with the same release date.
    out.release = ClientEvaluator::fiscalRelease(input.today);
    out.results.reserve(count);
    for (int r = 0; r < count; ++r) {
        const ClientEvaluator::Result result = m_evaluator.evaluate(rows, r, out.waiting.testBit(r), input.inputs,
                                                                    ClientEvaluator::Detail::ConditionsOnly);
        if (result.releasesFiscal()) {
            const QVariant old = rows.value(r, m_columns.release);
            // A row that already holds this release date needs no write. Unlike the access
            // columns, the row in memory keeps its old value; the row number goes into
            // releasedRows instead.
            if (old.isNull() || old.toDate() != out.release) {
                out.releasedRows << r;
                BoardLookups::WriteBack& renewed = writeBacks.of(r);
                renewed.setRelease = true;
                renewed.release = out.release;
                renewed.releaseRead = old;
            }
        }
        addToCounters(out.counters, result);
        out.results.append(result);
    }
}

// Each row adds to exactly one of ok, toUnload and movementDue, with movementDue taking
// precedence, while balanceDue and waiting are counted independently. A waiting row with both
// movementDue and toUnload set adds one to movementDue and one to waiting, and nothing to
// toUnload.
void BoardComputation::addToCounters(BoardCounters& n, const ClientEvaluator::Result& result)
{
    if (!result.movementDue && !result.toUnload)
        ++n.ok;
    if (result.balanceDue)
        ++n.balanceDue;
    if (result.toUnload && !result.movementDue)
        ++n.toUnload;
    if (result.movementDue)
        ++n.movementDue;
    if (result.waiting)
        ++n.waiting;
}
