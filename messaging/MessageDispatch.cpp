#include "MessageDispatch.h"

#include "CentralData.h"
#include "Connection.h"
#include "Dataset.h"
#include "DbError.h"
#include "NextKeyInsert.h"
#include "RawSession.h"
#include "SessionWorker.h"

#include <QFile>
#include <QLocale>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {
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

QByteArray MessageDispatch::readAttachment(const QString& path, const Message& message, qint64 limit)
{
    // Opened without waiting (a pipe nobody writes to would hold the window),
    // then judged by what was opened, not by its name: a path changed between
    // a look and the read cannot slip a device or a pipe in.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw failure(QStringLiteral("Não foi possível abrir o anexo \"%1\": %2")
                          .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw failure(QStringLiteral("Não foi possível abrir o anexo \"%1\": %2").arg(path, file.errorString()));
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0)
        throw failure(QStringLiteral("Não foi possível ler o anexo \"%1\": %2")
                          .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    if (!S_ISREG(opened.st_mode)) {
        const QString what = S_ISDIR(opened.st_mode)                              ? QStringLiteral("uma pasta")
                             : S_ISFIFO(opened.st_mode)                           ? QStringLiteral("um pipe")
                             : S_ISCHR(opened.st_mode) || S_ISBLK(opened.st_mode) ? QStringLiteral("um dispositivo")
                             : S_ISSOCK(opened.st_mode)                           ? QStringLiteral("um socket")
                                                        : QStringLiteral("um arquivo especial");
        throw failure(QStringLiteral("O anexo \"%1\" é %2, não um arquivo; só arquivos podem ser anexados. Nada foi "
                                     "gravado.")
                          .arg(path, what));
    }

    // The size first: a file the server cannot take in one statement is never read.
    const qint64 others = message.cnpj.toUtf8().size() + message.text.toUtf8().size() + message.origin.toUtf8().size() +
                          attachmentName(path).toUtf8().size();
    const qint64 room = limit > 0 ? limit - others - kStatementOverhead : qint64(opened.st_size);
    auto tooLarge = [&](qint64 size) {
        return failure(
            QStringLiteral("O anexo tem %1; o servidor aceita no máximo %2.").arg(megabytes(size), megabytes(limit)));
    };
    if (opened.st_size > room)
        throw tooLarge(opened.st_size);
    // Then at most one byte more than there is room for: a file that grew
    // since is refused as well, and never read whole.
    QByteArray bytes;
    bytes.reserve(qsizetype(opened.st_size));
    constexpr qint64 kChunk = 1 << 20;
    while (bytes.size() <= room) {
        const qsizetype before = bytes.size();
        const qint64 want = qMin<qint64>(kChunk, room + 1 - before);
        bytes.resize(before + qsizetype(want));
        const qint64 got = file.read(bytes.data() + before, want);
        if (got < 0)
            throw failure(QStringLiteral("Não foi possível ler o anexo \"%1\": %2").arg(path, file.errorString()));
        bytes.resize(before + qsizetype(got));
        if (got == 0)
            break;
    }
    if (bytes.size() > room)
        throw tooLarge(bytes.size());
    return bytes;
}

int MessageDispatch::insert(Connection* connection, const Message& message, const QString& name,
                            const QByteArray& content, const QDate& date, const QString& time)
{
    const std::optional<int> id =
        NextKeyInsert::run(connection, QStringLiteral("mensagem"), QStringLiteral("id_msg"),
                           {QStringLiteral("cnpj"), QStringLiteral("mensagem"), QStringLiteral("leu"),
                            QStringLiteral("tipo"), QStringLiteral("nomeanexo"), QStringLiteral("anexo"),
                            QStringLiteral("data_envio"), QStringLiteral("hora_envio"), QStringLiteral("cnpj_origem")},
                           {message.cnpj, message.text, 0, 0, name, content, date, time, message.origin});
    if (!id)
        throw failure(QStringLiteral("A numeração das mensagens chegou ao fim: o maior id_msg já é "
                                     "2147483647. A mensagem não foi gravada."));
    return *id;
}

namespace {
// The row stored, and the shared query's columns to show it in.
struct Written {
    MessageDispatch::Stored stored;
    QString name;
    QByteArray content;
    std::shared_ptr<ResultSet> columns;
};

// On the program's session's thread: reads the attachment, then writes the
// row sent at `now`.
Written writeRow(Connection& connection, const MessageDispatch::Message& message, const QDateTime& now)
{
    const bool attached = !message.attachmentPath.isEmpty();
    // Non-null even when empty, so that an empty attachment is stored empty, not NULL.
    Written written;
    written.content = QByteArray("");
    // The size first: a file the server cannot take in one statement is never read.
    if (attached)
        written.content = MessageDispatch::readAttachment(message.attachmentPath, message,
                                                          RawSession::of(&connection).maxAllowedPacket());
    MessageDispatch::Stored& stored = written.stored;
    stored.cnpj = message.cnpj;
    stored.date = now.date();
    stored.time = now.time().toString(QStringLiteral("HH:mm:ss"));
    stored.attachmentBytes = written.content.size();
    written.name = attached ? MessageDispatch::attachmentName(message.attachmentPath) : QString("");
    // The table's columns, as an empty result.
    written.columns = std::make_shared<ResultSet>(RawSession::of(&connection).read(MessageDispatch::kInsertTarget));
    stored.id = MessageDispatch::insert(&connection, message, written.name, written.content, stored.date, stored.time);
    return written;
}

// On the window's thread: the shared query shows the row stored, the table's
// columns, then the row.
void showStoredRow(Dataset* query, const MessageDispatch::Message& message, const Written& written)
{
    query->setSql(MessageDispatch::kInsertTarget);
    query->adoptResult(std::move(*written.columns));
    const QList<QPair<const char*, QVariant>> row = {
        {"id_msg", written.stored.id},
        {"cnpj", message.cnpj},
        {"mensagem", message.text},
        {"leu", 0},
        {"tipo", 0},
        {"nomeanexo", written.name},
        {"anexo", written.content},
        {"data_envio", written.stored.date},
        {"hora_envio", written.stored.time},
        {"cnpj_origem", message.origin},
    };
    QHash<int, QVariant> values;
    for (const auto& [column, value] : row) {
        const int index = query->fieldIndex(QLatin1String(column));
        if (index >= 0)
            values.insert(index, value);
    }
    query->addStoredRow(values);
    // The grids show the attachment by its size; the bytes are not kept.
    const int column = query->fieldIndex(QStringLiteral("anexo"));
    if (column >= 0 && !query->eof())
        query->setLocalValue(query->recNo(), column,
                             written.content.isEmpty()
                                 ? QVariant(QString())
                                 : QVariant(MessageDispatch::attachmentCell(written.content.size())));
}
} // namespace

void MessageDispatch::send(QObject* context, const Message& message, Sent sent, Failed failed)
{
    const QDateTime now = m_clock();
    CentralData* data = m_data;
    data->programSession->run(
        context, SessionWorker::Renew::Keep,
        [message, now](Connection& connection, std::atomic<qint64>&) {
            return std::any(writeRow(connection, message, now));
        },
        [data, message, sent, failed](const SessionWorker::Outcome& outcome) {
            if (!outcome.ok) {
                if (!outcome.cancelled && failed)
                    failed(outcome.error, outcome.errorCode);
                return;
            }
            const auto& written = std::any_cast<const Written&>(outcome.value);
            showStoredRow(data->sharedQuery, message, written);
            if (sent)
                sent(written.stored);
        });
}
