#pragma once

#include <QWidget>

class QLabel;
struct BoardCounters;

// The legend at the bottom of the board: one coloured box per state with its
// count and its share of the clients loaded.
class LegendStrip : public QWidget {
    Q_OBJECT
public:
    explicit LegendStrip(QWidget* parent = nullptr);

    void showCounts(const BoardCounters& counters, int total);
    // "<caption><count>) <share as #,##0.00 %>" in the user's number format.
    static QString caption(const QString& prefix, int count, int total);

    QLabel* Panel2;
    QLabel* Panel3;
    QLabel* Panel4;
    QLabel* Panel5;
    QLabel* Panel6;
    QLabel* Panel9;

private:
    void arrange();
    QLabel* box(const char* name, const QString& caption, int x, int width, const QColor& background,
                const QColor& text);
};
