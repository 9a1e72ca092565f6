#pragma once

#include "ClientPlanner.h"
#include "DemoSeeder.h"

class SeedRandom;
class SeedVocabulary;

// Makes the rows of `tickets`: each client's tickets as its plan lists their statuses, with requester, contact
// and, for the closed ones, the closing time, grade and note. The tickets are numbered once every client has
// had its own, in the order they were opened.
class TicketRecordMaker {
public:
    TicketRecordMaker(SeedRandom& random, const SeedVocabulary& words, const QDate& today);

    void make(const ClientPlan& plan, const ClientRecord& client);
    // Every ticket made so far, numbered by opening date and time like a real sequence would be.
    QList<TicketRecord> takeNumbered();

private:
    struct PendingTicket {
        TicketRecord record;
        int order = 0; // generation order, breaks ties when numbering chronologically
    };

    TicketRecord ticket(const ClientPlan& plan, const ClientRecord& client, qsizetype index, int ddd,
                        const QString& domain);
    void close(TicketRecord& ticket, const QTime& opened);

    SeedRandom& m_random;
    const SeedVocabulary& m_words;
    QDate m_today;
    QList<PendingTicket> m_pending;
    int m_order = 0;
};
