/*
 * Generates one client's demo accesses by drawing from a shared random source: first how many,
 * then the computers, the times and the versions. Rows are sorted by date and time before versions
 * are stamped, because the last row counts as the latest access and its values are copied to the
 * client's record. The random source is held by reference and each draw uses it up a little, so
 * adding or reordering draws shifts the values drawn after them.
 */
#include "AccessRecordMaker.h"

#include "SeedRandom.h"
#include "SeedText.h"
#include "SeedVocabulary.h"

#include <QSet>

#include <algorithm>

AccessRecordMaker::AccessRecordMaker(SeedRandom& random, const SeedVocabulary& words, const QDate& today,
                                     double accessesPerClient)
    : m_random(random)
    , m_words(words)
    , m_today(today)
    , m_accessesPerClient(accessesPerClient)
{
}

void AccessRecordMaker::make(const ClientPlan& plan, ClientRecord& client, QList<AccessRecord>& accesses)
{
    const int count = accessCount(plan);
    // A client without accesses gets a placeholder text and a null date. Its version is empty if
    // the plan wants all dates null; otherwise it has an even chance of an old version.
    if (count == 0) {
        client.dataHoraUltAcesso = QStringLiteral(" - ");
        client.dataUltAcesso = QDate();
        client.versao = plan.allDatesNull ? QString() : (m_random.chance(0.5) ? pickOldVersion() : QString());
        return;
    }
    const QStringList pcs = pcNames();
    QList<AccessRecord> rows = timedAccesses(client.cnpj, count, pcs);
    const QString latest = stampVersions(plan, rows);

    // The count is at least 1 here, so a last row exists, and the sort has made it the newest.
    const AccessRecord& last = rows.constLast();
    client.dataHoraUltAcesso = SeedText::stamp(last.data, last.hora);
    client.dataUltAcesso = last.data;
    client.versao = latest;
    accesses.append(rows);
}

int AccessRecordMaker::accessCount(const ClientPlan& plan)
{
    int count = 0;
    if (!plan.noAccess) {
        // From 1 upwards, the range is chosen so that its middle is the average: 4.0 gives 1 to 7.
        // Below 1 the average serves as the chance of a single access, so 0.3 gives one access to
        // about three clients in ten.
        const double average = m_accessesPerClient;
        if (average >= 1.0)
            count = m_random.between(1, std::max(1, int(average * 2.0 - 1.0 + 0.5)));
        else if (average > 0.0)
            count = m_random.chance(average) ? 1 : 0;
        // The plan's minimum raises the count, but the cap of 1000 is applied last and wins. It
        // also keeps the count far below the 54000 distinct seconds timedAccesses() can draw.
        count = std::min(std::max(count, plan.minAccesses), 1000);
    }
    return count;
}

// One to three computers: a till, a named computer or a Windows default name.
QStringList AccessRecordMaker::pcNames()
{
    QStringList pcs;
    const int pcCount = m_random.between(1, 3);
    for (int i = 0; i < pcCount; ++i) {
        switch (m_random.between(0, 2)) {
        case 0:
            pcs << QStringLiteral("CAIXA-%1").arg(m_random.between(1, 8), 2, 10, QLatin1Char('0'));
            break;
        case 1:
            pcs << m_random.pick(m_words.pcNames);
            break;
        default: {
            static constexpr char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ0123456789";
            QString name = QStringLiteral("DESKTOP-");
            // sizeof counts the terminating zero, so the last usable index is sizeof minus 2: 33
            // for these 34 characters.
            for (int k = 0; k < 7; ++k)
                name += QLatin1Char(alphabet[m_random.between(0, int(sizeof alphabet) - 2)]);
            pcs << name;
            break;
        }
        }
    }
    return pcs;
}

QList<AccessRecord> AccessRecordMaker::timedAccesses(const QString& cnpj, int count, const QStringList& pcs)
{
    QSet<int> seconds;
    QList<AccessRecord> rows;
    rows.reserve(count);
    while (rows.size() < count) {
        // Times run from 07:00:00 to 21:59:59. A second already used is drawn again even if the
        // day would differ, so no two rows tie in the sort below.
        const int second = m_random.between(7 * 3600, 22 * 3600 - 1);
        if (seconds.contains(second))
            continue;
        seconds.insert(second);
        AccessRecord row;
        row.cnpj = cnpj;
        // Today and the 59 days before it make up the 60 days.
        row.data = m_today.addDays(-m_random.between(0, 59));
        row.hora = QTime(0, 0).addSecs(second);
        row.nomePc = pcs[m_random.between(0, int(pcs.size()) - 1)];
        rows.append(row);
    }
    std::sort(rows.begin(), rows.end(), [](const AccessRecord& a, const AccessRecord& b) {
        return a.data != b.data ? a.data < b.data : a.hora < b.hora;
    });
    return rows;
}

QString AccessRecordMaker::stampVersions(const ClientPlan& plan, QList<AccessRecord>& rows)
{
    // A version fixed by the plan comes first, then the outdated mark, and only then a current
    // version. The rows must be sorted and not empty.
    const QString latest = !plan.latestVersion.isEmpty() ? plan.latestVersion
                           : plan.outdated               ? pickOldVersion()
                                                         : pickCurrentVersion();
    // Earlier rows: the same version, or an older one the client upgraded from.
    const int upgradeAt = (!plan.outdated && m_random.chance(0.3)) ? m_random.between(0, int(rows.size()) - 1) : -1;
    const QString before = !plan.earlierVersion.isEmpty() ? plan.earlierVersion : pickOldVersion();
    // With five rows and an upgrade at index 2, rows 0 and 1 get the older version and rows 2 to 4
    // the latest. An upgrade at index 0, or none (-1), gives all rows the latest.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const bool isLatest = i == rows.size() - 1;
        if (isLatest)
            rows[i].versao = latest;
        else if (!plan.earlierVersion.isEmpty())
            rows[i].versao = before;
        else if (plan.outdated)
            rows[i].versao = m_random.chance(0.7) ? latest : before;
        else
            rows[i].versao = (upgradeAt >= 0 && i < upgradeAt) ? before : latest;
    }
    return latest;
}

// A version of an up-to-date installation, by the versions' weights.
QString AccessRecordMaker::pickCurrentVersion()
{
    int total = 0;
    for (const auto& v : m_words.currentVersions)
        total += v.weight;
    // The roll walks down the weights: with weights 5 and 3, a roll of 6 passes the first, becomes
    // 1 and lands on the second. The list must not be empty.
    int roll = m_random.between(0, total - 1);
    for (const auto& v : m_words.currentVersions) {
        if (roll < v.weight)
            return v.version;
        roll -= v.weight;
    }
    return m_words.currentVersions.constFirst().version;
}

// A version older than the minimum the board accepts.
QString AccessRecordMaker::pickOldVersion()
{
    return m_random.pick(m_words.oldVersions);
}
