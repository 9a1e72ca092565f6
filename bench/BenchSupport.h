#pragma once

#include "AppConfig.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

// What every benchmark program shares: its settings, a connection of its own
// beside the monitor's for the bare fetches, and how figures are read.
namespace BenchSupport {
// The settings file named by --config; ends the program when it cannot be read.
AppConfig loadConfig(const QString& path);
// A connection of the benchmark's own to the database the settings name.
QSqlDatabase openDirect(const Connection::Settings& settings, const QString& name = QStringLiteral("bench"));
// The most resident memory the process has had, in megabytes.
double peakRssMb();
double median(QList<double> values);
} // namespace BenchSupport
