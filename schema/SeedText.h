#pragma once

#include <QDate>
#include <QString>
#include <QTime>

// The texts the client program writes into the central database, in the forms it writes them.
class SeedText {
public:
    // "16/12/2026".
    static QString brDate(const QDate& date);
    // "08:15:02".
    static QString clockText(const QTime& time);
    // "16/12/2026 - 08:15:02", the format the client program writes into the data_hora_* columns.
    static QString stamp(const QDate& date, const QTime& time);
    // Lower-case ASCII letters and digits only, for e-mail addresses.
    static QString asciiSlug(const QString& text);
};
