#pragma once

#include <QDate>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <QVector>

class Connection;

// The board's database work for all clients at once: which clients wait for
// support, each client's latest access, and the write-back of the columns the
// refresh renews. The number of statements does not grow with the number of
// clients (long lists are split only to stay below the server's packet limit),
// and every answer is the one the per-client statements would give: rows are
// matched by the server's own comparison of cnpj.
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

    explicit BoardLookups(Connection* connection);

    // The loaded cnpjs (exact texts) that have a ticket at status 0.
    QSet<QString> waitingClients(const QStringList& cnpjs);
    // The latest access of each loaded cnpj that has one.
    QHash<QString, Access> latestAccesses(const QStringList& cnpjs);
    void writeBack(const QVector<WriteBack>& rows);

    // Statements sent by this object (for the benchmark and the tests).
    int statementsSent() const { return m_statements; }

private:
    qint64 packetLimit();
    // Splits the quoted cnpjs into comma-joined lists that keep each statement
    // below the packet limit.
    QStringList inLists(const QStringList& cnpjs, int overhead);
    // Maps keys returned by the server to the loaded cnpjs that the server
    // takes as equal to them.
    // "select ... union all select ..." texts over the rows, split to stay
    // below the packet limit.
    QStringList unionSelects(const QVector<QStringList>& rows, const QStringList& names, int overhead);
    QHash<QString, QStringList> matchLoaded(const QStringList& keys, const QSet<QString>& loaded);

    Connection* m_connection;
    qint64 m_packetLimit = 0;
    int m_statements = 0;
};
