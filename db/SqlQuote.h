#pragma once

#include <QString>

// The one place where a text becomes a MySQL string literal or a quoted name.
// Binary data never goes through here: it is always bound as a parameter.
class SqlQuote {
public:
    // Single-quoted literal. The single quote is doubled in both modes. With
    // backslash escapes on (the server's default) backslashes, double quotes,
    // NUL, CR, LF and Ctrl-Z are escaped with a backslash; under
    // NO_BACKSLASH_ESCAPES nothing else is touched.
    static QString literal(const QString& text, bool noBackslashEscapes = false);
    // Back-quoted identifier (a table or column name); a back quote inside is doubled.
    static QString identifier(const QString& name);
};
