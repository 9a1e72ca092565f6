#include "DemoSeeder.h"

#include "SeedVocabulary.h"
#include "SqlQuote.h"

#include <QDateTime>
#include <QIODevice>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

namespace {

enum Flag : int { FlagSped, FlagNfe, FlagNfce, FlagBalanco, FlagCount };
enum Slot : int { SlotSped, SlotGerNfe, SlotGerNfce, SlotXmlNfe, SlotXmlNfce, SlotCount };
constexpr int kSlotFlag[SlotCount] = {FlagSped, FlagNfe, FlagNfce, FlagNfe, FlagNfce};

// ---------------------------------------------------------------------------------------------------------------------
// Text helpers

QString utf8(const char* text)
{
    return QString::fromUtf8(text);
}

QString brDate(const QDate& date)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d", date.day(), date.month(), date.year());
    return QString::fromLatin1(buffer);
}

QString clockText(const QTime& time)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", time.hour(), time.minute(), time.second());
    return QString::fromLatin1(buffer);
}

// "16/12/2026 - 08:15:02", the format the client program writes into the data_hora_* columns.
QString stamp(const QDate& date, const QTime& time)
{
    return brDate(date) + QLatin1String(" - ") + clockText(time);
}

// Lower-case ASCII letters and digits only, for e-mail addresses.
QString asciiSlug(const QString& text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString slug;
    slug.reserve(decomposed.size());
    for (const QChar ch : decomposed) {
        if (ch.unicode() < 128 && ch.isLetterOrNumber())
            slug += ch.toLower();
    }
    return slug;
}

// ---------------------------------------------------------------------------------------------------------------------
// SQL output helpers

QByteArray sqlText(const QString& text)
{
    if (text.isNull())
        return QByteArrayLiteral("NULL");
    return SqlQuote::literal(text).toUtf8();
}

class RowBuilder {
public:
    RowBuilder()
    {
        m_row.reserve(256);
        m_row += '(';
    }

    RowBuilder& text(const QString& value) { return raw(sqlText(value)); }
    RowBuilder& date(const QDate& value)
    {
        if (!value.isValid())
            return raw("NULL");
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "'%04d-%02d-%02d'", value.year(), value.month(), value.day());
        return raw(buffer);
    }
    RowBuilder& time(const QTime& value)
    {
        if (!value.isValid())
            return raw("NULL");
        return raw('\'' + clockText(value).toLatin1() + '\'');
    }
    RowBuilder& number(int value) { return raw(QByteArray::number(value)); }
    RowBuilder& number(const std::optional<int>& value) { return value ? number(*value) : raw("NULL"); }
    RowBuilder& raw(const QByteArray& sql)
    {
        if (!m_first)
            m_row += ',';
        m_first = false;
        m_row += sql;
        return *this;
    }
    QByteArray finish()
    {
        m_row += ')';
        return m_row;
    }

private:
    QByteArray m_row;
    bool m_first = true;
};

// Collects rows of one table and writes them as INSERT statements limited in rows and bytes.
class InsertWriter {
public:
    InsertWriter(QIODevice& out, const char* table, const char* columns)
        : m_out(out)
        , m_head(QByteArray("INSERT INTO ") + table + " (" + columns + ") VALUES\n")
    {
    }
    ~InsertWriter() { flush(); }

    void add(const QByteArray& row)
    {
        if (m_rows > 0 && (m_rows >= DemoSeeder::MaxRowsPerInsert ||
                           m_buffer.size() + row.size() + 3 > DemoSeeder::MaxStatementBytes)) {
            flush();
        }
        if (m_rows == 0)
            m_buffer = m_head;
        else
            m_buffer += ",\n";
        m_buffer += row;
        ++m_rows;
    }

    void flush()
    {
        if (m_rows == 0)
            return;
        m_buffer += ";\n";
        m_out.write(m_buffer);
        m_buffer.clear();
        m_rows = 0;
    }

private:
    QIODevice& m_out;
    QByteArray m_head;
    QByteArray m_buffer;
    int m_rows = 0;
};

// Writes every record of one table, each made into a row by fill(row, record).
template <typename Record, typename Fill>
void writeTable(QIODevice& out, const char* table, const char* columns, const QList<Record>& records, Fill fill)
{
    InsertWriter writer(out, table, columns);
    for (const Record& record : records) {
        RowBuilder row;
        fill(row, record);
        writer.add(row.finish());
    }
}

// ---------------------------------------------------------------------------------------------------------------------
// Generation

// What a client should look like; the builder fills in everything not fixed here.
struct ClientPlan {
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

struct PendingTicket {
    TicketRecord record;
    int order = 0; // generation order, breaks ties when numbering chronologically
};

class SeedBuilder {
public:
    explicit SeedBuilder(const SeedOptions& options)
        : m_options(options)
        , m_rng(options.seed)
        , m_today(options.today.isValid() ? options.today : QDate::currentDate())
        , m_movementRef(DemoSeeder::movementReference(m_today))
        , m_words(SeedVocabulary::builtIn())
    {
        const double share = std::clamp(options.ticketsShare, 0.0, 1.0);
        m_waitingShare = std::min(0.06, share);
        m_otherTicketShare = m_waitingShare < 1.0 ? (share - m_waitingShare) / (1.0 - m_waitingShare) : 0.0;
    }

    SeedData build();

private:
    int between(int low, int high) { return low + int(m_rng.bounded(quint32(high - low + 1))); }
    bool chance(double probability) { return m_rng.generateDouble() < probability; }
    template <typename T> const T& pick(const QList<T>& items) { return items[m_rng.bounded(quint32(items.size()))]; }

    QTime randomTime(int fromHour, int toHour)
    {
        return QTime(0, 0).addSecs(between(fromHour * 3600, toHour * 3600 - 1));
    }
    QString pickCurrentVersion();
    QString pickOldVersion() { return pick(m_words.oldVersions); }
    QString uniqueCnpj();
    QString phone(int ddd);

    ClientPlan randomPlan(int city);
    QList<ClientPlan> showcasePlans() const;
    QDate showcaseDate(const QJsonValue& value) const;
    std::optional<int> randomFlag(double exemptShare);
    QDate overdueDate();
    QDate currentMovementDate();
    QString movementText(const QDate& date);
    void makeClient(const ClientPlan& plan, SeedData& data, QList<PendingTicket>& tickets);
    void makeAccesses(const ClientPlan& plan, ClientRecord& client, SeedData& data);
    void makeTickets(const ClientPlan& plan, const ClientRecord& client, QList<PendingTicket>& tickets);
    QList<int> cityQuota(int count);
    void makeMessages(SeedData& data);
    void makeMessageAttachments(SeedData& data);
    void makeFileOrders(SeedData& data);
    void makeProducts(SeedData& data);

    SeedOptions m_options;
    QRandomGenerator m_rng;
    QDate m_today;
    QDate m_movementRef;
    const SeedVocabulary& m_words;
    double m_waitingShare = 0.06;
    double m_otherTicketShare = 0.25;
    QSet<QString> m_usedCnpjs;
    int m_ticketOrder = 0;
};

QString SeedBuilder::pickCurrentVersion()
{
    int total = 0;
    for (const auto& v : m_words.currentVersions)
        total += v.weight;
    int roll = between(0, total - 1);
    for (const auto& v : m_words.currentVersions) {
        if (roll < v.weight)
            return v.version;
        roll -= v.weight;
    }
    return m_words.currentVersions.constFirst().version;
}

QString SeedBuilder::uniqueCnpj()
{
    for (;;) {
        const int branch = chance(0.9) ? 1 : between(2, 5);
        const QString twelve = QStringLiteral("%1%2")
                                   .arg(between(1000000, 99999999), 8, 10, QLatin1Char('0'))
                                   .arg(branch, 4, 10, QLatin1Char('0'));
        const QString cnpj = DemoSeeder::formatCnpj(DemoSeeder::withCnpjCheckDigits(twelve));
        if (!m_usedCnpjs.contains(cnpj)) {
            m_usedCnpjs.insert(cnpj);
            return cnpj;
        }
    }
}

QString SeedBuilder::phone(int ddd)
{
    if (chance(0.2))
        return QStringLiteral("(%1) 9%2-%3")
            .arg(ddd)
            .arg(between(6000, 9999))
            .arg(between(0, 9999), 4, 10, QLatin1Char('0'));
    return QStringLiteral("(%1) %2-%3")
        .arg(ddd)
        .arg(between(2000, 3999))
        .arg(between(0, 9999), 4, 10, QLatin1Char('0'));
}

std::optional<int> SeedBuilder::randomFlag(double exemptShare)
{
    const double roll = m_rng.generateDouble();
    if (roll < exemptShare)
        return 1;
    if (roll < exemptShare + 0.08)
        return std::nullopt;
    if (roll < exemptShare + 0.095)
        return 2; // legacy value: does not exempt
    return 0;
}

ClientPlan SeedBuilder::randomPlan(int city)
{
    ClientPlan plan;
    plan.city = city;
    plan.flags = {randomFlag(0.06), randomFlag(0.05), randomFlag(0.10), randomFlag(0.07)};
    plan.balanceDue = chance(0.08);
    plan.unload = chance(0.08);
    if ((plan.balanceDue || plan.unload) && plan.flags[FlagBalanco] == 1)
        plan.flags[FlagBalanco] = 0;

    if (chance(0.20)) {
        QList<int> candidates;
        for (int slot = 0; slot < SlotCount; ++slot) {
            if (plan.flags[kSlotFlag[slot]] != 1)
                candidates << slot;
        }
        if (candidates.isEmpty()) {
            plan.flags[FlagSped] = 0;
            candidates << SlotSped;
        }
        const double roll = m_rng.generateDouble();
        int count = roll < 0.55 ? 1 : roll < 0.80 ? 2 : between(3, 5);
        count = std::min<int>(count, int(candidates.size()));
        for (int i = 0; i < count; ++i) {
            const int at = between(i, int(candidates.size()) - 1);
            std::swap(candidates[i], candidates[at]);
            plan.dueSlots |= 1u << candidates[i];
        }
    }

    plan.waiting = chance(m_waitingShare);
    plan.outdated = chance(0.10);
    plan.noAccess = plan.outdated && chance(0.15);

    if (plan.waiting || chance(m_otherTicketShare)) {
        const double roll = m_rng.generateDouble();
        const int count = roll < 0.5 ? 1 : roll < 0.75 ? 2 : roll < 0.9 ? 3 : 4;
        static constexpr int statusWeights[] = {0, 12, 8, 55, 5, 5, 5, 5, 5}; // index = status
        for (int i = 0; i < count; ++i) {
            if (i == 0 && plan.waiting) {
                plan.ticketStatuses << 0;
                continue;
            }
            int r = between(0, 99);
            int status = 1;
            while (status < 8 && r >= statusWeights[status]) {
                r -= statusWeights[status];
                ++status;
            }
            plan.ticketStatuses << status;
        }
    }
    return plan;
}

// A date of the showcase file: null, an ISO date, or a named reference date with an optional "+N"/"-N" in days.
QDate SeedBuilder::showcaseDate(const QJsonValue& value) const
{
    if (value.isNull())
        return QDate();
    const QString text = value.toString();
    const QDate iso = QDate::fromString(text, Qt::ISODate);
    if (iso.isValid())
        return iso;
    const qsizetype sign = std::max(text.indexOf(QLatin1Char('+')), text.indexOf(QLatin1Char('-')));
    const QString name = sign < 0 ? text : text.left(sign);
    const int days = sign < 0 ? 0 : text.mid(sign).toInt();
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

// The fixed showcase clients at the top of the table: each one exercises something the board must get right.
QList<ClientPlan> SeedBuilder::showcasePlans() const
{
    static const char* const slotNames[SlotCount] = {"sped", "gerNfe", "gerNfce", "xmlNfe", "xmlNfce"};
    QList<ClientPlan> plans;
    for (const QJsonValue& entry : m_words.showcaseClients) {
        const QJsonObject client = entry.toObject();
        auto text = [&client](const char* key) {
            return client.value(QLatin1String(key)).toString();
        };
        ClientPlan plan;
        plan.fixedCnpj = text("cnpj");
        plan.razaoSocial = text("razaoSocial");
        plan.nomeFantasia = text("nomeFantasia");
        plan.city = std::max(0, m_words.cityIndex(text("city")));
        const QJsonObject customCity = client.value(QLatin1String("customCity")).toObject();
        plan.customCity = customCity.value(QLatin1String("name")).toString();
        plan.customState = customCity.value(QLatin1String("state")).toString();
        plan.customDdd = customCity.value(QLatin1String("ddd")).toInt(plan.customDdd);
        if (client.contains(QLatin1String("flags"))) {
            const QJsonArray flags = client.value(QLatin1String("flags")).toArray();
            for (int flag = 0; flag < FlagCount; ++flag) {
                const QJsonValue value = flags.at(flag);
                plan.flags[flag] = value.isNull() ? std::nullopt : std::optional<int>(value.toInt());
            }
        }
        if (client.contains(QLatin1String("allSlots"))) {
            const QDate all = showcaseDate(client.value(QLatin1String("allSlots")));
            for (auto& slot : plan.fixedSlotDates)
                slot = all;
        }
        const QJsonObject slotDates = client.value(QLatin1String("slots")).toObject();
        for (int slot = 0; slot < SlotCount; ++slot) {
            if (slotDates.contains(QLatin1String(slotNames[slot])))
                plan.fixedSlotDates[slot] = showcaseDate(slotDates.value(QLatin1String(slotNames[slot])));
        }
        if (client.contains(QLatin1String("balanco")))
            plan.fixedBalanco = showcaseDate(client.value(QLatin1String("balanco")));
        if (client.contains(QLatin1String("balancoOk")))
            plan.fixedBalancoOk = showcaseDate(client.value(QLatin1String("balancoOk")));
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
        plans << plan;
    }
    return plans;
}

QDate SeedBuilder::overdueDate()
{
    const double roll = m_rng.generateDouble();
    if (roll < 0.2)
        return QDate();
    if (roll < 0.3)
        return m_movementRef.addDays(-1);
    if (roll < 0.65)
        return QDate(m_movementRef.year(), m_movementRef.month(), 1).addDays(-1); // the month before
    return m_movementRef.addDays(-between(2, 500));
}

QDate SeedBuilder::currentMovementDate()
{
    const int span = int(m_movementRef.daysTo(m_today));
    if (span <= 0 || chance(0.6))
        return m_movementRef;
    return m_movementRef.addDays(between(1, span));
}

QString SeedBuilder::movementText(const QDate& date)
{
    if (!date.isValid())
        return chance(0.7) ? QString() : QStringLiteral("");
    if (chance(0.1))
        return utf8("Manual ") + pick(m_words.technicians) + QLatin1String(" - ") + brDate(date);
    QDate when = date.addDays(between(0, 12));
    if (when > m_today)
        when = m_today;
    if (when < date)
        when = date;
    return stamp(when, randomTime(7, 22));
}

QList<int> SeedBuilder::cityQuota(int count)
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
        const qint64 scaled = qint64(count) * m_words.cities[i].weight;
        perCity[i] = int(scaled / totalWeight);
        assigned += perCity[i];
        remainders.append({scaled % totalWeight, i});
    }
    std::stable_sort(remainders.begin(), remainders.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (int i = 0; assigned < count; ++i, ++assigned)
        ++perCity[remainders[i % cityCount].second];

    QList<int> cities;
    cities.reserve(count);
    for (int i = 0; i < cityCount; ++i)
        cities.insert(cities.size(), perCity[i], i);
    for (qsizetype i = cities.size() - 1; i > 0; --i)
        std::swap(cities[i], cities[between(0, int(i))]);
    return cities;
}

void SeedBuilder::makeClient(const ClientPlan& plan, SeedData& data, QList<PendingTicket>& tickets)
{
    ClientRecord c;
    const QDate balanceRef = DemoSeeder::balanceReference();

    c.cnpj = plan.fixedCnpj.isEmpty() ? uniqueCnpj() : plan.fixedCnpj;
    int ddd = plan.customDdd;
    if (plan.customCity.isEmpty()) {
        const SeedVocabulary::City& city = m_words.cities[plan.city];
        c.cidade = city.name;
        c.estado = city.state;
        ddd = city.ddd;
    } else {
        c.cidade = plan.customCity;
        c.estado = plan.customState;
    }

    // Names
    const SeedVocabulary::Business& business = pick(m_words.businesses);
    const QString family = pick(m_words.familyNames);
    QString family2 = pick(m_words.familyNames);
    if (family2 == family)
        family2 = m_words.familyNames[0] == family ? m_words.familyNames[1] : m_words.familyNames[0];
    const QString first = pick(m_words.firstNames);
    const QString activity = business.activity;
    switch (between(0, 5)) {
    case 0:
        c.razaoSocial = QStringLiteral("COMERCIAL %1 & FILHOS LTDA").arg(family.toUpper());
        break;
    case 1:
        c.razaoSocial = QStringLiteral("%1 %2 LTDA").arg(activity, family.toUpper());
        break;
    case 2:
        c.razaoSocial = QStringLiteral("%1 & %2 %3 LTDA").arg(family.toUpper(), family2.toUpper(), activity);
        break;
    case 3:
        c.razaoSocial = QStringLiteral("%1 %2 %3 ME").arg(first.toUpper(), family.toUpper(), activity);
        break;
    case 4:
        c.razaoSocial = utf8("IRMÃOS %1 %2 LTDA").arg(family.toUpper(), activity);
        break;
    default:
        c.razaoSocial = QStringLiteral("%1 %2 EIRELI").arg(activity, family.toUpper());
        break;
    }
    const QString word = business.tradeWord;
    switch (between(0, 3)) {
    case 0:
    case 1:
        c.nomeFantasia = word + QLatin1Char(' ') + family;
        break;
    case 2:
        c.nomeFantasia = word + QLatin1Char(' ') + pick(m_words.tradeTags);
        break;
    default:
        c.nomeFantasia = word + (first.endsWith(QLatin1Char('a')) ? utf8(" da ") : utf8(" do ")) + first;
        break;
    }
    if (!plan.razaoSocial.isEmpty())
        c.razaoSocial = plan.razaoSocial;
    if (!plan.nomeFantasia.isEmpty())
        c.nomeFantasia = plan.nomeFantasia;
    c.telefone = phone(ddd);

    const double mailRoll = m_rng.generateDouble();
    if (mailRoll < 0.1) {
        c.emailContador = QString();
    } else if (mailRoll < 0.2) {
        c.emailContador = QStringLiteral("");
    } else {
        const QString office = asciiSlug(pick(m_words.familyNames));
        switch (between(0, 2)) {
        case 0:
            c.emailContador = QStringLiteral("contabilidade.%1@%2").arg(office, pick(m_words.mailProviders));
            break;
        case 1:
            c.emailContador = QStringLiteral("fiscal@%1contabil.com.br").arg(office);
            break;
        default:
            c.emailContador = QStringLiteral("%1.%2@escritorio%3.com.br")
                                  .arg(asciiSlug(pick(m_words.firstNames)), office, asciiSlug(c.cidade.left(12)));
            break;
        }
    }

    // Flags and movement dates
    c.desobrigadoSped = plan.flags[FlagSped];
    c.desobrigadoNfe = plan.flags[FlagNfe];
    c.desobrigadoNfce = plan.flags[FlagNfce];
    c.desobrigadoBalanco = plan.flags[FlagBalanco];

    std::array<QDate, SlotCount> dates;
    for (int slot = 0; slot < SlotCount; ++slot) {
        if (plan.fixedSlotDates[slot]) {
            dates[slot] = *plan.fixedSlotDates[slot];
        } else if (plan.flags[kSlotFlag[slot]] == 1) {
            const double roll = m_rng.generateDouble();
            dates[slot] = roll < 0.5 ? QDate() : roll < 0.8 ? overdueDate() : currentMovementDate();
        } else if (plan.dueSlots & (1u << slot)) {
            dates[slot] = overdueDate();
        } else {
            dates[slot] = currentMovementDate();
        }
    }
    c.ultSped = dates[SlotSped];
    c.ultGerencialNfe = dates[SlotGerNfe];
    c.ultGerencialNfce = dates[SlotGerNfce];
    c.ultXmlNfe = dates[SlotXmlNfe];
    c.ultXmlNfce = dates[SlotXmlNfce];
    c.dataHoraUltSped = movementText(c.ultSped);
    c.dataHoraUltGerencialNfe = movementText(c.ultGerencialNfe);
    c.dataHoraUltGerencialNfce = movementText(c.ultGerencialNfce);
    c.dataHoraUltXmlNfe = movementText(c.ultXmlNfe);
    c.dataHoraUltXmlNfce = movementText(c.ultXmlNfce);

    auto lastEmission = [&](int flag) -> QString {
        if (plan.flags[flag] == 1)
            return chance(0.6) ? QString() : QStringLiteral("");
        return stamp(m_today.addDays(-between(0, 10)), randomTime(7, 22));
    };
    c.dataHoraUltNfe = lastEmission(FlagNfe);
    c.dataHoraUltNfce = lastEmission(FlagNfce);

    const double purchaseRoll = m_rng.generateDouble();
    c.ultGerencialCompras = purchaseRoll < 0.1 ? QDate() : purchaseRoll < 0.3 ? overdueDate() : currentMovementDate();
    c.dataHoraUltGerencialCompras = movementText(c.ultGerencialCompras);

    // Balance sheet
    const int lastYear = std::max(m_today.year() - 1, balanceRef.year());
    if (plan.fixedBalanco) {
        c.ultimoBalanco = *plan.fixedBalanco;
    } else if (plan.balanceDue) {
        const double roll = m_rng.generateDouble();
        c.ultimoBalanco = roll < 0.3   ? QDate()
                          : roll < 0.4 ? balanceRef.addDays(-1)
                                       : QDate(between(2010, 2015), 12, 31);
    } else if (plan.flags[FlagBalanco] == 1) {
        const double roll = m_rng.generateDouble();
        c.ultimoBalanco = roll < 0.5   ? QDate()
                          : roll < 0.8 ? QDate(between(2008, 2015), 12, 31)
                                       : QDate(lastYear, 12, 31);
    } else {
        const double roll = m_rng.generateDouble();
        c.ultimoBalanco = roll < 0.6    ? QDate(lastYear, 12, 31)
                          : roll < 0.8  ? QDate(std::max(lastYear - 1, balanceRef.year()), 12, 31)
                          : roll < 0.85 ? balanceRef
                                        : QDate(between(balanceRef.year(), lastYear), 12, 31);
    }
    if (plan.fixedBalancoOk) {
        c.ultimoBalancoOk = *plan.fixedBalancoOk;
    } else if (plan.unload || (plan.flags[FlagBalanco] == 1 && chance(0.3))) {
        if (!c.ultimoBalanco.isValid())
            c.ultimoBalancoOk = QDate(lastYear, 12, 31);
        else
            c.ultimoBalancoOk = chance(0.4) ? QDate() : c.ultimoBalanco.addYears(-1);
    } else {
        c.ultimoBalancoOk = c.ultimoBalanco;
    }

    // Support
    if (plan.waiting) {
        c.agAtend = 1;
        c.agAtendTexto = pick(m_words.waitingTexts);
    } else {
        c.agAtend = chance(0.85) ? std::optional<int>(0) : std::nullopt;
        const double roll = m_rng.generateDouble();
        c.agAtendTexto = roll < 0.7 ? QStringLiteral("") : roll < 0.9 ? QString() : pick(m_words.waitingTexts);
    }

    // Miscellaneous
    c.top = between(0, 600);
    c.left1 = between(0, 1100);
    c.venctoContrato = chance(0.85) ? m_today.addDays(between(-20, 365)) : QDate();
    c.liberadoFiscal = chance(0.85) ? m_today.addDays(-between(1, 120)) : QDate();
    const double selRoll = m_rng.generateDouble();
    c.selMsg = selRoll < 0.8 ? std::optional<int>(0) : selRoll < 0.9 ? std::optional<int>(1) : std::nullopt;
    const double backupRoll = m_rng.generateDouble();
    if (backupRoll < 0.75) {
        c.dataUltBackup = m_today.addDays(-between(0, 2));
        c.horaUltBackup = clockText(randomTime(0, 24));
    } else if (backupRoll < 0.9) {
        c.dataUltBackup = m_today.addDays(-between(8, 240));
        c.horaUltBackup = clockText(randomTime(0, 24));
    }

    makeAccesses(plan, c, data);

    if (plan.allDatesNull) {
        c.ultSped = c.ultGerencialNfe = c.ultGerencialNfce = c.ultXmlNfe = c.ultXmlNfce = QDate();
        c.dataHoraUltSped = c.dataHoraUltGerencialNfe = c.dataHoraUltGerencialNfce = QString();
        c.dataHoraUltXmlNfe = c.dataHoraUltXmlNfce = QString();
        c.dataHoraUltNfe = c.dataHoraUltNfce = QString();
        c.ultGerencialCompras = QDate();
        c.dataHoraUltGerencialCompras = QString();
        c.venctoContrato = c.ultimoBalanco = c.ultimoBalancoOk = c.liberadoFiscal = QDate();
        c.dataUltAcesso = c.dataUltBackup = QDate();
        c.horaUltBackup = QString();
        c.versao = QString();
    }

    makeTickets(plan, c, tickets);
    data.clients.append(std::move(c));
}

void SeedBuilder::makeAccesses(const ClientPlan& plan, ClientRecord& client, SeedData& data)
{
    int count = 0;
    if (!plan.noAccess) {
        const double average = m_options.accessesPerClient;
        if (average >= 1.0)
            count = between(1, std::max(1, int(average * 2.0 - 1.0 + 0.5)));
        else if (average > 0.0)
            count = chance(average) ? 1 : 0;
        count = std::min(std::max(count, plan.minAccesses), 1000);
    }
    if (count == 0) {
        client.dataHoraUltAcesso = QStringLiteral(" - ");
        client.dataUltAcesso = QDate();
        client.versao = plan.allDatesNull ? QString() : (chance(0.5) ? pickOldVersion() : QString());
        return;
    }

    // Distinct times of day, so the latest access of a client is never ambiguous.
    QSet<int> seconds;
    QList<AccessRecord> rows;
    rows.reserve(count);
    QStringList pcs;
    const int pcCount = between(1, 3);
    for (int i = 0; i < pcCount; ++i) {
        switch (between(0, 2)) {
        case 0:
            pcs << QStringLiteral("CAIXA-%1").arg(between(1, 8), 2, 10, QLatin1Char('0'));
            break;
        case 1:
            pcs << pick(m_words.pcNames);
            break;
        default: {
            static constexpr char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ0123456789";
            QString name = QStringLiteral("DESKTOP-");
            for (int k = 0; k < 7; ++k)
                name += QLatin1Char(alphabet[between(0, int(sizeof alphabet) - 2)]);
            pcs << name;
            break;
        }
        }
    }
    while (rows.size() < count) {
        const int second = between(7 * 3600, 22 * 3600 - 1);
        if (seconds.contains(second))
            continue;
        seconds.insert(second);
        AccessRecord row;
        row.cnpj = client.cnpj;
        row.data = m_today.addDays(-between(0, 59));
        row.hora = QTime(0, 0).addSecs(second);
        row.nomePc = pcs[between(0, int(pcs.size()) - 1)];
        rows.append(row);
    }
    std::sort(rows.begin(), rows.end(), [](const AccessRecord& a, const AccessRecord& b) {
        return a.data != b.data ? a.data < b.data : a.hora < b.hora;
    });

    const QString latest = !plan.latestVersion.isEmpty() ? plan.latestVersion
                           : plan.outdated               ? pickOldVersion()
                                                         : pickCurrentVersion();
    // Earlier rows: the same version, or an older one the client upgraded from.
    const int upgradeAt = (!plan.outdated && chance(0.3)) ? between(0, int(rows.size()) - 1) : -1;
    const QString before = !plan.earlierVersion.isEmpty() ? plan.earlierVersion : pickOldVersion();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const bool isLatest = i == rows.size() - 1;
        if (isLatest)
            rows[i].versao = latest;
        else if (!plan.earlierVersion.isEmpty())
            rows[i].versao = before;
        else if (plan.outdated)
            rows[i].versao = chance(0.7) ? latest : before;
        else
            rows[i].versao = (upgradeAt >= 0 && i < upgradeAt) ? before : latest;
    }

    const AccessRecord& last = rows.constLast();
    client.dataHoraUltAcesso = stamp(last.data, last.hora);
    client.dataUltAcesso = last.data;
    client.versao = latest;
    data.accesses.append(rows);
}

void SeedBuilder::makeTickets(const ClientPlan& plan, const ClientRecord& client, QList<PendingTicket>& tickets)
{
    int ddd = 11;
    if (client.telefone.size() > 3)
        ddd = client.telefone.mid(1, 2).toInt();
    const QString domain = asciiSlug(client.nomeFantasia).left(20) + QStringLiteral(".com.br");

    for (qsizetype i = 0; i < plan.ticketStatuses.size(); ++i) {
        const int status = plan.ticketStatuses[i];
        TicketRecord t;
        t.cnpj = client.cnpj;
        t.status = status;
        t.data = m_today.addDays(-(status == 0 ? between(0, 2) : between(0, 89)));
        const QTime opened = randomTime(7, 19);
        t.hora = clockText(opened);
        t.problema = (i == 0 && !plan.firstTicketProblem.isEmpty()) ? plan.firstTicketProblem : pick(m_words.problems);
        const QString requester = pick(m_words.firstNames);
        t.nomeSolicitante = chance(0.5) ? requester : requester + QLatin1Char(' ') + pick(m_words.familyNames);
        t.telSolicitante = chance(0.5) ? client.telefone : phone(ddd);
        const double mailRoll = m_rng.generateDouble();
        t.emailSolicitante = mailRoll < 0.15   ? QStringLiteral("")
                             : mailRoll < 0.55 ? asciiSlug(requester) + QLatin1Char('@') + domain
                                               : asciiSlug(requester) + QString::number(between(1, 99)) +
                                                     QLatin1Char('@') + pick(m_words.mailProviders);
        t.idSuporte = status == 0 ? (chance(0.5) ? std::optional<int>(0) : std::nullopt)
                                  : std::optional<int>(between(1, int(m_words.technicians.size())));
        if (status == 3) {
            QDateTime end = QDateTime(t.data, opened, Qt::UTC).addSecs(between(600, 3 * 86400));
            if (end.date() > m_today)
                end = QDateTime(t.data, opened, Qt::UTC).addSecs(between(600, 7200));
            t.dataFinalizacao = end.date();
            t.horaFinalizacao = clockText(end.time());
            const int grade = between(0, 9);
            t.notaAtendimento = grade < 2 ? std::nullopt : std::optional<int>(grade < 3 ? 3 : grade < 5 ? 4 : 5);
            t.obsAtendimento = pick(m_words.closingNotes);
        } else {
            t.obsAtendimento = chance(0.5) ? QString() : QStringLiteral("");
        }
        t.nomeEmpresa = client.nomeFantasia;
        tickets.append({std::move(t), m_ticketOrder++});
    }
}

void SeedBuilder::makeMessages(SeedData& data)
{
    if (data.clients.isEmpty())
        return;
    const QString origin = DemoSeeder::formatCnpj(DemoSeeder::withCnpjCheckDigits(QStringLiteral("074561230001")));
    const int count = int(std::min(m_words.messages.size(), data.clients.size()));
    for (int i = 0; i < count; ++i) {
        MessageRecord msg;
        msg.idMsg = i + 1;
        msg.cnpj = data.clients[between(0, int(data.clients.size()) - 1)].cnpj;
        msg.mensagem = m_words.messages[i];
        msg.leu = chance(0.5) ? 1 : 0;
        msg.tipo = i == 4 ? 2 : 1;
        msg.nomeAnexo = QStringLiteral("");
        msg.dataEnvio = m_today.addDays(-between(0, 30));
        msg.horaEnvio = clockText(randomTime(8, 18));
        msg.cnpjOrigem = origin;
        data.messages.append(msg);
    }
}

// Attached files for the message page: release notes and a stock spreadsheet.
void SeedBuilder::makeMessageAttachments(SeedData& data)
{
    if (data.messages.size() > 1) {
        MessageRecord& notes = data.messages[1];
        notes.nomeAnexo = QStringLiteral("notas-da-versao.txt");
        for (int i = 1; i <= 400; ++i)
            notes.anexo += "Item " + QByteArray::number(i) + ": ajuste na emissao da NFC-e.\r\n";
    }
    if (data.messages.size() > 3) {
        MessageRecord& stock = data.messages[3];
        stock.nomeAnexo = QStringLiteral("balanco-estoque.csv");
        stock.anexo = "codigo;descricao;quantidade\r\n";
        for (int i = 1; i <= 6000; ++i)
            stock.anexo += QByteArray::number(1000 + i) + ";PRODUTO " + QByteArray::number(i) + ";" +
                           QByteArray::number(i * 37 % 501) + "\r\n";
    }
}

void SeedBuilder::makeFileOrders(SeedData& data)
{
    int id = 1;
    for (const SeedVocabulary::FileOrder& o : m_words.fileOrders) {
        FileOrderRecord row;
        row.id = id++;
        row.nomeArquivo = o.name;
        row.url = o.url;
        row.pastaDestino = o.folder;
        row.comandoAntes = o.before;
        row.comandoDepois = o.after;
        row.versao = o.version;
        row.ativo = o.active;
        row.dataCadastro = m_today.addDays(-o.daysAgo);
        data.fileOrders.append(row);
    }
}

void SeedBuilder::makeProducts(SeedData& data)
{
    for (const SeedVocabulary::Product& product : m_words.products)
        data.products.append(
            {product.codigo, product.produto, product.versaoAtual, product.dataVersao, product.observacao});
}

SeedData SeedBuilder::build()
{
    SeedData data;
    const int total = std::max(0, m_options.clients);
    QList<PendingTicket> tickets;
    data.clients.reserve(total);
    data.accesses.reserve(qsizetype(total) * qsizetype(std::max(1.0, m_options.accessesPerClient)));

    QList<ClientPlan> plans;
    if (total >= DemoSeeder::ShowcaseMinimumClients)
        plans = showcasePlans();
    for (const ClientPlan& plan : std::as_const(plans)) {
        if (!plan.fixedCnpj.isEmpty())
            m_usedCnpjs.insert(plan.fixedCnpj);
    }
    for (const ClientPlan& plan : std::as_const(plans))
        makeClient(plan, data, tickets);

    const QList<int> cities = cityQuota(total - int(plans.size()));
    for (const int city : cities)
        makeClient(randomPlan(city), data, tickets);

    // Ticket numbers follow the opening date and time, like a real sequence would.
    std::sort(tickets.begin(), tickets.end(), [](const PendingTicket& a, const PendingTicket& b) {
        if (a.record.data != b.record.data)
            return a.record.data < b.record.data;
        if (a.record.hora != b.record.hora)
            return a.record.hora < b.record.hora;
        return a.order < b.order;
    });
    data.tickets.reserve(tickets.size());
    int codigo = 1;
    for (PendingTicket& pending : tickets) {
        pending.record.codigo = codigo++;
        data.tickets.append(std::move(pending.record));
    }

    makeMessages(data);
    makeMessageAttachments(data);
    makeFileOrders(data);
    makeProducts(data);
    return data;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------------

DemoSeeder::DemoSeeder(const SeedOptions& options)
    : m_options(options)
{
    if (!m_options.today.isValid())
        m_options.today = QDate::currentDate();
}

SeedData DemoSeeder::generate() const
{
    SeedBuilder builder(m_options);
    return builder.build();
}

QDate DemoSeeder::movementReference(const QDate& today)
{
    return QDate(today.year(), today.month(), 1).addDays(-1);
}

QString DemoSeeder::withCnpjCheckDigits(const QString& twelveDigits)
{
    static constexpr int weights[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    QString digits = twelveDigits;
    for (int round = 0; round < 2; ++round) {
        const int offset = round == 0 ? 1 : 0; // the first check digit skips the leading weight
        int sum = 0;
        for (qsizetype i = 0; i < digits.size(); ++i)
            sum += digits.at(i).digitValue() * weights[i + offset];
        const int rest = sum % 11;
        digits += QChar(u'0' + (rest < 2 ? 0 : 11 - rest));
    }
    return digits;
}

QString DemoSeeder::formatCnpj(const QString& digits)
{
    return QStringLiteral("%1.%2.%3/%4-%5")
        .arg(digits.mid(0, 2), digits.mid(2, 3), digits.mid(5, 3), digits.mid(8, 4), digits.mid(12, 2));
}

void DemoSeeder::writeSql(const SeedData& data, QIODevice& out) const
{
    const QDate today = m_options.today;
    out.write(QStringLiteral("-- Demo data for the support monitor: %1 clients, seed %2, today %3\n"
                             "-- Movement reference %4, balance-sheet reference %5\n")
                  .arg(data.clients.size())
                  .arg(m_options.seed)
                  .arg(today.toString(Qt::ISODate), movementReference(today).toString(Qt::ISODate),
                       balanceReference().toString(Qt::ISODate))
                  .toUtf8());
    out.write("SET NAMES utf8mb4;\n"
              "SET SESSION sql_mode = REPLACE(@@SESSION.sql_mode, 'NO_BACKSLASH_ESCAPES', '');\n"
              "SET autocommit = 0;\n"
              "SET unique_checks = 0;\n"
              "SET foreign_key_checks = 0;\n");

    writeTable(out, "clientes",
               "cnpj, razaosocial, nomefantasia, cidade, estado, telefone, ult_sped, data_hora_ult_sped, "
               "ult_gerencial_nfe, data_hora_ult_gerencial_nfe, ult_gerencial_nfce, data_hora_ult_gerencial_nfce, "
               "ult_xml_nfe, data_hora_ult_xml_nfe, ult_xml_nfce, data_hora_ult_xml_nfce, `top`, `left1`, "
               "data_hora_ult_nfe, data_hora_ult_nfce, data_hora_ult_acesso, desobrigado_sped, desobrigado_nfe, "
               "desobrigado_nfce, vencto_contrato, ultimo_balanco, desobrigado_balanco, ult_gerencial_compras, "
               "data_hora_ult_gerencial_compras, email_contador, liberado_fiscal, ultimo_balanco_ok, ag_atend, "
               "ag_atend_texto, data_ult_acesso, sel_msg, versao, data_ult_backup, hora_ult_backup",
               data.clients, [](RowBuilder& row, const ClientRecord& c) {
                   row.text(c.cnpj).text(c.razaoSocial).text(c.nomeFantasia).text(c.cidade).text(c.estado);
                   row.text(c.telefone).date(c.ultSped).text(c.dataHoraUltSped);
                   row.date(c.ultGerencialNfe).text(c.dataHoraUltGerencialNfe);
                   row.date(c.ultGerencialNfce).text(c.dataHoraUltGerencialNfce);
                   row.date(c.ultXmlNfe).text(c.dataHoraUltXmlNfe);
                   row.date(c.ultXmlNfce).text(c.dataHoraUltXmlNfce);
                   row.number(c.top).number(c.left1);
                   row.text(c.dataHoraUltNfe).text(c.dataHoraUltNfce).text(c.dataHoraUltAcesso);
                   row.number(c.desobrigadoSped).number(c.desobrigadoNfe).number(c.desobrigadoNfce);
                   row.date(c.venctoContrato).date(c.ultimoBalanco).number(c.desobrigadoBalanco);
                   row.date(c.ultGerencialCompras).text(c.dataHoraUltGerencialCompras).text(c.emailContador);
                   row.date(c.liberadoFiscal).date(c.ultimoBalancoOk);
                   row.number(c.agAtend).text(c.agAtendTexto).date(c.dataUltAcesso).number(c.selMsg).text(c.versao);
                   row.date(c.dataUltBackup).text(c.horaUltBackup);
               });
    writeTable(out, "acessos", "cnpj, data, hora, nome_pc, versao", data.accesses,
               [](RowBuilder& row, const AccessRecord& a) {
                   row.text(a.cnpj).date(a.data).time(a.hora).text(a.nomePc).text(a.versao);
               });
    writeTable(out, "tickets",
               "codigo, cnpj, data, hora, problema, nome_solicitante, tel_solicitante, email_solicitante, "
               "id_suporte, hora_finalizacao, status, data_finalizacao, nota_atendimento, obs_atendimento, "
               "nome_empresa",
               data.tickets, [](RowBuilder& row, const TicketRecord& t) {
                   row.number(t.codigo).text(t.cnpj).date(t.data).text(t.hora).text(t.problema);
                   row.text(t.nomeSolicitante).text(t.telSolicitante).text(t.emailSolicitante).number(t.idSuporte);
                   row.text(t.horaFinalizacao).number(t.status).date(t.dataFinalizacao).number(t.notaAtendimento);
                   row.text(t.obsAtendimento).text(t.nomeEmpresa);
               });
    writeTable(out, "mensagem",
               "id_msg, cnpj, mensagem, leu, tipo, nomeanexo, anexo, data_envio, hora_envio, cnpj_origem",
               data.messages, [](RowBuilder& row, const MessageRecord& m) {
                   row.number(m.idMsg).text(m.cnpj).text(m.mensagem).number(m.leu).number(m.tipo).text(m.nomeAnexo);
                   row.raw(m.anexo.isEmpty() ? QByteArray("''") : "0x" + m.anexo.toHex());
                   row.date(m.dataEnvio).text(m.horaEnvio).text(m.cnpjOrigem);
               });
    writeTable(out, "arquivos",
               "id, nome_arquivo, url, pasta_destino, comando_antes, comando_depois, versao, ativo, data_cadastro",
               data.fileOrders, [](RowBuilder& row, const FileOrderRecord& f) {
                   row.number(f.id).text(f.nomeArquivo).text(f.url).text(f.pastaDestino).text(f.comandoAntes);
                   row.text(f.comandoDepois).text(f.versao).number(f.ativo).date(f.dataCadastro);
               });
    writeTable(out, "brisalto", "codigo, produto, versao_atual, data_versao, observacao", data.products,
               [](RowBuilder& row, const ProductRecord& p) {
                   row.number(p.codigo).text(p.produto).text(p.versaoAtual).date(p.dataVersao).text(p.observacao);
               });

    out.write("COMMIT;\n"
              "SET unique_checks = 1;\n"
              "SET foreign_key_checks = 1;\n"
              "SET autocommit = 1;\n");
}
