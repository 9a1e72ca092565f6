#pragma once

#include "Dialogs.h"

#include <QString>
#include <QTextStream>

// What the stall benchmark tells: each action's line on the standard output,
// and what the program reported meanwhile on the error stream; and, for an
// action that did not happen as it should, why, with the last dialogs the
// program opened and every error it reported, before the program ends.
class StallReport {
public:
    explicit StallReport(QTextStream& out);

    // Keeps every error the program reports from now on.
    static void keepReportedErrors();
    // How many dialogs the program has opened so far: a mark for shownSince.
    static int dialogsSoFar();
    // Whether a dialog of this kind with this text (a message) or caption (a
    // window) has opened since `mark`.
    static bool shownSince(int mark, Dialogs::Kind kind, const QString& text);
    // Ends the program: the action did not happen as it should.
    [[noreturn]] static void fail(const QString& action, const QString& why);

    // The action's line; what the program reported to its status bar
    // meanwhile goes to the error stream, for the reader of the figures.
    void line(const QString& action, double stallMs);

private:
    QTextStream& m_out;
    qsizetype m_errorsShown = 0;
};
