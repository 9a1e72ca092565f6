/*
 * Builds the access-log window and fills its grid with the accesses in a range of dates, for one
 * client or for all. Both ways of listing, the button and another page's request for a client, go
 * through list(), which reads on the reader's session and then lets m_query adopt the rows. A
 * request for a client opens the window only once its rows are in, while a request without one
 * opens it at once on the rows it already holds.
 */
#include "AccessLogPage.h"

#include "AccessLogQueries.h"

#include "DbError.h"
#include "RawSession.h"
#include "ResultReader.h"
#include "SessionWorker.h"
#include "WaitBar.h"

#include "AccessGate.h"
#include "CentralData.h"
#include "Connection.h"
#include "Dataset.h"
#include "DbGrid.h"
#include "Dialogs.h"
#include "ErrorRecovery.h"
#include "PageKit.h"
#include "PageServices.h"
#include "SelectedClient.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// The order matters: buildChoices() and buildGrid() make the widgets that the layout, the button's
// connection and setUp() then use. m_query is made on the program's session, but its rows come
// from the reader's session through list().
AccessLogPage::AccessLogPage(PageServices* services, const QDate& today, QWidget* parent)
    : QDialog(parent)
    , m_services(services)
    , m_query(new Dataset(services->data()->programSession, QStringLiteral("ZQueryAcessos"), this))
{
    setObjectName(QStringLiteral("FrmAcessos"));
    setWindowTitle(kCaption);
    resize(1000, 600);

    QGridLayout* choices = buildChoices();
    buildGrid();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choices);
    layout->addWidget(accessGrid, 1);
    // While the listing is read: the rows so far and "Cancelar".
    m_wait = new WaitBar(services->data()->readerSession, this);
    layout->addWidget(m_wait);

    ErrorRecovery::connectAction(listButton, &QPushButton::clicked, this, [this] { listAccesses(); });
    setUp(today);
    connect(services, &PageServices::accessLogRequested, this, &AccessLogPage::showRequested);
}

// Runs under the guard with the asking object as its origin, so an exception thrown before the
// reading starts, such as one from the gate, is handled for the page that asked.
void AccessLogPage::showRequested(QObject* origin, const QString& cnpj)
{
    ErrorRecovery::guard(origin, [&] {
        if (cnpj.isEmpty())
            showAccesses();
        else
            showClientAccesses(cnpj);
    });
}

// Radio buttons with the same parent exclude each other in Qt, so no button group is needed, and
// list() has to look only at oneClientChoice.
QGroupBox* AccessLogPage::buildClientChoice()
{
    auto* group = new QGroupBox(tr("Cliente"), this);
    group->setObjectName(QStringLiteral("radiocli"));
    clientChoice = group;
    auto* groupLayout = new QVBoxLayout(group);
    oneClientChoice = new QRadioButton(tr("1 - Específico (Selecionado na tela anterior)"), group);
    oneClientChoice->setObjectName(QStringLiteral("radiocli1"));
    allClientsChoice = new QRadioButton(tr("2 - Todos"), group);
    allClientsChoice->setObjectName(QStringLiteral("radiocli2"));
    oneClientChoice->setChecked(true);
    groupLayout->addWidget(oneClientChoice);
    groupLayout->addWidget(allClientsChoice);
    return group;
}

QGridLayout* AccessLogPage::buildChoices()
{
    QGroupBox* group = buildClientChoice();
    minimumVersionLabel = new QLabel(tr("Versão Mínima:"), this);
    minimumVersionLabel->setObjectName(QStringLiteral("Label1"));
    minimumVersionEdit = new QLineEdit(QStringLiteral("2015.01.01.1"), this);
    minimumVersionEdit->setObjectName(QStringLiteral("Edit1"));
    minimumVersionLabel->setBuddy(minimumVersionEdit);

    fromDateEdit = new QDateEdit(this);
    fromDateEdit->setObjectName(QStringLiteral("DateEdit1"));
    fromDateEdit->setCalendarPopup(true);
    // The range's first date has no caption on screen ("Até:" stands before the second).
    fromDateEdit->setAccessibleName(tr("De:"));
    untilLabel = new QLabel(tr("Até:"), this);
    untilLabel->setObjectName(QStringLiteral("Label10"));
    untilDateEdit = new QDateEdit(this);
    untilDateEdit->setObjectName(QStringLiteral("DateEdit2"));
    untilDateEdit->setCalendarPopup(true);
    untilLabel->setBuddy(untilDateEdit);

    listButton = PageKit::button(this, "BitBtn1", tr("Listar"));

    auto* version = new QHBoxLayout;
    version->addWidget(minimumVersionLabel);
    version->addWidget(minimumVersionEdit);
    version->addStretch(1);
    auto* range = new QHBoxLayout;
    range->addWidget(fromDateEdit);
    range->addWidget(untilLabel);
    range->addWidget(untilDateEdit);
    range->addWidget(listButton);
    range->addStretch(1);
    auto* choices = new QGridLayout;
    // The client group spans both rows on the left; the version goes beside it in row 0 and the
    // dates with the button in row 1.
    choices->addWidget(group, 0, 0, 2, 1);
    choices->addLayout(version, 0, 1);
    choices->addLayout(range, 1, 1);
    choices->setColumnStretch(1, 1);
    return choices;
}

void AccessLogPage::buildGrid()
{
    accessGrid = new DbGrid(QStringLiteral("DBGrid3"), m_query, this);
    // Each pair is a column name of the result and its heading, so the names have to match those
    // that the listing statement returns.
    accessGrid->setColumns({
        {QStringLiteral("razaosocial"), QStringLiteral("Nome da Empresa")},
        {QStringLiteral("cnpj"), QStringLiteral("CNPJ")},
        {QStringLiteral("data"), QStringLiteral("Data")},
        {QStringLiteral("hora"), QStringLiteral("Hora")},
        {QStringLiteral("nome_pc"), QStringLiteral("Nome do Computador")},
        {QStringLiteral("telefone"), QStringLiteral("Telefone")},
        {QStringLiteral("cidade"), QStringLiteral("Cidade")},
        {QStringLiteral("estado"), QStringLiteral("UF")},
        {QStringLiteral("versao"), QStringLiteral("versao")},
    });
}

void AccessLogPage::setUp(const QDate& today)
{
    // Parsed with a fixed locale and format, so the computer's regional settings play no part: the
    // range starts on 1 January 2020.
    fromDateEdit->setDate(QLocale(QLocale::Portuguese, QLocale::Brazil)
                              .toDate(QStringLiteral("01/01/2020"), QStringLiteral("dd/MM/yyyy")));
    untilDateEdit->setDate(today);
}

namespace {
// The listing as the reader's session read it.
struct Listing {
    QString sql;
    ResultSet rows;
};
} // namespace

void AccessLogPage::listAccesses()
{
    // Passes an empty function: after the button nothing has to follow, as the window is already
    // open.
    list(m_services->selectedClient()->cnpj(), {});
}

void AccessLogPage::list(const QString& cnpj, const std::function<void()>& then)
{
    // Comes first, so a check that throws ends the listing before any request is made.
    m_services->gate().check();
    CentralData* data = m_services->data();
    // The choices are copied here, and the job works on the copies; changing them during the
    // reading affects only the next listing.
    const bool specific = oneClientChoice->isChecked();
    const QDate from = fromDateEdit->date();
    const QDate to = untilDateEdit->date();
    // Read on the reader's session, renewed first, with the CNPJ quoted for
    // it; the rows shown stay until the new ones are in.
    const SessionWorker::RequestId request = data->readerSession->run(
        this, SessionWorker::Renew::Reconnect,
        [cnpj, specific, from, to](Connection& connection, std::atomic<qint64>& rows) {
            st_mysql* handle = static_cast<st_mysql*>(connection.nativeHandle());
            const RawSession session(handle);
            const QString sql =
                AccessLogQueries::listingLines(cnpj, specific, from, to, [&session](const QString& text) {
                    return session.quote(text);
                }).join(QLatin1Char('\n'));
            // The shared pointer makes the listing copyable, as std::any requires, without copying
            // its rows.
            return std::any(std::make_shared<Listing>(Listing{sql, ResultReader::read(handle, sql, &rows)}));
        },
        [this, then](const SessionWorker::Outcome& outcome) {
            // On false, neither the rows are adopted nor `then` is run, so showClientAccesses()
            // does not open the window after a reading that did not succeed.
            if (!m_wait->finish(outcome, m_query))
                return;
            // The guard also covers `then`, so an error while opening the window is handled in the
            // same way as one while adopting the rows.
            ErrorRecovery::guard(accessGrid, [&] {
                const auto listing = std::any_cast<std::shared_ptr<Listing>>(outcome.value);
                // The statement goes in with its rows, so the dataset's SQL describes what the
                // grid shows.
                m_query->setSql(listing->sql);
                m_query->adoptResult(std::move(listing->rows));
                // Empty when the listing came from the button; calling an empty std::function
                // would throw std::bad_function_call.
                if (then)
                    then();
            });
        });
    m_wait->started(request);
}

bool AccessLogPage::isLoading() const
{
    return m_wait->isWaiting();
}

void AccessLogPage::showAccesses()
{
    // Never a nested event loop: the window opens from a reading's result,
    // and the sessions' queues and the board's timers go on meanwhile.
    Dialogs::open(this);
}

// The radio choice and the dates are used as they stand and are not reset for this client. The
// call returns before the window is shown.
void AccessLogPage::showClientAccesses(const QString& cnpj)
{
    // The window opens on the listing once it is in.
    list(cnpj, [this] { showAccesses(); });
}
