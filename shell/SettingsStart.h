#pragma once

#include <QString>

class AppConfig;
class QTextStream;

// The settings at program start: the file AppConfig::configuredPath names.
// When there is none, the settings dialog asks for the settings and writes
// it first. A file that cannot be read or that lacks a key is named, with the
// key, in a message box and in a line on `errors` (standard error).
class SettingsStart {
public:
    // `chosen`: the file given on the command line, empty when none. True
    // with `config` loaded; false when the program should end: the dialog
    // was cancelled, or the file is at fault (and that was said).
    static bool obtain(const QString& chosen, AppConfig* config, QTextStream& errors);
};
