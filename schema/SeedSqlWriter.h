#pragma once

#include "DemoSeeder.h"

class QIODevice;

// Writes a generated data set as SQL for the `mariadb` client: the session settings, one run of INSERT
// statements per table in the order the tables are loaded, and the COMMIT.
class SeedSqlWriter {
public:
    explicit SeedSqlWriter(QIODevice& out);

    void write(const SeedData& data, const SeedOptions& options);

private:
    void writeHeader(const SeedData& data, const SeedOptions& options);
    void writeClients(const QList<ClientRecord>& clients);
    void writeAccesses(const QList<AccessRecord>& accesses);
    void writeTickets(const QList<TicketRecord>& tickets);
    void writeMessages(const QList<MessageRecord>& messages);
    void writeFileOrders(const QList<FileOrderRecord>& fileOrders);
    void writeProducts(const QList<ProductRecord>& products);
    void writeFooter();

    QIODevice& m_out;
};
