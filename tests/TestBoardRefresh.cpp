// The board refresh against a real server: what it lays out, what it writes
// back, how many statements it sends, and how it fails.
#include "AccessGate.h"
#include "BoardFixture.h"
#include "BoardPage.h"
#include "BoardProfile.h"
#include "BoardView.h"
#include "CentralData.h"
#include "ClientEvaluator.h"
#include "CommandPath.h"
#include "Connection.h"
#include "Dataset.h"
#include "Dialogs.h"
#include "FirstPage.h"
#include "MainWindow.h"
#include "PageServices.h"
#include "PasswordHash.h"
#include "SessionWorker.h"
#include "Settle.h"
#include "SqlConsolePage.h"
#include "TicketsPage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

// Runs the board's refresh from the button to the stored rows and checks both ends. A test builds
// a BoardFixture on a database name of its own, seeds clients, accesses and tickets, refreshes,
// then reads the boxes, counters and status line and queries the tables behind the board. Dialog
// answers are queued before the refresh that asks for them. Tests that must act in the middle of a
// refresh hold a table lock on the server or hook the titleChanged signal. seedLookUpCases and
// boardOutcome serve the comparison of the same look-up with and without indexes.
class TestBoardRefresh : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and each data row, so scripted dialogs are back
    // on even after a test that switched them off to open real ones.
    void init() { Dialogs::setScripted(true); }
    void emptyTable();
    void thirtyClientsOfOneCity();
    void tvProfileAboveWidth();
    void namesAndOrder();
    void citiesDifferingInAccentsShareHeader();
    void secondRefreshReplacesBoard();
    void onlyNfeNfceClients();
    void countersAndColours();
    void fiscalReleaseWriteBack();
    void latestAccessWriteBack();
    void writeBackKeepsAnotherDesksChange();
    void quotedCnpjSelectsOwnRows();
    void statementsDoNotGrowWithClients();
    void sameBoardWithoutSecondaryIndexes();
    void lookUpReadsEachTableOnceWithoutIndexes();
    void minimumVersionNotInteger();
    void refusedGatePausesAutoRefresh();
    void serverGoneMidRefresh();
    void cancelKeepsBoxes();
    void nestedRefreshIgnored();
    void missingColumnStopsOnlyTheBoard_data();
    void missingColumnStopsOnlyTheBoard();
    void ticksWaitForDialogs_data();
    void ticksWaitForDialogs();
    void reconnectDuringRefresh_data();
    void reconnectDuringRefresh();

private:
    static void seedLookUpCases(BoardFixture& f);
    // Per client: the box's colours and hint, and the columns the refresh writes.
    static QMap<QString, QString> boardOutcome(BoardFixture& f);
    static int statementsSince(TestDatabase& db, qint64 adminId);
};

// Counts the Query and Execute entries in the server's general log from sessions other than
// adminId. The fixture's own session is left out because it runs this very count and the seeding.
// Prepare entries are not counted, so a prepared statement counts once per execution. The log must
// have been started before the statements of interest run.
int TestBoardRefresh::statementsSince(TestDatabase& db, qint64 adminId)
{
    return db
        .scalar(QStringLiteral("select count(*) from mysql.general_log where command_type in ('Query', "
                               "'Execute') and thread_id <> %1")
                    .arg(adminId))
        .toInt();
}

void TestBoardRefresh::emptyTable()
{
    BoardFixture f(QStringLiteral("refresh_empty"));
    f.refresh();
    QCOMPARE(f.form().boardPage->titleText(),
             QStringLiteral("Brisalto Software - Sistema Auxiliar de Suporte - Reg.: 0"));
    // count() includes the city headers, unlike boxCount(), so zero means that no header was left
    // standing without clients either.
    QCOMPARE(f.board().boardView()->count(), 0);
    // An empty result is still a finished refresh, so the automatic refresh must stay armed for
    // the clients that come later.
    QVERIFY(f.form().boardPage->refreshTimer()->isActive());
    QCOMPARE(f.form().pageTabs->currentWidget(), &f.board());
}

void TestBoardRefresh::thirtyClientsOfOneCity()
{
    BoardFixture f(QStringLiteral("refresh_thirty"));
    // The padding to two digits (01, 02 ... 30) makes the text order of the codes and names the
    // same as their number order.
    for (int i = 1; i <= 30; ++i)
        f.insertClient(QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')),
                       {{"nomefantasia", QStringLiteral("Loja %1").arg(i, 2, 10, QLatin1Char('0'))}});
    f.form().show();
    f.form().pageTabs->setCurrentWidget(&f.board());
    // Make the board panel exactly 723 pixels high.
    QWidget* panel = f.board().boxArea();
    // Adds the height the panel still lacks to the window's height: a panel 650 pixels high would
    // make the window 73 pixels taller. This relies on the panel growing pixel for pixel with the
    // window, and on the page being shown and current before its height is measured.
    f.form().resize(1360, f.form().height() + 723 - panel->height());
    QTRY_COMPARE(panel->height(), 723);
    // The positions below are those of the computer profile, which holds up to a width of 1800
    // pixels; a wider panel would use the TV sizes.
    QVERIFY(panel->width() <= 1800);
    f.refresh();

    const BoardView* view = f.board().boardView();
    QCOMPARE(view->count(), 31);
    QVERIFY(view->item(0).header);
    QCOMPARE(view->item(0).rect, QRect(20, 4, 200, 20));
    QCOMPARE(view->item(0).text, QStringLiteral("CURITIBA - PR"));
    // As many as end 4 pixels above the bottom of the board's area; the rest in the next column.
    // On a desk's screen the area keeps the room of its scroll bar below the boxes, shown or not.
    const auto* scroll = f.board().findChild<QScrollArea*>(QStringLiteral("ScrollBox1"));
    // A visible scroll bar has already been taken out of the viewport's height, so its size hint
    // is subtracted only while it is hidden. Both cases then give the same usable height.
    const int area =
        scroll->viewport()->height() -
        (scroll->horizontalScrollBar()->isVisible() ? 0 : scroll->horizontalScrollBar()->sizeHint().height());
    // Takes the 4 pixels above, the 4 below and the first 20-pixel item off the area, then counts
    // the 22-pixel steps that still fit. For an area of 600: (600 - 28) / 22 = 26 steps, so 27
    // items, the last from 576 to 596, exactly 4 above the bottom.
    const int perColumn = (area - 4 - 4 - 20) / 22 + 1;
    // The column has to hold more than the header and yet overflow; with 31 or more per column,
    // item(perColumn) below would lie past the last item.
    QVERIFY2(perColumn > 1 && perColumn < 31, qPrintable(QString::number(area)));
    for (int i = 1; i < perColumn; ++i)
        QCOMPARE(view->item(i).rect, QRect(20, 4 + 22 * i, 200, 20));
    // QRect::bottom() is top + height - 1, so an item that ends exactly at area - 4 gives one less
    // and passes the strict comparison.
    QVERIFY(view->item(perColumn - 1).rect.bottom() < area - 4);
    // The second column begins 2 pixels right of the first (20 + 200 + 2 = 222) and at the top
    // again, with a client box and no repeated header.
    QCOMPARE(view->item(perColumn).rect, QRect(222, 4, 200, 20));
    // The last item's row is counted from the start of the second column: with 27 per column it is
    // row 3, at 4 + 66 = 70. This holds only while the second column takes all the rest, that is
    // from 16 items per column up.
    QCOMPARE(view->item(30).rect, QRect(222, 4 + 22 * (30 - perColumn), 200, 20));
}

void TestBoardRefresh::tvProfileAboveWidth()
{
    BoardFixture f(QStringLiteral("refresh_tv"));
    f.insertClient(QStringLiteral("1"));
    f.form().resize(1900, 1000);
    f.form().show();
    f.form().pageTabs->setCurrentWidget(&f.board());
    QTRY_VERIFY(f.board().boxArea()->width() > 1800);
    // The profile follows the width of the area by itself; no refresh has run yet at this point.
    QCOMPARE(f.board().profileIndex(), int(BoardProfile::Tv));
    f.refresh();
    const BoardView* view = f.board().boardView();
    QCOMPARE(view->item(0).rect, QRect(40, 6, 300, 30));
    // The TV step is 32 pixels, the box height of 30 and a gap of 2: 6 + 32 = 38.
    QCOMPARE(view->item(1).rect, QRect(40, 38, 300, 30));

    // Shrinking the window must bring the computer profile back, again without a refresh in
    // between.
    f.form().resize(1400, 900);
    QTRY_VERIFY(f.board().boxArea()->width() <= 1800);
    QCOMPARE(f.board().profileIndex(), int(BoardProfile::Computer));
}

void TestBoardRefresh::namesAndOrder()
{
    BoardFixture f(QStringLiteral("refresh_names"));
    const QString longName = QStringLiteral("SUPERMERCADO E DISTRIBUIDORA DE ALIMENTOS SÃO JOÃO LTDA");
    f.insertClient(QStringLiteral("1"), {{"razaosocial", longName}, {"nomefantasia", "Zeca Mercado"}});
    f.insertClient(QStringLiteral("2"), {{"razaosocial", "ANTONIO SILVA ME"}, {"nomefantasia", "Bazar Antônio"}});

    // Index 0 orders and labels by razaosocial, index 1 by nomefantasia. Client 2 comes first
    // under both, against the order of the codes and of insertion, so an unsorted board would
    // fail.
    f.board().controls.orderCombo->setCurrentIndex(0);
    f.refresh();
    // The name is cut to 40 characters, not counting the asterisk in front. The long one therefore
    // ends inside a word, at "DE ALIMENTO".
    QCOMPARE(f.boxTexts(), (QStringList{QStringLiteral("*ANTONIO SILVA ME"), QStringLiteral("*") + longName.left(40)}));

    f.board().controls.orderCombo->setCurrentIndex(1);
    f.refresh();
    QCOMPARE(f.boxTexts(), (QStringList{QStringLiteral("*Bazar Antônio"), QStringLiteral("*Zeca Mercado")}));
}

void TestBoardRefresh::citiesDifferingInAccentsShareHeader()
{
    // Clients 1 to 3 spell one city three ways, differing only in accents and case. With Santos
    // and the long city that makes three headers, not five.
    BoardFixture f(QStringLiteral("refresh_cities"));
    f.insertClient(QStringLiteral("1"), {{"cidade", "São Paulo"}, {"estado", "SP"}, {"nomefantasia", "A"}});
    f.insertClient(QStringLiteral("2"), {{"cidade", "SAO PAULO"}, {"estado", "SP"}, {"nomefantasia", "B"}});
    f.insertClient(QStringLiteral("3"), {{"cidade", "sao paulo"}, {"estado", "SP"}, {"nomefantasia", "C"}});
    f.insertClient(QStringLiteral("4"), {{"cidade", "Santos"}, {"estado", "SP"}, {"nomefantasia", "D"}});
    const QString longCity = QStringLiteral("São José do Vale do Rio Preto das Flores Altas");
    f.insertClient(QStringLiteral("5"), {{"cidade", longCity}, {"estado", "SP"}, {"nomefantasia", "E"}});
    f.refresh();
    QStringList headers = f.headerTexts();
    QCOMPARE(headers.size(), 3);
    QVERIFY(headers.contains(QStringLiteral("SAO PAULO - SP")));
    QVERIFY(headers.contains(QStringLiteral("SANTOS - SP")));
    // Header names lose their accents, become capitals and are cut to 40 characters before the
    // state is added: "FLORES" ends at character 40, so "Altas" is dropped while " - SP" stays
    // whole.
    QVERIFY(headers.contains(QStringLiteral("SAO JOSE DO VALE DO RIO PRETO DAS FLORES - SP")));
}

void TestBoardRefresh::secondRefreshReplacesBoard()
{
    BoardFixture f(QStringLiteral("refresh_twice"));
    f.insertClient(QStringLiteral("1"));
    f.insertClient(QStringLiteral("2"));
    f.refresh();
    QCOMPARE(f.board().boardView()->boxCount(), 2);
    // The row is removed behind the board's back, so only a refresh that rebuilds the whole board
    // can make its box vanish.
    f.db().exec(QStringLiteral("delete from clientes where cnpj = '1'"));
    f.refresh();
    QCOMPARE(f.board().boardView()->boxCount(), 1);
    // boxOf answers -1 for a client without a box, so it must be checked before its result is used
    // as an index.
    QCOMPARE(f.boxOf(QStringLiteral("1")), -1);
    QVERIFY(f.boxOf(QStringLiteral("2")) >= 0);
    // The last word of the title is the number after "Reg.:", which has to follow the new count
    // and not add to the old one.
    QCOMPARE(f.form().boardPage->titleText().section(' ', -1), QStringLiteral("1"));
}

void TestBoardRefresh::onlyNfeNfceClients()
{
    BoardFixture f(QStringLiteral("refresh_nfe"));
    // The filter drops a client only when it is exempt from both documents. NULL flags count as
    // not exempt, and one flag at 0, as for "nfce" below, is enough to stay.
    f.insertClient(QStringLiteral("nulls"), {{"desobrigado_nfe", QVariant()}, {"desobrigado_nfce", QVariant()}});
    f.insertClient(QStringLiteral("exempt"), {{"desobrigado_nfe", 1}, {"desobrigado_nfce", 1}});
    f.insertClient(QStringLiteral("nfce"), {{"desobrigado_nfe", 1}, {"desobrigado_nfce", 0}});
    f.board().controls.nfeOnlyBox->setChecked(true);
    f.refresh();
    QVERIFY(f.boxOf(QStringLiteral("nulls")) >= 0);
    QCOMPARE(f.boxOf(QStringLiteral("exempt")), -1);
    QVERIFY(f.boxOf(QStringLiteral("nfce")) >= 0);
    // concat gives NULL as soon as one argument is NULL, so "00" shows that both flags are stored
    // as 0 after the refresh and not merely treated as 0 while filtering.
    QCOMPARE(f.db().scalar("select concat(desobrigado_nfe, desobrigado_nfce) from clientes where cnpj = 'nulls'"),
             QVariant(QStringLiteral("00")));
}

void TestBoardRefresh::countersAndColours()
{
    BoardFixture f(QStringLiteral("refresh_counters"));
    f.insertClient(QStringLiteral("ok"));
    f.insertClient(QStringLiteral("waiting"));
    f.insertTicket(QStringLiteral("waiting"), 0);
    // A ticket with status 3 must not make its client wait: below, "ok" stays green and the
    // waiting counter stays at 1, for the status 0 ticket alone.
    f.insertTicket(QStringLiteral("ok"), 3);
    f.insertClient(QStringLiteral("movement"), {{"ult_sped", BoardFixture::nullDate()}});
    f.insertClient(QStringLiteral("unload"), {{"ultimo_balanco_ok", QDate(2015, 12, 31)}});
    f.insertClient(QStringLiteral("balance"),
                   {{"ultimo_balanco", QDate(2015, 12, 31)}, {"ultimo_balanco_ok", QDate(2015, 12, 31)}});
    f.refresh();
    const BoardCounters& c = f.board().counters();
    // The counters overlap. The five clients split into 3 ok, 1 with movement due and 1 to unload;
    // waiting and balanceDue then count again two clients that are already among the 3.
    QCOMPARE(c.ok, 3); // ok, waiting, balance
    QCOMPARE(c.waiting, 1);
    QCOMPARE(c.movementDue, 1);
    QCOMPARE(c.toUnload, 1);
    QCOMPARE(c.balanceDue, 1);
    const BoardView* view = f.board().boardView();
    QCOMPARE(view->item(f.boxOf("waiting")).textColor, ClientEvaluator::kRed);
    QCOMPARE(view->item(f.boxOf("ok")).textColor, ClientEvaluator::kGreen);
    QCOMPARE(view->item(f.boxOf("movement")).textColor, ClientEvaluator::kBlack);
    QCOMPARE(view->item(f.boxOf("unload")).textColor, ClientEvaluator::kPurple);
    // A balance sheet that is due shows in the background and leaves the text colour to the other
    // rules, whereas a waiting ticket changes the text colour.
    QCOMPARE(view->item(f.boxOf("balance")).background, ClientEvaluator::kYellow);
    // An invalid colour means that no background was set for the box, which is different from a
    // box painted in some default colour.
    QVERIFY(!view->item(f.boxOf("ok")).background.isValid());
    // The ticket page's query is left alone by the waiting look-up.
    QVERIFY(!f.form().data()->ticketsQuery->isOpen());
}

void TestBoardRefresh::fiscalReleaseWriteBack()
{
    BoardFixture f(QStringLiteral("refresh_release"));
    f.insertClient(QStringLiteral("green"), {{"liberado_fiscal", QDate(2024, 2, 8)}});
    f.insertClient(QStringLiteral("waiting"));
    f.insertTicket(QStringLiteral("waiting"), 0);
    f.insertClient(QStringLiteral("due"), {{"ult_sped", QDate(2023, 12, 31)}, {"liberado_fiscal", QDate(2024, 1, 8)}});
    f.insertClient(QStringLiteral("unload"), {{"ultimo_balanco_ok", QDate(2015, 12, 31)}});
    f.refresh();
    // Asks the table itself, not the rows the board has loaded, so it sees what was really
    // written.
    auto release = [&](const char* cnpj) {
        return f.db().scalar(QStringLiteral("select liberado_fiscal from clientes where cnpj = '%1'").arg(cnpj));
    };
    // The release is renewed for a client with nothing due, whether it held an older date
    // ("green") or none ("waiting"), and an open ticket does not hold it back. "due" keeps its old
    // date and "unload" stays NULL.
    QCOMPARE(release("green").toDate(), QDate(2024, 4, 8));
    QCOMPARE(release("waiting").toDate(), QDate(2024, 4, 8));
    QCOMPARE(release("due").toDate(), QDate(2024, 1, 8));
    QVERIFY(release("unload").isNull());
    // The hint of that refresh shows the value as it was read.
    QVERIFY(f.board().boardView()->hint(f.boxOf("green")).contains(QStringLiteral("Lib. Fiscal: 08/02/2024")));
    // The loaded row follows the write.
    Dataset* clients = f.form().data()->clientsQuery;
    // locate makes the found row the current one, and value() on the next line reads from that
    // row; without it the check would read whichever row was current.
    QVERIFY(clients->locate(QStringLiteral("cnpj"), QStringLiteral("green")));
    QCOMPARE(clients->value(QStringLiteral("liberado_fiscal")).toDate(), QDate(2024, 4, 8));
}

void TestBoardRefresh::latestAccessWriteBack()
{
    BoardFixture f(QStringLiteral("refresh_access"));
    f.insertClient(QStringLiteral("a"), {{"versao", "2015.01.01.1"}, {"data_ult_backup", QDate(2024, 3, 1)}});
    // The newest access is inserted in the middle, between an older day and an earlier hour of the
    // same day. Neither the first nor the last row inserted, nor the day alone, gives the right
    // answer.
    f.insertAccess(QStringLiteral("a"), QDate(2024, 3, 10), QStringLiteral("09:00:00"), QStringLiteral("2019.12.31.9"));
    f.insertAccess(QStringLiteral("a"), QDate(2024, 3, 14), QStringLiteral("08:15:02"), QStringLiteral("2024.02.01.3"));
    f.insertAccess(QStringLiteral("a"), QDate(2024, 3, 14), QStringLiteral("07:00:00"), QStringLiteral("2018.01.01.1"));
    // This client has a stored last access but no row in acessos; the refresh has to clear the
    // stale values.
    f.insertClient(QStringLiteral("none"),
                   {{"data_hora_ult_acesso", "01/01/2024 - 10:00:00"}, {"data_ult_acesso", QDate(2024, 1, 1)}});
    f.board().controls.versionCheckBox->setChecked(true);
    // The prompt for the minimum version is cancelled, and the refresh goes on nevertheless: the
    // boxes below are still coloured by version.
    Dialogs::queueAnswer(false);
    f.refresh();
    const QList<Dialogs::ShownDialog> shown = Dialogs::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().caption, QStringLiteral("Digite a Versão Mínima"));
    QCOMPARE(shown.first().preset, QStringLiteral("202001011"));

    QSqlQuery a = f.db().exec("select data_hora_ult_acesso, data_ult_acesso, versao from clientes where cnpj = 'a'");
    QVERIFY(a.next());
    QCOMPARE(a.value(0).toString(), QStringLiteral("14/03/2024 - 08:15:02"));
    QCOMPARE(a.value(1).toDate(), QDate(2024, 3, 14));
    QCOMPARE(a.value(2).toString(), QStringLiteral("2015.01.01.1")); // versao is never written
    QSqlQuery none = f.db().exec("select data_hora_ult_acesso, data_ult_acesso from clientes where cnpj = 'none'");
    QVERIFY(none.next());
    // The text joins date and time with " - ", so a client without any access keeps the bare
    // separator, while the date column beside it becomes NULL.
    QCOMPARE(none.value(0).toString(), QStringLiteral(" - "));
    QVERIFY(none.value(1).isNull());

    const BoardView* view = f.board().boardView();
    // The latest access's version decides: a is current, none has no version at all.
    QVERIFY(!view->item(f.boxOf("a")).background.isValid());
    QCOMPARE(view->item(f.boxOf("none")).background, ClientEvaluator::kLightBlue);
    QVERIFY(view->hint(f.boxOf("a")).contains(QStringLiteral("Versão: 2024.02.01.3")));
    QVERIFY(view->hint(f.boxOf("none")).contains(QStringLiteral("Data e Hora do último acesso ao sistema: \n")));

    // A second refresh finds nothing to change and writes nothing.
    f.db().startStatementLog();
    // The prompt comes up at each refresh with the version check on, so the second one needs an
    // answer of its own.
    Dialogs::queueAnswer(true, QStringLiteral("202001011"));
    f.refresh();
    // Keeps only statements that begin with "update", in either case, after optional white space;
    // a select that mentions an updated column does not match.
    const QStringList updates = f.db().loggedStatements().filter(
        QRegularExpression(QStringLiteral("^\\s*update"), QRegularExpression::CaseInsensitiveOption));
    QVERIFY2(updates.isEmpty(), qPrintable(updates.join('\n')));
}

// Two clients start with equal values; another session changes only "kept" between the board's
// reading and its writing. The refresh must leave that row alone and still renew the other,
// without reporting an error.
void TestBoardRefresh::writeBackKeepsAnotherDesksChange()
{
    BoardFixture f(QStringLiteral("refresh_other_desk"));
    f.insertClient(QStringLiteral("kept"), {{"liberado_fiscal", QDate(2024, 2, 8)}});
    f.insertClient(QStringLiteral("renewed"), {{"liberado_fiscal", QDate(2024, 2, 8)}});
    for (const char* cnpj : {"kept", "renewed"})
        f.insertAccess(QString::fromLatin1(cnpj), QDate(2024, 3, 14), QStringLiteral("08:00:00"),
                       QStringLiteral("2024.02.01.3"));
    f.board().controls.versionCheckBox->setChecked(true);
    Dialogs::queueAnswer(false);

    // The look-up waits for a lock on tickets while the clients have been
    // read; meanwhile another desk writes the columns the board renews.
    const QString lockName = QStringLiteral("other-desk-lock");
    const QString deskName = QStringLiteral("other-desk");
    {
        // Passing false fetches the connection without opening it. The two clones are sessions of
        // their own: one only holds the lock, the other plays the second desk, because a session
        // under LOCK TABLES can reach only the tables it has locked.
        QSqlDatabase admin = QSqlDatabase::database(f.db().connectionName(), false);
        QSqlDatabase lock = QSqlDatabase::cloneDatabase(admin, lockName);
        QSqlDatabase desk = QSqlDatabase::cloneDatabase(admin, deskName);
        lock.setDatabaseName(f.db().name());
        desk.setDatabaseName(f.db().name());
        QVERIFY(lock.open() && desk.open());
        QSqlQuery locking(lock);
        // Only tickets is locked, so the reading of clientes passes and the look-up that follows
        // it stops. That holds the refresh between reading and writing.
        QVERIFY2(locking.exec(QStringLiteral("lock tables tickets write")), qPrintable(locking.lastError().text()));
        f.board().controls.refreshButton->click();
        const QString waiting = QStringLiteral("select count(*) from information_schema.processlist "
                                               "where info like 'select c.cnpj%' and state like '%lock%'");
        // Waits until the look-up is seen stuck on the lock. The counting statement begins with
        // "select count" and so never matches its own pattern.
        QTRY_COMPARE(f.db().scalar(waiting).toInt(), 1);
        // The reading of clientes must be over as well. If the other desk wrote earlier, the board
        // would read the new values and there would be no conflict to test.
        QTRY_COMPARE(f.db()
                         .scalar(QStringLiteral("select count(*) from information_schema.processlist "
                                                "where info like 'select * from clientes%'"))
                         .toInt(),
                     0);
        QSqlQuery other(desk);
        QVERIFY(other.exec(QStringLiteral("update clientes set liberado_fiscal = '2030-01-01', "
                                          "data_hora_ult_acesso = 'outra estação', data_ult_acesso = '2030-01-01' "
                                          "where cnpj = 'kept'")));
        // Releases the look-up, and with it the board's write-back, only after the other desk's
        // update is in the table.
        QVERIFY(locking.exec(QStringLiteral("unlock tables")));
        f.waitForRefresh();
        lock.close();
        desk.close();
    }
    // Qt wants no handle or query in use when a connection is removed. Those above ended with
    // their block, which is why the block is there.
    QSqlDatabase::removeDatabase(lockName);
    QSqlDatabase::removeDatabase(deskName);

    QVERIFY2(f.board().statusPanel(1)->text().isEmpty(), qPrintable(f.board().statusPanel(1)->text()));
    auto row = [&](const char* cnpj) {
        QSqlQuery q = f.db().execBound(
            QStringLiteral(
                "select liberado_fiscal, data_hora_ult_acesso, data_ult_acesso from clientes where cnpj = ?"),
            {QString::fromLatin1(cnpj)});
        // A missing row gives an empty list, which fails the comparison below instead of reading
        // from an invalid query.
        return q.next() ? QVariantList{q.value(0).toDate(), q.value(1).toString(), q.value(2).toDate()}
                        : QVariantList();
    };
    // All three columns keep the other desk's values; a row changed since it was read is not
    // partly overwritten.
    QCOMPARE(row("kept"), (QVariantList{QDate(2030, 1, 1), QStringLiteral("outra estação"), QDate(2030, 1, 1)}));
    QCOMPARE(row("renewed"),
             (QVariantList{QDate(2024, 4, 8), QStringLiteral("14/03/2024 - 08:00:00"), QDate(2024, 3, 14)}));
}

void TestBoardRefresh::quotedCnpjSelectsOwnRows()
{
    BoardFixture f(QStringLiteral("refresh_quotes"));
    // The code holds a quote and a single backslash. Placed unescaped in a MySQL string, \x reads
    // as plain x, which would turn this code into exactly the lookalike below. Mixed-up rows would
    // then show as swapped colours and access times.
    const QString tricky = QStringLiteral("12.345.678/0001-9'\\x");
    const QString lookalike = QStringLiteral("12.345.678/0001-9'x");
    f.insertClient(tricky, {{"nomefantasia", "Tricky"}});
    f.insertClient(lookalike, {{"nomefantasia", "Lookalike"}});
    // Only the tricky client gets a ticket, so red on one box and green on the other proves that
    // the look-up kept them apart.
    f.insertTicket(tricky, 0);
    f.insertAccess(tricky, QDate(2024, 3, 14), QStringLiteral("10:00:00"), QStringLiteral("2024.01.01.1"));
    f.insertAccess(lookalike, QDate(2024, 3, 13), QStringLiteral("11:00:00"), QStringLiteral("2019.01.01.1"));
    f.board().controls.versionCheckBox->setChecked(true);
    f.refresh();
    const BoardView* view = f.board().boardView();
    QCOMPARE(view->item(f.boxOf(tricky)).textColor, ClientEvaluator::kRed);
    QCOMPARE(view->item(f.boxOf(lookalike)).textColor, ClientEvaluator::kGreen);
    auto accessOf = [&](const QString& cnpj) {
        QSqlQuery q =
            f.db().execBound(QStringLiteral("select data_hora_ult_acesso from clientes where cnpj = ?"), {cnpj});
        return q.next() ? q.value(0).toString() : QString();
    };
    QCOMPARE(accessOf(tricky), QStringLiteral("14/03/2024 - 10:00:00"));
    QCOMPARE(accessOf(lookalike), QStringLiteral("13/03/2024 - 11:00:00"));
}

void TestBoardRefresh::statementsDoNotGrowWithClients()
{
    QList<int> counts;
    // The two sizes differ twentyfold, so even one extra statement per client would set the counts
    // far apart.
    for (int clients : {3, 60}) {
        BoardFixture f(QStringLiteral("refresh_count_%1").arg(clients));
        for (int i = 0; i < clients; ++i) {
            const QString cnpj = QString::number(1000 + i);
            f.insertClient(cnpj, {{"cidade", QStringLiteral("Cidade %1").arg(i % 7)}});
            f.insertAccess(cnpj, QDate(2024, 3, 1 + i % 10), QStringLiteral("10:00:00"),
                           QStringLiteral("2024.01.01.1"));
            // Gives a waiting ticket to 1 of the 3 clients and to 15 of the 60, so both runs go
            // through the waiting look-up with a different number of hits.
            if (i % 4 == 0)
                f.insertTicket(cnpj, 0);
        }
        f.board().controls.versionCheckBox->setChecked(true);
        // Taken before the log starts: it is the id of the fixture's session, whose statements
        // statementsSince leaves out.
        const qint64 adminId = f.db().scalar("select connection_id()").toLongLong();
        f.db().startStatementLog();
        f.refresh();
        counts << statementsSince(f.db(), adminId);
        QCOMPARE(f.board().boardView()->boxCount(), clients);
    }
    QCOMPARE(counts.at(0), counts.at(1));
    // The reading, the look-up (the waiting clients, which column numbers
    // the accesses, the highest number, the latest accesses), their few
    // probes, and what opening the reader's and the program's sessions sends.
    QVERIFY2(counts.at(0) <= 12, qPrintable(QString::number(counts.at(0))));
}

// Fills one client per rule of the look-up, named after its case, with versions that tell the rows
// apart. The expected results are spelled out in sameBoardWithoutSecondaryIndexes, so a change
// here needs the matching change there.
void TestBoardRefresh::seedLookUpCases(BoardFixture& f)
{
    const QString tricky = QStringLiteral("12.345.678/0001-9'\\x");
    const QString lookalike = QStringLiteral("12.345.678/0001-9'x");
    for (const QString& cnpj : {QStringLiteral("plain"), QStringLiteral("tie"), QStringLiteral("nulldata"),
                                QStringLiteral("nullhora"), QStringLiteral("onlynull"), QStringLiteral("abc1"),
                                QStringLiteral("late"), QStringLiteral("noaccess"), tricky, lookalike})
        f.insertClient(cnpj, {{"versao", "2015.01.01.1"}});
    f.insertAccess("plain", QDate(2024, 3, 10), "09:00:00", "2019.12.31.9");
    f.insertAccess("plain", QDate(2024, 3, 14), "08:15:02", "2024.02.01.3");
    f.insertAccess("plain", QDate(2024, 3, 14), "07:00:00", "2018.01.01.1");
    // Two rows with the same latest moment: either may be taken, so they agree.
    f.insertAccess("tie", QDate(2024, 3, 12), "10:00:00", "2024.03.01.1");
    f.insertAccess("tie", QDate(2024, 3, 12), "10:00:00", "2024.03.01.1");
    f.insertAccess("tie", QDate(2024, 3, 11), "23:00:00", "2010.01.01.1");
    // NULL sorts below any value, as with "order by data desc, hora desc".
    f.insertAccess("nulldata", BoardFixture::nullDate(), "23:59:59", "2030.01.01.1");
    f.insertAccess("nulldata", QDate(2024, 3, 1), QVariant(), "2024.01.05.2");
    f.insertAccess("nullhora", QDate(2024, 3, 5), QVariant(), "2010.01.01.1");
    // On the same day a NULL time loses to 09:00:00, so this row's version is the one to show.
    f.insertAccess("nullhora", QDate(2024, 3, 5), "09:00:00", "2024.02.02.2");
    // The only access has neither date nor time. It still counts as the latest, but what gets
    // stored looks the same as for a client without accesses.
    f.insertAccess("onlynull", BoardFixture::nullDate(), QVariant(), "2024.02.03.3");
    // The server's comparison of cnpj decides which accesses and tickets are a client's.
    f.insertAccess("ABC1", QDate(2024, 3, 9), "12:00:00", "2024.02.04.4");
    // No client has this code; its access here and its ticket below must neither add a box nor
    // raise the waiting count.
    f.insertAccess("ghost", QDate(2024, 3, 15), "12:00:00", "2024.02.04.4");
    // Times of day beyond 24 hours compare as times, not as texts.
    f.insertAccess("late", QDate(2024, 3, 8), "99:00:00", "2010.01.01.1");
    // As texts, "100:00:00" sorts before "99:00:00"; as times it is one hour later and must win.
    f.insertAccess("late", QDate(2024, 3, 8), "100:00:00", "2024.02.05.5");
    f.insertAccess(tricky, QDate(2024, 3, 14), "10:00:00", "2024.01.01.1");
    f.insertAccess(lookalike, QDate(2024, 3, 13), "11:00:00", "2019.01.01.1");
    f.insertTicket("plain", 0);
    // A second waiting ticket of the same client must not count it twice.
    f.insertTicket("plain", 0);
    f.insertTicket("tie", 3);
    f.insertTicket("ABC1", 0);
    f.insertTicket("ghost", 0);
    f.insertTicket(tricky, 0);
    // A NULL status is not the waiting status 0, so this client stays out of the count.
    f.db().exec("insert into tickets (codigo, cnpj, status) values (900, 'nulldata', null)");
}

// Flattens a refresh into one text per client so that two boards can be compared as maps. The key
// is the first line of the box's hint, which is the client's code; the text starts with the two
// colours and the hint.
QMap<QString, QString> TestBoardRefresh::boardOutcome(BoardFixture& f)
{
    QMap<QString, QString> outcome;
    const BoardView* view = f.board().boardView();
    for (int i = 0; i < view->count(); ++i) {
        const BoardView::Item& item = view->item(i);
        if (!item.header)
            outcome[view->hint(i).section('\n', 0, 0)] =
                QStringLiteral("%1 %2\n%3").arg(item.textColor.name(), item.background.name(), view->hint(i));
    }
    QSqlQuery q = f.db().exec("select cnpj, data_hora_ult_acesso, data_ult_acesso, liberado_fiscal from clientes");
    while (q.next()) {
        // Appends the stored columns to the entry with the same code. A client without a box would
        // get an entry holding only this part, so a missing box shows up in the comparison too.
        outcome[q.value(0).toString()] += QStringLiteral("\nstored: %1 | %2 | %3")
                                              .arg(q.value(1).toString(), q.value(2).toString(), q.value(3).toString());
    }
    return outcome;
}

void TestBoardRefresh::sameBoardWithoutSecondaryIndexes()
{
    BoardFixture indexed(QStringLiteral("refresh_indexed"));
    BoardFixture bare(QStringLiteral("refresh_bare"));
    // Only the second database loses its indexes; everything else, the seeding included, is the
    // same for both.
    bare.db().dropSecondaryIndexes({QStringLiteral("acessos"), QStringLiteral("tickets")});
    QMap<QString, QString> outcomes[2];
    int waiting[2] = {};
    BoardFixture* fixtures[2] = {&indexed, &bare};
    for (int i = 0; i < 2; ++i) {
        BoardFixture& f = *fixtures[i];
        seedLookUpCases(f);
        f.board().controls.versionCheckBox->setChecked(true);
        f.refresh();
        outcomes[i] = boardOutcome(f);
        waiting[i] = f.board().counters().waiting;
    }
    QCOMPARE(outcomes[1], outcomes[0]);
    QCOMPARE(waiting[1], waiting[0]);

    // And both are the per-client rule's answers.
    auto stored = [&](const QString& cnpj) {
        // Takes what follows the "stored: " marker: access text, access date and release date.
        // Checking only the board without indexes is enough, since the two maps have just been
        // found equal.
        return outcomes[1].value(cnpj).section(QStringLiteral("stored: "), 1);
    };
    QCOMPARE(stored("plain"), QStringLiteral("14/03/2024 - 08:15:02 | 2024-03-14 | 2024-04-08"));
    QCOMPARE(stored("tie"), QStringLiteral("12/03/2024 - 10:00:00 | 2024-03-12 | 2024-04-08"));
    // The winning row has a date but no time, so the text ends right after its separator.
    QCOMPARE(stored("nulldata"), QStringLiteral("01/03/2024 -  | 2024-03-01 | 2024-04-08"));
    QCOMPARE(stored("nullhora"), QStringLiteral("05/03/2024 - 09:00:00 | 2024-03-05 | 2024-04-08"));
    QCOMPARE(stored("onlynull"), QStringLiteral(" -  |  | 2024-04-08"));
    QCOMPARE(stored("abc1"), QStringLiteral("09/03/2024 - 12:00:00 | 2024-03-09 | 2024-04-08"));
    // The time keeps its three-digit hour, which a conversion to a time of day would lose.
    QCOMPARE(stored("late"), QStringLiteral("08/03/2024 - 100:00:00 | 2024-03-08 | 2024-04-08"));
    QCOMPARE(stored("noaccess"), QStringLiteral(" -  |  | 2024-04-08"));
    QVERIFY(outcomes[1].value("nullhora").contains(QStringLiteral("Versão: 2024.02.02.2")));
    QVERIFY(outcomes[1].value("late").contains(QStringLiteral("Versão: 2024.02.05.5")));
    // An outcome begins with the box's text colour, so testing its start tells waiting clients
    // from the others.
    const QString red = ClientEvaluator::kRed.name();
    for (const QString& cnpj :
         {QStringLiteral("plain"), QStringLiteral("abc1"), QStringLiteral("12.345.678/0001-9'\\x")})
        QVERIFY2(outcomes[1].value(cnpj).startsWith(red), qPrintable(cnpj));
    for (const QString& cnpj :
         {QStringLiteral("tie"), QStringLiteral("nulldata"), QStringLiteral("12.345.678/0001-9'x")})
        QVERIFY2(!outcomes[1].value(cnpj).startsWith(red), qPrintable(cnpj));
    // The three are "plain", "abc1" and the code with the backslash. Tickets with status 3, with
    // no status and without a client add nothing.
    QCOMPARE(waiting[1], 3);
}

void TestBoardRefresh::lookUpReadsEachTableOnceWithoutIndexes()
{
    BoardFixture f(QStringLiteral("refresh_cost"));
    f.db().dropSecondaryIndexes({QStringLiteral("acessos"), QStringLiteral("tickets")});
    const int clients = 100;
    const int accesses = 3000;
    const int tickets = 300;
    // seq_1_to_100 is a table of MariaDB's Sequence engine that yields the numbers 1 to 100, so
    // one statement makes the clients K1 to K100.
    f.db().exec(QStringLiteral("insert into clientes (cnpj, cidade, estado) select concat('K', seq), 'Curitiba', 'PR' "
                               "from seq_1_to_%1")
                    .arg(clients));
    // seq mod 100 runs from 0 to 99: 30 accesses for each code from K0 to K99. K0 has no client
    // and K100 has no access, so both kinds of gap occur as well.
    f.db().exec(QStringLiteral("insert into acessos (cnpj, data, hora, versao) select concat('K', seq mod %1), "
                               "'2024-01-01' + interval (seq mod 60) day, sec_to_time(seq), '2024.01.01.1' "
                               "from seq_1_to_%2")
                    .arg(clients)
                    .arg(accesses));
    // Status 0 falls on the multiples of four, so K4, K8 and so on up to K96 have waiting tickets.
    f.db().exec(QStringLiteral("insert into tickets (codigo, cnpj, status) select seq, concat('K', seq mod %1), "
                               "seq mod 4 from seq_1_to_%2")
                    .arg(clients)
                    .arg(tickets));
    f.board().controls.versionCheckBox->setChecked(true);
    f.refresh();
    QCOMPARE(f.board().boardView()->boxCount(), clients);
    QVERIFY(f.board().counters().waiting > 0);
    // One look-up per client would read clients x rows of acessos and tickets.
    const qint64 read = TestDatabase::rowsRead(f.form().data()->readerSession);
    // Ten times all rows is 10 * 3400 = 34,000, room for several passes over each table. Scanning
    // acessos and tickets once per client would read 100 * 3300 = 330,000.
    const qint64 bound = 10 * (clients + accesses + tickets);
    // The lower limit makes the test fail if the session's reads were not measured at all, since a
    // zero would otherwise pass as very cheap.
    QVERIFY2(read > 0 && read < bound, qPrintable(QStringLiteral("%1 rows read, bound %2").arg(read).arg(bound)));
}

void TestBoardRefresh::minimumVersionNotInteger()
{
    BoardFixture f(QStringLiteral("refresh_minimum"));
    f.insertClient(QStringLiteral("1"));
    f.refresh();
    QCOMPARE(f.board().boardView()->boxCount(), 1);
    // A second client exists from here on, so a board rebuilt in spite of the error would show two
    // boxes.
    f.db().exec("insert into clientes (cnpj, cidade, estado) values ('2', 'Curitiba', 'PR')");
    f.board().controls.versionCheckBox->setChecked(true);
    // Stopped by hand so that the check at the end shows the failed refresh itself starting the
    // timer again.
    f.form().boardPage->refreshTimer()->stop();
    Dialogs::queueAnswer(true, QStringLiteral("2020.01"));
    f.refresh();
    QVERIFY(f.board().statusPanel(1)->text().startsWith(QStringLiteral("Erro: ")));
    QVERIFY(f.board().statusPanel(1)->text().contains(QStringLiteral("2020.01")));
    // The board was not touched: the previous refresh's box is still there.
    QCOMPARE(f.board().boardView()->boxCount(), 1);
    QVERIFY(f.form().boardPage->refreshTimer()->isActive());
}

void TestBoardRefresh::refusedGatePausesAutoRefresh()
{
    BoardFixture f(QStringLiteral("refresh_gate"));
    f.insertClient(QStringLiteral("1"));
    f.refresh();
    QCOMPARE(f.board().boardView()->boxCount(), 1);
    // The access password changes under the running monitor: the remembered entry is now wrong.
    PasswordHash other;
    QVERIFY(PasswordHash::parse(PasswordHash::create(QStringLiteral("OUTRASENHA"), 1000), &other, nullptr));
    f.form().gate().setAccessPassword(other);
    // The reader opens a session of its own for each reading.
    const qint64 reader = f.form().data()->readerSession->sessionId();

    // The old password is given again at the prompt. The remembered entry fails first, with the
    // message, then the prompt opens with that entry preset; the second refusal brings no further
    // message, so two dialogs are shown in all.
    Dialogs::queueAnswer(true, BoardFixture::kPassword);
    f.refresh();
    const QList<Dialogs::ShownDialog> shown = Dialogs::takeShown();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.at(0).text, QStringLiteral("Senha inválida"));
    QCOMPARE(shown.at(1).kind, Dialogs::Kind::Password);
    QCOMPARE(shown.at(1).preset, BoardFixture::kPassword);
    // Refused silently: nothing reported, the automatic refresh paused,
    // nothing sent to the server, and the board keeps the boxes it showed.
    QVERIFY(!f.form().boardPage->refreshTimer()->isActive());
    QVERIFY(f.board().statusPanel(1)->text().isEmpty());
    QCOMPARE(f.form().data()->readerSession->sessionId(), reader);
    QCOMPARE(f.board().boardView()->boxCount(), 1);

    // The right password lets the refresh through and arms the automatic refresh again, so the
    // pause ends without any other step.
    Dialogs::queueAnswer(true, QStringLiteral("OUTRASENHA"));
    f.refresh();
    QCOMPARE(f.board().boardView()->boxCount(), 1);
    QVERIFY(f.form().boardPage->refreshTimer()->isActive());
}

void TestBoardRefresh::serverGoneMidRefresh()
{
    BoardFixture f(QStringLiteral("refresh_gone"));
    f.db().exec(QStringLiteral("insert into clientes (cnpj, razaosocial, nomefantasia, cidade, estado, ult_sped, "
                               "ult_gerencial_nfe, ult_gerencial_nfce, ult_xml_nfe, ult_xml_nfce, desobrigado_sped, "
                               "desobrigado_nfe, desobrigado_nfce, desobrigado_balanco) "
                               "select concat('C', seq), concat('R', seq), concat('F', seq), concat('Cidade ', seq "
                               "div 40), 'PR', '2024-02-29', null, null, null, null, 0, 1, 1, 1 from seq_1_to_6000"));
    f.board().controls.autoRefreshBox->setChecked(true);
    // Another writer holds the table: the refresh's reading waits on the
    // server, and its session is lost right there.
    f.db().exec(QStringLiteral("lock tables clientes write"));
    // The click returns while the reading still waits on the server, so the test can go on acting
    // during the refresh.
    f.board().controls.refreshButton->click();
    QVERIFY(f.board().isRefreshing());
    const QString waiting = QStringLiteral("select id from information_schema.processlist "
                                           "where info like 'select * from clientes%'");
    // Waits, with the event loop running, until the board's statement is listed on the server. The
    // query itself begins with "select id" and does not match its own pattern.
    QTRY_VERIFY(f.db().scalar(waiting).isValid());
    // Ends the whole session and not only the statement, so the board sees a lost connection in
    // the middle of its reading.
    f.db().exec(QStringLiteral("kill %1").arg(f.db().scalar(waiting).toLongLong()));
    f.db().exec(QStringLiteral("unlock tables"));
    QTRY_VERIFY(!f.board().isRefreshing());
    QVERIFY2(f.board().statusPanel(1)->text().startsWith(QStringLiteral("Erro: ")),
             qPrintable(f.board().statusPanel(1)->text()));
    // "Erro: " alone has 6 characters; more than that means the reason is given too.
    QVERIFY(f.board().statusPanel(1)->text().size() > 6);
    QCOMPARE(f.board().boardView()->boxCount(), 0);
    QVERIFY(f.form().boardPage->refreshTimer()->isActive());
    // A reading that failed must not lead to any write-back.
    QCOMPARE(f.db().scalar("select count(*) from clientes where liberado_fiscal is not null").toInt(), 0);

    // The next automatic tick reconnects and completes.
    f.board().statusPanel(1)->clear();
    f.board().refreshOnTimer();
    f.waitForRefresh();
    QVERIFY(f.board().statusPanel(1)->text().isEmpty());
    QCOMPARE(f.board().boardView()->boxCount(), 6000);
    QCOMPARE(f.db().scalar("select count(*) from clientes where liberado_fiscal = '2024-04-08'").toInt(), 6000);
}

void TestBoardRefresh::cancelKeepsBoxes()
{
    BoardFixture f(QStringLiteral("refresh_cancel"));
    f.insertClient(QStringLiteral("1"));
    f.refresh();
    QCOMPARE(f.board().boardView()->boxCount(), 1);
    f.insertClient(QStringLiteral("2"));
    // Another writer holds the table: the reading waits until it is cancelled.
    f.db().exec(QStringLiteral("lock tables clientes write"));
    f.board().controls.refreshButton->click();
    const QString waiting = QStringLiteral("select count(*) from information_schema.processlist "
                                           "where info like 'select * from clientes%'");
    QTRY_COMPARE(f.db().scalar(waiting).toInt(), 1);
    // isHidden tells whether the button itself was hidden. isVisible would also be false when the
    // window or page around it is not shown.
    QVERIFY(!f.board().controls.cancelRefreshButton->isHidden());
    f.board().controls.cancelRefreshButton->click();
    // The lock is held until after this: only the cancel can end the reading.
    QTRY_VERIFY_WITH_TIMEOUT(!f.board().isRefreshing(), 10000);
    f.db().exec(QStringLiteral("unlock tables"));
    // No reading is left on the server either: the statement was really ended, not just abandoned
    // by the board while it went on waiting.
    QCOMPARE(f.db().scalar(waiting).toInt(), 0);
    QCOMPARE(f.board().statusPanel(1)->text(), BoardPage::cancelledText());
    // Client 2 was added before the cancelled refresh, so a count of 1 shows that the earlier
    // boxes were kept.
    QCOMPARE(f.board().boardView()->boxCount(), 1);
    QVERIFY(f.form().boardPage->refreshTimer()->isActive());
    // The next refresh reads both clients.
    f.refresh();
    QVERIFY(f.board().statusPanel(1)->text().isEmpty());
    QCOMPARE(f.board().boardView()->boxCount(), 2);
}

void TestBoardRefresh::nestedRefreshIgnored()
{
    BoardFixture f(QStringLiteral("refresh_nested"));
    f.db().exec(QStringLiteral("insert into clientes (cnpj, cidade, estado) select concat('N', seq), 'Curitiba', 'PR' "
                               "from seq_1_to_4000"));
    int titles = 0;
    // titleChanged is sent while the refresh is still running, so the handler can ask for another
    // one from inside it. If that were accepted, the signal would come again and titles would pass
    // 1.
    QObject::connect(&f.board(), &BoardPage::titleChanged, &f.board(), [&] {
        ++titles;
        f.board().controls.refreshButton->click(); // ignored while the boxes are placed
    });
    f.board().controls.refreshButton->click();
    // A tick while the refresh reads is skipped, not queued behind it.
    f.board().controls.refreshButton->click();
    // With the timer stopped, the tick called by hand below is the only one that can fall into
    // this refresh.
    f.form().boardPage->refreshTimer()->stop();
    f.board().controls.autoRefreshBox->setChecked(true);
    f.board().refreshOnTimer();
    QTRY_VERIFY(!f.board().isRefreshing());
    // Leaves time for a refresh that had been queued instead of skipped to start and be noticed.
    QTest::qWait(100);
    QVERIFY(!f.board().isRefreshing());
    QCOMPARE(titles, 1);
    QCOMPARE(f.board().boardView()->boxCount(), 4000);
    // Ok and movement due exclude each other, so a sum of 4000 means that each client was counted
    // once, even with the refused requests in between.
    QCOMPARE(f.board().counters().movementDue + f.board().counters().ok, 4000);
}

void TestBoardRefresh::missingColumnStopsOnlyTheBoard_data()
{
    // A central table made by an older installation: one column fewer.
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("versionCheck");
    QTest::addColumn<bool>("byCompanyName");
    QTest::newRow("data_ult_acesso, version check") << "data_ult_acesso" << true << false;
    QTest::newRow("data_hora_ult_acesso") << "data_hora_ult_acesso" << true << false;
    QTest::newRow("versao") << "versao" << false << false;
    QTest::newRow("liberado_fiscal") << "liberado_fiscal" << false << false;
    QTest::newRow("cidade, in the order") << "cidade" << false << false;
    // Only an order by company name makes the sort itself need this column, hence the third value
    // of the row.
    QTest::newRow("razaosocial, in the order") << "razaosocial" << false << true;
    QTest::newRow("ult_sped") << "ult_sped" << false << false;
}

void TestBoardRefresh::missingColumnStopsOnlyTheBoard()
{
    QFETCH(QString, column);
    QFETCH(bool, versionCheck);
    QFETCH(bool, byCompanyName);
    BoardFixture f(QStringLiteral("refresh_missing"));
    f.insertClient(QStringLiteral("1"));
    f.insertTicket(QStringLiteral("1"), 0);
    f.db().exec(QStringLiteral("alter table clientes drop column ") + column);
    f.board().controls.versionCheckBox->setChecked(versionCheck);
    f.board().controls.orderCombo->setCurrentIndex(byCompanyName ? 0 : 1);
    Dialogs::queueAnswer(false);
    f.refresh();
    const QString error = f.board().statusPanel(1)->text();
    // The error has to name the missing column, so that a user can tell what the table lacks.
    QVERIFY2(error.startsWith(QStringLiteral("Erro: ")) && error.contains(column), qPrintable(error));
    QCOMPARE(f.board().boardView()->boxCount(), 0);
    QVERIFY(f.form().boardPage->refreshTimer()->isActive());

    // The other pages go on working.
    f.board().statusPanel(1)->clear();
    TicketsPage* tickets = f.form().ticketsPage;
    tickets->setFilterPosition(8);
    tickets->listButton->click();
    QTRY_VERIFY(!tickets->isLoading());
    QVERIFY2(f.board().statusPanel(1)->text().isEmpty(), qPrintable(f.board().statusPanel(1)->text()));
    QCOMPARE(f.form().data()->ticketsQuery->recordCount(), 1);
    SqlConsolePage* console = f.form().consolePage;
    console->statementBox->setPlainText(QStringLiteral("select * from clientes"));
    console->openButton->click();
    // The console runs its statement in the background, so the result may be counted only once the
    // command path is idle again.
    QTRY_VERIFY(!f.form().services()->commands()->isRunning());
    QVERIFY2(f.board().statusPanel(1)->text().isEmpty(), qPrintable(f.board().statusPanel(1)->text()));
    QCOMPARE(f.form().data()->sharedQuery->recordCount(), 1);
}

void TestBoardRefresh::ticksWaitForDialogs_data()
{
    QTest::addColumn<QString>("dialog");
    for (const char* dialog : {"message", "confirm", "input", "window"})
        QTest::newRow(dialog) << dialog;
}

void TestBoardRefresh::ticksWaitForDialogs()
{
    QFETCH(QString, dialog);
    BoardFixture f(QStringLiteral("refresh_modal"));
    f.insertClient(QStringLiteral("1"));
    f.refresh();
    f.board().controls.autoRefreshBox->setChecked(true);
    int refreshes = 0;
    bool closed = false;
    // Counts refreshes by their title signal. After the dialog has closed, the first one also
    // switches the automatic refresh off, which keeps the count at 1 for the final check.
    QObject::connect(&f.board(), &BoardPage::titleChanged, &f.board(), [&] {
        ++refreshes;
        // One tick after the dialog is all this test wants.
        if (closed)
            f.board().controls.autoRefreshBox->setChecked(false);
    });

    // While the dialog is open the two-minute timer ticks every 20 ms; a
    // watcher notes any refresh that starts meanwhile and closes the dialog
    // after many ticks.
    int startedWhileOpen = 0;
    QElapsedTimer open;
    QTimer watcher;
    watcher.setInterval(5);
    // The dialog calls below block in an event loop of their own, so only a timer can observe and
    // close them. The clock starts when a modal window is first seen, and the window is closed
    // after 300 ms, about 15 ticks of the refresh timer.
    QObject::connect(&watcher, &QTimer::timeout, &watcher, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (!open.isValid())
            open.start();
        if (f.board().isRefreshing())
            ++startedWhileOpen;
        if (open.elapsed() > 300)
            modal->close();
    });
    Dialogs::setScripted(false);
    // Restores scripted dialogs on any way out, including the early return of a failed check.
    const auto scripted = qScopeGuard([] { Dialogs::setScripted(true); });
    f.form().boardPage->refreshTimer()->start(20);
    watcher.start();
    if (dialog == QLatin1String("message")) {
        Dialogs::message(QStringLiteral("PRONTO"));
    } else if (dialog == QLatin1String("confirm")) {
        Dialogs::confirm(QStringLiteral("Gravar?"));
    } else if (dialog == QLatin1String("input")) {
        QString value;
        Dialogs::inputQuery(QStringLiteral("Versão"), QStringLiteral("Versão mínima"), value);
    } else {
        QDialog window(&f.form());
        Dialogs::showModal(&window);
    }
    // Set before the event loop runs again, so the refresh that follows the dialog already finds
    // it true.
    closed = true;
    watcher.stop();
    // Without this check, a dialog that never opened would pass the two zero counts below for the
    // wrong reason.
    QVERIFY(open.isValid());
    QCOMPARE(startedWhileOpen, 0);
    QCOMPARE(refreshes, 0);
    // The ticks that fell meanwhile run once, from the window's own loop.
    QTRY_COMPARE(refreshes, 1);
    f.waitForRefresh();
    // Time for a second refresh to begin, in case the missed ticks had been stored up one by one.
    QTest::qWait(100);
    QCOMPARE(refreshes, 1);
}

void TestBoardRefresh::reconnectDuringRefresh_data()
{
    // What runs while the refresh lets window events in: each reconnects, and
    // so closes the board's result set, or reopens it on other rows.
    QTest::addColumn<QString>("action");
    QTest::newRow("Testar Conexão") << "test connection";
    QTest::newRow("console Abrir") << "console open";
    QTest::newRow("ticket refresh") << "tickets";
    QTest::newRow("result reopened on other rows") << "reopen";
}

void TestBoardRefresh::reconnectDuringRefresh()
{
    QFETCH(QString, action);
    BoardFixture f(QStringLiteral("refresh_reconnect"));
    const int clients = 3000;
    // The numbers are padded to five digits so that codes compare as texts in number order; "cnpj
    // >= 'R02991'" below then means exactly the last ten clients.
    f.db().exec(QStringLiteral("insert into clientes (cnpj, nomefantasia, cidade, estado, ult_sped, "
                               "ult_gerencial_nfe, ult_gerencial_nfce, ult_xml_nfe, ult_xml_nfce, desobrigado_sped, "
                               "desobrigado_nfe, desobrigado_nfce, desobrigado_balanco) "
                               "select concat('R', lpad(seq, 5, '0')), concat('Loja ', seq), concat('Cidade ', seq div "
                               "40), 'PR', '2024-02-29', null, null, null, null, 0, 1, 1, 1 from seq_1_to_%1")
                    .arg(clients));
    // The last client gets the only access, so checking it shows that the refresh reached the end
    // of its rows after the interruption.
    f.insertAccess(QStringLiteral("R03000"), QDate(2024, 3, 14), QStringLiteral("08:00:00"), QStringLiteral("2024.1"));
    f.board().controls.versionCheckBox->setChecked(true);
    Dialogs::queueAnswer(false);
    Dataset* result = f.form().data()->clientsQuery;
    int ran = 0;
    QObject::connect(
        &f.board(), &BoardPage::titleChanged, &f.board(),
        [&] {
            // Runs at the first moment the refresh lets events run, after its first box.
            QTimer::singleShot(0, &f.board(), [&] {
                ++ran;
                if (action == QLatin1String("test connection")) {
                    f.form().firstPage->testConnectionButton->click();
                } else if (action == QLatin1String("console open")) {
                    f.form().consolePage->statementBox->setPlainText(QStringLiteral("select * from clientes limit 5"));
                    f.form().consolePage->openButton->click();
                } else if (action == QLatin1String("tickets")) {
                    f.form().ticketsPage->refreshAction->trigger();
                } else {
                    // Another desk has changed those rows since the board wrote them.
                    f.db().exec(QStringLiteral("update clientes set liberado_fiscal = '2000-01-01' "
                                               "where cnpj >= 'R02991'"));
                    // Replaces the loaded clients with the ten highest codes, the same rows the
                    // update above has just changed, in the result set the refresh had filled.
                    readInto(result, f.db().settings(),
                             QStringLiteral("select * from clientes order by cnpj desc limit 10"));
                }
            });
        },
        Qt::SingleShotConnection);
    f.refresh();
    // Makes sure the action really ran, and ran during the refresh; otherwise the checks below
    // would describe an undisturbed one.
    QCOMPARE(ran, 1);
    QVERIFY(settle(f.form().data()));
    if (action == QLatin1String("test connection")) {
        const QList<Dialogs::ShownDialog> shown = Dialogs::takeShown();
        // Searches all dialogs shown, because the cancelled prompt for the minimum version is
        // recorded among them too.
        QVERIFY(std::any_of(shown.cbegin(), shown.cend(), [](const Dialogs::ShownDialog& s) {
            return s.text.startsWith(QStringLiteral("Conexão OK\n"));
        }));
    }

    // The refresh finished on the rows it read.
    QVERIFY2(f.board().statusPanel(1)->text().isEmpty(), qPrintable(f.board().statusPanel(1)->text()));
    QCOMPARE(f.board().boardView()->boxCount(), clients);
    QCOMPARE(f.board().counters().ok, clients);
    QCOMPARE(f.board().boardView()->item(f.boxOf(QStringLiteral("R03000"))).text, QStringLiteral("*Loja 3000"));
    const QStringList hint = f.board().boardView()->hint(f.boxOf(QStringLiteral("R03000"))).split('\n');
    QCOMPARE(hint.value(1), QStringLiteral("Loja 3000"));
    QVERIFY(hint.contains(QStringLiteral("Versão: 2024.1")));
    const bool reopen = action == QLatin1String("reopen");
    // In the reopen case ten rows hold the other desk's 2000-01-01 at the end, which leaves 3000 -
    // 10 = 2990 with the board's date.
    QCOMPARE(f.db().scalar("select count(*) from clientes where liberado_fiscal = '2024-04-08'").toInt(),
             reopen ? clients - 10 : clients);
    // In the reopen case R03000 is one of the ten rows with a foreign release date; its access
    // text is stored all the same.
    QCOMPARE(f.db().scalar("select data_hora_ult_acesso from clientes where cnpj = 'R03000'").toString(),
             QStringLiteral("14/03/2024 - 08:00:00"));
    QVERIFY(f.form().boardPage->refreshTimer()->isActive());
    if (action == QLatin1String("reopen")) {
        // The other rows keep their values: the renewed release was for the rows the board read.
        QCOMPARE(result->recordCount(), 10);
        for (int r = 0; r < 10; ++r)
            QCOMPARE(result->value(r, result->fieldIndex(QStringLiteral("liberado_fiscal"))).toDate(),
                     QDate(2000, 1, 1));
    }
}

// Supplies main with an application object, which the widgets need, and runs the slots above. The
// moc output is included below because the Q_OBJECT class is declared in this source file and not
// in a header.
QTEST_MAIN(TestBoardRefresh)
#include "TestBoardRefresh.moc"
