#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

class QLabel;
struct BoardCounters;

// The legend at the bottom of the board: one coloured box per state with its
// count and its share of the clients loaded.
class LegendStrip : public QWidget {
    Q_OBJECT
public:
    // The legend and the title band of a board whose last refresh failed.
    static inline const QColor kStaleBackground = QColor(0xB7, 0x1C, 0x1C);

    explicit LegendStrip(QWidget* parent = nullptr);

    void showCounts(const BoardCounters& counters, int total);
    // Lays the boxes out for this width, in as many rows as they need, and
    // takes the height that holds them.
    void arrange(int width);
    // "<caption><count>) <share as #,##0.00 %>" in the user's number format.
    static QString caption(const QString& prefix, int count, int total);
    // Marks the counts as those of a refresh that is no longer current (the
    // text says since when); an empty text takes the mark away.
    void setStale(const QString& text);
    bool isStale() const { return !m_staleText.isEmpty(); }
    // The six count boxes, in the order they are laid out.
    QList<QLabel*> countBoxes() const
    {
        return {okBox, presentBalanceBox, unloadBalanceBox, accountingBox, waitingBox, backupBox};
    }

    QLabel* okBox;
    QLabel* presentBalanceBox;
    QLabel* unloadBalanceBox;
    QLabel* accountingBox;
    QLabel* waitingBox;
    QLabel* backupBox;

protected:
    void changeEvent(QEvent* event) override;

private:
    void arrange() { arrange(width()); }
    QString m_staleText;
    QLabel* box(const char* name, const QString& caption, int x, int width, const QColor& background,
                const QColor& text);
};
