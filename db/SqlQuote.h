#pragma once

#include <QString>

// The one place where a text becomes a MySQL string literal. Binary data never
// goes through here: it is always bound as a parameter.
class SqlQuote {
public:
    // Single-quoted literal. With backslash escapes on (the server's default)
    // quotes, backslashes, NUL, CR, LF and Ctrl-Z are escaped with a backslash;
    // under NO_BACKSLASH_ESCAPES only the single quote is doubled.
    static QString literal(const QString& text, bool noBackslashEscapes = false);
};
