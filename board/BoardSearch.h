#pragma once

#include <QObject>
#include <QVector>

class BoardView;
class QFrame;
class QLabel;
class QLineEdit;
class SelectedClient;
class ShownClients;

// Ctrl+F on the board: the search box over the boxes ("PanelBusca"), the
// boxes that match what is typed (board item indexes, in the board's order)
// and the one Enter selects. Esc closes it.
class BoardSearch : public QObject {
    Q_OBJECT
public:
    // The panel lies over `area`; Ctrl+F works anywhere in `page`'s window.
    BoardSearch(QWidget* page, QWidget* area, BoardView* view, const ShownClients* shown, SelectedClient* selected);

    void open();
    void close();
    bool isOpen() const;
    QLineEdit* box() const { return m_box; }
    QFrame* panel() const { return m_panel; }
    const QVector<int>& matches() const { return m_matches; }
    int currentMatch() const { return m_current >= 0 ? m_matches.at(m_current) : -1; }
    // The boxes are made again: the old matches go.
    void forgetMatches();
    // The boxes are all placed: an open search finds its matches among them.
    void findAgain();

signals:
    // The panel is about to show: the page places it.
    void opening();
    // Enter chose the box at this board index: it is selected as a click would.
    void chosen(int index);
    // The match at this board index is the current one: the page brings it into view.
    void matchShown(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void findMatches(const QString& typed);
    void chooseNext();
    // Brings the current match into view; with select, selects it.
    void showMatch(bool select);
    QString matchCnpj() const;

    BoardView* m_view;
    const ShownClients* m_shown;
    SelectedClient* m_selected;
    QFrame* m_panel = nullptr;
    QLineEdit* m_box = nullptr;
    QLabel* m_count = nullptr;
    QVector<int> m_matches;
    int m_current = -1;
};
