/*
 * Works out which server a reading came from and, for a replica, how far it lags, then words both
 * for the title band. of() settles the source first and asks the server for its replication state
 * only when the session is on the replica. Each early return leaves delayKnown false, which
 * delayNote() takes as nothing to say. Database errors other than a missing privilege leave of()
 * as exceptions.
 */
#include "ReplicaStatus.h"

#include "Connection.h"
#include "DbError.h"
#include "RawSession.h"

#include <QCoreApplication>

namespace {
// The server's number for a statement the account has no privilege for.
constexpr int kNoPrivilege = 1227;
constexpr int kSyntaxError = 1064;

// Names are tried in the order given, so the first one listed wins if a result has several; -1
// means none is there.
int column(const ResultSet& result, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        for (int i = 0; i < result.fields.size(); ++i) {
            if (result.fields.at(i).name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return i;
        }
    }
    return -1;
}

QString tr(const char* text)
{
    return QCoreApplication::translate("ReplicaStatus", text);
}
} // namespace

ReplicaStatus ReplicaStatus::of(Connection& connection)
{
    ReplicaStatus status;
    // With no fallback set in the connection's settings the status keeps its default source,
    // Central, and no statement is sent.
    if (!connection.settings().fallback)
        return status;
    const Connection::SessionState& session = connection.session();
    if (session.onFallback) {
        status.source = Source::Fallback;
        status.fallbackReason = session.fallbackReason;
        return status;
    }
    status.source = Source::Replica;
    ResultSet state;
    const RawSession server = RawSession::of(&connection);
    try {
        try {
            state = server.read(QStringLiteral("SHOW REPLICA STATUS"));
        } catch (const DbError& error) {
            // Servers older than the statement's new name know it by the old one.
            if (error.code() != kSyntaxError)
                throw;
            // A refusal of this second statement reaches the outer catch as well, so a missing
            // privilege is handled alike under either name.
            state = server.read(QStringLiteral("SHOW SLAVE STATUS"));
        }
    } catch (const DbError& error) {
        // Without the privilege the delay stays unsaid; anything else is the
        // session's own failure.
        if (error.code() != kNoPrivilege)
            throw;
        return status;
    }
    // A server that replicates from nothing has no row: nothing to say.
    if (state.rows.rowCount() == 0)
        return status;
    const int io = column(state, {"Slave_IO_Running", "Replica_IO_Running"});
    const int sql = column(state, {"Slave_SQL_Running", "Replica_SQL_Running"});
    const int behind = column(state, {"Seconds_Behind_Master", "Seconds_Behind_Source"});
    // With a column missing the state can't be judged, so the delay stays unknown instead of being
    // reported as zero.
    if (io < 0 || sql < 0 || behind < 0)
        return status;
    status.delayKnown = true;
    const QVariant seconds = state.rows.value(0, behind);
    // Both threads must say exactly "Yes"; a value such as "Connecting" counts as stopped, and so
    // does a NULL delay, which toInt() would turn into 0 and pass off as up to date.
    status.applying = state.rows.text(0, io) == QLatin1String("Yes") &&
                      state.rows.text(0, sql) == QLatin1String("Yes") && !seconds.isNull();
    status.delaySeconds = status.applying ? seconds.toInt() : 0;
    return status;
}

QString ReplicaStatus::delayNote() const
{
    if (source != Source::Replica || !delayKnown)
        return {};
    if (!applying)
        return tr("(réplica parada: dados podem estar desatualizados)");
    // The limit itself is still quiet: 30 seconds gives no note, 31 does.
    if (delaySeconds > kLateSeconds)
        return tr("(réplica %1 s atrás do servidor central)").arg(delaySeconds);
    return {};
}

QString ReplicaStatus::fallbackNote() const
{
    if (source != Source::Fallback)
        return {};
    return tr("Réplica indisponível: lendo do servidor central");
}
