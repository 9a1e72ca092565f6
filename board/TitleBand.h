#pragma once

#include <QLabel>
#include <functional>

class QDateTime;
class QTimer;

// The band above the board ("lbltopo1"): the title with the number of
// clients read, the date and time, and whether the boxes are current, written
// anew every second ("TimerHora"). A line longer than the band wraps and the
// band grows; it never shrinks its font.
class TitleBand : public QLabel {
    Q_OBJECT
public:
    explicit TitleBand(QWidget* parent);

    // The clock's line: the title, the date, the time and what follows it.
    static QString clockLine(const QString& title, const QDateTime& now, const QString& freshness);

    // "Brisalto Software - Sistema Auxiliar de Suporte - Reg.: " and the
    // clients the last refresh read; the clock's line starts with it.
    QString title() const { return m_title; }
    void setTitle(const QString& title) { m_title = title; }
    // The clock's line now, `freshness` after the time.
    void showClock();
    // What follows the time on the clock's line, asked at each tick.
    void setFreshness(std::function<QString()> freshness) { m_freshness = std::move(freshness); }
    QTimer* clockTimer() const { return m_clock; }

    // The band's height for its line at this width.
    int heightFor(int width) const;
    // Writes the line; one that needs another height asks for room.
    void setLine(const QString& text);
    // Boxes that are not current: the band takes the stale colour.
    void setStale(bool stale);

signals:
    // The line needs another height than the band has: the page lays itself out again.
    void roomNeeded();

private:
    QString m_title;
    std::function<QString()> m_freshness;
    QTimer* m_clock;
};
