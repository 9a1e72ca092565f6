/*
 * Turns one ClientPlan into a filled row: what the plan fixes is copied, and the rest is drawn
 * from the random sequence shared with the other makers. make() sets the order of the steps, and
 * since each draw moves that sequence on, adding, dropping or reordering one changes the values
 * that follow for the same seed. Dates are measured against today, the movement reference and the
 * balance reference, so a date's side of its reference decides whether it is current or overdue.
 * The CNPJs handed out so far are the only state kept between rows.
 */
#include "ClientRecordMaker.h"

#include "SeedRandom.h"
#include "SeedText.h"
#include "SeedVocabulary.h"

#include <algorithm>
#include <array>

namespace {

// Decodes the literal as UTF-8, which the accented text below (IRMÃOS) needs to become correct
// Unicode.
QString utf8(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

// The movement reference is worked out once here: with today at 2024-05-17 it is 2024-04-30.
ClientRecordMaker::ClientRecordMaker(SeedRandom& random, const SeedVocabulary& words, const QDate& today)
    : m_random(random)
    , m_words(words)
    , m_today(today)
    , m_movementRef(DemoSeeder::movementReference(today))
{
}

// Call this for the fixed CNPJs before the first make(): make() uses a plan's CNPJ as it stands,
// neither checking it against the set nor adding it.
void ClientRecordMaker::reserveCnpj(const QString& cnpj)
{
    m_usedCnpjs.insert(cnpj);
}

ClientRecord ClientRecordMaker::make(const ClientPlan& plan)
{
    ClientRecord c;
    c.cnpj = plan.fixedCnpj.isEmpty() ? uniqueCnpj() : plan.fixedCnpj;
    // The city must be set before accountantMail() reads c.cidade, and the area code returned here
    // goes into the phone number.
    const int ddd = place(plan, c);
    fillNames(plan, c);
    c.telefone = m_random.phone(ddd);
    c.emailContador = accountantMail(c.cidade);
    fillMovements(plan, c);
    fillBalanceSheets(plan, c);
    fillSupport(plan, c);
    fillContractAndBackup(c);
    return c;
}

// Null strings and invalid dates are written as NULL. Names, flags, support columns and the box's
// place keep their values. It has to run after the access log has filled the row, or the access
// date and version would come back.
void ClientRecordMaker::clearDates(ClientRecord& c)
{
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

// Draws an eight-digit base and a four-digit branch, both padded with zeros, then appends the
// check digits. Base 1234567 with branch 1 gives 012345670001 before the check digits. A number
// already in the set is thrown away and drawn again, so the loop ends only with an unused one,
// which is recorded before it is returned.
QString ClientRecordMaker::uniqueCnpj()
{
    for (;;) {
        const int branch = m_random.chance(0.9) ? 1 : m_random.between(2, 5);
        const QString twelve = QStringLiteral("%1%2")
                                   .arg(m_random.between(1000000, 99999999), 8, 10, QLatin1Char('0'))
                                   .arg(branch, 4, 10, QLatin1Char('0'));
        const QString cnpj = DemoSeeder::formatCnpj(DemoSeeder::withCnpjCheckDigits(twelve));
        if (!m_usedCnpjs.contains(cnpj)) {
            m_usedCnpjs.insert(cnpj);
            return cnpj;
        }
    }
}

int ClientRecordMaker::place(const ClientPlan& plan, ClientRecord& c) const
{
    // A custom city brings its own state and area code; plan.city is then ignored. Otherwise
    // plan.city must be a valid index, as it is not checked here.
    if (!plan.customCity.isEmpty()) {
        c.cidade = plan.customCity;
        c.estado = plan.customState;
        return plan.customDdd;
    }
    const SeedVocabulary::City& city = m_words.cities[plan.city];
    c.cidade = city.name;
    c.estado = city.state;
    return city.ddd;
}

void ClientRecordMaker::fillNames(const ClientPlan& plan, ClientRecord& c)
{
    const SeedVocabulary::Business& business = m_random.pick(m_words.businesses);
    const QString family = m_random.pick(m_words.familyNames);
    QString family2 = m_random.pick(m_words.familyNames);
    // Keeps "X & X" out of the company names. Instead of drawing again, it takes the first family
    // name of the list, or the second when the first is the one already in use, so the list needs
    // at least two names.
    if (family2 == family)
        family2 = m_words.familyNames[0] == family ? m_words.familyNames[1] : m_words.familyNames[0];
    const QString first = m_random.pick(m_words.firstNames);
    c.razaoSocial = companyName(business.activity, family, family2, first);
    c.nomeFantasia = tradeName(business.tradeWord, family, first);
    // Fixed names replace the invented ones only after those were drawn, so giving a client a
    // fixed name does not shift the random values that follow.
    if (!plan.razaoSocial.isEmpty())
        c.razaoSocial = plan.razaoSocial;
    if (!plan.nomeFantasia.isEmpty())
        c.nomeFantasia = plan.nomeFantasia;
}

// The company name (razaosocial).
QString ClientRecordMaker::companyName(const QString& activity, const QString& family, const QString& family2,
                                       const QString& first)
{
    // The caller has already drawn the words; the only draw here picks the form. The
    // multi-argument arg() fills all places in one pass, so a percent sign inside a name would not
    // be taken for a place.
    switch (m_random.between(0, 5)) {
    case 0:
        return QStringLiteral("COMERCIAL %1 & FILHOS LTDA").arg(family.toUpper());
    case 1:
        return QStringLiteral("%1 %2 LTDA").arg(activity, family.toUpper());
    case 2:
        return QStringLiteral("%1 & %2 %3 LTDA").arg(family.toUpper(), family2.toUpper(), activity);
    case 3:
        return QStringLiteral("%1 %2 %3 ME").arg(first.toUpper(), family.toUpper(), activity);
    case 4:
        return utf8("IRMÃOS %1 %2 LTDA").arg(family.toUpper(), activity);
    default:
        return QStringLiteral("%1 %2 EIRELI").arg(activity, family.toUpper());
    }
}

// The trade name (nomefantasia).
QString ClientRecordMaker::tradeName(const QString& word, const QString& family, const QString& first)
{
    switch (m_random.between(0, 3)) {
    // Two of the four values lead to the family name form, which makes it the most frequent one.
    case 0:
    case 1:
        return word + QLatin1Char(' ') + family;
    case 2:
        return word + QLatin1Char(' ') + m_random.pick(m_words.tradeTags);
    default:
        // The Portuguese article follows the first name's ending: Ana gives "da Ana", Pedro gives
        // "do Pedro".
        return word + (first.endsWith(QLatin1Char('a')) ? utf8(" da ") : utf8(" do ")) + first;
    }
}

// The accountant's address (email_contador): none, empty, or one of three kinds.
QString ClientRecordMaker::accountantMail(const QString& city)
{
    // The null and the empty string are kept apart on purpose: the first becomes NULL in the
    // table, the second does not, and readers of the column meet both. Either one returns before
    // any further draw.
    const double mailRoll = m_random.fraction();
    if (mailRoll < 0.1)
        return QString();
    if (mailRoll < 0.2)
        return QStringLiteral("");
    const QString office = SeedText::asciiSlug(m_random.pick(m_words.familyNames));
    switch (m_random.between(0, 2)) {
    case 0:
        return QStringLiteral("contabilidade.%1@%2").arg(office, m_random.pick(m_words.mailProviders));
    case 1:
        return QStringLiteral("fiscal@%1contabil.com.br").arg(office);
    default:
        // The city is cut to 12 characters before it becomes a slug, which keeps the domain short.
        return QStringLiteral("%1.%2@escritorio%3.com.br")
            .arg(SeedText::asciiSlug(m_random.pick(m_words.firstNames)), office, SeedText::asciiSlug(city.left(12)));
    }
}

// The exemption flags, the movement dates with their stamps, the last emissions and the last purchase.
void ClientRecordMaker::fillMovements(const ClientPlan& plan, ClientRecord& c)
{
    // The flags stay optional: an unset one is written as NULL, which differs from 0.
    c.desobrigadoSped = plan.flags[ClientPlan::FlagSped];
    c.desobrigadoNfe = plan.flags[ClientPlan::FlagNfe];
    c.desobrigadoNfce = plan.flags[ClientPlan::FlagNfce];
    c.desobrigadoBalanco = plan.flags[ClientPlan::FlagBalanco];

    // All five dates are drawn first, in slot order, and their texts afterwards, since each text
    // depends on its finished date.
    std::array<QDate, ClientPlan::SlotCount> dates;
    for (int slot = 0; slot < ClientPlan::SlotCount; ++slot)
        dates[slot] = movementDate(plan, slot);
    c.ultSped = dates[ClientPlan::SlotSped];
    c.ultGerencialNfe = dates[ClientPlan::SlotGerNfe];
    c.ultGerencialNfce = dates[ClientPlan::SlotGerNfce];
    c.ultXmlNfe = dates[ClientPlan::SlotXmlNfe];
    c.ultXmlNfce = dates[ClientPlan::SlotXmlNfce];
    c.dataHoraUltSped = movementText(c.ultSped);
    c.dataHoraUltGerencialNfe = movementText(c.ultGerencialNfe);
    c.dataHoraUltGerencialNfce = movementText(c.ultGerencialNfce);
    c.dataHoraUltXmlNfe = movementText(c.ultXmlNfe);
    c.dataHoraUltXmlNfce = movementText(c.ultXmlNfce);

    c.dataHoraUltNfe = lastEmission(plan, ClientPlan::FlagNfe);
    c.dataHoraUltNfce = lastEmission(plan, ClientPlan::FlagNfce);

    const double purchaseRoll = m_random.fraction();
    c.ultGerencialCompras = purchaseRoll < 0.1 ? QDate() : purchaseRoll < 0.3 ? overdueDate() : currentMovementDate();
    c.dataHoraUltGerencialCompras = movementText(c.ultGerencialCompras);
}

// The first rule that applies wins: a fixed date (an invalid one means NULL), then the exemption,
// then the due bit, then a current date. An exempt slot therefore ignores its due bit and may come
// out missing, overdue or current. For example, SlotXmlNfe is index 3: it looks at FlagNfe and at
// bit 8 of dueSlots. An unset flag does not equal 1, so it counts as not exempt.
QDate ClientRecordMaker::movementDate(const ClientPlan& plan, int slot)
{
    if (plan.fixedSlotDates[slot])
        return *plan.fixedSlotDates[slot];
    if (plan.flags[ClientPlan::slotFlag[slot]] == 1) {
        const double roll = m_random.fraction();
        return roll < 0.5 ? QDate() : roll < 0.8 ? overdueDate() : currentMovementDate();
    }
    if (plan.dueSlots & (1u << slot))
        return overdueDate();
    return currentMovementDate();
}

// The stamp of the last NF-e or NFC-e sent (data_hora_ult_nfe, data_hora_ult_nfce).
QString ClientRecordMaker::lastEmission(const ClientPlan& plan, int flag)
{
    // An exempt client has no emission, shown as either NULL or an empty string; the others sent
    // one within the last ten days.
    if (plan.flags[flag] == 1)
        return m_random.chance(0.6) ? QString() : QStringLiteral("");
    return SeedText::stamp(m_today.addDays(-m_random.between(0, 10)), m_random.timeOfDay(7, 22));
}

// The last balance sheet (ultimo_balanco) and the last one the client's stock was unloaded for (ultimo_balanco_ok).
void ClientRecordMaker::fillBalanceSheets(const ClientPlan& plan, ClientRecord& c)
{
    // Never earlier than the reference year: with today in 2024 this is 2023, while with today in
    // 2016 it is 2016 instead of 2015.
    const int lastYear = std::max(m_today.year() - 1, DemoSeeder::balanceReference().year());
    c.ultimoBalanco = lastBalance(plan, lastYear);
    if (plan.fixedBalancoOk) {
        c.ultimoBalancoOk = *plan.fixedBalancoOk;
    } else if (plan.unload || (plan.flags[ClientPlan::FlagBalanco] == 1 && m_random.chance(0.3))) {
        if (!c.ultimoBalanco.isValid())
            c.ultimoBalancoOk = QDate(lastYear, 12, 31);
        else
            c.ultimoBalancoOk = m_random.chance(0.4) ? QDate() : c.ultimoBalanco.addYears(-1);
    } else {
        // Equal dates, or both missing, mean that nothing is left to unload.
        c.ultimoBalancoOk = c.ultimoBalanco;
    }
}

// A fixed date comes first, then balanceDue, which wins over the exemption flag. A due balance is
// missing or before the reference: 2016-12-30 at the latest, otherwise a year end from 2010 to
// 2015.
QDate ClientRecordMaker::lastBalance(const ClientPlan& plan, int lastYear)
{
    const QDate balanceRef = DemoSeeder::balanceReference();
    if (plan.fixedBalanco)
        return *plan.fixedBalanco;
    if (plan.balanceDue) {
        const double roll = m_random.fraction();
        return roll < 0.3 ? QDate() : roll < 0.4 ? balanceRef.addDays(-1) : QDate(m_random.between(2010, 2015), 12, 31);
    }
    if (plan.flags[ClientPlan::FlagBalanco] == 1) {
        const double roll = m_random.fraction();
        return roll < 0.5   ? QDate()
               : roll < 0.8 ? QDate(m_random.between(2008, 2015), 12, 31)
                            : QDate(lastYear, 12, 31);
    }
    const double roll = m_random.fraction();
    // Every result here is on or after the reference, so a client not planned as due never looks
    // overdue. With lastYear 2023 the second case gives 2022-12-31; the max() keeps it from
    // falling below 2016. The third case lands exactly on the reference, the edge that still
    // counts as current.
    return roll < 0.6    ? QDate(lastYear, 12, 31)
           : roll < 0.8  ? QDate(std::max(lastYear - 1, balanceRef.year()), 12, 31)
           : roll < 0.85 ? balanceRef
                         : QDate(m_random.between(balanceRef.year(), lastYear), 12, 31);
}

// Whether the client waits for support (ag_atend) and what for (ag_atend_texto).
void ClientRecordMaker::fillSupport(const ClientPlan& plan, ClientRecord& c)
{
    if (plan.waiting) {
        c.agAtend = 1;
        c.agAtendTexto = m_random.pick(m_words.waitingTexts);
        return;
    }
    // A client that is not waiting may still carry a leftover text, so only agAtend equal to 1
    // marks a waiting client, not the text.
    c.agAtend = m_random.chance(0.85) ? std::optional<int>(0) : std::nullopt;
    const double roll = m_random.fraction();
    c.agAtendTexto = roll < 0.7 ? QStringLiteral("") : roll < 0.9 ? QString() : m_random.pick(m_words.waitingTexts);
}

// The box's place, the contract's due date, the fiscal release, the message mark and the last backup.
void ClientRecordMaker::fillContractAndBackup(ClientRecord& c)
{
    c.top = m_random.between(0, 600);
    c.left1 = m_random.between(0, 1100);
    // From 20 days past due to a year ahead, so expired contracts occur too.
    c.venctoContrato = m_random.chance(0.85) ? m_today.addDays(m_random.between(-20, 365)) : QDate();
    c.liberadoFiscal = m_random.chance(0.85) ? m_today.addDays(-m_random.between(1, 120)) : QDate();
    const double selRoll = m_random.fraction();
    c.selMsg = selRoll < 0.8 ? std::optional<int>(0) : selRoll < 0.9 ? std::optional<int>(1) : std::nullopt;
    const double backupRoll = m_random.fraction();
    // Backups are either fresh (up to 2 days old) or clearly stale (8 days or more), with nothing
    // in between. For the remaining rolls both fields stay empty.
    if (backupRoll < 0.75) {
        c.dataUltBackup = m_today.addDays(-m_random.between(0, 2));
        c.horaUltBackup = SeedText::clockText(m_random.timeOfDay(0, 24));
    } else if (backupRoll < 0.9) {
        c.dataUltBackup = m_today.addDays(-m_random.between(8, 240));
        c.horaUltBackup = SeedText::clockText(m_random.timeOfDay(0, 24));
    }
}

// Gives a missing date or one strictly before the movement reference. With the reference at
// 2024-04-30 the second case gives 2024-04-29, one day too old, and the third 2024-03-31.
QDate ClientRecordMaker::overdueDate()
{
    const double roll = m_random.fraction();
    if (roll < 0.2)
        return QDate();
    if (roll < 0.3)
        return m_movementRef.addDays(-1);
    if (roll < 0.65)
        return QDate(m_movementRef.year(), m_movementRef.month(), 1).addDays(-1); // the month before
    return m_movementRef.addDays(-m_random.between(2, 500));
}

// Gives the reference itself or a later day up to today, never an overdue date. With today at
// 2024-05-17 the span is 17, so the days run from 2024-05-01 to 2024-05-17. The check on span
// comes first and keeps the range given to between() from being empty.
QDate ClientRecordMaker::currentMovementDate()
{
    const int span = int(m_movementRef.daysTo(m_today));
    if (span <= 0 || m_random.chance(0.6))
        return m_movementRef;
    return m_movementRef.addDays(m_random.between(1, span));
}

QString ClientRecordMaker::movementText(const QDate& date)
{
    if (!date.isValid())
        return m_random.chance(0.7) ? QString() : QStringLiteral("");
    if (m_random.chance(0.1))
        return utf8("Manual ") + m_random.pick(m_words.technicians) + QLatin1String(" - ") + SeedText::brDate(date);
    // The stamp may trail the movement by up to 12 days. The order of the two limits matters: the
    // first keeps the stamp out of the future, the second then keeps it from preceding the
    // movement. A fixed date of 2024-05-20 with today at 2024-05-17 is first pulled back to the
    // 17th, then restored to the 20th.
    QDate when = date.addDays(m_random.between(0, 12));
    if (when > m_today)
        when = m_today;
    if (when < date)
        when = date;
    return SeedText::stamp(when, m_random.timeOfDay(7, 22));
}
