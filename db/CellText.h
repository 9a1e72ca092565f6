#pragma once

#include <QString>
#include <QVariant>

class QDate;

// How a stored value reads on screen: dates in the regional short format,
// times as hours, minutes and seconds, NULL as empty text.
class CellText {
public:
    static QString of(const QVariant& value);
    static QString shortDate(const QDate& date);
    // The other way: a date typed as it reads (the regional short format),
    // or day/month/year, or ISO; invalid when none of them fits.
    static QDate dateFromText(const QString& text);
};
