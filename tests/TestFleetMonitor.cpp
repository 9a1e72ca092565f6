// The board refresh without a window, as a fleet's headless monitor runs it:
// the same statement of clients, the same answers and the same columns written
// as the board page's refresh, and the headless program itself against the
// test server.
#include "BoardFixture.h"
#include "BoardPage.h"
#include "BoardRefresh.h"
#include "CentralData.h"
#include "ClientEvaluator.h"
#include "Connection.h"
#include "Dataset.h"
#include "Dialogs.h"
#include "MainWindow.h"
#include "RefreshSchedule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTcpServer>
#include <QtTest>

class TestFleetMonitor : public QObject {
    Q_OBJECT
private slots:
    void init() { Dialogs::setScripted(true); }
    void sameRefreshAsBoard_data();
    void sameRefreshAsBoard();
    void missingColumnFails();
    void refusedConnectionEndsRefresh();
    void headlessProgram_data();
    void headlessProgram();

private:
    static void seed(BoardFixture& f);
    static void seed(TestDatabase& db);
    // Per client, what a refresh leaves in the columns it may write.
    static QMap<QString, QString> stored(TestDatabase& db);
    static BoardRefresh::Outcome refreshHeadless(TestDatabase& db, const BoardRefresh::Options& options);
};

void TestFleetMonitor::seed(TestDatabase& db)
{
    const QVariant noFlag(QMetaType::fromType<int>());
    auto access = [&](const QString& cnpj, const QVariant& data, const QVariant& hora, const QString& versao) {
        db.execBound(
            QStringLiteral("insert into acessos (cnpj, data, hora, nome_pc, versao) values (?, ?, ?, 'CAIXA-01', ?)"),
            {cnpj, data, hora, versao});
    };
    int code = 0;
    auto ticket = [&](const QString& cnpj, int status) {
        db.execBound(QStringLiteral("insert into tickets (codigo, cnpj, status) values (?, ?, ?)"),
                     {++code, cnpj, status});
    };
    BoardFixture::insertClient(db, QStringLiteral("inorder"), {{"razaosocial", "ZETA"}});
    BoardFixture::insertClient(db, QStringLiteral("waiting"), {{"razaosocial", "ALFA"}, {"cidade", "Londrina"}});
    BoardFixture::insertClient(db, QStringLiteral("movement"),
                               {{"ult_sped", QDate(2023, 1, 31)}, {"liberado_fiscal", QDate(2020, 1, 1)}});
    BoardFixture::insertClient(db, QStringLiteral("balance"), {{"ultimo_balanco", QDate(2015, 12, 31)}});
    BoardFixture::insertClient(db, QStringLiteral("oldversion"), {{"versao", "2015.01.01.1"}});
    BoardFixture::insertClient(db, QStringLiteral("nullflags"),
                               {{"desobrigado_nfe", noFlag}, {"desobrigado_nfce", noFlag}});
    BoardFixture::insertClient(db, QStringLiteral("exempt"), {{"desobrigado_nfe", 1}, {"desobrigado_nfce", 1}});
    BoardFixture::insertClient(db, QStringLiteral("quote'\\"), {{"data_hora_ult_acesso", "14/03/2024 - 10:00:00"}});
    access(QStringLiteral("inorder"), QDate(2024, 3, 14), QStringLiteral("08:15:02"), QStringLiteral("2024.02.01.3"));
    access(QStringLiteral("inorder"), QDate(2024, 3, 10), QStringLiteral("09:00:00"), QStringLiteral("2019.12.31.9"));
    access(QStringLiteral("waiting"), QDate(2024, 3, 1), QVariant(), QStringLiteral("2024.01.05.2"));
    access(QStringLiteral("oldversion"), QDate(2024, 3, 12), QStringLiteral("10:00:00"),
           QStringLiteral("2010.01.01.1"));
    access(QStringLiteral("quote'\\"), QDate(2024, 3, 14), QStringLiteral("10:00:00"), QStringLiteral("2024.01.01.1"));
    ticket(QStringLiteral("waiting"), 0);
    ticket(QStringLiteral("waiting"), 0);
    ticket(QStringLiteral("inorder"), 3);
    ticket(QStringLiteral("quote'\\"), 0);
}

void TestFleetMonitor::seed(BoardFixture& f)
{
    seed(f.db());
}

QMap<QString, QString> TestFleetMonitor::stored(TestDatabase& db)
{
    QMap<QString, QString> rows;
    QSqlQuery q = db.exec(QStringLiteral("select cnpj, data_hora_ult_acesso, data_ult_acesso, liberado_fiscal, "
                                         "desobrigado_nfe, desobrigado_nfce, versao from clientes"));
    while (q.next()) {
        QStringList values;
        for (int c = 1; c < 7; ++c)
            values << (q.isNull(c) ? QStringLiteral("NULL") : q.value(c).toString());
        rows.insert(q.value(0).toString(), values.join(QStringLiteral(" | ")));
    }
    return rows;
}

BoardRefresh::Outcome TestFleetMonitor::refreshHeadless(TestDatabase& db, const BoardRefresh::Options& options)
{
    // The program's sessions, without a window and without the access gate.
    CentralData data;
    data.setSettings(db.settings());
    BoardRefresh refresh(&data);
    QSignalSpy finished(&refresh, &BoardRefresh::finished);
    if (!refresh.start(options))
        qFatal("a new refresh was refused");
    // A second one asked for meanwhile is refused, as the board skips it.
    if (refresh.start(options))
        qFatal("a refresh started while one ran");
    if (!finished.wait(60000))
        qFatal("the refresh did not end");
    return finished.takeFirst().at(0).value<BoardRefresh::Outcome>();
}

void TestFleetMonitor::sameRefreshAsBoard_data()
{
    QTest::addColumn<bool>("versionCheck");
    QTest::addColumn<bool>("nfeOnly");
    QTest::addColumn<bool>("byCompanyName");
    QTest::addColumn<bool>("withoutIndexes");
    QTest::newRow("version check") << true << false << false << false;
    QTest::newRow("version check, no secondary indexes") << true << false << false << true;
    QTest::newRow("no version check") << false << false << false << false;
    QTest::newRow("NFE/NFCE only, by company name") << true << true << true << false;
}

void TestFleetMonitor::sameRefreshAsBoard()
{
    QFETCH(bool, versionCheck);
    QFETCH(bool, nfeOnly);
    QFETCH(bool, byCompanyName);
    QFETCH(bool, withoutIndexes);

    // The board page on one database...
    BoardFixture board(QStringLiteral("fleet_board"));
    seed(board);
    if (withoutIndexes)
        board.db().dropSecondaryIndexes({QStringLiteral("acessos"), QStringLiteral("tickets")});
    board.board().controls.versionCheckBox->setChecked(versionCheck);
    board.board().controls.nfeOnlyBox->setChecked(nfeOnly);
    board.board().controls.orderCombo->setCurrentIndex(byCompanyName ? 0 : 1);
    if (versionCheck)
        Dialogs::queueAnswer(true, QString::number(ClientEvaluator::kDefaultMinimumVersion));
    board.refresh();

    // ...and the headless refresh on another with the same rows.
    TestDatabase headless(QStringLiteral("fleet_headless"));
    seed(headless);
    if (withoutIndexes)
        headless.dropSecondaryIndexes({QStringLiteral("acessos"), QStringLiteral("tickets")});
    BoardRefresh::Options options;
    options.nfeOnly = nfeOnly;
    options.byCompanyName = byCompanyName;
    options.inputs.versionCheck = versionCheck;
    options.inputs.movementReference = BoardFixture::kMovementReference;
    options.inputs.balanceReference = BoardFixture::kBalanceReference;
    options.today = BoardFixture::kToday;
    const BoardRefresh::Outcome outcome = refreshHeadless(headless, options);
    QVERIFY2(outcome.ok, qPrintable(outcome.error));

    // The same statement, the same counts, the same columns written.
    QCOMPARE(BoardRefresh::clientsStatement(nfeOnly, byCompanyName), board.form().data()->clientsQuery->sql());
    QCOMPARE(outcome.clients, board.form().data()->clientsQuery->recordCount());
    QCOMPARE(outcome.clients, nfeOnly ? 7 : 8);
    const BoardCounters& counted = board.board().counters();
    QCOMPARE(outcome.counters.ok, counted.ok);
    QCOMPARE(outcome.counters.balanceDue, counted.balanceDue);
    QCOMPARE(outcome.counters.toUnload, counted.toUnload);
    QCOMPARE(outcome.counters.movementDue, counted.movementDue);
    QCOMPARE(outcome.counters.waiting, counted.waiting);
    QCOMPARE(outcome.counters.waiting, 2);
    const QMap<QString, QString> written = stored(headless);
    QCOMPARE(written, stored(board.db()));
    // The columns really were renewed: the latest access and the fiscal release.
    const QString release = ClientEvaluator::fiscalRelease(BoardFixture::kToday).toString(Qt::ISODate);
    QCOMPARE(written.value(QStringLiteral("inorder")).section(QStringLiteral(" | "), 0, 2),
             versionCheck ? QStringLiteral("14/03/2024 - 08:15:02 | 2024-03-14 | ") + release
                          : QStringLiteral(" -  | NULL | ") + release);
    QVERIFY(written.value(QStringLiteral("movement")).contains(QStringLiteral(" | 2020-01-01 | ")));
    // A renewed row is counted once, whatever columns it renews.
    QVERIFY(outcome.writtenRows > 0);
    QVERIFY(outcome.writtenRows <= outcome.clients);

    // Nothing new since: a second refresh reads the same and writes nothing.
    const BoardRefresh::Outcome again = refreshHeadless(headless, options);
    QVERIFY2(again.ok, qPrintable(again.error));
    QCOMPARE(again.writtenRows, 0);
    QCOMPARE(stored(headless), written);
}

void TestFleetMonitor::missingColumnFails()
{
    // A result without a column the board needs ends the refresh with the
    // error and writes nothing.
    TestDatabase db(QStringLiteral("fleet_missing"));
    seed(db);
    db.exec(QStringLiteral("alter table clientes drop column cidade"));
    const QMap<QString, QString> before = stored(db);
    BoardRefresh::Options options;
    options.inputs.versionCheck = true;
    options.today = BoardFixture::kToday;
    const BoardRefresh::Outcome outcome = refreshHeadless(db, options);
    QVERIFY(!outcome.ok);
    QVERIFY(!outcome.cancelled);
    QVERIFY2(outcome.error.contains(QStringLiteral("cidade")), qPrintable(outcome.error));
    QCOMPARE(stored(db), before);
}

void TestFleetMonitor::refusedConnectionEndsRefresh()
{
    // A server that refuses the connection: the refresh ends with the error,
    // never from inside start(), and the next one may start.
    TestDatabase db(QStringLiteral("fleet_refused"));
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close(); // nobody listens there any more
    Connection::Settings settings = db.settings();
    settings.port = port;
    CentralData data;
    data.setSettings(settings);
    BoardRefresh refresh(&data);
    QSignalSpy finished(&refresh, &BoardRefresh::finished);
    BoardRefresh::Options options;
    options.today = BoardFixture::kToday;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int id = refresh.start(options);
        QVERIFY(id > 0);
        QCOMPARE(finished.count(), 0);
        QVERIFY(finished.wait(30000));
        const auto outcome = finished.takeFirst().at(0).value<BoardRefresh::Outcome>();
        QCOMPARE(outcome.id, id);
        QVERIFY(!outcome.ok);
        QVERIFY(!outcome.cancelled);
        QVERIFY2(!outcome.error.isEmpty(), "no error reported");
        QVERIFY(!refresh.isRunning());
    }
}

void TestFleetMonitor::headlessProgram_data()
{
    QTest::addColumn<QString>("spread");
    QTest::newRow("spread") << QStringLiteral("yes");
    QTest::newRow("no spread") << QStringLiteral("no");
}

void TestFleetMonitor::headlessProgram()
{
    QFETCH(QString, spread);
    TestDatabase db(QStringLiteral("fleet_program"));
    seed(db);
    const QString program = qEnvironmentVariable("MONITOR_BUILD_DIR") + QStringLiteral("/monitor-bench-monitor");
    QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));
    constexpr int kInterval = 400;
    constexpr int kSeed = 11;
    QProcess monitor;
    monitor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    monitor.start(program,
                  {QStringLiteral("--config"), db.writeConfig(BoardFixture::kPassword), QStringLiteral("--refreshes"),
                   QStringLiteral("2"), QStringLiteral("--interval-ms"), QString::number(kInterval),
                   QStringLiteral("--spread"), spread, QStringLiteral("--seed"), QString::number(kSeed)});
    QVERIFY(monitor.waitForFinished(60000));
    QCOMPARE(monitor.exitStatus(), QProcess::NormalExit);
    QCOMPARE(monitor.exitCode(), 0);
    const QStringList lines =
        QString::fromUtf8(monitor.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);

    // The first tick: a random point of the interval, from the same rule as
    // the program's timer, or the whole interval.
    QRandomGenerator random(kSeed);
    const int first = spread == QLatin1String("yes") ? RefreshSchedule::firstDelayMs(kInterval, random) : kInterval;
    QCOMPARE(lines.at(0), QStringLiteral("start first_tick_ms=%1").arg(first));

    static const QRegularExpression refreshLine(
        QStringLiteral("^refresh at_ms=(\\d+) ms=(\\d+) read_ms=\\d+ write_ms=\\d+ clients=(\\d+) written=(\\d+) "
                       "waiting=(\\d+)$"));
    const QRegularExpressionMatch one = refreshLine.match(lines.at(1));
    const QRegularExpressionMatch two = refreshLine.match(lines.at(2));
    QVERIFY2(one.hasMatch(), qPrintable(lines.at(1)));
    QVERIFY2(two.hasMatch(), qPrintable(lines.at(2)));
    QVERIFY(one.captured(1).toInt() >= first);
    // The next tick counts from the end of the refresh before.
    QVERIFY(two.captured(1).toInt() >= one.captured(1).toInt() + one.captured(2).toInt() + kInterval);
    QCOMPARE(one.captured(3).toInt(), 8);
    QCOMPARE(one.captured(5).toInt(), 2);
    // The program's own day is today, so every client has a movement due and
    // none renews its fiscal release: the first refresh writes the four rows
    // whose latest access is new to them, the second finds nothing to write.
    QCOMPARE(one.captured(4).toInt(), 4);
    QCOMPARE(two.captured(4).toInt(), 0);
    QCOMPARE(two.captured(3).toInt(), 8);

    // Written as the board writes them, in the desk's regional format.
    const QMap<QString, QString> written = stored(db);
    QVERIFY2(
        written.value(QStringLiteral("inorder")).startsWith(QStringLiteral("14/03/2024 - 08:15:02 | 2024-03-14 | ")),
        qPrintable(written.value(QStringLiteral("inorder"))));
    QVERIFY2(written.value(QStringLiteral("waiting")).startsWith(QStringLiteral("01/03/2024 -  | 2024-03-01 | ")),
             qPrintable(written.value(QStringLiteral("waiting"))));
    QVERIFY2(written.value(QStringLiteral("exempt")).startsWith(QStringLiteral(" -  | NULL | ")),
             qPrintable(written.value(QStringLiteral("exempt"))));
}

QTEST_MAIN(TestFleetMonitor)
#include "TestFleetMonitor.moc"
