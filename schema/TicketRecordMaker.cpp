/*
 * Makes support tickets from the client plans and numbers them at the end. make() runs once per
 * client and collects its tickets in m_pending; takeNumbered() then sorts them all, assigns the
 * codes and empties the list. The draws come from the shared SeedRandom, so adding, removing or
 * moving one changes the rows made after it.
 */
#include "TicketRecordMaker.h"

#include "SeedRandom.h"
#include "SeedText.h"
#include "SeedVocabulary.h"

#include <QDateTime>

#include <algorithm>
#include <utility>

TicketRecordMaker::TicketRecordMaker(SeedRandom& random, const SeedVocabulary& words, const QDate& today)
    : m_random(random)
    , m_words(words)
    , m_today(today)
{
}

void TicketRecordMaker::make(const ClientPlan& plan, const ClientRecord& client)
{
    // The area code is read from a phone such as "(11) 3456-7890", where mid(1, 2) gives "11"; 11
    // also stands in when the phone has three characters or fewer.
    int ddd = 11;
    if (client.telefone.size() > 3)
        ddd = client.telefone.mid(1, 2).toInt();
    const QString domain = SeedText::asciiSlug(client.nomeFantasia).left(20) + QStringLiteral(".com.br");

    for (qsizetype i = 0; i < plan.ticketStatuses.size(); ++i)
        m_pending.append({ticket(plan, client, i, ddd, domain), m_order++});
}

TicketRecord TicketRecordMaker::ticket(const ClientPlan& plan, const ClientRecord& client, qsizetype index, int ddd,
                                       const QString& domain)
{
    const int status = plan.ticketStatuses[index];
    TicketRecord t;
    t.cnpj = client.cnpj;
    t.status = status;
    // Status 0 tickets are at most 2 days old, the others at most 89: with today 2026-12-16 the
    // oldest date is 2026-09-18.
    t.data = m_today.addDays(-(status == 0 ? m_random.between(0, 2) : m_random.between(0, 89)));
    const QTime opened = m_random.timeOfDay(7, 19);
    t.hora = SeedText::clockText(opened);
    t.problema =
        (index == 0 && !plan.firstTicketProblem.isEmpty()) ? plan.firstTicketProblem : m_random.pick(m_words.problems);
    const QString requester = m_random.pick(m_words.firstNames);
    t.nomeSolicitante =
        m_random.chance(0.5) ? requester : requester + QLatin1Char(' ') + m_random.pick(m_words.familyNames);
    t.telSolicitante = m_random.chance(0.5) ? client.telefone : m_random.phone(ddd);
    const double mailRoll = m_random.fraction();
    // One roll picks the case: 15% have no address, 40% use the client's own domain and 45% a mail
    // provider, with a number after the name.
    t.emailSolicitante = mailRoll < 0.15   ? QStringLiteral("")
                         : mailRoll < 0.55 ? SeedText::asciiSlug(requester) + QLatin1Char('@') + domain
                                           : SeedText::asciiSlug(requester) + QString::number(m_random.between(1, 99)) +
                                                 QLatin1Char('@') + m_random.pick(m_words.mailProviders);
    // With status 0 the technician is 0 or NULL at even odds; otherwise it is a position in the
    // technicians list, counted from 1.
    t.idSuporte = status == 0 ? (m_random.chance(0.5) ? std::optional<int>(0) : std::nullopt)
                              : std::optional<int>(m_random.between(1, int(m_words.technicians.size())));
    if (status == 3)
        close(t, opened);
    else
        t.obsAtendimento = m_random.chance(0.5) ? QString() : QStringLiteral("");
    t.nomeEmpresa = client.nomeFantasia;
    return t;
}

// A closed ticket: when it was closed, the client's grade and the technician's note.
void TicketRecordMaker::close(TicketRecord& t, const QTime& opened)
{
    // Closing comes 10 minutes to 3 days after opening. If that falls after today, a second draw
    // of at most two hours replaces it; tickets open before 19:00, so it ends by 20:59:59 on the
    // same day. UTC keeps clock changes out of the sum.
    QDateTime end = QDateTime(t.data, opened, Qt::UTC).addSecs(m_random.between(600, 3 * 86400));
    if (end.date() > m_today)
        end = QDateTime(t.data, opened, Qt::UTC).addSecs(m_random.between(600, 7200));
    t.dataFinalizacao = end.date();
    t.horaFinalizacao = SeedText::clockText(end.time());
    const int grade = m_random.between(0, 9);
    // Of the ten rolls, 0 and 1 leave no grade, 2 gives 3, 3 and 4 give 4, and 5 to 9 give 5.
    t.notaAtendimento = grade < 2 ? std::nullopt : std::optional<int>(grade < 3 ? 3 : grade < 5 ? 4 : 5);
    t.obsAtendimento = m_random.pick(m_words.closingNotes);
}

QList<TicketRecord> TicketRecordMaker::takeNumbered()
{
    std::sort(m_pending.begin(), m_pending.end(), [](const PendingTicket& a, const PendingTicket& b) {
        if (a.record.data != b.record.data)
            return a.record.data < b.record.data;
        // Comparing texts works because clockText() pads to HH:MM:SS. std::sort does not keep
        // equal elements in order, so the last key makes the numbering repeatable.
        if (a.record.hora != b.record.hora)
            return a.record.hora < b.record.hora;
        return a.order < b.order;
    });
    QList<TicketRecord> tickets;
    tickets.reserve(m_pending.size());
    int codigo = 1;
    for (PendingTicket& pending : m_pending) {
        pending.record.codigo = codigo++;
        tickets.append(std::move(pending.record));
    }
    m_pending.clear();
    return tickets;
}
