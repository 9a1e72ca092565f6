// The page "Executar Comandos SQL no Banco [F2]" on the real main window:
// "Abrir", "Executar", the two table buttons with the file-update guide, the
// failures that end in the error recovery, and the result grid: values as the
// Qt driver reads them, in-place editing of a result from one table (with and
// without a primary key), read-only joins and computed columns, Ctrl+C.
#include "BoardFixture.h"
#include "BoardPage.h"
#include "BoardView.h"
#include "CentralData.h"
#include "CommandPath.h"
#include "Connection.h"
#include "Dataset.h"
#include "DatasetModel.h"
#include "DbGrid.h"
#include "Dialogs.h"
#include "ErrorRecovery.h"
#include "FileUpdateGuide.h"
#include "FirstPage.h"
#include "MainWindow.h"
#include "PageServices.h"
#include "SessionWorker.h"
#include "Settle.h"
#include "SqlConsolePage.h"
#include "TicketsPage.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QtTest>

// Drives the SQL console of a real main window against a test database and checks three sides of
// each action: the widgets, the rows read back over the fixture's own connection, and the dialogs
// and status texts. Statements run off the window's thread, so the helpers click, type or press a
// key and then wait for the sessions to settle before a test looks at the result. Dialog answers
// are scripted: they are queued before the action, and the dialogs shown are taken afterwards. A
// slot ending in _data supplies the rows its partner runs with, one run per row.
class TestSqlConsole : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void abrirFillsBothGrids();
    void executarRunsCommand();
    void changeOfEveryRowConfirmed_data();
    void changeOfEveryRowConfirmed();
    void failures_data();
    void failures();
    void brisaltoTable();
    void typedStatementIsWhatRuns();
    void fileUpdateGuide();
    void fileUpdateGuideFailure();
    void valuesAsTheDriverReadsThem_data();
    void valuesAsTheDriverReadsThem();
    void editByPrimaryKey();
    void newRowAndDelete();
    void editWithoutKey_data();
    void editWithoutKey();
    void rowGoneIsReported();
    void readOnlyResults_data();
    void readOnlyResults();
    void copyCells();
    void consoleHasItsOwnSession_data();
    void consoleHasItsOwnSession();
    void programSessionNeverReachesConsole();
    void gridEditsRunOnConsoleSession();
    void fewSessionsThatRecover();
    void cancelStopsStatement_data();
    void cancelStopsStatement();

private:
    // The id comes from the server over the worker's own session, so it names the live connection.
    // No valid answer gives -1; two sessions that both fail to answer then compare equal, and a
    // check that they differ fails.
    static qint64 sessionId(SessionWorker* session)
    {
        const QVariant id = askSession(session, QStringLiteral("select connection_id()"));
        return id.isValid() ? id.toLongLong() : -1;
    }
    // These shortcuts walk from the fixture at each call and keep no pointer, because init builds
    // a new window for each run. They may be used only between init and cleanup.
    SqlConsolePage* page() const { return m_f->form().consolePage; }
    DbGrid* grid() const { return page()->resultGrid; }
    DatasetModel* model() const { return grid()->datasetModel(); }
    Dataset* shared() const { return m_f->form().data()->sharedQuery; }
    QString box() const { return page()->statementBox->toPlainText(); }
    // Empty when no error is shown; a failed statement leaves a text here that starts with "Erro:
    // ". Tests of good paths therefore check for emptiness.
    QString statusError() const { return m_f->board().statusPanel(1)->text(); }
    // Statements run off the window's thread: the test waits as the user does.
    void waitForConsole() { QVERIFY(settle(m_f->form().data())); }
    // Clicking and waiting go together so that the caller can check the outcome on its next line.
    // A test that has to act while the statement is still running, as cancelStopsStatement does,
    // must click the button itself.
    void click(QPushButton* button)
    {
        button->click();
        waitForConsole();
    }
    // Returns once the reading has settled, whether it worked or not; the caller checks which. The
    // whole text of the box is replaced, so nothing left by an earlier step is sent along.
    void openSql(const QString& sql)
    {
        page()->statementBox->setPlainText(sql);
        click(page()->openButton);
    }
    // The position in the dataset is used as the column of the grid's model as well, so both must
    // keep the same field order.
    int column(const QString& name) const { return shared()->fieldIndex(name); }
    // Types into a cell of the console grid as the user does; true when the
    // grid took the text and its store came back done.
    bool typeInto(int row, const QString& columnName, const QString& text)
    {
        // Stored on the session that read the rows, on its thread: a store
        // the server refuses is told later, once it has come back.
        QSignalSpy failed(shared(), &Dataset::storeFailed);
        // The text goes to the model directly, without opening a cell editor. The return value
        // says only that the edit was accepted, not that the server stored it.
        const bool taken = model()->setData(model()->index(row, column(columnName)), text, Qt::EditRole);
        // The order matters: settle runs first, so a refused store has come back before the spy is
        // read. With taken in front, a rejected text would skip the wait and leave work pending
        // for the next step.
        return settle(m_f->form().data()) && taken && failed.isEmpty();
    }
    // A key pressed on the console grid; what it stores (a new row, a
    // deletion) comes back from the console's session before the test goes on.
    void pressOnGrid(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The key is sent to the grid widget, so the grid's own key handling is tested and not a
        // call on the model.
        QTest::keyClick(grid(), key, modifiers);
        waitForConsole();
    }
    // Works only after startStatementLog has been called. The prefix is compared with case, so
    // "update" does not find a statement written "UPDATE".
    QStringList monitorStatements(const QString& prefix)
    {
        QStringList found;
        for (const QString& statement : m_f->db().loggedStatements()) {
            if (statement.startsWith(prefix))
                found << statement;
        }
        return found;
    }

    // Owns the window, its sessions and the test database for one run; init fills it and cleanup
    // empties it.
    std::unique_ptr<BoardFixture> m_f;
};

// Qt Test calls this before each test and before each data row. The row counts set up here are
// relied on throughout: two clients and two brisalto rows are why so many tests expect exactly 2,
// so a row added here breaks them.
void TestSqlConsole::init()
{
    m_f = std::make_unique<BoardFixture>(QStringLiteral("sql_console"));
    m_f->insertClient(QStringLiteral("10"), {{"nomefantasia", "Loja Dez"}});
    m_f->insertClient(QStringLiteral("20"), {{"nomefantasia", "Loja Vinte"}});
    // Codigo 2 starts with a NULL data_versao, which lets editByPrimaryKey fill an empty date
    // cell, while codigo 1 has a date that a rejected edit must leave alone.
    m_f->db().exec(QStringLiteral("insert into brisalto (codigo, produto, versao_atual, data_versao) values "
                                  "(1, 'Retaguarda', '2024.01.01.1', '2024-01-01'), (2, 'PDV', '2024.02.01.1', NULL)"));
    // The table has no key on purpose: a row can be told from others only by the values of all its
    // columns. The columns also allow NULL, so searching for NULL values gets tested by
    // editWithoutKey.
    m_f->db().exec(
        QStringLiteral("create table semchave (a int, b varchar(20), d date) engine=InnoDB default charset=utf8mb4"));
    // Discards whatever dialogs were recorded up to here, so the counts in the tests start from
    // zero.
    Dialogs::takeShown();
}

// The old fixture has to go before the next init. There, make_unique builds the new object before
// the assignment drops the old one, so without this reset two fixtures on the same "sql_console"
// name would exist at once.
void TestSqlConsole::cleanup()
{
    m_f.reset();
}

void TestSqlConsole::abrirFillsBothGrids()
{
    QCOMPARE(m_f->form().pageTabs->tabText(1), QStringLiteral("Executar Comandos SQL no Banco [F2]"));
    QCOMPARE(page()->openButton->text(), QStringLiteral("Abrir"));
    QCOMPARE(page()->executeButton->text(), QStringLiteral("Executar"));
    QCOMPARE(page()->filesTableButton->text(), QStringLiteral("Acessar Tabela de Arquivos"));
    QCOMPARE(page()->brisaltoTableButton->text(), QStringLiteral("Acessar Tabela Brisalto"));
    // Opens the board's result set before the console is used; otherwise the check at the end that
    // it is still open would prove nothing.
    m_f->refresh();
    QVERIFY(m_f->form().data()->clientsQuery->isOpen());

    openSql(QStringLiteral("select * from clientes order by cnpj"));

    QCOMPARE(box(), QStringLiteral("select * from clientes order by cnpj"));
    QCOMPARE(model()->rowCount(), 2);
    // The expected width is asked from the server with the same select, so a column added to
    // clientes does not break the test.
    QCOMPARE(model()->columnCount(), m_f->db().exec(QStringLiteral("select * from clientes")).record().count());
    QCOMPARE(model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("cnpj"));
    QCOMPARE(model()->index(1, column(QStringLiteral("nomefantasia"))).data().toString(), QStringLiteral("Loja Vinte"));
    // One press fills two grids: the first page's query grid shows the same two rows as the
    // console's.
    QCOMPARE(m_f->form().firstPage->queryGrid->model()->rowCount(), 2);
    QCOMPARE(page()->rowCountLabel->text(), QStringLiteral("2 registro(s)"));
    // "Abrir" renews the console's own session; the board's result set, on
    // the program's session, stays as it was.
    QVERIFY(m_f->form().data()->clientsQuery->isOpen());
    QVERIFY(statusError().isEmpty());
}

// The statement contains a line break, to check that a text of several lines is sent whole and
// stays in the box as typed. It has a where clause, so no question is expected either.
void TestSqlConsole::executarRunsCommand()
{
    m_f->refresh();
    page()->statementBox->setPlainText(QStringLiteral("update clientes set telefone = '123'\nwhere cnpj = '10'"));
    click(page()->executeButton);
    QCOMPARE(Dialogs::takeShown().size(), 0);
    QCOMPARE(m_f->db().scalar(QStringLiteral("select telefone from clientes where cnpj = '10'")).toString(),
             QStringLiteral("123"));
    QCOMPARE(box(), QStringLiteral("update clientes set telefone = '123'\nwhere cnpj = '10'"));
    // The test refreshed the board only before the command, so the '123' found here shows that the
    // clients were read again after it.
    Dataset* clients = m_f->form().data()->clientsQuery;
    QVERIFY(clients->isOpen());
    QVERIFY(clients->locate(QStringLiteral("cnpj"), QStringLiteral("10")));
    QCOMPARE(clients->text(QStringLiteral("telefone")), QStringLiteral("123"));

    // A statement that changes no row reports nothing either.
    page()->statementBox->setPlainText(QStringLiteral("update clientes set telefone = '1' where cnpj = 'nada'"));
    click(page()->executeButton);
    QCOMPARE(Dialogs::takeShown().size(), 0);
    QVERIFY(statusError().isEmpty());
}

// The rows fix when the program asks before running a change: an update or delete asks when it has
// no where of its own. The word inside a text or a comment does not count, while its case and line
// breaks make no difference.
void TestSqlConsole::changeOfEveryRowConfirmed_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("shown");  // the statement the question shows; empty: not asked
    QTest::addColumn<bool>("answer");    // the answer given when asked
    QTest::addColumn<int>("changed");    // clients whose telefone became 'x'
    QTest::addColumn<QString>("status"); // the console's status line afterwards
    const QString refused = QStringLiteral("Comando não executado.");
    QTest::newRow("update with where") << "update clientes set telefone = 'x' where cnpj = '10'"
                                       << "" << false << 1 << "Comando executado: 1 linha(s) encontrada(s).";
    // Setting telefone to itself changes nothing, yet the status line reports 2, because it counts
    // the rows the where clause found and not the rows altered. The changed column stays 0, since
    // it counts only clients whose telefone is 'x'.
    QTest::newRow("matched but unchanged still counted")
        << "update clientes set telefone = telefone where cnpj in ('10', '20')"
        << "" << false << 0 << "Comando executado: 2 linha(s) encontrada(s).";
    QTest::newRow("where on a line of its own, in capitals")
        << "update clientes\nset telefone = 'x'\nWHERE cnpj = '20'"
        << "" << false << 1 << "Comando executado: 1 linha(s) encontrada(s).";
    QTest::newRow("update without where, refused") << "update clientes set telefone = 'x'"
                                                   << "update clientes set telefone = 'x'" << false << 0 << refused;
    QTest::newRow("update without where, confirmed")
        << "UPDATE clientes SET telefone = 'x'"
        << "UPDATE clientes SET telefone = 'x'" << true << 2 << "Comando executado: 2 linha(s) encontrada(s).";
    QTest::newRow("where only inside a text") << "update clientes set telefone = 'x where y'"
                                              << "update clientes set telefone = 'x where y'" << false << 0 << refused;
    // The question shows the statement without its comment, so the user sees that the filter is
    // not part of what would run.
    QTest::newRow("where only in a comment") << "update clientes set telefone = 'x' -- where cnpj = '10'\n"
                                             << "update clientes set telefone = 'x'" << false << 0 << refused;
    // The changed column counts telefone 'x', which a delete does not write, so for the two
    // deletes it is the status line that shows the refusal.
    QTest::newRow("delete without where after a comment") << "/* limpeza */ delete from clientes"
                                                          << "delete from clientes" << false << 0 << refused;
    // Each statement of a list is judged by itself: the harmless select is not shown, only the
    // delete that lacks a filter, and refusing it leaves the whole text unrun.
    QTest::newRow("second statement unfiltered") << "select 1; delete from tickets"
                                                 << "delete from tickets" << false << 0 << refused;
}

void TestSqlConsole::changeOfEveryRowConfirmed()
{
    QFETCH(QString, statement);
    QFETCH(QString, shown);
    QFETCH(bool, answer);
    QFETCH(int, changed);
    QFETCH(QString, status);
    Dialogs::takeShown();
    // An answer is queued only where a question is expected, and it must be there before the
    // click, because the question comes up while the command is being started.
    if (!shown.isEmpty())
        Dialogs::queueAnswer(answer);
    page()->statementBox->setPlainText(statement);
    click(page()->executeButton);
    const QList<Dialogs::ShownDialog> dialogs = Dialogs::takeShown();
    if (shown.isEmpty()) {
        QVERIFY(dialogs.isEmpty());
    } else {
        QCOMPARE(dialogs.size(), 1);
        QCOMPARE(dialogs.first().kind, Dialogs::Kind::Confirm);
        // The blank lines on both sides make this an exact match of the statement. In the comment
        // case, a question that still showed "-- where" would fail, as the closing blank line has
        // to follow 'x' directly.
        QVERIFY2(dialogs.first().text.contains(QStringLiteral("\n\n") + shown + QStringLiteral("\n\n")),
                 qPrintable(dialogs.first().text));
    }
    QCOMPARE(m_f->db().scalar(QStringLiteral("select count(*) from clientes where telefone = 'x'")).toInt(), changed);
    QVERIFY2(page()->rowCountLabel->text().startsWith(status), qPrintable(page()->rowCountLabel->text()));
    QVERIFY2(statusError().isEmpty(), qPrintable(statusError()));
}

// Each row fails at a different point: nothing to send, a statement the server rejects, a valid
// statement without rows, or a connection that cannot be made. The breakage column names the
// connection setting the test spoils before the click.
void TestSqlConsole::failures_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("breakage");
    QTest::addColumn<QString>("errorFragment");
    QTest::newRow("empty Abrir") << "Abrir"
                                 << "  \n "
                                 << ""
                                 << "Nenhum comando SQL";
    QTest::newRow("empty Executar") << "Executar"
                                    << ""
                                    << ""
                                    << "Nenhum comando SQL";
    QTest::newRow("rejected Abrir") << "Abrir"
                                    << "select * from naoexiste"
                                    << ""
                                    << "naoexiste";
    QTest::newRow("rejected Executar") << "Executar"
                                       << "update clientes set telefone = '9' where cnpj = '10' and"
                                       << ""
                                       << "SQL syntax";
    // DO is valid SQL that returns no rows, so the server accepts it and the failure comes from
    // "Abrir" finding no result set to show.
    QTest::newRow("Abrir of a command") << "Abrir"
                                        << "do 1"
                                        << ""
                                        << "no result set";
    QTest::newRow("server unreachable") << "Executar"
                                        << "update clientes set telefone = '9' where cnpj = '10'"
                                        << "port"
                                        << "";
    // The session is already open when the password is spoiled. The row still fails because
    // "Abrir" renews the console's session and so has to log in again.
    QTest::newRow("reconnect refused") << "Abrir"
                                       << "select * from clientes"
                                       << "password"
                                       << "denied";
}

void TestSqlConsole::failures()
{
    QFETCH(QString, button);
    QFETCH(QString, statement);
    QFETCH(QString, breakage);
    QFETCH(QString, errorFragment);
    // A result must be open beforehand, because the test later checks which failures close it and
    // which leave it alone.
    openSql(QStringLiteral("select * from brisalto"));
    QVERIFY(shared()->isOpen());
    CentralData* data = m_f->form().data();
    Connection::Settings settings = data->settings();
    if (breakage == QLatin1String("port"))
        settings.port = 1;
    else if (breakage == QLatin1String("password"))
        settings.password = QStringLiteral("errada");
    // Only the window's settings are replaced. The fixture keeps its own good connection, which is
    // why the tables can still be read further down while the program cannot reach the server.
    data->setSettings(settings);
    QSignalSpy recovered(ErrorRecovery::instance(), &ErrorRecovery::handled);
    page()->statementBox->setPlainText(statement);

    click(button == QLatin1String("Abrir") ? page()->openButton : page()->executeButton);

    // Exactly one: the failure reaches the error recovery, and it is not reported a second time on
    // the way up.
    QCOMPARE(recovered.count(), 1);
    QVERIFY2(statusError().startsWith(QLatin1String("Erro: ")) && statusError().contains(errorFragment),
             qPrintable(statusError()));
    QCOMPARE(box(), statement);
    // An empty box sends nothing at all; anything else has closed the shared query.
    QCOMPARE(shared()->isOpen(), statement.trimmed().isEmpty());
    // Only the failing updates of the table would write '9', so 0 shows that neither the rejected
    // nor the unreachable one stored anything.
    QCOMPARE(m_f->db().scalar(QStringLiteral("select count(*) from clientes where telefone = '9'")).toInt(), 0);
    QCOMPARE(Dialogs::takeShown().size(), 0);
    // The program goes on: the next statement runs.
    data->setSettings(m_f->db().settings());
    openSql(QStringLiteral("select * from clientes"));
    QCOMPARE(model()->rowCount(), 2);
}

void TestSqlConsole::brisaltoTable()
{
    // This text is not SQL. The button has to replace it with its own select; sending the box as
    // it stands would end in an error and no rows.
    page()->statementBox->setPlainText(QStringLiteral("qualquer coisa"));
    click(page()->brisaltoTableButton);
    QCOMPARE(box(), QStringLiteral("select * from brisalto"));
    QCOMPARE(model()->rowCount(), 2);
    QVERIFY(model()->flags(model()->index(0, 1)) & Qt::ItemIsEditable);
}

void TestSqlConsole::typedStatementIsWhatRuns()
{
    // What is typed into the box is the statement "Abrir" runs; a record
    // action's statement then shows in the box.
    page()->statementBox->clear();
    // Typed key by key, unlike openSql, which sets the text in one go, so the path from the
    // keyboard to the statement is covered too.
    QTest::keyClicks(page()->statementBox, QStringLiteral("select 7 as sete"));
    click(page()->openButton);
    QCOMPARE(shared()->fieldIndex(QStringLiteral("sete")), 0);
    QCOMPARE(model()->data(model()->index(0, 0)).toString(), QStringLiteral("7"));
    // No client has this cnpj, so the command runs without changing a row, and only its text in
    // the box matters.
    const QString action = QStringLiteral("update clientes set telefone = telefone where cnpj = 'nenhum'");
    // Enters through the command path directly, as a record action does, and not through a button
    // of the console page.
    m_f->form().services()->commands()->run(this, QStringList{action});
    waitForConsole();
    QCOMPARE(box(), action);
}

void TestSqlConsole::fileUpdateGuide()
{
    m_f->db().exec(QStringLiteral("insert into arquivos (nome_arquivo) values ('a.exe'), ('b.dll')"));
    // Pressed twice because the second press starts from a box that already holds the guide. It
    // must build the text anew: a guide appended to the old one would give more than 12 lines.
    for (int press = 0; press < 2; ++press) {
        click(page()->filesTableButton);
        const QList<Dialogs::ShownDialog> shown = Dialogs::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().text,
                 QStringLiteral("ATENÇÃO!!! PARA LANÇAR ATUALIZAÇÃO DE ARQUIVOS É NECESSÁRIO USAR O TAMANHO DO "
                                "ARQUIVO E NUNCA O TAMANHO EM DISCO."));
        const QStringList lines = box().split(QLatin1Char('\n'));
        // One line of select plus the 11 lines of the guide.
        QCOMPARE(lines.size(), 12);
        QCOMPARE(lines.first(), QStringLiteral("select * from arquivos"));
        QVERIFY(lines.at(1).startsWith(QLatin1String("LINK=http")));
        QCOMPARE(lines.at(2),
                 QStringLiteral("TAMANHO=(OLHAR NAS PROPRIEDADES DO ARQUIVO E VER O TAMANHO <== NUNCA O TAMANHO EM "
                                "DISCO)"));
        QCOMPARE(lines.at(4), QStringLiteral("COMANDO_DEPOIS=ATALHO_DESKTOP;C:\\BRISALTOSOFT\\Brisalto_Remote_Client."
                                             "exe;Brisalto - Acesso Remoto"));
        QCOMPARE(lines.at(5), QStringLiteral("************"));
        QCOMPARE(lines.at(6), QStringLiteral("COMANDOS DISPONÍVEIS:"));
        QVERIFY(lines.at(11).startsWith(QStringLiteral("ATALHO_DESKTOP;[NOMEDOPROGRAMA];[DESCRIÇÃO DO ATALHO]")));
        QCOMPARE(lines.mid(1), FileUpdateGuide::lines());
        // The table opens although the box now holds the guide as well, so the button runs the
        // select alone and not the text it leaves in the box.
        QCOMPARE(model()->rowCount(), 2);
        QVERIFY(model()->flags(model()->index(0, 1)) & Qt::ItemIsEditable);
    }
    // "Abrir" now sends the guide along, which the server rejects.
    QSignalSpy recovered(ErrorRecovery::instance(), &ErrorRecovery::handled);
    click(page()->openButton);
    QCOMPARE(recovered.count(), 1);
}

void TestSqlConsole::fileUpdateGuideFailure()
{
    // Without the table the select fails. The guide belongs to a successful opening: no reminder
    // is shown, and the box ends with the select only.
    m_f->db().exec(QStringLiteral("drop table arquivos"));
    page()->statementBox->setPlainText(QStringLiteral("antes"));
    QSignalSpy recovered(ErrorRecovery::instance(), &ErrorRecovery::handled);
    click(page()->filesTableButton);
    QCOMPARE(recovered.count(), 1);
    QCOMPARE(Dialogs::takeShown().size(), 0);
    QCOMPARE(box(), QStringLiteral("select * from arquivos"));
}

void TestSqlConsole::valuesAsTheDriverReadsThem_data()
{
    QTest::addColumn<QString>("sql");
    QTest::newRow("clientes") << "select * from clientes";
    QTest::newRow("tickets") << "select * from tickets";
    QTest::newRow("mensagem with a blob") << "select * from mensagem";
    QTest::newRow("acessos with a time") << "select * from acessos";
    // The unsigned value is 2^64 - 1, which does not fit a signed 64-bit integer, so a reading
    // that passed through one would alter it. The plain null and the null cast to a date check
    // that an empty value keeps its column's type.
    QTest::newRow("computed and nulls") << "select 1, -2.5, null, cast(null as date), now(), 'ç', x'00ff', "
                                           "cast(18446744073709551615 as unsigned), '0000-00-00' + interval 0 day";
}

// Runs the same select twice on one connection, through a plain QSqlQuery and through Dataset, and
// compares cell by cell. The console page plays no part here; the driver's answer is the
// reference.
void TestSqlConsole::valuesAsTheDriverReadsThem()
{
    QFETCH(QString, sql);
    m_f->insertTicket(QStringLiteral("10"), 3);
    m_f->insertAccess(QStringLiteral("10"), QDate(2024, 3, 1), QStringLiteral("08:09:10"), QStringLiteral("1.2"));
    // The length 3 is given because the bytes start with a zero: without it QByteArray would stop
    // there and hold nothing. The text adds an accent and a line break.
    m_f->db().execBound(QStringLiteral("insert into mensagem (id_msg, cnpj, mensagem, anexo) values (1, '10', ?, ?)"),
                        {QStringLiteral("Olá\nmundo"), QByteArray("\x00\x01\xff", 3)});
    Connection connection;
    connection.setSettings(m_f->db().settings());
    connection.open();
    QSqlQuery expected(connection.database());
    QVERIFY(expected.exec(sql));
    Dataset dataset(&connection, QStringLiteral("probe"));
    dataset.setSql(sql);
    dataset.open();
    QCOMPARE(dataset.fieldCount(), expected.record().count());
    int row = 0;
    while (expected.next()) {
        // Guards the reads below against a dataset that came back short. One with too many rows is
        // caught by the count after the loop.
        QVERIFY(row < dataset.recordCount());
        for (int c = 0; c < dataset.fieldCount(); ++c) {
            const QVariant want = expected.value(c);
            const QVariant got = dataset.value(row, c);
            const QString where = QStringLiteral("row %1 column %2").arg(row).arg(dataset.fieldNames().at(c));
            // The type is compared first and separately, because QVariant can call two numbers of
            // different types equal; an int 1 and a long long 1 would pass the value check alone.
            QVERIFY2(got.metaType() == want.metaType(),
                     qPrintable(where + QLatin1String(" type ") + got.metaType().name() + QLatin1String(" vs ") +
                                want.metaType().name()));
            QVERIFY2(got.isNull() == want.isNull(), qPrintable(where));
            QVERIFY2(got == want, qPrintable(where + QLatin1String(": ") + got.toString() + QLatin1String(" vs ") +
                                             want.toString()));
            QCOMPARE(dataset.text(row, c), Dataset::displayText(want));
        }
        ++row;
    }
    QCOMPARE(dataset.recordCount(), row);
}

void TestSqlConsole::editByPrimaryKey()
{
    openSql(QStringLiteral("select codigo, produto, versao_atual, data_versao from brisalto order by codigo"));
    // Started after the select, so the log holds what the edits send.
    m_f->db().startStatementLog();

    // The quote and the final backslash both have a meaning inside an SQL text. Left unescaped,
    // the quote would end the text early and the backslash would swallow the closing quote.
    QVERIFY(typeInto(1, QStringLiteral("produto"), QStringLiteral("PDV d'Ouro \\")));
    // Day and month are both 12 or less, so swapping them would still give a valid date. The check
    // for 5 February further down therefore proves the day is read first.
    QVERIFY(typeInto(1, QStringLiteral("data_versao"), QStringLiteral("05/02/2020")));
    // Typing the same text again stores nothing.
    QVERIFY(typeInto(0, QStringLiteral("produto"), QStringLiteral("Retaguarda")));

    QSqlQuery row = m_f->db().exec(QStringLiteral("select produto, data_versao, versao_atual from brisalto "
                                                  "where codigo = 2"));
    QVERIFY(row.next());
    QCOMPARE(row.value(0).toString(), QStringLiteral("PDV d'Ouro \\"));
    QCOMPARE(row.value(1).toDate(), QDate(2020, 2, 5));
    QCOMPARE(m_f->db().scalar(QStringLiteral("select produto from brisalto where codigo = 1")).toString(),
             QStringLiteral("Retaguarda"));
    const QStringList updates = monitorStatements(QStringLiteral("update"));
    // Three cells were typed but only two differed from what was stored, so two updates are
    // expected.
    QCOMPARE(updates.size(), 2);
    for (const QString& update : updates) {
        // With a primary key the row is found by the key alone, using MySQL's null-safe equality.
        // Only the typed column is written, so versao_atual must not appear anywhere, and no limit
        // is needed because the key fits one row.
        QVERIFY2(update.contains(QLatin1String("`codigo` <=> 2")), qPrintable(update));
        QVERIFY2(!update.contains(QLatin1String("versao_atual")), qPrintable(update));
        QVERIFY2(!update.contains(QLatin1String("limit")), qPrintable(update));
    }
    QCOMPARE(model()->index(1, 1).data().toString(), QStringLiteral("PDV d'Ouro \\"));
    QCOMPARE(model()->index(1, 3).data().toString(), QStringLiteral("05/02/2020"));

    // A date that is none ends in the error recovery and stores nothing.
    QSignalSpy recovered(ErrorRecovery::instance(), &ErrorRecovery::handled);
    QVERIFY(!typeInto(0, QStringLiteral("data_versao"), QStringLiteral("31/02/2020")));
    QCOMPARE(recovered.count(), 1);
    QCOMPARE(m_f->db().scalar(QStringLiteral("select data_versao from brisalto where codigo = 1")).toDate(),
             QDate(2024, 1, 1));
}

void TestSqlConsole::newRowAndDelete()
{
    m_f->db().exec(QStringLiteral("insert into arquivos (nome_arquivo) values ('a.exe')"));
    openSql(QStringLiteral("select * from arquivos"));
    grid()->setCurrentIndex(model()->index(0, 1));
    pressOnGrid(Qt::Key_Insert);
    QVERIFY(model()->hasNewRow());
    QCOMPARE(model()->rowCount(), 2);
    QVERIFY(typeInto(1, QStringLiteral("nome_arquivo"), QStringLiteral("novo.exe")));
    QVERIFY(typeInto(1, QStringLiteral("url"), QStringLiteral("http://x/novo.exe")));
    // Still 1 after two cells were typed: a new row lives in the grid until Return sends it as a
    // whole.
    QCOMPARE(m_f->db().scalar(QStringLiteral("select count(*) from arquivos")).toInt(), 1);
    pressOnGrid(Qt::Key_Return);
    QVERIFY(!model()->hasNewRow());
    QCOMPARE(model()->rowCount(), 2);
    const int id = m_f->db().scalar(QStringLiteral("select id from arquivos where nome_arquivo = 'novo.exe'")).toInt();
    QVERIFY(id > 0);
    // The key the server gave it is known, so the new row can be edited at once.
    QCOMPARE(model()->index(1, column(QStringLiteral("id"))).data().toInt(), id);
    QVERIFY(typeInto(1, QStringLiteral("versao"), QStringLiteral("2.0")));
    QCOMPARE(m_f->db().scalar(QStringLiteral("select versao from arquivos where id = %1").arg(id)).toString(),
             QStringLiteral("2.0"));

    // Ctrl+Delete asks first; No keeps the row.
    grid()->setCurrentIndex(model()->index(0, 1));
    Dialogs::queueAnswer(false);
    pressOnGrid(Qt::Key_Delete, Qt::ControlModifier);
    QList<Dialogs::ShownDialog> shown = Dialogs::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().kind, Dialogs::Kind::Confirm);
    QCOMPARE(m_f->db().scalar(QStringLiteral("select count(*) from arquivos")).toInt(), 2);
    // Delete alone deletes nothing.
    pressOnGrid(Qt::Key_Delete);
    QCOMPARE(Dialogs::takeShown().size(), 0);
    Dialogs::queueAnswer(true);
    // The current cell is still on row 0, so a.exe is the row deleted and novo.exe the one left.
    pressOnGrid(Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(m_f->db().scalar(QStringLiteral("select count(*) from arquivos")).toInt(), 1);
    QCOMPARE(m_f->db().scalar(QStringLiteral("select nome_arquivo from arquivos")).toString(),
             QStringLiteral("novo.exe"));
    QCOMPARE(model()->rowCount(), 1);
    QCOMPARE(page()->rowCountLabel->text(), QStringLiteral("1 registro(s)"));

    // A new row left empty is dropped with Esc.
    pressOnGrid(Qt::Key_Insert);
    QCOMPARE(model()->rowCount(), 2);
    pressOnGrid(Qt::Key_Escape);
    QCOMPARE(model()->rowCount(), 1);
    QCOMPARE(m_f->db().scalar(QStringLiteral("select count(*) from arquivos")).toInt(), 1);
}

void TestSqlConsole::editWithoutKey_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("edit one of two equal rows") << "edit";
    QTest::newRow("delete one of two equal rows") << "delete";
}

void TestSqlConsole::editWithoutKey()
{
    QFETCH(QString, action);
    // Two rows alike in every column, and a third with a NULL and a date, so both duplicates and
    // NULL values have to be handled when a row is searched by its contents.
    m_f->db().exec(QStringLiteral("insert into semchave values (1, 'igual', NULL), (1, 'igual', NULL), "
                                  "(NULL, 'outra', '2020-01-31')"));
    openSql(QStringLiteral("select * from semchave"));
    QVERIFY(model()->flags(model()->index(0, 0)) & Qt::ItemIsEditable);
    m_f->db().startStatementLog();
    if (action == QLatin1String("edit")) {
        // Two rows match the old values, and which of them changes makes no difference. What
        // counts is that one does: 'igual' goes from 2 to 1 and 'mudou' appears once.
        QVERIFY(typeInto(1, QStringLiteral("b"), QStringLiteral("mudou")));
        // NULLs match NULLs.
        QVERIFY(typeInto(2, QStringLiteral("b"), QStringLiteral("achou")));
        QCOMPARE(m_f->db().scalar(QStringLiteral("select count(*) from semchave where b = 'igual'")).toInt(), 1);
        QCOMPARE(m_f->db().scalar(QStringLiteral("select count(*) from semchave where b = 'mudou'")).toInt(), 1);
        QCOMPARE(m_f->db().scalar(QStringLiteral("select count(*) from semchave where b = 'achou'")).toInt(), 1);
        const QStringList updates = monitorStatements(QStringLiteral("update"));
        QCOMPARE(updates.size(), 2);
        // The limit keeps the edit to a single row where several are equal. The test for d has to
        // be "is null", because in SQL a comparison with = NULL is not true for any row.
        QVERIFY2(updates.first().endsWith(QLatin1String("limit 1")), qPrintable(updates.first()));
        QVERIFY2(updates.first().contains(QLatin1String("`d` is null")), qPrintable(updates.first()));
    } else {
        grid()->setCurrentIndex(model()->index(0, 0));
        Dialogs::queueAnswer(true);
        pressOnGrid(Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(m_f->db().scalar(QStringLiteral("select count(*) from semchave where b = 'igual'")).toInt(), 1);
        QCOMPARE(model()->rowCount(), 2);
    }
    QVERIFY(statusError().isEmpty());
}

void TestSqlConsole::rowGoneIsReported()
{
    m_f->db().exec(QStringLiteral("insert into semchave values (1, 'x', NULL)"));
    openSql(QStringLiteral("select * from semchave"));
    // Changes b over another connection while the grid still shows 'x'. The edit of column a looks
    // for the row by its old values, finds none, and must not write.
    m_f->db().exec(QStringLiteral("update semchave set b = 'outro usuario'"));
    QSignalSpy recovered(ErrorRecovery::instance(), &ErrorRecovery::handled);
    QVERIFY(!typeInto(0, QStringLiteral("a"), QStringLiteral("2")));
    QCOMPARE(recovered.count(), 1);
    // Not an editing error: the row moved on under the edit, and the status line says so.
    QCOMPARE(Dialogs::takeShown().size(), 0);
    QVERIFY2(statusError().contains(QStringLiteral("alterado ou excluído por outra estação")) &&
                 statusError().contains(QStringLiteral("nada foi gravado")),
             qPrintable(statusError()));
    QCOMPARE(m_f->db().scalar(QStringLiteral("select a from semchave")).toInt(), 1);
    // The grid goes back to the stored value and does not keep the rejected 2.
    QCOMPARE(model()->index(0, 0).data().toString(), QStringLiteral("1"));
}

void TestSqlConsole::readOnlyResults_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("editable");
    QTest::newRow("one table") << "select cnpj, telefone from clientes" << true;
    QTest::newRow("one table by alias") << "select c.cnpj, c.telefone from clientes c" << true;
    QTest::newRow("join") << "select c.cnpj, t.codigo from clientes c join tickets t on t.cnpj = c.cnpj" << false;
    // Both sides are the same table, so the table's name alone would suggest an editable result; a
    // cell could still belong to either of two rows.
    QTest::newRow("self join") << "select a.cnpj, b.cnpj from clientes a join clientes b on a.cnpj = b.cnpj" << false;
    QTest::newRow("computed column") << "select cnpj, upper(nomefantasia) from clientes" << false;
    QTest::newRow("grouped") << "select count(*) from clientes" << false;
}

void TestSqlConsole::readOnlyResults()
{
    QFETCH(QString, sql);
    QFETCH(bool, editable);
    // The join needs a ticket of client 10 to return a row; without one the check for rows would
    // fail before the flags are looked at.
    m_f->insertTicket(QStringLiteral("10"), 0);
    openSql(sql);
    QVERIFY(model()->rowCount() > 0);
    QCOMPARE(bool(model()->flags(model()->index(0, 0)) & Qt::ItemIsEditable), editable);
    if (!editable) {
        // The flag alone is not trusted: the edit is tried as well, and it must be refused without
        // reaching the table.
        QVERIFY(!typeInto(0, shared()->fieldNames().first(), QStringLiteral("x")));
        QCOMPARE(m_f->db().scalar(QStringLiteral("select count(*) from clientes where cnpj = 'x'")).toInt(), 0);
    }
}

void TestSqlConsole::copyCells()
{
    // A tab inside a value would split the cell in two when the copy is pasted into a sheet. It is
    // expected to come out as a space, "a b".
    m_f->db().exec(QStringLiteral("update clientes set telefone = 'a\tb' where cnpj = '20'"));
    openSql(QStringLiteral("select cnpj, nomefantasia, telefone from clientes order by cnpj"));
    // Whole rows: the column titles first.
    grid()->selectionModel()->select(QItemSelection(model()->index(0, 0), model()->index(1, 2)),
                                     QItemSelectionModel::ClearAndSelect);
    const QString rows =
        QStringLiteral("cnpj\tnomefantasia\ttelefone\n10\tLoja Dez\t(41) 3333-0000\n20\tLoja Vinte\ta b\n");
    QCOMPARE(grid()->selectionText(), rows);
    QTest::keyClick(grid(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), rows);

    grid()->clearSelection();
    grid()->selectionModel()->select(model()->index(0, 1), QItemSelectionModel::Select);
    // Select adds to the selection without clearing it, so two cells of one column are marked.
    // Part of a row is copied without titles, one value per line.
    grid()->selectionModel()->select(model()->index(1, 1), QItemSelectionModel::Select);
    QCOMPARE(grid()->selectionText(), QStringLiteral("Loja Dez\nLoja Vinte\n"));
}

// Each row changes something MySQL keeps per connection, from the console, and then asks the
// program's session for it. The expected value is the one the program's session had before.
void TestSqlConsole::consoleHasItsOwnSession_data()
{
    QTest::addColumn<QString>("typed");    // run with "Executar" on the console
    QTest::addColumn<QString>("probe");    // then asked on the program's session
    QTest::addColumn<QString>("expected"); // what the program's session answers
    QTest::newRow("escaping mode") << "set session sql_mode = 'NO_BACKSLASH_ESCAPES'"
                                   << "select @@session.sql_mode like '%NO_BACKSLASH_ESCAPES%'"
                                   << "0";
    QTest::newRow("character set") << "set names latin1"
                                   << "select @@character_set_client"
                                   << "utf8mb4";
    QTest::newRow("autocommit") << "set autocommit = 0"
                                << "select @@autocommit"
                                << "1";
    QTest::newRow("user variable") << "set @marca = 'console'"
                                   << "select coalesce(@marca, 'nada')"
                                   << "nada";
    // A temporary table hides the real one of the same name, but only on the session that made it.
    // The console would count 0 rows in clientes, while the program still counts its 2 and answers
    // 1.
    QTest::newRow("temporary table") << "create temporary table clientes (x int)"
                                     << "select count(*) > 0 from clientes"
                                     << "1";
}

void TestSqlConsole::consoleHasItsOwnSession()
{
    QFETCH(QString, typed);
    QFETCH(QString, probe);
    QFETCH(QString, expected);
    SessionWorker* program = m_f->form().data()->programSession;
    // Makes sure the program's session is up and answering before the console command runs, so the
    // later probe is not the first use of it.
    QVERIFY(askSession(program, QStringLiteral("select 1")).isValid());
    page()->statementBox->setPlainText(typed);
    click(page()->executeButton);
    QVERIFY2(statusError().isEmpty(), qPrintable(statusError()));

    QCOMPARE(askSession(program, probe).toString(), expected);
    QCOMPARE(program->sessionState().characterSet, QStringLiteral("utf8mb4"));
    // The board reads on as before.
    m_f->refresh();
    QCOMPARE(m_f->form().data()->clientsQuery->recordCount(), 2);
}

void TestSqlConsole::programSessionNeverReachesConsole()
{
    SessionWorker* program = m_f->form().data()->programSession;
    // The other direction: a variable set on the program's session must be unknown to the console,
    // which answers 'nada'.
    askSession(program, QStringLiteral("select @programa := 'sim'"));
    openSql(QStringLiteral("select coalesce(@programa, 'nada') as v"));
    QCOMPARE(model()->index(0, 0).data().toString(), QStringLiteral("nada"));
    QVERIFY(sessionId(program) != sessionId(m_f->form().data()->consoleSession));
}

void TestSqlConsole::gridEditsRunOnConsoleSession()
{
    // Typed statements and the grid's edits of their result run on the
    // console's session; a record action's command runs on the program's.
    m_f->db().startStatementLog();
    openSql(QStringLiteral("select * from brisalto order by codigo"));
    QVERIFY(typeInto(0, QStringLiteral("produto"), QStringLiteral("Retaguarda 2")));
    // Read after the statements have run, because "Abrir" renews the session and the id has to be
    // the one of the connection that did the edit. The id then picks that connection's lines from
    // the log.
    const qint64 console = m_f->form().data()->consoleSession->sessionId();
    QCOMPARE(m_f->db().loggedStatements(console).filter(QStringLiteral("update")).size(), 1);
    m_f->form().services()->commands()->run(this, QStringList{QStringLiteral("update clientes set telefone = '5'")});
    waitForConsole();
    const qint64 program = m_f->form().data()->programSession->sessionId();
    QCOMPARE(m_f->db().loggedStatements(program).filter(QStringLiteral("update clientes")).size(), 1);
    QCOMPARE(m_f->db().loggedStatements(console).filter(QStringLiteral("update clientes")).size(), 0);
    QCOMPARE(box(), QStringLiteral("update clientes set telefone = '5'"));
}

void TestSqlConsole::fewSessionsThatRecover()
{
    // The monitor's sessions on the server, the test's own left out.
    const QString mine = QStringLiteral("select count(*) from information_schema.processlist "
                                        "where db = database() and id <> connection_id()");
    // Asked again at each call, so every check sees the connections as they are at that moment.
    auto sessions = [&] {
        return m_f->db().scalar(mine).toInt();
    };
    MainWindow& form = m_f->form();
    m_f->refresh();
    form.ticketsPage->setFilterPosition(8);
    form.ticketsPage->listButton->click();
    QTRY_VERIFY(!form.ticketsPage->isLoading());
    form.firstPage->showMessagesButton->click();
    QTRY_VERIFY(!form.data()->readerSession->isBusy());
    QVERIFY2(statusError().isEmpty(), qPrintable(statusError()));
    // Board, tickets and messages together may use two sessions at most; the console's own is the
    // third one allowed after the next statement.
    QVERIFY2(sessions() <= 2, qPrintable(QString::number(sessions())));
    openSql(QStringLiteral("select * from brisalto"));
    QVERIFY2(sessions() <= 3, qPrintable(QString::number(sessions())));

    // Refresh after refresh, the server counts the same connections.
    const QString connected = QStringLiteral("select variable_value from information_schema.global_status "
                                             "where variable_name = 'Threads_connected'");
    m_f->refresh();
    // The refresh just before opens whatever it needs, so the starting number already includes it.
    // The counter covers the whole server, so the comparison assumes that no other client connects
    // or leaves during the loop.
    const int first = m_f->db().scalar(connected).toInt();
    for (int i = 0; i < 200; ++i)
        m_f->refresh();
    QCOMPARE(m_f->db().scalar(connected).toInt(), first);

    // Every session lost at once: each recovers at its next use.
    QSqlQuery ids = m_f->db().exec(QStringLiteral("select id from information_schema.processlist "
                                                  "where db = database() and id <> connection_id()"));
    QList<qint64> lost;
    while (ids.next())
        lost << ids.value(0).toLongLong();
    // Fewer than two would mean the loss of several sessions at once is not being tested.
    QVERIFY(lost.size() >= 2);
    for (qint64 id : std::as_const(lost))
        m_f->db().exec(QStringLiteral("kill %1").arg(id));
    m_f->refresh();
    QVERIFY2(statusError().isEmpty(), qPrintable(statusError()));
    QCOMPARE(m_f->board().boardView()->boxCount(), 2);
    openSql(QStringLiteral("select * from clientes"));
    QVERIFY2(statusError().isEmpty(), qPrintable(statusError()));
    QCOMPARE(model()->rowCount(), 2);
    form.ticketsPage->listButton->click();
    QTRY_VERIFY(!form.ticketsPage->isLoading());
    QVERIFY2(statusError().isEmpty(), qPrintable(statusError()));
    // A lost session is replaced and not added to, so the limit from before the loss still holds.
    QVERIFY(sessions() <= 3);
}

void TestSqlConsole::cancelStopsStatement_data()
{
    QTest::addColumn<QString>("button"); // that runs the statement
    QTest::addColumn<QString>("how");    // it is cancelled with
    QTest::newRow("Abrir, Cancelar") << "Abrir"
                                     << "button";
    QTest::newRow("Abrir, Esc") << "Abrir"
                                << "Esc";
    QTest::newRow("Executar, Cancelar") << "Executar"
                                        << "button";
}

void TestSqlConsole::cancelStopsStatement()
{
    QFETCH(QString, button);
    QFETCH(QString, how);
    // The window must really be on screen: a button inside a hidden window reports itself as not
    // visible, and the Esc case needs the keyboard focus.
    m_f->form().show();
    m_f->form().pageTabs->setCurrentWidget(page());
    openSql(QStringLiteral("select * from brisalto order by codigo"));
    QCOMPARE(model()->rowCount(), 2);

    // Pressed without the click helper, which would wait out the whole 30 seconds before the
    // cancel could be tried.
    page()->statementBox->setPlainText(QStringLiteral("select sleep(30)"));
    (button == QLatin1String("Abrir") ? page()->openButton : page()->executeButton)->click();
    // True right after the click, so starting a statement returns at once and does not hold the
    // window.
    QVERIFY(m_f->form().services()->commands()->isRunning());
    QTRY_VERIFY(page()->cancelButton->isVisible());
    // The window goes on while the server works.
    QTRY_COMPARE(m_f->db()
                     .scalar(QStringLiteral("select count(*) from information_schema.processlist "
                                            "where info = 'select sleep(30)'"))
                     .toInt(),
                 1);
    // The clock starts once the server lists the statement as running, so it measures the cancel
    // alone and the cancel meets a statement that has begun.
    QElapsedTimer waited;
    waited.start();
    if (how == QLatin1String("Esc")) {
        page()->statementBox->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), page()->statementBox);
        QTest::keyClick(page()->statementBox, Qt::Key_Escape);
    } else
        page()->cancelButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(!m_f->form().services()->commands()->isRunning(), 5000);
    // The sleep lasts 30 seconds, so ending in under one can only come from the cancel. The longer
    // limit of the wait above lets a slow cancel fail here with its time printed.
    QVERIFY2(waited.elapsed() < 1000, qPrintable(QString::number(waited.elapsed())));

    // The statement must be gone from the server too; a page that merely stopped waiting would
    // leave it in this list.
    QCOMPARE(m_f->db()
                 .scalar(QStringLiteral("select count(*) from information_schema.processlist "
                                        "where info = 'select sleep(30)'"))
                 .toInt(),
             0);
    QVERIFY(!page()->cancelButton->isVisible());
    QVERIFY2(page()->rowCountLabel->text().startsWith(QStringLiteral("Comando cancelado.")),
             qPrintable(page()->rowCountLabel->text()));
    // A cancel is the user's wish and not an error, so it shows on the console's own line and
    // leaves the error panel empty.
    QVERIFY(statusError().isEmpty());
    if (button == QLatin1String("Abrir")) {
        // The rows shown before are still there, and still edit on the console's session.
        QCOMPARE(model()->rowCount(), 2);
        QVERIFY(typeInto(1, QStringLiteral("produto"), QStringLiteral("PDV 2")));
        QCOMPARE(m_f->db().scalar(QStringLiteral("select produto from brisalto where codigo = 2")).toString(),
                 QStringLiteral("PDV 2"));
    }
    // The console's session takes the next statement.
    openSql(QStringLiteral("select 7"));
    QCOMPARE(model()->index(0, 0).data().toInt(), 7);
}

// Provides the main function with the QApplication the widgets need and runs the slots above. The
// class is declared in a .cpp file, so its generated moc code has to be included at the end.
QTEST_MAIN(TestSqlConsole)
#include "TestSqlConsole.moc"
