#pragma once

#include <QWidget>

class DbGrid;
class PageServices;
class QDateEdit;
class QPushButton;

// The page "Monitor de Atividades": the board's clients in a grid and the boxes
// of the two reference dates the board evaluates against.
class MonitorPage : public QWidget {
    Q_OBJECT
public:
    MonitorPage(PageServices* services, const QDate& today, QWidget* parent = nullptr);

    // The last day of the month before the given day.
    static QDate movementReferenceFor(const QDate& today);

    DbGrid* clientGrid = nullptr;
    QDateEdit* movementReferenceEdit = nullptr;
    QDateEdit* balanceReferenceEdit = nullptr;
    QPushButton* accessLogButton = nullptr;
};
