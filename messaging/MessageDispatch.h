#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>

class CentralData;
class Connection;
class QObject;

// Stores one message for one client installation in `mensagem`, with the file
// named in the attachment box carried whole in the row (always bound, never in
// the statement's text). The new row's number (the largest plus 1) is taken
// inside the insert itself, so whoever else writes the table at the same
// moment, the number stored was free; a send that loses a race is run again.
class MessageDispatch {
public:
    struct Message {
        QString cnpj;           // the destination box
        QString text;           // the whole message text
        QString attachmentPath; // empty: no attachment
        QString origin;         // the sender's identification
    };
    // What was stored, as the history shows it.
    struct Stored {
        int id = 0;
        QString cnpj;
        QDate date;
        QString time;
        qint64 attachmentBytes = 0;
    };

    static inline const QString kInsertTarget = QStringLiteral("select * from mensagem\nwhere 1=2");

    explicit MessageDispatch(CentralData* data);

    // The clock for the date and time of sending (tests fix it).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    using Sent = std::function<void(const Stored& stored)>;
    using Failed = std::function<void(const QString& error, int code)>;
    // Reads the attachment and writes the row on the program's session, on
    // its thread; the shared query then holds the row (the attachment shown
    // by its size) and `sent` runs, on the window's thread. `failed` runs
    // instead when the attachment is not a regular file, cannot be read, is
    // larger than the server takes in one statement, when the numbers are
    // used up, or when the database refuses. Neither runs once `context` is gone.
    void send(QObject* context, const Message& message, Sent sent, Failed failed);

    // The insert itself, on any connection: the row under the next free
    // number, which it returns.
    static int insert(Connection* connection, const Message& message, const QString& attachmentName,
                      const QByteArray& content, const QDate& date, const QString& time);

    // The file-name part of a path: after the last folder or drive separator.
    static QString attachmentName(const QString& path);
    // "10,0 MB": megabytes with one decimal, in the regional format.
    static QString megabytes(qint64 bytes);
    // "(anexo, 10,0 MB)"
    static QString attachmentCell(qint64 bytes);
    // The history lines of one message.
    static QStringList historyLines(const Stored& stored, const QString& text);

    // The attachment's bytes, when the server takes them beside the message
    // in one statement of at most `limit` bytes (0: no limit known).
    static QByteArray readAttachment(const QString& path, const Message& message, qint64 limit);

private:
    CentralData* m_data;
    std::function<QDateTime()> m_clock;
};
