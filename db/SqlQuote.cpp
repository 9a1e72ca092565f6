/*
 * Builds the quoted pieces of a MySQL statement from plain text; neither function touches a
 * connection, so the caller of literal() must say which escape mode the session is in.
 */
#include "SqlQuote.h"

QString SqlQuote::literal(const QString& text, bool noBackslashEscapes)
{
    QString out;
    out.reserve(text.size() + 8);
    out += QLatin1Char('\'');
    for (const QChar c : text) {
        // Where backslashes are literal, an added one would become part of the value, so the quote
        // alone is handled: a\b'c becomes 'a\b''c'.
        if (noBackslashEscapes) {
            if (c == QLatin1Char('\''))
                out += QLatin1String("''");
            else
                out += c;
            continue;
        }
        switch (c.unicode()) {
        case 0:
            out += QLatin1String("\\0");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case 0x1a:
            out += QLatin1String("\\Z");
            break;
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\'':
            // Doubled rather than escaped: should the session turn out to
            // take backslashes literally, the value changes but its literal
            // still ends where it should.
            out += QLatin1String("''");
            break;
        case '"':
            out += QLatin1String("\\\"");
            break;
        default:
            out += c;
        }
    }
    out += QLatin1Char('\'');
    return out;
}

QString SqlQuote::identifier(const QString& name)
{
    QString escaped = name;
    // Doubling comes before the outer quotes are put on, or these would be doubled too: a`b
    // becomes `a``b`.
    escaped.replace(QLatin1Char('`'), QLatin1String("``"));
    return QLatin1Char('`') + escaped + QLatin1Char('`');
}
