#pragma once

#include "BoardAlert.h"
#include "BoardBackground.h"
#include "BoardControls.h"
#include "BoardRefresh.h"
#include "BoardSearch.h"
#include "BoardStatusBar.h"
#include "BoxPlacer.h"
#include "DetailView.h"
#include "PageServices.h"
#include "RefreshCycle.h"
#include "SelectedClient.h"
#include "ShownClients.h"
#include "TitleBand.h"
#include "TvPaging.h"

#include <QDate>
#include <QDateTime>
#include <QWidget>
#include <functional>
#include <memory>

class BoardView;
class ClientActions;
class ErrorLine;
class LegendStrip;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollArea;
class QTimer;
class SoundPlayer;

// The page "Posição dos Clientes": the client board with its info column,
// its controls, the legend and the status bar. The page holds the widgets and
// places the boxes of each refresh (BoxPlacer); the refresh's course
// (RefreshCycle), the search (BoardSearch), a TV's paging (TvPaging), the
// title band (TitleBand) and the alert (BoardAlert) are its parts.
class BoardPage : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitlePrefix =
        QStringLiteral("Brisalto Software - Sistema Auxiliar de Suporte - Reg.: ");

    explicit BoardPage(PageServices* services, QWidget* parent = nullptr);
    ~BoardPage() override;

    // Handlers.
    void refreshBoard();
    void fitToWidth();
    void clickBox(int index) { selectClient(index); }
    void openBox(int index);
    void hoverBox(int index);
    void refreshOnTimer();
    void showCountsAndAlert() { m_alert->showCountsAndAlert(); }
    void stopSound() { m_alert->acknowledge(); }
    void acknowledgeAlert() { m_alert->acknowledge(); }

    // The info column's controls.
    BoardControls controls;
    TitleBand* titleBand = nullptr;
    // "Atualizar Tela [F6]" and "Parar Som [F5]", for the buttons and the keys.
    QAction* refreshAction() const { return controls.refreshAction; }
    QAction* stopSoundAction() const { return controls.stopSoundAction; }

    // The page's timers: the refresh ("Timer1"), the legend's counts and the
    // alert ("Timerval"), the title band's clock ("TimerHora"). A tick that
    // falls while a dialog is open runs once it has closed.
    QTimer* refreshTimer() const { return m_cycle->timer(); }
    QTimer* alertTimer() const { return m_alert->timer(); }
    QTimer* clockTimer() const { return titleBand->clockTimer(); }
    // The alert's sound and its hidden status line ("Status SND").
    SoundPlayer* soundPlayer() const { return m_alert->sound(); }
    QLabel* soundStatusLabel() const { return m_alert->statusLabel(); }
    // The record actions of the page's menu and of its info column.
    ClientActions* clientActions() const { return m_actions; }
    // "Brisalto Software - Sistema Auxiliar de Suporte - Reg.: " and the
    // clients the last refresh read; the clock's line starts with it.
    QString titleText() const { return titleBand->title(); }
    // The title band's line: the title, the date and time, the freshness.
    void showClock() { titleBand->showClock(); }

    // The clock the fiscal release and the detail view read (tests set their own day).
    void setToday(std::function<QDate()> today) { m_today = std::move(today); }
    // The clock of the refresh schedule and of the title line's times (tests set their own).
    void setClock(std::function<QDateTime()> clock);
    const RefreshSchedule& refreshSchedule() const { return m_cycle->schedule(); }
    // Starts the refresh timer at a random point of its interval.
    void startRefreshTimer() { m_cycle->startTimer(); }
    // What the title line shows after the clock: the last good refresh, the
    // seconds to the next one, the stale state, a TV's page.
    QString freshnessText() const;
    // Writes the title band's line, in the profile's font, wrapped where it is longer than the band.
    void setBannerText(const QString& text) { titleBand->setLine(text); }

    // Ctrl+F: the search box over the board, its matches (board item
    // indexes, in the board's order) and the one Enter selects.
    void openSearch() { m_search->open(); }
    void closeSearch() { m_search->close(); }
    QLineEdit* searchBox() const { return m_search->box(); }
    const QVector<int>& searchMatches() const { return m_search->matches(); }
    int currentMatch() const { return m_search->currentMatch(); }

    // On a TV, a board wider than the screen turns its pages by itself.
    using Paging = TvPaging::Paging;
    Paging paging() const { return m_paging->paging(); }
    void setPageSeconds(int seconds) { m_paging->setPageSeconds(seconds); }
    void turnPage() { m_paging->turnPage(); }
    QTimer* pageTimer() const { return m_paging->timer(); }
    const BoardCounters& counters() const { return m_alert->counters(); }
    QString selectedCnpj() const { return m_services->selectedClient()->cnpj(); }
    QString selectedNomeFantasia() const { return m_services->selectedClient()->nomeFantasia(); }
    int profileIndex() const;
    void setProfileIndex(int index);

    BoardView* boardView() const { return m_view; }
    DetailView* detailView() const { return m_detail; }
    LegendStrip* legend() const { return m_legend; }
    QWidget* boxArea() const { return m_boxArea; }
    QLabel* statusPanel(int index) const { return m_statusBar->panel(index); }
    QMenu* popupMenu() const { return m_popup; }

    // Whether a refresh reads or places boxes; "Cancelar" and Esc stop its reading.
    bool isRefreshing() const { return m_cycle->isRefreshing(); }
    void cancelRefresh() { m_cycle->cancel(); }
    // What the error panel says after a refresh was cancelled.
    static QString cancelledText() { return tr("Atualização cancelada."); }

signals:
    // A refresh has ended: its boxes are placed, or it failed or was cancelled.
    void refreshFinished();
    void titleChanged(const QString& title);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildBoard();
    void buildInfoColumn();
    void connectBoard();
    void connectControls();
    void buildParts();
    // The refresh's course and its timer, joined to the page.
    void buildRefresh();
    // The menu's record actions, joined to the info column's contact boxes
    // and its "Gravar" buttons, and its ticket button.
    void buildClientActions();
    void selectClient(int index);
    // Scrolls the board until the box is in view, with a margin around it.
    void bringIntoView(int index);
    void layoutBottom();
    // The info column, down to the status bar; returns the board's width left of it.
    int placeInfoColumn(int width);
    // The error banner under the boxes; returns where the boxes end.
    int placeErrorLine(int boardWidth);
    // The page's fonts for the display profile in use.
    void applyProfileFonts();
    void showRefreshed(const std::shared_ptr<const BoardRefresh::Result>& result);
    // The boxes are all placed: the board is current.
    void finishPlacing(const std::shared_ptr<const BoardRefresh::Result>& result);
    // The cancel controls show while a refresh reads.
    void showCancel(bool on);
    // The title band and the legend show whether the boxes are current.
    void showFreshness();
    // The height the columns break at: what the board area shows of it.
    int visibleBoardHeight() const;
    // Lays the placed boxes out again for the board area's present height.
    void relayout() { m_placer->relayout(m_shown, visibleBoardHeight()); }
    // The row of the last refresh's copy a board item stands for; -1 for none.
    int shownRowOf(int index) const;
    DetailView::Dates detailDates() const;

    PageServices* m_services;
    ClientActions* m_actions = nullptr;
    std::function<QDate()> m_today = [] {
        return QDate::currentDate();
    };
    RefreshCycle* m_cycle = nullptr;
    TvPaging* m_paging = nullptr;
    BoardSearch* m_search = nullptr;
    BoardAlert* m_alert = nullptr;
    BoxPlacer* m_placer = nullptr;
    BoardBackground* m_boxArea = nullptr;
    QScrollArea* m_scrollBox = nullptr;
    BoardView* m_view = nullptr;
    QWidget* m_groupInfo = nullptr;
    DetailView* m_detail = nullptr;
    LegendStrip* m_legend = nullptr;
    BoardStatusBar* m_statusBar = nullptr;
    ErrorLine* m_errorLine = nullptr; // the board's own line, over the status bar while it has something to say
    QMenu* m_popup = nullptr;

    ShownClients m_shown;
    // While boxes are placed: whether the shared result set changed since
    // it was given the refresh's rows.
    bool m_resultChanged = false;
    QList<QMetaObject::Connection> m_resultWatches;
    bool m_layingOut = false;
    int m_fontProfile = -1; // the profile whose fonts the page has
};
