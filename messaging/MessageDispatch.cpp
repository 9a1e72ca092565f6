#include "MessageDispatch.h"

#include "CentralData.h"
#include "Connection.h"
#include "Dataset.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSqlQuery>
#include <stdexcept>

namespace {
// Every monitor takes this lock (one per database) from reading the largest
// message number until its insert is stored.
const QString kLock = QStringLiteral("concat('mensagem.id_msg@', database())");
constexpr int kLockWaitSeconds = 30;
// Room in one statement besides the values themselves: the packet header,
// the statement, the parameter types and lengths.
constexpr qint64 kStatementOverhead = 4096;

std::runtime_error failure(const QString& message)
{
    return std::runtime_error(message.toStdString());
}
} // namespace

MessageDispatch::MessageDispatch(CentralData* data)
    : m_data(data)
    , m_clock([] { return QDateTime::currentDateTime(); })
{
}

QString MessageDispatch::attachmentName(const QString& path)
{
    qsizetype cut = -1;
    for (QChar separator : {QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char(':')})
        cut = qMax(cut, path.lastIndexOf(separator));
    return path.mid(cut + 1);
}

QString MessageDispatch::megabytes(qint64 bytes)
{
    return QLocale().toString(static_cast<double>(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB");
}

QString MessageDispatch::attachmentCell(qint64 bytes)
{
    return QStringLiteral("(anexo, ") + megabytes(bytes) + QLatin1Char(')');
}

QStringList MessageDispatch::historyLines(const Stored& stored, const QString& text)
{
    QStringList lines{QStringLiteral("Você enviou para: ") + stored.cnpj + QStringLiteral(" - ") +
                      Dataset::shortDateText(stored.date) + QStringLiteral(" - ") + stored.time};
    lines << text.split(QLatin1Char('\n'));
    return lines;
}

QByteArray MessageDispatch::readAttachment(const QString& path, const Message& message)
{
    // The size first: a file the server cannot take in one statement is never read.
    const QFileInfo info(path);
    if (info.isFile()) {
        QSqlQuery limitQuery = m_data->ZConnection2->exec(QStringLiteral("select @@max_allowed_packet"));
        const qint64 limit = limitQuery.next() ? limitQuery.value(0).toLongLong() : 0;
        const qint64 others = message.cnpj.toUtf8().size() + message.text.toUtf8().size() +
                              message.origin.toUtf8().size() + attachmentName(path).toUtf8().size();
        if (limit > 0 && info.size() + others + kStatementOverhead > limit)
            throw failure(QStringLiteral("O anexo tem %1; o servidor aceita no máximo %2.")
                              .arg(megabytes(info.size()), megabytes(limit)));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw failure(QStringLiteral("Não foi possível abrir o anexo \"%1\": %2").arg(path, file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw failure(QStringLiteral("Não foi possível ler o anexo \"%1\": %2").arg(path, file.errorString()));
    return bytes;
}

void MessageDispatch::lockKey()
{
    QSqlQuery lock =
        m_data->ZConnection2->exec(QStringLiteral("select get_lock(%1, %2)").arg(kLock).arg(kLockWaitSeconds));
    if (!lock.next() || lock.value(0).toInt() != 1)
        throw failure(QStringLiteral("Outro monitor está gravando uma mensagem; tente novamente."));
}

void MessageDispatch::unlockKey() noexcept
{
    try {
        Connection* connection = m_data->ZConnection2;
        // A connection that went away has released the lock with it.
        if (connection->isOpen())
            connection->exec(QStringLiteral("select release_lock(%1)").arg(kLock));
    } catch (...) {
    }
}

int MessageDispatch::takeNextKey()
{
    QSqlQuery query = m_data->ZConnection2->exec(kNextKey);
    // An empty table gives NULL, counted as 0.
    return (query.next() ? query.value(0).toInt() : 0) + 1;
}

MessageDispatch::Stored MessageDispatch::send(const Message& message)
{
    const bool attached = !message.attachmentPath.isEmpty();
    // Non-null even when empty, so that an empty attachment is stored empty, not NULL.
    QByteArray content("");
    if (attached)
        content = readAttachment(message.attachmentPath, message);

    const QDateTime now = m_clock();
    Stored stored;
    stored.cnpj = message.cnpj;
    stored.date = now.date();
    stored.time = now.time().toString(QStringLiteral("HH:mm:ss"));
    stored.attachmentBytes = content.size();

    Dataset* query = m_data->ZQuery1;
    lockKey();
    try {
        stored.id = takeNextKey();
        query->close();
        query->setSql(kInsertTarget);
        query->setUpdateTarget(QStringLiteral("mensagem"), QStringLiteral("id_msg"));
        query->open();
        query->append();
        query->setValue(QStringLiteral("id_msg"), stored.id);
        query->setValue(QStringLiteral("cnpj"), message.cnpj);
        query->setValue(QStringLiteral("mensagem"), message.text);
        query->setValue(QStringLiteral("leu"), 0);
        query->setValue(QStringLiteral("tipo"), 0);
        query->setValue(QStringLiteral("nomeanexo"), attached ? attachmentName(message.attachmentPath) : QString(""));
        query->setValue(QStringLiteral("anexo"), content);
        query->setValue(QStringLiteral("data_envio"), stored.date);
        query->setValue(QStringLiteral("hora_envio"), stored.time);
        query->setValue(QStringLiteral("cnpj_origem"), message.origin);
        query->post();
    } catch (...) {
        if (query->isEditing())
            query->cancel();
        query->setUpdateTarget(QString(), QString());
        unlockKey();
        throw;
    }
    // The shared query is read-only again for whoever opens it next.
    query->setUpdateTarget(QString(), QString());
    unlockKey();

    // The grids show the attachment by its size; the bytes are not kept.
    const int column = query->fieldIndex(QStringLiteral("anexo"));
    if (column >= 0 && !query->eof())
        query->setLocalValue(query->recNo(), column,
                             content.isEmpty() ? QVariant(QString()) : QVariant(attachmentCell(content.size())));
    return stored;
}
