/*
 * Gathers the program's dialogs and error texts in two process-wide lists, and prints from them
 * beside an action's figure or the reason for a failure. The lists only grow, so a count taken
 * earlier stays a valid starting index. New dialogs are fetched whenever the list is asked for.
 */
#include "StallReport.h"

#include "ErrorRecovery.h"

#include <QList>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {
// Every dialog the program opened, and every error it reported, in order.
QList<Dialogs::ShownDialog>& shownDialogs()
{
    static QList<Dialogs::ShownDialog> shown;
    return shown;
}
QStringList& reportedErrors()
{
    static QStringList errors;
    return errors;
}
} // namespace

StallReport::StallReport(QTextStream& out)
    : m_out(out)
{
}

void StallReport::keepReportedErrors()
{
    // Call it once: a second connection would append every error twice.
    QObject::connect(ErrorRecovery::instance(), &ErrorRecovery::reported,
                     [](const QString& text) { reportedErrors() << text; });
}

int StallReport::dialogsSoFar()
{
    shownDialogs() << Dialogs::takeShown();
    return int(shownDialogs().size());
}

bool StallReport::shownSince(int mark, Dialogs::Kind kind, const QString& text)
{
    dialogsSoFar();
    for (int i = mark; i < shownDialogs().size(); ++i) {
        const Dialogs::ShownDialog& dialog = shownDialogs().at(i);
        if (dialog.kind == kind && (dialog.text == text || dialog.caption == text))
            return true;
    }
    return false;
}

void StallReport::fail(const QString& action, const QString& why)
{
    dialogsSoFar();
    QTextStream err(stderr);
    err << "monitor-bench-stall: " << action << ": " << why << Qt::endl;
    const QList<Dialogs::ShownDialog>& shown = shownDialogs();
    // The last eight: 11 dialogs start at index 3, while 5 give -3, raised to 0, which needs the
    // signed qsizetype.
    for (qsizetype i = std::max<qsizetype>(0, shown.size() - 8); i < shown.size(); ++i)
        err << "  dialog: " << shown.at(i).caption << (shown.at(i).caption.isEmpty() ? "" : ": ") << shown.at(i).text
            << Qt::endl;
    for (const QString& error : std::as_const(reportedErrors()))
        err << "  reported: " << error << Qt::endl;
    std::fflush(stdout);
    std::fflush(stderr);
    // _exit runs no destructors, so no worker thread is joined first; nor does it flush stdio,
    // hence the two calls above.
    _exit(1);
}

void StallReport::line(const QString& action, double stallMs)
{
    m_out << QStringLiteral("stall action=%1 stall_ms=%2").arg(action).arg(stallMs, 0, 'f', 0) << Qt::endl;
    QTextStream err(stderr);
    // m_errorsShown lasts from line to line, so each error is printed once, under the first action
    // whose line follows it.
    for (; m_errorsShown < reportedErrors().size(); ++m_errorsShown)
        err << "monitor-bench-stall: " << action << ": the program reported: " << reportedErrors().at(m_errorsShown)
            << Qt::endl;
}
