#include "BoardLookups.h"

#include "Connection.h"

#include <QMap>
#include <QSqlQuery>

namespace {
// Room left in every statement for its fixed text.
constexpr int kStatementReserve = 4096;
} // namespace

BoardLookups::BoardLookups(Connection* connection)
    : m_connection(connection)
{
}

qint64 BoardLookups::packetLimit()
{
    if (m_packetLimit == 0) {
        QSqlQuery query = m_connection->exec(QStringLiteral("select @@max_allowed_packet"));
        m_packetLimit = query.next() ? query.value(0).toLongLong() : 1024 * 1024;
        if (m_packetLimit <= 0)
            m_packetLimit = 1024 * 1024;
    }
    return m_packetLimit;
}

QList<QStringList> BoardLookups::batches(const QStringList& pieces, int overhead)
{
    if (pieces.isEmpty())
        return {};
    const qint64 budget = std::max<qint64>(4096, packetLimit() - overhead - kStatementReserve);
    QList<QStringList> batches(1);
    qint64 size = 0;
    for (const QString& piece : pieces) {
        // Text is sent as UTF-8: up to 4 bytes a character.
        const qint64 bytes = (piece.size() + 32) * 4;
        if (!batches.last().isEmpty() && size + bytes > budget) {
            batches.append(QStringList());
            size = 0;
        }
        batches.last() << piece;
        size += bytes;
    }
    return batches;
}

QHash<QString, BoardLookups::Facts> BoardLookups::lookUp(bool withLatestAccess)
{
    QString sql = QStringLiteral("select c.cnpj,\n"
                                 "exists (select 1 from tickets t\n"
                                 "where t.status = 0\n"
                                 "and t.cnpj = c.cnpj) as waiting");
    if (withLatestAccess) {
        // The latest access as one text, its parts apart by a unit separator.
        // A NULL part reads as empty text, which every use takes the same way.
        sql += QStringLiteral(",\n(select concat(ifnull(a.data, ''), char(31), ifnull(a.hora, ''), char(31),\n"
                              "ifnull(a.versao, '')) from acessos a\n"
                              "where a.cnpj = c.cnpj\n"
                              "order by a.data desc, a.hora desc\n"
                              "limit 1) as latest");
    }
    sql += QStringLiteral("\nfrom clientes c");
    QSqlQuery query = m_connection->exec(sql);

    QHash<QString, Facts> facts;
    facts.reserve(query.size() > 0 ? query.size() : 1024);
    while (query.next()) {
        Facts f;
        f.waiting = query.value(1).toInt() != 0;
        if (withLatestAccess && !query.isNull(2)) {
            const QString latest = query.value(2).toString();
            const qsizetype first = latest.indexOf(QChar(31));
            const qsizetype second = latest.indexOf(QChar(31), first + 1);
            if (first >= 0 && second > first) {
                f.hasAccess = true;
                const QDate data = QDate::fromString(latest.left(first), Qt::ISODate);
                f.access.data = data.isValid() ? QVariant(data) : QVariant(QMetaType::fromType<QDate>());
                f.access.hora = latest.mid(first + 1, second - first - 1);
                f.access.versao = latest.mid(second + 1);
            }
        }
        facts.insert(query.value(0).toString(), f);
    }
    return facts;
}

void BoardLookups::writeBack(const QVector<WriteBack>& rows)
{
    auto flag = [](bool b) {
        return b ? QStringLiteral("1") : QStringLiteral("0");
    };
    auto dateLiteral = [](const QDate& d) {
        return QStringLiteral("cast('%1' as date)").arg(d.toString(QStringLiteral("yyyy-MM-dd")));
    };

    // The fiscal release is one date for all the rows that renew it.
    QMap<QDate, QStringList> releases;
    QStringList accesses;
    for (const WriteBack& row : rows) {
        if (row.setRelease)
            releases[row.release] << m_connection->quote(row.cnpj);
        if (row.setAccessText || row.setAccessDate) {
            const bool hasDate = row.setAccessDate && !row.accessDate.isNull();
            accesses << QStringList{m_connection->quote(row.cnpj) + QStringLiteral(" as k"),
                                    flag(row.setAccessText) + QStringLiteral(" as st"),
                                    (row.setAccessText ? m_connection->quote(row.accessText) : QStringLiteral("null")) +
                                        QStringLiteral(" as t"),
                                    flag(row.setAccessDate) + QStringLiteral(" as sd"),
                                    (hasDate ? dateLiteral(row.accessDate.toDate())
                                             : QStringLiteral("cast(null as date)")) +
                                        QStringLiteral(" as d")}
                            .join(QStringLiteral(", "));
        }
    }

    for (auto it = releases.cbegin(); it != releases.cend(); ++it) {
        for (const QStringList& batch : batches(it.value(), 128)) {
            m_connection->exec(QStringLiteral("update clientes set liberado_fiscal = %1\n"
                                              "where cnpj in (%2)")
                                   .arg(dateLiteral(it.key()), batch.join(QLatin1Char(','))));
        }
    }

    // Each access column is assigned only on the rows that renew it; the
    // others keep whatever the row holds at that moment.
    for (const QStringList& batch : batches(accesses, 256)) {
        m_connection->exec(QStringLiteral("update clientes c join (\nselect %1\n) w on c.cnpj = w.k\n"
                                          "set c.data_hora_ult_acesso = if(w.st, w.t, c.data_hora_ult_acesso),\n"
                                          "c.data_ult_acesso = if(w.sd, w.d, c.data_ult_acesso)")
                               .arg(batch.join(QStringLiteral("\nunion all select "))));
    }
}
