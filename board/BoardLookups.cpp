#include "BoardLookups.h"

#include "Connection.h"

#include <QMap>
#include <QSet>

namespace {
// Room left in every statement for its fixed text.
constexpr int kStatementReserve = 4096;
// Moves every TIME value (at least -838:59:59) above zero.
constexpr int kTimeOffset = 3020400;
} // namespace

BoardLookups::BoardLookups(const RawSession& session)
    : m_session(session)
{
}

BoardLookups::BoardLookups(Connection* connection)
    : m_session(RawSession::of(connection))
{
}

qint64 BoardLookups::packetLimit()
{
    if (m_packetLimit == 0) {
        const QVariant limit = m_session.scalar(QStringLiteral("select @@max_allowed_packet"));
        m_packetLimit = limit.isNull() ? 1024 * 1024 : limit.toLongLong();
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

bool BoardLookups::latestAccessIndexed()
{
    // Columns that only some server versions list (an index the optimizer
    // ignores, or that it cannot see) are looked up by name.
    const ResultSet result = m_session.read(QStringLiteral("select * from information_schema.statistics\n"
                                                           "where table_schema = database()\n"
                                                           "and table_name = 'acessos'"));
    auto columnOf = [&result](QLatin1StringView name) {
        for (int c = 0; c < result.fields.size(); ++c) {
            if (result.fields.at(c).name.compare(name, Qt::CaseInsensitive) == 0)
                return c;
        }
        return -1;
    };
    const int cName = columnOf(QLatin1StringView("index_name"));
    const int cPosition = columnOf(QLatin1StringView("seq_in_index"));
    const int cColumn = columnOf(QLatin1StringView("column_name"));
    const int cType = columnOf(QLatin1StringView("index_type"));
    const int cIgnored = columnOf(QLatin1StringView("ignored"));
    const int cVisible = columnOf(QLatin1StringView("is_visible"));
    const PackedRows& rows = result.rows;
    QHash<QString, QMap<int, QString>> indexes;
    QSet<QString> unusable;
    for (int r = 0; r < rows.rowCount(); ++r) {
        auto is = [&](int column, QLatin1StringView text) {
            return column >= 0 && rows.text(r, column).compare(text, Qt::CaseInsensitive) == 0;
        };
        const QString name = rows.text(r, cName);
        indexes[name].insert(rows.value(r, cPosition).toInt(), rows.text(r, cColumn).toLower());
        if ((cType >= 0 && !is(cType, QLatin1StringView("BTREE"))) || is(cIgnored, QLatin1StringView("YES")) ||
            is(cVisible, QLatin1StringView("NO")))
            unusable.insert(name);
    }
    for (auto it = indexes.cbegin(); it != indexes.cend(); ++it) {
        if (!unusable.contains(it.key()) && it->value(1) == QLatin1String("cnpj") &&
            it->value(2) == QLatin1String("data") && it->value(3) == QLatin1String("hora"))
            return true;
    }
    return false;
}

QString BoardLookups::statement(bool withLatestAccess)
{
    // An access as one text that sorts as "order by data, hora" does, NULL
    // below any value: the date's text (empty when NULL), a unit separator,
    // the time's seconds moved above zero and padded to 8 digits followed by
    // its own text (empty when NULL), another separator and the version. Any
    // text sorts above an empty one, and the separator below every digit.
    const QString accessKey = QStringLiteral("concat(ifnull(a.data, ''), char(31),\n"
                                             "ifnull(concat(lpad(time_to_sec(a.hora) + %1, 8, '0'), a.hora), ''),\n"
                                             "char(31), ifnull(a.versao, ''))")
                                  .arg(kTimeOffset);
    const bool perClientAccess = withLatestAccess && latestAccessIndexed();

    QString sql = QStringLiteral("select c.cnpj, w.cnpj is not null as waiting");
    if (perClientAccess) {
        // The index leads each client's look-up straight to its latest access.
        sql += QStringLiteral(",\n(select %1 from acessos a\n"
                              "where a.cnpj = c.cnpj\n"
                              "order by a.data desc, a.hora desc\n"
                              "limit 1) as latest")
                   .arg(accessKey);
    } else if (withLatestAccess) {
        sql += QStringLiteral(",\nl.latest");
    }
    // The waiting tickets, grouped by client once: no index of tickets needed.
    sql += QStringLiteral("\nfrom clientes c\n"
                          "left join (select cnpj from tickets\n"
                          "where status = 0\n"
                          "group by cnpj) w on w.cnpj = c.cnpj");
    if (withLatestAccess && !perClientAccess) {
        // Without that index, one pass over acessos grouped by client: the
        // greatest key is the latest access.
        sql += QStringLiteral("\nleft join (select a.cnpj, max(%1) as latest from acessos a\n"
                              "group by a.cnpj) l on l.cnpj = c.cnpj")
                   .arg(accessKey);
    }
    return sql;
}

QHash<QString, BoardLookups::Facts> BoardLookups::lookUp(bool withLatestAccess)
{
    const ResultSet result = m_session.read(statement(withLatestAccess));
    const PackedRows& rows = result.rows;
    QHash<QString, Facts> facts;
    facts.reserve(std::max(rows.rowCount(), 1024));
    for (int r = 0; r < rows.rowCount(); ++r) {
        Facts f;
        f.waiting = rows.value(r, 1).toInt() != 0;
        if (withLatestAccess) {
            const QVariant latest = rows.value(r, 2);
            if (!latest.isNull())
                f.hasAccess = parseAccess(latest.toString(), f.access);
        }
        facts.insert(rows.text(r, 0), f);
    }
    return facts;
}

bool BoardLookups::parseAccess(const QString& key, Access& access)
{
    const qsizetype first = key.indexOf(QChar(31));
    const qsizetype second = key.indexOf(QChar(31), first + 1);
    if (first < 0 || second < 0)
        return false;
    const QDate data = QDate::fromString(key.left(first), Qt::ISODate);
    access.data = data.isValid() ? QVariant(data) : QVariant(QMetaType::fromType<QDate>());
    // The time's sort part is 8 digits; its text follows.
    const qsizetype hora = first + 1;
    access.hora =
        second > hora ? QVariant(key.mid(hora + 8, second - hora - 8)) : QVariant(QMetaType::fromType<QString>());
    access.versao = key.mid(second + 1);
    return true;
}

void BoardLookups::writeBack(const QVector<WriteBack>& rows)
{
    auto flag = [](bool b) {
        return b ? QStringLiteral("1") : QStringLiteral("0");
    };
    auto date = [](const QVariant& d) {
        return d.isNull() || !d.toDate().isValid()
                   ? QStringLiteral("cast(null as date)")
                   : QStringLiteral("cast('%1' as date)").arg(d.toDate().toString(QStringLiteral("yyyy-MM-dd")));
    };
    auto text = [this](const QVariant& t) {
        return t.isNull() ? QStringLiteral("null") : m_session.quote(t.toString());
    };

    // The fiscal release is one date for all the rows that renew it.
    QMap<QDate, QStringList> releases;
    QStringList accesses;
    for (const WriteBack& row : rows) {
        if (row.setRelease) {
            releases[row.release] << m_session.quote(row.cnpj) + QStringLiteral(" as k, ") + date(row.releaseRead) +
                                         QStringLiteral(" as r");
        }
        if (row.setAccessText || row.setAccessDate) {
            accesses << QStringList{m_session.quote(row.cnpj) + QStringLiteral(" as k"),
                                    flag(row.setAccessText) + QStringLiteral(" as st"),
                                    text(row.setAccessText ? QVariant(row.accessText) : QVariant()) +
                                        QStringLiteral(" as t"),
                                    text(row.accessTextRead) + QStringLiteral(" as rt"),
                                    flag(row.setAccessDate) + QStringLiteral(" as sd"),
                                    date(row.setAccessDate ? row.accessDate : QVariant()) + QStringLiteral(" as d"),
                                    date(row.accessDateRead) + QStringLiteral(" as rd")}
                            .join(QStringLiteral(", "));
        }
    }

    const QString unionAll = QStringLiteral("\nunion all select ");
    for (auto it = releases.cbegin(); it != releases.cend(); ++it) {
        for (const QStringList& batch : batches(it.value(), 256)) {
            m_session.execute(QStringLiteral("update clientes c join (\nselect %1\n) w on c.cnpj = w.k\n"
                                             "set c.liberado_fiscal = %2\n"
                                             "where c.liberado_fiscal <=> w.r")
                                  .arg(batch.join(unionAll), date(it.key())));
        }
    }

    // Each access column is assigned only on the rows that renew it and
    // still hold what was read; the others keep whatever they hold then.
    for (const QStringList& batch : batches(accesses, 384)) {
        m_session.execute(
            QStringLiteral("update clientes c join (\nselect %1\n) w on c.cnpj = w.k\n"
                           "set c.data_hora_ult_acesso = if(w.st and c.data_hora_ult_acesso <=> w.rt, w.t, "
                           "c.data_hora_ult_acesso),\n"
                           "c.data_ult_acesso = if(w.sd and c.data_ult_acesso <=> w.rd, w.d, c.data_ult_acesso)")
                .arg(batch.join(unionAll)));
    }
}
