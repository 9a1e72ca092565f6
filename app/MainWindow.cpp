#include "MainWindow.h"

#include "AccessLogPage.h"
#include "AppConfig.h"
#include "AudioLibrary.h"
#include "BoardPage.h"
#include "CentralData.h"
#include "ErrorRecovery.h"
#include "FirstPage.h"
#include "HintStyle.h"
#include "MessagesPage.h"
#include "MonitorPage.h"
#include "PageServices.h"
#include "SqlConsolePage.h"
#include "TicketsPage.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

MainWindow::MainWindow(const AppConfig& config, AudioLibrary* audio, QWidget* parent)
    : QMainWindow(parent)
    , m_services(new PageServices(config, audio, this))
    , m_audio(audio)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(kCaption);
    resize(1360, 749);

    pageTabs = new QTabWidget(this);
    pageTabs->setObjectName(QStringLiteral("PageControl1"));
    QFont pageFont(QStringLiteral("Tahoma"));
    pageFont.setPixelSize(11);
    pageTabs->setFont(pageFont);
    setCentralWidget(pageTabs);

    firstPage = new FirstPage(m_services, pageTabs);
    consolePage = new SqlConsolePage(m_services, pageTabs);
    monitorPage = new MonitorPage(m_services, QDate::currentDate(), pageTabs);
    boardPage = new BoardPage(m_services, pageTabs);
    ticketsPage = new TicketsPage(m_services, pageTabs);
    messagesPage = new MessagesPage(m_services, pageTabs);
    pageTabs->addTab(firstPage, tr("Consultas e Conexão [F1]"));
    pageTabs->addTab(consolePage, tr("Executar Comandos SQL no Banco [F2]"));
    pageTabs->addTab(monitorPage, tr("Monitor de Atividades [F3]"));
    pageTabs->addTab(boardPage, tr("Posição dos Clientes [F4]"));
    pageTabs->addTab(ticketsPage, tr("Tikets de Atendimento [F7]"));
    pageTabs->addTab(messagesPage, tr("Envio de Mensagens para os Clientes"));
    // The access-log window, made once with the main window; its dates are set now.
    accessLogPage = new AccessLogPage(m_services, QDate::currentDate(), this);
    accessLogPage->hide();

    connect(m_services, &PageServices::pageRequested, pageTabs, &QTabWidget::setCurrentWidget);
    // Another page brings the frame and the tabs back.
    connect(pageTabs, &QTabWidget::currentChanged, this, [this] {
        if (m_boardFullScreen && pageTabs->currentWidget() != boardPage)
            setBoardFullScreen(false);
    });
    qApp->installEventFilter(this);
    setUp();
}

MainWindow::~MainWindow()
{
    qApp->removeEventFilter(this);
    releaseAudio();
}

CentralData* MainWindow::data() const
{
    return m_services->data();
}

AccessGate& MainWindow::gate()
{
    return m_services->gate();
}

void MainWindow::setUp()
{
    if (m_audio)
        m_audio->load();
    if (!qobject_cast<HintStyle*>(QApplication::style()))
        QApplication::setStyle(new HintStyle);
    pageTabs->setCurrentIndex(0);
}

void MainWindow::askAccessOnActivation()
{
    data()->setProfileCode(QStringLiteral("01"));
    if (m_prompting)
        return;
    m_prompting = true;
    gate().promptIfEmpty();
    m_prompting = false;
}

void MainWindow::releaseAudio()
{
    if (m_audio && m_audio->isLoaded())
        m_audio->free();
}

bool MainWindow::event(QEvent* event)
{
    // The first showing counts as an activation even where no window manager
    // hands the window the focus.
    if (event->type() == QEvent::Show && !m_shown) {
        m_shown = true;
        QTimer::singleShot(0, this, [this] { ErrorRecovery::guard(this, [this] { askAccessOnActivation(); }); });
    } else if (event->type() == QEvent::WindowActivate) {
        // Asked once the activation is over, so the prompt does not open inside it.
        QTimer::singleShot(0, this, [this] {
            if (isActiveWindow())
                ErrorRecovery::guard(this, [this] { askAccessOnActivation(); });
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

bool MainWindow::ownsKeyTarget(QWidget* widget) const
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

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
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
    ErrorRecovery::guard(this, [this, key] { handleFunctionKey(key); });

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

void MainWindow::handleFunctionKey(int key)
{
    switch (key) {
    case Qt::Key_F1:
        pageTabs->setCurrentWidget(firstPage);
        break;
    case Qt::Key_F2:
        pageTabs->setCurrentWidget(consolePage);
        break;
    case Qt::Key_F3:
        pageTabs->setCurrentWidget(monitorPage);
        break;
    case Qt::Key_F4:
        pageTabs->setCurrentWidget(boardPage);
        break;
    case Qt::Key_F5:
        boardPage->stopSoundAction()->trigger();
        break;
    case Qt::Key_F6:
        boardPage->refreshAction()->trigger();
        break;
    case Qt::Key_F7:
        pageTabs->setCurrentWidget(ticketsPage);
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

void MainWindow::showAtStart(bool boardFullScreen)
{
    showMaximized();
    setBoardFullScreen(boardFullScreen);
}

void MainWindow::setBoardFullScreen(bool on)
{
    if (on == m_boardFullScreen)
        return;
    m_boardFullScreen = on;
    if (on) {
        m_wasMaximized = isMaximized();
        pageTabs->setCurrentWidget(boardPage);
        pageTabs->tabBar()->hide();
        pageTabs->setDocumentMode(true);
        showFullScreen();
    } else {
        pageTabs->tabBar()->show();
        pageTabs->setDocumentMode(false);
        if (m_wasMaximized)
            showMaximized();
        else
            showNormal();
    }
}
