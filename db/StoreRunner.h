#pragma once

#include "DatasetWriter.h"

#include <QtGlobal>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

class Dataset;

// Carries out the stores a dataset plans, at once over its connection or else
// through its session, and brings each outcome back to the rows it was planned
// on. The rows may change meanwhile: a store whose result was let go takes
// nothing back, and a row removed renumbers the stores still on their way.
class StoreRunner {
public:
    // How a store ended: null when it was written, else the failure (Dataset::StoreDone).
    using Done = std::function<void(std::exception_ptr failure)>;
    // Takes a store's outcome into the rows; `row` is the planned row as numbered now.
    using Apply = std::function<void(const DatasetWriter::Result& result, int row)>;

    explicit StoreRunner(Dataset& dataset);

    // Runs a planned store of `row` (-1 for none): at once over a connection,
    // else through the session; `apply` takes the outcome into the rows when
    // they are still the ones it was planned on.
    void submit(const DatasetWriter::Plan& plan, int row, Apply apply, Done done);
    // Ends a store: the outcome goes to `done` when given; a failure without
    // one goes to the store-failed signal (through a session) or is thrown.
    void finish(const std::exception_ptr& failure, const Done& done);

    // Whether stores sent to the session have not come back yet.
    bool isStoring() const { return !m_inFlight.empty(); }
    // The rows were let go: stores planned on them take nothing back.
    void forgetRows() { ++m_generation; }
    // A row was removed: stores on their way number their rows as the rows are now.
    void rowRemoved(int row);

private:
    void runNow(const DatasetWriter::Plan& plan, const std::function<void(const DatasetWriter::Result&)>& take,
                const Done& done);

    Dataset& m_dataset;
    // Rows of stores on their way, numbered as now; a removed row renumbers them.
    std::vector<std::shared_ptr<int>> m_inFlight;
    // Counts the results held: a store's outcome applies to the one it was planned on.
    quint64 m_generation = 0;
};
