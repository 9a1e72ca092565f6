#pragma once

#include <QDateTime>
#include <QObject>

class Connection;
class PageServices;

// "Criar Ticket de Atendimento" on the board's info column: a new ticket at
// status 0 for the client the column shows, its message the whole text of
// the column's box. It answers the pages' ticket requests.
class TicketCreator : public QObject {
    Q_OBJECT
public:
    explicit TicketCreator(PageServices* services, QObject* parent = nullptr);

    // Stores the ticket for this client on the program's session and
    // confirms it once stored; a failure is said where `origin` belongs.
    void createTicket(QObject* origin, const QString& cnpj, const QString& nomeFantasia, const QString& problema);

    // Stores a ticket at status 0 under the next number (the largest plus 1),
    // taken inside the insert itself, so that creations running at the same
    // moment on other workstations never collide nor share a number; a
    // creation that loses the race is run again.
    static void create(Connection* connection, const QString& cnpj, const QString& nomeEmpresa, const QString& problema,
                       const QDateTime& now);

private:
    PageServices* m_services;
};
