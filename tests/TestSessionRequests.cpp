// The requests of the pages to the sessions they share: a page's Cancelar
// stops its own requests and no other page's, and a result handler that
// opens a window holds no request behind it.
#include "AccessLogPage.h"
#include "BoardFixture.h"
#include "BoardPage.h"
#include "BoardView.h"
#include "CentralData.h"
#include "CommandPath.h"
#include "Connection.h"
#include "Dataset.h"
#include "Dialogs.h"
#include "FirstPage.h"
#include "MainWindow.h"
#include "PageServices.h"
#include "RawSession.h"
#include "SelectedClient.h"
#include "SessionWorker.h"
#include "Settle.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>
#include <optional>

class TestSessionRequests : public QObject {
    Q_OBJECT
private slots:
    void init() { Dialogs::setScripted(true); }
    void boardCancelLeavesOtherPagesRequests();
    void accessLogWindowHoldsNoQueue();
    void hungServerEndsTheJob_data();
    void hungServerEndsTheJob();
    void hungServerEndsThePing();
    void consoleOpenedAgainWhileRunning();
};

void TestSessionRequests::boardCancelLeavesOtherPagesRequests()
{
    BoardFixture f(QStringLiteral("requests_cancel"));
    f.insertClient(QStringLiteral("11.111.111/0001-11"));
    f.db().execBound(QStringLiteral("insert into mensagem values (1, '123', 'com anexo', 0, 0, 'a.bin', ?, "
                                    "'2024-05-01', '14:05:09', 'origem')"),
                     {QByteArray(300 * 1024, 'x')});
    QVERIFY(f.showBoard());

    // "Mostrar Mensagens" waits on a lock of the messages; the board's refresh
    // queues behind it on the same session.
    const QString lockName = QStringLiteral("requests-lock");
    {
        QSqlDatabase lock =
            QSqlDatabase::cloneDatabase(QSqlDatabase::database(f.db().connectionName(), false), lockName);
        lock.setDatabaseName(f.db().name());
        QVERIFY(lock.open());
        QSqlQuery locking(lock);
        QVERIFY2(locking.exec(QStringLiteral("lock tables mensagem write")), qPrintable(locking.lastError().text()));
        // A failed check below must not leave the lock behind: the database could not be dropped.
        auto unlock = qScopeGuard([&] {
            locking.exec(QStringLiteral("unlock tables"));
            lock.close();
        });
        f.form().firstPage->showMessagesButton->click();
        QTRY_COMPARE(f.db()
                         .scalar(QStringLiteral("select count(*) from information_schema.processlist "
                                                "where info like '%mensagem%' and state like '%lock%'"))
                         .toInt(),
                     1);
        f.form().pageTabs->setCurrentWidget(&f.board());
        f.board().controls.refreshButton->click();
        QVERIFY(f.board().isRefreshing());

        // Esc on the board stops the board's refresh, and only that.
        f.board().boardView()->setFocus();
        QTRY_VERIFY(f.board().boardView()->hasFocus());
        QTest::keyClick(f.board().boardView(), Qt::Key_Escape);
        QTRY_VERIFY(!f.board().isRefreshing());
        QCOMPARE(f.board().statusPanel(1)->text(), BoardPage::cancelledText());
        QVERIFY(f.form().firstPage->isLoading());
    }
    QSqlDatabase::removeDatabase(lockName);

    // The messages arrive with their sizes; the board read nothing.
    QTRY_VERIFY_WITH_TIMEOUT(!f.form().firstPage->isLoading(), 30000);
    Dataset* shared = f.form().data()->sharedQuery;
    QCOMPARE(shared->recordCount(), 1);
    QCOMPARE(shared->text(0, shared->fieldIndex(QStringLiteral("anexo"))), QStringLiteral("(anexo, 0,3 MB)"));
    QVERIFY(f.form().firstPage->findChild<QLabel*>(QStringLiteral("lblaguarde"))->text().isEmpty());
    QCOMPARE(f.board().boardView()->boxCount(), 0);
    QVERIFY(!f.form().data()->readerSession->isBusy());
}

void TestSessionRequests::accessLogWindowHoldsNoQueue()
{
    // "1 - Mostrar Acessos" opens its window once its listing is in; a board
    // refresh queued behind the listing runs meanwhile, window open or not.
    BoardFixture f(QStringLiteral("requests_window"));
    f.insertClient(QStringLiteral("11.111.111/0001-11"));
    f.insertAccess(QStringLiteral("11.111.111/0001-11"), BoardFixture::kToday, QStringLiteral("10:00:00"),
                   QStringLiteral("2024.1"));
    QVERIFY(f.showBoard());
    Dialogs::setScripted(false);
    // Should the window hold an event loop of its own, it is closed after a while, and the test fails.
    QTimer closer;
    closer.setSingleShot(true);
    connect(&closer, &QTimer::timeout, f.form().accessLogPage, &QWidget::close);
    closer.start(5000);
    f.form().accessLogPage->showClientAccesses(QStringLiteral("11.111.111/0001-11"));
    f.board().controls.refreshButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(f.form().accessLogPage->isVisible(), 10000);
    // Not a nested event loop: the refresh finishes while the window is open.
    QTRY_VERIFY_WITH_TIMEOUT(!f.board().isRefreshing(), 10000);
    QCOMPARE(f.board().boardView()->boxCount(), 1);
    QVERIFY(f.form().accessLogPage->isVisible());
    closer.stop();
    f.form().accessLogPage->close();
    Dialogs::setScripted(true);
}

void TestSessionRequests::hungServerEndsTheJob_data()
{
    QTest::addColumn<bool>("hung");
    QTest::newRow("server hangs mid-statement") << true;
    QTest::newRow("long statement on a live server") << false;
}

void TestSessionRequests::hungServerEndsTheJob()
{
    QFETCH(bool, hung);
    // The watch made quick for the test: a probe every 300 ms, 1 s to greet, two misses.
    const SessionWorker::LinkCheck usual = SessionWorker::linkCheck();
    SessionWorker::setLinkCheck({300, 1000, 2});
    auto restore = qScopeGuard([&] { SessionWorker::setLinkCheck(usual); });
    TestDatabase db(QStringLiteral("requests_link"));
    SessionWorker jobs(QStringLiteral("jobs"));
    SessionWorker canceller(QStringLiteral("canceller"));
    jobs.setSettings(db.settings());
    canceller.setSettings(db.settings());
    jobs.setCanceller(&canceller);
    std::optional<SessionWorker::Outcome> outcome;
    // Longer than several probes: a live server is probed all along and never cut.
    const QString sql = hung ? QStringLiteral("select sleep(60)") : QStringLiteral("select sleep(4)");
    jobs.run(
        this, SessionWorker::Renew::Keep,
        [sql](Connection& session, std::atomic<qint64>&) { return std::any(RawSession::of(&session).scalar(sql)); },
        [&](const SessionWorker::Outcome& o) { outcome = o; });
    QTRY_COMPARE(
        db.scalar(QStringLiteral("select count(*) from information_schema.processlist where info = '%1'").arg(sql))
            .toInt(),
        1);
    QElapsedTimer waited;
    waited.start();
    if (hung)
        QVERIFY(TestDatabase::serverCommand(QStringLiteral("freeze")));
    auto thaw = qScopeGuard([hung] {
        if (hung)
            TestDatabase::serverCommand(QStringLiteral("thaw"));
    });
    QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 20000);
    if (!hung) {
        QVERIFY2(outcome->ok, qPrintable(outcome->error));
        QCOMPARE(std::any_cast<QVariant>(outcome->value).toInt(), 0);
        return;
    }
    // Reported within a few probes, not the operating system's minutes.
    QVERIFY(waited.elapsed() < 10000);
    QVERIFY(!outcome->ok);
    QVERIFY(!outcome->cancelled);
    QVERIFY2(outcome->error.contains(QStringLiteral("deixou de responder")), qPrintable(outcome->error));
    thaw.dismiss();
    QVERIFY(TestDatabase::serverCommand(QStringLiteral("thaw")));
    // The cut session was let go of: the next request opens a new one and runs.
    outcome.reset();
    jobs.run(
        this, SessionWorker::Renew::Keep,
        [](Connection& session, std::atomic<qint64>&) {
            return std::any(RawSession::of(&session).scalar(QStringLiteral("select 5")));
        },
        [&](const SessionWorker::Outcome& o) { outcome = o; });
    QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 20000);
    QVERIFY2(outcome->ok, qPrintable(outcome->error));
    QCOMPARE(std::any_cast<QVariant>(outcome->value).toInt(), 5);
}

void TestSessionRequests::hungServerEndsThePing()
{
    // The server stopped between two requests: the next one, which first
    // makes sure of its open session (a ping), ends with the link's error in
    // a bounded time too, and the window never waited for it.
    const SessionWorker::LinkCheck usual = SessionWorker::linkCheck();
    SessionWorker::setLinkCheck({300, 1000, 2});
    auto restore = qScopeGuard([&] { SessionWorker::setLinkCheck(usual); });
    TestDatabase db(QStringLiteral("requests_ping"));
    SessionWorker jobs(QStringLiteral("jobs"));
    jobs.setSettings(db.settings());
    std::optional<SessionWorker::Outcome> outcome;
    const auto ask = [&](SessionWorker::Renew renew) {
        outcome.reset();
        jobs.run(
            this, renew,
            [](Connection& session, std::atomic<qint64>&) {
                return std::any(RawSession::of(&session).scalar(QStringLiteral("select 5")));
            },
            [&](const SessionWorker::Outcome& o) { outcome = o; });
    };
    ask(SessionWorker::Renew::Keep);
    QTRY_VERIFY(outcome.has_value());
    QVERIFY2(outcome->ok, qPrintable(outcome->error));

    QVERIFY(TestDatabase::serverCommand(QStringLiteral("freeze")));
    auto thaw = qScopeGuard([] { TestDatabase::serverCommand(QStringLiteral("thaw")); });
    QElapsedTimer waited;
    waited.start();
    QElapsedTimer sent;
    sent.start();
    ask(SessionWorker::Renew::Alive);
    QVERIFY(sent.elapsed() < 100);
    QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 30000);
    // A few probes, then the new session's connect time-out: well within a minute.
    QVERIFY2(waited.elapsed() < 30000, qPrintable(QString::number(waited.elapsed())));
    QVERIFY(!outcome->ok);
    QVERIFY2(outcome->error.contains(QStringLiteral("deixou de responder")), qPrintable(outcome->error));
    thaw.dismiss();
    QVERIFY(TestDatabase::serverCommand(QStringLiteral("thaw")));
    ask(SessionWorker::Renew::Alive);
    QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 20000);
    QVERIFY2(outcome->ok, qPrintable(outcome->error));
    QCOMPARE(std::any_cast<QVariant>(outcome->value).toInt(), 5);
}

void TestSessionRequests::consoleOpenedAgainWhileRunning()
{
    // "Abrir" pressed again while the console's statement runs: the window
    // goes on, the second reading waits its turn on the console's session,
    // and the grid ends with the second one's rows.
    BoardFixture f(QStringLiteral("requests_reopen"));
    f.insertClient(QStringLiteral("1"));
    QVERIFY(f.showBoard());
    CommandPath* commands = f.form().services()->commands();
    commands->setStatement(QStringLiteral("select sleep(1) as primeiro"));
    commands->open();
    QTRY_COMPARE(f.db()
                     .scalar(QStringLiteral("select count(*) from information_schema.processlist "
                                            "where info = 'select sleep(1) as primeiro'"))
                     .toInt(),
                 1);
    commands->setStatement(QStringLiteral("select 2 as segundo"));
    QElapsedTimer clicked;
    clicked.start();
    commands->open();
    QVERIFY(clicked.elapsed() < 100);
    QVERIFY(settle(f.form().data()));
    QCOMPARE(f.board().statusPanel(1)->text(), QString());
    Dataset* shared = f.form().data()->sharedQuery;
    QVERIFY(shared->isOpen());
    QCOMPARE(shared->fieldNames(), QStringList{QStringLiteral("segundo")});
    QCOMPARE(shared->value(0, 0).toInt(), 2);
}

QTEST_MAIN(TestSessionRequests)
#include "TestSessionRequests.moc"
