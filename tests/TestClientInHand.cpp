// The client in hand: the info column shows one client and its buttons act on
// that client, the context menu names the client it acts on and keeps to it,
// Cancel in any prompt writes nothing, and a TV stays on its page while
// someone works on it.
#include "BoardFixture.h"
#include "BoardPage.h"
#include "BoardProfile.h"
#include "BoardView.h"
#include "CentralData.h"
#include "ClientActions.h"
#include "Connection.h"
#include "DetailView.h"
#include "Dialogs.h"
#include "MainWindow.h"
#include "PageServices.h"
#include "SelectedClient.h"
#include "Settle.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidgetAction>
#include <QtTest>

namespace {
// The three numbers are the clients' keys. They share no digit group that could make one contain
// another, so a search for one in a label or a logged statement cannot match a different client.
const QString kBruno = QStringLiteral("11.111.111/0001-11");
const QString kReal = QStringLiteral("22.222.222/0001-22");
const QString kPereira = QStringLiteral("33.333.333/0001-33");

struct Client {
    QString cnpj;
    QVariantMap columns;
};

const QList<Client>& clients()
{
    // Built on the first call and reused by the later ones, since init() inserts the same rows
    // before every test function and data row.
    static const QList<Client> all = {
        {kBruno,
         {{"razaosocial", "BRUNO COMERCIO DE ALIMENTOS LTDA"},
          {"nomefantasia", "Mercado do Bruno"},
          {"cidade", "Curitiba"},
          {"telefone", "(41) 3111-1111"},
          {"email_contador", "contador@bruno.com.br"},
          {"ag_atend_texto", "Cupom não sai"},
          {"data_hora_ult_acesso", "14/03/2024 - 08:15:02"}}},
        {kReal,
         {{"razaosocial", "REAL AUTOPECAS ME"},
          {"nomefantasia", "Auto Peças Real"},
          {"cidade", "Londrina"},
          {"telefone", "(43) 3222-2222"},
          {"email_contador", "fiscal@real.com.br"},
          {"ag_atend_texto", "Backup parado"}}},
        // The last row of the board, where its result set stands after a refresh.
        {kPereira,
         {{"razaosocial", "PANIFICADORA PEREIRA EIRELI"},
          {"nomefantasia", "Padaria Pereira"},
          {"cidade", "Maringá"},
          {"telefone", "(44) 3333-3333"},
          {"email_contador", "pereira@contab.com.br"},
          {"ag_atend_texto", "Sem NFC-e"}}},
    };
    return all;
}
} // namespace

// Qt Test finds the private slots by name: init() and cleanup() surround each test function and
// each of its data rows, and a slot ending in _data supplies the rows for the slot it is named
// after. The helpers below dereference m_f, so they may be called only between init() and
// cleanup().
class TestClientInHand : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { m_f.reset(); }

    void panelHoldsOneClient_data();
    void panelHoldsOneClient();
    void panelKeepsWhatIsTyped();
    void buttonsActOnPanelClient_data();
    void buttonsActOnPanelClient();
    void cancelWritesNothing_data();
    void cancelWritesNothing();
    void menuNamesItsClient();
    void menuKeepsItsClient();
    void pageStaysWhileInUse();

private:
    BoardPage& board() { return m_f->board(); }
    DetailView* detail() { return m_f->board().detailView(); }
    // findChild() returns null when no QLabel carries that object name, and the callers use the
    // result unchecked, so the names passed here must follow the panel's own.
    QLabel* label(const char* name) { return detail()->findChild<QLabel*>(QLatin1String(name)); }
    // What the program's sessions have still to do, done: the buttons' and the
    // menu's statements, and their outcomes, come back through them.
    void settled() { QVERIFY(settle(m_f->form().data())); }
    // Identifiers cannot be bound in SQL, so the column name is put into the text while the key is
    // bound. "(no row)" tells a client that is gone from one whose column is merely empty or NULL,
    // which comes back as an empty string.
    QString storedValue(const QString& cnpj, const QString& column)
    {
        // Lets a save that is still under way reach the database before it is read. A failing
        // QVERIFY inside settled() marks the test as failed but leaves settled() only, so the
        // query below still runs.
        settled();
        QSqlQuery q = m_f->db().execBound(QStringLiteral("select %1 from clientes where cnpj = ?").arg(column), {cnpj});
        return q.next() ? q.value(0).toString() : QStringLiteral("(no row)");
    }
    static void typeInto(QWidget* box, const QString& text)
    {
        // Each character travels as the event's text with no key code, so letters such as the "ç"
        // of "Auto Peças Real" need no key mapping.
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    void click(const QString& cnpj) { board().clickBox(m_f->boxOf(cnpj)); }
    void doubleClick(const QString& cnpj) { board().openBox(m_f->boxOf(cnpj)); }
    // The context menu opened over the client's box, as a right click opens it.
    QMenu* openMenu(const QString& cnpj)
    {
        // The centre of the box is used so that the point surely falls inside it. sendEvent() has
        // the event handled before it returns, so the menu can be asked for straight away.
        BoardView* view = board().boardView();
        const QPoint at = view->item(m_f->boxOf(cnpj)).rect.center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->mapToGlobal(at));
        QApplication::sendEvent(view, &event);
        return board().popupMenu();
    }
    QStringList updates()
    {
        // Waits first, so that a write still on its way is counted as well. The match below is
        // case-sensitive and looks only at the start of a statement, which leaves out the selects
        // that storedValue() sends.
        settled();
        QStringList found;
        for (const QString& statement : m_f->db().loggedStatements()) {
            if (statement.startsWith(QLatin1String("update ")) || statement.startsWith(QLatin1String("insert ")) ||
                statement.startsWith(QLatin1String("delete ")))
                found << statement;
        }
        return found;
    }
    // The dialogs shown since the last look, the actions' answers among them.
    QList<Dialogs::ShownDialog> shownDialogs()
    {
        // Taking the list empties it, so each call reports only what came after the previous one.
        // A test that presses a button twice can therefore check each press by itself.
        settled();
        return Dialogs::takeShown();
    }
    QStringList messages()
    {
        // Dialogs of other kinds are taken from the list too and dropped here: after two answered
        // prompts and a final notice, only the notice is returned.
        QStringList texts;
        for (const Dialogs::ShownDialog& shown : shownDialogs()) {
            if (shown.kind == Dialogs::Kind::Message)
                texts << shown.text;
        }
        return texts;
    }
    // Every line of the panel names this client, with the values the database holds now.
    void verifyPanelShows(const QString& cnpj);
    void verifyPanelEmpty();

    std::unique_ptr<BoardFixture> m_f;
};

void TestClientInHand::init()
{
    // A new fixture for each run keeps the changes made by one data row from reaching the next.
    m_f = std::make_unique<BoardFixture>(QStringLiteral("client_in_hand"));
    for (const Client& client : clients())
        m_f->insertClient(client.cnpj, client.columns);
    QVERIFY(m_f->showBoard());
    m_f->refresh();
    // Throws away whatever was shown while the board started, so that the counts in the tests
    // cover only their own dialogs.
    Dialogs::takeShown();
}

void TestClientInHand::verifyPanelShows(const QString& cnpj)
{
    // The expected texts are read from the database, not from clients(), so after another
    // station's rename or phone change the panel has to show the new value to pass.
    const QString nome = storedValue(cnpj, QStringLiteral("nomefantasia"));
    QCOMPARE(detail()->cnpj(), cnpj);
    QCOMPARE(label("lblClientePainel")->text(), nome + QStringLiteral(" — ") + cnpj);
    QCOMPARE(label("DBText1")->text(), storedValue(cnpj, QStringLiteral("razaosocial")));
    QCOMPARE(label("DBText2")->text(), nome);
    QCOMPARE(label("paneldados")->text(), QStringLiteral("Informações Detalhadas: ") + cnpj);
    QCOMPARE(label("lbltelefone")->text(),
             QStringLiteral("Telefone Comercial: ") + storedValue(cnpj, QStringLiteral("telefone")));
    QCOMPARE(label("lblcidade")->text(), QStringLiteral("Cidade: ") + storedValue(cnpj, QStringLiteral("cidade")) +
                                             QStringLiteral(" - ") + storedValue(cnpj, QStringLiteral("estado")));
    QCOMPARE(label("panelultimoacesso")->text(),
             QStringLiteral("Último Acesso ao sistema: ") + storedValue(cnpj, QStringLiteral("data_hora_ult_acesso")));
    // The edit boxes are compared with the database as well, so this check suits only a panel in
    // which nobody has typed.
    QCOMPARE(detail()->phoneEdit()->text(), storedValue(cnpj, QStringLiteral("telefone")));
    QCOMPARE(detail()->accountantEmailEdit()->text(), storedValue(cnpj, QStringLiteral("email_contador")));
    QCOMPARE(detail()->clientMessage->toPlainText(), storedValue(cnpj, QStringLiteral("ag_atend_texto")));
}

void TestClientInHand::verifyPanelEmpty()
{
    // No client in hand, and no line with a value of the client that left.
    QVERIFY(!detail()->hasClient());
    QCOMPARE(label("lblClientePainel")->text(), QStringLiteral("Cliente fora do quadro"));
    // This line still tells which client left, by number and name. The text is fixed to Bruno, so
    // the check works only for a run that removed him.
    QCOMPARE(label("DBText1")->text(), kBruno + QStringLiteral(" - Mercado do Bruno"));
    QCOMPARE(label("lbltelefone")->text(), QStringLiteral("Telefone"));
    QCOMPARE(label("lblcidade")->text(), QStringLiteral("Cidade / Estado"));
    QCOMPARE(label("panelultimosped")->text(), QStringLiteral("Último SPED"));
    QCOMPARE(label("panelultimoacesso")->text(), QStringLiteral("Ultimo Acesso"));
    QCOMPARE(label("paneldados")->text(), QStringLiteral("Dados"));
    QVERIFY(detail()->phoneEdit()->text().isEmpty());
    QVERIFY(detail()->accountantEmailEdit()->text().isEmpty());
    QVERIFY(detail()->clientMessage->toPlainText().isEmpty());
}

void TestClientInHand::panelHoldsOneClient_data()
{
    // Each step is a verb and, where it needs one, a client's short name, as in "click Real". They
    // run in order, and the panel is checked once, after the last.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("shown"); // the client the panel names; empty: none, and it says so

    QTest::newRow("double click") << QStringList{"dbl Bruno"} << kBruno;
    // A single click moves the selection but not the panel, so Bruno stays although Real was
    // touched last. The rows that follow put a refresh, a menu action and a search to the same
    // test.
    QTest::newRow("double click, then click") << QStringList{"dbl Bruno", "click Real"} << kBruno;
    QTest::newRow("then a refresh") << QStringList{"dbl Bruno", "click Real", "refresh"} << kBruno;
    QTest::newRow("then a menu action on another client") << QStringList{"dbl Bruno", "menu Real", "refresh"} << kBruno;
    QTest::newRow("then a search") << QStringList{"dbl Bruno", "search Real"} << kBruno;
    QTest::newRow("renamed by another station, then a refresh")
        << QStringList{"dbl Bruno", "click Real", "rename Bruno", "refresh"} << kBruno;
    QTest::newRow("phone changed by another station, then a refresh")
        << QStringList{"dbl Bruno", "phone Bruno", "refresh"} << kBruno;
    QTest::newRow("removed by another station, then a refresh")
        << QStringList{"dbl Bruno", "remove Bruno", "refresh"} << QString();
    // Only a second double click hands the panel to another client, and the refresh after it must
    // not bring the first one back.
    QTest::newRow("another double click") << QStringList{"dbl Bruno", "dbl Real", "refresh"} << kReal;
}

void TestClientInHand::panelHoldsOneClient()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, shown);
    const QHash<QString, QString> byName{{"Bruno", kBruno}, {"Real", kReal}, {"Pereira", kPereira}};

    for (const QString& step : steps) {
        const QString verb = step.section(QLatin1Char(' '), 0, 0);
        // "refresh" has no second word, so the lookup gives an empty string, which that branch
        // does not use.
        const QString cnpj = byName.value(step.section(QLatin1Char(' '), 1, 1));
        if (verb == QLatin1String("dbl")) {
            doubleClick(cnpj);
        } else if (verb == QLatin1String("click")) {
            click(cnpj);
        } else if (verb == QLatin1String("refresh")) {
            m_f->refresh();
        } else if (verb == QLatin1String("menu")) {
            openMenu(cnpj);
            // The action is triggered directly while the menu is open over the client, so it runs
            // for Real while the panel holds Bruno.
            m_f->form().boardPage->clientActions()->item(QStringLiteral("MarcarclientecomoNOEMISSORDENFE1"))->trigger();
            board().popupMenu()->close();
        } else if (verb == QLatin1String("search")) {
            board().openSearch();
            typeInto(board().searchBox(), storedValue(cnpj, QStringLiteral("nomefantasia")));
            QTest::keyClick(board().searchBox(), Qt::Key_Return);
            // Proves that the search really moved the selection to the other client. Without this,
            // a search that found nothing would also leave the panel on Bruno and the row would
            // pass for the wrong reason.
            QCOMPARE(board().selectedCnpj(), cnpj);
            board().closeSearch();
        } else if (verb == QLatin1String("rename")) {
            // Written straight to the database through the fixture, past the program's own
            // actions, as another station's change would arrive. The panel is checked after the
            // refresh step that follows.
            m_f->db().execBound(QStringLiteral("update clientes set nomefantasia = 'Super Bruno', razaosocial = "
                                               "'BRUNO & FILHOS LTDA' where cnpj = ?"),
                                {cnpj});
        } else if (verb == QLatin1String("phone")) {
            m_f->db().execBound(QStringLiteral("update clientes set telefone = '(41) 9999-0000' where cnpj = ?"),
                                {cnpj});
        } else if (verb == QLatin1String("remove")) {
            m_f->db().execBound(QStringLiteral("delete from clientes where cnpj = ?"), {cnpj});
        } else {
            // A misspelled verb fails the row instead of being skipped, which would let it pass
            // with a step missing.
            QFAIL(qPrintable(step));
        }
    }
    if (shown.isEmpty()) {
        verifyPanelEmpty();
    } else {
        verifyPanelShows(shown);
    }
}

void TestClientInHand::panelKeepsWhatIsTyped()
{
    // A refresh renews the panel, but not over what the person is typing;
    // "Gravar" then still sees the other station's change.
    doubleClick(kBruno);
    // Two boxes are edited and the accountant's e-mail is left alone, so a single refresh shows
    // both sides: edited boxes keep their text and the untouched one takes the new value.
    detail()->phoneEdit()->setText(QStringLiteral("(41) 3000-0000"));
    detail()->clientMessage->setPlainText(QStringLiteral("Texto do ticket em andamento"));
    m_f->db().execBound(QStringLiteral("update clientes set telefone = '(41) 9999-0000', email_contador = "
                                       "'novo@bruno.com.br' where cnpj = ?"),
                        {kBruno});
    m_f->refresh();
    QCOMPARE(detail()->phoneEdit()->text(), QStringLiteral("(41) 3000-0000"));
    QCOMPARE(detail()->clientMessage->toPlainText(), QStringLiteral("Texto do ticket em andamento"));
    QCOMPARE(detail()->accountantEmailEdit()->text(), QStringLiteral("novo@bruno.com.br"));
    // The label above the edit box follows the database even while the box holds other text, so
    // the person can see the number that is now stored.
    QCOMPARE(label("lbltelefone")->text(), QStringLiteral("Telefone Comercial: (41) 9999-0000"));

    // The box was loaded with (41) 3111-1111 and the database now holds (41) 9999-0000, so the
    // first press only warns and the stored number stays as the other station left it.
    detail()->findChild<QPushButton*>(QStringLiteral("BtnGravarTelefoneCliente"))->click();
    const QStringList shown = messages();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().contains(QStringLiteral("alterado por outra estação")), qPrintable(shown.first()));
    QCOMPARE(storedValue(kBruno, QStringLiteral("telefone")), QStringLiteral("(41) 9999-0000"));

    // A saved box stands on what it saved: the next refresh leaves it and the next save is no conflict.
    detail()->findChild<QPushButton*>(QStringLiteral("BtnGravarTelefoneCliente"))->click();
    // Pressing again with the same text goes through: the warning has been given, and the second
    // press counts as the decision to overwrite.
    QCOMPARE(messages(), QStringList{QStringLiteral("PRONTO")});
    m_f->refresh();
    QCOMPARE(detail()->phoneEdit()->text(), QStringLiteral("(41) 3000-0000"));
    // One more edit after the save and the refresh. A plain "PRONTO" shows that the comparison now
    // starts from the saved number, not from the one loaded at the double click.
    detail()->phoneEdit()->setText(QStringLiteral("(41) 3000-0001"));
    detail()->findChild<QPushButton*>(QStringLiteral("BtnGravarTelefoneCliente"))->click();
    QCOMPARE(messages(), QStringList{QStringLiteral("PRONTO")});
    QCOMPARE(storedValue(kBruno, QStringLiteral("telefone")), QStringLiteral("(41) 3000-0001"));
}

void TestClientInHand::buttonsActOnPanelClient_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("phone's Gravar") << "BtnGravarTelefoneCliente";
    QTest::newRow("e-mail's Gravar") << "BtnGravarEmailContador";
    QTest::newRow("Criar Ticket de Atendimento") << "BitBtn13";
}

void TestClientInHand::buttonsActOnPanelClient()
{
    QFETCH(QString, button);
    // The panel shows one client, the status line another.
    doubleClick(kBruno);
    click(kReal);
    // Makes sure the selection and the panel really differ; otherwise a button that acted on the
    // selected client would pass unnoticed.
    QVERIFY(board().statusPanel(0)->text().contains(kReal));
    const QString realPhone = storedValue(kReal, QStringLiteral("telefone"));
    const QString realEmail = storedValue(kReal, QStringLiteral("email_contador"));
    // Both boxes are filled whichever button is under test, so each save has a new value to write,
    // and one sent to the wrong client would change Real's stored columns.
    detail()->phoneEdit()->setText(QStringLiteral("(41) 3000-1234"));
    detail()->accountantEmailEdit()->setText(QStringLiteral("novo@bruno.com.br"));
    // Started after the setup, just before the press, so that updates() has the button's own
    // writes to look at.
    m_f->db().startStatementLog();

    detail()->findChild<QPushButton*>(button)->click();

    // One message and no more is expected from each of the three buttons. The call also waits for
    // the outcome, so the checks below read the finished state.
    QCOMPARE(messages().size(), 1);
    QCOMPARE(storedValue(kReal, QStringLiteral("telefone")), realPhone);
    QCOMPARE(storedValue(kReal, QStringLiteral("email_contador")), realEmail);
    QVERIFY(m_f->db().scalar(QStringLiteral("select count(*) from tickets where cnpj = '%1'").arg(kReal)).toInt() == 0);
    // Looks beyond the two columns and the ticket count above: any logged write whose text holds
    // Real's number fails the test, whatever table it goes to.
    for (const QString& statement : updates())
        QVERIFY2(!statement.contains(kReal), qPrintable(statement));
    // Bruno must have received the change, or a button that did nothing would pass the checks on
    // Real. For the ticket, name and problem are joined with "|" so that one comparison covers
    // both; the problem is the message text stored for the client.
    if (button == QLatin1String("BtnGravarTelefoneCliente"))
        QCOMPARE(storedValue(kBruno, QStringLiteral("telefone")), QStringLiteral("(41) 3000-1234"));
    else if (button == QLatin1String("BtnGravarEmailContador"))
        QCOMPARE(storedValue(kBruno, QStringLiteral("email_contador")), QStringLiteral("novo@bruno.com.br"));
    else
        QCOMPARE(m_f->db()
                     .scalar(QStringLiteral("select concat(nome_empresa, '|', problema) from tickets where cnpj = '%1'")
                                 .arg(kBruno))
                     .toString(),
                 QStringLiteral("Mercado do Bruno|Cupom não sai"));
}

void TestClientInHand::cancelWritesNothing_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("prompts");
    QTest::addColumn<int>("cancelAt"); // the prompt answered with Cancel

    const char* twoPrompts[] = {
        "MarcarclientecomoENVIADOSPEDMANUALMENTE1",          "MarcarclientecomoENVIADOXMLNFEMANUALMENTE1",
        "MarcarclientecomoENVIADOXMLNFCEMANUALMENTE1",       "MarcarclientecomoENVIADOGERENCIALNFEMANUALMENTE1",
        "MarcarclientecomoENVIADOGERENCIALNFCEMANUALMENTE1", "N14MarcartudocomosemmovimentoNFENFCESPEDGerenciais1"};
    // Every item here asks for a date and then a technician, so it gets one row for a Cancel at
    // each prompt: cancelAt 0 stops at the date, 1 at the technician.
    for (const char* item : twoPrompts) {
        QTest::addRow("%s, date", item) << item << 2 << 0;
        QTest::addRow("%s, technician", item) << item << 2 << 1;
    }
    // These two items ask for one thing only, so there is a single place to cancel.
    QTest::newRow("balance sent") << "N14MarcarclientecomoENVIADOBALANOMANUALMENTE1" << 1 << 0;
    QTest::newRow("balance unloaded") << "N18Marcarclientecomo1" << 1 << 0;
}

void TestClientInHand::cancelWritesNothing()
{
    QFETCH(QString, item);
    QFETCH(int, prompts);
    QFETCH(int, cancelAt);
    // Opening the menu sets the client for the action, and closing it does not take that client
    // away: the item triggered further down still runs its prompts.
    openMenu(kBruno);
    board().popupMenu()->close();
    const QString before = storedValue(kBruno, QStringLiteral("data_hora_ult_sped"));
    m_f->db().startStatementLog();
    // Answers are used in the order they are queued. With two prompts and cancelAt 1 they are an
    // accepted "05/02/2020" and a refused "Vuv". The refused answer carries text too, so code that
    // read the text without looking at the refusal would be caught.
    for (int i = 0; i < prompts; ++i)
        Dialogs::queueAnswer(i != cancelAt, i == 0 ? QStringLiteral("05/02/2020") : QStringLiteral("Vuv"));

    m_f->form().boardPage->clientActions()->item(item)->trigger();

    const QList<Dialogs::ShownDialog> shown = shownDialogs();
    // The prompts must stop at the Cancel: one dialog for cancelAt 0, two for cancelAt 1. As all
    // of them must be of the input kind, a "PRONTO" after a Cancel fails as well.
    QCOMPARE(shown.size(), cancelAt + 1);
    for (const Dialogs::ShownDialog& dialog : shown)
        QCOMPARE(int(dialog.kind), int(Dialogs::Kind::Input));
    QCOMPARE(updates(), QStringList());
    QCOMPARE(storedValue(kBruno, QStringLiteral("data_hora_ult_sped")), before);
    // Nothing is written by a later run either: the name typed before the Cancel is not kept.
    QCOMPARE(m_f->form().boardPage->clientActions()->technician(), QString());
}

void TestClientInHand::menuNamesItsClient()
{
    QMenu* menu = openMenu(kReal);
    QVERIFY(menu->isVisible());
    QAction* first = menu->actions().constFirst();
    // The heading is a line, not an entry: no handler, no object name of an item.
    QVERIFY(qobject_cast<QWidgetAction*>(first));
    auto* heading = qobject_cast<QLabel*>(qobject_cast<QWidgetAction*>(first)->defaultWidget());
    QVERIFY(heading);
    QCOMPARE(heading->text(), QStringLiteral("Auto Peças Real — ") + kReal);
    // With plain text forced, a client's name holding characters such as "<" is shown as it is and
    // not read as markup.
    QCOMPARE(heading->textFormat(), Qt::PlainText);
    QVERIFY(menu->actions().at(1)->isSeparator());
    QCOMPARE(menu->actions().at(2)->text(), QStringLiteral("1 - Mostrar Acessos"));
    menu->close();

    // Another box, another heading.
    menu = openMenu(kPereira);
    // The label found at the first opening is read again on purpose: the menu has to keep this
    // heading and change its text. Building a new label each time would break this check.
    QCOMPARE(heading->text(), QStringLiteral("Padaria Pereira — ") + kPereira);
    menu->close();
}

void TestClientInHand::menuKeepsItsClient()
{
    // Opened over Real; meanwhile another box is clicked, a refresh lands and the
    // search selects a third client: the entry still acts on Real.
    QMenu* menu = openMenu(kReal);
    click(kBruno);
    m_f->refresh();
    board().openSearch();
    typeInto(board().searchBox(), QStringLiteral("Padaria"));
    QTest::keyClick(board().searchBox(), Qt::Key_Return);
    board().closeSearch();
    // Confirms that the selection has moved to a third client, so the entry cannot reach Real by
    // way of the selection.
    QCOMPARE(board().selectedCnpj(), kPereira);
    // Queued in the order in which the item asks, date first and technician second. They come back
    // in the stored text as "Manual Vuv - 05/02/2020".
    Dialogs::queueAnswer(true, QStringLiteral("05/02/2020"));
    Dialogs::queueAnswer(true, QStringLiteral("Vuv"));
    m_f->form().boardPage->clientActions()->item(QStringLiteral("MarcarclientecomoENVIADOSPEDMANUALMENTE1"))->trigger();
    menu->close();
    QCOMPARE(messages(), QStringList{QStringLiteral("PRONTO")});
    QCOMPARE(storedValue(kReal, QStringLiteral("data_hora_ult_sped")), QStringLiteral("Manual Vuv - 05/02/2020"));
    QVERIFY(storedValue(kBruno, QStringLiteral("data_hora_ult_sped")).isEmpty());
    QVERIFY(storedValue(kPereira, QStringLiteral("data_hora_ult_sped")).isEmpty());
}

void TestClientInHand::pageStaysWhileInUse()
{
    // A TV board three screens wide.
    m_f->db().exec(QStringLiteral("insert into clientes (cnpj, razaosocial, nomefantasia, cidade, estado) "
                                  "select lpad(seq, 4, '0'), concat('R', seq), concat('Loja ', lpad(seq, 4, '0')), "
                                  "'Curitiba', 'PR' from seq_1_to_420"));
    // The clock holds a reference to this variable, so assigning to it moves the board's time at
    // once and the test needs no real waiting.
    QDateTime now(BoardFixture::kToday, QTime(9, 0));
    board().setClock([&now] { return now; });
    m_f->form().showNormal();
    m_f->form().resize(1920, 1080);
    // The profile may change only once the resize has been processed, so the check is repeated
    // until it holds or times out.
    QTRY_COMPARE(board().profileIndex(), int(BoardProfile::Tv));
    m_f->refresh();
    // With a single page there would be nowhere to turn, and every "page stays" check below would
    // pass without proving anything.
    QVERIFY(board().paging().pages > 1);
    QCOMPARE(board().paging().current, 0);

    // The mouse moves over the board: the page stays for 30 s.
    BoardView* view = board().boardView();
    QTest::mouseMove(view, QPoint(50, 50));
    QTest::mouseMove(view, QPoint(60, 55));
    // 29 s after the last movement the page is still held. Two seconds more make 31, past the
    // limit, and the same call turns it.
    now = now.addSecs(29);
    board().turnPage();
    QCOMPARE(board().paging().current, 0);
    now = now.addSecs(2);
    board().turnPage();
    QCOMPARE(board().paging().current, 1);

    // A key typed into the info column.
    QTest::keyClick(detail()->phoneEdit(), Qt::Key_A);
    // Counted from the key press, not from the mouse: 10 s later the page is held again, although
    // the mouse's own 30 s are long over.
    now = now.addSecs(10);
    board().turnPage();
    QCOMPARE(board().paging().current, 1);
    // That makes 40 s since the key, so its hold has run out and only the open menu can keep the
    // page in the next check.
    now = now.addSecs(30);

    // While the context menu is open.
    QMenu* menu = openMenu(QStringLiteral("0300"));
    QVERIFY(menu->isVisible());
    board().turnPage();
    QCOMPARE(board().paging().current, 1);
    menu->close();
    QTRY_VERIFY(!menu->isVisible());
    // The clock has not moved since the menu was open, so the turn to the third page shows that
    // the menu alone was holding it and that closing it starts no new wait.
    board().turnPage();
    QCOMPARE(board().paging().current, 2);
}

// Supplies main(), which creates the application object and runs the slots. The .moc include after
// it is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestClientInHand)
#include "TestClientInHand.moc"
