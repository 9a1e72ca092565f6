#pragma once

#include <QDate>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <array>
#include <optional>

class SeedRandom;
class SeedVocabulary;

// What a client should look like; the record makers fill in everything not fixed here.
struct ClientPlan {
    // The exemption flags (desobrigado_*).
    enum Flag : int { FlagSped, FlagNfe, FlagNfce, FlagBalanco, FlagCount };
    // The movement dates (ult_*), each under the flag that exempts it.
    enum Slot : int { SlotSped, SlotGerNfe, SlotGerNfce, SlotXmlNfe, SlotXmlNfce, SlotCount };
    static constexpr int slotFlag[SlotCount] = {FlagSped, FlagNfe, FlagNfce, FlagNfe, FlagNfce};

    QString fixedCnpj;
    QString razaoSocial;  // empty = invent one
    QString nomeFantasia; // empty = invent one
    int city = 0;         // index into the cities, used when customCity is empty
    QString customCity;
    QString customState;
    int customDdd = 11;
    std::array<std::optional<int>, FlagCount> flags{0, 0, 0, 0};
    unsigned dueSlots = 0;                                      // bit per Slot: movement date before the reference
    std::array<std::optional<QDate>, SlotCount> fixedSlotDates; // set = use this value (invalid = NULL)
    bool balanceDue = false;
    bool unload = false;
    std::optional<QDate> fixedBalanco;
    std::optional<QDate> fixedBalancoOk;
    bool waiting = false;
    bool outdated = false;
    bool noAccess = false;
    int minAccesses = 0;
    QString latestVersion;  // empty = pick one
    QString earlierVersion; // empty = pick
    QList<int> ticketStatuses;
    QString firstTicketProblem;
    bool allDatesNull = false;
};

// Decides what each client of the data set should look like: the fixed showcase clients of the data files, and
// random ones spread over the cities by their weight.
class ClientPlanner {
public:
    ClientPlanner(SeedRandom& random, const SeedVocabulary& words, const QDate& today, double ticketsShare);

    ClientPlan randomPlan(int city);
    // The fixed showcase clients at the top of the table: each one exercises something the board must get right.
    QList<ClientPlan> showcasePlans() const;
    // The city of each of `count` clients (an index into the cities), in random order.
    QList<int> cityQuota(int count);

private:
    std::optional<int> randomFlag(double exemptShare);
    void pickDueSlots(ClientPlan& plan);
    void pickTicketStatuses(ClientPlan& plan);
    ClientPlan showcasePlan(const QJsonObject& client) const;
    void readShowcaseDates(const QJsonObject& client, ClientPlan& plan) const;
    QDate showcaseDate(const QJsonValue& value) const;

    SeedRandom& m_random;
    const SeedVocabulary& m_words;
    QDate m_today;
    QDate m_movementRef;
    double m_waitingShare = 0.06;
    double m_otherTicketShare = 0.25;
};
