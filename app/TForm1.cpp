#include "TForm1.h"

#include "AppConfig.h"
#include "AudioLibrary.h"
#include "BoardPage.h"
#include "CentralData.h"
#include "Connection.h"
#include "Dataset.h"
#include "Dialogs.h"
#include "ErrorRecovery.h"
#include "FirstPage.h"
#include "HintStyle.h"
#include "MessagesPage.h"
#include "MonitorPage.h"
#include "SoundPlayer.h"
#include "SqlConsolePage.h"
#include "TicketsPage.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

TForm1::TForm1(const AppConfig& config, AudioLibrary* audio, QWidget* parent)
    : QMainWindow(parent)
    , m_data(new CentralData(this))
    , m_gate(config.accessPassword())
    , m_audio(audio)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(kCaption);
    resize(1360, 749);

    m_data->ZConnection2->setSettings(config.database());
    m_data->ZConnection2->setBeforeConnect([this] { m_gate.check(); });

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(120000);
    Timerval = new QTimer(this);
    Timerval->setObjectName(QStringLiteral("Timerval"));
    Timerval->setInterval(5000);
    TimerHora = new QTimer(this);
    TimerHora->setObjectName(QStringLiteral("TimerHora"));
    TimerHora->setInterval(1000);

    Label34 = new QLabel(QStringLiteral("Status SND"), this);
    Label34->setObjectName(QStringLiteral("Label34"));
    Label34->hide();

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    QFont pageFont(QStringLiteral("Tahoma"));
    pageFont.setPixelSize(11);
    PageControl1->setFont(pageFont);
    setCentralWidget(PageControl1);

    firstPage = new FirstPage(m_data, PageControl1);
    consolePage = new SqlConsolePage(m_data, PageControl1);
    monitorPage = new MonitorPage(m_data, QDate::currentDate(), PageControl1);

    BoardPage::Context context;
    context.data = m_data;
    context.gate = &m_gate;
    context.timer1 = Timer1;
    context.pages = PageControl1;
    context.movementReference = monitorPage->DateEditUltMovimento;
    context.balanceReference = monitorPage->dataultbalanco1;
    boardPage = new BoardPage(context, PageControl1);
    m_sound = std::make_unique<SoundPlayer>(m_audio, boardPage->CheckSom, Label34);
    ticketsPage = new TicketsPage(m_data, PageControl1);
    messagesPage = new MessagesPage(m_data, PageControl1);

    PageControl1->addTab(firstPage, tr("Consultas e Conexão [F1]"));
    PageControl1->addTab(consolePage, tr("Executar Comandos SQL no Banco [F2]"));
    PageControl1->addTab(monitorPage, tr("Monitor de Atividades [F3]"));
    PageControl1->addTab(boardPage, tr("Posição dos Clientes [F4]"));
    PageControl1->addTab(ticketsPage, tr("Tikets de Atendimento [F7]"));
    PageControl1->addTab(messagesPage, tr("Envio de Mensagens para os Clientes"));
    boardPage->setSoundPlayer(m_sound.get());

    connect(boardPage, &BoardPage::titleChanged, this, [this](const QString& title) { m_title = title; });
    ErrorRecovery::instance()->setStatusPanel(boardPage->statusPanel(1));
    ErrorRecovery::instance()->setRefreshTimer(Timer1);

    ErrorRecovery::connectAction(Timer1, &QTimer::timeout, this, [this] { boardPage->Timer1Timer(); });
    ErrorRecovery::connectAction(Timerval, &QTimer::timeout, this, [this] { boardPage->TimervalTimer(); });
    ErrorRecovery::connectAction(TimerHora, &QTimer::timeout, this, [this] { TimerHoraTimer(); });
    ErrorRecovery::connectAction(firstPage->Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    ErrorRecovery::connectAction(firstPage->BitBtn7, &QPushButton::clicked, this, [this] { BitBtn7Click(); });
    wireQueries();

    qApp->installEventFilter(this);
    FormCreate();
    Timer1->start();
    Timerval->start();
    TimerHora->start();
}

TForm1::~TForm1()
{
    qApp->removeEventFilter(this);
    FormDestroy();
}

void TForm1::wireQueries()
{
    auto echo = [this](Dataset* source) {
        return [this, source] {
            consolePage->Memo1->setPlainText(source->sql());
        };
    };
    // Opening the ticket list also echoes the shared query's statement.
    connect(m_data->ZQuery1, &Dataset::beforeOpen, this, echo(m_data->ZQuery1));
    connect(m_data->zquerytickets, &Dataset::beforeOpen, this, echo(m_data->ZQuery1));
    connect(m_data->ZQueryEnviaComando, &Dataset::beforeOpen, this, echo(m_data->ZQueryEnviaComando));

    auto editError = [](const DbError&) {
        Dialogs::message(QStringLiteral("Erro editando Registro."));
    };
    m_data->ZQuery1->setEditErrorHandler(editError);
    m_data->zquerytickets->setEditErrorHandler(editError);

    connect(m_data->ZQuery1, &Dataset::afterScroll, this, &TForm1::ZQuery1AfterScroll);
    connect(m_data->zquerytickets, &Dataset::afterScroll, this, &TForm1::ZQuery1AfterScroll);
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
    m_data->profileCode = QStringLiteral("01");
    if (m_prompting)
        return;
    m_prompting = true;
    m_gate.promptIfEmpty();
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

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // The key is seen once, on its way to the focused control of this window.
        const bool firstDelivery =
            widget && (widget == QApplication::focusWidget() || (!QApplication::focusWidget() && widget == this));
        if (firstDelivery && widget->window() == this) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            ErrorRecovery::guard(this, [this, key] { FormKeyDown(key); });
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::FormKeyDown(int key)
{
    switch (key) {
    case Qt::Key_F1:
        PageControl1->setCurrentIndex(0);
        break;
    case Qt::Key_F2:
        PageControl1->setCurrentIndex(1);
        break;
    case Qt::Key_F3:
        PageControl1->setCurrentIndex(2);
        break;
    case Qt::Key_F4:
        PageControl1->setCurrentIndex(3);
        break;
    case Qt::Key_F5:
        boardPage->btnpararsom->click();
        break;
    case Qt::Key_F6:
        boardPage->BtnAtualizar->click();
        break;
    case Qt::Key_F7:
        PageControl1->setCurrentIndex(4);
        break;
    case Qt::Key_F8:
        ticketsPage->BtnAtualizar1->click();
        break;
    case Qt::Key_F9:
        ticketsPage->BitBtn9->click();
        break;
    case Qt::Key_F10:
        ticketsPage->BitBtn10->click();
        break;
    default:
        break;
    }
}

void TForm1::TimerHoraTimer()
{
    const QDateTime now = QDateTime::currentDateTime();
    boardPage->lbltopo1->setText(m_title + QStringLiteral(" - ") +
                                 QLocale().toString(now.date(), QLocale::ShortFormat) + QStringLiteral(" - ") +
                                 now.time().toString(QStringLiteral("HH:mm:ss")));
}

void TForm1::Button2Click()
{
    Dataset* command = m_data->ZQueryEnviaComando;
    command->close();
    command->setSql(Connection::kTimeoutStatement);
    command->execSql();
}

void TForm1::BitBtn7Click()
{
    m_data->reconnect();
    Dialogs::message(QStringLiteral("Conexão OK"));
}

void TForm1::ZQuery1AfterScroll()
{
    if (PageControl1->currentIndex() != 4)
        return;
    Dataset* tickets = m_data->zquerytickets;
    if (!tickets->isOpen() || tickets->eof() || tickets->fieldIndex(QStringLiteral("status")) < 0)
        return;
    const QString status = tickets->text(QStringLiteral("status"));
    if (status.isEmpty())
        return;
    bool ok = false;
    const int index = status.toInt(&ok);
    if (ok && index >= 0 && index < ticketsPage->ComboBox1->count())
        ticketsPage->ComboBox1->setCurrentIndex(index);
}
