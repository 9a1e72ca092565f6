// A three-node Galera cluster on loopback, started for this program alone, its
// nodes given to the monitor as a host list. The board refresh and the saving
// of tickets go on on another node when the one in use goes away, and a save
// that the cluster refuses because another desk changed the ticket on another
// node at the same moment is said as one server says another station's change
// (and so is a save refused in a deadlock on the one-server test database).
#include "BoardFixture.h"
#include "BoardPage.h"
#include "CentralData.h"
#include "Connection.h"
#include "Dataset.h"
#include "DetailView.h"
#include "Dialogs.h"
#include "ErrorLine.h"
#include "MainWindow.h"
#include "SessionWorker.h"
#include "Settle.h"
#include "TestDatabase.h"
#include "TicketsPage.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace {
const QString kAzul = QStringLiteral("11.111.111/0001-11");

// The cluster is stopped also when the program ends on a fatal error (a
// failed administrator statement, the test function's time limit): its
// servers would otherwise outlive it and hold the ports.
QString g_clusterScript;
QString g_clusterDir;
QtMessageHandler g_previousHandler = nullptr;
// And when the program is interrupted, crashes or its output goes away: the
// signal handler has the script's arguments at hand and needs nothing but
// fork, exec and wait.
char g_stopScript[PATH_MAX];
char g_stopDir[PATH_MAX];

void stopCluster()
{
    g_stopDir[0] = '\0';
    QProcess::execute(g_clusterScript, {QStringLiteral("stop"), std::exchange(g_clusterDir, QString())});
}

void stopClusterOnFatal(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg && !g_clusterDir.isEmpty())
        stopCluster();
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

void stopClusterOnSignal(int signal)
{
    if (g_stopDir[0] != '\0') {
        const pid_t child = fork();
        if (child == 0) {
            const int null = open("/dev/null", O_RDWR);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            char stop[] = "stop";
            char* arguments[] = {g_stopScript, stop, g_stopDir, nullptr};
            execv(g_stopScript, arguments);
            _exit(127);
        }
        if (child > 0)
            waitpid(child, nullptr, 0);
    }
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// Until the probe holds, looking every quarter of a second: the server
// renews what information_schema.innodb_trx shows only when it has not been
// read for a tenth of a second.
bool eventually(const std::function<bool()>& probe, int timeoutMs = 20000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!probe()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(250);
    }
    return true;
}

// A key as the user presses it, character by character.
void typeInto(QWidget* widget, const QString& text)
{
    widget->setFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        edit->selectAll();
    else
        qobject_cast<QPlainTextEdit*>(widget)->selectAll();
    QTest::keyClick(widget, Qt::Key_Backspace);
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// A session of a station of its own on one server or node, outside the
// monitor: the administrator's checks, another station's locks.
class Station {
public:
    // `causal`: its reads wait until the node has applied what the cluster
    // had committed when they began.
    Station(const QString& name, const TestDatabase::Server& server, const QString& database = {}, bool causal = true)
        : m_name(QStringLiteral("station-") + name)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), m_name);
        db.setHostName(server.host);
        db.setPort(server.port);
        db.setUserName(server.adminUser);
        db.setPassword(server.adminPassword);
        db.setDatabaseName(database);
        if (!db.open())
            qWarning("station %s: %s", qPrintable(m_name), qPrintable(db.lastError().text()));
        else if (causal)
            exec(QStringLiteral("set session wsrep_sync_wait = 1"));
    }
    ~Station()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    // Runs the statement; the server's error number when it failed, 0 when it did not.
    int exec(const QString& sql)
    {
        QSqlQuery query(QSqlDatabase::database(m_name, false));
        if (query.exec(sql))
            return 0;
        qInfo("%s: %s\n%s", qPrintable(m_name), qPrintable(query.lastError().text()), qPrintable(sql));
        const int code = query.lastError().nativeErrorCode().toInt();
        return code != 0 ? code : -1;
    }
    // A value of the statement's first row; invalid when it failed.
    QVariant scalar(const QString& sql, int column = 0)
    {
        QSqlQuery query(QSqlDatabase::database(m_name, false));
        if (!query.exec(sql)) {
            qInfo("%s: %s\n%s", qPrintable(m_name), qPrintable(query.lastError().text()), qPrintable(sql));
            return {};
        }
        return query.next() ? query.value(column) : QVariant();
    }

private:
    QString m_name;
};

// The session that the server rolled back in the latest deadlock it found,
// as SHOW ENGINE INNODB STATUS tells it; 0 when it tells none.
qint64 deadlockVictim(Station& station)
{
    const QString status = station.scalar(QStringLiteral("show engine innodb status"), 2).toString();
    const qsizetype start = status.indexOf(QLatin1String("LATEST DETECTED DEADLOCK"));
    if (start < 0)
        return 0;
    const QString deadlock = status.mid(start, status.indexOf(QLatin1String("\nTRANSACTIONS\n"), start) - start);
    QHash<QString, qint64> sessions;
    static const QRegularExpression transaction(
        QStringLiteral("\\*\\*\\* \\((\\d+)\\) TRANSACTION:[^*]*(?:MariaDB|MySQL) thread id (\\d+),"));
    for (const QRegularExpressionMatch& match : transaction.globalMatch(deadlock))
        sessions.insert(match.captured(1), match.captured(2).toLongLong());
    static const QRegularExpression rolledBack(QStringLiteral("WE ROLL BACK TRANSACTION \\((\\d+)\\)"));
    return sessions.value(rolledBack.match(deadlock).captured(1));
}

} // namespace

class TestCluster : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void refreshSurvivesLostNode_data();
    void refreshSurvivesLostNode();
    void ticketSaveSurvivesLostNode_data();
    void ticketSaveSurvivesLostNode();
    void refusedAsAnotherStation_data();
    void refusedAsAnotherStation();

private:
    bool dbcluster(const QStringList& arguments);
    // Takes node 1..3 away ("halt": it shuts down; "kill": it dies); cleanup() brings it back.
    bool stopNode(const QString& how, int node);
    // The administrator on one node alone.
    TestDatabase::Server node(int node) const;
    // "127.0.0.N:PORT", as a session says which node it reached.
    QString address(int node) const;
    // The monitor's settings: every node, in their order.
    QVariantMap allNodes() const { return {{QStringLiteral("database/host"), m_cluster.host}}; }
    // Until the node has applied every write the cluster has committed so far.
    bool applied(int node, const QString& database);
    // Whether a session of the node waits, in the state given, on a statement like the pattern (a LIKE
    // pattern) or of the session id given.
    static bool waitsOn(Station& station, const QString& state, const QString& info, qint64 session = 0);

    QTemporaryDir m_dir;
    QString m_clusterDir;
    TestDatabase::Server m_cluster;
    QList<int> m_stopped;
};

bool TestCluster::dbcluster(const QStringList& arguments)
{
    return QProcess::execute(g_clusterScript, arguments) == 0;
}

TestDatabase::Server TestCluster::node(int node) const
{
    TestDatabase::Server server = m_cluster;
    server.host = QStringLiteral("127.0.0.%1").arg(node);
    return server;
}

QString TestCluster::address(int node) const
{
    return QStringLiteral("127.0.0.%1:%2").arg(node).arg(m_cluster.port);
}

bool TestCluster::stopNode(const QString& how, int node)
{
    m_stopped << node;
    return dbcluster({how, m_clusterDir, QString::number(node)});
}

bool TestCluster::applied(int node, const QString& database)
{
    Station station(QStringLiteral("applied"), this->node(node), database);
    return station.scalar(QStringLiteral("select count(*) from clientes")).isValid();
}

bool TestCluster::waitsOn(Station& station, const QString& state, const QString& info, qint64 session)
{
    QString sql = QStringLiteral("select count(*) from information_schema.processlist where state = '%1'").arg(state);
    if (!info.isEmpty())
        sql += QStringLiteral(" and info like '%1'").arg(info);
    if (session > 0)
        sql += QStringLiteral(" and id = %1").arg(session);
    return station.scalar(sql).toInt() == 1;
}

void TestCluster::initTestCase()
{
    QVERIFY(m_dir.isValid());
    g_clusterScript =
        QFileInfo(TestDatabase::environment("MONITOR_TEST_DBSERVER")).dir().filePath(QStringLiteral("dbcluster"));
    m_clusterDir = m_dir.filePath(QStringLiteral("cluster"));
    g_clusterDir = m_clusterDir;
    g_previousHandler = qInstallMessageHandler(stopClusterOnFatal);
    qstrncpy(g_stopScript, QFile::encodeName(g_clusterScript).constData(), sizeof g_stopScript);
    qstrncpy(g_stopDir, QFile::encodeName(m_clusterDir).constData(), sizeof g_stopDir);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGSEGV, SIGBUS, SIGFPE, SIGABRT})
        ::signal(signal, stopClusterOnSignal);
    // A port of its own, beside the test server's.
    QVERIFY(dbcluster({QStringLiteral("start"), m_clusterDir, QString::number(TestDatabase::port() + 60)}));
    m_cluster = TestDatabase::Server::startedIn(m_clusterDir);
    QCOMPARE(m_cluster.host, QStringLiteral("127.0.0.1,127.0.0.2,127.0.0.3"));
    for (int n = 1; n <= 3; ++n) {
        Station station(QStringLiteral("start"), node(n));
        QCOMPARE(station
                     .scalar(QStringLiteral("select variable_value from information_schema.global_status "
                                            "where variable_name = 'wsrep_cluster_size'"))
                     .toInt(),
                 3);
    }
}

void TestCluster::cleanupTestCase()
{
    if (!g_clusterDir.isEmpty())
        stopCluster();
    qInstallMessageHandler(g_previousHandler);
}

void TestCluster::cleanup()
{
    // Each case starts with three nodes.
    for (int n : std::exchange(m_stopped, {}))
        QVERIFY(dbcluster({QStringLiteral("resume"), m_clusterDir, QString::number(n)}));
}

void TestCluster::refreshSurvivesLostNode_data()
{
    QTest::addColumn<bool>("duringRefresh");
    QTest::newRow("node dies between refreshes") << false;
    QTest::newRow("node dies during a refresh") << true;
}

void TestCluster::refreshSurvivesLostNode()
{
    QFETCH(bool, duringRefresh);
    // The administrator writes on node 2, which stays.
    BoardFixture f(QStringLiteral("cluster_refresh"), node(2), allNodes());
    SessionWorker* reader = f.form().data()->readerSession;
    ErrorLine* line = ErrorLine::of(&f.board());
    QVERIFY(line);
    f.insertClient(QStringLiteral("11111111000101"));
    QVERIFY(applied(1, f.db().name()));
    QVERIFY(f.showBoard());
    f.refresh();
    QCOMPARE(reader->sessionState().reachedServer, address(1));
    QVERIFY(f.boxOf(QStringLiteral("11111111000101")) >= 0);
    QVERIFY2(!line->hasError(), qPrintable(line->summary()));

    if (duringRefresh) {
        // Another station on node 1 holds the clients' table: the refresh's
        // reading waits there until the node dies under it.
        Station holder(QStringLiteral("holder"), node(1), f.db().name(), false);
        QCOMPARE(holder.exec(QStringLiteral("lock tables clientes write")), 0);
        Station watcher(QStringLiteral("watcher"), node(1), {}, false);
        f.board().controls.refreshButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(waitsOn(watcher, QStringLiteral("Waiting for table metadata lock"),
                                         QStringLiteral("select * from clientes%")),
                                 20000);
        QVERIFY(f.board().isRefreshing());
        QVERIFY(stopNode(QStringLiteral("kill"), 1));
        f.waitForRefresh();
        // Cut off, the refresh may end with the lost connection on the board's line.
        if (line->hasError())
            qInfo("refresh cut by the node's death: %s", qPrintable(line->summary()));
    } else {
        QVERIFY(stopNode(QStringLiteral("kill"), 1));
    }

    // A client that came in through node 2 after node 1 had gone.
    f.insertClient(QStringLiteral("22222222000102"));
    QVERIFY(applied(3, f.db().name()));
    f.refresh();
    const QString reached = reader->sessionState().reachedServer;
    QVERIFY2(reached == address(2) || reached == address(3), qPrintable(reached));
    QVERIFY(f.boxOf(QStringLiteral("11111111000101")) >= 0);
    QVERIFY(f.boxOf(QStringLiteral("22222222000102")) >= 0);
    QVERIFY2(!line->hasError(), qPrintable(line->summary()));
    QVERIFY2(f.board().freshnessText().contains(QStringLiteral("Atualizado às")),
             qPrintable(f.board().freshnessText()));
}

void TestCluster::ticketSaveSurvivesLostNode_data()
{
    QTest::addColumn<bool>("newTicket"); // the board's "Criar Ticket de Atendimento"; else the ticket page's save
    QTest::addColumn<QString>("stop");   // "halt": the node goes before the save; "kill": it dies while the save waits
    QTest::newRow("edited ticket, node halted before the save") << false << "halt";
    QTest::newRow("edited ticket, node killed during the save") << false << "kill";
    QTest::newRow("new ticket, node halted before the save") << true << "halt";
    QTest::newRow("new ticket, node killed during the save") << true << "kill";
}

void TestCluster::ticketSaveSurvivesLostNode()
{
    QFETCH(bool, newTicket);
    QFETCH(QString, stop);
    BoardFixture f(QStringLiteral("cluster_ticket"), node(2), allNodes());
    // The checks read on node 2 what any node has committed.
    f.db().exec(QStringLiteral("set session wsrep_sync_wait = 1"));
    SessionWorker* program = f.form().data()->programSession;
    TicketsPage* page = f.form().ticketsPage;
    f.insertClient(kAzul, {{QStringLiteral("nomefantasia"), QStringLiteral("Loja Azul")}});
    if (!newTicket) {
        f.db().execBound(QStringLiteral("insert into tickets (codigo, cnpj, data, hora, problema, nome_solicitante, "
                                        "status, obs_atendimento) values (1, ?, '2024-03-01', '09:30:00', "
                                        "'Sistema travando', 'Maria', 1, 'Parecer lido')"),
                         {kAzul});
    }
    QVERIFY(applied(1, f.db().name()));
    QVERIFY(f.showBoard());
    // The board's look-up opens the program's session, which saves the tickets, on node 1.
    f.refresh();
    QVERIFY(program->isOpen());
    QCOMPARE(program->sessionState().reachedServer, address(1));

    const QString problem = QStringLiteral("Sem acesso ao servidor da loja");
    const QString opinion = QStringLiteral("Reinstalado o serviço");
    const QString name = QStringLiteral("João Nó");
    QAbstractButton* save = nullptr;
    QString done;
    if (newTicket) {
        f.board().openBox(f.boxOf(kAzul));
        f.board().detailView()->clientMessage->setPlainText(problem);
        save = f.board().detailView()->findChild<QPushButton*>(QStringLiteral("BitBtn13"));
        QVERIFY(save);
        done = QStringLiteral("Ticket Criado com Sucesso!");
    } else {
        f.form().pageTabs->setCurrentWidget(page);
        page->setFilterPosition(8);
        page->listButton->click();
        QVERIFY(settle(f.form().data()));
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), 20000);
        QCOMPARE(f.form().data()->ticketsQuery->text(QStringLiteral("codigo")), QStringLiteral("1"));
        typeInto(page->opinionText, opinion);
        typeInto(page->requesterEdit, name);
        page->statusCombo->setCurrentIndex(2);
        save = page->saveTicketButton;
        done = QStringLiteral("Pronto");
    }
    Dialogs::takeShown();
    const auto shown = [&] {
        QStringList texts;
        if (settle(f.form().data())) {
            for (const Dialogs::ShownDialog& dialog : Dialogs::takeShown())
                texts << dialog.text;
        }
        return texts;
    };

    if (stop == QLatin1String("halt")) {
        QVERIFY(stopNode(stop, 1));
        save->click();
    } else {
        // Another station on node 1 holds the tickets' table: the save waits
        // there until the node dies under it.
        Station holder(QStringLiteral("holder"), node(1), f.db().name(), false);
        QCOMPARE(holder.exec(QStringLiteral("lock tables tickets write")), 0);
        Station watcher(QStringLiteral("watcher"), node(1), {}, false);
        save->click();
        QTRY_VERIFY_WITH_TIMEOUT(
            waitsOn(watcher, QStringLiteral("Waiting for table metadata lock"), QString(), program->sessionId()),
            20000);
        QVERIFY(stopNode(stop, 1));
    }
    QStringList first = shown();
    if (first != QStringList{done}) {
        // Refused where the desk sees it; pressed again, as the agent would.
        QCOMPARE(first, QStringList());
        if (newTicket) {
            QVERIFY2(f.board().statusPanel(1)->text().startsWith(QStringLiteral("Erro: ")),
                     qPrintable(f.board().statusPanel(1)->text()));
        } else {
            QVERIFY(page->errorLine->hasError());
            QVERIFY2(page->errorLine->summary().contains(QStringLiteral("Alterações do ticket 1 não gravadas")),
                     qPrintable(page->errorLine->summary()));
        }
        save->click();
        QVERIFY2(shown() == QStringList{done}, qPrintable(f.board().statusPanel(1)->text()));
    }
    const QString reached = program->sessionState().reachedServer;
    QVERIFY2(reached == address(2) || reached == address(3), qPrintable(reached));

    // Stored once, as typed, and nothing else.
    QCOMPARE(f.db().scalar(QStringLiteral("select count(*) from tickets")).toInt(), 1);
    QSqlQuery ticket = f.db().exec(
        QStringLiteral("select codigo, cnpj, problema, status, nome_solicitante, obs_atendimento from tickets"));
    QVERIFY(ticket.next());
    QCOMPARE(ticket.value(0).toInt(), 1);
    QCOMPARE(ticket.value(1).toString(), kAzul);
    if (newTicket) {
        QCOMPARE(ticket.value(2).toString(), problem);
        QCOMPARE(ticket.value(3).toInt(), 0);
    } else {
        QVERIFY(!page->errorLine->hasError());
        QCOMPARE(ticket.value(2).toString(), QStringLiteral("Sistema travando"));
        QCOMPARE(ticket.value(3).toInt(), 2);
        QCOMPARE(ticket.value(4).toString(), name);
        QCOMPARE(ticket.value(5).toString(), opinion);
    }
}

void TestCluster::refusedAsAnotherStation_data()
{
    QTest::addColumn<bool>("cluster");
    QTest::newRow("cluster: another node certified its change first") << true;
    QTest::newRow("one server: deadlock with another station") << false;
}

// Two desks save the same ticket at the same moment and the server refuses
// desk A's save as a deadlock (error 1213): on the cluster because desk B's
// change, made on node 2, was certified while A's save still waited for the
// row on node 1; on one server because the other station and A's save lock
// in opposite order. Either way desk A is told of the other station's change,
// as when it had come before A's save.
void TestCluster::refusedAsAnotherStation()
{
    QFETCH(bool, cluster);
    // On the cluster desk A works on node 1, desk B on node 2.
    auto f = cluster ? std::make_unique<BoardFixture>(QStringLiteral("cluster_conflict"), node(2), allNodes())
                     : std::make_unique<BoardFixture>(QStringLiteral("cluster_deadlock"));
    if (cluster)
        f->db().exec(QStringLiteral("set session wsrep_sync_wait = 1"));
    SessionWorker* program = f->form().data()->programSession;
    TicketsPage* page = f->form().ticketsPage;
    Dataset* tickets = f->form().data()->ticketsQuery;
    f->insertClient(kAzul, {{QStringLiteral("nomefantasia"), QStringLiteral("Loja Azul")}});
    f->db().execBound(QStringLiteral("insert into tickets (codigo, cnpj, data, hora, problema, nome_solicitante, "
                                     "status, obs_atendimento) values (1, ?, '2024-03-01', '09:30:00', "
                                     "'Sistema travando', 'Maria', 1, 'Parecer lido')"),
                      {kAzul});
    if (cluster)
        QVERIFY(applied(1, f->db().name()));
    QVERIFY(f->showBoard());
    f->refresh();
    if (cluster)
        QCOMPARE(program->sessionState().reachedServer, address(1));
    f->form().pageTabs->setCurrentWidget(page);
    page->setFilterPosition(8);
    page->listButton->click();
    QVERIFY(settle(f->form().data()));
    QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), 20000);
    QCOMPARE(tickets->text(QStringLiteral("codigo")), QStringLiteral("1"));
    const QString mine = QStringLiteral("Parecer da mesa A");
    typeInto(page->opinionText, mine);
    page->requesterEdit->setFocus();
    page->statusCombo->setCurrentIndex(2);
    Dialogs::takeShown();
    const QString theirs = QStringLiteral("Parecer da mesa B");
    const TestDatabase::Server server = cluster ? node(1) : TestDatabase::Server::testServer();
    Station watcher(QStringLiteral("watcher"), server, {}, false);
    const auto waiting = [&] {
        return watcher
                   .scalar(QStringLiteral("select count(*) from information_schema.innodb_trx where trx_state = "
                                          "'LOCK WAIT' and trx_mysql_thread_id = %1")
                               .arg(program->sessionId()))
                   .toInt() == 1;
    };

    if (cluster) {
        // Desk B, another monitor with node 2 first, has read the same ticket.
        Connection::Settings settingsB = f->db().settings();
        settingsB.host = QStringLiteral("127.0.0.2,127.0.0.1,127.0.0.3");
        Connection deskB;
        deskB.setSettings(settingsB);
        Dataset ticketB(&deskB, QStringLiteral("ticketB"));
        ticketB.setSql(QStringLiteral("select * from tickets where codigo = 1"));
        ticketB.setUpdateTarget(QStringLiteral("tickets"), QStringLiteral("codigo"));
        ticketB.open();
        QCOMPARE(deskB.session().reachedServer, address(2));
        QCOMPARE(ticketB.recordCount(), 1);
        ticketB.setValue(QStringLiteral("obs_atendimento"), theirs);
        // A third station on node 1 holds the ticket's row: desk A's save
        // waits there, not yet committed, when desk B's change arrives.
        Station holder(QStringLiteral("holder"), node(1), f->db().name(), false);
        QCOMPARE(holder.exec(QStringLiteral("begin")), 0);
        QCOMPARE(holder.exec(QStringLiteral("select codigo from tickets where codigo = 1 for update")), 0);
        const QString bfAborts = QStringLiteral("select variable_value from information_schema.global_status "
                                                "where variable_name = 'wsrep_local_bf_aborts'");
        const int abortedBefore = watcher.scalar(bfAborts).toInt();
        page->saveTicketButton->click();
        QVERIFY(eventually(waiting));
        // Node 2 certifies desk B's change first; node 1, applying it, aborts
        // what holds the row there and desk A's save that waits for it.
        ticketB.post();
        QVERIFY(settle(f->form().data()));
        QCOMPARE(holder.exec(QStringLiteral("commit")), 1213);
        QCOMPARE(watcher.scalar(bfAborts).toInt() - abortedBefore, 2);
    } else {
        // The other station has written other tickets and holds the range of
        // status 2: desk A's save, moving ticket 1 there, takes the row and
        // waits for that range; the station then asks for the row. Of the two,
        // desk A's save has written less, and is the one refused.
        for (int codigo = 100; codigo < 120; ++codigo)
            f->db().exec(QStringLiteral("insert into tickets (codigo, cnpj, status) values (%1, '%2', 8)")
                             .arg(codigo)
                             .arg(kAzul));
        Station other(QStringLiteral("other"), server, f->db().name(), false);
        QCOMPARE(other.exec(QStringLiteral("begin")), 0);
        QCOMPARE(other.exec(QStringLiteral("update tickets set nota_atendimento = 1 where codigo >= 100")), 0);
        QCOMPARE(
            other.exec(QStringLiteral("select codigo from tickets force index (idx_tickets_status) where status = 2 "
                                      "for update")),
            0);
        page->saveTicketButton->click();
        QVERIFY(eventually(waiting));
        QCOMPARE(other.exec(QStringLiteral("select codigo from tickets where codigo = 1 for update")), 0);
        QCOMPARE(other.exec(QStringLiteral("update tickets set obs_atendimento = '%1' where codigo = 1").arg(theirs)),
                 0);
        QCOMPARE(other.exec(QStringLiteral("commit")), 0);
        QVERIFY(settle(f->form().data()));
        QCOMPARE(deadlockVictim(watcher), program->sessionId());
    }

    // Nothing of desk A written; said on the ticket page as another station's change.
    QCOMPARE(Dialogs::takeShown().size(), 0);
    QVERIFY(page->errorLine->hasError());
    const QString said = page->errorLine->summary();
    QVERIFY2(said.startsWith(QStringLiteral("O ticket 1 foi alterado por outra estação depois que esta o leu; nada foi "
                                            "gravado.")),
             qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral("obs_atendimento agora: \"%1\"").arg(theirs)), qPrintable(said));
    QCOMPARE(f->db().scalar(QStringLiteral("select obs_atendimento from tickets where codigo = 1")).toString(), theirs);
    QCOMPARE(f->db().scalar(QStringLiteral("select status from tickets where codigo = 1")).toInt(), 1);
    QCOMPARE(page->opinionText->toPlainText(), mine);

    // Pressed again, over what the desk has been shown: stored.
    page->saveTicketButton->click();
    QVERIFY(settle(f->form().data()));
    QStringList texts;
    for (const Dialogs::ShownDialog& dialog : Dialogs::takeShown())
        texts << dialog.text;
    QCOMPARE(texts, QStringList{QStringLiteral("Pronto")});
    QVERIFY(!page->errorLine->hasError());
    QCOMPARE(f->db().scalar(QStringLiteral("select obs_atendimento from tickets where codigo = 1")).toString(), mine);
    QCOMPARE(f->db().scalar(QStringLiteral("select status from tickets where codigo = 1")).toInt(), 2);
}

QTEST_MAIN(TestCluster)
#include "TestCluster.moc"
