#include "ReplicaSync.h"

#include "RawSession.h"

void ReplicaSync::noteWrites(st_mysql* central)
{
    const QString gtid = RawSession(central).scalar(QStringLiteral("select @@last_gtid")).toString();
    if (gtid.isEmpty())
        return;
    const std::lock_guard lock(m_mutex);
    m_position = gtid;
}

void ReplicaSync::catchUp(st_mysql* replica)
{
    QString position;
    {
        const std::lock_guard lock(m_mutex);
        if (m_position.isEmpty() || m_position == m_reached)
            return;
        position = m_position;
    }
    const RawSession session(replica);
    // 0 once applied, -1 when the time ran out: either way the read goes on.
    session.scalar(QStringLiteral("select master_gtid_wait(%1, %2)").arg(session.quote(position)).arg(kWaitSeconds));
    // Once for each write: a replica that did not get there in time is read
    // as it stands until the next write.
    const std::lock_guard lock(m_mutex);
    m_reached = position;
}
