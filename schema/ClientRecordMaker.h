#pragma once

#include "ClientPlanner.h"
#include "DemoSeeder.h"

#include <QSet>

class SeedRandom;
class SeedVocabulary;

// Makes the rows of `clientes`: names, city and contact, the exemption flags and movement dates, the balance
// sheets, the support columns and the rest, drawn in a fixed order from the shared random sequence. The client's
// latest access and version are left to the access log (AccessRecordMaker).
class ClientRecordMaker {
public:
    ClientRecordMaker(SeedRandom& random, const SeedVocabulary& words, const QDate& today);

    // Keeps a fixed CNPJ from being drawn for another client.
    void reserveCnpj(const QString& cnpj);
    ClientRecord make(const ClientPlan& plan);
    // Empties every date, stamp and version of the row: a client whose installation never reported.
    static void clearDates(ClientRecord& client);

private:
    QString uniqueCnpj();
    // The city and state; returns the area code of the phone numbers.
    int place(const ClientPlan& plan, ClientRecord& client) const;
    void fillNames(const ClientPlan& plan, ClientRecord& client);
    QString companyName(const QString& activity, const QString& family, const QString& family2, const QString& first);
    QString tradeName(const QString& word, const QString& family, const QString& first);
    QString accountantMail(const QString& city);
    void fillMovements(const ClientPlan& plan, ClientRecord& client);
    QDate movementDate(const ClientPlan& plan, int slot);
    QString lastEmission(const ClientPlan& plan, int flag);
    void fillBalanceSheets(const ClientPlan& plan, ClientRecord& client);
    QDate lastBalance(const ClientPlan& plan, int lastYear);
    void fillSupport(const ClientPlan& plan, ClientRecord& client);
    void fillContractAndBackup(ClientRecord& client);
    QDate overdueDate();
    QDate currentMovementDate();
    QString movementText(const QDate& date);

    SeedRandom& m_random;
    const SeedVocabulary& m_words;
    QDate m_today;
    QDate m_movementRef;
    QSet<QString> m_usedCnpjs;
};
