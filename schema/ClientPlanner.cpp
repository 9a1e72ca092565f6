/*
 * Decides what each demo client will be like, as plans that other code turns into rows. Random
 * plans come from a chain of draws in which later choices depend on earlier ones: flags come
 * first, since they settle which dates may be overdue. Showcase plans are read from the
 * vocabulary's JSON entries and draw nothing. A separate quota spreads a number of clients over
 * the cities by weight and returns the city indexes in shuffled order.
 */
#include "ClientPlanner.h"

#include "DemoSeeder.h"
#include "SeedRandom.h"
#include "SeedVocabulary.h"

#include <QJsonArray>

#include <algorithm>
#include <utility>

ClientPlanner::ClientPlanner(SeedRandom& random, const SeedVocabulary& words, const QDate& today, double ticketsShare)
    : m_random(random)
    , m_words(words)
    , m_today(today)
    , m_movementRef(DemoSeeder::movementReference(today))
{
    const double share = std::clamp(ticketsShare, 0.0, 1.0);
    // At most 6% of clients wait for support, and each of those has tickets. The second share
    // applies only to the rest, so that both together give the share asked for: 0.30 leaves 0.24 /
    // 0.94, about 0.255, for the others. A share of 0.04 goes wholly to waiting clients.
    m_waitingShare = std::min(0.06, share);
    m_otherTicketShare = m_waitingShare < 1.0 ? (share - m_waitingShare) / (1.0 - m_waitingShare) : 0.0;
}

std::optional<int> ClientPlanner::randomFlag(double exemptShare)
{
    // One roll decides among all the cases. With an exempt share of 0.06, below 0.06 gives 1,
    // below 0.14 gives null, below 0.155 gives 2, and the rest give 0.
    const double roll = m_random.fraction();
    if (roll < exemptShare)
        return 1;
    if (roll < exemptShare + 0.08)
        return std::nullopt;
    if (roll < exemptShare + 0.095)
        return 2; // legacy value: does not exempt
    return 0;
}

ClientPlan ClientPlanner::randomPlan(int city)
{
    ClientPlan plan;
    plan.city = city;
    plan.flags = {randomFlag(0.06), randomFlag(0.05), randomFlag(0.10), randomFlag(0.07)};
    plan.balanceDue = m_random.chance(0.08);
    plan.unload = m_random.chance(0.08);
    // An exempt client could not have a balance due or to unload, so the exemption gives way.
    if ((plan.balanceDue || plan.unload) && plan.flags[ClientPlan::FlagBalanco] == 1)
        plan.flags[ClientPlan::FlagBalanco] = 0;

    // This has to follow the flags, because exempt slots are left out, and it may itself clear a
    // flag.
    if (m_random.chance(0.20))
        pickDueSlots(plan);

    plan.waiting = m_random.chance(m_waitingShare);
    plan.outdated = m_random.chance(0.10);
    // Only outdated clients can lack accesses: 15% of 10%, or 1.5% of all random clients.
    plan.noAccess = plan.outdated && m_random.chance(0.15);

    if (plan.waiting || m_random.chance(m_otherTicketShare))
        pickTicketStatuses(plan);
    return plan;
}

// One to five movement dates overdue, among those the client's flags do not exempt.
void ClientPlanner::pickDueSlots(ClientPlan& plan)
{
    QList<int> candidates;
    for (int slot = 0; slot < ClientPlan::SlotCount; ++slot) {
        // Only 1 exempts; null, 0 and 2 leave the slot open to being overdue.
        if (plan.flags[ClientPlan::slotFlag[slot]] != 1)
            candidates << slot;
    }
    // When the flags exempt every slot, one exemption is lifted so that the client still has an
    // overdue date.
    if (candidates.isEmpty()) {
        plan.flags[ClientPlan::FlagSped] = 0;
        candidates << ClientPlan::SlotSped;
    }
    const double roll = m_random.fraction();
    int count = roll < 0.55 ? 1 : roll < 0.80 ? 2 : m_random.between(3, 5);
    count = std::min<int>(count, int(candidates.size()));
    // A partial shuffle picks distinct slots: each chosen one is swapped to the front, and the
    // next draw starts after it. The result is a bit mask, so slots 0 and 3 give 1 + 8 = 9.
    for (int i = 0; i < count; ++i) {
        const int at = m_random.between(i, int(candidates.size()) - 1);
        std::swap(candidates[i], candidates[at]);
        plan.dueSlots |= 1u << candidates[i];
    }
}

// One to four tickets, the first one waiting for a client that waits for support.
void ClientPlanner::pickTicketStatuses(ClientPlan& plan)
{
    const double roll = m_random.fraction();
    const int count = roll < 0.5 ? 1 : roll < 0.75 ? 2 : roll < 0.9 ? 3 : 4;
    // The weights of statuses 1 to 8 add up to 100, matching the draw from 0 to 99; keep that sum
    // when changing them. A draw of 30 becomes 18, then 10, and stops at status 3. Status 0 has no
    // weight, as only a waiting client's first ticket gets it.
    static constexpr int statusWeights[] = {0, 12, 8, 55, 5, 5, 5, 5, 5}; // index = status
    for (int i = 0; i < count; ++i) {
        if (i == 0 && plan.waiting) {
            plan.ticketStatuses << 0;
            continue;
        }
        int r = m_random.between(0, 99);
        int status = 1;
        while (status < 8 && r >= statusWeights[status]) {
            r -= statusWeights[status];
            ++status;
        }
        plan.ticketStatuses << status;
    }
}

QList<ClientPlan> ClientPlanner::showcasePlans() const
{
    QList<ClientPlan> plans;
    for (const QJsonValue& entry : m_words.showcaseClients)
        plans << showcasePlan(entry.toObject());
    return plans;
}

// A key missing from the entry reads as empty text, false or 0, so an entry needs to name only
// what sets it apart.
ClientPlan ClientPlanner::showcasePlan(const QJsonObject& client) const
{
    auto text = [&client](const char* key) {
        return client.value(QLatin1String(key)).toString();
    };
    ClientPlan plan;
    plan.fixedCnpj = text("cnpj");
    plan.razaoSocial = text("razaoSocial");
    plan.nomeFantasia = text("nomeFantasia");
    // A negative index, for a city not found, falls back to the first city of the vocabulary.
    plan.city = std::max(0, m_words.cityIndex(text("city")));
    const QJsonObject customCity = client.value(QLatin1String("customCity")).toObject();
    plan.customCity = customCity.value(QLatin1String("name")).toString();
    plan.customState = customCity.value(QLatin1String("state")).toString();
    plan.customDdd = customCity.value(QLatin1String("ddd")).toInt(plan.customDdd);
    if (client.contains(QLatin1String("flags"))) {
        const QJsonArray flags = client.value(QLatin1String("flags")).toArray();
        for (int flag = 0; flag < ClientPlan::FlagCount; ++flag) {
            // A JSON null means a null flag, whereas an array that is too short yields undefined
            // values, which become 0.
            const QJsonValue value = flags.at(flag);
            plan.flags[flag] = value.isNull() ? std::nullopt : std::optional<int>(value.toInt());
        }
    }
    readShowcaseDates(client, plan);
    plan.unload = client.value(QLatin1String("unload")).toBool();
    plan.waiting = client.value(QLatin1String("waiting")).toBool();
    plan.outdated = client.value(QLatin1String("outdated")).toBool();
    plan.noAccess = client.value(QLatin1String("noAccess")).toBool();
    plan.allDatesNull = client.value(QLatin1String("allDatesNull")).toBool();
    plan.minAccesses = client.value(QLatin1String("minAccesses")).toInt();
    plan.latestVersion = text("latestVersion");
    plan.earlierVersion = text("earlierVersion");
    for (const QJsonValue& status : client.value(QLatin1String("ticketStatuses")).toArray())
        plan.ticketStatuses << status.toInt();
    plan.firstTicketProblem = text("firstTicketProblem");
    return plan;
}

// The movement and balance-sheet dates a showcase client fixes.
void ClientPlanner::readShowcaseDates(const QJsonObject& client, ClientPlan& plan) const
{
    static const char* const slotNames[ClientPlan::SlotCount] = {"sped", "gerNfe", "gerNfce", "xmlNfe", "xmlNfce"};
    // The common date is laid down first so that single slots can override it below. The presence
    // of a key decides, not its value: null fixes an empty date, while a missing key leaves the
    // field untouched.
    if (client.contains(QLatin1String("allSlots"))) {
        const QDate all = showcaseDate(client.value(QLatin1String("allSlots")));
        for (auto& slot : plan.fixedSlotDates)
            slot = all;
    }
    const QJsonObject slotDates = client.value(QLatin1String("slots")).toObject();
    for (int slot = 0; slot < ClientPlan::SlotCount; ++slot) {
        if (slotDates.contains(QLatin1String(slotNames[slot])))
            plan.fixedSlotDates[slot] = showcaseDate(slotDates.value(QLatin1String(slotNames[slot])));
    }
    if (client.contains(QLatin1String("balanco")))
        plan.fixedBalanco = showcaseDate(client.value(QLatin1String("balanco")));
    if (client.contains(QLatin1String("balancoOk")))
        plan.fixedBalancoOk = showcaseDate(client.value(QLatin1String("balancoOk")));
}

// A date of the showcase file: null, an ISO date, or a named reference date with an optional "+N"/"-N" in days.
QDate ClientPlanner::showcaseDate(const QJsonValue& value) const
{
    if (value.isNull())
        return QDate();
    const QString text = value.toString();
    // ISO dates are tried first, because their hyphens would otherwise be taken for the sign of an
    // offset.
    const QDate iso = QDate::fromString(text, Qt::ISODate);
    if (iso.isValid())
        return iso;
    // Whichever sign is present gives the position, or -1 if there is none. "movement-3" splits
    // into "movement" and -3 days.
    const qsizetype sign = std::max(text.indexOf(QLatin1Char('+')), text.indexOf(QLatin1Char('-')));
    const QString name = sign < 0 ? text : text.left(sign);
    const int days = sign < 0 ? 0 : text.mid(sign).toInt();
    // An unknown name leaves this date null, and adding days to a null date keeps it null.
    QDate base;
    if (name == QLatin1String("movement"))
        base = m_movementRef;
    else if (name == QLatin1String("movementMonthBefore"))
        base = QDate(m_movementRef.year(), m_movementRef.month(), 1).addDays(-1);
    else if (name == QLatin1String("balance"))
        base = DemoSeeder::balanceReference();
    else if (name == QLatin1String("lastYearEnd"))
        base = QDate(m_today.year() - 1, 12, 31);
    else if (name == QLatin1String("yearBeforeEnd"))
        base = QDate(m_today.year() - 2, 12, 31);
    return base.addDays(days);
}

// The total weight must be above zero, as it is the divisor.
QList<int> ClientPlanner::cityQuota(int count)
{
    // Largest-remainder split of the clients by city weight, then shuffled.
    const int cityCount = int(m_words.cities.size());
    int totalWeight = 0;
    for (const SeedVocabulary::City& city : m_words.cities)
        totalWeight += city.weight;
    QList<int> perCity(cityCount, 0);
    QList<std::pair<qint64, int>> remainders;
    int assigned = 0;
    for (int i = 0; i < cityCount; ++i) {
        // The product is taken in 64 bits so that a large count times a weight does not overflow.
        const qint64 scaled = qint64(count) * m_words.cities[i].weight;
        perCity[i] = int(scaled / totalWeight);
        assigned += perCity[i];
        remainders.append({scaled % totalWeight, i});
    }
    // Ties keep the order of the cities, so the split is the same on each run.
    std::stable_sort(remainders.begin(), remainders.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    // The clients lost to rounding go to the largest remainders. Ten clients over weights 3, 3 and
    // 1 give 4, 4 and 1 with remainders 2, 2 and 3, so the tenth goes to the third city.
    for (int i = 0; assigned < count; ++i, ++assigned)
        ++perCity[remainders[i % cityCount].second];

    QList<int> cities;
    cities.reserve(count);
    for (int i = 0; i < cityCount; ++i)
        cities.insert(cities.size(), perCity[i], i);
    // Without this shuffle the clients of a city would stand together in the list.
    for (qsizetype i = cities.size() - 1; i > 0; --i)
        std::swap(cities[i], cities[m_random.between(0, int(i))]);
    return cities;
}
