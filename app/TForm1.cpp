#include "TForm1.h"

#include "AppConfig.h"
#include "AudioLibrary.h"
#include "BoardPage.h"
#include "CentralData.h"
#include "ClientActions.h"
#include "Connection.h"
#include "DetailView.h"
#include "Dialogs.h"
#include "ErrorLine.h"
#include "ErrorRecovery.h"
#include "FirstPage.h"
#include "HintStyle.h"
#include "MessagesPage.h"
#include "MonitorPage.h"
#include "PageServices.h"
#include "PlainText.h"
#include "SoundPlayer.h"
#include "SqlConsolePage.h"
#include "TFrmAcessos.h"
#include "TicketCreator.h"
#include "TicketsPage.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

TForm1::TForm1(const AppConfig& config, AudioLibrary* audio, QWidget* parent)
    : QMainWindow(parent)
    , m_services(new PageServices(config, this))
    , m_audio(audio)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(kCaption);
    resize(1360, 749);

    Timer1 = makeTimer("Timer1", 120000);
    Timerval = makeTimer("Timerval", 5000);
    TimerHora = makeTimer("TimerHora", 1000);
    m_services->setRefreshTimer(Timer1);

    Label34 = new QLabel(QStringLiteral("Status SND"), this);
    Label34->setObjectName(QStringLiteral("Label34"));
    Label34->hide();

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    QFont pageFont(QStringLiteral("Tahoma"));
    pageFont.setPixelSize(11);
    PageControl1->setFont(pageFont);
    setCentralWidget(PageControl1);

    firstPage = new FirstPage(m_services, PageControl1);
    consolePage = new SqlConsolePage(m_services, PageControl1);
    monitorPage = new MonitorPage(m_services, QDate::currentDate(), PageControl1);
    boardPage = new BoardPage(m_services, PageControl1);
    ticketsPage = new TicketsPage(m_services, PageControl1);
    messagesPage = new MessagesPage(m_services, PageControl1);
    clientActions = new ClientActions(m_services, boardPage->popupMenu(), this);
    DetailView* detail = boardPage->detailView();
    clientActions->setContactBoxes(detail->editemailcontador(), detail->EditTelefone());
    connect(detail, &DetailView::contactShown, clientActions, &ClientActions::contactShown);
    ErrorRecovery::connectAction(detail, &DetailView::saveEmailRequested, clientActions,
                                 [this] { clientActions->BtnGravarEmailContadorClick(); });
    ErrorRecovery::connectAction(detail, &DetailView::savePhoneRequested, clientActions,
                                 [this] { clientActions->BtnGravarTelefoneClienteClick(); });

    PageControl1->addTab(firstPage, tr("Consultas e Conexão [F1]"));
    PageControl1->addTab(consolePage, tr("Executar Comandos SQL no Banco [F2]"));
    PageControl1->addTab(monitorPage, tr("Monitor de Atividades [F3]"));
    PageControl1->addTab(boardPage, tr("Posição dos Clientes [F4]"));
    PageControl1->addTab(ticketsPage, tr("Tikets de Atendimento [F7]"));
    PageControl1->addTab(messagesPage, tr("Envio de Mensagens para os Clientes"));

    m_sound = std::make_unique<SoundPlayer>(m_audio, boardPage->CheckSom, Label34);
    boardPage->setSoundPlayer(m_sound.get());
    connect(boardPage, &BoardPage::titleChanged, this, [this](const QString& title) { m_title = title; });
    connect(boardPage, &BoardPage::showRequested, PageControl1, &QTabWidget::setCurrentWidget);
    ErrorRecovery::instance()->setRefreshTimer(Timer1);
    // The settings file holds the database password: say so at start when
    // other accounts can read it.
    if (const QString warning = config.exposureWarning(); !warning.isEmpty()) {
        boardPage->statusPanel(1)->setText(warning);
        boardPage->statusPanel(1)->setToolTip(PlainText::toolTip(warning));
    }

    // "Criar Ticket de Atendimento" in the board's info column.
    ticketCreator = new TicketCreator(m_services, boardPage->detailView()->clientMessage, this);
    // The board's timers, its menu's actions and the tickets made from its
    // panel say what went wrong on the board's own line.
    for (QObject* source : std::initializer_list<QObject*>{Timer1, Timerval, clientActions, ticketCreator})
        ErrorLine::attach(source, ErrorLine::of(boardPage));
    ErrorRecovery::connectAction(detail, &DetailView::createTicketRequested, this, [this, detail] {
        ticketCreator->createTicket(detail->cnpj(), detail->nomeFantasia());
    });
    // The access-log window, made once with the main window; its dates are set now.
    FrmAcessos = new TFrmAcessos(m_services, QDate::currentDate(), this);
    FrmAcessos->hide();
    ErrorRecovery::connectAction(monitorPage->BitBtn3, &QPushButton::clicked, this,
                                 [this] { FrmAcessos->showAccesses(); });
    connect(clientActions, &ClientActions::showAccessesRequested, this, [this](const QString& cnpj) {
        ErrorRecovery::guard(clientActions, [&] { FrmAcessos->MostrarAcessos1Click(cnpj); });
    });

    // A tick that falls while a dialog is open runs once it has closed: no
    // refresh, and no alert, from inside a dialog's event loop.
    ErrorRecovery::connectAction(Timer1, &QTimer::timeout, this, [this] {
        Dialogs::whenNoModal(this, QStringLiteral("Timer1"),
                             [this] { ErrorRecovery::guard(Timer1, [this] { boardPage->Timer1Timer(); }); });
    });
    ErrorRecovery::connectAction(Timerval, &QTimer::timeout, this, [this] {
        Dialogs::whenNoModal(this, QStringLiteral("Timerval"),
                             [this] { ErrorRecovery::guard(Timerval, [this] { boardPage->TimervalTimer(); }); });
    });
    ErrorRecovery::connectAction(TimerHora, &QTimer::timeout, this, [this] { TimerHoraTimer(); });

    boardPage->setPageSeconds(config.pageSeconds());
    // Another page brings the frame and the tabs back.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
        if (m_boardFullScreen && PageControl1->currentWidget() != boardPage)
            setBoardFullScreen(false);
    });

    qApp->installEventFilter(this);
    FormCreate();
    boardPage->startRefreshTimer();
    Timerval->start();
    TimerHora->start();
}

TForm1::~TForm1()
{
    qApp->removeEventFilter(this);
    FormDestroy();
}

QTimer* TForm1::makeTimer(const char* name, int intervalMs)
{
    auto* timer = new QTimer(this);
    timer->setObjectName(QLatin1String(name));
    timer->setInterval(intervalMs);
    return timer;
}

CentralData* TForm1::data() const
{
    return m_services->data();
}

AccessGate& TForm1::gate()
{
    return m_services->gate();
}

void TForm1::FormCreate()
{
    if (m_audio)
        m_audio->load();
    if (!qobject_cast<HintStyle*>(QApplication::style()))
        QApplication::setStyle(new HintStyle);
    PageControl1->setCurrentIndex(0);
}

void TForm1::FormActivate()
{
    data()->setProfileCode(QStringLiteral("01"));
    if (m_prompting)
        return;
    m_prompting = true;
    gate().promptIfEmpty();
    m_prompting = false;
}

void TForm1::FormDestroy()
{
    if (m_audio && m_audio->isLoaded())
        m_audio->free();
}

bool TForm1::event(QEvent* event)
{
    // The first showing counts as an activation even where no window manager
    // hands the window the focus.
    if (event->type() == QEvent::Show && !m_shown) {
        m_shown = true;
        QTimer::singleShot(0, this, [this] { ErrorRecovery::guard(this, [this] { FormActivate(); }); });
    } else if (event->type() == QEvent::WindowActivate) {
        // Asked once the activation is over, so the prompt does not open inside it.
        QTimer::singleShot(0, this, [this] {
            if (isActiveWindow())
                ErrorRecovery::guard(this, [this] { FormActivate(); });
        });
    }
    return QMainWindow::event(event);
}

namespace {
bool isFunctionKey(int key)
{
    return key >= Qt::Key_F1 && key <= Qt::Key_F11;
}
} // namespace

bool TForm1::ownsKeyTarget(QWidget* widget) const
{
    // A popup (a list, a menu, a completer) belongs to the window it was opened from.
    QWidget* window = widget->window();
    while (window != this && window->windowType() == Qt::Popup) {
        QWidget* opener = window->parentWidget();
        if (!opener)
            return QApplication::activeWindow() == this;
        window = opener->window();
    }
    return window == this;
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || event == m_forwardedKey)
        return QMainWindow::eventFilter(watched, event);
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    auto* target = qobject_cast<QWidget*>(watched);
    // Shift+F10 is the keyboard's context menu, the control's own.
    const bool menuKey = keyEvent->key() == Qt::Key_F10 && (keyEvent->modifiers() & Qt::ShiftModifier);
    if (!isFunctionKey(keyEvent->key()) || menuKey || !target || !ownsKeyTarget(target))
        return QMainWindow::eventFilter(watched, event);

    // The window sees the key first, at its first receiver, and takes it from
    // there: an action may open a message box, after which no control has the
    // focus, and the key must not climb on to this window as a second press.
    const bool inPopup = target->window() != this;
    if (inPopup) {
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }
    QPointer<QWidget> receiver(target);
    std::unique_ptr<QEvent> copy(keyEvent->clone());
    const int key = keyEvent->key();
    ErrorRecovery::guard(this, [this, key] { FormKeyDown(key); });

    // Then the control gets its turn, unless the key took its page away or it
    // sat in a popup that is closed now.
    if (!inPopup && receiver && receiver->isVisible() && receiver->window() == this) {
        m_forwardedKey = copy.get();
        QCoreApplication::sendEvent(receiver, copy.get());
        m_forwardedKey = nullptr;
    }
    event->accept();
    return true;
}

void TForm1::FormKeyDown(int key)
{
    switch (key) {
    case Qt::Key_F1:
        PageControl1->setCurrentWidget(firstPage);
        break;
    case Qt::Key_F2:
        PageControl1->setCurrentWidget(consolePage);
        break;
    case Qt::Key_F3:
        PageControl1->setCurrentWidget(monitorPage);
        break;
    case Qt::Key_F4:
        PageControl1->setCurrentWidget(boardPage);
        break;
    case Qt::Key_F5:
        boardPage->stopSoundAction->trigger();
        break;
    case Qt::Key_F6:
        boardPage->refreshAction->trigger();
        break;
    case Qt::Key_F7:
        PageControl1->setCurrentWidget(ticketsPage);
        break;
    case Qt::Key_F8:
        ticketsPage->refreshAction->trigger();
        break;
    case Qt::Key_F9:
        ticketsPage->saveAction->trigger();
        break;
    case Qt::Key_F10:
        ticketsPage->closeAction->trigger();
        break;
    case Qt::Key_F11:
        setBoardFullScreen(!m_boardFullScreen);
        break;
    default:
        break;
    }
}

void TForm1::showAtStart(bool boardFullScreen)
{
    showMaximized();
    setBoardFullScreen(boardFullScreen);
}

void TForm1::setBoardFullScreen(bool on)
{
    if (on == m_boardFullScreen)
        return;
    m_boardFullScreen = on;
    if (on) {
        m_wasMaximized = isMaximized();
        PageControl1->setCurrentWidget(boardPage);
        PageControl1->tabBar()->hide();
        PageControl1->setDocumentMode(true);
        showFullScreen();
    } else {
        PageControl1->tabBar()->show();
        PageControl1->setDocumentMode(false);
        if (m_wasMaximized)
            showMaximized();
        else
            showNormal();
    }
}

void TForm1::TimerHoraTimer()
{
    const QDateTime now = QDateTime::currentDateTime();
    boardPage->setBannerText(m_title + QStringLiteral(" - ") + QLocale().toString(now.date(), QLocale::ShortFormat) +
                             QStringLiteral(" - ") + now.time().toString(QStringLiteral("HH:mm:ss")) +
                             boardPage->freshnessText());
}
