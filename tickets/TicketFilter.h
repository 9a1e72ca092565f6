#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// The ticket list's statement, built line by line from the filter: the status
// position (0 to 7 select that status, 8 lists every status) and the client's
// CNPJ exactly as typed (empty: every client).
class TicketFilter {
public:
    static constexpr int kAllStatuses = 8;

    static const QStringList& captions();

    // quote turns a text into its SQL literal (the connection's quoting).
    static QStringList statementLines(int position, const QString& cnpj,
                                      const std::function<QString(const QString&)>& quote);
};
