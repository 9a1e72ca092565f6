#include "Connection.h"

#include "DbError.h"
#include "SqlQuote.h"
#include "TlsHandshake.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <mysql.h>
#include <utility>

namespace {
QAtomicInt g_connectionSerial;

QString serverMessage(const QSqlError& error)
{
    const QString text = error.databaseText().trimmed();
    return text.isEmpty() ? error.text().trimmed() : text;
}

// Where the system keeps the CAs it trusts (hashed names, as OpenSSL reads them).
const QString kSystemCaFolder = QStringLiteral("/etc/ssl/certs");

bool usesTls(const Connection::Settings& settings)
{
    return settings.tlsRequired || !settings.tlsCa.isEmpty();
}

// A refused opening, said as the check that failed when it was one of TLS.
QString openingRefusal(const QSqlError& error, const Connection::Settings& settings)
{
    const QString text = serverMessage(error);
    // CR_SSL_CONNECTION_ERROR: the library's TLS handshake or one of its checks failed.
    if (error.nativeErrorCode() != QLatin1String("2026"))
        return text;
    if (text.contains(QLatin1String("Validation of SSL server certificate failed")))
        return Connection::tr("Conexão recusada: o certificado do servidor não é emitido para o host %1 "
                              "(verificação do nome; %2)")
            .arg(settings.host, text);
    if (text.contains(QLatin1String("SSL is required")))
        return Connection::tr("Conexão recusada: o servidor não oferece TLS, que as configurações exigem "
                              "(tls_required; %1)")
            .arg(text);
    if (text.contains(QLatin1String("certificate"), Qt::CaseInsensitive))
        return Connection::tr("Conexão recusada: o certificado do servidor não foi verificado %1 "
                              "(verificação da cadeia; %2)")
            .arg(settings.tlsCa.isEmpty() ? Connection::tr("pelas CAs do sistema (sem tls_ca)")
                                          : Connection::tr("pela CA de tls_ca"),
                 text);
    return Connection::tr("Conexão TLS recusada: %1").arg(text);
}

// The client library's handle (MYSQL*) of an open connection; null when closed.
void* handleOf(const QSqlDatabase& db)
{
    if (!db.isOpen())
        return nullptr;
    // The driver's handle is named after the C struct ("st_mysql*") by Qt 6
    // and after the typedef ("MYSQL*") where the plugin declares it.
    const QVariant handle = db.driver()->handle();
    const char* type = handle.isValid() ? handle.typeName() : nullptr;
    if (type && (qstrcmp(type, "MYSQL*") == 0 || qstrcmp(type, "st_mysql*") == 0))
        return *static_cast<MYSQL* const*>(handle.data());
    return nullptr;
}
} // namespace

Connection::Connection(QObject* parent)
    : QObject(parent)
    , m_name(QStringLiteral("central-%1").arg(g_connectionSerial.fetchAndAddRelaxed(1)))
{
    QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), m_name);
}

Connection::~Connection()
{
    {
        QSqlDatabase db = database();
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

void Connection::setSettings(const Settings& settings)
{
    m_settings = settings;
    applyConfiguredNames();
}

void Connection::applyConfiguredNames()
{
    m_databaseName = m_settings.databaseName;
    m_userName = m_settings.userName;
}

bool Connection::isOpen() const
{
    return database().isOpen();
}

bool Connection::sameSettings(const Settings& a, const Settings& b)
{
    const bool sameFallback =
        a.fallback == b.fallback || (a.fallback && b.fallback && sameSettings(*a.fallback, *b.fallback));
    return a.host == b.host && a.port == b.port && a.databaseName == b.databaseName && a.userName == b.userName &&
           a.password == b.password && a.tlsCa == b.tlsCa && a.tlsCert == b.tlsCert && a.tlsKey == b.tlsKey &&
           a.tlsRequired == b.tlsRequired && a.compress == b.compress && sameFallback;
}

void Connection::open()
{
    if (isOpen())
        return;
    if (m_beforeConnect)
        m_beforeConnect();
    try {
        openOn(m_settings);
    } catch (const DbError& refused) {
        if (!m_settings.fallback)
            throw;
        // Whatever kept it from opening here (the server away, full, or
        // refusing this account), the reads go on from the fallback; the
        // session says why.
        openOn(*m_settings.fallback);
        m_session.onFallback = true;
        m_session.fallbackReason = refused.message();
    }
}

void Connection::openOn(const Settings& server)
{
    QSqlDatabase db = database();
    prepare(db, server);
    {
        const bool tls = usesTls(server);
        const TlsHandshake::Scope checks({tls, tls});
        if (!db.open())
            throw DbError(openingRefusal(db.lastError(), server), db.lastError().nativeErrorCode().toInt());
    }
    if (const QString refusal = checkEncryption(server); !refusal.isEmpty()) {
        db.close();
        throw DbError(refusal);
    }
    QSqlQuery timeout(db);
    if (!timeout.exec(kTimeoutStatement)) {
        const QSqlError error = timeout.lastError();
        timeout.finish();
        db.close();
        fail(error);
    }
    timeout.finish();
    if (const QString problem = learnSession(server); !problem.isEmpty()) {
        db.close();
        throw DbError(problem);
    }
    emit opened();
}

void Connection::close()
{
    if (!isOpen())
        return;
    emit aboutToClose();
    database().close();
}

void Connection::reconnect(const QString& profileCode)
{
    close();
    if (profileCode == QLatin1String("01"))
        applyConfiguredNames();
    open();
}

void Connection::reconnectWithConfiguredNames()
{
    close();
    applyConfiguredNames();
    open();
}

QSqlQuery Connection::exec(const QString& sql)
{
    open();
    QSqlQuery query(database());
    if (!query.exec(sql))
        fail(query.lastError());
    return query;
}

QSqlQuery Connection::execBound(const QString& sql, const QVariantList& values)
{
    open();
    QSqlQuery query(database());
    if (!query.prepare(sql))
        fail(query.lastError());
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    if (!query.exec())
        fail(query.lastError());
    return query;
}

void* Connection::nativeHandle() const
{
    return handleOf(database());
}

void Connection::prepare(QSqlDatabase& db, const Settings& server) const
{
    db.setHostName(server.host);
    db.setPort(server.port > 0 ? server.port : 3306);
    // The profile's names hold on the fallback too: it serves the same data.
    // Its own account, though, when it has one of its own.
    const bool ownAccount = &server == &m_settings || server.userName == m_settings.userName;
    db.setDatabaseName(m_databaseName);
    db.setUserName(ownAccount ? m_userName : server.userName);
    db.setPassword(server.password);
    db.setConnectOptions(connectOptions(server));
}

QString Connection::connectOptions(const Settings& server)
{
    // Updates report the rows they matched, not only those they changed.
    QString options = QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=10;CLIENT_FOUND_ROWS");
    if (server.compress)
        options += QStringLiteral(";CLIENT_COMPRESS");
    if (!usesTls(server))
        return options;
    // TLS required without a CA of its own: the server is checked against the
    // system's CAs.
    if (server.tlsCa.isEmpty()) {
        if (!QFileInfo(kSystemCaFolder).isDir())
            throw DbError(tr("TLS exigido sem tls_ca, e não há CAs do sistema em %1.").arg(kSystemCaFolder));
        options += QStringLiteral(";SSL_CAPATH=") + kSystemCaFolder;
    }
    const std::pair<const char*, const QString*> files[] = {
        {"SSL_CA", &server.tlsCa}, {"SSL_CERT", &server.tlsCert}, {"SSL_KEY", &server.tlsKey}};
    for (const auto& [key, path] : files) {
        if (path->isEmpty())
            continue;
        const QString setting = QStringLiteral("tls_") + QString::fromLatin1(key).mid(4).toLower();
        const QFileInfo file(*path);
        if (!file.isFile() || !file.isReadable())
            throw DbError(tr("O arquivo de %1 não pode ser lido: %2").arg(setting, *path));
        // The driver splits its options at semicolons.
        if (path->contains(QLatin1Char(';')))
            throw DbError(tr("O caminho de %1 não pode ter ponto e vírgula: %2").arg(setting, *path));
        options += QStringLiteral(";%1=%2").arg(QLatin1String(key), file.absoluteFilePath());
    }
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    // Later drivers have a key for the library's check of the server's name.
    options += QStringLiteral(";MYSQL_OPT_SSL_VERIFY_SERVER_CERT=TRUE");
#endif
    return options;
}

QString Connection::checkEncryption(const Settings& server)
{
    auto* mysql = static_cast<MYSQL*>(nativeHandle());
    const char* cipher = TlsHandshake::cipher(mysql);
    const char* protocol = TlsHandshake::protocol(mysql);
    m_session.tlsCipher = cipher ? QString::fromLatin1(cipher) : QString();
    m_session.tlsProtocol = protocol ? QString::fromLatin1(protocol) : QString();
    // Whatever the options said: the session in use is what counts.
    if (!usesTls(server))
        return {};
    if (m_session.tlsCipher.isEmpty())
        return tr("Conexão recusada: a conexão não está cifrada, e as configurações exigem TLS.");
    if (!TlsHandshake::verifiedServerName(mysql))
        return tr("Conexão recusada: a verificação do nome no certificado do servidor não pôde ser ligada.");
    return {};
}

QString Connection::learnSession(const Settings& server)
{
    auto* mysql = static_cast<MYSQL*>(nativeHandle());
    if (!mysql)
        return tr("The connection is not open.");
    // Texts travel as utf8mb4 both ways; the driver asks for it, and the
    // session is made to say so when the server gave it anything else.
    if (qstrcmp(mysql_character_set_name(mysql), "utf8mb4") != 0 && mysql_set_character_set(mysql, "utf8mb4") != 0)
        return QString::fromUtf8(mysql_error(mysql));
    // Every statement commits on its own, whatever the server's default.
    if (!(mysql->server_status & SERVER_STATUS_AUTOCOMMIT) && mysql_autocommit(mysql, 1) != 0)
        return QString::fromUtf8(mysql_error(mysql));
    // The escaping mode comes from the server's global sql_mode when the
    // session starts; nothing the program runs on this session changes it.
    m_session.noBackslashEscapes = (mysql->server_status & SERVER_STATUS_NO_BACKSLASH_ESCAPES) != 0;
    m_session.characterSet = QString::fromLatin1(mysql_character_set_name(mysql));
    m_session.autocommit = (mysql->server_status & SERVER_STATUS_AUTOCOMMIT) != 0;
    // The library compresses only when the server agreed to it at the handshake.
    m_session.compressed = mysql->net.compress != 0;
    m_session.serverHost = QString::fromUtf8(mysql->host);
    m_session.serverPort = static_cast<int>(mysql->port);
    m_session.onFallback = false;
    m_session.fallbackReason.clear();
    m_session.reachedServer = server.host.contains(QLatin1Char(','))
                                  ? QStringLiteral("%1:%2").arg(QString::fromUtf8(mysql->host)).arg(mysql->port)
                                  : QString();
    return {};
}

QString Connection::connectionOk(const SessionState& session)
{
    const QString encryption = session.tlsCipher.isEmpty()
                                   ? tr("Conexão sem criptografia (sem TLS).")
                                   : tr("Conexão cifrada: %1, %2.").arg(session.tlsProtocol, session.tlsCipher);
    QString text = QStringLiteral("Conexão OK") + QLatin1Char('\n') + encryption;
    if (session.compressed)
        text += QLatin1Char('\n') + tr("Protocolo comprimido (compress=true).");
    if (!session.reachedServer.isEmpty())
        text += QLatin1Char('\n') + tr("Servidor alcançado: %1.").arg(session.reachedServer);
    return text;
}

QString Connection::quote(const QString& text)
{
    // Quoted for the session that will run it: opened first when closed, and
    // in the mode the server reported with its last answer on this session.
    open();
    if (auto* mysql = static_cast<MYSQL*>(nativeHandle()))
        m_session.noBackslashEscapes = (mysql->server_status & SERVER_STATUS_NO_BACKSLASH_ESCAPES) != 0;
    return SqlQuote::literal(text, m_session.noBackslashEscapes);
}

void Connection::fail(const QSqlError& error) const
{
    throw DbError(serverMessage(error), error.nativeErrorCode().toInt());
}
