#pragma once

#include "BoardLookups.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <deque>
#include <mutex>

// Each client's latest access, kept between refreshes so that a refresh reads
// only the accesses that are new, where the access log numbers its rows (an
// auto-increment primary key): after one full reading, the rows above the
// highest number seen are read by that key alone, fast without any other
// index, and merged in. A table without such a key is read in full each time;
// one with an index on (cnpj, data, hora) is looked up through it, each client
// straight to its latest access, which costs no more.
//
// The rows re-read start below the highest number seen: an access whose
// number was given before a reading but that committed after it is caught
// when it committed within kLateCommitMs of being numbered (the installations
// write each access in a short transaction of its own, committed at once);
// until a reading that old exists, the kMarginRows below the full reading's
// highest number are read again (a minute of 200 writes a second, more than
// the whole fleet of installations writes). A full reading runs again
// every kFullEveryMs, when the highest number falls (rows deleted, the table
// emptied), when the key column changes, and when a client shows up that the
// last full reading did not know (its older accesses are below the numbers
// read since).
//
// Used on the session's thread, one refresh at a time.
class LatestAccessCache {
public:
    static constexpr qint64 kFullEveryMs = 30 * 60 * 1000;
    static constexpr qint64 kLateCommitMs = 5 * 60 * 1000;
    static constexpr qint64 kMarginRows = 12000;

    enum class Reading {
        None,
        WithoutKey,  // the table has no numbering key: the full look-up
        Indexed,     // an index leads to each client's latest access: looked up through it
        Full,        // every access read, the cache made anew
        Incremental, // only the accesses numbered above the margin
    };

    // Each client's waiting state and latest access, as BoardLookups::lookUp
    // gives them, on the session `sessionId` (whose start re-reads which
    // column numbers the accesses), at `now`.
    QHash<QString, BoardLookups::Facts> lookUp(BoardLookups& lookups, qint64 sessionId, const QDateTime& now);

    Reading lastReading() const { return m_lastReading; }

private:
    void readInFull(BoardLookups& lookups, const QDateTime& now, qint64 highest,
                    const QHash<QString, BoardLookups::Facts>& clients);
    // The number above which the next incremental reading reads.
    qint64 rereadFrom(const QDateTime& now);
    bool needsFullReading(const QDateTime& now, qint64 highest,
                          const QHash<QString, BoardLookups::Facts>& clients) const;

    std::mutex m_mutex;
    qint64 m_sessionId = -1;
    QString m_keyColumn;
    bool m_indexed = false;              // as the session's start found acessos
    QHash<QString, QByteArray> m_latest; // by clientes.cnpj as stored
    QSet<QString> m_knownClients;        // the clients of the last full reading
    qint64 m_highest = -1;               // the highest number read up to
    QDateTime m_fullAt;
    // The highest number seen by each reading since the newest one at least
    // kLateCommitMs old, oldest first.
    std::deque<std::pair<QDateTime, qint64>> m_marks;
    Reading m_lastReading = Reading::None;
};
