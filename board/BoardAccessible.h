#pragma once

#include <QAccessibleWidget>

class BoardView;

// The board as assistive technology sees it: a list whose children are the
// city headers and client boxes, each with its text as name and its hint as
// description, as Qt's own widgets expose theirs.
class BoardAccessible : public QAccessibleWidget {
public:
    explicit BoardAccessible(BoardView* view);

    static void install();

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

private:
    BoardView* view() const;
};
