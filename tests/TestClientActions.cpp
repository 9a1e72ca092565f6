// The board's context menu and the info column's "Gravar" buttons on the real
// main window: every record action writes its statement into the console's
// statement box and runs it there, against the test server.
#include "BoardFixture.h"
#include "BoardPage.h"
#include "CentralData.h"
#include "ClientActions.h"
#include "CommandPath.h"
#include "Connection.h"
#include "Dataset.h"
#include "DetailView.h"
#include "Dialogs.h"
#include "ErrorRecovery.h"
#include "MainWindow.h"
#include "MonitorPage.h"
#include "PageServices.h"
#include "SelectedClient.h"
#include "SessionWorker.h"
#include "Settle.h"
#include "SqlConsolePage.h"
#include "SqlQuote.h"

#include <QAction>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

namespace {
// The plain client. Where an action goes to kTrickyCnpj, this one is the neighbour whose row must
// stay as it was.
const QString kCnpj = QStringLiteral("11.111.111/0001-11");
// Ends a quoted literal if it is not escaped, and escapes the quote after it if
// backslashes are doubled wrongly.
const QString kTrickyCnpj = QStringLiteral("12.345'678\\' or ''='/0001");

// A date as the prompts propose it, in the short format of the default locale, so the expected
// text follows the settings of the machine.
QString dateText(const QDate& date)
{
    return QLocale().toString(date, QLocale::ShortFormat);
}
} // namespace

// Triggers the menu items and buttons and compares what each action leaves behind: the row in
// clientes, the text in the statement box, the statements in the server's log and the dialogs
// shown. Actions finish later than trigger() returns, so the helpers call settled() before they
// look. A check that reads m_f->db() directly relies on one of them having run first. Answers to
// prompts are queued before trigger(), in the order in which the prompts open.
class TestClientActions : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void menuEntries();
    void flagItems_data();
    void flagItems();
    void flagAlreadySetStillConfirms();
    void noClientSelected_data();
    void noClientSelected();
    void clientGone();
    void deliveryItem_data();
    void deliveryItem();
    void technicianKeptBetweenItems();
    void markAll();
    void balanceSheet_data();
    void balanceSheet();
    void contactButtons_data();
    void contactButtons();
    void contactAnotherStationFirst_data();
    void contactAnotherStationFirst();
    void allColumnsOrNone_data();
    void allColumnsOrNone();
    void removeClient();
    void freeItemsDoNothing();
    void commandPathReopensBoard();
    void failureLeavesEverything_data();
    void failureLeavesEverything();
    void hostileValueTouchesOnlyItsRow_data();
    void hostileValueTouchesOnlyItsRow();
    void consoleModeNeverReachesActions();

private:
    // A click on the client's box, and its context menu opened.
    void select(const QString& cnpj)
    {
        // The selected client and the menu's client are kept in two places, and both must name the
        // same cnpj. The name X is only a filler, as the tests tell clients apart by cnpj.
        m_f->form().services()->selectedClient()->select(cnpj, QStringLiteral("X"));
        m_f->form().boardPage->clientActions()->setMenuClient(cnpj, QStringLiteral("X"));
    }
    // A double click on the client's box: the info column shows it.
    void showInPanel(const QString& cnpj)
    {
        // Refreshes first, because a client the test has just inserted has no box until the board
        // reads the table again.
        m_f->refresh();
        const int box = m_f->boxOf(cnpj);
        // A negative index means that no box shows this cnpj, and it must not go on to openBox().
        QVERIFY(box >= 0);
        m_f->board().openBox(box);
        QCOMPARE(m_f->board().detailView()->cnpj(), cnpj);
    }
    // Finds the item by its object name, not by its caption. A name the menu does not have fails
    // with that name as the message, before the null action would be used.
    void trigger(const char* item)
    {
        QAction* action = m_f->form().boardPage->clientActions()->item(QLatin1String(item));
        QVERIFY2(action, item);
        action->trigger();
    }
    // What the program's sessions have still to do, done: the actions' outcomes come back through them.
    void settled() { QVERIFY(settle(m_f->form().data())); }
    // Reads one column of one client once the actions are done. The column name is put into the
    // text because a placeholder cannot stand for an identifier, while the cnpj is bound and needs
    // no quoting. A missing row gives an invalid QVariant, whose isNull() is true. The removal
    // tests ask for cnpj this way to see that the row is gone.
    QVariant column(const QString& cnpj, const QString& name)
    {
        settled();
        QSqlQuery query =
            m_f->db().execBound(QStringLiteral("select %1 from clientes where cnpj = ?").arg(name), {cnpj});
        return query.next() ? query.value(0) : QVariant();
    }
    // The statement box after the actions are done. An action that runs several statements leaves
    // its last one here.
    QString box()
    {
        settled();
        return m_f->form().consolePage->statementBox->toPlainText();
    }
    // As the test server's sessions quote (backslash escapes on).
    static QString quoted(const QString& text) { return SqlQuote::literal(text, false); }
    // The dialogs shown since the last look, the actions' confirmations among them.
    QList<Dialogs::ShownDialog> shownDialogs()
    {
        // A confirmation appears only after the outcome has come back from the session, so the
        // list would be short without this wait.
        settled();
        // Handing the list over also empties it, so a second call returns only what was shown
        // since the first.
        return Dialogs::takeShown();
    }
    // Keeps the messages and drops the prompts, but both are taken off the list. A test that needs
    // the prompts too has to call shownDialogs() instead.
    QStringList messages()
    {
        QStringList texts;
        for (const Dialogs::ShownDialog& shown : shownDialogs()) {
            if (shown.kind == Dialogs::Kind::Message)
                texts << shown.text;
        }
        return texts;
    }
    // The status panel that shows errors, which begin with "Erro: ". It is empty when the action
    // ended without one.
    QString statusError()
    {
        settled();
        return m_f->board().statusPanel(1)->text();
    }
    // The monitor's update and delete statements the server ran since the log started.
    QStringList clientStatements()
    {
        settled();
        QStringList found;
        // Matches the beginning of the text exactly, so the program's reads are left out. A test's
        // own updates would be counted too, so the log has to be started after them.
        for (const QString& statement : m_f->db().loggedStatements()) {
            if (statement.startsWith(QLatin1String("update clientes")) ||
                statement.startsWith(QLatin1String("delete from clientes")))
                found << statement;
        }
        return found;
    }

    // Built anew by init() for each test function and data row and dropped by cleanup(), so rows
    // and window state do not pass between them.
    std::unique_ptr<BoardFixture> m_f;
    QString m_globalMode; // the server's, while a test has changed it
};

// Gives each test three clients: the plain one, the one with the difficult cnpj and a bystander.
// The row counts in the tests start from this number.
void TestClientActions::init()
{
    m_f = std::make_unique<BoardFixture>(QStringLiteral("client_actions"));
    m_f->insertClient(kCnpj, {{"nomefantasia", "Loja Azul"}});
    m_f->insertClient(kTrickyCnpj, {{"nomefantasia", "Loja Aspas"}});
    m_f->insertClient(QStringLiteral("99"), {{"nomefantasia", "Vizinha"}});
    // Drops any dialogs recorded before the test begins, so that the counts in the tests cover
    // only their own.
    Dialogs::takeShown();
}

// QtTest runs this after a failed test too, which is why the server's sql_mode is put back here
// and not in the test. The mode belongs to the whole server and would outlive the fixture. It is
// restored before m_f goes, since m_f holds the connection. The check is isNull() and not
// isEmpty(), because an empty mode is a valid setting.
void TestClientActions::cleanup()
{
    if (m_f && !m_globalMode.isNull())
        m_f->db().execBound(QStringLiteral("set global sql_mode = ?"), {m_globalMode});
    m_globalMode = QString();
    m_f.reset();
}

// Fixes the menu's order, its captions letter for letter and its separators. The numbers in the
// object names do not follow those in the captions: the item triggered for entry 17 has a name
// that begins with N14. The other tests go by the object names.
void TestClientActions::menuEntries()
{
    const QList<QAction*> actions = m_f->board().popupMenu()->actions();
    QStringList captions;
    QStringList names;
    // First the line that names the client, which is no entry.
    QCOMPARE(actions.first()->objectName(), QStringLiteral("MenuClienteTitulo"));
    QCOMPARE(actions.first()->text(), QStringLiteral("Nenhum cliente selecionado."));
    // Skips the title line, which has been checked above and is not an entry.
    for (QAction* action : actions.mid(1)) {
        captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
        if (!action->isSeparator()) {
            names << action->objectName();
            QVERIFY(action->isEnabled());
        }
    }
    const QStringList expected = {
        "-",
        "1 - Mostrar Acessos",
        "2 - Livre",
        "-",
        "3 - Marcar cliente como NÃO EMITENTE DE SPED",
        "4 - Marcar cliente como EMITENDE DE SPED",
        "-",
        "5 - Marcar cliente como NÃO EMISSOR DE NFE",
        "6 - Marcar cliente como EMISSOR DE NFE",
        "-",
        "7 - Marcar cliente como NÃO EMISSOR DE NFCE",
        "8 - Marcar cliente como EMISSOR DE NFCE",
        "-",
        "9 - Marcar cliente como ENVIADO SPED MANUALMENTE",
        "10 - Marcar cliente como ENVIADO XML NFE MANUALMENTE",
        "11 - Marcar cliente como ENVIADO XML NFCE MANUALMENTE",
        "-",
        "12 - Marcar cliente como ENVIADO GERENCIAL NFE MANUALMENTE",
        "13 - Marcar cliente como ENVIADO GERENCIAL NFCE MANUALMENTE",
        "-",
        "14 - Marcar tudo como ENVIADO (NFE+NFCE+SPED+Gerenciais)",
        "15 - Marcar cliente como NÃO EMISSOR DE BALANÇO FISCAL",
        "16 -Marcar cliente como EMISSOR DE BALANÇO FISCAL",
        "17 - Marcar cliente como ENVIADO BALANÇO MANUALMENTE",
        "-",
        "18 - Marcar cliente como \"DESCARREGADO BALANÇO\"",
        "19 - Livre",
        "-",
        "23 - Excluir Cliente da Lista",
    };
    QCOMPARE(captions, expected);
    // Entries 1 to 19 and entry 23 make 20. Separators appear in captions but add no name.
    QCOMPARE(names.size(), 20);
    QCOMPARE(names.first(), QStringLiteral("MostrarAcessos1"));
    QCOMPARE(names.last(), QStringLiteral("MenuItem3"));
}

// The flags say that a client is exempt, so the NÃO items write 1 and their opposites write 0.
// Each row starts from the other value, so an action that does nothing cannot pass.
void TestClientActions::flagItems_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("flag");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    QTest::addColumn<QString>("cnpj");
    QTest::newRow("3 sped exempt") << "MarcarclientecomoNOEMITENTEDESPED1"
                                   << "desobrigado_sped" << 0 << 1 << kCnpj;
    QTest::newRow("4 sped owed") << "MarcarclientecomoEMITENDEDESPED1"
                                 << "desobrigado_sped" << 1 << 0 << kCnpj;
    QTest::newRow("5 no nfe") << "MarcarclientecomoNOEMISSORDENFE1"
                              << "desobrigado_nfe" << 0 << 1 << kCnpj;
    QTest::newRow("6 nfe") << "MarcarclientecomoEMISSORDENFE1"
                           << "desobrigado_nfe" << 1 << 0 << kCnpj;
    QTest::newRow("7 no nfce") << "MarcarclientecomoNOEMISSORDENFCE1"
                               << "desobrigado_nfce" << 0 << 1 << kCnpj;
    QTest::newRow("8 nfce") << "MarcarclientecomoEMISSORDENFCE1"
                            << "desobrigado_nfce" << 1 << 0 << kCnpj;
    QTest::newRow("15 no balance") << "N14MarcarclientecomoNOEMISSORDEBALANOFISCAL1"
                                   << "desobrigado_balanco" << 0 << 1 << kCnpj;
    QTest::newRow("16 balance") << "N15MarcarclientecomoEMISSORDEBALANOFISCAL1"
                                << "desobrigado_balanco" << 1 << 0 << kCnpj;
    // The same item as the "5 no nfe" row with another cnpj, so a failure in this row alone points
    // to the quoting.
    QTest::newRow("quote and backslash in cnpj") << "MarcarclientecomoNOEMISSORDENFE1"
                                                 << "desobrigado_nfe" << 0 << 1 << kTrickyCnpj;
}

void TestClientActions::flagItems()
{
    QFETCH(QString, item);
    QFETCH(QString, flag);
    QFETCH(int, before);
    QFETCH(int, after);
    QFETCH(QString, cnpj);
    // All clients get the starting value. After the action exactly one row may hold the new one,
    // which is what the count of 1 below relies on.
    m_f->db().exec(QStringLiteral("update clientes set %1 = %2").arg(flag).arg(before));
    select(cnpj);
    // Started after the update above. That statement also begins with "update clientes" and would
    // otherwise be counted as the action's.
    m_f->db().startStatementLog();

    trigger(item.toLatin1().constData());

    QCOMPARE(messages(), QStringList{QStringLiteral("PRONTO")});
    QCOMPARE(column(cnpj, flag).toInt(), after);
    // Only the selected client changed.
    QCOMPARE(
        m_f->db().scalar(QStringLiteral("select count(*) from clientes where %1 = %2").arg(flag).arg(after)).toInt(),
        1);
    // The box and the server's log must both hold this text, including the line break before
    // where. The quoted cnpj is joined on after the arg() calls, so a percent sign in it could not
    // be read as a place marker.
    const QString expected =
        QStringLiteral("update clientes set %1 = %2\nwhere cnpj = ").arg(flag).arg(after) + quoted(cnpj);
    QCOMPARE(box(), expected);
    QCOMPARE(clientStatements(), QStringList{expected});
    QVERIFY(statusError().isEmpty());
}

// An update that sets the value already there counts as 0 changed rows in MySQL and MariaDB by
// default, just as one that finds no client does. This test and clientGone() together require the
// two to be told apart: here the user gets PRONTO, there a message that the client was not found.
void TestClientActions::flagAlreadySetStillConfirms()
{
    m_f->db().exec(QStringLiteral("update clientes set desobrigado_sped = 1"));
    select(kCnpj);
    trigger("MarcarclientecomoNOEMITENTEDESPED1");
    QCOMPARE(messages(), QStringList{QStringLiteral("PRONTO")});
    QCOMPARE(column(kCnpj, QStringLiteral("desobrigado_sped")).toInt(), 1);
}

// One item for each kind of action: a flag, a delivery, mark all, a balance sheet date and the
// removal.
void TestClientActions::noClientSelected_data()
{
    QTest::addColumn<QString>("item");
    QTest::newRow("flag") << "MarcarclientecomoNOEMITENTEDESPED1";
    QTest::newRow("delivery") << "MarcarclientecomoENVIADOSPEDMANUALMENTE1";
    QTest::newRow("mark all") << "N14MarcartudocomosemmovimentoNFENFCESPEDGerenciais1";
    QTest::newRow("balance") << "N14MarcarclientecomoENVIADOBALANOMANUALMENTE1";
    QTest::newRow("remove") << "MenuItem3";
}

// No answers are queued, and the only message may be the one about the missing selection. The
// check for a client therefore has to come before any statement is written.
void TestClientActions::noClientSelected()
{
    QFETCH(QString, item);
    // A row with an empty cnpj is exactly what an unchecked statement would change.
    m_f->insertClient(QStringLiteral(""), {{"nomefantasia", "Sem cnpj"}});
    m_f->db().startStatementLog();
    trigger(item.toLatin1().constData());
    QCOMPARE(messages(), QStringList{QStringLiteral("Nenhum cliente selecionado.")});
    QCOMPARE(clientStatements(), QStringList());
    // The three clients of init() and the one with the empty cnpj are all still there.
    QCOMPARE(m_f->db().scalar(QStringLiteral("select count(*) from clientes")).toInt(), 4);
    QCOMPARE(column(QStringLiteral(""), QStringLiteral("desobrigado_sped")).toInt(), 0);
}

// Selects a cnpj that has no row, as happens when a client is removed while its box is still on
// the board. The action has to report it and must not confirm.
void TestClientActions::clientGone()
{
    select(QStringLiteral("00.000.000/0000-00"));
    trigger("MarcarclientecomoNOEMITENTEDESPED1");
    const QStringList shown = messages();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().contains(QStringLiteral("não encontrado")), qPrintable(shown.first()));
    QVERIFY(!shown.contains(QStringLiteral("PRONTO")));
    QCOMPARE(m_f->db().scalar(QStringLiteral("select count(*) from clientes where desobrigado_sped = 1")).toInt(), 0);
}

// dateColumn is the base name of a pair: the action writes a date to that column and a text to the
// one named data_hora_ plus the base name. The rows go through both prompts, each either accepted
// or cancelled.
void TestClientActions::deliveryItem_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("dateColumn");
    QTest::addColumn<bool>("dateAccepted");
    QTest::addColumn<QString>("typedDate");
    QTest::addColumn<bool>("nameAccepted");
    QTest::addColumn<QString>("typedName");
    QTest::addColumn<QString>("expectedText"); // empty: a prompt was cancelled, nothing is written
    QTest::newRow("9 sped") << "MarcarclientecomoENVIADOSPEDMANUALMENTE1"
                            << "data da entrega SPED"
                            << "ult_sped" << true << "05/02/2020" << true << "Vuv"
                            << "Manual Vuv - 05/02/2020";
    // Both answers are queued, but the cancelled date ends the action, so the second prompt must
    // not open. The expected count of one dialog checks that.
    QTest::newRow("10 xml nfe, date cancelled") << "MarcarclientecomoENVIADOXMLNFEMANUALMENTE1"
                                                << "data da entrega XML NFE"
                                                << "ult_xml_nfe" << false << "01/01/1999" << true << "Ana" << QString();
    QTest::newRow("11 xml nfce, name cancelled")
        << "MarcarclientecomoENVIADOXMLNFCEMANUALMENTE1"
        << "data da entrega XML NFCE"
        << "ult_xml_nfce" << true << "ontem" << false << "Ignorado" << QString();
    QTest::newRow("12 gerencial nfe, quote and backslash typed")
        << "MarcarclientecomoENVIADOGERENCIALNFEMANUALMENTE1"
        << "data da entrega GERENCIAL NFE"
        << "ult_gerencial_nfe" << true << "1'2\\" << true << "D'Ávila \\"
        << "Manual D'Ávila \\ - 1'2\\";
    QTest::newRow("13 gerencial nfce") << "MarcarclientecomoENVIADOGERENCIALNFCEMANUALMENTE1"
                                       << "data da entrega GERENCIAL NFCE"
                                       << "ult_gerencial_nfce" << true << "29/02/2024" << true << "Bia"
                                       << "Manual Bia - 29/02/2024";
}

void TestClientActions::deliveryItem()
{
    QFETCH(QString, item);
    QFETCH(QString, prompt);
    QFETCH(QString, dateColumn);
    QFETCH(bool, dateAccepted);
    QFETCH(QString, typedDate);
    QFETCH(bool, nameAccepted);
    QFETCH(QString, typedName);
    QFETCH(QString, expectedText);
    // This date, and not the typed one, ends up in the date column. In the first row 05/02/2020 is
    // typed and 2020-01-31 is stored.
    m_f->form().monitorPage->movementReferenceEdit->setDate(QDate(2020, 1, 31));
    select(kTrickyCnpj);
    // The neighbour's value before the action, which has to be the same afterwards.
    const QVariant otherClient = column(kCnpj, dateColumn);
    m_f->db().startStatementLog();
    // The date prompt opens first and the name prompt second, so the answers are queued in that
    // order.
    Dialogs::queueAnswer(dateAccepted, typedDate);
    Dialogs::queueAnswer(nameAccepted, typedName);

    trigger(item.toLatin1().constData());

    const QList<Dialogs::ShownDialog> shown = shownDialogs();
    if (expectedText.isEmpty()) {
        // Cancel ends the action at its prompt: no statement, no "PRONTO".
        QCOMPARE(shown.size(), dateAccepted ? 2 : 1);
        QCOMPARE(shown.last().kind, Dialogs::Kind::Input);
        QCOMPARE(clientStatements(), QStringList());
        // The two clients were inserted without a value for this column, so they still agree as
        // long as the action has written nothing.
        QCOMPARE(column(kTrickyCnpj, dateColumn), column(kCnpj, dateColumn));
        // A name typed into a prompt that was cancelled, or never reached, is not remembered as
        // the technician.
        QCOMPARE(m_f->form().boardPage->clientActions()->technician(), QString());
        return;
    }
    QCOMPARE(shown.size(), 3);
    QCOMPARE(shown.at(0).kind, Dialogs::Kind::Input);
    QCOMPARE(shown.at(0).caption, QStringLiteral("Digite a data"));
    QCOMPARE(shown.at(0).text, prompt);
    QCOMPARE(shown.at(0).preset, dateText(QDate::currentDate()));
    QCOMPARE(shown.at(1).caption, QStringLiteral("Digite o nome do técnico"));
    QCOMPARE(shown.at(1).text, QStringLiteral("Digite o nome do Técnico"));
    // No name has been confirmed in this window yet, so the prompt proposes none.
    QCOMPARE(shown.at(1).preset, QString());
    QCOMPARE(shown.at(2).text, QStringLiteral("PRONTO"));

    QCOMPARE(column(kTrickyCnpj, dateColumn).toDate(), QDate(2020, 1, 31));
    QCOMPARE(column(kTrickyCnpj, QStringLiteral("data_hora_") + dateColumn).toString(), expectedText);
    QCOMPARE(column(kCnpj, dateColumn), otherClient);
    const QString where = QStringLiteral("\nwhere cnpj = ") + quoted(kTrickyCnpj);
    // The date is written first and the text second, each with its own where clause. Both pass
    // through the statement box, so the box ends up with the second.
    const QStringList expected = {
        QStringLiteral("update clientes set %1 = '2020/01/31'").arg(dateColumn) + where,
        QStringLiteral("update clientes set data_hora_%1 = ").arg(dateColumn) + quoted(expectedText) + where,
    };
    QCOMPARE(clientStatements(), expected);
    QCOMPARE(box(), expected.last());
}

// Uses two different items, so it shows that the technician's name is shared by the delivery items
// and not kept for each one.
void TestClientActions::technicianKeptBetweenItems()
{
    select(kCnpj);
    Dialogs::queueAnswer(true, QStringLiteral("01/03/2024"));
    Dialogs::queueAnswer(true, QStringLiteral("Carla"));
    trigger("MarcarclientecomoENVIADOXMLNFEMANUALMENTE1");
    // Waits for the first item to finish and takes its dialogs off the list. Without this,
    // shown.at(1) below would be the first item's name prompt, which proposes nothing.
    shownDialogs();
    // The name proposed again, confirmed as it stands.
    Dialogs::queueAnswer(true, QStringLiteral("02/03/2024"));
    Dialogs::queueAnswer(true, QStringLiteral("Carla"));
    trigger("MarcarclientecomoENVIADOGERENCIALNFEMANUALMENTE1");
    const QList<Dialogs::ShownDialog> shown = shownDialogs();
    QCOMPARE(shown.at(1).preset, QStringLiteral("Carla"));
    QCOMPARE(column(kCnpj, QStringLiteral("data_hora_ult_gerencial_nfe")).toString(),
             QStringLiteral("Manual Carla - 02/03/2024"));
    QCOMPARE(m_f->form().boardPage->clientActions()->technician(), QStringLiteral("Carla"));
}

void TestClientActions::markAll()
{
    // Makes all clients exempt from NFE, so that the checks below can show that mark all writes
    // the NFE columns all the same.
    m_f->db().exec(QStringLiteral("update clientes set desobrigado_nfe = 1"));
    select(kCnpj);
    m_f->db().startStatementLog();
    Dialogs::queueAnswer(true, QStringLiteral("10/03/2024"));
    Dialogs::queueAnswer(true, QStringLiteral("Vuv"));
    trigger("N14MarcartudocomosemmovimentoNFENFCESPEDGerenciais1");

    const QList<Dialogs::ShownDialog> shown = shownDialogs();
    QCOMPARE(shown.size(), 3);
    QCOMPARE(shown.at(0).text, QStringLiteral("data da entrega"));
    // This item says "Pronto", where the single delivery items say "PRONTO".
    QCOMPARE(shown.at(2).text, QStringLiteral("Pronto"));
    const QString where = QStringLiteral("\nwhere cnpj = ") + quoted(kCnpj);
    const QString entry = quoted(QStringLiteral("Manual Vuv - 10/03/2024"));
    QStringList expected;
    // Five columns with a date and a text each make ten statements. The whole list is compared, so
    // the columns have to stand in the order in which the action writes them.
    for (const char* c : {"ult_sped", "ult_xml_nfe", "ult_xml_nfce", "ult_gerencial_nfe", "ult_gerencial_nfce"}) {
        // The same day as BoardFixture::kMovementReference, which the column is compared with
        // below. If the constant changes, this text has to change with it.
        expected << QStringLiteral("update clientes set %1 = '2024/02/29'").arg(QLatin1String(c)) + where;
        expected << QStringLiteral("update clientes set data_hora_%1 = ").arg(QLatin1String(c)) + entry + where;
        // Written whatever the exemption flags say.
        QCOMPARE(column(kCnpj, QLatin1String(c)).toDate(), BoardFixture::kMovementReference);
        QCOMPARE(column(kCnpj, QStringLiteral("data_hora_") + QLatin1String(c)).toString(),
                 QStringLiteral("Manual Vuv - 10/03/2024"));
    }
    QCOMPARE(clientStatements(), expected);
    QCOMPARE(box(), expected.last());
}

// Unlike the delivery items, these two store the typed date itself, so it has to be a real date.
// Each item has its own column.
void TestClientActions::balanceSheet_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("columnName");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("stored"); // invalid: a conversion error, nothing written
    QTest::newRow("17 typed") << "N14MarcarclientecomoENVIADOBALANOMANUALMENTE1"
                              << "ultimo_balanco" << true << "30/06/2023" << QDate(2023, 6, 30);
    QTest::newRow("17 cancelled writes nothing") << "N14MarcarclientecomoENVIADOBALANOMANUALMENTE1"
                                                 << "ultimo_balanco" << false << "01/01/2000" << QDate();
    // The text has the form of a date, but February has no day 31. It has to be refused in the
    // same way as a word.
    QTest::newRow("17 no such day") << "N14MarcarclientecomoENVIADOBALANOMANUALMENTE1"
                                    << "ultimo_balanco" << true << "31/02/2020" << QDate();
    QTest::newRow("18 typed") << "N18Marcarclientecomo1"
                              << "ultimo_balanco_ok" << true << "31/12/2016" << QDate(2016, 12, 31);
    QTest::newRow("18 a word") << "N18Marcarclientecomo1"
                               << "ultimo_balanco_ok" << true << "ontem" << QDate();
}

void TestClientActions::balanceSheet()
{
    QFETCH(QString, item);
    QFETCH(QString, columnName);
    QFETCH(bool, accepted);
    QFETCH(QString, typed);
    QFETCH(QDate, stored);
    select(kCnpj);
    m_f->db().startStatementLog();
    // The content of the statement box before the action. A refused date must leave it alone.
    const QString before = box();
    const QVariant stored0 = column(kCnpj, columnName);
    Dialogs::queueAnswer(accepted, typed);
    // Counts the errors that pass through the error recovery. A date that cannot be converted is
    // such an error, while a cancelled prompt is not.
    QSignalSpy recovered(ErrorRecovery::instance(), &ErrorRecovery::handled);

    trigger(item.toLatin1().constData());

    const QList<Dialogs::ShownDialog> shown = shownDialogs();
    QCOMPARE(shown.at(0).caption, QStringLiteral("Digite a data do balanço que você apresentou"));
    QCOMPARE(shown.at(0).text, QStringLiteral("Digite"));
    QCOMPARE(shown.at(0).preset, dateText(BoardFixture::kBalanceReference));
    if (!accepted) {
        QCOMPARE(shown.size(), 1);
        QCOMPARE(recovered.count(), 0);
        QCOMPARE(clientStatements(), QStringList());
        QCOMPARE(column(kCnpj, columnName), stored0);
        return;
    }
    if (!stored.isValid()) {
        QCOMPARE(shown.size(), 1);
        QCOMPARE(recovered.count(), 1);
        // The error must repeat what was typed, so the user can see which input was refused.
        QVERIFY2(statusError().startsWith(QLatin1String("Erro: ")) && statusError().contains(typed),
                 qPrintable(statusError()));
        QCOMPARE(clientStatements(), QStringList());
        QCOMPARE(column(kCnpj, columnName), stored0);
        QCOMPARE(box(), before);
        return;
    }
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.at(1).text, QStringLiteral("PRONTO"));
    QCOMPARE(column(kCnpj, columnName).toDate(), stored);
    // The date is rewritten for the server: 30/06/2023 as typed becomes '2023/06/30' in the
    // statement.
    const QString expected = QStringLiteral("update clientes set %1 = '%2'\nwhere cnpj = ")
                                 .arg(columnName, stored.toString(QStringLiteral("yyyy/MM/dd"))) +
                             quoted(kCnpj);
    QCOMPARE(clientStatements(), QStringList{expected});
}

void TestClientActions::contactButtons_data()
{
    QTest::addColumn<bool>("email");
    QTest::addColumn<QString>("text");
    QTest::newRow("e-mail with a quote") << true << "o'brien@contab.com.br";
    // The blanks at both ends have to be stored as typed, so the value must not be trimmed on the
    // way.
    QTest::newRow("e-mail with a backslash and blanks") << true << " a\\b@c.com ";
    // An empty field is a value to be saved and not a reason to skip the write.
    QTest::newRow("empty phone") << false << "";
    QTest::newRow("phone") << false << "(11) 5555-0101";
}

void TestClientActions::contactButtons()
{
    QFETCH(bool, email);
    QFETCH(QString, text);
    DetailView* detail = m_f->board().detailView();
    // Gives both columns a known value before the panel is filled. The button compares the column
    // with what the panel showed, so the expected where clause contains 'antes'.
    m_f->db().exec(QStringLiteral("update clientes set telefone = 'antes', email_contador = 'antes'"));
    showInPanel(kTrickyCnpj);
    QLineEdit* edit = email ? detail->accountantEmailEdit() : detail->phoneEdit();
    edit->setText(text);

    auto* button = detail->findChild<QPushButton*>(email ? QStringLiteral("BtnGravarEmailContador")
                                                         : QStringLiteral("BtnGravarTelefoneCliente"));
    QVERIFY(button);
    button->click();

    QCOMPARE(messages(), QStringList{QStringLiteral("PRONTO")});
    QCOMPARE(button->text(), QStringLiteral("Gravar"));
    const QString name = email ? QStringLiteral("email_contador") : QStringLiteral("telefone");
    QCOMPARE(column(kTrickyCnpj, name).toString(), text);
    // The neighbour had the same old value, so a statement that went only by the old value would
    // have changed it too.
    QCOMPARE(column(kCnpj, name).toString(), QStringLiteral("antes"));
    // Written only where the column still holds what the panel showed.
    QCOMPARE(box(), QStringLiteral("update clientes set %1 = ").arg(name) + quoted(text) +
                        QStringLiteral("\nwhere cnpj = ") + quoted(kTrickyCnpj) +
                        QStringLiteral("\nand %1 <=> 'antes' collate utf8mb4_nopad_bin").arg(name));
}

// Each row says whether the panel was filled, what another station writes after that, and whether
// the save may still go through. Only a change to the edited column itself stands in its way.
void TestClientActions::contactAnotherStationFirst_data()
{
    QTest::addColumn<bool>("email");
    QTest::addColumn<bool>("filled");   // the detail view was filled from the client's row
    QTest::addColumn<QString>("other"); // what another station runs afterwards
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("stored");
    // The same six cases run for both contact fields, so the two buttons have to follow the same
    // rule.
    for (bool email : {true, false}) {
        const char* name = email ? "e-mail" : "phone";
        const QString column = email ? QStringLiteral("email_contador") : QStringLiteral("telefone");
        const QString sameColumn = QStringLiteral("update clientes set %1 = 'da outra'").arg(column);
        QTest::addRow("%s: nobody else", name) << email << true << ""
                                               << "novo" << true;
        QTest::addRow("%s: same column", name) << email << true << sameColumn << "novo" << false;
        // Only the case differs, antes against ANTES. A collation that ignores case would take
        // them as equal and the other station's change would be overwritten. The binary collation
        // in the where clause keeps them apart.
        QTest::addRow("%s: case changed by the other", name)
            << email << true << QStringLiteral("update clientes set %1 = upper(%1)").arg(column) << "novo" << false;
        QTest::addRow("%s: different column", name) << email << true << "update clientes set cidade = 'Outra'"
                                                    << "novo" << true;
        // The typed text is the one the panel showed, but the column now holds "da outra". The
        // save must be refused like any other and not be passed over as unchanged.
        QTest::addRow("%s: set back to the stale value", name) << email << true << sameColumn << "antes" << false;
        QTest::addRow("%s: no client in the panel", name) << email << false << sameColumn << "novo" << false;
    }
}

void TestClientActions::contactAnotherStationFirst()
{
    QFETCH(bool, email);
    QFETCH(bool, filled);
    QFETCH(QString, other);
    QFETCH(QString, typed);
    QFETCH(bool, stored);
    const QString name = email ? QStringLiteral("email_contador") : QStringLiteral("telefone");
    m_f->db().exec(QStringLiteral("update clientes set telefone = 'antes', email_contador = 'antes'"));
    DetailView* detail = m_f->board().detailView();
    // The client is clicked in all rows, but its panel is opened only where filled is true. A
    // click alone must not be enough for the button to write.
    select(kTrickyCnpj);
    if (filled)
        showInPanel(kTrickyCnpj);
    QLineEdit* edit = email ? detail->accountantEmailEdit() : detail->phoneEdit();
    if (filled)
        QCOMPARE(edit->text(), QStringLiteral("antes"));
    edit->setText(typed);
    // Runs after the panel was filled and only on this client, so the panel now shows an old
    // value.
    if (!other.isEmpty())
        m_f->db().exec(other + QStringLiteral(" where cnpj = ") + quoted(kTrickyCnpj));
    // What the column holds just before the save. If the save is refused, this value must still be
    // there and must also appear in the message.
    const QString theirs = column(kTrickyCnpj, name).toString();
    auto* button = detail->findChild<QPushButton*>(email ? QStringLiteral("BtnGravarEmailContador")
                                                         : QStringLiteral("BtnGravarTelefoneCliente"));
    button->click();

    const QStringList shown = messages();
    QCOMPARE(shown.size(), 1);
    if (!filled) {
        // Only a client the panel shows is written, never the one last clicked.
        QVERIFY2(shown.first().startsWith(QStringLiteral("Nenhum cliente no painel")), qPrintable(shown.first()));
        QCOMPARE(column(kTrickyCnpj, name).toString(), theirs);
        return;
    }
    if (stored) {
        QCOMPARE(shown.first(), QStringLiteral("PRONTO"));
        QCOMPARE(column(kTrickyCnpj, name).toString(), typed);
        // The other station's change to another column has to survive, so the save may write only
        // its own column.
        if (other.contains(QLatin1String("cidade")))
            QCOMPARE(column(kTrickyCnpj, QStringLiteral("cidade")).toString(), QStringLiteral("Outra"));
        return;
    }
    // Nothing written; the client and the other station are named, with its value.
    QVERIFY2(shown.first().startsWith(QStringLiteral("O cliente %1 foi alterado por outra estação").arg(kTrickyCnpj)),
             qPrintable(shown.first()));
    QVERIFY2(shown.first().contains(theirs), qPrintable(shown.first()));
    QCOMPARE(column(kTrickyCnpj, name).toString(), theirs);
    // The typed text stays in the field after a refusal, so the user can press the button again
    // without typing it anew.
    QCOMPARE(edit->text(), typed);
    // The statement box shows the check that kept it.
    QVERIFY2(box().endsWith(QStringLiteral("\nand %1 <=> ").arg(name) + quoted(QStringLiteral("antes")) +
                            QStringLiteral(" collate utf8mb4_nopad_bin")),
             qPrintable(box()));
    // Saved again, now that the other station's value has been shown.
    button->click();
    QCOMPARE(messages(), QStringList{QStringLiteral("PRONTO")});
    QCOMPARE(column(kTrickyCnpj, name).toString(), typed);
}

// Runs each action with a text just under its limit, just over it and far over it. Mark all is
// among them because it writes several statements, and a limit met halfway would leave some
// columns written.
void TestClientActions::allColumnsOrNone_data()
{
    QTest::addColumn<QString>("action"); // a menu item, or "email" / "phone" for the info column's "Gravar"
    QTest::addColumn<int>("nameLength"); // the technician's name; the contact text is as far from its limit
    // "Manual " + name + " - " + "05/02/2020" fills the 60 characters of the text columns at a name of 40.
    for (const char* action : {"MarcarclientecomoENVIADOSPEDMANUALMENTE1",
                               "N14MarcartudocomosemmovimentoNFENFCESPEDGerenciais1", "email", "phone"}) {
        // The fixed parts take 7 + 3 + 10 = 20 characters, so these names give texts of 59, 61 and
        // 120 characters against a limit of 60.
        for (int length : {39, 41, 100})
            QTest::addRow("%s, %d", action, length) << QString::fromLatin1(action) << length;
    }
}

void TestClientActions::allColumnsOrNone()
{
    QFETCH(QString, action);
    QFETCH(int, nameLength);
    // A name of 40 fills the text exactly to its limit, so it would still fit.
    const bool fits = nameLength <= 40;
    select(kCnpj);
    if (action == QLatin1String("email") || action == QLatin1String("phone"))
        showInPanel(kCnpj);
    m_f->form().monitorPage->movementReferenceEdit->setDate(QDate(2020, 1, 31));
    // Joins the columns into one text, so a single comparison covers them all. concat_ws() leaves
    // out null values, where concat() would make the whole result null.
    const QString columns = QStringLiteral("concat_ws('|', ult_sped, data_hora_ult_sped, ult_xml_nfe, "
                                           "data_hora_ult_xml_nfe, ult_gerencial_nfce, data_hora_ult_gerencial_nfce, "
                                           "email_contador, telefone)");
    const QString before = m_f->db().scalar(QStringLiteral("select %1 from clientes").arg(columns)).toString();
    m_f->db().startStatementLog();
    // Letters outside Latin-1 and one outside the 16-bit range count as one character each.
    QString name = QString::fromUtf8("Ação😀");
    // The name already has five characters, four letters and the emoji, so the rest is filled with
    // nameLength - 5 letters. QString keeps the emoji as two units, which is why the length is
    // checked with toUcs4() and not with size().
    name += QString(nameLength - 5, QLatin1Char('x'));
    QCOMPARE(name.toUcs4().size(), nameLength);
    QString written;
    if (action == QLatin1String("email") || action == QLatin1String("phone")) {
        const bool email = action == QLatin1String("email");
        DetailView* detail = m_f->board().detailView();
        // Pads the text so that a name of 40 meets the limit exactly: 40 + 140 = 180 for the
        // e-mail and 40 + 20 = 60 for the phone. A name of 41 gives 181 and 61, one too many.
        written = name + QString((email ? 180 : 60) - 40, QLatin1Char('y'));
        (email ? detail->accountantEmailEdit() : detail->phoneEdit())->setText(written);
        detail
            ->findChild<QPushButton*>(email ? QStringLiteral("BtnGravarEmailContador")
                                            : QStringLiteral("BtnGravarTelefoneCliente"))
            ->click();
    } else {
        Dialogs::queueAnswer(true, QStringLiteral("05/02/2020"));
        Dialogs::queueAnswer(true, name);
        trigger(action.toLatin1().constData());
        written = QStringLiteral("Manual ") + name + QStringLiteral(" - 05/02/2020");
    }
    const QStringList shown = messages();
    QCOMPARE(shown.size(), 1);
    if (fits) {
        // Case is ignored because mark all says "Pronto" and the other actions say "PRONTO".
        QVERIFY2(shown.first().compare(QStringLiteral("PRONTO"), Qt::CaseInsensitive) == 0, qPrintable(shown.first()));
        QVERIFY(m_f->db()
                    .scalar(QStringLiteral("select %1 from clientes where cnpj = ").arg(columns) + quoted(kCnpj))
                    .toString()
                    .contains(written));
        return;
    }
    // Refused before the first statement, saying which column and how long.
    QVERIFY2(shown.first().contains(QStringLiteral("tem %1 caracteres").arg(written.toUcs4().size())) &&
                 shown.first().contains(QStringLiteral("no máximo")) &&
                 shown.first().contains(QLatin1String("Nada foi gravado")),
             qPrintable(shown.first()));
    QCOMPARE(clientStatements(), QStringList());
    QCOMPARE(m_f->db().scalar(QStringLiteral("select %1 from clientes").arg(columns)).toString(), before);
    // A text that is too long is answered with a message. It is not treated as an error, so the
    // status line stays empty.
    QVERIFY(statusError().isEmpty());
}

// A removal that works shows no dialog at all, neither a question before it nor a confirmation
// after it. The user is told only when no row was found.
void TestClientActions::removeClient()
{
    select(kTrickyCnpj);
    trigger("MenuItem3");
    QCOMPARE(messages(), QStringList());
    QCOMPARE(m_f->db().scalar(QStringLiteral("select count(*) from clientes")).toInt(), 2);
    // The cnpj column of an existing row is not null, so a null answer means that the row is gone.
    QVERIFY(column(kTrickyCnpj, QStringLiteral("cnpj")).isNull());
    QCOMPARE(box(), QStringLiteral("delete from clientes\nwhere cnpj = ") + quoted(kTrickyCnpj));
    // The removal does not clear the selection. The second trigger below therefore runs for the
    // same cnpj and finds no row.
    QCOMPARE(m_f->form().services()->selectedClient()->cnpj(), kTrickyCnpj);

    // Again: the client is not there any more, and the user is told.
    trigger("MenuItem3");
    const QStringList shown = messages();
    QCOMPARE(shown.size(), 1);
    QVERIFY(shown.first().contains(QStringLiteral("não encontrado")));
    QCOMPARE(m_f->db().scalar(QStringLiteral("select count(*) from clientes")).toInt(), 2);
}

// A client is selected, so the items cannot be quiet merely for want of one. They show no dialog,
// send no statement and leave the box as it was.
void TestClientActions::freeItemsDoNothing()
{
    select(kCnpj);
    const QString before = box();
    m_f->db().startStatementLog();
    trigger("MostrarNFEs1");
    trigger("N19Marcarclientecomo1");
    QCOMPARE(shownDialogs().size(), 0);
    QCOMPARE(box(), before);
    QCOMPARE(clientStatements(), QStringList());
}

// After an action the open clients dataset is read again, but the boxes are not built anew. A
// dataset that is closed must not be opened by an action.
void TestClientActions::commandPathReopensBoard()
{
    m_f->refresh();
    Dataset* clients = m_f->form().data()->clientsQuery;
    QVERIFY(clients->isOpen());
    QVERIFY(clients->locate(QStringLiteral("cnpj"), kCnpj));
    const int boxes = m_f->boxTexts().size();
    select(kCnpj);
    trigger("MarcarclientecomoNOEMITENTEDESPED1");
    // Read again with fresh data, off the window's thread, while the board
    // itself is not rebuilt.
    settled();
    QVERIFY(clients->isOpen());
    // The dataset has been opened again, so the client's row has to be found once more before its
    // value is read.
    QVERIFY(clients->locate(QStringLiteral("cnpj"), kCnpj));
    QCOMPARE(clients->value(QStringLiteral("desobrigado_sped")).toInt(), 1);
    QCOMPARE(m_f->boxTexts().size(), boxes);

    // With the board never loaded, it stays closed.
    clients->close();
    // Writes the flag back to 0. The last check then proves that the statement ran although the
    // dataset stayed closed.
    trigger("MarcarclientecomoEMITENDEDESPED1");
    settled();
    QVERIFY(!clients->isOpen());
    QCOMPARE(column(kCnpj, QStringLiteral("desobrigado_sped")).toInt(), 0);
}

// The three cases fail at different points: no server answers, the server refuses the login, or
// the server refuses the statement itself.
void TestClientActions::failureLeavesEverything_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("server unreachable") << "server gone";
    QTest::newRow("reconnect fails") << "bad password";
    QTest::newRow("statement rejected") << "rejected";
}

void TestClientActions::failureLeavesEverything()
{
    QFETCH(QString, failure);
    select(kCnpj);
    CommandPath* commands = m_f->form().services()->commands();
    // A known text in the statement box. After the failure the box must hold it again and not the
    // statement that failed.
    commands->setStatement(QStringLiteral("select 'antes'"));
    CentralData* data = m_f->form().data();
    QSignalSpy recovered(ErrorRecovery::instance(), &ErrorRecovery::handled);
    if (failure == QLatin1String("server gone")) {
        // Only the program's settings are changed. The fixture keeps its own connection and can
        // still read the row at the end of the test.
        Connection::Settings settings = data->settings();
        settings.port = 1; // nothing listens there
        data->setSettings(settings);
    } else if (failure == QLatin1String("bad password")) {
        Connection::Settings settings = data->settings();
        settings.password = QStringLiteral("errada");
        data->setSettings(settings);
    } else {
        // With the column renamed, the login works and the update is refused for an unknown
        // column. The row can then no longer be read under the old name, so the last check leaves
        // this case out.
        m_f->db().exec(QStringLiteral("alter table clientes change desobrigado_sped desobrigado_sped_x int"));
    }

    trigger("MarcarclientecomoNOEMITENTEDESPED1");
    QVERIFY(settle(data));

    // One failure has to be reported once, even where both connecting and running the statement
    // could go wrong.
    QCOMPARE(recovered.count(), 1);
    QVERIFY2(statusError().startsWith(QLatin1String("Erro: ")), qPrintable(statusError()));
    QVERIFY(!messages().contains(QStringLiteral("PRONTO")));
    QCOMPARE(box(), QStringLiteral("select 'antes'"));
    if (failure != QLatin1String("rejected"))
        QCOMPARE(column(kCnpj, QStringLiteral("desobrigado_sped")).toInt(), 0);
}

void TestClientActions::hostileValueTouchesOnlyItsRow_data()
{
    QTest::addColumn<bool>("noBackslashEscapes"); // the server's global mode, set while the program runs
    QTest::addColumn<bool>("open");               // the program's session, when the mode changes
    QTest::addColumn<QString>("value");           // the client's cnpj and the phone typed for it
    // Values that change the meaning of a statement if they are quoted for the wrong mode. A lone
    // backslash, for example, has to be doubled while backslash escapes are on, or it would take
    // the closing quote with it. With NO_BACKSLASH_ESCAPES a doubled one would be stored as two.
    const QList<QPair<const char*, QString>> values = {
        {"quote after backslash", QStringLiteral("66.000.000/0001-66\\' or 1=1 -- ")},
        {"statement after quote", QStringLiteral("'; delete from clientes; -- ")},
        {"NUL", QStringLiteral("77") + QChar(0) + QStringLiteral("' or ''='")},
        {"lone backslash", QStringLiteral("\\")},
        {"4-byte characters", QString::fromUtf8("Loja 😀 🍕 \xF0\x9D\x84\x9E")},
    };
    // Five values, two modes and two connection states give 20 rows. The same value serves as the
    // cnpj in the where clause and as the phone being saved.
    for (const auto& [name, value] : values) {
        for (bool nbe : {false, true}) {
            for (bool open : {true, false}) {
                QTest::addRow("%s, %s, connection %s", name, nbe ? "NO_BACKSLASH_ESCAPES" : "backslash escapes",
                              open ? "open" : "closed")
                    << nbe << open << value;
            }
        }
    }
}

void TestClientActions::hostileValueTouchesOnlyItsRow()
{
    QFETCH(bool, noBackslashEscapes);
    QFETCH(bool, open);
    QFETCH(QString, value);
    TestDatabase& db = m_f->db();
    m_f->insertClient(value, {{"nomefantasia", "Hostil"}, {"telefone", "antigo"}});
    // Counted with the new client included. Later checks expect clients - 1 for the others, which
    // is 3 here.
    const int clients = db.scalar(QStringLiteral("select count(*) from clientes")).toInt();
    select(value);
    showInPanel(value);
    SessionWorker* program = m_f->form().data()->programSession;
    // A job that does nothing, run only to have the program's session open before the server's
    // mode is changed.
    program->run(this, SessionWorker::Renew::Keep, [](Connection&, std::atomic<qint64>&) { return std::any(); }, {});
    QVERIFY(settle(m_f->form().data()));
    QVERIFY(program->isOpen());
    // The session starts with backslash escapes on. The cases with an open connection build on
    // this.
    QCOMPARE(program->sessionState().noBackslashEscapes, false);
    // Kept before the change, so that cleanup() can put it back even if a check below fails.
    m_globalMode = db.scalar(QStringLiteral("select @@global.sql_mode")).toString();
    // A global sql_mode applies only to sessions opened after it is set. A session left open keeps
    // backslash escapes, while one that was closed comes back with the new mode. The quoting
    // therefore has to follow the session that runs the statement, not the server's global
    // setting.
    if (noBackslashEscapes)
        db.exec(QStringLiteral("set global sql_mode = concat(@@global.sql_mode, ',NO_BACKSLASH_ESCAPES')"));
    if (!open)
        QVERIFY(closeSession(program));

    // The phone typed for the client, saved with its "Gravar" button.
    m_f->board().detailView()->phoneEdit()->setText(value);
    m_f->board().detailView()->findChild<QPushButton*>(QStringLiteral("BtnGravarTelefoneCliente"))->click();
    QCOMPARE(messages(), QStringList{QStringLiteral("PRONTO")});
    QCOMPARE(column(value, QStringLiteral("telefone")).toString(), value);
    // The other clients have this phone from the fixture. The client under test was inserted with
    // "antigo", so the count is clients - 1 both before and after a save that keeps to its own
    // row.
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from clientes where telefone = '(41) 3333-0000'")).toInt(),
             clients - 1);

    // "23 - Excluir Cliente da Lista" removes that client and no other.
    if (!open)
        QVERIFY(closeSession(program));
    // In the closed cases the session was closed again just above, so the removal also has to open
    // one and quote for the mode it finds there.
    trigger("MenuItem3");
    QCOMPARE(messages(), QStringList());
    QVERIFY(statusError().isEmpty());
    // Exactly one row less. A value that got out of its quotes could have removed more rows, or
    // none.
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from clientes")).toInt(), clients - 1);
    QVERIFY(column(value, QStringLiteral("cnpj")).isNull());
}

void TestClientActions::consoleModeNeverReachesActions()
{
    // What the console sets stays on the console's session: the record action
    // quotes and runs its statement on the program's own.
    const QString cnpj = QStringLiteral("66.000.000/0001-66\\' or 1=1 -- ");
    // Quoted for NO_BACKSLASH_ESCAPES, this cnpj keeps its single backslash and has its quote
    // doubled. On a session with backslash escapes, the second of those quotes would end the
    // literal and or 1=1 would match all rows. A count of clients - 1 therefore shows that the
    // console's mode was not used.
    m_f->insertClient(cnpj, {{"nomefantasia", "Hostil"}});
    const int clients = m_f->db().scalar(QStringLiteral("select count(*) from clientes")).toInt();
    SqlConsolePage* console = m_f->form().consolePage;
    console->statementBox->setPlainText(QStringLiteral("set session sql_mode = 'NO_BACKSLASH_ESCAPES'"));
    console->executeButton->click();
    // The console's statement runs in the background. The action must not start before the mode
    // has been set, or the test would prove nothing.
    QTRY_VERIFY(!m_f->form().services()->commands()->isRunning());
    // Makes sure that the console's statement was accepted, so its session really has the other
    // mode.
    QVERIFY(statusError().isEmpty());
    select(cnpj);
    trigger("MenuItem3");
    QCOMPARE(messages(), QStringList());
    QCOMPARE(m_f->db().scalar(QStringLiteral("select count(*) from clientes")).toInt(), clients - 1);
    QVERIFY(column(cnpj, QStringLiteral("cnpj")).isNull());
}

QTEST_MAIN(TestClientActions)
#include "TestClientActions.moc"
