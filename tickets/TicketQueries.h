#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// The statements the ticket page runs of its own; the list's statement is
// built by TicketFilter.
class TicketQueries {
public:
    // Clears the client's waiting flag (ag_atend) once its ticket is closed,
    // unless another ticket of it is still open at the moment of the update:
    // the check and the update are one statement. quote turns a text into its
    // SQL literal (the connection's quoting).
    static QStringList clearWaitingLines(const QString& cnpj, const std::function<QString(const QString&)>& quote);
};
