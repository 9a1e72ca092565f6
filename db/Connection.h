#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <memory>

class QSqlError;

class QSqlQuery;

// A connection to the central database, used on the thread that first opens
// it and on no other (the program's sessions each own one on their worker's
// thread). It starts closed; every opening, explicit or implicit, first runs
// the before-connect hook, which may cancel it, and then sends the idle
// time-out statement.
class Connection : public QObject {
    Q_OBJECT
public:
    struct Settings {
        QString host;
        int port = 0; // 0: the client library's default
        QString databaseName;
        QString userName;
        QString password;
        // TLS, on when a CA is given or TLS is required: the server's
        // certificate must chain to the CA file (without one, to the system's
        // CAs) and name `host`, and a session that is not encrypted is
        // refused. A client certificate and key are optional.
        QString tlsCa;
        QString tlsCert;
        QString tlsKey;
        bool tlsRequired = false;
        // The client library's compressed protocol: fewer bytes on a slow or
        // distant link, for a little processor time at both ends.
        bool compress = false;
        // Where the session turns when it cannot be opened here: a replica's
        // settings name the central server, so that reads go on, from there,
        // while the replica is away. Every opening tries this server first.
        std::shared_ptr<const Settings> fallback;
    };
    // Whether two settings open the same session (fallbacks compared alike).
    static bool sameSettings(const Settings& a, const Settings& b);

    static inline const QString kTimeoutStatement = QStringLiteral("SET wait_timeout=28800");

    explicit Connection(QObject* parent = nullptr);
    ~Connection() override;

    // Server, credentials and the names the connection profile applies.
    void setSettings(const Settings& settings);
    const Settings& settings() const { return m_settings; }

    void setDatabaseName(const QString& name) { m_databaseName = name; }
    void setUserName(const QString& name) { m_userName = name; }
    QString databaseName() const { return m_databaseName; }
    QString userName() const { return m_userName; }

    // Runs before every opening; throwing SilentCancel leaves the connection closed.
    void setBeforeConnect(std::function<void()> hook) { m_beforeConnect = std::move(hook); }
    const std::function<void()>& beforeConnect() const { return m_beforeConnect; }

    bool isOpen() const;
    void open();
    void close();

    // Close, apply the connection profile ("01": the configured names), open.
    void reconnect(const QString& profileCode);
    // The board's variant: the configured names whatever the profile.
    void reconnectWithConfiguredNames();

    // Runs a statement on the open connection (opening it first when closed).
    QSqlQuery exec(const QString& sql);
    // Runs a statement with bound values (blobs go this way, never through SQL text).
    QSqlQuery execBound(const QString& sql, const QVariantList& values);

    // What the program knows of its session, read (or set) when it opened.
    struct SessionState {
        bool noBackslashEscapes = false;
        bool autocommit = true;
        QString characterSet;
        // The TLS protocol and cipher in use; both empty when not encrypted.
        QString tlsProtocol;
        QString tlsCipher;
        // Whether the packets of the session travel compressed.
        bool compressed = false;
        // With a list of hosts (a cluster's nodes, tried in order): the one
        // the session reached, "host:port"; empty with one host.
        QString reachedServer;
        // The server the session is open on, as the client library reached it.
        QString serverHost;
        int serverPort = 0;
        // Opened on the fallback server, and why the settings' own could not be.
        bool onFallback = false;
        QString fallbackReason;
    };
    const SessionState& session() const { return m_session; }
    // "Conexão OK", whether what crosses the network is encrypted, and how,
    // and, when it is, that it travels compressed.
    static QString connectionOk(const SessionState& session);

    // The quoted literal of a text for this connection's session, opening it
    // first when closed. Build statements after any reconnect, never before.
    QString quote(const QString& text);

    // The client library's handle (MYSQL*) of the open connection; null when closed.
    void* nativeHandle() const;

    QSqlDatabase database() const { return QSqlDatabase::database(m_name, false); }
    QString connectionName() const { return m_name; }

signals:
    void aboutToClose();
    void opened();

private:
    void applyConfiguredNames();
    // Opens the session on one server: the settings' own or their fallback.
    void openOn(const Settings& server);
    // Server, names, password and connect options of a connection about to
    // open; throws DbError for TLS files that cannot be read.
    void prepare(QSqlDatabase& db, const Settings& server) const;
    // The driver's connect options for a server; throws as prepare() does.
    static QString connectOptions(const Settings& server);
    // Checks the encryption of a new session against its server's settings;
    // the refusal as text.
    QString checkEncryption(const Settings& server);
    // Reads the session's escaping mode, makes sure of utf8mb4 and autocommit;
    // the problem as text when the session cannot be made so.
    QString learnSession(const Settings& server);
    [[noreturn]] void fail(const QSqlError& error) const;

    QString m_name;
    Settings m_settings;
    QString m_databaseName;
    QString m_userName;
    std::function<void()> m_beforeConnect;
    SessionState m_session;
};
