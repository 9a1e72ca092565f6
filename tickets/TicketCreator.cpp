/*
 * Carries a page's ticket request through to a stored row. The signal handler passes it to
 * createTicket, which refuses a request without a client, fixes the time and hands the insert to
 * the program's session. The static create does the insert from its arguments alone, and the
 * outcome callback then confirms or reports.
 */
#include "TicketCreator.h"

#include "CentralData.h"
#include "Connection.h"
#include "DbError.h"
#include "Dialogs.h"
#include "ErrorRecovery.h"
#include "NextKeyInsert.h"
#include "PageServices.h"
#include "SessionWorker.h"

#include <QPointer>

TicketCreator::TicketCreator(PageServices* services, QObject* parent)
    : QObject(parent)
    , m_services(services)
{
    connect(services, &PageServices::ticketRequested, this,
            [this](QObject* origin, const QString& cnpj, const QString& nomeEmpresa, const QString& problema) {
                ErrorRecovery::guard(origin, [&] { createTicket(origin, cnpj, nomeEmpresa, problema); });
            });
}

void TicketCreator::createTicket(QObject* origin, const QString& cnpj, const QString& nomeFantasia,
                                 const QString& problema)
{
    // A ticket always belongs to a client: nothing is stored without one.
    if (cnpj.isEmpty()) {
        Dialogs::message(
            QStringLiteral("Nenhum cliente no painel: dê um duplo clique no quadro do cliente e tente de novo."));
        return;
    }
    // Read once, before the job is handed over, so date and time come from the same instant and
    // show when the ticket was asked for, however late the insert runs.
    const QDateTime now = QDateTime::currentDateTime();
    // The asking object may be destroyed before the outcome arrives; the failure is then reported
    // on this creator instead.
    QPointer<QObject> said(origin ? origin : this);
    m_services->data()->programSession->run(
        this, SessionWorker::Renew::Keep,
        [cnpj, nomeFantasia, problema, now](Connection& connection, std::atomic<qint64>&) {
            create(&connection, cnpj, nomeFantasia, problema, now);
            return std::any();
        },
        [this, said](const SessionWorker::Outcome& outcome) {
            if (outcome.cancelled)
                return;
            if (!outcome.ok) {
                ErrorRecovery::instance()->report(said ? said.data() : this, outcome.error);
                return;
            }
            Dialogs::notify(QStringLiteral("Ticket Criado com Sucesso!"));
        });
}

void TicketCreator::create(Connection* connection, const QString& cnpj, const QString& nomeEmpresa,
                           const QString& problema, const QDateTime& now)
{
    // Names and values pair up by position. A ticket made at 14:05:09 gets midnight of that day in
    // data and the text "14:05:09" in hora.
    const std::optional<int> codigo =
        NextKeyInsert::run(connection, QStringLiteral("tickets"), QStringLiteral("codigo"),
                           {QStringLiteral("cnpj"), QStringLiteral("problema"), QStringLiteral("data"),
                            QStringLiteral("hora"), QStringLiteral("status"), QStringLiteral("nome_empresa")},
                           {cnpj, problema, QDateTime(now.date(), QTime(0, 0)),
                            now.time().toString(QStringLiteral("HH:mm:ss")), 0, nomeEmpresa});
    // Without this throw the job would return normally and createTicket would announce success.
    if (!codigo)
        throw DbError(QStringLiteral("A numeração dos tickets chegou ao fim: o maior código já é "
                                     "2147483647. O ticket não foi criado."));
}
