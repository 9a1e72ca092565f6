#pragma once

#include "DemoSeeder.h"

class SeedRandom;
class SeedVocabulary;

// Makes the rows of `mensagem`: the vocabulary's messages, each sent to a client drawn from the data set, two of
// them with an attached file for the message page.
class MessageRecordMaker {
public:
    MessageRecordMaker(SeedRandom& random, const SeedVocabulary& words, const QDate& today);

    // The messages for the clients already made; none without clients.
    QList<MessageRecord> make(const QList<ClientRecord>& clients);

private:
    // Attached files: release notes and a stock spreadsheet.
    static void attachFiles(QList<MessageRecord>& messages);

    SeedRandom& m_random;
    const SeedVocabulary& m_words;
    QDate m_today;
};
