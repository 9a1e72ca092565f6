#pragma once

#include <QDate>
#include <QHash>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

#include "RawSession.h"

// The board's database work for all clients at once: which clients wait for
// support, each client's latest access, and the write-back of the columns the
// refresh renews. The number of statements does not grow with the number of
// clients (a long write-back is split only to stay below the server's packet
// limit), and every answer is the one the per-client statements would give:
// rows are matched by the server's own comparison of cnpj. Neither look-up
// needs an index of tickets or acessos.
class BoardLookups {
public:
    struct Access {
        QVariant data;
        QVariant hora;
        QVariant versao;
    };

    // One client row's renewed columns; only those flagged are written, and
    // each only where it still holds the value read (another writer's change
    // since then stays).
    struct WriteBack {
        QString cnpj; // as read
        bool setAccessText = false;
        QString accessText;
        QVariant accessTextRead;
        bool setAccessDate = false;
        QVariant accessDate;
        QVariant accessDateRead;
        bool setRelease = false;
        QDate release;
        QVariant releaseRead;
    };

    // What the look-up learned of one client.
    struct Facts {
        bool waiting = false;
        bool hasAccess = false;
        Access access;
    };

    // On a session, on the thread that holds it.
    explicit BoardLookups(const RawSession& session);

    // Each client's waiting state and, when asked, its latest access, in one
    // statement, keyed by the cnpj as stored. The waiting tickets are grouped
    // by client once. The latest access is looked up per client when the
    // server reports an index of acessos that leads with cnpj, data and hora;
    // otherwise one grouped pass over acessos finds it. Either way the cost
    // grows with the rows of each table once, not with clients times rows.
    QHash<QString, Facts> lookUp(bool withLatestAccess);
    // The statement lookUp() sends.
    QString statement(bool withLatestAccess);
    // The renewed columns of every row, a few statements in all.
    void writeBack(const QVector<WriteBack>& rows);

    // The column that numbers the rows of acessos (its primary key, given by
    // auto-increment), or nothing when the table has no such key.
    QString accessKeyColumn();
    // The largest number in that column; -1 when the table is empty.
    qint64 highestAccessKey(const QString& keyColumn);
    // Each client's latest access as a key that sorts as the accesses do
    // (bytewise), keyed by the client's cnpj as stored in clientes: over
    // every access, or over those numbered above `above` alone. Grouped by
    // the server once; the range is read by the primary key.
    QHash<QString, QByteArray> latestAccessKeys(const QString& keyColumn, qint64 above = -1);
    // An access from such a key.
    static bool parseAccess(const QString& key, Access& access);

    // The name of a usable index of acessos on (cnpj, data, hora, ...) the
    // server reports; empty when there is none.
    QString latestAccessIndex();

private:
    // An access as one text that sorts as "order by data, hora" does.
    static QString accessKeyText();
    qint64 packetLimit();
    // The characters a statement may hold beside `overhead`, below the
    // server's packet limit.
    qint64 statementBudget(int overhead);
    void sendInParts(const QString& head, const QList<qsizetype>& rows, const std::function<QString(qsizetype)>& piece,
                     const QString& tail);

    RawSession m_session;
    qint64 m_packetLimit = 0;
};
