#pragma once

#include "BoardComputation.h"
#include "BoardCounters.h"
#include "BoardLayout.h"
#include "BoardRefresh.h"
#include "ClientEvaluator.h"
#include "DetailView.h"
#include "PackedRows.h"
#include "RefreshSchedule.h"

#include <QBitArray>
#include <QDate>
#include <QDateTime>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class BoardView;
class ErrorLine;
class QAction;
class LegendStrip;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QShortcut;
class QTimer;
class PageServices;
class SoundPlayer;

// The page "Posição dos Clientes": the client board with its info column,
// its controls, the legend and the status bar.
class BoardPage : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitlePrefix =
        QStringLiteral("Brisalto Software - Sistema Auxiliar de Suporte - Reg.: ");
    static inline const QColor kBackground = QColor(0x02, 0x65, 0x8A);

    explicit BoardPage(PageServices* services, QWidget* parent = nullptr);
    ~BoardPage() override;

    // Handlers.
    void refreshBoard();
    void fitToWidth();
    void clickBox(int index);
    void openBox(int index);
    void hoverBox(int index);
    void refreshOnTimer();
    void showCountsAndAlert();
    void stopSound();
    void acknowledgeAlert();

    void setSoundPlayer(SoundPlayer* sound) { m_sound = sound; }
    // The clock the fiscal release and the detail view read (tests set their own day).
    void setToday(std::function<QDate()> today) { m_today = std::move(today); }
    // The clock of the refresh schedule and of the title line's times (tests set their own).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    const RefreshSchedule& refreshSchedule() const { return m_schedule; }
    // Starts the refresh timer at a random point of its interval.
    void startRefreshTimer();
    // What the title line shows after the clock: the last good refresh, the
    // seconds to the next one, the stale state.
    QString freshnessText() const;
    // Writes the title band's line, in the profile's font, wrapped where it is longer than the band.
    void setBannerText(const QString& text);

    // Ctrl+F: the search box over the board, its matches (board item
    // indexes, in the board's order) and the one Enter selects.
    void openSearch();
    void closeSearch();
    QLineEdit* searchBox() const { return editBuscaCliente; }
    const QVector<int>& searchMatches() const { return m_matches; }
    int currentMatch() const { return m_matchCurrent >= 0 ? m_matches.at(m_matchCurrent) : -1; }

    // On a TV, a board wider than the screen turns its pages by itself: a
    // screen's width of columns at a time.
    struct Paging {
        int pages = 1;
        int current = 0;
        int columnsPerPage = 1;
    };
    Paging paging() const;
    void setPageSeconds(int seconds);
    void turnPage();
    QTimer* pageTimer() const { return TimerPagina; }
    const BoardCounters& counters() const { return m_counters; }
    QString selectedCnpj() const;
    QString selectedNomeFantasia() const;
    int profileIndex() const;
    void setProfileIndex(int index);

    BoardView* boardView() const { return m_view; }
    DetailView* detailView() const { return m_detail; }
    LegendStrip* legend() const { return m_legend; }
    QWidget* boxArea() const;
    QLabel* statusPanel(int index) const;
    QMenu* popupMenu() const { return m_popup; }

    QPushButton* BtnAtualizar = nullptr;
    // "Atualizar Tela [F6]" and "Parar Som [F5]", for the button and the key.
    QAction* refreshAction = nullptr;
    QAction* stopSoundAction = nullptr;
    QPushButton* btnpararsom = nullptr;
    QCheckBox* CheckAuto = nullptr;
    QCheckBox* CheckSom = nullptr;
    QCheckBox* Checknfenfce = nullptr;
    QCheckBox* CheckUltAcesso = nullptr;
    QComboBox* comboordem = nullptr;
    QLabel* titleBand = nullptr;

    // Whether a refresh reads or places boxes; "Cancelar" and Esc stop its reading.
    bool isRefreshing() const { return m_refreshing; }
    void cancelRefresh();
    // What the error panel says after a refresh was cancelled.
    static QString cancelledText() { return tr("Atualização cancelada."); }
    QPushButton* btnCancelarAtualizacao = nullptr;
    QLineEdit* editBuscaCliente = nullptr;
    QTimer* TimerPagina = nullptr;

signals:
    // A refresh has ended: its boxes are placed, or it failed or was cancelled.
    void refreshFinished();
    void titleChanged(const QString& title);
    // The refresh brings the board's page to the front.
    void showRequested(QWidget* page);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Background;
    void buildControls(QWidget* column);
    void selectClient(int index);
    void layoutBottom();
    // The page's fonts for the display profile in use.
    void applyProfileFonts();
    // The title band's height for its line at this width.
    int bannerHeight(int width) const;
    void fitBanner();
    qint64 askMinimumVersion();
    // The refresh's steps: its readings are worked out (the boxes are placed
    // from them), then it has ended (its writing too, or it failed).
    void refreshComputed(const std::shared_ptr<const BoardRefresh::Result>& result);
    void refreshFinished(const BoardRefresh::Outcome& outcome);
    void showRefreshed(const std::shared_ptr<const BoardRefresh::Result>& result);
    // The refresh is over, whichever way: the cancel controls go, the timer runs again.
    void endRefresh();
    // (Re)starts the refresh timer to fire after this delay.
    void armRefreshTimer(int delayMs);
    // A refresh failed: the boxes stay, marked stale, and the next try comes sooner.
    void noteFailure();
    void noteSuccess();
    // The title band and the legend show whether the boxes are current.
    void showFreshness();
    void buildSearch();
    void findMatches(const QString& typed);
    // Brings the current match into view; with select, selects it as a click would.
    void showMatch(bool select);
    QString matchCnpj() const;
    // Starts or stops the page turning for the profile and the board's width.
    void updatePaging();
    void showPage(int page);
    void placeBoxes();
    // The height the columns break at: what the board area shows of it.
    int visibleBoardHeight() const;
    // Lays the placed boxes out again for the board area's present height.
    void relayout();
    // Whether the TV should stay on its page: someone works on the board.
    bool pageTurnPaused() const;
    void noteActivity();
    // The hint of a box, made from the rows the last refresh read.
    QString hintOf(int row) const;
    // The row of the last refresh's copy a board item stands for; -1 for none.
    int shownRowOf(int index) const;
    // The client's row among those the last refresh read.
    std::optional<DetailView::Row> rowOf(const QString& cnpj) const;
    DetailView::Dates detailDates() const;

    PageServices* m_services;
    SoundPlayer* m_sound = nullptr;
    std::function<QDate()> m_today = [] {
        return QDate::currentDate();
    };
    std::function<QDateTime()> m_clock = [] {
        return QDateTime::currentDateTime();
    };
    RefreshSchedule m_schedule;
    // Where the last refresh read its clients: the replica and its delay, or the central server in its place.
    ReplicaStatus m_replica;
    Background* m_boxArea = nullptr;
    QScrollArea* m_scrollBox = nullptr;
    BoardView* m_view = nullptr;
    QWidget* m_groupInfo = nullptr;
    DetailView* m_detail = nullptr;
    LegendStrip* m_legend = nullptr;
    QWidget* m_statusBar = nullptr;
    QLabel* m_status0 = nullptr;
    QLabel* m_status1 = nullptr;
    ErrorLine* m_errorLine = nullptr; // the board's own line, over the status bar while it has something to say
    QString m_statusError;            // the error the recovery last put in the panel
    QButtonGroup* m_profile = nullptr;
    QMenu* m_popup = nullptr;

    // What the boxes on the board were made from.
    struct BoxSource {
        PackedRows rows;
        // Its columns and the evaluator that makes the hints.
        std::optional<BoardComputation> computation;
        ClientEvaluator::Inputs inputs;
        QBitArray waiting;
    };
    BoxSource m_shown;
    BoardCounters m_counters;
    BoardLayout m_layout;
    int m_layoutHeight = 0;
    // When the mouse last moved over the board or a key was pressed on the page.
    QDateTime m_lastActivity;
    QPoint m_lastPointer;
    bool m_refreshing = false;
    // The one refresh pipeline, also run without a window; the id of the page's last one.
    BoardRefresh* m_refresh = nullptr;
    int m_refreshId = 0;
    // The refresh whose boxes are being placed.
    struct Placing {
        std::shared_ptr<const BoardRefresh::Result> result;
        int next = 0;
        bool resultChanged = false;
        QList<QMetaObject::Connection> watches;
    };
    Placing m_placing;
    QShortcut* m_cancelKey = nullptr; // Esc, on while a refresh reads
    QFrame* m_searchPanel = nullptr;
    QLabel* m_searchCount = nullptr;
    QVector<int> m_matches;
    int m_matchCurrent = -1;
    int m_page = 0;
    bool m_layingOut = false;
    int m_fontProfile = -1; // the profile whose fonts the page has
};
