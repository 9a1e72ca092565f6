#pragma once

#include <QString>

// What an error of the server or the client library means to the person at
// the desk: a line in Portuguese saying what went wrong and what to do next,
// and the server's own text (with its number) for whoever needs the details.
// Errors without a number of their own (the program's, already in
// Portuguese) are said as they are.
struct ErrorExplanation {
    enum class Kind {
        Other,       // said as the message reads
        Unreachable, // the server cannot be reached
        LostLink,    // the connection broke off
        Refused,     // the server refused the account, the database or the TLS handshake
        Statement,   // the statement itself is wrong (syntax, table, column, value)
        Busy,        // another writer or the server's limits: trying again may work
    };

    Kind kind = Kind::Other;
    QString summary; // what happened and what to do, one line
    QString details; // the server's or the library's own text, with the error's number

    // Whether trying again later may work without anyone changing anything.
    bool retryable() const { return kind == Kind::Unreachable || kind == Kind::LostLink || kind == Kind::Busy; }

    // `code` is the error's number (DbError::code), 0 for the program's own messages.
    static ErrorExplanation of(int code, const QString& message);
};
