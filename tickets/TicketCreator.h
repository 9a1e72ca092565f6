#pragma once

#include <QDateTime>
#include <QObject>

class Connection;
class PageServices;
class QPlainTextEdit;

// "Criar Ticket de Atendimento" on the board's info column: a new ticket at
// status 0 for the client the column shows, its message the whole text of the box.
class TicketCreator : public QObject {
    Q_OBJECT
public:
    TicketCreator(PageServices* services, QPlainTextEdit* message, QObject* parent = nullptr);

    // The button: stores the ticket for this client on the program's
    // session and confirms it once stored.
    void createTicket(const QString& cnpj, const QString& nomeFantasia);

    // Stores a ticket at status 0 under the next number (the largest plus 1),
    // taken inside the insert itself, so that creations running at the same
    // moment on other workstations never collide nor share a number; a
    // creation that loses the race is run again.
    static void create(Connection* connection, const QString& cnpj, const QString& nomeEmpresa, const QString& problema,
                       const QDateTime& now);

private:
    PageServices* m_services;
    QPlainTextEdit* m_message;
};
