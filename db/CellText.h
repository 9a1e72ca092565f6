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
};
