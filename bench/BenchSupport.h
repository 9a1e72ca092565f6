#pragma once

#include "AppConfig.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <functional>

// What every benchmark program shares: its settings, a connection of its own
// beside the monitor's for the bare fetches, and how figures are read.
class QCommandLineParser;

namespace BenchSupport {
// The settings file named by --config; ends the program when it cannot be read.
AppConfig loadConfig(const QString& path);
// A connection of the benchmark's own to the database the settings name.
QSqlDatabase openDirect(const Connection::Settings& settings, const QString& name = QStringLiteral("bench"));
// A command-line option's whole number, or the fallback when it is not given;
// anything else ends the program with a message.
qint64 wholeNumberOption(const QCommandLineParser& parser, const QString& name, qint64 fallback);
// The most resident memory the process has had, in megabytes.
double peakRssMb();
// The resident memory the process has now (VmRSS), in megabytes; ends the
// program when the kernel does not say.
double residentMb();
double median(QList<double> values);
// The median of three runs of a timing.
double medianOfThree(const std::function<double()>& run);
// Runs one statement and reads every value of every row once; returns the
// milliseconds taken and, when asked, the rows read. Ends the program when the
// statement fails or gives no value.
double readAllMs(QSqlDatabase& db, const QString& sql, bool forwardOnly = true, qint64* rows = nullptr);
// The first value of a statement's first row; ends the program when there is none.
QVariant scalar(QSqlDatabase& db, const QString& sql);
} // namespace BenchSupport
