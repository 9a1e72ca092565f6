#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>

class CentralData;

// Stores one message for one client installation in `mensagem`, with the file
// named in the attachment box carried whole in the row (always bound, never in
// the statement's text). The new row's number is taken under a server lock
// that every monitor takes, so two monitors sending at once never take the same.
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
    static inline const QString kNextKey = QStringLiteral("select max(id_msg) as m from mensagem");

    explicit MessageDispatch(CentralData* data);

    // The clock for the date and time of sending (tests fix it).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // Writes the row on the shared query, which then holds it (the attachment
    // shown by its size). Throws when the file cannot be read, is larger than
    // the server takes in one statement, or the database refuses.
    Stored send(const Message& message);

    // The file-name part of a path: after the last folder or drive separator.
    static QString attachmentName(const QString& path);
    // "10,0 MB": megabytes with one decimal, in the regional format.
    static QString megabytes(qint64 bytes);
    // "(anexo, 10,0 MB)"
    static QString attachmentCell(qint64 bytes);
    // The history lines of one message.
    static QStringList historyLines(const Stored& stored, const QString& text);

private:
    QByteArray readAttachment(const QString& path, const Message& message);
    int takeNextKey();
    void lockKey();
    void unlockKey() noexcept;

    CentralData* m_data;
    std::function<QDateTime()> m_clock;
};
