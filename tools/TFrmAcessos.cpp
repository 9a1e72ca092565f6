/*
 * Lists recorded accesses in a dialog, filtered by client and date range. list() copies the
 * choices from the widgets; its work lambda builds the SQL and reads the rows on the reader's
 * session, and its callback puts both into the dialog's own dataset, which feeds the grid.
 * BitBtn1Click() lists for the client now selected, while MostrarAcessos1Click() lists for a given
 * CNPJ and opens the window after the rows are in. Both rely on the controls that the constructor
 * creates and on the dates that FormCreate() sets.
 */
#include "TFrmAcessos.h"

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
#include "Helpers.h"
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

// The dataset is created before the body runs, since the grid is built on it. It is tied to the
// program's session, but the listing's rows are read on the reader's session and adopted.
TFrmAcessos::TFrmAcessos(PageServices* services, const QDate& today, QWidget* parent)
    : QDialog(parent)
    , m_services(services)
    , m_query(new Dataset(services->data()->programSession, QStringLiteral("ZQueryAcessos"), this))
{
    setObjectName(QStringLiteral("FrmAcessos"));
    setWindowTitle(kCaption);
    resize(1000, 600);

    auto* group = new QGroupBox(tr("Cliente"), this);
    group->setObjectName(QStringLiteral("radiocli"));
    radiocli = group;
    auto* groupLayout = new QVBoxLayout(group);
    radiocliEspecifico = new QRadioButton(tr("1 - Específico (Selecionado na tela anterior)"), group);
    radiocliEspecifico->setObjectName(QStringLiteral("radiocli1"));
    radiocliTodos = new QRadioButton(tr("2 - Todos"), group);
    radiocliTodos->setObjectName(QStringLiteral("radiocli2"));
    // The specific client is the starting choice; with none selected, statementLines() leaves the
    // client condition out.
    radiocliEspecifico->setChecked(true);
    groupLayout->addWidget(radiocliEspecifico);
    groupLayout->addWidget(radiocliTodos);

    Label1 = new QLabel(tr("Versão Mínima:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(QStringLiteral("2015.01.01.1"), this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Label1->setBuddy(Edit1);

    DateEdit1 = new QDateEdit(this);
    DateEdit1->setObjectName(QStringLiteral("DateEdit1"));
    DateEdit1->setCalendarPopup(true);
    // The range's first date has no caption on screen ("Até:" stands before the second).
    DateEdit1->setAccessibleName(tr("De:"));
    Label10 = new QLabel(tr("Até:"), this);
    Label10->setObjectName(QStringLiteral("Label10"));
    DateEdit2 = new QDateEdit(this);
    DateEdit2->setObjectName(QStringLiteral("DateEdit2"));
    DateEdit2->setCalendarPopup(true);
    Label10->setBuddy(DateEdit2);

    BitBtn1 = PageKit::button(this, "BitBtn1", tr("Listar"));

    auto* version = new QHBoxLayout;
    version->addWidget(Label1);
    version->addWidget(Edit1);
    version->addStretch(1);
    auto* range = new QHBoxLayout;
    range->addWidget(DateEdit1);
    range->addWidget(Label10);
    range->addWidget(DateEdit2);
    range->addWidget(BitBtn1);
    range->addStretch(1);
    auto* choices = new QGridLayout;
    choices->addWidget(group, 0, 0, 2, 1);
    choices->addLayout(version, 0, 1);
    choices->addLayout(range, 1, 1);
    choices->setColumnStretch(1, 1);

    DBGrid3 = new DbGrid(QStringLiteral("DBGrid3"), m_query, this);
    DBGrid3->setColumns({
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

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choices);
    layout->addWidget(DBGrid3, 1);
    // While the listing is read: the rows so far and "Cancelar".
    m_wait = new WaitBar(services->data()->readerSession, this);
    layout->addWidget(m_wait);

    ErrorRecovery::connectAction(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    // Comes last, since it sets the dates on controls created above.
    FormCreate(today);
}

void TFrmAcessos::FormCreate(const QDate& today)
{
    DateEdit1->setDate(QLocale(QLocale::Portuguese, QLocale::Brazil)
                           .toDate(QStringLiteral("01/01/2020"), QStringLiteral("dd/MM/yyyy")));
    DateEdit2->setDate(today);
}

// Returns six lines for a chosen client (select, where, the CNPJ condition, and, the dates, the
// order) and four without one, where the dates follow "where" directly. Between includes both
// ends, and a start date after the end date matches nothing. It works from its parameters and
// reads no widget, so the session's thread can call it.
QStringList TFrmAcessos::statementLines(const QString& selectedCnpj, bool specificClient, const QDate& from,
                                        const QDate& to, const std::function<QString(const QString&)>& quote)
{
    QStringList lines{kSelect};
    bool where = false;
    if (!selectedCnpj.isEmpty() && specificClient) {
        lines << QStringLiteral("where");
        lines << QStringLiteral("acessos.cnpj = ") + quote(selectedCnpj);
        where = true;
    }
    lines << (where ? QStringLiteral("and") : QStringLiteral("where"));
    lines << QStringLiteral("data between ") + Helpers::datetosql(from) + QStringLiteral(" and ") +
                 Helpers::datetosql(to);
    lines << kOrder;
    return lines;
}

namespace {
// The listing as the reader's session read it.
struct Listing {
    QString sql;
    ResultSet rows;
};
} // namespace

void TFrmAcessos::BitBtn1Click()
{
    // The empty second argument means that nothing more happens once the rows are shown.
    list(m_services->selectedClient()->cnpj(), {});
}

// Reads the listing and calls then after the new rows are in the dataset. A reading that the wait
// bar's finish() turns down never reaches that call.
void TFrmAcessos::list(const QString& cnpj, const std::function<void()>& then)
{
    m_services->gate().check();
    CentralData* data = m_services->data();
    // The choices are copied here because the work lambda runs on the session's thread, where
    // widgets must not be touched.
    const bool specific = radiocliEspecifico->isChecked();
    const QDate from = DateEdit1->date();
    const QDate to = DateEdit2->date();
    // Read on the reader's session, renewed first, with the CNPJ quoted for
    // it; the rows shown stay until the new ones are in.
    const SessionWorker::RequestId request = data->readerSession->run(
        this, SessionWorker::Renew::Reconnect,
        [cnpj, specific, from, to](Connection& connection, std::atomic<qint64>& rows) {
            st_mysql* handle = static_cast<st_mysql*>(connection.nativeHandle());
            // The quoting belongs to the live connection, so the SQL is built inside the work,
            // after the session has been renewed.
            const RawSession session(handle);
            const QString sql = statementLines(cnpj, specific, from, to, [&session](const QString& text) {
                                    return session.quote(text);
                                }).join(QLatin1Char('\n'));
            // The SQL goes back with its rows, because it was made here and the dataset needs it
            // too. The shared pointer makes the result copyable, as std::any requires, and lets
            // the callback move the rows out.
            return std::any(std::make_shared<Listing>(Listing{sql, ResultReader::read(handle, sql, &rows)}));
        },
        [this, then](const SessionWorker::Outcome& outcome) {
            if (!m_wait->finish(outcome, m_query))
                return;
            ErrorRecovery::guard(DBGrid3, [&] {
                const auto listing = std::any_cast<std::shared_ptr<Listing>>(outcome.value);
                m_query->setSql(listing->sql);
                m_query->adoptResult(std::move(listing->rows));
                // Calling an empty std::function would throw, and the button's handler passes one.
                if (then)
                    then();
            });
        });
    m_wait->started(request);
}

bool TFrmAcessos::isLoading() const
{
    return m_wait->isWaiting();
}

void TFrmAcessos::showAccesses()
{
    // Never a nested event loop: the window opens from a reading's result,
    // and the sessions' queues and the board's timers go on meanwhile.
    Dialogs::open(this);
}

void TFrmAcessos::MostrarAcessos1Click(const QString& cnpj)
{
    // The window opens on the listing once it is in.
    list(cnpj, [this] { showAccesses(); });
}
