#pragma once

#include "ClientPlanner.h"
#include "DemoSeeder.h"

class SeedRandom;
class SeedVocabulary;

// Makes a client's rows of `acessos`, the accesses of its installation's computers over the last 60 days with the
// versions it ran, and gives the client's row its latest access and version.
class AccessRecordMaker {
public:
    AccessRecordMaker(SeedRandom& random, const SeedVocabulary& words, const QDate& today, double accessesPerClient);

    // Appends the client's accesses, oldest first, to `accesses`.
    void make(const ClientPlan& plan, ClientRecord& client, QList<AccessRecord>& accesses);

private:
    int accessCount(const ClientPlan& plan);
    QStringList pcNames();
    // Accesses at distinct times of day, so the latest access of a client is never ambiguous; oldest first.
    QList<AccessRecord> timedAccesses(const QString& cnpj, int count, const QStringList& pcs);
    // Gives each access its version; returns the latest.
    QString stampVersions(const ClientPlan& plan, QList<AccessRecord>& rows);
    QString pickCurrentVersion();
    QString pickOldVersion();

    SeedRandom& m_random;
    const SeedVocabulary& m_words;
    QDate m_today;
    double m_accessesPerClient;
};
