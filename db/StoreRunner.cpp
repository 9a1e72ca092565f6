/*
 * Runs planned writes for a dataset and folds each result back into its rows. submit() builds one
 * callback for the outcome and either runs the plan on the spot through runNow() or hands it to
 * the session; an executed plan then goes on to finish(), which settles who hears of a failure. A
 * row number shared between the callback and m_inFlight lets rowRemoved() renumber a store still
 * under way, and the generation counter tells whether the rows are those the plan was made for.
 */
#include "StoreRunner.h"

#include "Connection.h"
#include "Dataset.h"
#include "DbError.h"
#include "RowConflict.h"
#include "SessionWorker.h"

StoreRunner::StoreRunner(Dataset& dataset)
    : m_dataset(dataset)
{
}

void StoreRunner::submit(const DatasetWriter::Plan& plan, int row, Apply apply, Done done)
{
    const quint64 generation = m_generation;
    const int planned = row;
    // Shared so that rowRemoved() can change the number the callback reads later; planned keeps
    // the original, as a -1 in current alone could mean either no row or a removed one.
    auto current = std::make_shared<int>(row);
    auto take = [this, generation, planned, current, apply](const DatasetWriter::Result& result) {
        if (generation != m_generation)
            return;
        // The key is remembered before the row checks, so it is kept even when the row is gone.
        if (result.resolvedKey)
            m_dataset.m_writer.rememberKey(*result.resolvedKey);
        // A row removed meanwhile (by this desk) takes nothing back.
        const bool forRow = planned >= 0;
        if (forRow && *current < 0)
            return;
        if (result.conflict) {
            // The row as the table holds it now, then the conflict.
            if (*current >= 0) {
                for (auto it = result.rowNow.cbegin(); it != result.rowNow.cend(); ++it)
                    m_dataset.m_store.setLocal(*current, it.key(), it.value());
                emit m_dataset.rowChanged(*current);
            }
            throw *result.conflict;
        }
        apply(result, *current);
    };
    if (!m_dataset.m_session) {
        runNow(plan, take, done);
        return;
    }
    m_inFlight.push_back(current);
    m_dataset.m_session->run(
        &m_dataset, SessionWorker::Renew::Keep,
        [plan](Connection& connection, std::atomic<qint64>&) {
            return std::any(DatasetWriter::execute(connection, plan));
        },
        [this, current, take, done](const SessionWorker::Outcome& outcome) {
            // Erased by pointer, so a second store of the same row stays listed; this comes before
            // take() and finish(), so isStoring() no longer counts this store when done runs.
            std::erase(m_inFlight, current);
            std::exception_ptr failure;
            try {
                if (!outcome.ok)
                    throw DbError(outcome.cancelled ? Dataset::tr("Gravação cancelada; nada foi gravado.")
                                                    : outcome.error,
                                  outcome.errorCode);
                take(std::any_cast<const DatasetWriter::Result&>(outcome.value));
            } catch (...) {
                failure = std::current_exception();
            }
            finish(failure, done);
        });
}

// Over a connection: stored now, failures thrown to the caller.
void StoreRunner::runNow(const DatasetWriter::Plan& plan, const std::function<void(const DatasetWriter::Result&)>& take,
                         const Done& done)
{
    if (!m_dataset.m_connection)
        throw DbError(Dataset::tr("%1: no session to store the edit").arg(m_dataset.objectName()));
    std::exception_ptr failure;
    try {
        take(DatasetWriter::execute(*m_dataset.m_connection, plan));
    } catch (...) {
        if (!done)
            throw;
        failure = std::current_exception();
    }
    finish(failure, done);
}

void StoreRunner::finish(const std::exception_ptr& failure, const Done& done)
{
    if (failure && m_dataset.m_session) {
        // An editing error is reported as such; a conflict is the caller's to
        // explain, when there is a caller to hear of it.
        QString message;
        int code = 0;
        try {
            std::rethrow_exception(failure);
        } catch (const RowConflict& conflict) {
            // Not an editing error: the row moved on under the edit.
            message = conflict.message();
        } catch (const DbError& error) {
            m_dataset.reportEditError(error);
            message = error.message();
            code = error.code();
        } catch (const std::exception& error) {
            message = QString::fromUtf8(error.what());
        }
        if (!done)
            emit m_dataset.storeFailed(message, code);
    }
    if (done)
        done(failure);
    else if (failure && !m_dataset.m_session)
        std::rethrow_exception(failure);
}

void StoreRunner::rowRemoved(int row)
{
    // With stores on rows 3 and 5, removing row 3 turns them into -1 and 4. A -1 stays as it is,
    // being neither equal to nor above a real row.
    for (const std::shared_ptr<int>& pending : m_inFlight) {
        if (*pending == row)
            *pending = -1;
        else if (*pending > row)
            --*pending;
    }
}
