#pragma once

#include <QDate>
#include <QObject>

// The two reference dates the board evaluates against and the manual delivery
// entries propose: the last day of the movement month and the balance-sheet date.
class ReferenceDates : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    QDate movement() const { return m_movement; }
    QDate balance() const { return m_balance; }
    void setMovement(const QDate& date);
    void setBalance(const QDate& date);

signals:
    void changed();

private:
    QDate m_movement;
    QDate m_balance;
};
