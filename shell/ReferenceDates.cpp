/*
 * Holds the two dates and emits changed() only when one takes a different value.
 */
#include "ReferenceDates.h"

void ReferenceDates::setMovement(const QDate& date)
{
    if (date == m_movement)
        return;
    m_movement = date;
    emit changed();
}

void ReferenceDates::setBalance(const QDate& date)
{
    if (date == m_balance)
        return;
    m_balance = date;
    emit changed();
}
