#include "LatestAccessCache.h"

bool LatestAccessCache::needsFullReading(const QDateTime& now, qint64 highest,
                                         const QHash<QString, BoardLookups::Facts>& clients) const
{
    if (!m_fullAt.isValid() || m_fullAt.msecsTo(now) >= kFullEveryMs || m_fullAt > now)
        return true;
    // Rows deleted at the top, or the table emptied.
    if (highest < m_highest)
        return true;
    for (auto it = clients.cbegin(); it != clients.cend(); ++it) {
        if (!m_knownClients.contains(it.key()))
            return true;
    }
    return false;
}

void LatestAccessCache::readInFull(BoardLookups& lookups, const QDateTime& now, qint64 highest,
                                   const QHash<QString, BoardLookups::Facts>& clients)
{
    // Numbered before the reading: a row numbered later is read next time.
    m_latest = lookups.latestAccessKeys(m_keyColumn);
    m_knownClients = QSet<QString>(clients.keyBegin(), clients.keyEnd());
    m_highest = highest;
    m_fullAt = now;
    m_marks.clear();
    m_marks.emplace_back(now, highest);
    m_lastReading = Reading::Full;
}

qint64 LatestAccessCache::rereadFrom(const QDateTime& now)
{
    // Numbers are given in order: a row numbered after a reading has a number
    // above the highest that reading saw. So the rows above the highest seen
    // by the newest reading at least kLateCommitMs old hold every row that
    // committed within that time of being numbered. Until a reading is that
    // old, the full reading's highest less kMarginRows.
    while (m_marks.size() > 1 && m_marks.at(1).first.msecsTo(now) >= kLateCommitMs)
        m_marks.pop_front();
    const auto& [at, highest] = m_marks.front();
    if (at.msecsTo(now) >= kLateCommitMs)
        return highest;
    return std::max<qint64>(-1, highest - kMarginRows);
}

QHash<QString, BoardLookups::Facts> LatestAccessCache::lookUp(BoardLookups& lookups, qint64 sessionId,
                                                              const QDateTime& now)
{
    const std::lock_guard lock(m_mutex);
    if (sessionId != m_sessionId) {
        const QString column = lookups.accessKeyColumn();
        if (column.compare(m_keyColumn, Qt::CaseInsensitive) != 0)
            m_fullAt = {};
        m_keyColumn = column;
        m_indexed = !lookups.latestAccessIndex().isEmpty();
        m_sessionId = sessionId;
    }
    if (m_keyColumn.isEmpty() || m_indexed) {
        // Nothing kept: a table that gets its key, or loses its index, is read in full first.
        m_latest.clear();
        m_fullAt = {};
        m_lastReading = m_indexed ? Reading::Indexed : Reading::WithoutKey;
        return lookups.lookUp(true);
    }

    QHash<QString, BoardLookups::Facts> facts = lookups.lookUp(false);
    const qint64 highest = lookups.highestAccessKey(m_keyColumn);
    if (needsFullReading(now, highest, facts)) {
        // A failure half-way leaves nothing to trust: the next reading is full.
        m_fullAt = {};
        readInFull(lookups, now, highest, facts);
    } else {
        const QHash<QString, QByteArray> fresh = lookups.latestAccessKeys(m_keyColumn, rereadFrom(now));
        for (auto it = fresh.cbegin(); it != fresh.cend(); ++it) {
            QByteArray& latest = m_latest[it.key()];
            if (it.value() > latest)
                latest = it.value();
        }
        m_highest = std::max(m_highest, highest);
        m_marks.emplace_back(now, m_highest);
        m_lastReading = Reading::Incremental;
    }

    for (auto it = facts.begin(); it != facts.end(); ++it) {
        const auto latest = m_latest.constFind(it.key());
        if (latest != m_latest.cend())
            it->hasAccess = BoardLookups::parseAccess(QString::fromUtf8(*latest), it->access);
    }
    return facts;
}
