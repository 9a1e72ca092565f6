#pragma once

#include <QDate>
#include <QHash>
#include <QStringList>
#include <QVariant>
#include <QVector>

class Connection;

// The board's database work for all clients at once: which clients wait for
// support, each client's latest access, and the write-back of the columns the
// refresh renews. The number of statements does not grow with the number of
// clients (a long write-back is split only to stay below the server's packet
// limit), and every answer is the one the per-client statements would give:
// rows are matched by the server's own comparison of cnpj.
class BoardLookups {
public:
    struct Access {
        QVariant data;
        QVariant hora;
        QVariant versao;
    };

    // One client row's renewed columns; only those flagged are written.
    struct WriteBack {
        QString cnpj; // as read
        bool setAccessText = false;
        QString accessText;
        bool setAccessDate = false;
        QVariant accessDate;
        bool setRelease = false;
        QDate release;
    };

    // What the look-up learned of one client.
    struct Facts {
        bool waiting = false;
        bool hasAccess = false;
        Access access;
    };

    explicit BoardLookups(Connection* connection);

    // Each client's waiting state and, when asked, its latest access: one
    // statement whose per-client sub-queries are the look-ups the board would
    // otherwise send for each client. Keyed by the cnpj as stored.
    QHash<QString, Facts> lookUp(bool withLatestAccess);
    void writeBack(const QVector<WriteBack>& rows);

private:
    qint64 packetLimit();
    // The pieces in groups small enough that each statement built from a group
    // stays below the server's packet limit.
    QList<QStringList> batches(const QStringList& pieces, int overhead);

    Connection* m_connection;
    qint64 m_packetLimit = 0;
};
