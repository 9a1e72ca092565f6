#pragma once

#include <QDate>
#include <QString>

// Date arithmetic and the text forms that statements, the board and its tooltips need.
class Helpers {
public:
    // Quoted SQL date literal: year, month and day joined by the regional date separator.
    static QString datetosql(const QDate& date);
    static QChar dateSeparator();

    static QDate LastDayOfMonth(const QDate& date);
    static QDate NextMonth(const QDate& date);
    static QDate FirstDayOfMonth(const QDate& date);
    // The last valid date of that year and month on or before the given day.
    static QDate MenorDataValida(int year, int month, int day);

    // Keeps only the digits 0 to 9.
    static QString somenteNumero(const QString& text);
    // Replaces the accented letters of Portuguese (and the double quote) one for one.
    static QString RemoveAcento(const QString& text);
};
