#pragma once

#include "BoardComputation.h"
#include "ClientEvaluator.h"
#include "PackedRows.h"

#include <QBitArray>
#include <QString>
#include <QVariantHash>
#include <optional>

class ClientSearch;

// What the boxes on the board were made from: the board's own copy of the
// rows the last refresh read, with their columns, the evaluator's inputs and
// the clients waiting for support. While boxes are placed anything may close
// the shared result set or change its rows; this copy stays as it was read.
class ShownClients {
public:
    ShownClients() = default;
    ShownClients(PackedRows rows, BoardComputation computation, ClientEvaluator::Inputs inputs, QBitArray waiting);

    // Whether a refresh has placed boxes from rows yet.
    bool isSet() const { return m_computation.has_value(); }
    int rowCount() const { return m_rows.rowCount(); }
    // Whether `row` is one of the copy's rows.
    bool hasRow(int row) const { return isSet() && row >= 0 && row < m_rows.rowCount(); }

    QString cnpj(int row) const;
    QString nomeFantasia(int row) const;
    QString cidade(int row) const;
    // Whether the search finds the client by its fantasy name, company name or cnpj.
    bool matches(int row, const ClientSearch& search) const;
    // The box's hint, evaluated again from the copy.
    QString hintOf(int row) const;
    // The client's values, as the info column shows them.
    QVariantHash record(int row) const;
    // The values of the client with this cnpj, if the copy has it.
    std::optional<QVariantHash> recordOf(const QString& cnpj) const;

private:
    PackedRows m_rows;
    std::optional<BoardComputation> m_computation;
    ClientEvaluator::Inputs m_inputs;
    QBitArray m_waiting;
};
