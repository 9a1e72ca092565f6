#include "BoardLookups.h"

#include "SqlQuote.h"

#include <QMap>
#include <QSet>
#include <algorithm>

namespace {
// Room left in every statement for its fixed text.
constexpr int kStatementReserve = 4096;
// The largest statement the write-back builds, in bytes.
constexpr qint64 kLargestStatement = 4 * 1024 * 1024;
// Moves every TIME value (at least -838:59:59) above zero.
constexpr int kTimeOffset = 3020400;
} // namespace

BoardLookups::BoardLookups(const RawSession& session)
    : m_session(session)
{
}

qint64 BoardLookups::packetLimit()
{
    if (m_packetLimit == 0) {
        m_packetLimit = m_session.maxAllowedPacket();
        if (m_packetLimit <= 0)
            m_packetLimit = 1024 * 1024;
    }
    return m_packetLimit;
}

qint64 BoardLookups::statementBudget(int overhead)
{
    // Text is sent as UTF-8: at most 3 bytes for each UTF-16 unit. A few
    // megabytes a statement keep the text built at any moment small.
    return std::clamp<qint64>(packetLimit() - overhead - kStatementReserve, 4096, kLargestStatement) / 3;
}

void BoardLookups::sendInParts(const QString& head, const QList<qsizetype>& rows,
                               const std::function<QString(qsizetype)>& piece, const QString& tail)
{
    // head, the rows' pieces joined by "union all select", tail; as many statements
    // as the budget asks for, each built only when its turn comes.
    const QString separator = QStringLiteral("\nunion all select ");
    const qint64 budget = statementBudget(head.size() + tail.size());
    QString sql;
    auto send = [&] {
        if (sql.isEmpty())
            return;
        m_session.execute(head + sql + tail);
        sql.clear();
    };
    for (const qsizetype row : rows) {
        const QString next = piece(row);
        if (!sql.isEmpty() && sql.size() + separator.size() + next.size() > budget)
            send();
        if (!sql.isEmpty())
            sql += separator;
        sql += next;
    }
    send();
}

QString BoardLookups::latestAccessIndex()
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
            return it.key();
    }
    return {};
}

QString BoardLookups::accessKeyText()
{
    // NULL below any value: the date's text (empty when NULL), a unit
    // separator, the time's seconds moved above zero and padded to 8 digits
    // followed by its own text (empty when NULL), another separator and the
    // version. Any text sorts above an empty one, and the separator below
    // every digit.
    return QStringLiteral("concat(ifnull(a.data, ''), char(31),\n"
                          "ifnull(concat(lpad(time_to_sec(a.hora) + %1, 8, '0'), a.hora), ''),\n"
                          "char(31), ifnull(a.versao, ''))")
        .arg(kTimeOffset);
}

QString BoardLookups::statement(bool withLatestAccess)
{
    const QString accessKey = accessKeyText();
    const QString index = withLatestAccess ? latestAccessIndex() : QString();
    const bool perClientAccess = !index.isEmpty();

    QString sql = QStringLiteral("select c.cnpj, w.cnpj is not null as waiting");
    if (perClientAccess) {
        // The index leads each client's look-up straight to its latest access.
        // It is named: right after a bulk load the table's statistics can
        // still say it is empty, and the optimizer would then scan the whole
        // index once per client.
        sql += QStringLiteral(",\n(select %1 from acessos a force index (%2)\n"
                              "where a.cnpj = c.cnpj\n"
                              "order by a.data desc, a.hora desc\n"
                              "limit 1) as latest")
                   .arg(accessKey, SqlQuote::identifier(index));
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
    auto flag = [](bool set) {
        return set ? QStringLiteral("1") : QStringLiteral("0");
    };
    auto date = [](const QVariant& value) {
        return value.isNull() || !value.toDate().isValid()
                   ? QStringLiteral("cast(null as date)")
                   : QStringLiteral("cast('%1' as date)").arg(value.toDate().toString(QStringLiteral("yyyy-MM-dd")));
    };
    auto text = [this](const QVariant& value) {
        return value.isNull() ? QStringLiteral("null") : m_session.quote(value.toString());
    };

    // The fiscal release is one date for all the rows that renew it. Each
    // row's piece is made when its statement is built.
    QMap<QDate, QList<qsizetype>> releases;
    QList<qsizetype> accesses;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows.at(i).setRelease)
            releases[rows.at(i).release] << i;
        if (rows.at(i).setAccessText || rows.at(i).setAccessDate)
            accesses << i;
    }
    const auto releasePiece = [&](qsizetype i) {
        const WriteBack& row = rows.at(i);
        return m_session.quote(row.cnpj) + QStringLiteral(" as k, ") + date(row.releaseRead) + QStringLiteral(" as r");
    };
    const auto accessPiece = [&](qsizetype i) {
        const WriteBack& row = rows.at(i);
        return QStringList{m_session.quote(row.cnpj) + QStringLiteral(" as k"),
                           flag(row.setAccessText) + QStringLiteral(" as st"),
                           text(row.setAccessText ? QVariant(row.accessText) : QVariant()) + QStringLiteral(" as t"),
                           text(row.accessTextRead) + QStringLiteral(" as rt"),
                           flag(row.setAccessDate) + QStringLiteral(" as sd"),
                           date(row.setAccessDate ? row.accessDate : QVariant()) + QStringLiteral(" as d"),
                           date(row.accessDateRead) + QStringLiteral(" as rd")}
            .join(QStringLiteral(", "));
    };

    for (auto it = releases.cbegin(); it != releases.cend(); ++it) {
        sendInParts(QStringLiteral("update clientes c join (\nselect "), it.value(), releasePiece,
                    QStringLiteral("\n) w on c.cnpj = w.k\n"
                                   "set c.liberado_fiscal = %1\n"
                                   "where c.liberado_fiscal <=> w.r")
                        .arg(date(it.key())));
    }

    // Each access column is assigned only on the rows that renew it and
    // still hold what was read; the others keep whatever they hold then.
    sendInParts(QStringLiteral("update clientes c join (\nselect "), accesses, accessPiece,
                QStringLiteral("\n) w on c.cnpj = w.k\n"
                               "set c.data_hora_ult_acesso = if(w.st and c.data_hora_ult_acesso <=> w.rt, w.t, "
                               "c.data_hora_ult_acesso),\n"
                               "c.data_ult_acesso = if(w.sd and c.data_ult_acesso <=> w.rd, w.d, c.data_ult_acesso)"));
}

QString BoardLookups::accessKeyColumn()
{
    const ResultSet result = m_session.read(QStringLiteral("select column_name, extra from information_schema.columns\n"
                                                           "where table_schema = database()\n"
                                                           "and table_name = 'acessos'\n"
                                                           "and column_key = 'PRI'"));
    // A key of one column, numbered by the server.
    if (result.rows.rowCount() != 1 ||
        !result.rows.text(0, 1).contains(QLatin1String("auto_increment"), Qt::CaseInsensitive))
        return QString();
    return result.rows.text(0, 0);
}

qint64 BoardLookups::highestAccessKey(const QString& keyColumn)
{
    const QVariant highest =
        m_session.scalar(QStringLiteral("select max(%1) from acessos").arg(SqlQuote::identifier(keyColumn)));
    return highest.isNull() ? -1 : highest.toLongLong();
}

QHash<QString, QByteArray> BoardLookups::latestAccessKeys(const QString& keyColumn, qint64 above)
{
    // The keys compared as bytes, here and by whoever merges them: the same
    // order on the server and off it.
    QString sql = QStringLiteral("select c.cnpj, l.latest from clientes c\n"
                                 "join (select a.cnpj, max(cast(%1 as binary)) as latest from acessos a\n")
                      .arg(accessKeyText());
    if (above >= 0)
        sql += QStringLiteral("where a.%1 > %2\n").arg(SqlQuote::identifier(keyColumn)).arg(above);
    sql += QStringLiteral("group by a.cnpj) l on l.cnpj = c.cnpj");
    const ResultSet result = m_session.read(sql);
    QHash<QString, QByteArray> latest;
    latest.reserve(result.rows.rowCount());
    for (int r = 0; r < result.rows.rowCount(); ++r)
        latest.insert(result.rows.text(r, 0), result.rows.value(r, 1).toByteArray());
    return latest;
}
