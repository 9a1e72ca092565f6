#include "TicketCreator.h"

#include "CentralData.h"
#include "Connection.h"
#include "DbError.h"
#include "Dialogs.h"
#include "PageServices.h"
#include "SelectedClient.h"

#include <QPlainTextEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

namespace {
const QString kInsert =
    QStringLiteral("insert into tickets(codigo, cnpj, problema, data, hora, status, nome_empresa)\n"
                   "select coalesce(max(codigo), 0) + 1, :cnpj, :problema, :data, :hora, :status, :nome_empresa\n"
                   "from tickets\n"
                   // At the end of the column's range nothing is inserted.
                   "having coalesce(max(codigo), 0) < 2147483647");

// A duplicate number (another writer took it first) or a deadlock between two
// creations reading the same largest number: the creation is simply run again.
bool lostTheRace(const QSqlError& error)
{
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("1062") || code == QLatin1String("1213");
}
} // namespace

TicketCreator::TicketCreator(PageServices* services, QPlainTextEdit* message, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_message(message)
{
}

void TicketCreator::BitBtn13Click()
{
    const SelectedClient* client = m_services->selectedClient();
    // A ticket always belongs to a client: nothing is stored without one.
    if (client->isEmpty()) {
        Dialogs::message(QStringLiteral("Nenhum cliente selecionado."));
        return;
    }
    create(m_services->data()->ZConnection2, client->cnpj(), client->nomeFantasia(), m_message->toPlainText(),
           QDateTime::currentDateTime());
    Dialogs::message(QStringLiteral("Ticket Criado com Sucesso!"));
}

void TicketCreator::create(Connection* connection, const QString& cnpj, const QString& nomeEmpresa,
                           const QString& problema, const QDateTime& now)
{
    for (int attempt = 1;; ++attempt) {
        connection->open();
        QSqlQuery query(connection->database());
        if (!query.prepare(kInsert))
            throw DbError(query.lastError().text());
        query.bindValue(QStringLiteral(":cnpj"), cnpj);
        query.bindValue(QStringLiteral(":problema"), problema);
        query.bindValue(QStringLiteral(":data"), QDateTime(now.date(), QTime(0, 0)));
        query.bindValue(QStringLiteral(":hora"), now.time().toString(QStringLiteral("HH:mm:ss")));
        query.bindValue(QStringLiteral(":status"), 0);
        query.bindValue(QStringLiteral(":nome_empresa"), nomeEmpresa);
        if (query.exec()) {
            if (query.numRowsAffected() == 0)
                throw DbError(QStringLiteral("A numeração dos tickets chegou ao fim: o maior código já é "
                                             "2147483647. O ticket não foi criado."));
            return;
        }
        const QSqlError error = query.lastError();
        if (!lostTheRace(error) || attempt >= kAttempts) {
            const QString text = error.databaseText().trimmed();
            throw DbError(text.isEmpty() ? error.text() : text);
        }
        QThread::msleep(attempt);
    }
}
