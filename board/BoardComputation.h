#pragma once

#include "BoardCounters.h"
#include "BoardLookups.h"
#include "ClientEvaluator.h"
#include "PackedRows.h"

#include <QBitArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariant>
#include <QVector>

// What a refresh makes of the client rows it read and of the look-up facts,
// with no widget and no result set: each row's latest access merged into its
// own copy of the rows, each row's colours and waiting state, the counters,
// the rows whose fiscal release is renewed and the columns to write back.
// An object holds only what its constructor resolved and run() works on its
// own copies, so any thread may run it.
class BoardComputation {
public:
    // Which column names the client on its box.
    enum class NameColumn { NomeFantasia, RazaoSocial };

    struct Input {
        PackedRows rows; // the client rows as read, with the field names given to the constructor
        QHash<QString, BoardLookups::Facts> facts; // keyed by the cnpj as stored
        ClientEvaluator::Inputs inputs;
        QDate today; // the day the fiscal release is set on
    };

    // A value set in memory on one row as read.
    struct LocalValue {
        int row = -1;
        int column = -1;
        QVariant value;
    };

    struct Output {
        // The rows with the latest access merged in (versao, data_hora_ult_acesso,
        // data_ult_acesso); liberado_fiscal as read.
        PackedRows rows;
        // The merged values, in the order they were set.
        QVector<LocalValue> merged;
        QBitArray waiting;
        // Per row: conditions and colours, without the hint.
        QVector<ClientEvaluator::Result> results;
        // The five counts; previousWaiting is left at 0.
        BoardCounters counters;
        // The renewed fiscal release date and the rows that take it, in order.
        QDate release;
        QList<int> releasedRows;
        // One entry per row with anything to write, in the order first needed:
        // the access columns of every row first, then the fiscal releases.
        QVector<BoardLookups::WriteBack> writeBacks;
    };

    // The columns the board reads, by index into the field names.
    struct Columns {
        int cnpj = -1;
        int nomeFantasia = -1;
        int razaoSocial = -1; // -1: the result has none
        int name = -1;        // the one the boxes show
        int cidade = -1;
        int estado = -1;
        int release = -1;
        int accessText = -1;
        int accessDate = -1;
        int versao = -1;
    };

    // Resolves the columns once; a missing one is an error naming the result
    // set (source), as the result set itself reports it.
    BoardComputation(const QStringList& fieldNames, const QString& source, NameColumn name);

    Output run(Input input) const;

    const ClientEvaluator& evaluator() const { return m_evaluator; }
    const Columns& columns() const { return m_columns; }
    // One row's values by column name, lower case (the detail view's copy of a client).
    QVariantHash record(const PackedRows& rows, int row) const;

private:
    struct RowWriteBacks;
    // Each row's waiting state and, with the version check, its latest access.
    void mergeFacts(const Input& input, Output& out, RowWriteBacks& writeBacks) const;
    // One row's latest access merged into its copy, and the access columns to write back.
    void mergeAccess(int row, const BoardLookups::Facts& fact, Output& out, RowWriteBacks& writeBacks) const;
    // Each merged row's conditions and colours, the fiscal releases it renews and the counts.
    void evaluateRows(const Input& input, Output& out, RowWriteBacks& writeBacks) const;
    // Adds one row's result to the five counts.
    static void addToCounters(BoardCounters& counters, const ClientEvaluator::Result& result);

    QStringList m_fieldNames;
    ClientEvaluator m_evaluator;
    Columns m_columns;
    QString m_source;
};
