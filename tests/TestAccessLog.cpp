// The access-log window against a real server: the statement it builds for
// each choice, the order and the left join of its listing, its dates, its grid,
// its two ways in, the gate and a failing listing.
#include "AccessGate.h"
#include "AccessLogPage.h"
#include "AccessLogQueries.h"
#include "BoardFixture.h"
#include "BoardPage.h"
#include "CentralData.h"
#include "ClientActions.h"
#include "Connection.h"
#include "Dataset.h"
#include "DbGrid.h"
#include "Dialogs.h"
#include "ErrorRecovery.h"
#include "MainWindow.h"
#include "MonitorPage.h"
#include "PageServices.h"
#include "PasswordHash.h"
#include "SelectedClient.h"
#include "SessionWorker.h"
#include "Settle.h"

#include <QAction>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QtTest>

namespace {
AccessLogPage& window(BoardFixture& f)
{
    return *f.form().accessLogPage;
}

// Panel 1 of the board is where a failed listing leaves its "Erro: " text, so an empty one is read
// below as no error reported.
QString statusText(BoardFixture& f)
{
    return f.board().statusPanel(1)->text();
}

// Bound values store the cnpj exactly as given, quotes and backslashes included, which the quoting
// test depends on. The version is the same in each row and is checked once, in the last column of
// the listing.
void access(BoardFixture& f, const QString& cnpj, const QDate& data, const QString& hora, const QString& pc)
{
    f.db().execBound(
        QStringLiteral("insert into acessos (cnpj, data, hora, nome_pc, versao) values (?, ?, ?, ?, '2024.01.10.1')"),
        {cnpj, data, hora, pc});
}

// One row of the listing as the grid shows it: company, cnpj, date, time, computer.
QStringList listing(BoardFixture& f)
{
    // Stops at the fifth column. A null company reads as an empty text, so the row of an unknown
    // client begins with the separator, as in "|999|20/03/2024|12:00:00|NOVO".
    QStringList rows;
    const QAbstractItemModel* model = window(f).accessGrid->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < 5; ++c)
            cells << model->index(r, c).data().toString();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// Lists March 2024 with the given choice. The client is selected even when all are asked for, so a
// test can see that the selection is then ignored. The click only starts the reading, so the wait
// is needed before the rows or the statement are looked at.
void listWith(BoardFixture& f, bool specific, const QString& selected)
{
    window(f).oneClientChoice->setChecked(specific);
    window(f).allClientsChoice->setChecked(!specific);
    f.form().services()->selectedClient()->select(selected, QStringLiteral("Fantasia"));
    window(f).fromDateEdit->setDate(QDate(2024, 3, 1));
    window(f).untilDateEdit->setDate(QDate(2024, 3, 31));
    window(f).listButton->click();
    QTRY_VERIFY(!window(f).isLoading());
}
} // namespace

// Each test makes a BoardFixture under its own name, with its own main window and data, so
// renaming a column or changing the password in one does not reach the next. Dialogs are scripted
// throughout, and a window that would be shown is recorded as a dialog of kind Window.
class TestAccessLog : public QObject {
    Q_OBJECT
private slots:
    void init() { Dialogs::setScripted(true); }

    void windowAsCreated();
    void statement_data();
    void statement();
    void listingOrderRangeAndJoin();
    void quotedCnpjMatchesExactly();
    void listingLeavesOtherQueries();
    void monitorButtonShowsWithoutListing();
    void menuItemListsThenShows();
    void gateRefuses();
    void failingListing();
};

void TestAccessLog::windowAsCreated()
{
    BoardFixture f(QStringLiteral("acc_created"));
    AccessLogPage& w = window(f);
    QCOMPARE(w.objectName(), QStringLiteral("FrmAcessos"));
    QCOMPARE(w.windowTitle(), QStringLiteral("Visualizando Acessos ao Sistema"));
    QVERIFY(!w.isVisible());
    QVERIFY(w.oneClientChoice->isChecked());
    QCOMPARE(w.oneClientChoice->text(), QStringLiteral("1 - Específico (Selecionado na tela anterior)"));
    QCOMPARE(w.allClientsChoice->text(), QStringLiteral("2 - Todos"));
    QCOMPARE(w.minimumVersionLabel->text(), QStringLiteral("Versão Mínima:"));
    QCOMPARE(w.minimumVersionEdit->text(), QStringLiteral("2015.01.01.1"));
    QCOMPARE(w.fromDateEdit->date(), QDate(2020, 1, 1));
    QCOMPARE(w.untilDateEdit->date(), QDate::currentDate());

    // Made on another day, the range ends on that day and stays there.
    AccessLogPage started(f.form().services(), QDate(2023, 12, 31));
    QCOMPARE(started.untilDateEdit->date(), QDate(2023, 12, 31));
    QCOMPARE(started.fromDateEdit->date(), QDate(2020, 1, 1));

    // The grid's nine columns: titles and order.
    f.form().services()->selectedClient()->select(QString(), QString());
    // Nothing selected, so the listing runs without a client filter. The titles are read once it
    // has finished.
    w.listButton->click();
    QTRY_VERIFY(!w.isLoading());
    const QAbstractItemModel* model = w.accessGrid->model();
    QStringList titles;
    for (int c = 0; c < model->columnCount(); ++c)
        titles << model->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(titles, QStringList({"Nome da Empresa", "CNPJ", "Data", "Hora", "Nome do Computador", "Telefone", "Cidade",
                                  "UF", "versao"}));
}

// The cnpj condition appears when one client is asked for and one is selected; the other three
// combinations give the same text without it. The last row doubles the quote, so 11'1 becomes
// '11''1'. Dates are written year first with slashes, and both ends of the range are part of it.
void TestAccessLog::statement_data()
{
    QTest::addColumn<bool>("specific");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QStringList>("lines");
    const QString range = QStringLiteral("data between '2024/03/01' and '2024/03/31'");
    const QString order = QStringLiteral("order by data desc, acessos.cnpj, nome_pc");
    QTest::newRow("specific, client selected")
        << true << QStringLiteral("111")
        << QStringList{AccessLogQueries::kSelect, "where", "acessos.cnpj = '111'", "and", range, order};
    QTest::newRow("specific, nothing selected")
        << true << QString() << QStringList{AccessLogQueries::kSelect, "where", range, order};
    QTest::newRow("all, client selected")
        << false << QStringLiteral("111") << QStringList{AccessLogQueries::kSelect, "where", range, order};
    QTest::newRow("all, nothing selected")
        << false << QString() << QStringList{AccessLogQueries::kSelect, "where", range, order};
    QTest::newRow("specific, quote in cnpj")
        << true << QStringLiteral("11'1")
        << QStringList{AccessLogQueries::kSelect, "where", "acessos.cnpj = '11''1'", "and", range, order};
}

void TestAccessLog::statement()
{
    QFETCH(bool, specific);
    QFETCH(QString, selected);
    QFETCH(QStringList, lines);
    BoardFixture f(QStringLiteral("acc_statement"));
    listWith(f, specific, selected);
    // Checked ahead of the text, so that a statement the server refused fails with the server's
    // message.
    QVERIFY2(statusText(f).isEmpty(), qPrintable(statusText(f)));
    // The parts are compared as whole lines, so a change in spacing or line breaks fails here even
    // if the server would read it alike.
    QCOMPARE(window(f).query()->sql(), lines.join(QLatin1Char('\n')));
    QVERIFY(window(f).query()->isOpen());
}

// Rows go in out of order, so the expected order can come from the statement alone: latest date
// first, then cnpj, then computer name. The time takes no part: on 10 March the 23:00 access of
// 111 comes before the 09:00 access of 222, because the cnpj decides.
void TestAccessLog::listingOrderRangeAndJoin()
{
    BoardFixture f(QStringLiteral("acc_order"));
    f.insertClient(QStringLiteral("111"), {{QStringLiteral("razaosocial"), QStringLiteral("Mercado Um")},
                                           {QStringLiteral("telefone"), QStringLiteral("(41) 1111-1111")}});
    f.insertClient(QStringLiteral("222"), {{QStringLiteral("razaosocial"), QStringLiteral("Mercado Dois")}});
    access(f, QStringLiteral("222"), QDate(2024, 3, 10), QStringLiteral("09:00:00"), QStringLiteral("CAIXA-02"));
    access(f, QStringLiteral("111"), QDate(2024, 3, 10), QStringLiteral("23:00:00"), QStringLiteral("CAIXA-01"));
    access(f, QStringLiteral("111"), QDate(2024, 3, 10), QStringLiteral("08:00:00"), QStringLiteral("BALCAO"));
    // The first and the last day of the range, both to be listed. The next two accesses lie one
    // day outside at either end and must not appear; their computer name, FORA, would give them
    // away.
    access(f, QStringLiteral("111"), QDate(2024, 3, 1), QStringLiteral("10:00:00"), QStringLiteral("CAIXA-01"));
    access(f, QStringLiteral("111"), QDate(2024, 3, 31), QStringLiteral("10:00:00"), QStringLiteral("CAIXA-01"));
    access(f, QStringLiteral("111"), QDate(2024, 2, 29), QStringLiteral("10:00:00"), QStringLiteral("FORA"));
    access(f, QStringLiteral("111"), QDate(2024, 4, 1), QStringLiteral("10:00:00"), QStringLiteral("FORA"));
    // A client installation the clients table does not know.
    access(f, QStringLiteral("999"), QDate(2024, 3, 20), QStringLiteral("12:00:00"), QStringLiteral("NOVO"));

    listWith(f, false, QStringLiteral("111"));
    QCOMPARE(listing(f), QStringList({
                             "Mercado Um|111|31/03/2024|10:00:00|CAIXA-01",
                             "|999|20/03/2024|12:00:00|NOVO",
                             "Mercado Um|111|10/03/2024|08:00:00|BALCAO",
                             "Mercado Um|111|10/03/2024|23:00:00|CAIXA-01",
                             "Mercado Dois|222|10/03/2024|09:00:00|CAIXA-02",
                             "Mercado Um|111|01/03/2024|10:00:00|CAIXA-01",
                         }));
    // The unknown client's company, phone, city and state are empty.
    const QAbstractItemModel* model = window(f).accessGrid->model();
    // Row 1 is the access of 999. The left join keeps it although no client matches; an inner join
    // would drop it and the listing would have five rows.
    for (int c : {0, 5, 6, 7})
        QCOMPARE(model->index(1, c).data().toString(), QString());
    QCOMPARE(model->index(0, 5).data().toString(), QStringLiteral("(41) 1111-1111"));
    QCOMPARE(model->index(0, 8).data().toString(), QStringLiteral("2024.01.10.1"));

    listWith(f, true, QStringLiteral("111"));
    // Client 111 has six accesses, two of them outside March, which leaves four.
    QCOMPARE(listing(f).size(), 4);
    for (const QString& row : listing(f))
        QVERIFY(row.contains(QStringLiteral("|111|")));

    // A first date after the last one lists nothing.
    window(f).fromDateEdit->setDate(QDate(2024, 4, 1));
    // The range now runs from 1 April back to 1 March. A between whose lower end is above its
    // upper end matches no row, but the statement is still valid, so the query opens empty and no
    // error results.
    window(f).untilDateEdit->setDate(QDate(2024, 3, 1));
    window(f).listButton->click();
    QTRY_VERIFY(!window(f).isLoading());
    QVERIFY(window(f).query()->isOpen());
    QCOMPARE(listing(f), QStringList());
}

void TestAccessLog::quotedCnpjMatchesExactly()
{
    BoardFixture f(QStringLiteral("acc_quote"));
    access(f, QStringLiteral("12'3"), QDate(2024, 3, 5), QStringLiteral("10:00:00"), QStringLiteral("A"));
    // In C++ this literal is 12\'3, with a real backslash in the stored value. Together with 123
    // it catches wrong escaping: a statement that kept a backslash or lost the quote would list B
    // or C in place of A.
    access(f, QStringLiteral("12\\'3"), QDate(2024, 3, 5), QStringLiteral("10:00:00"), QStringLiteral("B"));
    access(f, QStringLiteral("123"), QDate(2024, 3, 5), QStringLiteral("10:00:00"), QStringLiteral("C"));
    listWith(f, true, QStringLiteral("12'3"));
    QCOMPARE(listing(f), QStringList({"|12'3|05/03/2024|10:00:00|A"}));
}

// Puts rows in both of the board's queries first, one by a refresh and one by a direct reading, so
// that a listing which closed either of them would be noticed.
void TestAccessLog::listingLeavesOtherQueries()
{
    BoardFixture f(QStringLiteral("acc_closes"));
    f.insertClient(QStringLiteral("111"));
    f.refresh();
    CentralData* data = f.form().data();
    QVERIFY(data->clientsQuery->isOpen());
    readInto(data->sharedQuery, f.db().settings(), QStringLiteral("select 1"));
    QVERIFY(data->sharedQuery->isOpen());
    listWith(f, false, QString());
    QVERIFY(window(f).query()->isOpen());
    // The listing is read on a session of its own: the board's rows and the
    // shared query stay as they were.
    QVERIFY(data->clientsQuery->isOpen());
    QVERIFY(data->sharedQuery->isOpen());
}

void TestAccessLog::monitorButtonShowsWithoutListing()
{
    BoardFixture f(QStringLiteral("acc_button"));
    // Today's date falls inside the window's starting range, so this access would be listed if the
    // button did more than show the window. The zero rows checked below therefore mean that
    // nothing was read.
    access(f, QStringLiteral("111"), QDate::currentDate(), QStringLiteral("10:00:00"), QStringLiteral("A"));
    f.form().monitorPage->accessLogButton->click();
    QList<Dialogs::ShownDialog> shown = Dialogs::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).kind, Dialogs::Kind::Window);
    QCOMPARE(shown.at(0).caption, QStringLiteral("Visualizando Acessos ao Sistema"));
    QVERIFY(!window(f).query()->isOpen());
    QCOMPARE(window(f).accessGrid->model()->rowCount(), 0);

    // Once listed, the button shows the last listing and does not list again.
    window(f).allClientsChoice->setChecked(true);
    window(f).listButton->click();
    QTRY_VERIFY(!window(f).isLoading());
    QCOMPARE(listing(f).size(), 1);
    // A second access inside the range makes a new listing tell itself apart: it would have two
    // rows, while the kept one still has one.
    access(f, QStringLiteral("222"), QDate::currentDate(), QStringLiteral("11:00:00"), QStringLiteral("B"));
    f.form().monitorPage->accessLogButton->click();
    QCOMPARE(Dialogs::takeShown().size(), 1);
    QCOMPARE(listing(f).size(), 1);
}

void TestAccessLog::menuItemListsThenShows()
{
    BoardFixture f(QStringLiteral("acc_menu"));
    // Both clients have an access today, within the starting range. A listing of all clients would
    // give two rows and one of the selected client would give |111|, so a single row with |222|
    // shows that the menu's own client was used.
    access(f, QStringLiteral("111"), QDate::currentDate(), QStringLiteral("10:00:00"), QStringLiteral("A"));
    access(f, QStringLiteral("222"), QDate::currentDate(), QStringLiteral("11:00:00"), QStringLiteral("B"));
    // The menu was opened over "222"; a click elsewhere meanwhile does not change whose accesses it lists.
    f.form().boardPage->clientActions()->setMenuClient(QStringLiteral("222"), QStringLiteral("Dois"));
    f.form().services()->selectedClient()->select(QStringLiteral("111"), QStringLiteral("Um"));
    // Unlike the monitor's button, this item both reads and shows, so the rows are awaited before
    // the one recorded window is checked.
    f.form().boardPage->clientActions()->item(QStringLiteral("MostrarAcessos1"))->trigger();
    QTRY_VERIFY(!window(f).isLoading());
    QVERIFY2(statusText(f).isEmpty(), qPrintable(statusText(f)));
    QCOMPARE(listing(f).size(), 1);
    QVERIFY(listing(f).at(0).contains(QStringLiteral("|222|")));
    const QList<Dialogs::ShownDialog> shown = Dialogs::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).kind, Dialogs::Kind::Window);
}

void TestAccessLog::gateRefuses()
{
    BoardFixture f(QStringLiteral("acc_gate"));
    access(f, QStringLiteral("111"), QDate(2024, 3, 5), QStringLiteral("10:00:00"), QStringLiteral("A"));
    listWith(f, false, QString());
    QCOMPARE(listing(f).size(), 1);
    // The server's number for this connection. A reconnection would bring a new one, so finding
    // the same number at the end shows that the refusal left the session alone.
    const qint64 before =
        askSession(f.form().data()->programSession, QStringLiteral("select connection_id()")).toLongLong();
    QVERIFY(before > 0);
    // Added after the first listing, so a reading that got past the gate would show two rows
    // instead of one.
    access(f, QStringLiteral("222"), QDate(2024, 3, 6), QStringLiteral("10:00:00"), QStringLiteral("B"));

    PasswordHash other;
    // With a different password in the gate, the entry it remembers stops matching. The next check
    // then has to complain and prompt, and the declined answer queued below makes it a refusal.
    QVERIFY(PasswordHash::parse(PasswordHash::create(QStringLiteral("OUTRASENHA"), 1000), &other, nullptr));
    f.form().gate().setAccessPassword(other);
    // Throws away what the fixture and the first listing brought up, so that the count below
    // covers the refused call alone.
    Dialogs::takeShown();
    Dialogs::queueAnswer(false);
    ErrorRecovery::guard(&window(f), [&f] { window(f).showClientAccesses(QString()); });
    QTRY_VERIFY(!window(f).isLoading());

    const QList<Dialogs::ShownDialog> shown = Dialogs::takeShown();
    // The message and the prompt. A third entry would be the window itself, which must not be
    // shown after a refusal.
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.at(0).text, QStringLiteral("Senha inválida"));
    QCOMPARE(shown.at(1).kind, Dialogs::Kind::Password);
    // Not shown, nothing reported, the previous rows kept, the connection not touched.
    QVERIFY(statusText(f).isEmpty());
    QCOMPARE(listing(f).size(), 1);
    QCOMPARE(f.form().data()->programSession->sessionId(), before);
}

void TestAccessLog::failingListing()
{
    BoardFixture f(QStringLiteral("acc_fail"));
    access(f, QStringLiteral("111"), QDate(2024, 3, 5), QStringLiteral("10:00:00"), QStringLiteral("A"));
    listWith(f, false, QString());
    QCOMPARE(listing(f).size(), 1);
    // The statement orders by nome_pc, so renaming that column after a good listing makes the
    // server refuse the same statement the next time.
    f.db().exec(QStringLiteral("alter table acessos change nome_pc computador varchar(100)"));
    ErrorRecovery::guard(&window(f), [&f] { window(f).showClientAccesses(QString()); });
    QTRY_VERIFY(!window(f).isLoading());
    QVERIFY2(statusText(f).startsWith(QStringLiteral("Erro: ")), qPrintable(statusText(f)));
    // A failure empties the grid, whereas a refusal at the gate keeps the earlier rows: the old
    // listing must not pass for the result of the statement that failed.
    QCOMPARE(listing(f), QStringList());
    // The window is not shown after a failed reading, and the error goes to the status panel
    // without a message box. The board's timer must keep running, so a failure here does not stop
    // its periodic refresh.
    QVERIFY(Dialogs::takeShown().isEmpty());
    QVERIFY(f.form().boardPage->refreshTimer()->isActive());
}

QTEST_MAIN(TestAccessLog)
#include "TestAccessLog.moc"
