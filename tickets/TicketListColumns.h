#pragma once

#include <QIdentityProxyModel>
#include <QList>

class DbGrid;
class Dataset;

// The ticket list shows six of the ticket's columns, in a fixed order, under
// titles of their own; the other columns stay in the result but are hidden.
// The titles come from a proxy that only the grid's header reads, so the grid
// keeps following the dataset's rows as any other grid does.
class TicketListColumns : public QIdentityProxyModel {
    Q_OBJECT
public:
    struct Column {
        QString field;
        QString title;
        int width; // 0: the grid's default
    };
    static const QList<Column>& columns();

    TicketListColumns(DbGrid* grid, Dataset* dataset);

    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The titles as the header shows them, left to right.
    QStringList visibleTitles() const;

private:
    void arrange();

    DbGrid* m_grid;
    Dataset* m_dataset;
};
