/*
 * Runs statements through ResultReader on a session pointer that it neither opens nor closes
 * itself. The server's limit is asked for with a query at each call, while the escaping mode comes
 * from the session's status flags.
 */
#include "RawSession.h"

#include "Connection.h"
#include "DbError.h"
#include "ResultReader.h"
#include "SqlQuote.h"

#include <QObject>
#include <algorithm>
#include <mysql.h>

RawSession RawSession::of(Connection* connection)
{
    // Must come before the handle is asked for, as a closed connection may have none yet.
    connection->open();
    auto* session = static_cast<st_mysql*>(connection->nativeHandle());
    if (!session)
        throw DbError(QObject::tr("The connection is not open."));
    return RawSession(session);
}

ResultSet RawSession::read(const QString& sql) const
{
    return ResultReader::read(m_session, sql);
}

qint64 RawSession::execute(const QString& sql) const
{
    return ResultReader::execute(m_session, sql);
}

QVariant RawSession::scalar(const QString& sql) const
{
    const ResultSet result = read(sql);
    if (result.rows.isEmpty() || result.fields.isEmpty())
        return {};
    return result.rows.value(0, 0);
}

qint64 RawSession::maxAllowedPacket() const
{
    const QVariant limit = scalar(QStringLiteral("select @@max_allowed_packet"));
    // No row and an SQL NULL both end as 0.
    return limit.isNull() ? 0 : std::max<qint64>(0, limit.toLongLong());
}

bool RawSession::noBackslashEscapes() const
{
    // As the server reported it with its last answer on this session.
    return (m_session->server_status & SERVER_STATUS_NO_BACKSLASH_ESCAPES) != 0;
}

QString RawSession::quote(const QString& text) const
{
    // The mode is looked up for each literal because a statement can change it; without backslash
    // escapes, a backslash is an ordinary character.
    return SqlQuote::literal(text, noBackslashEscapes());
}
