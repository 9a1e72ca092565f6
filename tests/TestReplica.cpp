// A replica for the reads: a primary and a replica of it, with GTIDs, started
// on loopback for this program alone. The board reads on the replica and
// writes on the central server, turns to the central server while the replica
// is away, and says when the replica lags or stopped applying.
#include "BoardFixture.h"
#include "BoardPage.h"
#include "CentralData.h"
#include "MainWindow.h"
#include "SessionWorker.h"
#include "Settle.h"
#include "TestDatabase.h"

#include <QCheckBox>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>
#include <atomic>
#include <thread>

class TestReplica : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void readsOnReplicaWritesOnCentral();
    void fallsBackWhileReplicaIsAway();
    void replicaStateBesideUpdateTime_data();
    void replicaStateBesideUpdateTime();
    void staleReplicaDoesNotOverwrite();
    void cancelStopsTheReplicasReadAlone();

private:
    static bool dbserver(const QStringList& arguments);
    // Runs a statement on the replica as its administrator.
    QSqlQuery onReplica(const QString& sql);
    QVariant replicaScalar(const QString& sql);
    // Seconds_Behind_Master as the replica's administrator sees it; -1 when NULL.
    int replicaDelay();
    // Until the replica has applied all the primary has written.
    void syncReplica(TestDatabase& db);
    // The [replica] keys for the monitor's settings, with one of the replica's accounts.
    QVariantMap replicaKeys(const QString& user) const;
    // The statements the general log of a server holds, of one account or of all.
    static QStringList logged(QSqlQuery query);

    QTemporaryDir m_dir;
    QString m_primaryDir;
    QString m_replicaDir;
    TestDatabase::Server m_primary;
    TestDatabase::Server m_replica;
    QString m_readerPassword;
};

namespace {
// An administrator's connection of this thread's to a server, opened.
QSqlDatabase openAsAdmin(const TestDatabase::Server& server, const QString& name)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
    db.setHostName(server.host);
    db.setPort(server.port);
    db.setUserName(server.adminUser);
    db.setPassword(server.adminPassword);
    db.open();
    return db;
}

// The session number a new connection to a server gets (each call takes one).
qint64 nextSessionId(const TestDatabase::Server& server)
{
    const QString name = QStringLiteral("id-probe");
    qint64 id = -1;
    {
        QSqlDatabase db = openAsAdmin(server, name);
        if (db.isOpen()) {
            QSqlQuery query(db);
            if (query.exec(QStringLiteral("select connection_id()")) && query.next())
                id = query.value(0).toLongLong();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return id;
}

const QString kReplicaAdmin = QStringLiteral("replica-admin");
// An account that may read and see the replica's state, and one that may only read.
const QString kReader = QStringLiteral("monitor_reader");
const QString kBlind = QStringLiteral("monitor_blind");

const QString kFallbackNote = QStringLiteral("Réplica indisponível: lendo do servidor central");

void startLog(QSqlQuery query, const QStringList& statements)
{
    for (const QString& sql : statements) {
        if (!query.exec(sql))
            qFatal("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
    }
}
} // namespace

bool TestReplica::dbserver(const QStringList& arguments)
{
    return QProcess::execute(TestDatabase::environment("MONITOR_TEST_DBSERVER"), arguments) == 0;
}

void TestReplica::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_primaryDir = m_dir.filePath(QStringLiteral("primary"));
    m_replicaDir = m_dir.filePath(QStringLiteral("replica"));
    // Ports of their own, beside the test server's.
    const int port = TestDatabase::port() + 40;
    QVERIFY(dbserver({QStringLiteral("primary"), m_primaryDir, QString::number(port)}));
    QVERIFY(dbserver({QStringLiteral("replica"), m_replicaDir, QString::number(port + 1), m_primaryDir}));
    m_primary = TestDatabase::Server::startedIn(m_primaryDir);
    m_replica = TestDatabase::Server::startedIn(m_replicaDir);
    {
        const QSqlDatabase db = openAsAdmin(m_replica, kReplicaAdmin);
        QVERIFY2(db.isOpen(), qPrintable(db.lastError().text()));
    }
    // The replica's own accounts: a replica has no writes of its own to pass on.
    m_readerPassword = QUuid::createUuid().toString(QUuid::WithoutBraces);
    for (const QString& user : {kReader, kBlind})
        onReplica(QStringLiteral("create user '%1'@'127.0.0.1' identified by '%2'").arg(user, m_readerPassword));
    onReplica(QStringLiteral("grant select on *.* to '%1'@'127.0.0.1'").arg(kReader));
    onReplica(QStringLiteral("grant slave monitor on *.* to '%1'@'127.0.0.1'").arg(kReader));
    onReplica(QStringLiteral("grant select on *.* to '%1'@'127.0.0.1'").arg(kBlind));
}

void TestReplica::cleanupTestCase()
{
    QSqlDatabase::removeDatabase(kReplicaAdmin);
    dbserver({QStringLiteral("stop"), m_replicaDir});
    dbserver({QStringLiteral("stop"), m_primaryDir});
}

QSqlQuery TestReplica::onReplica(const QString& sql)
{
    QSqlDatabase db = QSqlDatabase::database(kReplicaAdmin, false);
    if (!db.isOpen())
        db.open();
    QSqlQuery query(db);
    if (!query.exec(sql))
        qFatal("replica statement failed: %s\n%s", qPrintable(query.lastError().text()), qPrintable(sql));
    return query;
}

QVariant TestReplica::replicaScalar(const QString& sql)
{
    QSqlQuery query = onReplica(sql);
    return query.next() ? query.value(0) : QVariant();
}

int TestReplica::replicaDelay()
{
    QSqlQuery status = onReplica(QStringLiteral("show slave status"));
    if (!status.next())
        return -1;
    const QVariant seconds = status.value(QStringLiteral("Seconds_Behind_Master"));
    return seconds.isNull() ? -1 : seconds.toInt();
}

void TestReplica::syncReplica(TestDatabase& db)
{
    const QString position = db.scalar(QStringLiteral("select @@gtid_binlog_pos")).toString();
    QCOMPARE(replicaScalar(QStringLiteral("select master_gtid_wait('%1', 30)").arg(position)).toInt(), 0);
}

QVariantMap TestReplica::replicaKeys(const QString& user) const
{
    return {{QStringLiteral("replica/host"), m_replica.host},
            {QStringLiteral("replica/port"), m_replica.port},
            {QStringLiteral("replica/user"), user},
            {QStringLiteral("replica/password"), m_readerPassword}};
}

QStringList TestReplica::logged(QSqlQuery query)
{
    QStringList statements;
    while (query.next())
        statements << query.value(0).toString().simplified();
    return statements;
}

void TestReplica::readsOnReplicaWritesOnCentral()
{
    BoardFixture f(QStringLiteral("replica_rw"), m_primary, replicaKeys(kReader));
    f.insertClient(QStringLiteral("11111111000101"));
    // Flags that "Somente NFE/NFCE" makes 0 first, on the central server.
    f.insertClient(QStringLiteral("22222222000102"),
                   {{QStringLiteral("desobrigado_nfe"), QVariant()}, {QStringLiteral("desobrigado_nfce"), QVariant()}});
    f.insertAccess(QStringLiteral("11111111000101"), QDate(2024, 3, 14), QTime(10, 30), QStringLiteral("2024.01.10.1"));
    syncReplica(f.db());
    // Both servers log what they run from here on; the primary keeps the
    // clearing of its log out of what it replicates.
    startLog(QSqlQuery(QSqlDatabase::database(f.db().connectionName(), false)),
             {QStringLiteral("set session sql_log_bin = 0"), QStringLiteral("set global log_output = 'TABLE'"),
              QStringLiteral("set global general_log = 1"), QStringLiteral("truncate table mysql.general_log"),
              QStringLiteral("set session sql_log_bin = 1")});
    startLog(onReplica(QStringLiteral("select 1")),
             {QStringLiteral("set global log_output = 'TABLE'"), QStringLiteral("set global general_log = 1"),
              QStringLiteral("truncate table mysql.general_log")});

    QVERIFY(f.showBoard());
    f.board().controls.versionCheckBox->setChecked(true);
    f.board().controls.nfeOnlyBox->setChecked(true);
    f.refresh();
    QVERIFY(f.boxOf(QStringLiteral("11111111000101")) >= 0);
    QVERIFY(f.boxOf(QStringLiteral("22222222000102")) >= 0);
    QVERIFY2(!f.board().freshnessText().contains(kFallbackNote), qPrintable(f.board().freshnessText()));
    QVERIFY(!f.form().data()->readerSession->sessionState().onFallback);

    const QString ofMonitor = QStringLiteral("select convert(argument using utf8mb4) from mysql.general_log where "
                                             "command_type in ('Query', 'Execute') and user_host like '%1%' "
                                             "order by event_time");
    const QStringList onReplicaLog = logged(onReplica(ofMonitor.arg(kReader)));
    const QStringList onPrimaryLog = logged(f.db().exec(ofMonitor.arg(m_primary.adminUser)));
    const auto any = [](const QStringList& statements, const QString& pattern) {
        return !statements.filter(QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption)).isEmpty();
    };
    // The clients and the look-up on the replica, nothing written there.
    QVERIFY2(any(onReplicaLog, QStringLiteral("^select \\* from clientes")), qPrintable(onReplicaLog.join('\n')));
    QVERIFY2(any(onReplicaLog, QStringLiteral("from acessos")), qPrintable(onReplicaLog.join('\n')));
    QVERIFY2(any(onReplicaLog, QStringLiteral("from tickets")), qPrintable(onReplicaLog.join('\n')));
    QVERIFY2(!any(onReplicaLog, QStringLiteral("^(update|insert|delete|replace)\\b")),
             qPrintable(onReplicaLog.join('\n')));
    // The renewed latest access written on the central server, which read none of it.
    QVERIFY2(any(onPrimaryLog, QStringLiteral("^update clientes set desobrigado_nfe = 0")),
             qPrintable(onPrimaryLog.join('\n')));
    QVERIFY2(any(onPrimaryLog, QStringLiteral("^update clientes")), qPrintable(onPrimaryLog.join('\n')));
    QVERIFY2(!any(onPrimaryLog, QStringLiteral("^select \\* from clientes")), qPrintable(onPrimaryLog.join('\n')));
    QVERIFY2(!any(onPrimaryLog, QStringLiteral("from acessos")), qPrintable(onPrimaryLog.join('\n')));
    QVERIFY(f.db()
                .scalar(QStringLiteral("select data_hora_ult_acesso from clientes where cnpj = '11111111000101'"))
                .toString() != QStringLiteral(" - "));

    f.db().exec(QStringLiteral("set global general_log = 0"));
    onReplica(QStringLiteral("set global general_log = 0"));
}

void TestReplica::fallsBackWhileReplicaIsAway()
{
    BoardFixture f(QStringLiteral("replica_away"), m_primary, replicaKeys(kReader));
    f.insertClient(QStringLiteral("33333333000103"));
    syncReplica(f.db());
    QVERIFY(f.showBoard());
    f.refresh();
    QVERIFY(!f.form().data()->readerSession->sessionState().onFallback);

    // A client the replica never sees: only a reading of the central server shows it.
    QVERIFY(dbserver({QStringLiteral("halt"), m_replicaDir}));
    f.insertClient(QStringLiteral("44444444000104"));
    f.refresh();
    QVERIFY(f.form().data()->readerSession->sessionState().onFallback);
    QVERIFY(f.boxOf(QStringLiteral("44444444000104")) >= 0);
    QVERIFY2(f.board().freshnessText().contains(kFallbackNote), qPrintable(f.board().freshnessText()));
    QVERIFY2(f.board().freshnessText().contains(QStringLiteral("Atualizado às")),
             qPrintable(f.board().freshnessText()));

    // Back at the next refresh, once the replica is.
    QVERIFY(dbserver({QStringLiteral("resume"), m_replicaDir}));
    QSqlDatabase::database(kReplicaAdmin, false).close();
    syncReplica(f.db());
    f.refresh();
    QVERIFY(!f.form().data()->readerSession->sessionState().onFallback);
    QVERIFY(f.boxOf(QStringLiteral("44444444000104")) >= 0);
    QVERIFY2(!f.board().freshnessText().contains(kFallbackNote), qPrintable(f.board().freshnessText()));
}

void TestReplica::replicaStateBesideUpdateTime_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("state"); // "applying", "stopped", "behind"
    QTest::addColumn<QString>("note");  // a pattern of what follows the time; empty: nothing
    QTest::newRow("in step") << kReader << "applying" << QString();
    QTest::newRow("stopped") << kReader << "stopped"
                             << QStringLiteral("^\\(réplica parada: dados podem estar desatualizados\\)$");
    QTest::newRow("five minutes behind") << kReader << "behind"
                                         << QStringLiteral("^\\(réplica ([0-9]+) s atrás do servidor central\\)$");
    QTest::newRow("stopped, an account that may not ask") << kBlind << "stopped" << QString();
}

void TestReplica::replicaStateBesideUpdateTime()
{
    QFETCH(QString, user);
    QFETCH(QString, state);
    QFETCH(QString, note);
    BoardFixture f(QStringLiteral("replica_delay"), m_primary, replicaKeys(user));
    f.insertClient(QStringLiteral("55555555000105"));
    syncReplica(f.db());
    QVERIFY(f.showBoard());
    f.refresh();

    const QString replicated = QStringLiteral("`%1`.clientes").arg(f.db().name());
    if (state == QLatin1String("stopped")) {
        onReplica(QStringLiteral("stop slave sql_thread"));
    } else if (state == QLatin1String("behind")) {
        // The replica's applier waits on a row that a session there holds,
        // on a change the central server made five minutes ago by its clock.
        onReplica(QStringLiteral("begin"));
        onReplica(QStringLiteral("select cnpj from %1 where cnpj = '55555555000105' for update").arg(replicated));
        f.db().exec(QStringLiteral("set timestamp = unix_timestamp() - 300"));
        f.db().exec(QStringLiteral("update clientes set telefone = '(41) 0000-0000' where cnpj = '55555555000105'"));
        f.db().exec(QStringLiteral("set timestamp = default"));
        QTRY_VERIFY_WITH_TIMEOUT(replicaDelay() >= 300, 20000);
    }
    f.refresh();
    onReplica(QStringLiteral("rollback"));
    onReplica(QStringLiteral("start slave sql_thread"));

    const QString text = f.board().freshnessText();
    const QRegularExpression updated(QStringLiteral("Atualizado às \\d\\d:\\d\\d:\\d\\d( \\([^)]*\\))?"));
    const QRegularExpressionMatch shown = updated.match(text);
    QVERIFY2(shown.hasMatch(), qPrintable(text));
    const QString besideTime = shown.captured(1).trimmed();
    if (note.isEmpty()) {
        QVERIFY2(besideTime.isEmpty(), qPrintable(text));
    } else {
        const QRegularExpressionMatch match = QRegularExpression(note).match(besideTime);
        QVERIFY2(match.hasMatch(), qPrintable(text));
        if (state == QLatin1String("behind"))
            QVERIFY2(match.captured(1).toInt() >= 300, qPrintable(text));
    }
    QVERIFY(!text.contains(kFallbackNote));
    syncReplica(f.db());
}

void TestReplica::staleReplicaDoesNotOverwrite()
{
    // Both clients have an access the replica has seen; then the replica
    // stops applying, and another desk gives the first a newer value on the
    // central server. The board, reading the replica, renews both.
    BoardFixture f(QStringLiteral("replica_stale"), m_primary, replicaKeys(kReader));
    f.insertClient(QStringLiteral("66666666000106"));
    f.insertClient(QStringLiteral("77777777000107"));
    f.insertAccess(QStringLiteral("66666666000106"), QDate(2024, 3, 14), QTime(10, 30), QStringLiteral("2024.01.10.1"));
    f.insertAccess(QStringLiteral("77777777000107"), QDate(2024, 3, 14), QTime(11, 45), QStringLiteral("2024.01.10.1"));
    syncReplica(f.db());
    onReplica(QStringLiteral("stop slave sql_thread"));
    const QString newer = QStringLiteral("15/03/2024 08:00:00 - 2024.03.01.1");
    f.db().execBound(QStringLiteral("update clientes set data_hora_ult_acesso = ? where cnpj = '66666666000106'"),
                     {newer});

    QVERIFY(f.showBoard());
    f.board().controls.versionCheckBox->setChecked(true);
    f.refresh();
    onReplica(QStringLiteral("start slave sql_thread"));
    const auto accessOf = [&](const QString& cnpj) {
        return f.db()
            .scalar(QStringLiteral("select data_hora_ult_acesso from clientes where cnpj = '%1'").arg(cnpj))
            .toString();
    };
    // The other desk's value stands; the untouched client was renewed.
    QCOMPARE(accessOf(QStringLiteral("66666666000106")), newer);
    QVERIFY2(accessOf(QStringLiteral("77777777000107")).contains(QStringLiteral("11:45")),
             qPrintable(accessOf(QStringLiteral("77777777000107"))));
    syncReplica(f.db());
}

void TestReplica::cancelStopsTheReplicasReadAlone()
{
    // A reading on the replica and a statement on the central server under
    // the same session number, each server numbering its own sessions: the
    // reading's cancel stops the reading, not what runs on the central server.
    TestDatabase db(QStringLiteral("replica_cancel"), m_primary);
    syncReplica(db);
    const Connection::Settings central = db.settings();
    Connection::Settings replica = central;
    replica.host = m_replica.host;
    replica.port = m_replica.port;
    replica.userName = kReader;
    replica.password = m_readerPassword;
    replica.fallback = std::make_shared<const Connection::Settings>(central);
    SessionWorker canceller(QStringLiteral("canceller"));
    canceller.setSettings(central);
    QVERIFY(askSession(&canceller, QStringLiteral("select 1")).isValid());
    SessionWorker reader(QStringLiteral("reader"));
    reader.setSettings(replica);
    reader.setCanceller(&canceller);

    // Both servers' next numbers made equal; then the reader opens on the
    // replica and the other session on the central server.
    qint64 onPrimary = nextSessionId(m_primary);
    qint64 onReplicaServer = nextSessionId(m_replica);
    while (onPrimary != onReplicaServer && onPrimary > 0 && onReplicaServer > 0) {
        if (onPrimary < onReplicaServer)
            onPrimary = nextSessionId(m_primary);
        else
            onReplicaServer = nextSessionId(m_replica);
    }
    QVERIFY(onPrimary > 0);
    QVERIFY(askSession(&reader, QStringLiteral("select 1")).isValid());
    QCOMPARE(reader.sessionId(), onReplicaServer + 1);

    std::atomic<qint64> otherId{0};
    std::atomic<int> otherSlept{-1}; // sleep() gives 1 when a kill cut it short
    std::thread other([&] {
        const QString name = QStringLiteral("central-other");
        {
            QSqlDatabase session = openAsAdmin(m_primary, name);
            if (session.isOpen()) {
                QSqlQuery query(session);
                if (query.exec(QStringLiteral("select connection_id()")) && query.next())
                    otherId = query.value(0).toLongLong();
                if (query.exec(QStringLiteral("select sleep(6)")) && query.next())
                    otherSlept = query.value(0).toInt();
            }
            session.close();
        }
        QSqlDatabase::removeDatabase(name);
    });
    // Joined however the test ends.
    const auto joinOther = qScopeGuard([&] {
        if (other.joinable())
            other.join();
    });
    QTRY_VERIFY(otherId.load() != 0);
    QCOMPARE(otherId.load(), reader.sessionId());

    std::optional<SessionWorker::Outcome> outcome;
    QObject context;
    const SessionWorker::RequestId id = reader.run(
        &context, SessionWorker::Renew::Keep,
        [](Connection& connection, std::atomic<qint64>&) {
            return std::any(connection.exec(QStringLiteral("select sleep(30)")).next());
        },
        [&outcome](const SessionWorker::Outcome& o) { outcome = o; });
    QTRY_VERIFY(replicaScalar(QStringLiteral("select count(*) from information_schema.processlist "
                                             "where info = 'select sleep(30)'"))
                    .toInt() == 1);
    reader.cancel(id);
    QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 10000);
    QVERIFY(outcome->cancelled);
    other.join();
    QCOMPARE(otherSlept.load(), 0);
}

QTEST_MAIN(TestReplica)
#include "TestReplica.moc"
