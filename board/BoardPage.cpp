#include "BoardPage.h"

#include "AccessGate.h"
#include "BoardBackground.h"
#include "BoardStatusBar.h"
#include "BoardView.h"
#include "BoxPlacer.h"
#include "CentralData.h"
#include "ClientActions.h"
#include "Dataset.h"
#include "Dialogs.h"
#include "ErrorLine.h"
#include "ErrorRecovery.h"
#include "LegendStrip.h"
#include "PageKit.h"
#include "PageServices.h"
#include "ReferenceDates.h"
#include "SelectedClient.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int kInfoWidth = 313;
constexpr int kInfoHeight = 657;
} // namespace

BoardPage::BoardPage(PageServices* services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("TabPosicao"));
    auto* pageLayout = new QVBoxLayout(this);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    m_boxArea = new BoardBackground(this);
    pageLayout->addWidget(m_boxArea);
    connect(m_boxArea, &BoardBackground::clicked, this,
            [this] { ErrorRecovery::guard(m_boxArea, [this] { acknowledgeAlert(); }); });
    connect(m_boxArea, &BoardBackground::resized, this,
            [this] { ErrorRecovery::guard(m_boxArea, [this] { fitToWidth(); }); });
    buildBoard();
    buildInfoColumn();

    m_statusBar = new BoardStatusBar(m_boxArea);
    // The board's own line for what went wrong: a banner over the status bar,
    // which takes its room from the boxes while it shows and never blocks a refresh.
    m_errorLine = new ErrorLine(m_boxArea);
    ErrorLine::attach(this, m_errorLine);
    connect(m_errorLine, &ErrorLine::changed, this, &BoardPage::layoutBottom);
    m_legend = new LegendStrip(m_boxArea);
    // Its rows change with its captions: the page lays itself out again.
    m_legend->installEventFilter(this);
    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("PopupMenu1"));

    buildParts();
    connectBoard();
    connectControls();
    // The settings file holds the database password: say so at start when
    // other accounts can read it.
    if (const QString warning = m_services->exposureWarning(); !warning.isEmpty())
        m_statusBar->showNote(warning);
    buildClientActions();
    buildRefresh();
}

BoardPage::~BoardPage() = default;

void BoardPage::buildBoard()
{
    titleBand = new TitleBand(m_boxArea);
    connect(titleBand, &TitleBand::roomNeeded, this, &BoardPage::layoutBottom);
    m_scrollBox = new QScrollArea(m_boxArea);
    m_scrollBox->setObjectName(QStringLiteral("ScrollBox1"));
    m_scrollBox->setWidgetResizable(false);
    // The columns break at the area's height: the board scrolls sideways only.
    m_scrollBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view = new BoardView;
    m_scrollBox->setWidget(m_view);
    m_view->installEventFilter(this);
    m_view->setHintSource([this](int row) { return m_shown.hintOf(row); });
}

void BoardPage::buildInfoColumn()
{
    m_groupInfo = new QFrame(m_boxArea);
    m_groupInfo->setObjectName(QStringLiteral("GroupInfo"));
    m_groupInfo->setAutoFillBackground(true);
    m_groupInfo->setPalette(PageKit::windowPalette());
    m_groupInfo->resize(kInfoWidth, kInfoHeight);
    auto* infoLayout = new QVBoxLayout(m_groupInfo);
    infoLayout->setContentsMargins(0, 0, 0, 4);
    infoLayout->setSpacing(2);
    m_detail = new DetailView(m_groupInfo);
    infoLayout->addWidget(m_detail);
    infoLayout->addStretch(1);
    controls = BoardControls::build(m_groupInfo, this);
    m_detail->clientMessage->installEventFilter(this);
    m_detail->accountantEmailEdit()->installEventFilter(this);
    m_detail->phoneEdit()->installEventFilter(this);
}

void BoardPage::buildParts()
{
    m_placer = new BoxPlacer(m_view, this);
    m_placer->setProfile([this] { return profileIndex(); });
    connect(m_placer, &BoxPlacer::placed, this, &BoardPage::finishPlacing);

    m_paging = new TvPaging(m_scrollBox, m_view, this);
    m_paging->setProfile([this] { return profileIndex(); });
    m_paging->setPageSeconds(m_services->pageSeconds());

    m_search = new BoardSearch(this, m_boxArea, m_view, &m_shown, m_services->selectedClient());
    connect(m_search, &BoardSearch::opening, this, &BoardPage::layoutBottom);
    connect(m_search, &BoardSearch::chosen, this, &BoardPage::clickBox);
    connect(m_search, &BoardSearch::matchShown, this, &BoardPage::bringIntoView);
    // Keys typed in the search are activity on the page too.
    m_search->box()->installEventFilter(this);
    m_paging->setHeldWhile([this] { return m_search->isOpen(); });

    m_alert = new BoardAlert(m_services->audio(), controls.soundBox, m_legend, m_services->data()->clientsQuery, this);
    titleBand->setFreshness([this] { return freshnessText(); });
}

void BoardPage::buildRefresh()
{
    m_cycle = new RefreshCycle(m_services->data(), this);
    connect(m_cycle, &RefreshCycle::started, this, [this] {
        // The panel keeps the last error; only a cancel's own word goes.
        if (statusPanel(1)->text() == cancelledText())
            statusPanel(1)->clear();
        showCancel(true);
    });
    connect(m_cycle, &RefreshCycle::computed, this, &BoardPage::showRefreshed);
    connect(m_cycle, &RefreshCycle::cancelled, this, [this] { statusPanel(1)->setText(cancelledText()); });
    connect(m_cycle, &RefreshCycle::failed, this, [this](int nextDelayMs) {
        m_errorLine->setRetryText(controls.autoRefreshBox->isChecked()
                                      ? tr("nova tentativa em %1 s").arg(nextDelayMs / 1000)
                                      : tr("atualize com F6"));
    });
    connect(m_cycle, &RefreshCycle::freshnessChanged, this, &BoardPage::showFreshness);
    connect(m_cycle, &RefreshCycle::ended, this, [this] {
        showCancel(false);
        emit refreshFinished();
    });
    // The error recovery switches the refresh back on after an error. A tick
    // that falls while a dialog is open runs once it has closed: no refresh
    // from inside a dialog's event loop.
    QTimer* timer = m_cycle->timer();
    ErrorRecovery::instance()->setRefreshTimer(timer);
    ErrorRecovery::connectAction(timer, &QTimer::timeout, this, [this, timer] {
        Dialogs::whenNoModal(this, QStringLiteral("Timer1"),
                             [this, timer] { ErrorRecovery::guard(timer, [this] { refreshOnTimer(); }); });
    });
    startRefreshTimer();
}

void BoardPage::connectBoard()
{
    connect(m_view, &BoardView::boxClicked, this,
            [this](int i) { ErrorRecovery::guard(m_view, [&] { clickBox(i); }); });
    connect(m_view, &BoardView::boxDoubleClicked, this,
            [this](int i) { ErrorRecovery::guard(m_view, [&] { openBox(i); }); });
    connect(m_view, &BoardView::boxMouseMove, this,
            [this](int i) { ErrorRecovery::guard(m_view, [&] { hoverBox(i); }); });
    connect(m_view, &BoardView::backgroundClicked, this,
            [this] { ErrorRecovery::guard(m_view, [&] { acknowledgeAlert(); }); });
    connect(m_view, &BoardView::boxContextMenu, this, [this](int i, const QPoint& at) {
        ErrorRecovery::guard(m_view, [&] {
            clickBox(i);
            if (!m_popup->actions().isEmpty())
                m_popup->popup(at);
        });
    });
    // A box reached by the keyboard comes into view.
    connect(m_view, &BoardView::focusedIndexChanged, this, &BoardPage::bringIntoView);
}

void BoardPage::bringIntoView(int index)
{
    if (index < 0 || index >= m_view->count())
        return;
    const QRect box = m_view->item(index).rect;
    m_scrollBox->ensureVisible(box.center().x(), box.center().y(), box.width() / 2 + 20, box.height() / 2 + 20);
}

void BoardPage::connectControls()
{
    ErrorRecovery::connectAction(controls.stopSoundAction, &QAction::triggered, this, [this] { stopSound(); });
    ErrorRecovery::connectAction(controls.refreshAction, &QAction::triggered, this, [this] { refreshBoard(); });
    ErrorRecovery::connectAction(controls.cancelRefreshButton, &QPushButton::clicked, this,
                                 [this] { cancelRefresh(); });
    ErrorRecovery::connectAction(controls.cancelKey, &QShortcut::activated, this, [this] { cancelRefresh(); });
    // The texts around the board follow the profile at once; the boxes at the next refresh.
    connect(controls.profile, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            layoutBottom();
    });
}

void BoardPage::buildClientActions()
{
    m_actions = new ClientActions(m_services, m_popup, this);
    m_actions->setContactBoxes(m_detail->accountantEmailEdit(), m_detail->phoneEdit());
    connect(m_detail, &DetailView::contactShown, m_actions, &ClientActions::contactShown);
    ErrorRecovery::connectAction(m_detail, &DetailView::saveEmailRequested, m_actions,
                                 [this] { m_actions->saveAccountantEmail(); });
    ErrorRecovery::connectAction(m_detail, &DetailView::savePhoneRequested, m_actions,
                                 [this] { m_actions->saveClientPhone(); });
    // "Criar Ticket de Atendimento": the ticket desk stores it; its errors are said here.
    ErrorRecovery::connectAction(m_detail, &DetailView::createTicketRequested, this, [this] {
        emit m_services->ticketRequested(this, m_detail->cnpj(), m_detail->nomeFantasia(),
                                         m_detail->clientMessage->toPlainText());
    });
}

void BoardPage::setClock(std::function<QDateTime()> clock)
{
    m_cycle->setClock(clock);
    m_paging->setClock(std::move(clock));
}

int BoardPage::profileIndex() const
{
    return controls.profile->checkedId() == BoardProfile::Tv ? BoardProfile::Tv : BoardProfile::Computer;
}

void BoardPage::setProfileIndex(int index)
{
    controls.profile->button(index == BoardProfile::Tv ? BoardProfile::Tv : BoardProfile::Computer)->setChecked(true);
}

bool BoardPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_legend && event->type() == QEvent::Resize) {
        layoutBottom();
        return false;
    }
    // The pointer moved by a person (not a box moved under a resting one), or a key typed.
    if (watched == m_view && event->type() == QEvent::MouseMove)
        m_paging->notePointer(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
    else if (event->type() == QEvent::KeyPress && watched != m_view)
        m_paging->noteActivity();
    // Typing a message for a ticket pauses the automatic refresh.
    if (watched == m_detail->clientMessage && event->type() == QEvent::FocusIn)
        controls.autoRefreshBox->setChecked(false);
    return QWidget::eventFilter(watched, event);
}

void BoardPage::applyProfileFonts()
{
    // Every text around the board takes the profile's size: on a TV, one
    // read from across the room.
    const BoardProfile& profile = BoardProfile::forIndex(profileIndex());
    if (m_fontProfile == profileIndex())
        return;
    m_fontProfile = profileIndex();
    m_boxArea->setFont(profile.pageFont);
    titleBand->setFont(profile.bandFont);
}

int BoardPage::placeInfoColumn(int width)
{
    // The info column runs down to the status bar, as wide as its lines need.
    const BoardProfile& profile = BoardProfile::forIndex(profileIndex());
    const int infoWidth = qMax(kInfoWidth, m_detail->neededWidth());
    m_groupInfo->setGeometry(width - profile.infoMargin - infoWidth, m_boxArea->y() + 3, infoWidth,
                             qMax(kInfoHeight / 2, m_statusBar->y() - 3 - (m_boxArea->y() + 3)));
    return qMax(100, m_groupInfo->x() - 2);
}

int BoardPage::placeErrorLine(int boardWidth)
{
    // The error banner under the boxes, as wide as the board: the info
    // column keeps all of its controls in view.
    int boardBottom = m_statusBar->y();
    if (m_errorLine->hasError()) {
        const int lineHeight = m_errorLine->heightForWidth(boardWidth) > 0 ? m_errorLine->heightForWidth(boardWidth)
                                                                           : m_errorLine->sizeHint().height();
        boardBottom -= lineHeight;
        m_errorLine->setGeometry(0, boardBottom, boardWidth, lineHeight);
        m_errorLine->raise();
    }
    return boardBottom;
}

void BoardPage::layoutBottom()
{
    if (m_layingOut)
        return;
    m_layingOut = true;
    auto done = qScopeGuard([this] { m_layingOut = false; });
    applyProfileFonts();
    const int w = m_boxArea->width();
    const int h = m_boxArea->height();
    const bool tv = profileIndex() == BoardProfile::Tv;
    m_legend->arrange(w);
    m_legend->setGeometry(0, h - m_legend->height(), w, m_legend->height());
    const int statusHeight = m_statusBar->fontMetrics().height() + 6;
    m_statusBar->setGeometry(0, m_legend->y() - statusHeight, w, statusHeight);
    m_statusBar->fitTo(w, tv);
    // The band runs above the board, up to the info column, in its
    // profile's font: on a TV the time of the last refresh is read from
    // across the room.
    const int boardWidth = placeInfoColumn(w);
    const int boardBottom = placeErrorLine(boardWidth);
    const int bandHeight = titleBand->heightFor(boardWidth);
    titleBand->setGeometry(0, 0, boardWidth, bandHeight);
    // A TV shows whole columns only: the board ends after the last one that
    // fits, and a page turns to the next ones, never half a box at the edge.
    int scrollWidth = boardWidth;
    if (const BoardProfile& profile = BoardProfile::forIndex(profileIndex()); tv && profile.columnStep > 0) {
        const int frame = 2 * m_scrollBox->frameWidth();
        const int columns = qMax(1, (boardWidth - frame - 1) / profile.columnStep);
        scrollWidth = qMin(boardWidth, frame + columns * profile.columnStep + 1);
    }
    m_scrollBox->setGeometry(0, bandHeight + 1, scrollWidth, qMax(50, boardBottom - bandHeight - 1));
    // A TV turns its pages by itself: no scroll bar takes room from the boxes.
    m_scrollBox->setHorizontalScrollBarPolicy(tv ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    if (visibleBoardHeight() != m_placer->height())
        relayout();
    QFrame* search = m_search->panel();
    search->adjustSize();
    search->move(qMax(0, m_scrollBox->x() + m_scrollBox->width() - search->width() - 24), m_scrollBox->y() + 4);
}

void BoardPage::fitToWidth()
{
    setProfileIndex(BoardProfile::forWidth(m_boxArea->width()));
    // The info column's place and size follow the profile: layoutBottom.
    layoutBottom();
    m_paging->update();
}

void BoardPage::refreshBoard()
{
    m_cycle->start([this] {
        const qint64 minimumVersion = controls.askMinimumVersion();
        m_cycle->timer()->stop();
        emit m_services->pageRequested(this);
        m_services->gate().check();
        return controls.refreshOptions(minimumVersion, m_services->referenceDates(), m_today());
    });
}

void BoardPage::showCancel(bool on)
{
    controls.cancelRefreshButton->setVisible(on);
    controls.cancelKey->setEnabled(on);
}

void BoardPage::showFreshness()
{
    const bool stale = m_cycle->schedule().isStale();
    titleBand->setStale(stale);
    m_legend->setStale(stale ? m_cycle->schedule().staleText() : QString());
}

QString BoardPage::freshnessText() const
{
    QString text = m_cycle->statusText(controls.autoRefreshBox->isChecked());
    if (const Paging now = paging(); now.pages > 1)
        text += tr(" - página %1 de %2").arg(now.current + 1).arg(now.pages);
    return text;
}

void BoardPage::showRefreshed(const std::shared_ptr<const BoardRefresh::Result>& refreshed)
{
    Dataset* clients = m_services->data()->clientsQuery;
    clients->setSql(refreshed->sql);
    clients->adoptResult(ResultSet(refreshed->clients));
    titleBand->setTitle(kTitlePrefix + QString::number(clients->recordCount()));
    emit titleChanged(titleBand->title());
    const BoardComputation::Output& computed = refreshed->computed;
    m_alert->counters().startRefresh();
    m_alert->counters().setCounts(computed.counters);

    m_search->forgetMatches();
    // From here on the board reads its own copy of the rows: while the boxes
    // are placed, anything may close the result set (a reconnect) or change
    // its rows. The copy also makes the hints, with the fiscal release as read.
    m_shown = ShownClients(computed.rows, *refreshed->computation, refreshed->inputs, computed.waiting);
    m_resultChanged = false;
    const auto changed = [this] {
        m_resultChanged = true;
    };
    m_resultWatches = {
        connect(clients, &Dataset::aboutToClose, this, changed),
        connect(clients, &Dataset::rowAboutToBeAppended, this, changed),
        connect(clients, &Dataset::rowAboutToBeRemoved, this, changed),
    };
    m_placer->start(refreshed, visibleBoardHeight());
}

void BoardPage::finishPlacing(const std::shared_ptr<const BoardRefresh::Result>& placed)
{
    for (const QMetaObject::Connection& watch : std::as_const(m_resultWatches))
        disconnect(watch);
    m_resultWatches.clear();
    // The result set learns the renewed release only if it still holds the
    // rows the board read; the database has learnt it already.
    const BoardComputation::Output& computed = placed->computed;
    const int rows = computed.rows.rowCount();
    Dataset* clients = m_services->data()->clientsQuery;
    if (!m_resultChanged) {
        for (const int r : computed.releasedRows)
            clients->setLocalValueSilently(r, placed->computation->columns().release, computed.release);
        clients->rowsChanged();
        if (rows > 0)
            clients->moveTo(rows - 1);
    }
    if (m_placer->height() != visibleBoardHeight())
        relayout();
    // An error that the panel still shows is over once the board is live again.
    m_statusBar->clearError();
    m_errorLine->clear();
    m_cycle->succeeded();
    // The panel's client with its new values, or word that it is gone.
    m_detail->renew(m_shown.recordOf(m_detail->cnpj()), detailDates());
    m_search->findAgain();
    m_paging->update();
    m_cycle->end();
}

int BoardPage::visibleBoardHeight() const
{
    int height = m_scrollBox->height() - 2 * m_scrollBox->frameWidth();
    // On a desk's screen a wide board shows its scroll bar below the boxes.
    if (m_scrollBox->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        height -= m_scrollBox->horizontalScrollBar()->sizeHint().height();
    return height;
}

int BoardPage::shownRowOf(int index) const
{
    const int row = index >= 0 && index < m_view->count() ? m_view->item(index).row : -1;
    return m_shown.hasRow(row) ? row : -1;
}

void BoardPage::selectClient(int index)
{
    // The client is the row the box was made from, with its values as the board read them.
    const int row = shownRowOf(index);
    m_services->selectedClient()->select(m_shown.cnpj(row), m_shown.nomeFantasia(row));
    m_statusBar->showClient(selectedCnpj(), selectedNomeFantasia());
}

void BoardPage::hoverBox(int index)
{
    if (m_view->hasFocus() && m_view->focusedIndex() == index)
        selectClient(index);
}

void BoardPage::openBox(int index)
{
    selectClient(index);
    if (const int row = shownRowOf(index); row >= 0)
        m_detail->fill(m_shown.record(row), detailDates());
}

DetailView::Dates BoardPage::detailDates() const
{
    const ReferenceDates* dates = m_services->referenceDates();
    return {dates->movement(), dates->balance(), m_today()};
}

void BoardPage::refreshOnTimer()
{
    m_cycle->noteTick();
    if (controls.autoRefreshBox->isChecked() && PageKit::isCurrentPage(this))
        controls.refreshButton->click();
}
