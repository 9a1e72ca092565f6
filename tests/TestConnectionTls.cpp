// Encrypted connections: the TLS settings against the private servers that
// scripts/test starts (one without TLS, one that speaks only TLS with a
// certificate for 127.0.0.1, one that speaks only TLS with a certificate for
// another host name, all three signed by the test CA), and the three sessions
// of the program on the same settings.
#include "CentralData.h"
#include "Connection.h"
#include "DbError.h"
#include "RawSession.h"
#include "ResultReader.h"
#include "SessionWorker.h"
#include "Settle.h"
#include "TestDatabase.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>
#include <memory>

namespace {
// Opens connections to three test servers under different CAs, client certificates and accounts,
// and checks which of them open, what a refusal says and whether both ends name the same cipher.
// The settings of a row come from settingsFor() for address and login and from certificate() for
// file paths. The rows for the x509 account rely on initTestCase() having created it. The last
// test hands such settings to CentralData and checks that its sessions reconnect with them, are
// refused on a wrong host name, and can have a running statement cancelled.
enum class Server { Plain, Tls, OtherName };

// An empty name stays empty instead of turning into the bare directory path, so a row that names
// no file leaves that setting unset.
QString certificate(const QString& name)
{
    return name.isEmpty() ? QString() : TestDatabase::environment("MONITOR_TEST_TLS_DIR") + QLatin1Char('/') + name;
}

// Name and password are pasted between single quotes into the SQL that creates the account, so
// neither may hold a quote or a backslash.
const QString kX509User = QStringLiteral("monitor_x509");
const QString kX509Password = QStringLiteral("Cert-Only.7");

// Fills in address and login only. The TLS fields keep their defaults, and the caller sets those
// its case needs.
Connection::Settings settingsFor(Server server)
{
    Connection::Settings s;
    // An address rather than localhost, which the MySQL client library on Unix takes to mean the
    // local socket. It is also the name that the server's certificate has to match.
    s.host = QStringLiteral("127.0.0.1");
    switch (server) {
    case Server::Plain:
        s.port = TestDatabase::port();
        s.userName = TestDatabase::adminUser();
        s.password = TestDatabase::adminPassword();
        break;
    case Server::Tls:
        s.port = TestDatabase::environment("MONITOR_TEST_TLS_PORT").toInt();
        s.userName = TestDatabase::environment("MONITOR_TEST_TLS_USER");
        s.password = TestDatabase::environment("MONITOR_TEST_TLS_PASSWORD");
        break;
    case Server::OtherName:
        // Valid credentials: only the certificate's name stands in the way.
        s.port = TestDatabase::environment("MONITOR_TEST_TLS_OTHER_PORT").toInt();
        s.userName = TestDatabase::environment("MONITOR_TEST_TLS_USER");
        s.password = TestDatabase::environment("MONITOR_TEST_TLS_OTHER_PASSWORD");
        break;
    }
    return s;
}

// What an open connection's server reports of the session's encryption.
QString serverSideCipher(Connection& connection)
{
    // The row holds the variable's name and then its value, so column 1 is the cipher, empty on a
    // plain session. The marker for a missing row keeps that case from passing as unencrypted.
    QSqlQuery query = connection.exec(QStringLiteral("show session status like 'Ssl_cipher'"));
    return query.next() ? query.value(1).toString() : QStringLiteral("<no row>");
}

// Returns an empty text on success and the message of a DbError otherwise; opening() takes an
// empty text to mean that the connection opened.
QString openingError(Connection& connection)
{
    try {
        connection.open();
    } catch (const DbError& error) {
        return error.message();
    }
    return {};
}
} // namespace

// Lets QTest keep a Server in a data column. The macro specializes a Qt template, so it has to
// stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Server)

class TestConnectionTls : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void opening_data();
    void opening();
    void everySessionOnTheSameSettings();

private:
    void runOnTls(const QString& sql);
};

// Uses a new connection for each statement and does not call open(), so it relies on exec() to
// connect with the settings given.
void TestConnectionTls::runOnTls(const QString& sql)
{
    Connection admin;
    Connection::Settings s = settingsFor(Server::Tls);
    s.tlsCa = certificate(QStringLiteral("ca.pem"));
    s.tlsRequired = true;
    admin.setSettings(s);
    admin.exec(sql);
}

void TestConnectionTls::initTestCase()
{
    // An account of the TLS server that logs in only with a client
    // certificate signed by the CA.
    runOnTls(QStringLiteral("drop user if exists '%1'@'127.0.0.1'").arg(kX509User));
    // The drop above removes an account left by a run that never reached cleanupTestCase(); create
    // user would fail on it.
    runOnTls(
        QStringLiteral("create user '%1'@'127.0.0.1' identified by '%2' require x509").arg(kX509User, kX509Password));
}

void TestConnectionTls::cleanupTestCase()
{
    runOnTls(QStringLiteral("drop user if exists '%1'@'127.0.0.1'").arg(kX509User));
}

void TestConnectionTls::opening_data()
{
    QTest::addColumn<Server>("server");
    QTest::addColumn<QString>("ca");
    QTest::addColumn<QString>("cert");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("required");
    QTest::addColumn<bool>("x509Account");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<bool>("encrypted");
    // Every part listed must occur in the error text. The list is read only for rows that do not
    // open, and encrypted only for those that do.
    QTest::addColumn<QStringList>("refusalSays");

    const QString ca = QStringLiteral("ca.pem");
    const QString none;
    // clang-format off
    QTest::newRow("TLS-only server, no TLS setting: the server's reason")
        << Server::Tls << none << none << none << false << false << false << false
        << QStringList{QStringLiteral("Access denied")};
    QTest::newRow("TLS-only server, the CA that signed its certificate")
        << Server::Tls << ca << none << none << true << false << true << true << QStringList();
    // Differs from the row above only in the CA, so a refusal here can come only from the check of
    // the chain.
    QTest::newRow("TLS-only server, a CA that did not sign its certificate")
        << Server::Tls << QStringLiteral("other-ca.pem") << none << none << true << false << false << false
        << QStringList{QStringLiteral("verificação da cadeia"), QStringLiteral("tls_ca")};
    // The CA is the right one, so the chain holds and the host name is what is left to fail.
    QTest::newRow("certificate for another host name")
        << Server::OtherName << ca << none << none << true << false << false << false
        << QStringList{QStringLiteral("verificação do nome"), QStringLiteral("127.0.0.1")};
    QTest::newRow("TLS required, server without TLS")
        << Server::Plain << ca << none << none << true << false << false << false
        << QStringList{QStringLiteral("não oferece TLS"), QStringLiteral("tls_required")};
    QTest::newRow("server without TLS, no TLS setting: as before")
        << Server::Plain << none << none << none << false << false << true << false << QStringList();
    QTest::newRow("TLS required without a CA: the system's CAs did not sign the certificate")
        << Server::Tls << none << none << none << true << false << false << false
        << QStringList{QStringLiteral("verificação da cadeia"), QStringLiteral("CAs do sistema")};
    QTest::newRow("TLS required without a CA, server without TLS")
        << Server::Plain << none << none << none << true << false << false << false
        << QStringList{QStringLiteral("não oferece TLS")};
    QTest::newRow("account that requires a client certificate, with one")
        << Server::Tls << ca << QStringLiteral("client.pem") << QStringLiteral("client-key.pem") << true << true
        << true << true << QStringList();
    // Same account and CA as the row above, but no client certificate. The refusal is the server's
    // own, hence its English text instead of one of the program's messages.
    QTest::newRow("account that requires a client certificate, without one")
        << Server::Tls << ca << none << none << true << true << false << false
        << QStringList{QStringLiteral("Access denied")};
    QTest::newRow("CA file that cannot be read")
        << Server::Tls << QStringLiteral("no-such-ca.pem") << none << none << true << false << false << false
        << QStringList{QStringLiteral("tls_ca"), QStringLiteral("no-such-ca.pem")};
    // clang-format on
}

void TestConnectionTls::opening()
{
    QFETCH(Server, server);
    QFETCH(QString, ca);
    QFETCH(QString, cert);
    QFETCH(QString, key);
    QFETCH(bool, required);
    QFETCH(bool, x509Account);
    QFETCH(bool, opens);
    QFETCH(bool, encrypted);
    QFETCH(QStringList, refusalSays);

    Connection::Settings s = settingsFor(server);
    // Replaces the login that settingsFor() chose; the server and its port stay as they are.
    if (x509Account) {
        s.userName = kX509User;
        s.password = kX509Password;
    }
    s.tlsCa = certificate(ca);
    s.tlsCert = certificate(cert);
    s.tlsKey = certificate(key);
    s.tlsRequired = required;
    Connection connection;
    connection.setSettings(s);

    const QString error = openingError(connection);
    QVERIFY2(error.isEmpty() == opens, qPrintable(error));
    QCOMPARE(connection.isOpen(), opens);
    if (!opens) {
        for (const QString& part : refusalSays)
            QVERIFY2(error.contains(part), qPrintable(error));
        // An error text may end up on screen, so it must not carry the password. contains() is
        // true for an empty text, so the refused rows need a password that is not empty.
        QVERIFY2(!error.contains(s.password), qPrintable(error));
        return;
    }
    const Connection::SessionState& session = connection.session();
    if (encrypted) {
        // Accepts TLSv1.2 as well as TLSv1.3, since the version agreed on depends on both ends.
        QVERIFY2(session.tlsProtocol.startsWith(QLatin1String("TLSv1.")), qPrintable(session.tlsProtocol));
        QVERIFY(!session.tlsCipher.isEmpty());
        // The server agrees on the cipher in use.
        QCOMPARE(serverSideCipher(connection), session.tlsCipher);
    } else {
        QVERIFY(session.tlsProtocol.isEmpty());
        QVERIFY(session.tlsCipher.isEmpty());
        // An empty and a null QString compare equal, so this passes on an empty value but not on
        // the marker for a missing row.
        QCOMPARE(serverSideCipher(connection), QString());
    }
}

void TestConnectionTls::everySessionOnTheSameSettings()
{
    CentralData data;
    Connection::Settings s = settingsFor(Server::Tls);
    s.tlsCa = certificate(QStringLiteral("ca.pem"));
    s.tlsRequired = true;
    data.setSettings(s);
    // Each session renewed on its worker, and asked what the server says of its cipher.
    const auto cipherOf = [&](SessionWorker* session) {
        std::optional<SessionWorker::Outcome> outcome;
        // The first function runs against the session's connection and the second receives the
        // outcome. qWaitFor() keeps the event loop turning meanwhile, so the outcome can be
        // delivered.
        session->run(
            this, SessionWorker::Renew::Reconnect,
            [](Connection& connection, std::atomic<qint64>&) { return std::any(serverSideCipher(connection)); },
            [&](const SessionWorker::Outcome& o) { outcome = o; });
        if (!QTest::qWaitFor([&] { return outcome.has_value(); }, 20000))
            return QStringLiteral("(no answer)");
        // any_cast needs exactly the type that the work function stored, here QString; another one
        // would throw.
        return outcome->ok ? std::any_cast<QString>(outcome->value) : QStringLiteral("error: ") + outcome->error;
    };
    for (SessionWorker* session : {data.programSession, data.readerSession, data.consoleSession}) {
        const QString cipher = cipherOf(session);
        QVERIFY2(!session->sessionState().tlsCipher.isEmpty(), qPrintable(session->objectName() + cipher));
        QCOMPARE(cipher, session->sessionState().tlsCipher);
    }

    // A renewed session keeps the settings: one refused by the name check
    // stays refused for each of them.
    Connection::Settings other = settingsFor(Server::OtherName);
    other.tlsCa = s.tlsCa;
    other.tlsRequired = true;
    data.setSettings(other);
    for (SessionWorker* session : {data.programSession, data.readerSession, data.consoleSession}) {
        // cipherOf() reconnects, so the settings just replaced take effect now, and what it
        // returns is its error text rather than a cipher.
        const QString message = cipherOf(session);
        QVERIFY2(message.contains(QStringLiteral("verificação do nome")), qPrintable(message));
    }
    // The cancelling below needs sessions that can connect again.
    data.setSettings(s);

    // A statement on the reader's session, cancelled from the canceller's own
    // session (KILL QUERY): both over TLS.
    SessionWorker::Outcome outcome;
    bool done = false;
    const auto request = data.readerSession->run(
        this, SessionWorker::Renew::Reconnect,
        [](Connection& connection, std::atomic<qint64>&) {
            return std::any(RawSession::of(&connection).read(QStringLiteral("select sleep(30)")).rows.rowCount());
        },
        [&](const SessionWorker::Outcome& o) {
            outcome = o;
            done = true;
        });
    // Cancelling has to wait until the server really runs the statement. The comparison is with
    // the whole text, so this query, whose own text is longer, does not count itself and the count
    // is 1.
    QTRY_COMPARE_WITH_TIMEOUT(
        askSession(data.programSession, QStringLiteral("select count(*) from information_schema.processlist "
                                                       "where info = 'select sleep(30)'"))
            .toInt(),
        1, 10000);
    data.readerSession->cancel(request);
    // The limit of 10 seconds is well below the 30 of the sleep, so the statement cannot have
    // ended by running its full time.
    QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
    QVERIFY(outcome.cancelled);
    QVERIFY(!data.readerSession->sessionState().tlsCipher.isEmpty());
    // The session that sent the cancel must still answer statements afterwards.
    QCOMPARE(askSession(data.cancelSession, QStringLiteral("select 1")).toInt(), 1);
    QVERIFY(!data.cancelSession->sessionState().tlsCipher.isEmpty());
}

// No widgets are used, so an application object without a GUI is enough to run the event loop.
QTEST_GUILESS_MAIN(TestConnectionTls)
#include "TestConnectionTls.moc"
