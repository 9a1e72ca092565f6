#include "BoardPage.h"

#include "AccessGate.h"
#include "AppConfig.h"
#include "BoardComputation.h"
#include "BoardView.h"
#include "CentralData.h"
#include "ClientEvaluator.h"
#include "ClientSearch.h"
#include "Dataset.h"
#include "DbError.h"
#include "DetailView.h"
#include "Dialogs.h"
#include "ErrorLine.h"
#include "ErrorRecovery.h"
#include "LegendStrip.h"
#include "PageKit.h"
#include "PageServices.h"
#include "PlainText.h"
#include "ReferenceDates.h"
#include "SelectedClient.h"
#include "SoundPlayer.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int kInfoWidth = 313;
constexpr int kInfoHeight = 657;
// How long a TV stays on its page after the mouse moved over the board or a key was typed there.
constexpr int kActivityPauseMs = 30000;
// How long the placing of boxes works before it lets window events run.
constexpr int kEventSliceMs = 20;
} // namespace

namespace {
// The window's own colours, for the parts of the page that stand on them
// rather than on the page's blue (its text would not read there).
QPalette ordinaryPalette()
{
    QPalette palette;
    const QPalette application = QApplication::palette();
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::WindowText, QPalette::Base, QPalette::Text,
                                           QPalette::Button, QPalette::ButtonText})
        palette.setColor(role, application.color(role));
    return palette;
}
} // namespace

// The page's background panel: its clicks acknowledge the alert and its size
// drives the column break and the display profile.
class BoardPage::Background : public QFrame {
public:
    explicit Background(BoardPage* page)
        : QFrame(page)
        , m_page(page)
    {
        setObjectName(QStringLiteral("Panel1"));
        setAutoFillBackground(true);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, kBackground);
        setPalette(palette);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            ErrorRecovery::guard(this, [this] { m_page->acknowledgeAlert(); });
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QFrame::resizeEvent(event);
        ErrorRecovery::guard(this, [this] { m_page->fitToWidth(); });
    }

private:
    BoardPage* m_page;
};

BoardPage::BoardPage(PageServices* services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("TabPosicao"));
    auto* pageLayout = new QVBoxLayout(this);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    m_boxArea = new Background(this);
    pageLayout->addWidget(m_boxArea);

    titleBand = new QLabel(tr("Brisalto Software - Sistema Auxiliar de Suporte"), m_boxArea);
    titleBand->setObjectName(QStringLiteral("lbltopo1"));
    titleBand->setAlignment(Qt::AlignCenter);
    // A line longer than the band wraps (the band grows): it never shrinks.
    titleBand->setWordWrap(true);
    titleBand->setFont(BoardProfile::forIndex(BoardProfile::Computer).bandFont);
    QPalette white = titleBand->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    titleBand->setPalette(white);

    m_scrollBox = new QScrollArea(m_boxArea);
    m_scrollBox->setObjectName(QStringLiteral("ScrollBox1"));
    m_scrollBox->setWidgetResizable(false);
    // The columns break at the area's height: the board scrolls sideways only.
    m_scrollBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view = new BoardView;
    m_scrollBox->setWidget(m_view);

    m_groupInfo = new QFrame(m_boxArea);
    m_groupInfo->setObjectName(QStringLiteral("GroupInfo"));
    m_groupInfo->setAutoFillBackground(true);
    m_groupInfo->setPalette(ordinaryPalette());
    m_groupInfo->resize(kInfoWidth, kInfoHeight);
    auto* infoLayout = new QVBoxLayout(m_groupInfo);
    infoLayout->setContentsMargins(0, 0, 0, 4);
    infoLayout->setSpacing(2);
    m_detail = new DetailView(m_groupInfo);
    infoLayout->addWidget(m_detail);
    infoLayout->addStretch(1);
    buildControls(m_groupInfo);

    m_statusBar = new QFrame(m_boxArea);
    m_statusBar->setObjectName(QStringLiteral("StatusBar1"));
    m_statusBar->setAutoFillBackground(true);
    m_statusBar->setPalette(ordinaryPalette());
    auto* statusLayout = new QHBoxLayout(m_statusBar);
    statusLayout->setContentsMargins(2, 0, 2, 0);
    // Both panels show client data and error texts from the database: never as markup.
    m_status0 = new QLabel(m_statusBar);
    m_status0->setObjectName(QStringLiteral("StatusBar1Panel0"));
    m_status0->setTextFormat(Qt::PlainText);
    m_status0->setFixedWidth(600);
    m_status1 = new QLabel(m_statusBar);
    m_status1->setObjectName(QStringLiteral("StatusBar1Panel1"));
    m_status1->setTextFormat(Qt::PlainText);
    m_status1->setMinimumWidth(50);
    statusLayout->addWidget(m_status0);
    statusLayout->addWidget(m_status1, 1);
    // Errors that reach the recovery show here; the panel is narrow, so the
    // whole text is in its tooltip as well.
    connect(ErrorRecovery::instance(), &ErrorRecovery::reported, m_status1, [this](const QString& text) {
        m_status1->setText(text);
        m_status1->setToolTip(PlainText::toolTip(text));
        m_statusError = text;
    });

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
    connect(m_view, &BoardView::focusedIndexChanged, this, [this](int index) {
        if (index < 0 || index >= m_view->count())
            return;
        const QRect box = m_view->item(index).rect;
        m_scrollBox->ensureVisible(box.center().x(), box.center().y(), box.width() / 2 + 20, box.height() / 2 + 20);
    });
    m_detail->clientMessage->installEventFilter(this);
    m_view->installEventFilter(this);
    m_detail->editemailcontador()->installEventFilter(this);
    m_detail->EditTelefone()->installEventFilter(this);
    m_view->setHintSource([this](int row) { return hintOf(row); });
    buildSearch();

    m_refresh = new BoardRefresh(m_services->data(), this);
    connect(m_refresh, &BoardRefresh::computed, this, [this](const std::shared_ptr<const BoardRefresh::Result>& r) {
        ErrorRecovery::guard(m_view, [&] { refreshComputed(r); });
    });
    connect(m_refresh, &BoardRefresh::finished, this, [this](const BoardRefresh::Outcome& outcome) {
        ErrorRecovery::guard(m_view, [&] { refreshFinished(outcome); });
    });

    TimerPagina = new QTimer(this);
    TimerPagina->setObjectName(QStringLiteral("TimerPagina"));
    TimerPagina->setInterval(AppConfig::kDefaultPageSeconds * 1000);
    ErrorRecovery::connectAction(TimerPagina, &QTimer::timeout, this, [this] { turnPage(); });
}

void BoardPage::buildSearch()
{
    m_searchPanel = new QFrame(m_boxArea);
    m_searchPanel->setObjectName(QStringLiteral("PanelBusca"));
    m_searchPanel->setFrameShape(QFrame::StyledPanel);
    m_searchPanel->setAutoFillBackground(true);
    m_searchPanel->setPalette(ordinaryPalette());
    auto* layout = new QHBoxLayout(m_searchPanel);
    layout->setContentsMargins(6, 4, 6, 4);
    auto* caption = new QLabel(tr("Localizar cliente:"), m_searchPanel);
    editBuscaCliente = new QLineEdit(m_searchPanel);
    editBuscaCliente->setObjectName(QStringLiteral("editBuscaCliente"));
    editBuscaCliente->setPlaceholderText(tr("nome fantasia, razão social ou CNPJ"));
    editBuscaCliente->setMinimumWidth(260);
    caption->setBuddy(editBuscaCliente);
    m_searchCount = new QLabel(m_searchPanel);
    m_searchCount->setObjectName(QStringLiteral("lblBuscaResultado"));
    m_searchCount->setTextFormat(Qt::PlainText);
    m_searchCount->setMinimumWidth(150);
    layout->addWidget(caption);
    layout->addWidget(editBuscaCliente);
    layout->addWidget(m_searchCount);
    m_searchPanel->hide();
    editBuscaCliente->installEventFilter(this);
    connect(editBuscaCliente, &QLineEdit::textChanged, this,
            [this](const QString& typed) { ErrorRecovery::guard(editBuscaCliente, [&] { findMatches(typed); }); });
    // Enter selects the match in view; the next Enter goes on to the next match.
    ErrorRecovery::connectAction(editBuscaCliente, &QLineEdit::returnPressed, this, [this] {
        if (m_matches.isEmpty())
            return;
        if (m_view->currentMark() == currentMatch() && m_services->selectedClient()->cnpj() == matchCnpj())
            m_matchCurrent = (m_matchCurrent + 1) % m_matches.size();
        showMatch(true);
    });
    // Anywhere in the window while the board is in front.
    auto* find = new QShortcut(QKeySequence::Find, this);
    find->setContext(Qt::WindowShortcut);
    ErrorRecovery::connectAction(find, &QShortcut::activated, this, [this] { openSearch(); });
}

void BoardPage::openSearch()
{
    layoutBottom();
    m_searchPanel->show();
    m_searchPanel->raise();
    editBuscaCliente->setFocus(Qt::ShortcutFocusReason);
    editBuscaCliente->selectAll();
    findMatches(editBuscaCliente->text());
}

void BoardPage::closeSearch()
{
    m_searchPanel->hide();
    m_matches.clear();
    m_matchCurrent = -1;
    m_view->setMarked({}, -1);
    m_view->setFocus(Qt::OtherFocusReason);
}

void BoardPage::findMatches(const QString& typed)
{
    m_matches.clear();
    m_matchCurrent = -1;
    const ClientSearch search(typed);
    if (!search.isEmpty() && m_shown.computation) {
        const BoardComputation::Columns& columns = m_shown.computation->columns();
        for (int i = 0; i < m_view->count(); ++i) {
            const BoardView::Item& item = m_view->item(i);
            if (item.header || item.row < 0 || item.row >= m_shown.rows.rowCount())
                continue;
            const bool found =
                search.matches(m_shown.rows.text(item.row, columns.nomeFantasia)) ||
                (columns.razaoSocial >= 0 && search.matches(m_shown.rows.text(item.row, columns.razaoSocial))) ||
                search.matches(m_shown.rows.text(item.row, columns.cnpj));
            if (found)
                m_matches << i;
        }
    }
    if (!m_matches.isEmpty())
        m_matchCurrent = 0;
    if (search.isEmpty())
        m_searchCount->clear();
    else if (m_matches.isEmpty())
        m_searchCount->setText(tr("Nenhum cliente encontrado"));
    else
        m_searchCount->setText(tr("%n cliente(s) encontrado(s)", nullptr, static_cast<int>(m_matches.size())));
    showMatch(false);
}

QString BoardPage::matchCnpj() const
{
    const int index = currentMatch();
    if (index < 0 || !m_shown.computation)
        return {};
    return m_shown.rows.text(m_view->item(index).row, m_shown.computation->columns().cnpj);
}

void BoardPage::showMatch(bool select)
{
    const int index = currentMatch();
    m_view->setMarked(m_matches, index);
    if (index < 0)
        return;
    const QRect box = m_view->item(index).rect;
    m_scrollBox->ensureVisible(box.center().x(), box.center().y(), box.width() / 2 + 20, box.height() / 2 + 20);
    if (select) {
        m_view->setFocusedIndex(index);
        clickBox(index);
    }
}

BoardPage::Paging BoardPage::paging() const
{
    Paging paging;
    const BoardProfile& profile = BoardProfile::forIndex(profileIndex());
    const int screen = m_scrollBox->viewport()->width();
    const int board = m_view->sizeHint().width();
    // A TV's view begins just before the first column (showPage).
    if (profileIndex() != BoardProfile::Tv || board - (profile.firstLeft - 1) <= screen || profile.columnStep <= 0)
        return paging;
    paging.columnsPerPage = qMax(1, (screen - 1) / profile.columnStep);
    const int columns = (board - profile.firstLeft + profile.columnStep - 1) / profile.columnStep;
    paging.pages = qMax(1, (columns + paging.columnsPerPage - 1) / paging.columnsPerPage);
    paging.current = qMin(m_page, paging.pages - 1);
    return paging;
}

void BoardPage::setPageSeconds(int seconds)
{
    TimerPagina->setInterval(qMax(1, seconds) * 1000);
}

void BoardPage::updatePaging()
{
    const Paging now = paging();
    if (now.pages > 1) {
        if (!TimerPagina->isActive())
            TimerPagina->start();
        showPage(now.current);
    } else {
        TimerPagina->stop();
        m_page = 0;
        // One page on a TV: it too begins just before its first column.
        if (profileIndex() == BoardProfile::Tv)
            m_scrollBox->horizontalScrollBar()->setValue(BoardProfile::forIndex(BoardProfile::Tv).firstLeft - 1);
    }
}

bool BoardPage::pageTurnPaused() const
{
    // While someone looks for a client, the wall stays where the search took it.
    if (m_searchPanel->isVisible())
        return true;
    // A menu or a dialog acts on a client of this page.
    if (QApplication::activePopupWidget() || QApplication::activeModalWidget() || Dialogs::isModalOpen())
        return true;
    // Someone points at the boxes or types into the info column.
    return m_lastActivity.isValid() && m_lastActivity.msecsTo(m_clock()) < kActivityPauseMs;
}

void BoardPage::noteActivity()
{
    m_lastActivity = m_clock();
}

void BoardPage::turnPage()
{
    if (pageTurnPaused())
        return;
    const Paging now = paging();
    if (now.pages <= 1) {
        updatePaging();
        return;
    }
    showPage((now.current + 1) % now.pages);
}

void BoardPage::showPage(int page)
{
    m_page = page;
    const Paging now = paging();
    // Every page, the first too, begins just before its first column: the
    // view is as wide as whole columns, so none of the columns before or
    // after the page shows; the last one has the room to do so too.
    const auto pageLeft = [&](int index) {
        const BoardProfile& profile = BoardProfile::forIndex(profileIndex());
        return profile.firstLeft - 1 + index * now.columnsPerPage * profile.columnStep;
    };
    const int needed = pageLeft(now.pages - 1) + m_scrollBox->viewport()->width();
    if (m_view->width() < needed)
        m_view->resize(needed, m_view->height());
    m_scrollBox->horizontalScrollBar()->setValue(pageLeft(page));
}

BoardPage::~BoardPage() = default;

void BoardPage::buildControls(QWidget* column)
{
    auto* layout = static_cast<QVBoxLayout*>(column->layout());

    btnpararsom = PageKit::button(column, "btnpararsom", tr("Parar Som [F5]"));
    // "Parar Som" and the order side by side: the column keeps its height for the client's lines.
    auto* soundAndOrder = new QHBoxLayout;
    soundAndOrder->addWidget(btnpararsom);
    layout->addLayout(soundAndOrder);
    stopSoundAction = PageKit::buttonAction(btnpararsom, "actionPararSom");
    ErrorRecovery::connectAction(stopSoundAction, &QAction::triggered, this, [this] { stopSound(); });

    comboordem = new QComboBox(column);
    comboordem->setObjectName(QStringLiteral("comboordem"));
    comboordem->addItems({tr("Estado, Cidade, Razão Social"), tr("Estado, Cidade, Nome Fantasia")});
    comboordem->setCurrentIndex(1);
    soundAndOrder->addWidget(comboordem, 1);

    auto* panel8 = new QFrame(column);
    panel8->setObjectName(QStringLiteral("Panel8"));
    panel8->setAutoFillBackground(true);
    QPalette white = panel8->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    panel8->setPalette(white);
    auto* checks = new QGridLayout(panel8);
    checks->setContentsMargins(4, 2, 4, 2);
    CheckAuto = PageKit::checkBox(panel8, "CheckAuto", tr("Atlz Auto (2 Min)"));
    CheckSom = PageKit::checkBox(panel8, "CheckSom", tr("Som"));
    Checknfenfce = PageKit::checkBox(panel8, "Checknfenfce", tr("Somente NFE/NFCE"));
    CheckUltAcesso = PageKit::checkBox(panel8, "CheckUltAcesso", tr("Verificação de Versao e Ult. Acesso"));
    checks->addWidget(CheckAuto, 0, 0);
    checks->addWidget(CheckSom, 0, 1);
    checks->addWidget(Checknfenfce, 1, 0, 1, 2);
    checks->addWidget(CheckUltAcesso, 2, 0, 1, 2);
    layout->addWidget(panel8);

    BtnAtualizar = PageKit::button(column, "BtnAtualizar", tr("&Atualizar Tela [F6]"));
    // Bold only: its size follows the page's profile.
    QFont bold;
    bold.setBold(true);
    BtnAtualizar->setFont(bold);
    layout->addWidget(BtnAtualizar);
    refreshAction = PageKit::buttonAction(BtnAtualizar, "actionAtualizar");
    ErrorRecovery::connectAction(refreshAction, &QAction::triggered, this, [this] { refreshBoard(); });
    // Shown while a refresh reads: it stops the reading on the server (Esc does too).
    btnCancelarAtualizacao = PageKit::button(column, "btnCancelarAtualizacao", tr("Cancelar"));
    btnCancelarAtualizacao->hide();
    layout->addWidget(btnCancelarAtualizacao);
    ErrorRecovery::connectAction(btnCancelarAtualizacao, &QPushButton::clicked, this, [this] { cancelRefresh(); });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    escape->setEnabled(false);
    ErrorRecovery::connectAction(escape, &QShortcut::activated, this, [this] { cancelRefresh(); });
    m_cancelKey = escape;

    auto* radio = new QGroupBox(tr("Exibindo em:"), column);
    radio->setObjectName(QStringLiteral("RadioGroupPerfil"));
    auto* radioLayout = new QHBoxLayout(radio);
    m_profile = new QButtonGroup(radio);
    auto* computer = new QRadioButton(tr("Computador Comum"), radio);
    auto* tv = new QRadioButton(tr("TV"), radio);
    m_profile->addButton(computer, BoardProfile::Computer);
    m_profile->addButton(tv, BoardProfile::Tv);
    computer->setChecked(true);
    radioLayout->addWidget(computer);
    radioLayout->addWidget(tv);
    layout->addWidget(radio);
    // The texts around the board follow the profile at once; the boxes at the next refresh.
    connect(m_profile, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            layoutBottom();
    });
}

QWidget* BoardPage::boxArea() const
{
    return m_boxArea;
}

QLabel* BoardPage::statusPanel(int index) const
{
    return index == 0 ? m_status0 : m_status1;
}

int BoardPage::profileIndex() const
{
    return m_profile->checkedId() == BoardProfile::Tv ? BoardProfile::Tv : BoardProfile::Computer;
}

void BoardPage::setProfileIndex(int index)
{
    m_profile->button(index == BoardProfile::Tv ? BoardProfile::Tv : BoardProfile::Computer)->setChecked(true);
}

bool BoardPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_legend && event->type() == QEvent::Resize) {
        layoutBottom();
        return false;
    }
    // The pointer moved by a person (not a box moved under a resting one), or a key typed.
    if (watched == m_view && event->type() == QEvent::MouseMove) {
        const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        if (at != m_lastPointer) {
            m_lastPointer = at;
            noteActivity();
        }
    } else if (event->type() == QEvent::KeyPress && watched != m_view) {
        noteActivity();
    }
    // Typing a message for a ticket pauses the automatic refresh.
    if (watched == m_detail->clientMessage && event->type() == QEvent::FocusIn)
        CheckAuto->setChecked(false);
    // Enter selects the next match: the Enter the error recovery sends after
    // an error (a refresh that failed on a wall) is not the user's.
    if (watched == editBuscaCliente && event->type() == QEvent::KeyPress && !event->spontaneous()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;
    }
    // Esc in the search box closes it, ahead of the refresh's own Esc.
    if (watched == editBuscaCliente &&
        (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        event->accept();
        if (event->type() == QEvent::KeyPress)
            closeSearch();
        return true;
    }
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

int BoardPage::bannerHeight(int width) const
{
    // Two lines at least, so that the band holds still while the clock's
    // line changes length; more where the line needs them.
    const QFontMetrics metrics(titleBand->font());
    const QRect needed = metrics.boundingRect(QRect(0, 0, qMax(1, width - 8), 100000),
                                              Qt::AlignCenter | Qt::TextWordWrap, titleBand->text());
    return qMax(2 * metrics.lineSpacing(), needed.height()) + 4;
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
    m_legend->arrange(w);
    m_legend->setGeometry(0, h - m_legend->height(), w, m_legend->height());
    const int statusHeight = m_statusBar->fontMetrics().height() + 6;
    m_statusBar->setGeometry(0, m_legend->y() - statusHeight, w, statusHeight);
    // The selected client's line holds a CNPJ and a name; the rest is the error's.
    m_status0->setFixedWidth(profileIndex() == BoardProfile::Tv ? w * 2 / 5 : 600);
    // The info column runs down to the status bar, as wide as its lines need.
    const BoardProfile& profile = BoardProfile::forIndex(profileIndex());
    const int infoWidth = qMax(kInfoWidth, m_detail->neededWidth());
    m_groupInfo->setGeometry(w - profile.infoMargin - infoWidth, m_boxArea->y() + 3, infoWidth,
                             qMax(kInfoHeight / 2, m_statusBar->y() - 3 - (m_boxArea->y() + 3)));
    // The band runs above the board, up to the info column, in its
    // profile's font: on a TV the time of the last refresh is read from
    // across the room.
    const int boardWidth = qMax(100, m_groupInfo->x() - 2);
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
    const int bandHeight = bannerHeight(boardWidth);
    titleBand->setGeometry(0, 0, boardWidth, bandHeight);
    // A TV shows whole columns only: the board ends after the last one that
    // fits, and a page turns to the next ones, never half a box at the edge.
    int scrollWidth = boardWidth;
    if (const BoardProfile& profile = BoardProfile::forIndex(profileIndex());
        profileIndex() == BoardProfile::Tv && profile.columnStep > 0) {
        const int frame = 2 * m_scrollBox->frameWidth();
        const int columns = qMax(1, (boardWidth - frame - 1) / profile.columnStep);
        scrollWidth = qMin(boardWidth, frame + columns * profile.columnStep + 1);
    }
    m_scrollBox->setGeometry(0, bandHeight + 1, scrollWidth, qMax(50, boardBottom - bandHeight - 1));
    // A TV turns its pages by itself: no scroll bar takes room from the boxes.
    m_scrollBox->setHorizontalScrollBarPolicy(profileIndex() == BoardProfile::Tv ? Qt::ScrollBarAlwaysOff
                                                                                 : Qt::ScrollBarAsNeeded);
    if (visibleBoardHeight() != m_layoutHeight)
        relayout();
    if (m_searchPanel) {
        m_searchPanel->adjustSize();
        m_searchPanel->move(qMax(0, m_scrollBox->x() + m_scrollBox->width() - m_searchPanel->width() - 24),
                            m_scrollBox->y() + 4);
    }
}

void BoardPage::setBannerText(const QString& text)
{
    titleBand->setText(text);
    fitBanner();
}

void BoardPage::fitBanner()
{
    // The font stays; a line that needs more lines than the band has makes it taller.
    if (bannerHeight(titleBand->width()) != titleBand->height())
        layoutBottom();
}

void BoardPage::fitToWidth()
{
    setProfileIndex(BoardProfile::forWidth(m_boxArea->width()));
    // The info column's place and size follow the profile: layoutBottom.
    layoutBottom();
    updatePaging();
}

qint64 BoardPage::askMinimumVersion()
{
    qint64 minimum = ClientEvaluator::kDefaultMinimumVersion;
    if (!CheckUltAcesso->isChecked())
        return minimum;
    QString text = QString::number(ClientEvaluator::kDefaultMinimumVersion);
    Dialogs::inputQuery(tr("Digite a Versão Mínima"), tr("Digite"), text);
    if (!text.isEmpty()) {
        bool ok = false;
        minimum = text.trimmed().toLongLong(&ok);
        if (!ok)
            throw std::runtime_error(tr("'%1' não é um valor inteiro válido").arg(text).toStdString());
    }
    return minimum;
}

void BoardPage::refreshBoard()
{
    // A refresh asked for while one runs (a timer tick, a key) is skipped, not queued.
    if (m_refreshing || m_refresh->isReading())
        return;
    m_refreshing = true;
    auto notRunning = qScopeGuard([this] { m_refreshing = false; });
    const qint64 minimumVersion = askMinimumVersion();
    m_services->refreshTimer()->stop();
    emit showRequested(this);
    m_services->gate().check();

    BoardRefresh::Options options;
    options.nfeOnly = Checknfenfce->isChecked();
    options.byCompanyName = comboordem->currentIndex() == 0;
    options.inputs.movementReference = m_services->referenceDates()->movement();
    options.inputs.balanceReference = m_services->referenceDates()->balance();
    options.inputs.versionCheck = CheckUltAcesso->isChecked();
    options.inputs.minimumVersion = minimumVersion;
    options.today = m_today();

    // The panel keeps the last error; only a cancel's own word goes.
    if (m_status1->text() == cancelledText())
        m_status1->clear();
    btnCancelarAtualizacao->show();
    m_cancelKey->setEnabled(true);
    m_refreshId = m_refresh->start(options);
    notRunning.dismiss();
}

void BoardPage::refreshComputed(const std::shared_ptr<const BoardRefresh::Result>& result)
{
    if (result->id != m_refreshId)
        return;
    showRefreshed(result);
}

void BoardPage::refreshFinished(const BoardRefresh::Outcome& outcome)
{
    // A refresh whose boxes are placed reports only its writing's failure.
    if (outcome.id != m_refreshId || !m_refreshing || m_placing.result) {
        if (!outcome.ok && !outcome.cancelled)
            throw DbError(outcome.error, outcome.errorCode);
        return;
    }
    auto unlock = qScopeGuard([this] { endRefresh(); });
    if (outcome.cancelled) {
        m_status1->setText(cancelledText());
        return;
    }
    noteFailure();
    throw DbError(outcome.error, outcome.errorCode);
}

void BoardPage::endRefresh()
{
    btnCancelarAtualizacao->hide();
    m_cancelKey->setEnabled(false);
    m_refreshing = false;
    armRefreshTimer(m_schedule.nextDelayMs());
    emit refreshFinished();
}

void BoardPage::startRefreshTimer()
{
    armRefreshTimer(RefreshSchedule::firstDelayMs(RefreshSchedule::kIntervalMs, *QRandomGenerator::global()));
}

void BoardPage::armRefreshTimer(int delayMs)
{
    QTimer* timer = m_services->refreshTimer();
    if (!timer)
        return;
    timer->setInterval(delayMs);
    timer->start();
    m_schedule.armed(m_clock(), delayMs);
}

void BoardPage::noteFailure()
{
    m_schedule.failed(m_clock());
    showFreshness();
    // The timer is armed for the retry once the refresh has ended (and the
    // error recovery switches it back on): the automatic refresh is what counts.
    const bool retries = CheckAuto->isChecked() && m_services->refreshTimer();
    m_errorLine->setRetryText(retries ? tr("nova tentativa em %1 s").arg(m_schedule.nextDelayMs() / 1000)
                                      : tr("atualize com F6"));
}

void BoardPage::noteSuccess()
{
    // An error that the panel still shows is over once the board is live again.
    if (!m_statusError.isEmpty() && m_status1->text() == m_statusError) {
        m_status1->clear();
        m_status1->setToolTip(QString());
    }
    m_statusError.clear();
    m_errorLine->clear();
    m_schedule.succeeded(m_clock());
    showFreshness();
}

void BoardPage::showFreshness()
{
    const bool stale = m_schedule.isStale();
    titleBand->setAutoFillBackground(stale);
    QPalette band = titleBand->palette();
    band.setColor(QPalette::Window, LegendStrip::kStaleBackground);
    titleBand->setPalette(band);
    m_legend->setStale(stale ? m_schedule.staleText() : QString());
}

QString BoardPage::freshnessText() const
{
    const QTimer* timer = m_services->refreshTimer();
    const bool automatic = CheckAuto->isChecked() && timer && timer->isActive();
    QString text = m_schedule.statusText(m_clock(), automatic, m_refreshing, m_replica.delayNote());
    if (const QString fallback = m_replica.fallbackNote(); !fallback.isEmpty())
        text += QStringLiteral(" - ") + fallback;
    if (const Paging now = paging(); now.pages > 1)
        text += tr(" - página %1 de %2").arg(now.current + 1).arg(now.pages);
    return text;
}

void BoardPage::showRefreshed(const std::shared_ptr<const BoardRefresh::Result>& refreshed)
{
    Dataset* clients = m_services->data()->clientsQuery;
    clients->setSql(refreshed->sql);
    clients->adoptResult(ResultSet(refreshed->clients));
    emit titleChanged(kTitlePrefix + QString::number(clients->recordCount()));
    m_replica = refreshed->replica;
    const BoardComputation::Output& computed = refreshed->computed;
    m_counters.startRefresh();
    m_counters.setCounts(computed.counters);

    m_matches.clear();
    m_matchCurrent = -1;
    // From here on the board reads its own copy of the rows: while the boxes
    // are placed, anything may close the result set (a reconnect) or change
    // its rows. The copy also makes the hints, with the fiscal release as read.
    m_view->clear();
    m_shown = BoxSource();
    m_shown.rows = computed.rows;
    m_shown.computation = refreshed->computation;
    m_shown.inputs = refreshed->inputs;
    m_shown.waiting = computed.waiting;

    m_placing = Placing();
    m_placing.result = refreshed;
    const auto changed = [this] {
        m_placing.resultChanged = true;
    };
    m_placing.watches = {
        connect(clients, &Dataset::aboutToClose, this, changed),
        connect(clients, &Dataset::rowAboutToBeAppended, this, changed),
        connect(clients, &Dataset::rowAboutToBeRemoved, this, changed),
    };
    // A box a row and at most as many city headers: the room not used is
    // never touched, so it costs no memory.
    m_view->reserve(2 * computed.rows.rowCount());
    m_layout.start(BoardProfile::forIndex(profileIndex()));
    m_layoutHeight = visibleBoardHeight();
    placeBoxes();
}

void BoardPage::placeBoxes()
{
    // Boxes are placed a slice at a time; between slices the window's events
    // run from its own loop, so the board paints early and the window stays
    // responsive.
    const auto& refreshed = m_placing.result;
    const BoardComputation::Output& computed = refreshed->computed;
    const BoardComputation::Columns& columns = refreshed->computation->columns();
    const PackedRows& shown = m_shown.rows;
    const int rows = shown.rowCount();
    QElapsedTimer slice;
    slice.start();
    for (int& r = m_placing.next; r < rows; ++r) {
        if (r > 0 && slice.elapsed() >= kEventSliceMs) {
            m_view->flush();
            QTimer::singleShot(0, this, [this] { ErrorRecovery::guard(m_view, [this] { placeBoxes(); }); });
            return;
        }
        const int profileNow = profileIndex();
        const BoardProfile& profile = BoardProfile::forIndex(profileNow);
        const QString cidade = shown.text(r, columns.cidade);
        const BoardLayout::Placement place = m_layout.place(BoardLayout::cityKey(cidade), profile, m_layoutHeight);
        if (place.hasHeader) {
            BoardView::Item header;
            header.rect = place.header;
            header.text = BoardLayout::cityKey(cidade.left(40)) + QStringLiteral(" - ") + shown.text(r, columns.estado);
            header.header = true;
            header.profile = profileNow;
            m_view->addItem(header);
        }

        const ClientEvaluator::Result& result = computed.results.at(r);
        BoardView::Item box;
        box.rect = place.box;
        box.text = QStringLiteral("*") + shown.text(r, columns.name).left(40);
        box.row = r;
        box.textColor = result.textColor;
        box.background = result.background;
        box.profile = profileNow;
        m_view->addItem(box);
    }
    m_view->flush();
    for (const QMetaObject::Connection& watch : std::as_const(m_placing.watches))
        disconnect(watch);
    // The result set learns the renewed release only if it still holds the
    // rows the board read; the database has learnt it already.
    Dataset* clients = m_services->data()->clientsQuery;
    if (!m_placing.resultChanged) {
        for (const int r : computed.releasedRows)
            clients->setLocalValueSilently(r, columns.release, computed.release);
        clients->rowsChanged();
        if (rows > 0)
            clients->moveTo(rows - 1);
    }
    m_placing = Placing();
    if (m_layoutHeight != visibleBoardHeight())
        relayout();
    noteSuccess();
    // The panel's client with its new values, or word that it is gone.
    m_detail->renew(rowOf(m_detail->cnpj()), detailDates());
    if (m_searchPanel->isVisible())
        findMatches(editBuscaCliente->text());
    updatePaging();
    endRefresh();
}

int BoardPage::visibleBoardHeight() const
{
    int height = m_scrollBox->height() - 2 * m_scrollBox->frameWidth();
    // On a desk's screen a wide board shows its scroll bar below the boxes.
    if (m_scrollBox->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        height -= m_scrollBox->horizontalScrollBar()->sizeHint().height();
    return height;
}

void BoardPage::relayout()
{
    // While boxes are being placed they keep the height they started with;
    // the placing lays them out again at its end if the area changed.
    if (m_placing.result)
        return;
    m_layoutHeight = visibleBoardHeight();
    if (m_view->count() == 0 || !m_shown.computation)
        return;
    const BoardProfile& profile = BoardProfile::forIndex(m_view->item(0).profile);
    const int cidade = m_shown.computation->columns().cidade;
    BoardLayout layout;
    layout.start(profile);
    QVector<QRect> rects(m_view->count());
    for (int i = 0; i < m_view->count(); ++i) {
        const BoardView::Item& item = m_view->item(i);
        if (item.header)
            continue;
        const BoardLayout::Placement place =
            layout.place(BoardLayout::cityKey(m_shown.rows.text(item.row, cidade)), profile, m_layoutHeight);
        if (place.hasHeader && i > 0)
            rects[i - 1] = place.header;
        rects[i] = place.box;
    }
    m_view->moveItems(rects);
}

void BoardPage::cancelRefresh()
{
    if (m_refreshing)
        m_refresh->cancel();
}

QString BoardPage::hintOf(int row) const
{
    if (!m_shown.computation || row < 0 || row >= m_shown.rows.rowCount())
        return {};
    return m_shown.computation->evaluator()
        .evaluate(m_shown.rows, row, m_shown.waiting.testBit(row), m_shown.inputs)
        .hint.join(QLatin1Char('\n'));
}

int BoardPage::shownRowOf(int index) const
{
    const int row = index >= 0 && index < m_view->count() ? m_view->item(index).row : -1;
    return m_shown.computation && row >= 0 && row < m_shown.rows.rowCount() ? row : -1;
}

void BoardPage::selectClient(int index)
{
    // The client is the row the box was made from, with its values as the board read them.
    QString cnpj;
    QString nomeFantasia;
    if (const int row = shownRowOf(index); row >= 0) {
        const BoardComputation::Columns& columns = m_shown.computation->columns();
        cnpj = m_shown.rows.text(row, columns.cnpj);
        nomeFantasia = m_shown.rows.text(row, columns.nomeFantasia);
    }
    m_services->selectedClient()->select(cnpj, nomeFantasia);
    m_status0->setText(QStringLiteral("Cnpj Selecionado: ") + selectedCnpj() + QStringLiteral(" - ") +
                       selectedNomeFantasia());
}

QString BoardPage::selectedCnpj() const
{
    return m_services->selectedClient()->cnpj();
}

QString BoardPage::selectedNomeFantasia() const
{
    return m_services->selectedClient()->nomeFantasia();
}

void BoardPage::clickBox(int index)
{
    selectClient(index);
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
        m_detail->fill(m_shown.computation->record(m_shown.rows, row), detailDates());
}

DetailView::Dates BoardPage::detailDates() const
{
    const ReferenceDates* dates = m_services->referenceDates();
    return {dates->movement(), dates->balance(), m_today()};
}

std::optional<DetailView::Row> BoardPage::rowOf(const QString& cnpj) const
{
    if (cnpj.isEmpty() || !m_shown.computation)
        return std::nullopt;
    const int column = m_shown.computation->columns().cnpj;
    for (int row = 0; row < m_shown.rows.rowCount(); ++row) {
        if (m_shown.rows.text(row, column) == cnpj)
            return m_shown.computation->record(m_shown.rows, row);
    }
    return std::nullopt;
}

void BoardPage::refreshOnTimer()
{
    // The timer repeats what it waits for now: after its random first
    // delay or a retry's, that is the interval again unless a retry is due.
    if (QTimer* timer = m_services->refreshTimer(); timer && timer->isActive()) {
        if (timer->interval() != m_schedule.nextDelayMs())
            timer->setInterval(m_schedule.nextDelayMs());
        m_schedule.armed(m_clock(), timer->interval());
    }
    if (CheckAuto->isChecked() && PageKit::isCurrentPage(this))
        BtnAtualizar->click();
}

void BoardPage::showCountsAndAlert()
{
    Dataset* clients = m_services->data()->clientsQuery;
    if (!clients->isOpen())
        return;
    m_legend->showCounts(m_counters, clients->recordCount());
    if (m_counters.alertDue() && m_sound)
        m_sound->play();
}

void BoardPage::stopSound()
{
    m_counters.acknowledge();
}

void BoardPage::acknowledgeAlert()
{
    m_counters.acknowledge();
}
