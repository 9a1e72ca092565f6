// What a person reads when something goes wrong: the server's and the client
// library's errors said in Portuguese with the next step, on the page where
// they happened, with the server's own text one click away; and a wall that
// no error holds with a window of its own.
#include "BoardFixture.h"
#include "BoardPage.h"
#include "BoardView.h"
#include "CentralData.h"
#include "CommandPath.h"
#include "Connection.h"
#include "Dataset.h"
#include "DbError.h"
#include "Dialogs.h"
#include "ErrorExplanation.h"
#include "ErrorLine.h"
#include "MainWindow.h"
#include "SessionWorker.h"
#include "Settle.h"
#include "SqlConsolePage.h"
#include "TestDatabase.h"
#include "TicketsPage.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <any>
#include <errmsg.h>
#include <functional>
#include <mysqld_error.h>

class TestErrorMessages : public QObject {
    Q_OBJECT
private slots:
    void init() { Dialogs::setScripted(true); }
    void cleanup() { Dialogs::takeShown(); }

    void explained_data();
    void explained();
    void programsOwnMessages();
    void serverErrorsKeepTheirNumber_data();
    void serverErrorsKeepTheirNumber();
    void lostSessionKeepsItsNumber();

    void consoleSaysItsOwnError();
    void wallGoesOnWithTicketStoreFailed();
};

namespace {
const QString kSyntax = QStringLiteral(
    "You have an error in your SQL syntax; check the manual that corresponds to your MariaDB server version for the "
    "right syntax to use near 'selec x' at line 1");

// A port on loopback where nothing listens (tcpmux, never served here).
constexpr int kClosedPort = 1;

// The error that running `action` on an open connection to the test database raises.
DbError failureOf(const Connection::Settings& settings, const std::function<void(Connection&)>& action)
{
    Connection connection;
    connection.setSettings(settings);
    try {
        action(connection);
    } catch (const DbError& error) {
        return error;
    }
    return DbError(QStringLiteral("no error"), -1);
}

ErrorLine* lineOf(QWidget* page)
{
    return page->findChild<ErrorLine*>(QStringLiteral("errorLine"));
}
} // namespace

void TestErrorMessages::explained_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("says");     // the summary begins so
    QTest::addColumn<QString>("nextStep"); // and goes on to say what to do
    QTest::addColumn<bool>("retryable");

    QTest::newRow("cannot connect") << CR_CONNECTION_ERROR << "Can't connect to server on '127.0.0.1' (115)"
                                    << "Servidor do banco inacessível"
                                    << "verifique a rede" << true;
    QTest::newRow("connection lost") << CR_SERVER_LOST << "Lost connection to server during query"
                                     << "Conexão com o servidor do banco perdida"
                                     << "verifique a rede" << true;
    QTest::newRow("server gone away") << CR_SERVER_GONE_ERROR << "Server has gone away"
                                      << "Conexão com o servidor do banco perdida"
                                      << "verifique a rede" << true;
    QTest::newRow("access denied") << ER_ACCESS_DENIED_ERROR
                                   << "Access denied for user 'suporte'@'10.0.0.7' (using password: YES)"
                                   << "Acesso negado"
                                   << "confira-os nas configurações do monitor" << false;
    QTest::newRow("unknown database") << ER_BAD_DB_ERROR << "Unknown database 'brisalto_x'"
                                      << "Banco de dados não encontrado (brisalto_x)"
                                      << "confira o nome do banco" << false;
    QTest::newRow("syntax") << ER_PARSE_ERROR << kSyntax
                            << "Erro de sintaxe no comando SQL perto de \"selec x\", linha 1"
                            << "corrija o comando" << false;
    QTest::newRow("unknown table") << ER_NO_SUCH_TABLE << "Table 'brisaltosoft1.clientez' doesn't exist"
                                   << "Tabela não encontrada (brisaltosoft1.clientez)"
                                   << "confira o nome da tabela" << false;
    QTest::newRow("unknown column") << ER_BAD_FIELD_ERROR << "Unknown column 'cnpjj' in 'field list'"
                                    << "Coluna não encontrada (cnpjj)"
                                    << "confira o nome da coluna" << false;
    QTest::newRow("lock wait") << ER_LOCK_WAIT_TIMEOUT << "Lock wait timeout exceeded; try restarting transaction"
                               << "Outra estação está gravando o mesmo registro"
                               << "tente de novo" << true;
    QTest::newRow("deadlock") << ER_LOCK_DEADLOCK
                              << "Deadlock found when trying to get lock; try restarting transaction"
                              << "A gravação se cruzou com a de outra estação"
                              << "tente de novo" << true;
    QTest::newRow("too many connections") << ER_CON_COUNT_ERROR << "Too many connections"
                                          << "O servidor do banco está no limite de conexões"
                                          << "avise o administrador" << true;
    QTest::newRow("user's connections") << ER_USER_LIMIT_REACHED
                                        << "User 'lim' has exceeded the 'max_user_connections' resource (current "
                                           "value: 1)"
                                        << "O servidor do banco está no limite de conexões"
                                        << "avise o administrador" << true;
    QTest::newRow("data too long") << ER_DATA_TOO_LONG << "Data too long for column 'estado' at row 1"
                                   << "Valor longo demais para a coluna (estado)"
                                   << "encurte o texto" << false;
    QTest::newRow("duplicate key") << ER_DUP_ENTRY << "Duplicate entry '7' for key 'PRIMARY'"
                                   << "Já existe um registro com esta chave (7)"
                                   << "nada foi gravado" << false;
    QTest::newRow("TLS refused") << CR_SSL_CONNECTION_ERROR
                                 << "Conexão recusada: o servidor não oferece TLS, que as configurações exigem "
                                    "(tls_required; SSL is required, but the server does not support it)"
                                 << "Conexão segura (TLS) recusada"
                                 << "confira o certificado" << false;
    QTest::newRow("no permission") << ER_TABLEACCESS_DENIED_ERROR
                                   << "UPDATE command denied to user 'suporte'@'10.0.0.7' for table 'clientes'"
                                   << "Sem permissão no banco"
                                   << "peça a permissão ao administrador" << false;
    // Markup in a server's text is only text: the line shows it as it is.
    QTest::newRow("markup in a name") << ER_BAD_FIELD_ERROR << "Unknown column '<b>x</b>' in 'field list'"
                                      << "Coluna não encontrada (<b>x</b>)"
                                      << "confira o nome da coluna" << false;
}

void TestErrorMessages::explained()
{
    QFETCH(int, code);
    QFETCH(QString, message);
    QFETCH(QString, says);
    QFETCH(QString, nextStep);
    QFETCH(bool, retryable);
    const ErrorExplanation e = ErrorExplanation::of(code, message);
    QVERIFY2(e.summary.startsWith(says), qPrintable(e.summary));
    // The next step follows what happened, after the dash.
    const qsizetype dash = e.summary.indexOf(QStringLiteral(" — "));
    QVERIFY2(dash > 0 && e.summary.indexOf(nextStep, dash) > dash, qPrintable(e.summary));
    // Nothing of the server's English is left in the line; all of it is in the details.
    QVERIFY2(!e.summary.contains(message), qPrintable(e.summary));
    QCOMPARE(e.details, QStringLiteral("%1 (erro %2)").arg(message).arg(code));
    QCOMPARE(e.retryable(), retryable);

    // The line says it as plain text, the details one click away.
    QWidget page;
    ErrorLine line(&page);
    line.setRetryText(QStringLiteral("nova tentativa em 15 s"));
    line.showError(e);
    QVERIFY(line.hasError());
    auto* summary = line.findChild<QLabel*>(QStringLiteral("errorSummary"));
    auto* details = line.findChild<QLabel*>(QStringLiteral("errorDetails"));
    auto* button = line.findChild<QToolButton*>(QStringLiteral("errorDetailsButton"));
    QCOMPARE(summary->textFormat(), Qt::PlainText);
    QCOMPARE(details->textFormat(), Qt::PlainText);
    QCOMPARE(summary->text(), retryable ? e.summary + QStringLiteral("; nova tentativa em 15 s") : e.summary);
    QCOMPARE(button->text(), QStringLiteral("Detalhes"));
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QVERIFY(!details->isVisible());
    button->click();
    QVERIFY(details->isVisible());
    QCOMPARE(details->text(), e.details);
    line.clear();
    QVERIFY(!line.hasError());
    QVERIFY(!line.isVisible());
}

void TestErrorMessages::programsOwnMessages()
{
    // The program's own words are Portuguese already: said as they are, and
    // an unknown number keeps the server's text in front.
    const ErrorExplanation own = ErrorExplanation::of(0, QStringLiteral("Nenhum comando SQL para executar."));
    QCOMPARE(own.summary, QStringLiteral("Nenhum comando SQL para executar."));
    QCOMPARE(own.details, QString());
    QVERIFY(!own.retryable());
    const ErrorExplanation other = ErrorExplanation::of(1690, QStringLiteral("BIGINT value is out of range"));
    QCOMPARE(other.summary, QStringLiteral("BIGINT value is out of range"));
    QCOMPARE(other.details, QStringLiteral("BIGINT value is out of range (erro 1690)"));
}

void TestErrorMessages::serverErrorsKeepTheirNumber_data()
{
    // Each error made for real on the test server, through the program's own
    // connection: the number reaches the explanation.
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("says");
    QTest::newRow("syntax") << ""
                            << "selec x" << int(ER_PARSE_ERROR)
                            << "Erro de sintaxe no comando SQL perto de \"selec x\"";
    QTest::newRow("unknown table") << ""
                                   << "select * from clientez" << int(ER_NO_SUCH_TABLE) << "Tabela não encontrada";
    QTest::newRow("unknown column") << ""
                                    << "select cnpjj from clientes" << int(ER_BAD_FIELD_ERROR)
                                    << "Coluna não encontrada (cnpjj)";
    QTest::newRow("duplicate key") << ""
                                   << "insert into errs values (1, 'a'), (1, 'b')" << int(ER_DUP_ENTRY)
                                   << "Já existe um registro com esta chave (1)";
    QTest::newRow("data too long") << ""
                                   << "insert into errs values (2, 'abc')" << int(ER_DATA_TOO_LONG)
                                   << "Valor longo demais para a coluna (s)";
    QTest::newRow("lock wait") << ""
                               << "update errs set s = 'z' where id = 9" << int(ER_LOCK_WAIT_TIMEOUT)
                               << "Outra estação está gravando o mesmo registro";
    QTest::newRow("unknown database") << "database"
                                      << "" << int(ER_BAD_DB_ERROR)
                                      << "Banco de dados não encontrado (test_errors_nao_ha)";
    QTest::newRow("access denied") << "password"
                                   << "" << int(ER_ACCESS_DENIED_ERROR) << "Acesso negado";
    QTest::newRow("cannot connect") << "port"
                                    << "" << int(CR_CONNECTION_ERROR) << "Servidor do banco inacessível";
    QTest::newRow("TLS refused") << "tls"
                                 << "" << int(CR_SSL_CONNECTION_ERROR) << "Conexão segura (TLS) recusada";
    QTest::newRow("user's connections") << "limited"
                                        << "" << int(ER_USER_LIMIT_REACHED)
                                        << "O servidor do banco está no limite de conexões";
}

void TestErrorMessages::serverErrorsKeepTheirNumber()
{
    QFETCH(QString, setting);
    QFETCH(QString, sql);
    QFETCH(int, code);
    QFETCH(QString, says);
    TestDatabase db(QStringLiteral("errors"));
    db.exec(QStringLiteral("create table errs (id int primary key, s varchar(2))"));
    db.exec(QStringLiteral("insert into errs values (9, 'x')"));
    Connection::Settings settings = db.settings();
    // Another desk holds the row that the lock-wait case wants.
    db.exec(QStringLiteral("start transaction"));
    db.exec(QStringLiteral("update errs set s = 'y' where id = 9"));
    auto release = qScopeGuard([&db] { db.exec(QStringLiteral("rollback")); });
    QSqlQuery dropUser;
    if (setting == QLatin1String("database"))
        settings.databaseName = QStringLiteral("test_errors_nao_ha");
    else if (setting == QLatin1String("password"))
        settings.password = QStringLiteral("not the password");
    else if (setting == QLatin1String("port"))
        settings.port = kClosedPort;
    else if (setting == QLatin1String("tls"))
        settings.tlsRequired = true;
    const bool limited = setting == QLatin1String("limited");
    if (limited) {
        db.exec(QStringLiteral("drop user if exists 'monitor_lim'@'127.0.0.1'"));
        db.exec(QStringLiteral("create user 'monitor_lim'@'127.0.0.1' identified by 'lim-2026' "
                               "with max_user_connections 1"));
        db.exec(QStringLiteral("grant select on %1.* to 'monitor_lim'@'127.0.0.1'").arg(db.name()));
        settings.userName = QStringLiteral("monitor_lim");
        settings.password = QStringLiteral("lim-2026");
    }
    auto dropLimited = qScopeGuard([&db, limited] {
        if (limited)
            db.exec(QStringLiteral("drop user if exists 'monitor_lim'@'127.0.0.1'"));
    });
    Connection first;
    if (limited) {
        first.setSettings(settings);
        first.open();
    }

    const DbError error = failureOf(settings, [&sql](Connection& connection) {
        connection.open();
        connection.exec(QStringLiteral("set session sql_mode = 'STRICT_ALL_TABLES', innodb_lock_wait_timeout = 1"));
        connection.exec(sql);
    });
    QCOMPARE(error.code(), code);
    const ErrorExplanation e = ErrorExplanation::of(error.code(), error.message());
    QVERIFY2(e.summary.startsWith(says), qPrintable(e.summary + QStringLiteral(" | ") + error.message()));
    QVERIFY2(e.details.contains(error.message()), qPrintable(e.details));
}

void TestErrorMessages::lostSessionKeepsItsNumber()
{
    // A session killed by the server (as when it restarts) ends its next
    // request as a lost link, through the session's worker, with its number.
    BoardFixture f(QStringLiteral("errors_lost"));
    SessionWorker* session = f.form().data()->programSession;
    const qint64 id = askSession(session, QStringLiteral("select connection_id()")).toLongLong();
    QVERIFY(id > 0);
    f.db().exec(QStringLiteral("kill %1").arg(id));
    SessionWorker::Outcome seen;
    bool done = false;
    session->run(
        this, SessionWorker::Renew::Keep,
        [](Connection& connection, std::atomic<qint64>&) {
            connection.exec(QStringLiteral("select 1"));
            return std::any();
        },
        [&](const SessionWorker::Outcome& outcome) {
            seen = outcome;
            done = true;
        });
    QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
    QVERIFY(!seen.ok);
    const ErrorExplanation e = ErrorExplanation::of(seen.errorCode, seen.error);
    QVERIFY2(e.kind == ErrorExplanation::Kind::LostLink, qPrintable(QString::number(seen.errorCode) + seen.error));
}

void TestErrorMessages::consoleSaysItsOwnError()
{
    BoardFixture f(QStringLiteral("errors_console"));
    QVERIFY(f.showBoard());
    SqlConsolePage* console = f.form().consolePage;
    f.form().pageTabs->setCurrentWidget(console);
    ErrorLine* line = console->errorLine;
    QVERIFY(line);
    QCOMPARE(lineOf(console), line);
    QVERIFY(!line->isVisible());

    console->statementBox->setPlainText(QStringLiteral("selec x"));
    console->statementBox->setFocus();
    QTRY_VERIFY(console->statementBox->hasFocus());
    console->openButton->click();
    QVERIFY(settle(f.form().data()));
    // The statement being written stays as it was typed: the recovery's Enter
    // is not typed into it.
    QCoreApplication::processEvents();
    QCOMPARE(console->statementBox->toPlainText(), QStringLiteral("selec x"));
    // Said on the console, under the statement box, in Portuguese with the next step.
    QVERIFY(line->isVisible());
    QVERIFY2(line->summary().startsWith(QStringLiteral("Erro de sintaxe no comando SQL perto de \"selec x\"")),
             qPrintable(line->summary()));
    QVERIFY(line->summary().contains(QStringLiteral("corrija o comando")));
    QVERIFY(line->geometry().top() >= console->statementBox->geometry().bottom());
    QVERIFY(line->geometry().bottom() <= console->openButton->geometry().top());
    // The server's own text is one click away.
    QVERIFY(line->details().contains(QStringLiteral("You have an error in your SQL syntax")));
    QVERIFY(line->details().endsWith(QStringLiteral("(erro 1064)")));
    // The board's status line keeps its "Erro: " and the server's message; the board's own line is not the console's.
    QVERIFY2(f.board().statusPanel(1)->text().startsWith(QStringLiteral("Erro: You have an error in your SQL syntax")),
             qPrintable(f.board().statusPanel(1)->text()));
    QVERIFY(!lineOf(&f.board())->hasError());
    QVERIFY(Dialogs::takeShown().isEmpty());

    // The next statement that works clears it.
    console->statementBox->setPlainText(QStringLiteral("select 1"));
    console->openButton->click();
    QVERIFY(settle(f.form().data()));
    QVERIFY(!line->hasError());
    QVERIFY(!line->isVisible());
}

void TestErrorMessages::wallGoesOnWithTicketStoreFailed()
{
    // A ticket typed into and not stored, the server gone: the store fails
    // on the ticket page's line, the desk goes to the board, and when the
    // server is back the board refreshes by itself, with no window over it and
    // no key pressed.
    BoardFixture f(QStringLiteral("errors_wall"));
    f.insertClient(QStringLiteral("11111111000111"));
    f.insertTicket(QStringLiteral("11111111000111"), 1);
    QVERIFY(f.showBoard());
    f.board().controls.autoRefreshBox->setChecked(true);
    f.refresh();
    QCOMPARE(f.board().boardView()->boxCount(), 1);

    TicketsPage* tickets = f.form().ticketsPage;
    f.form().pageTabs->setCurrentWidget(tickets);
    tickets->setFilterPosition(8);
    tickets->listButton->click();
    QVERIFY(settle(f.form().data()));
    QTRY_VERIFY_WITH_TIMEOUT(!tickets->isLoading(), 20000);
    QCOMPARE(f.form().data()->ticketsQuery->recordCount(), 1);
    auto* requester = tickets->findChild<QLineEdit*>(QStringLiteral("DBEdit5"));
    QVERIFY(requester);
    requester->setFocus();
    requester->selectAll();
    QTest::keyClicks(requester, QStringLiteral("Maria"));
    QVERIFY(tickets->hasUnsavedChanges());
    Dialogs::takeShown();

    QVERIFY(TestDatabase::serverCommand(QStringLiteral("halt")));
    auto back = qScopeGuard([] { TestDatabase::serverCommand(QStringLiteral("resume")); });
    // F8 stores what was typed before it reads the list again: refused.
    QTest::keyClick(&f.form(), Qt::Key_F8);
    QVERIFY(settle(f.form().data(), 60000));
    QTRY_VERIFY_WITH_TIMEOUT(!tickets->isLoading(), 60000);
    ErrorLine* ticketLine = tickets->errorLine;
    QVERIFY(ticketLine->hasError());
    QVERIFY2(ticketLine->summary().contains(QStringLiteral("Erro editando Registro.")),
             qPrintable(ticketLine->summary()));
    QVERIFY2(ticketLine->summary().contains(QStringLiteral("servidor do banco")), qPrintable(ticketLine->summary()));
    // Above the editor.
    auto* editor = requester->parentWidget();
    QVERIFY(ticketLine->geometry().bottom() <= editor->geometry().top());

    // To the board: a refresh there fails on the board's own line, and still no window.
    QTest::keyClick(&f.form(), Qt::Key_F4);
    QCOMPARE(f.form().pageTabs->currentWidget(), &f.board());
    f.board().refreshOnTimer();
    f.waitForRefresh();
    ErrorLine* boardLine = lineOf(&f.board());
    QVERIFY(boardLine->isVisible());
    QVERIFY2(boardLine->summary().contains(QStringLiteral("nova tentativa em 15 s")), qPrintable(boardLine->summary()));
    // The banner takes its room from the boxes, above the status bar: nothing
    // under it, and the info column beside it keeps all of its controls.
    QVERIFY(boardLine->geometry().bottom() < f.board().statusPanel(1)->parentWidget()->geometry().top());
    const QWidget* info = f.board().findChild<QWidget*>(QStringLiteral("GroupInfo"));
    QVERIFY(!boardLine->geometry().intersects(info->geometry()));
    const QRect scrolled = f.board().findChild<QWidget*>(QStringLiteral("ScrollBox1"))->geometry();
    QVERIFY(scrolled.bottom() < boardLine->geometry().top());
    for (const Dialogs::ShownDialog& shown : Dialogs::takeShown())
        QVERIFY2(shown.kind != Dialogs::Kind::Message, qPrintable(shown.text));

    back.dismiss();
    QVERIFY(TestDatabase::serverCommand(QStringLiteral("resume")));
    f.db().reconnect();
    f.insertClient(QStringLiteral("22222222000122"));
    // The timer's own tick, no key: the board is live again and its line gone.
    QTRY_VERIFY_WITH_TIMEOUT(f.form().boardPage->refreshTimer()->isActive(), 1000);
    f.form().boardPage->refreshTimer()->setInterval(10);
    QTRY_COMPARE_WITH_TIMEOUT(f.board().boardView()->boxCount(), 2, 60000);
    f.waitForRefresh();
    QVERIFY(!boardLine->hasError());
    QVERIFY(!f.board().refreshSchedule().isStale());
    for (const Dialogs::ShownDialog& shown : Dialogs::takeShown())
        QVERIFY2(shown.kind != Dialogs::Kind::Message, qPrintable(shown.text));
    // What was typed is still there, to be stored once the desk is back on the ticket.
    QCOMPARE(requester->text(), QStringLiteral("Maria"));
}

QTEST_MAIN(TestErrorMessages)
#include "TestErrorMessages.moc"
