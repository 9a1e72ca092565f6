#pragma once

#include <QList>
#include <QObject>
#include <QStringList>

class DbGrid;

// The ticket list shows six of the ticket's columns, in a fixed order, under
// titles of their own. They are the grid's own columns: the grid's model holds
// just these, so that whoever reads the model (assistive technology, copying)
// gets what the screen shows, and the grid keeps following the dataset's rows
// as any other grid does. The client's problem takes the room the other
// columns leave; on a narrow window the texts give up width so that it stays
// in view.
class TicketListColumns : public QObject {
    Q_OBJECT
public:
    struct Column {
        QString field;
        QString title;
    };
    static const QList<Column>& columns();

    explicit TicketListColumns(DbGrid* grid);

    // The titles as the header shows them, left to right.
    QStringList visibleTitles() const;

private:
    DbGrid* m_grid;
};
