/*
 * Builds all the demo tables in memory and hands them to the SQL writer. generate() sets up a
 * fresh SeedBuilder, whose makers share one random sequence, one vocabulary and one "today", and
 * runs it from the plans to the finished rows. The order of the steps is part of the result: a
 * maker called earlier or later draws other values from the same seed. The static helpers at the
 * end hold the date and CNPJ rules that the record makers use as well.
 */
#include "DemoSeeder.h"

#include "AccessRecordMaker.h"
#include "ClientPlanner.h"
#include "ClientRecordMaker.h"
#include "MessageRecordMaker.h"
#include "SeedRandom.h"
#include "SeedSqlWriter.h"
#include "SeedVocabulary.h"
#include "TicketRecordMaker.h"

#include <algorithm>
#include <utility>

namespace {

// Makes the whole data set from one random sequence: the clients' plans, then per client its rows of clientes,
// acessos and tickets, then the messages and the fixed rows of arquivos and brisalto.
class SeedBuilder {
public:
    explicit SeedBuilder(const SeedOptions& options)
        : m_options(options)
        , m_random(options.seed)
        , m_today(options.today.isValid() ? options.today : QDate::currentDate())
        , m_words(SeedVocabulary::builtIn())
        , m_planner(m_random, m_words, m_today, options.ticketsShare)
        , m_clients(m_random, m_words, m_today)
        , m_accesses(m_random, m_words, m_today, options.accessesPerClient)
        , m_tickets(m_random, m_words, m_today)
        , m_messages(m_random, m_words, m_today)
    {
    }

    SeedData build();

private:
    void makeClient(const ClientPlan& plan, SeedData& data);
    void makeFileOrders(SeedData& data);
    void makeProducts(SeedData& data);

    SeedOptions m_options;
    // Members are initialized in the order of declaration, so the sequence, the date and the
    // vocabulary must stay above the makers that receive them. The planner and the client maker
    // keep references to m_random, so it has to live as long as they do.
    SeedRandom m_random;
    QDate m_today;
    const SeedVocabulary& m_words;
    ClientPlanner m_planner;
    ClientRecordMaker m_clients;
    AccessRecordMaker m_accesses;
    TicketRecordMaker m_tickets;
    MessageRecordMaker m_messages;
};

// One client: its row of clientes, its accesses (which give the row its latest access and version) and its tickets.
void SeedBuilder::makeClient(const ClientPlan& plan, SeedData& data)
{
    // The order matters: the accesses fill in the row's latest access and version, the clearing
    // then wipes them, and the tickets see the row in its final state. Clearing touches only the
    // row, not what was added to data.accesses. The row is moved away last, so client must not be
    // used after that.
    ClientRecord client = m_clients.make(plan);
    m_accesses.make(plan, client, data.accesses);
    if (plan.allDatesNull)
        ClientRecordMaker::clearDates(client);
    m_tickets.make(plan, client);
    data.clients.append(std::move(client));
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
        // Stored as an age in days, so the dates move along with the chosen today.
        row.dataCadastro = m_today.addDays(-o.daysAgo);
        data.fileOrders.append(row);
    }
}

void SeedBuilder::makeProducts(SeedData& data)
{
    // The braces fill ProductRecord by position; a change in its field order must be repeated
    // here.
    for (const SeedVocabulary::Product& product : m_words.products)
        data.products.append(
            {product.codigo, product.produto, product.versaoAtual, product.dataVersao, product.observacao});
}

SeedData SeedBuilder::build()
{
    SeedData data;
    // A negative count is treated as zero clients.
    const int total = std::max(0, m_options.clients);
    data.clients.reserve(total);
    // Only an estimate to save reallocations: 300 clients at 5.0 accesses reserve 1500 rows. The
    // average is cut to a whole number, at least 1.
    data.accesses.reserve(qsizetype(total) * qsizetype(std::max(1.0, m_options.accessesPerClient)));

    QList<ClientPlan> plans;
    if (total >= DemoSeeder::ShowcaseMinimumClients)
        plans = m_planner.showcasePlans();
    // All fixed CNPJs are reserved before any client is made; otherwise a client without a fixed
    // one could draw a number that a later plan needs.
    for (const ClientPlan& plan : std::as_const(plans)) {
        if (!plan.fixedCnpj.isEmpty())
            m_clients.reserveCnpj(plan.fixedCnpj);
    }
    for (const ClientPlan& plan : std::as_const(plans))
        makeClient(plan, data);

    // The showcase clients count towards the total, so only the rest is spread over the cities.
    const QList<int> cities = m_planner.cityQuota(total - int(plans.size()));
    for (const int city : cities)
        makeClient(m_planner.randomPlan(city), data);

    // The ticket maker holds its tickets until all clients are done. The messages come after the
    // clients too, since their recipients are picked from the complete list.
    data.tickets = m_tickets.takeNumbered();
    data.messages = m_messages.make(data.clients);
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
    // A new builder restarts the sequence from the seed, so repeated calls on one seeder agree.
    SeedBuilder builder(m_options);
    return builder.build();
}

QDate DemoSeeder::movementReference(const QDate& today)
{
    // Stepping back from the first of the month handles month lengths and the turn of the year:
    // 2024-01-15 gives 2023-12-31.
    return QDate(today.year(), today.month(), 1).addDays(-1);
}

// Expects exactly 12 digits; more would read past the weights. For 074561230001 the first sum is
// 146, the rest 3 and the digit 8. The second round includes that 8: sum 143, rest 0, digit 0,
// which gives 07456123000180.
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
    SeedSqlWriter(out).write(data, m_options);
}
