#include "BoardLookups.h"

#include "Connection.h"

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
        ++m_statements;
        m_packetLimit = query.next() ? query.value(0).toLongLong() : 1024 * 1024;
        if (m_packetLimit <= 0)
            m_packetLimit = 1024 * 1024;
    }
    return m_packetLimit;
}

QStringList BoardLookups::inLists(const QStringList& cnpjs, int overhead)
{
    // Text is sent as UTF-8: up to 4 bytes a character.
    const qint64 budget = std::max<qint64>(1024, packetLimit() - overhead - kStatementReserve);
    QStringList lists;
    QString current;
    for (const QString& cnpj : cnpjs) {
        const QString literal = m_connection->quote(cnpj);
        if (!current.isEmpty() && (current.size() + literal.size() + 1) * 4 > budget) {
            lists << current;
            current.clear();
        }
        if (!current.isEmpty())
            current += QLatin1Char(',');
        current += literal;
    }
    if (!current.isEmpty())
        lists << current;
    return lists;
}

QHash<QString, QStringList> BoardLookups::matchLoaded(const QStringList& keys, const QSet<QString>& loaded)
{
    QHash<QString, QStringList> matches;
    QVector<QStringList> unmatched;
    for (const QString& key : keys) {
        if (loaded.contains(key))
            matches[key] << key;
        else
            unmatched.append({m_connection->quote(key)});
    }
    // Keys the server took as equal to a loaded cnpj without being the same
    // text (letter case, trailing spaces): let the server pair them.
    for (const QString& derived : unionSelects(unmatched, {QStringLiteral("k")}, 256)) {
        QSqlQuery query = m_connection->exec(QStringLiteral("select c.cnpj, r.k from clientes c\n"
                                                            "join (%1) r on c.cnpj = r.k")
                                                 .arg(derived));
        ++m_statements;
        while (query.next()) {
            const QString cnpj = query.value(0).toString();
            if (loaded.contains(cnpj))
                matches[query.value(1).toString()] << cnpj;
        }
    }
    return matches;
}

QStringList BoardLookups::unionSelects(const QVector<QStringList>& rows, const QStringList& names, int overhead)
{
    const qint64 budget = std::max<qint64>(4096, packetLimit() - overhead - kStatementReserve);
    QStringList statements;
    QString current;
    for (const QStringList& values : rows) {
        QString select;
        if (current.isEmpty()) {
            QStringList aliased;
            for (int i = 0; i < values.size(); ++i)
                aliased << values.at(i) + QStringLiteral(" as ") + names.at(i);
            select = QStringLiteral("select ") + aliased.join(QStringLiteral(", "));
        } else {
            select = QStringLiteral("\nunion all select ") + values.join(QStringLiteral(", "));
            // Text is sent as UTF-8: up to 4 bytes a character.
            if ((current.size() + select.size()) * 4 > budget) {
                statements << current;
                current.clear();
                QStringList aliased;
                for (int i = 0; i < values.size(); ++i)
                    aliased << values.at(i) + QStringLiteral(" as ") + names.at(i);
                select = QStringLiteral("select ") + aliased.join(QStringLiteral(", "));
            }
        }
        current += select;
    }
    if (!current.isEmpty())
        statements << current;
    return statements;
}

QSet<QString> BoardLookups::waitingClients(const QStringList& cnpjs)
{
    QSet<QString> waiting;
    if (cnpjs.isEmpty())
        return waiting;
    const QSet<QString> loaded(cnpjs.cbegin(), cnpjs.cend());
    QStringList keys;
    for (const QString& list : inLists(cnpjs, 128)) {
        QSqlQuery query = m_connection->exec(QStringLiteral("select distinct cnpj from tickets\n"
                                                            "where status = 0\n"
                                                            "and cnpj in (%1)")
                                                 .arg(list));
        ++m_statements;
        while (query.next())
            keys << query.value(0).toString();
    }
    const QHash<QString, QStringList> matches = matchLoaded(keys, loaded);
    for (const QStringList& clients : matches)
        for (const QString& cnpj : clients)
            waiting.insert(cnpj);
    return waiting;
}

QHash<QString, BoardLookups::Access> BoardLookups::latestAccesses(const QStringList& cnpjs)
{
    QHash<QString, Access> latest;
    if (cnpjs.isEmpty())
        return latest;
    const QSet<QString> loaded(cnpjs.cbegin(), cnpjs.cend());
    QHash<QString, Access> byKey;
    QStringList keys;
    for (const QString& list : inLists(cnpjs, 512)) {
        // Rows whose cnpj the server takes as equal form one partition, as they
        // would answer one client's "where cnpj = ..." look-up.
        QSqlQuery query = m_connection->exec(
            QStringLiteral("select cnpj, data, hora, versao from (\n"
                           "select cnpj, data, hora, versao,\n"
                           "row_number() over (partition by cnpj order by data desc, hora desc) as n\n"
                           "from acessos where cnpj in (%1)) latest\n"
                           "where n = 1")
                .arg(list));
        ++m_statements;
        while (query.next()) {
            const QString key = query.value(0).toString();
            keys << key;
            byKey.insert(key, Access{query.value(1), query.value(2), query.value(3)});
        }
    }
    const QHash<QString, QStringList> matches = matchLoaded(keys, loaded);
    for (auto it = matches.cbegin(); it != matches.cend(); ++it)
        for (const QString& cnpj : it.value())
            latest.insert(cnpj, byKey.value(it.key()));
    return latest;
}

void BoardLookups::writeBack(const QVector<WriteBack>& rows)
{
    if (rows.isEmpty())
        return;
    auto flag = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
    auto date = [](bool set, const QVariant& v) {
        if (!set || v.isNull())
            return QStringLiteral("cast(null as date)");
        return QStringLiteral("cast('%1' as date)").arg(v.toDate().toString(QStringLiteral("yyyy-MM-dd")));
    };
    QVector<QStringList> values;
    values.reserve(rows.size());
    for (const WriteBack& row : rows) {
        values.append({m_connection->quote(row.cnpj), flag(row.setAccessText),
                       row.setAccessText ? m_connection->quote(row.accessText) : QStringLiteral("null"),
                       flag(row.setAccessDate), date(row.setAccessDate, row.accessDate), flag(row.setRelease),
                       date(row.setRelease, row.release)});
    }
    const QStringList names = {QStringLiteral("k"),  QStringLiteral("st"), QStringLiteral("t"), QStringLiteral("sd"),
                               QStringLiteral("d"),  QStringLiteral("sl"), QStringLiteral("l")};
    // Each renewed column is assigned only on the rows that renew it; the
    // others keep whatever the row holds at that moment.
    const QString statement = QStringLiteral("update clientes c join (\n%1\n) w on c.cnpj = w.k\n"
                                             "set c.data_hora_ult_acesso = if(w.st, w.t, c.data_hora_ult_acesso),\n"
                                             "c.data_ult_acesso = if(w.sd, w.d, c.data_ult_acesso),\n"
                                             "c.liberado_fiscal = if(w.sl, w.l, c.liberado_fiscal)");
    for (const QString& derived : unionSelects(values, names, 512)) {
        m_connection->exec(statement.arg(derived));
        ++m_statements;
    }
}
