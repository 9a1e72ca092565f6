// The central connection: the gate before every opening, the idle time-out
// statement, reconnecting, and the errors the server reports.
#include "CentralData.h"
#include "Connection.h"
#include "Dataset.h"
#include "DatasetModel.h"
#include "DbError.h"
#include "DbGrid.h"
#include "RawSession.h"
#include "ResultSet.h"
#include "SessionWorker.h"
#include "SilentCancel.h"
#include "TestDatabase.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTcpServer>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>

// Runs a real server through Connection, Dataset and SessionWorker, and judges them mainly by what
// the server's own log and process list show. One TestDatabase is made for the whole run and keeps
// its rows, while init() restarts the statement log, so the logged counts belong to one data row
// of one test. The early tests drive a Connection directly on the test's thread. The later ones
// queue jobs on SessionWorkers and wait in the event loop for the outcomes. Tests must leave
// clientes at its two rows, because several of them count on that number.
class TestConnection : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    // Qt Test pairs the slots by name: the one ending in _data fills the table, and its partner
    // then runs once for each row of it.
    void eachOpeningRunsGateAndTimeout_data();
    void eachOpeningRunsGateAndTimeout();
    void cancelledGateSendsNothing_data();
    void cancelledGateSendsNothing();
    void renewalOpensANewSession();
    void reconnectAppliesConfiguredNames();
    void refusedConnectionStaysClosed_data();
    void refusedConnectionStaysClosed();
    void statementErrorCarriesServerText_data();
    void statementErrorCarriesServerText();
    void sessionLivesOnItsWorker();
    void cancelsShareOneCanceller();
    void cancelStopsOnlyItsRequest();
    void compressedProtocol_data();
    void compressedProtocol();
    void hostListReachesAnotherNode_data();
    void hostListReachesAnotherNode();
    void changedCompressionRenewsSession();

private:
    // Both counters read the log that init() restarts, so they say nothing about earlier tests or
    // rows.
    int timeoutStatementsLogged();
    int connectionsLogged();

    // Shared by all the tests, and must stay connected between them: a new connection of its own
    // during a test would show up in connectionsLogged().
    std::unique_ptr<TestDatabase> m_db;
};

namespace {
// The ways a closed or open connection gets (re)opened.
enum class Opening { Explicit, ExplicitTwice, Exec, DatasetOpen, CloseThenDatasetOpen, Reconnect, ReconnectClosed };

// Exceptions from the connection or the dataset pass straight through, which
// cancelledGateSendsNothing() relies on to see the gate's cancel.
void perform(Opening how, Connection& connection, Dataset& dataset)
{
    switch (how) {
    case Opening::Explicit:
        connection.open();
        break;
    case Opening::ExplicitTwice:
        connection.open();
        connection.open();
        break;
    case Opening::Exec:
        connection.exec(QStringLiteral("select 1"));
        break;
    case Opening::DatasetOpen:
        dataset.open();
        break;
    // The earlier open and close make this two openings: the second one is made by the dataset
    // alone, on a connection that had been in use before.
    case Opening::CloseThenDatasetOpen:
        connection.open();
        connection.close();
        dataset.open();
        break;
    case Opening::Reconnect:
        connection.open();
        connection.reconnect(QStringLiteral("01"));
        break;
    case Opening::ReconnectClosed:
        connection.reconnect(QStringLiteral("01"));
        break;
    }
}

// An action that throws nothing gives an empty string, so a missing error fails the caller's check
// for the server's text. Only DbError is caught; a SilentCancel or any other exception goes on to
// the test.
QString messageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const DbError& error) {
        return error.message();
    }
    return {};
}

} // namespace

// Lets Opening be the type of a test data column. The macro specialises a Qt template, so it has
// to stand outside the unnamed namespace and after the enum.
Q_DECLARE_METATYPE(Opening)

void TestConnection::initTestCase()
{
    m_db = std::make_unique<TestDatabase>(QStringLiteral("connection"));
    // Later tests depend on these two rows: counts of clientes expect 2, and the duplicate key
    // case inserts cnpj '1' again.
    m_db->exec(QStringLiteral("insert into clientes (cnpj, nomefantasia) values ('1', 'Loja 1'), ('2', 'Loja 2')"));
    m_db->exec(QStringLiteral("insert into tickets (codigo, cnpj, problema) values (1, '1', 'Sem rede')"));
}

void TestConnection::cleanupTestCase()
{
    m_db.reset();
}

// Called by Qt Test before each test function and before each data row of one, so the counts start
// afresh every time.
void TestConnection::init()
{
    m_db->startStatementLog();
}

int TestConnection::timeoutStatementsLogged()
{
    // Counts whole entries equal to the statement, not entries that merely contain it. The cast
    // gives an int, since QCOMPARE wants the same type on both sides.
    return static_cast<int>(m_db->loggedStatements().count(Connection::kTimeoutStatement));
}

int TestConnection::connectionsLogged()
{
    // The general log covers the whole server, so a Connect made by any other client during the
    // test is counted too. The query itself goes through the fixture's session, which is already
    // open and adds none.
    return m_db->scalar(QStringLiteral("select count(*) from mysql.general_log where command_type = 'Connect'"))
        .toInt();
}

void TestConnection::eachOpeningRunsGateAndTimeout_data()
{
    QTest::addColumn<Opening>("how");
    QTest::addColumn<int>("openings");
    QTest::newRow("explicit open") << Opening::Explicit << 1;
    // The second open() finds the connection open and must do nothing: one gate run, one time-out
    // statement, one Connect.
    QTest::newRow("open while already open") << Opening::ExplicitTwice << 1;
    QTest::newRow("statement while closed") << Opening::Exec << 1;
    QTest::newRow("dataset opened while closed") << Opening::DatasetOpen << 1;
    QTest::newRow("closed, then a dataset opens it") << Opening::CloseThenDatasetOpen << 2;
    // One opening from open() and one from reconnect(), which must go through the gate again. The
    // row after it has no open() first, so it expects 1.
    QTest::newRow("reconnect") << Opening::Reconnect << 2;
    QTest::newRow("reconnect while closed") << Opening::ReconnectClosed << 1;
}

void TestConnection::eachOpeningRunsGateAndTimeout()
{
    QFETCH(Opening, how);
    QFETCH(int, openings);

    Connection connection;
    connection.setSettings(m_db->settings());
    Dataset dataset(&connection, QStringLiteral("ZQuery1"));
    dataset.setSql(QStringLiteral("select cnpj from clientes"));
    int gateRuns = 0;
    bool openDuringGate = false;
    connection.setBeforeConnect([&] {
        ++gateRuns;
        // The "or" keeps a true from an earlier opening. With two openings it also shows that the
        // old session is already closed when the gate is asked the second time.
        openDuringGate = openDuringGate || connection.isOpen();
    });

    perform(how, connection, dataset);

    QVERIFY(connection.isOpen());
    QCOMPARE(gateRuns, openings);
    QVERIFY2(!openDuringGate, "the gate must run before the connection is made");
    // Gate runs, time-out statements and server connects must all match: a gate run without a
    // connect, or a connect that skipped the time-out statement, breaks one of these three.
    QCOMPARE(timeoutStatementsLogged(), openings);
    QCOMPARE(connectionsLogged(), openings);

    // Asks the session itself, since a logged statement alone doesn't prove that the value took
    // hold.
    QSqlQuery timeout = connection.exec(QStringLiteral("select @@session.wait_timeout"));
    QVERIFY(timeout.next());
    QCOMPARE(timeout.value(0).toInt(), 28800);
    // The exec() above ran on an open connection, so the gate must not have been asked again.
    QCOMPARE(gateRuns, openings);
}

void TestConnection::cancelledGateSendsNothing_data()
{
    QTest::addColumn<Opening>("how");
    // Only ways whose first step differs are listed. ExplicitTwice, CloseThenDatasetOpen and
    // Reconnect all begin with open(), so a refusing gate would stop them just where it stops
    // Explicit.
    QTest::newRow("explicit open") << Opening::Explicit;
    QTest::newRow("statement while closed") << Opening::Exec;
    QTest::newRow("dataset opened while closed") << Opening::DatasetOpen;
    QTest::newRow("reconnect while closed") << Opening::ReconnectClosed;
}

void TestConnection::cancelledGateSendsNothing()
{
    QFETCH(Opening, how);

    Connection connection;
    connection.setSettings(m_db->settings());
    Dataset dataset(&connection, QStringLiteral("ZQuery1"));
    dataset.setSql(QStringLiteral("select cnpj from clientes"));
    int gateRuns = 0;
    // The gate holds this by reference, so clearing it later lets the same connection through
    // without setting a new gate.
    bool refuse = true;
    connection.setBeforeConnect([&] {
        ++gateRuns;
        if (refuse)
            throw SilentCancel();
    });

    // The cancel must reach the caller as a SilentCancel. Had it been swallowed or turned into a
    // DbError, this check would fail.
    QVERIFY_THROWS_EXCEPTION(SilentCancel, perform(how, connection, dataset));
    QCOMPARE(gateRuns, 1);
    QVERIFY(!connection.isOpen());
    QVERIFY(!dataset.isOpen());
    QCOMPARE(connectionsLogged(), 0);
    QCOMPARE(timeoutStatementsLogged(), 0);
    // Looks for the table's name anywhere in an entry, so the dataset's select would be found even
    // if it had been logged in another form.
    QVERIFY(m_db->loggedStatements().filter(QStringLiteral("clientes")).isEmpty());

    // Once the gate lets it through, the same connection opens normally.
    refuse = false;
    dataset.open();
    // One refused run and one let through. The refusal must not be remembered, and the second
    // opening has to ask again.
    QCOMPARE(gateRuns, 2);
    QVERIFY(connection.isOpen());
    QCOMPARE(dataset.recordCount(), 2);
    QCOMPARE(timeoutStatementsLogged(), 1);
}

void TestConnection::renewalOpensANewSession()
{
    // The program's session renewed on its worker: a new session each time,
    // with the gate asked on the window's thread before each request and the
    // time-out statement sent on each opening. The rows the windows hold,
    // read elsewhere, stay as they are.
    CentralData data;
    data.setSettings(m_db->settings());
    int gateRuns = 0;
    // A QCOMPARE that fails in here marks the test as failed but returns only from the lambda, and
    // gateRuns then stays behind as well.
    data.setGate([&] {
        QCOMPARE(QThread::currentThread(), qApp->thread());
        ++gateRuns;
    });
    // Empty results are enough to make both queries open, which is all the last two checks need to
    // show that renewing the session leaves them alone.
    data.clientsQuery->adoptResult(ResultSet{});
    data.sharedQuery->adoptResult(ResultSet{}, data.consoleSession);
    QList<qint64> ids;
    for (int i = 0; i < 2; ++i) {
        // The callback writes here by reference, so a pass of the loop has to wait for the outcome
        // before this variable goes out of scope.
        std::optional<SessionWorker::Outcome> outcome;
        data.programSession->run(
            this, SessionWorker::Renew::Reconnect,
            [](Connection& session, std::atomic<qint64>&) {
                return std::any(RawSession::of(&session).scalar(QStringLiteral("select connection_id()")));
            },
            [&](const SessionWorker::Outcome& o) { outcome = o; });
        // QTRY_VERIFY keeps the event loop running while it waits, which a plain blocking wait
        // would not do.
        QTRY_VERIFY(outcome.has_value());
        QVERIFY2(outcome->ok, qPrintable(outcome->error));
        // scalar() gives a QVariant and the job wraps it unchanged, so the cast must name
        // QVariant: std::any_cast throws on any other type, even one that would convert.
        ids << std::any_cast<QVariant>(outcome->value).toLongLong();
        // The worker's own idea of its session must follow the renewal, not keep the id of the
        // session before it.
        QCOMPARE(data.programSession->sessionId(), ids.last());
    }
    // With Renew::Reconnect the second request may not reuse the first one's session, so the
    // server must have given two connection ids.
    QVERIFY(ids.at(0) != ids.at(1));
    QCOMPARE(gateRuns, 2);
    QCOMPARE(timeoutStatementsLogged(), 2);
    QVERIFY(data.clientsQuery->isOpen());
    QVERIFY(data.sharedQuery->isOpen());
}

void TestConnection::reconnectAppliesConfiguredNames()
{
    Connection connection;
    connection.setSettings(m_db->settings());
    connection.open();
    // Moves the name away from the settings while the session is open, so that reconnect() has
    // something to put back.
    connection.setDatabaseName(QStringLiteral("mysql"));
    connection.reconnect(QStringLiteral("01"));
    QSqlQuery query = connection.exec(QStringLiteral("select database()"));
    QVERIFY(query.next());
    // Both sides are checked: the database the server has selected, and the name the connection
    // reports.
    QCOMPARE(query.value(0).toString(), m_db->name());
    QCOMPARE(connection.databaseName(), m_db->name());
}

void TestConnection::refusedConnectionStaysClosed_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("serverSays");
    QTest::newRow("wrong password") << "password"
                                    << "Access denied for user";
    QTest::newRow("unknown database") << "database"
                                      << "Unknown database 'no_such_db'";
    QTest::newRow("nobody listening on the port") << "port"
                                                  << "Can't connect";
}

void TestConnection::refusedConnectionStaysClosed()
{
    QFETCH(QString, fault);
    QFETCH(QString, serverSays);

    Connection::Settings bad = m_db->settings();
    if (fault == QLatin1String("password")) {
        bad.password += QStringLiteral("-wrong");
    } else if (fault == QLatin1String("database")) {
        bad.databaseName = QStringLiteral("no_such_db");
    } else {
        // Finds a port with no listener: listen() without a port lets the system pick a free one,
        // and closing the probe frees it. The number must be read before close(), because a server
        // that isn't listening reports port 0.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        bad.port = probe.serverPort();
        probe.close();
    }

    Connection connection;
    connection.setSettings(bad);
    const QString message = messageOf([&] { connection.open(); });
    QVERIFY2(message.contains(serverSays), qPrintable(message));
    QVERIFY2(!message.contains(bad.password), "the message must not show the password");
    QVERIFY(!connection.isOpen());
    // The time-out statement belongs to a session that was made; a refused one has nothing to send
    // it on.
    QCOMPARE(timeoutStatementsLogged(), 0);

    // A failed statement-triggered opening is reported the same way.
    const QString again = messageOf([&] { connection.exec(QStringLiteral("select 1")); });
    QVERIFY2(again.contains(serverSays), qPrintable(again));
    QVERIFY(!connection.isOpen());

    // The same object must recover once it has good settings. The count of 1 at the end also shows
    // that neither failed attempt sent the time-out statement.
    connection.setSettings(m_db->settings());
    connection.open();
    QVERIFY(connection.isOpen());
    QSqlQuery query = connection.exec(QStringLiteral("select count(*) from clientes"));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toInt(), 2);
    QCOMPARE(timeoutStatementsLogged(), 1);
}

void TestConnection::statementErrorCarriesServerText_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("bound");
    QTest::addColumn<QString>("serverSays");
    // The expected text holds the schema's name, which comes from the "connection" given to
    // TestDatabase in initTestCase(). Changing that name breaks this row.
    QTest::newRow("unknown table") << "select * from no_such_table" << QVariantList()
                                   << "Table 'test_connection.no_such_table' doesn't exist";
    QTest::newRow("syntax error") << "selec 1" << QVariantList() << "You have an error in your SQL syntax";
    QTest::newRow("unknown column") << "update clientes set no_such_column = 1" << QVariantList()
                                    << "Unknown column 'no_such_column'";
    // The only row with bound values, and so the only one that goes through execBound(); it shows
    // that prepared statements report errors in the same way.
    QTest::newRow("duplicate key, bound")
        << "insert into clientes (cnpj) values (?)" << QVariantList{QStringLiteral("1")}
        << "Duplicate entry '1' for key 'PRIMARY'";
}

void TestConnection::statementErrorCarriesServerText()
{
    QFETCH(QString, sql);
    QFETCH(QVariantList, bound);
    QFETCH(QString, serverSays);

    Connection connection;
    connection.setSettings(m_db->settings());
    const QString message = messageOf([&] {
        if (bound.isEmpty())
            connection.exec(sql);
        else
            connection.execBound(sql, bound);
    });
    // The message has to begin with the server's words, so a prefix put before them fails here;
    // the next check also keeps the Qt driver's name out of the rest.
    QVERIFY2(message.startsWith(serverSays), qPrintable(message));
    QVERIFY2(!message.contains(QLatin1String("QMYSQL")), qPrintable(message));
    // A failed statement is not a lost connection: the session opened for it stays. The row count
    // then shows that the refused insert and update changed nothing.
    QVERIFY(connection.isOpen());
    QCOMPARE(m_db->scalar(QStringLiteral("select count(*) from clientes")).toInt(), 2);
}

void TestConnection::sessionLivesOnItsWorker()
{
    // Every request of a session runs on one thread, not the window's, and
    // the client library's session stays the same from one request to the next.
    SessionWorker worker(QStringLiteral("worker"));
    worker.setSettings(m_db->settings());
    // Carried from the worker's thread back to the test inside std::any, which needs a type that
    // can be copied.
    struct Seen {
        QThread* thread = nullptr;
        qint64 id = 0;
    };
    QList<Seen> seen;
    for (int i = 0; i < 3; ++i) {
        // All three requests are queued without waiting in between, so they also show that a queue
        // of jobs stays on one thread and one session.
        worker.run(
            this, SessionWorker::Renew::Keep,
            [](Connection& session, std::atomic<qint64>&) {
                return std::any(
                    Seen{QThread::currentThread(),
                         RawSession::of(&session).scalar(QStringLiteral("select connection_id()")).toLongLong()});
            },
            [&](const SessionWorker::Outcome& o) {
                QVERIFY2(o.ok, qPrintable(o.error));
                seen << std::any_cast<Seen>(o.value);
            });
    }
    QTRY_COMPARE(seen.size(), 3);
    for (const Seen& one : std::as_const(seen)) {
        QVERIFY(one.thread != QThread::currentThread());
        QCOMPARE(one.thread, seen.first().thread);
        QCOMPARE(one.id, seen.first().id);
    }
    // Three requests but a single Connect: the session is opened for the first and kept for the
    // others.
    QCOMPARE(connectionsLogged(), 1);
}

void TestConnection::cancelsShareOneCanceller()
{
    // Two sessions with one canceller: a cancel of each reaches the server,
    // from the canceller's own session, and both sessions work on after.
    SessionWorker canceller(QStringLiteral("canceller"));
    SessionWorker firstJobs(QStringLiteral("first"));
    SessionWorker secondJobs(QStringLiteral("second"));
    for (SessionWorker* session : {&canceller, &firstJobs, &secondJobs})
        session->setSettings(m_db->settings());
    firstJobs.setCanceller(&canceller);
    secondJobs.setCanceller(&canceller);
    std::optional<SessionWorker::Outcome> firstOutcome;
    std::optional<SessionWorker::Outcome> secondOutcome;
    // Sleeps far longer than the test is willing to wait, so an early end can only come from the
    // cancel.
    const auto sleepLong = [](Connection& session, std::atomic<qint64>&) {
        return std::any(RawSession::of(&session).scalar(QStringLiteral("select sleep(30)")));
    };
    const auto firstId = firstJobs.run(this, SessionWorker::Renew::Keep, sleepLong,
                                       [&](const SessionWorker::Outcome& o) { firstOutcome = o; });
    const auto secondId = secondJobs.run(this, SessionWorker::Renew::Keep, sleepLong,
                                         [&](const SessionWorker::Outcome& o) { secondOutcome = o; });
    // Matches the whole statement text, so this query doesn't count itself although it contains
    // the same words.
    const QString sleeping = QStringLiteral("select count(*) from information_schema.processlist "
                                            "where info = 'select sleep(30)'");
    // Both sleeps must be running on the server before the cancels. A job still waiting in its
    // queue could be dropped without any kill being sent, and the test would prove nothing about
    // the canceller.
    QTRY_COMPARE(m_db->scalar(sleeping).toInt(), 2);
    QElapsedTimer elapsed;
    elapsed.start();
    firstJobs.cancel(firstId);
    secondJobs.cancel(secondId);
    QTRY_VERIFY(firstOutcome.has_value() && secondOutcome.has_value());
    QVERIFY(elapsed.elapsed() < 10000);
    QVERIFY(firstOutcome->cancelled);
    QVERIFY(secondOutcome->cancelled);
    // The outcomes alone could come from the client giving up; the process list shows that the
    // server really stopped both statements.
    QTRY_COMPARE(m_db->scalar(sleeping).toInt(), 0);
    // Killed with KILL QUERY: the sessions themselves live on.
    std::optional<SessionWorker::Outcome> after;
    firstJobs.run(
        this, SessionWorker::Renew::Keep,
        [](Connection& session, std::atomic<qint64>&) {
            return std::any(RawSession::of(&session).scalar(QStringLiteral("select 5")));
        },
        [&](const SessionWorker::Outcome& o) { after = o; });
    QTRY_VERIFY(after.has_value());
    QVERIFY2(after->ok, qPrintable(after->error));
    // One session each for the canceller and the two workers. A fourth would mean a canceller
    // session per cancel, or a worker that had to connect again after the kill.
    QCOMPARE(connectionsLogged(), 3);
}

void TestConnection::cancelStopsOnlyItsRequest()
{
    // Three jobs on one session: the first runs, two wait. Each cancel stops
    // its own job and no other; a job's outcome is handed over once the next
    // one has started.
    SessionWorker jobs(QStringLiteral("jobs"));
    SessionWorker canceller(QStringLiteral("canceller"));
    jobs.setSettings(m_db->settings());
    canceller.setSettings(m_db->settings());
    jobs.setCanceller(&canceller);
    QMap<QString, SessionWorker::Outcome> outcomes;
    QMap<QString, bool> nextStarted;
    // The returned job keeps its own copy of the statement, since it runs later on the worker's
    // thread, after the caller's string may be gone.
    const auto job = [](const QString& sql) {
        return [sql](Connection& session, std::atomic<qint64>&) {
            return std::any(RawSession::of(&session).scalar(sql));
        };
    };
    // Notes isBusy() at the moment the outcome arrives, which tells whether the next job had
    // started by then. Asking afterwards would be too late, as the queue moves on.
    const auto keep = [&](const QString& name) {
        return [&, name](const SessionWorker::Outcome& o) {
            outcomes.insert(name, o);
            nextStarted.insert(name, jobs.isBusy());
        };
    };
    const auto sleeping = job(QStringLiteral("select sleep(30)"));
    const auto first = jobs.run(this, SessionWorker::Renew::Keep, sleeping, keep(QStringLiteral("first")));
    const auto second = jobs.run(this, SessionWorker::Renew::Keep, sleeping, keep(QStringLiteral("second")));
    jobs.run(this, SessionWorker::Renew::Keep, job(QStringLiteral("select 7")), keep(QStringLiteral("third")));
    const QString running = QStringLiteral("select count(*) from information_schema.processlist "
                                           "where info = 'select sleep(30)'");
    // Two sleeping jobs are queued, but a session runs one at a time, so the server shows 1 and
    // not 2.
    QTRY_COMPARE(m_db->scalar(running).toInt(), 1);

    // The waiting one goes at once; the running one runs on.
    jobs.cancel(second);
    // Checked with no waiting in between: the outcome of a job that hasn't started must be handed
    // over inside cancel() itself.
    QVERIFY(outcomes.contains(QStringLiteral("second")));
    QVERIFY(outcomes.value(QStringLiteral("second")).cancelled);
    QVERIFY(!outcomes.contains(QStringLiteral("first")));
    QCOMPARE(m_db->scalar(running).toInt(), 1);

    // An id that has ended, or never was, stops nothing.
    jobs.cancel(second);
    // Only three ids were handed out in this test, and this one lies far beyond them.
    jobs.cancel(first + 1000);
    // A mistaken kill would travel through another session and take a moment; the pause gives it
    // time to show in the checks below.
    QTest::qWait(200);
    QCOMPARE(m_db->scalar(running).toInt(), 1);
    QVERIFY(!outcomes.contains(QStringLiteral("first")));

    // The running one is killed; the third still runs, and had started when
    // the first one's outcome was handed over.
    jobs.cancel(first);
    // Waits for the third because it is last in line. The 30-second sleep would hold it back past
    // the wait if the kill had not worked.
    QTRY_VERIFY(outcomes.contains(QStringLiteral("third")));
    QVERIFY(outcomes.value(QStringLiteral("first")).cancelled);
    QVERIFY(nextStarted.value(QStringLiteral("first")));
    const SessionWorker::Outcome third = outcomes.value(QStringLiteral("third"));
    // KILL QUERY stops whatever its target session is running when it arrives, so one sent late
    // would hit this job instead of the first. An intact 7 shows that it didn't.
    QVERIFY2(third.ok && !third.cancelled, qPrintable(third.error));
    QCOMPARE(std::any_cast<QVariant>(third.value).toInt(), 7);
}

namespace {
// What a session says of itself, seen from its own worker.
struct CompressionSeen {
    qint64 id = 0;
    QString serverSays; // the server's Compression status: ON or OFF
    Connection::SessionState state;
    ResultSet rows;
};

// Gives both the name of the sequence table, seq_1_to_5000, and the end of the loop that checks
// the rows.
constexpr int kManyRows = 5000;
// Rows of every length up to a few hundred bytes, with 2-, 3- and 4-byte
// characters, so that compressed packets end in the middle of rows and of
// characters.
const QString kManyRowsSql =
    QString::fromUtf8("select seq, concat('Loja ', seq, ' 🛒 ', repeat('Ção€😀', seq mod 37))\n"
                      "from seq_1_to_%1\norder by seq")
        .arg(kManyRows);

// Must build the same text as the SQL above, character for character. Row 36 has 36 repeats, 445
// bytes in UTF-8; row 37 has none, as 37 % 37 is 0, and is just "Loja 37 🛒 " with its closing
// space.
QString manyRowsText(int row)
{
    return QString::fromUtf8("Loja %1 🛒 ").arg(row) + QString::fromUtf8("Ção€😀").repeated(row % 37);
}

// Hands back an optional and leaves the checking to the caller, because the QVERIFY family returns
// without a value and can't be used in a function that has a result.
std::optional<SessionWorker::Outcome> seeCompression(SessionWorker& worker, QObject* context, bool readRows)
{
    std::optional<SessionWorker::Outcome> outcome;
    worker.run(
        context, SessionWorker::Renew::Keep,
        [readRows](Connection& session, std::atomic<qint64>&) {
            const RawSession raw = RawSession::of(&session);
            CompressionSeen seen;
            seen.id = raw.scalar(QStringLiteral("select connection_id()")).toLongLong();
            seen.serverSays = raw.scalar(QStringLiteral("select variable_value from information_schema.session_status "
                                                        "where variable_name = 'Compression'"))
                                  .toString();
            // Taken in the same job as the server's answer, so both describe the same session.
            seen.state = session.session();
            if (readRows)
                seen.rows = raw.read(kManyRowsSql);
            return std::any(seen);
        },
        [&](const SessionWorker::Outcome& o) { outcome = o; });
    // Allows a minute, well past the usual QTRY limit, as the job may read all the rows. Null
    // means that no outcome came at all, which differs from one that came with an error.
    if (!QTest::qWaitFor([&] { return outcome.has_value(); }, 60000))
        return std::nullopt;
    return outcome;
}
} // namespace

void TestConnection::compressedProtocol_data()
{
    QTest::addColumn<bool>("compress");
    QTest::newRow("plain") << false;
    QTest::newRow("compressed") << true;
}

void TestConnection::compressedProtocol()
{
    // A session asked for compression is compressed by the server's own
    // account, reads thousands of rows intact, and says so in "Conexão OK";
    // one not asked for is plain and says nothing of it.
    QFETCH(bool, compress);

    Connection::Settings settings = m_db->settings();
    settings.compress = compress;
    SessionWorker worker(QStringLiteral("compression"));
    worker.setSettings(settings);
    // The rows are read here because a fault in unpacking could spoil data while the status still
    // said ON.
    const std::optional<SessionWorker::Outcome> outcome = seeCompression(worker, this, true);
    QVERIFY(outcome.has_value());
    QVERIFY2(outcome->ok, qPrintable(outcome->error));
    const auto seen = std::any_cast<CompressionSeen>(outcome->value);

    QCOMPARE(seen.serverSays, compress ? QStringLiteral("ON") : QStringLiteral("OFF"));
    QCOMPARE(seen.state.compressed, compress);
    QCOMPARE(seen.rows.rows.rowCount(), kManyRows);
    // Rows count from 0 and the sequence from 1: row 0 must hold 1, and row 4999 must hold 5000.
    for (int row = 0; row < kManyRows; ++row) {
        QCOMPARE(seen.rows.rows.value(row, 0).toInt(), row + 1);
        QCOMPARE(seen.rows.rows.text(row, 1), manyRowsText(row + 1));
    }

    const QString plain = QStringLiteral("Conexão OK\nConexão sem criptografia (sem TLS).");
    // The compression line comes after the TLS line. Without compression the text must end at the
    // TLS line, so an added "compress=false" remark would fail too.
    QCOMPARE(Connection::connectionOk(seen.state),
             compress ? plain + QStringLiteral("\nProtocolo comprimido (compress=true).") : plain);
}

void TestConnection::changedCompressionRenewsSession()
{
    // The setting changed between two requests: the second runs on a new
    // session made with it, then the same session while it stays.
    SessionWorker worker(QStringLiteral("compression"));
    Connection::Settings settings = m_db->settings();
    QList<CompressionSeen> seen;
    // The four passes cover switching on, sending the same settings again, and switching off. Each
    // waits for its outcome before the next setting is made, so a request can't run under a later
    // one.
    for (const bool compress : {false, true, true, false}) {
        settings.compress = compress;
        worker.setSettings(settings);
        const std::optional<SessionWorker::Outcome> outcome = seeCompression(worker, this, false);
        QVERIFY(outcome.has_value());
        QVERIFY2(outcome->ok, qPrintable(outcome->error));
        seen << std::any_cast<CompressionSeen>(outcome->value);
        QCOMPARE(seen.last().serverSays, compress ? QStringLiteral("ON") : QStringLiteral("OFF"));
        QCOMPARE(seen.last().state.compressed, compress);
    }
    QVERIFY(seen.at(1).id != seen.at(0).id);
    // Setting equal settings again must not cost a new session. The ids run A, B, B, C, which
    // makes three connects for four requests.
    QCOMPARE(seen.at(2).id, seen.at(1).id);
    QVERIFY(seen.at(3).id != seen.at(2).id);
    QCOMPARE(connectionsLogged(), 3);
}

void TestConnection::hostListReachesAnotherNode_data()
{
    // The test server listens on 127.0.0.1 alone: 127.0.0.2 refuses at once,
    // as a node that is down does.
    QTest::addColumn<QString>("hosts");
    QTest::newRow("first node down") << "127.0.0.2,127.0.0.1";
    QTest::newRow("first node up") << "127.0.0.1,127.0.0.2";
}

void TestConnection::hostListReachesAnotherNode()
{
    // A cluster's nodes in the host setting are tried in order; "Testar
    // Conexão" says which one the session reached.
    QFETCH(QString, hosts);
    Connection::Settings settings = m_db->settings();
    settings.host = hosts;
    Connection connection;
    connection.setSettings(settings);
    connection.open();
    // A real answer is asked for, so that reaching the node means a working session and not merely
    // an accepted connection.
    QSqlQuery answer = connection.exec(QStringLiteral("select 7"));
    QVERIFY(answer.next());
    QCOMPARE(answer.value(0).toInt(), 7);
    // The expected text names the one node that answered, with its port, and not the list from the
    // settings.
    const QString reached = QStringLiteral("127.0.0.1:%1").arg(settings.port);
    QCOMPARE(connection.session().reachedServer, reached);
    // The line about the node must be the last one of the message, after those on TLS and
    // compression.
    QVERIFY2(Connection::connectionOk(connection.session())
                 .endsWith(QStringLiteral("\nServidor alcançado: %1.").arg(reached)),
             qPrintable(Connection::connectionOk(connection.session())));
    // One host: nothing to say of it.
    Connection single;
    single.setSettings(m_db->settings());
    single.open();
    QCOMPARE(single.session().reachedServer, QString());
}

// Makes the main() with the application object that qApp and the waiting event loops need. The
// .moc file is included below because the Q_OBJECT class is declared in a source file, not in a
// header.
QTEST_MAIN(TestConnection)
#include "TestConnection.moc"
