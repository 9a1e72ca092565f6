#pragma once

#include <QDateTime>
#include <QObject>
#include <QPoint>
#include <functional>

class BoardView;
class QScrollArea;
class QTimer;

// On a TV, a board wider than the screen turns its pages by itself: a
// screen's width of columns at a time, every few seconds ("TimerPagina"),
// and holds still while someone works on the board.
class TvPaging : public QObject {
    Q_OBJECT
public:
    struct Paging {
        int pages = 1;
        int current = 0;
        int columnsPerPage = 1;
    };

    TvPaging(QScrollArea* scroll, BoardView* view, QObject* parent);

    // The display profile in use (BoardProfile's index).
    void setProfile(std::function<int()> profileIndex) { m_profileIndex = std::move(profileIndex); }
    // The clock the pause after activity is measured by (tests set their own).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    // Besides menus and dialogs, what else holds the page still (the search).
    void setHeldWhile(std::function<bool()> held) { m_held = std::move(held); }

    Paging paging() const;
    QTimer* timer() const { return m_timer; }
    void setPageSeconds(int seconds);
    // Starts or stops the turning for the profile and the board's width.
    void update();
    void turnPage();
    // Someone moved the pointer over the board or typed on the page.
    void noteActivity();
    // The pointer moved to `at`: activity when a person moved it (not a box
    // moved under a resting pointer).
    void notePointer(const QPoint& at);

private:
    bool paused() const;
    void showPage(int page);

    QScrollArea* m_scroll;
    BoardView* m_view;
    QTimer* m_timer;
    std::function<int()> m_profileIndex;
    std::function<QDateTime()> m_clock;
    std::function<bool()> m_held;
    QDateTime m_lastActivity;
    QPoint m_lastPointer;
    int m_page = 0;
};
