// The support-ticket desk on the real main window: the filter and the list,
// the editor and its two actions, the protection of what was typed, and the
// ticket creation from the board's info column.
#include "BoardFixture.h"
#include "BoardPage.h"
#include "CentralData.h"
#include "CommandPath.h"
#include "Connection.h"
#include "Dataset.h"
#include "DbGrid.h"
#include "DetailView.h"
#include "Dialogs.h"
#include "ErrorLine.h"
#include "ErrorRecovery.h"
#include "MainWindow.h"
#include "PageServices.h"
#include "SelectedClient.h"
#include "SessionWorker.h"
#include "Settle.h"
#include "TicketFilter.h"
#include "TicketListColumns.h"
#include "TicketsPage.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QtTest>
#include <atomic>
#include <memory>
#include <random>
#include <thread>

namespace {
// Client keys are compared as text, punctuation included. The first two belong to clients that
// init() creates, the third to a ticket without a client row.
const QString kAzul = QStringLiteral("11.111.111/0001-11");
const QString kVerde = QStringLiteral("22.222.222/0001-22");
// Holds a quote and a backslash, so filter() can check the escaping: in the expected statement
// both characters come out doubled.
const QString kAspas = QStringLiteral("O'Brien\\ 33");

// A key as the user presses it: to the focused control, where the main
// window's key map sees it first.
void pressKey(QWidget* window, Qt::Key key)
{
    // With no focused control the key goes to the window itself, so a test need not care whether
    // focus has settled anywhere yet.
    QWidget* target = QApplication::focusWidget();
    QTest::keyClick(target ? target : window, key);
}

// Key by key, accented letters included.
void typeKeys(QWidget* widget, const QString& text)
{
    // The text of the event carries the character and the key code stays unknown, which is why
    // letters without a Qt key of their own work too. An empty text sends no event.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Replaces the whole content of an editor through key events, so the widget sees a user's edit
// instead of a setText(). The widget must be a QLineEdit or a QPlainTextEdit, since whatever is
// not the first is taken to be the second.
void typeInto(QWidget* widget, const QString& text)
{
    widget->setFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->selectAll();
        // The first typed character replaces the selection, but an empty text types no character,
        // so the selection has to be deleted explicitly.
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Backspace);
        typeKeys(edit, text);
        return;
    }
    auto* memo = qobject_cast<QPlainTextEdit*>(widget);
    memo->selectAll();
    // The memo is emptied up front for every text, so no separate case is needed for an empty one.
    QTest::keyClick(memo, Qt::Key_Backspace);
    // A Return goes between pieces, not after the last: "Linha 1\nLinha 2" gives two pieces and
    // one Return. An empty text gives one empty piece and types nothing.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(memo, Qt::Key_Return);
        typeKeys(memo, lines.at(i));
    }
}
} // namespace

// Each test works on a fresh main window and database, built by init() and dropped by cleanup().
// The usual course is insertTicket() for the rows, load() to filter and read the list, typeInto()
// or a button for the user's part, then messages() for the dialogs and column() or agAtend() for
// what reached the tables. The program works on other threads, so a result is read after
// settleSessions(), waitForList() or messages(). Checking the table before that would race with
// the store.
class TestTicketsPage : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void pageControls();
    void filter_data();
    void filter();
    void editorShowsCurrentTicket();
    void statusFollowsOnlyOnThePage();
    void saveStoresStatus_data();
    void saveStoresStatus();
    void closeRefusals_data();
    void closeRefusals();
    void closePaths_data();
    void closePaths();
    void noCurrentTicket_data();
    void noCurrentTicket();
    void functionKeysFromAnotherPage();
    void typedTextThatDoesNotFit_data();
    void typedTextThatDoesNotFit();
    void unsavedChangesAreStored_data();
    void unsavedChangesAreStored();
    void otherWorkLeavesEditing_data();
    void otherWorkLeavesEditing();
    void refusedChangesStayTyped();
    void listClosedWhileAwayWithRefusedValue();
    void anotherStationFirst_data();
    void anotherStationFirst();
    void createFromBoard_data();
    void createFromBoard();
    void createFromBoardFailsOnBoardsLine();
    void messageBoxUnticksAutoRefresh();
    void ticketOpenedDuringClose();
    void racingClose();

private:
    TicketsPage* page() { return m_f->form().ticketsPage; }
    // The rows behind the list, with the current ticket as its record number, counted from 0. It
    // shows what the desk has read, while column() shows what the table holds.
    Dataset* tickets() { return m_f->form().data()->ticketsQuery; }
    // A ticket with every column given.
    void insertTicket(int codigo, const QString& cnpj, const QVariant& status, const QVariant& idSuporte = {},
                      const QVariant& obs = {});
    // Reads one column of one ticket straight from the table through the fixture's connection, so
    // it tells stored values from those merely shown in the editor.
    QVariant column(int codigo, const QString& name);
    // The client's ag_atend flag. Closing a ticket clears it when the client has no other ticket
    // with a status different from 3.
    int agAtend(const QString& cnpj);
    // The ticket page in front, the filter set, the list loaded.
    void load(int position, const QString& cnpj = {});
    // Stores, record actions and list reads run on the sessions' threads and
    // report back later: wait as the user does, until every session is idle.
    void settleSessions() { QVERIFY(settle(m_f->form().data())); }
    // The texts of the dialogs shown, once what the last action started has ended.
    QStringList messages();
    // The list is read off the window's thread (after what was typed is stored): wait as the user does.
    void waitForList()
    {
        // The sessions are settled first because a store of typed text can precede the list read.
        // Asking isLoading() straight away could find the read not yet begun.
        settleSessions();
        QTRY_VERIFY_WITH_TIMEOUT(!page()->isLoading(), 20000);
    }
    // The list's column that shows the field.
    static int listColumn(const QString& field);
    // The ticket numbers in row order, so comparing them checks the sorting as well as the filter.
    QList<int> listedCodes();
    // A click on the row; leaving a ticket with unsaved edits stores them
    // first and moves once they are stored, which the click waits for.
    void selectRow(int row);

    // Exists from init() to cleanup(), and page() and tickets() go through it, so neither may be
    // called outside a test.
    std::unique_ptr<BoardFixture> m_f;
};

// Both clients start with ag_atend at 1, so a test can see the flag being cleared for one and left
// alone for the other. The dialogs shown while starting are taken away at the end, so that
// messages() reports just what the test itself caused.
void TestTicketsPage::init()
{
    m_f = std::make_unique<BoardFixture>(QStringLiteral("tickets"));
    m_f->insertClient(kAzul, {{"nomefantasia", "Loja Azul"}, {"ag_atend", 1}});
    m_f->insertClient(kVerde, {{"nomefantasia", "Loja Verde"}, {"ag_atend", 1}});
    QVERIFY(m_f->showBoard());
    Dialogs::takeShown();
}

// Qt Test calls this after a failed test as well, so a failure does not hand its window or rows to
// the next one.
void TestTicketsPage::cleanup()
{
    m_f.reset();
}

// Dates and texts derive from the number, so expected values can be worked out: ticket 1 is dated
// 1 March 2024 plus one day, shown as 02/03/2024, with the problem "Problema 1\nsegunda linha". An
// invalid QVariant is bound as a typed null. The closing date and time are not among the columns,
// so tests that need them set them with an update.
void TestTicketsPage::insertTicket(int codigo, const QString& cnpj, const QVariant& status, const QVariant& idSuporte,
                                   const QVariant& obs)
{
    m_f->db().execBound(
        QStringLiteral(
            "insert into tickets (codigo, cnpj, data, hora, problema, nome_solicitante, tel_solicitante, "
            "email_solicitante, id_suporte, status, nota_atendimento, obs_atendimento, nome_empresa) "
            "values (?, ?, ?, '09:30:00', ?, 'Maria', '(41) 9999-0000', 'maria@loja.com.br', ?, ?, 5, ?, ?)"),
        {codigo, cnpj, QDate(2024, 3, 1).addDays(codigo), QStringLiteral("Problema %1\nsegunda linha").arg(codigo),
         idSuporte.isValid() ? idSuporte : QVariant(QMetaType::fromType<int>()),
         status.isValid() ? status : QVariant(QMetaType::fromType<int>()),
         obs.isValid() ? obs : QVariant(QMetaType::fromType<QString>()), QStringLiteral("Empresa ") + cnpj});
}

QVariant TestTicketsPage::column(int codigo, const QString& name)
{
    // A column name cannot be a bound value, so it is placed in the statement text. Callers pass
    // plain column names.
    return m_f->db().scalar(QStringLiteral("select %1 from tickets where codigo = %2").arg(name).arg(codigo));
}

int TestTicketsPage::agAtend(const QString& cnpj)
{
    QSqlQuery q = m_f->db().execBound(QStringLiteral("select ag_atend from clientes where cnpj = ?"), {cnpj});
    // A missing client gives -99, which matches neither flag value, so it cannot pass for a
    // cleared flag.
    return q.next() ? q.value(0).toInt() : -99;
}

// The page is brought to the front before the list is read, because the status list follows the
// current ticket only while the page is showing. Dialogs from the loading are discarded, so the
// next messages() starts empty.
void TestTicketsPage::load(int position, const QString& cnpj)
{
    m_f->form().pageTabs->setCurrentWidget(page());
    page()->setFilterPosition(position);
    page()->cnpjFilterEdit->setText(cnpj);
    page()->listButton->click();
    waitForList();
    Dialogs::takeShown();
}

// Looks the column up by field name, so the tests do not depend on the order of the columns. A
// field that is not in the list gives -1.
int TestTicketsPage::listColumn(const QString& field)
{
    const QList<TicketListColumns::Column>& columns = TicketListColumns::columns();
    for (int c = 0; c < columns.size(); ++c) {
        if (columns.at(c).field == field)
            return c;
    }
    return -1;
}

QList<int> TestTicketsPage::listedCodes()
{
    QList<int> codes;
    QAbstractItemModel* model = page()->ticketGrid->model();
    const int column = listColumn(QStringLiteral("codigo"));
    for (int row = 0; row < model->rowCount(); ++row)
        codes << model->index(row, column).data().toInt();
    return codes;
}

// Rows count from 0. The click goes to the viewport, where the item view takes its mouse events,
// at the centre of the row's cell. A refused store leaves the current ticket where it was, so
// callers check recNo() instead of assuming the move.
void TestTicketsPage::selectRow(int row)
{
    DbGrid* grid = page()->ticketGrid;
    const QModelIndex index = grid->model()->index(row, listColumn(QStringLiteral("codigo")));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
    settleSessions();
}

// Settles first, because a dialog may come only after a session reports back. Reading also empties
// the record, so two calls in a row give first the dialogs so far and then just the newer ones.
QStringList TestTicketsPage::messages()
{
    settleSessions();
    QStringList texts;
    for (const Dialogs::ShownDialog& shown : Dialogs::takeShown())
        texts << shown.text;
    return texts;
}

// Fixes the captions and list layout that users know. The filter's radio buttons and the editor's
// status list are separate sets of captions, and the same code can read differently in each.
void TestTicketsPage::pageControls()
{
    QCOMPARE(m_f->form().pageTabs->tabText(m_f->form().pageTabs->indexOf(page())),
             QStringLiteral("Tikets de Atendimento [F7]"));
    QStringList radios;
    for (QAbstractButton* button : page()->statusButtons->buttons())
        radios << button->text();
    QCOMPARE(radios, TicketFilter::captions());
    QCOMPARE(page()->filterPosition(), 0);
    QCOMPARE(radios.at(5), QStringLiteral("5 - Em Atendimento - Valmiro"));
    QCOMPARE(radios.at(7), QStringLiteral("7 - Atendido pelo [SISTEMA]"));
    QStringList editor;
    for (int i = 0; i < page()->statusCombo->count(); ++i)
        editor << page()->statusCombo->itemText(i);
    QCOMPARE(editor.size(), 9);
    QCOMPARE(editor.at(5), QStringLiteral("5 - Em Atendimento - Zuleno"));
    QCOMPARE(editor.at(6), QStringLiteral("6 - Em Atendimento - Tarcilo"));
    QCOMPARE(editor.at(7), QStringLiteral("7 - Em Atendimento - Valmiro"));
    // The codes whose caption must be the same in both places. 5 and 7 are left out because the
    // filter and the editor word them differently, and 6 is checked for the editor alone.
    for (int code : {0, 1, 2, 3, 4, 8})
        QCOMPARE(editor.at(code), radios.at(code));
    QCOMPARE(page()->statusCombo->currentIndex(), 0);
    QCOMPARE(page()->attendantLegend->text(),
             QStringLiteral("1 = Quirino, 2 = Oderico, 3 = Livre, 4 = Livre, 5 = Valmiro"));
    QVERIFY(!page()->statusEdit->isVisible());
    QCOMPARE(page()->listButton->text(), QStringLiteral("A&tualizar [F8]"));
    QCOMPARE(page()->saveTicketButton->text(), QStringLiteral("Gravar Ticket [F9]"));
    QCOMPARE(page()->closeTicketButton->text(), QStringLiteral("Finalizar Atendimento [F10]"));

    // One ticket is enough here: the grid needs a row for its cell checks, and position 8 puts no
    // condition on the status. Its date is the one compared at the end.
    insertTicket(1, kAzul, 0);
    load(8);
    QCOMPARE(page()->listColumns->visibleTitles(),
             QStringList({"Ticket", "cnpj", "Nome da Empresa", "Data", "Hora", "Problema Reclamado"}));
    const QHeaderView* header = page()->ticketGrid->horizontalHeader();
    // A time of day shows whole (the columns' widths follow their contents).
    QVERIFY(header->sectionSize(listColumn("hora")) >= page()->ticketGrid->fontMetrics().horizontalAdvance("00:00:00"));
    // No colouring by status.
    const QModelIndex cell = page()->ticketGrid->model()->index(0, 0);
    QVERIFY(!cell.data(Qt::BackgroundRole).isValid());
    QVERIFY(!cell.data(Qt::ForegroundRole).isValid());
    // Dates in the regional short format.
    QCOMPARE(page()->ticketGrid->model()->index(0, listColumn("data")).data().toString(), QStringLiteral("02/03/2024"));
}

// Each row gives a filter setting, the tickets it must list and the exact statement it must build.
// The expected numbers refer to the tickets that filter() inserts, so the two have to change
// together.
void TestTicketsPage::filter_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("cnpj");
    QTest::addColumn<QList<int>>("expected");
    QTest::addColumn<QString>("statement");
    // Tickets: 1 Azul 0, 2 Verde 0, 3 Azul 3, 4 Azul 1, 5 Verde 7, 6 Azul 8, 7 Azul 9, 8 Azul -1,
    // 9 Azul NULL, 10 quoted cnpj 0, 11 digits-only 0, 12 "   " 0, 13 Azul 5, 14 Azul 6, 15 Verde 2, 16 Verde 4
    const QString select = QStringLiteral("select * from tickets\n");
    const QString order = QStringLiteral("order by codigo asc");
    QTest::newRow("0, no cnpj") << 0 << QString() << QList<int>{1, 2, 10, 11, 12}
                                << select + "where status = 0\n" + order;
    QTest::newRow("0, Azul") << 0 << kAzul << QList<int>{1}
                             << select + "where status = 0\nand cnpj = '11.111.111/0001-11'\n" + order;
    // Positions 1 to 7 each run with and without a cnpj. The table is indexed by position, and its
    // entry 0 is an empty filler because position 0 has rows of its own above.
    for (int position = 1; position <= 7; ++position) {
        static const QList<QList<int>> byStatus = {{}, {4}, {15}, {3}, {16}, {13}, {14}, {5}};
        QTest::addRow("%d, no cnpj", position) << position << QString() << byStatus.at(position)
                                               << select + QStringLiteral("where status = %1\n").arg(position) + order;
        QList<int> azul;
        for (int code : byStatus.at(position)) {
            // Tickets 5, 15 and 16 belong to the other client, so they drop out once the cnpj is
            // set. Position 3 keeps {3}, while position 7 goes from {5} to an empty list.
            if (code != 15 && code != 16 && code != 5)
                azul << code;
        }
        QTest::addRow("%d, Azul", position)
            << position << kAzul << azul
            << select + QStringLiteral("where status = %1\nand cnpj = '11.111.111/0001-11'\n").arg(position) + order;
    }
    QTest::newRow("8, no cnpj: every ticket, codes outside 0-7 and none included")
        << 8 << QString() << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16} << select + order;
    // Position 8 adds no status condition, so the client's tickets at 3, 8, 9, -1 and with no
    // status are listed along with the rest.
    QTest::newRow("8, Azul: closed ones too") << 8 << kAzul << QList<int>{1, 3, 4, 6, 7, 8, 9, 13, 14}
                                              << select + "where cnpj = '11.111.111/0001-11'\n" + order;
    // The cnpj is matched as typed: fourteen bare digits find the ticket stored that way and not
    // those of the client stored with punctuation.
    QTest::newRow("digits alone do not find the punctuated cnpj")
        << 8 << QStringLiteral("11111111000111") << QList<int>{11}
        << select + "where cnpj = '11111111000111'\n" + order;
    // The leading space reaches the statement and matches nothing, where a trimmed value would
    // find all of that client's tickets.
    QTest::newRow("not trimmed") << 8 << QStringLiteral(" 11.111.111/0001-11") << QList<int>{}
                                 << select + "where cnpj = ' 11.111.111/0001-11'\n" + order;
    // Three spaces are not an empty filter: the condition is still added and finds ticket 12,
    // whose cnpj is those same spaces.
    QTest::newRow("spaces are a text") << 0 << QStringLiteral("   ") << QList<int>{12}
                                       << select + "where status = 0\nand cnpj = '   '\n" + order;
    QTest::newRow("quote and backslash") << 8 << kAspas << QList<int>{10}
                                         << select + "where cnpj = 'O''Brien\\\\ 33'\n" + order;
    QTest::newRow("no match: empty grid")
        << 3 << kVerde << QList<int>{} << select + "where status = 3\nand cnpj = '22.222.222/0001-22'\n" + order;
}

void TestTicketsPage::filter()
{
    QFETCH(int, position);
    QFETCH(QString, cnpj);
    QFETCH(QList<int>, expected);
    QFETCH(QString, statement);
    // Entry i - 1 becomes ticket i, so the order here defines the numbers used in filter_data().
    // The entry with an empty value becomes a ticket whose status is null.
    const QList<std::pair<QString, QVariant>> rows = {{kAzul, 0},
                                                      {kVerde, 0},
                                                      {kAzul, 3},
                                                      {kAzul, 1},
                                                      {kVerde, 7},
                                                      {kAzul, 8},
                                                      {kAzul, 9},
                                                      {kAzul, -1},
                                                      {kAzul, {}},
                                                      {kAspas, 0},
                                                      {QStringLiteral("11111111000111"), 0},
                                                      {QStringLiteral("   "), 0},
                                                      {kAzul, 5},
                                                      {kAzul, 6},
                                                      {kVerde, 2},
                                                      {kVerde, 4}};
    // Inserted out of order: the list sorts by number.
    for (int i = rows.size(); i >= 1; --i)
        insertTicket(i, rows.at(i - 1).first, rows.at(i - 1).second);

    load(position, cnpj);
    QCOMPARE(listedCodes(), expected);
    // Comparing the text of the statement catches what the rows alone might hide, such as a
    // condition that happens to exclude nothing in this data.
    QCOMPARE(tickets()->sql(), statement);
    QCOMPARE(messages(), QStringList());
    // The filter keeps its settings.
    QCOMPARE(page()->filterPosition(), position);
    QCOMPARE(page()->cnpjFilterEdit->text(), cnpj);
}

// Fills every editor field from one ticket, then moves to one with gaps. The second half shows
// that an empty column clears its field and does not leave the previous ticket's value standing.
void TestTicketsPage::editorShowsCurrentTicket()
{
    insertTicket(1, kAzul, 1, 2, QStringLiteral("Trocado o cabo"));
    // insertTicket() leaves the closing date and time out, so they are set here to give those two
    // fields something to show.
    m_f->db().exec(QStringLiteral("update tickets set data_finalizacao = '2024-03-09', hora_finalizacao = "
                                  "'16:20:00' where codigo = 1"));
    insertTicket(2, kVerde, 7);
    load(8);
    QCOMPARE(page()->companyEdit->text(), QStringLiteral("Empresa ") + kAzul);
    QCOMPARE(page()->cnpjEdit->text(), kAzul);
    QCOMPARE(page()->requestDateEdit->text(), QStringLiteral("02/03/2024"));
    QCOMPARE(page()->requestTimeEdit->text(), QStringLiteral("09:30:00"));
    QCOMPARE(page()->requesterEdit->text(), QStringLiteral("Maria"));
    QCOMPARE(page()->phoneEdit->text(), QStringLiteral("(41) 9999-0000"));
    QCOMPARE(page()->emailEdit->text(), QStringLiteral("maria@loja.com.br"));
    QCOMPARE(page()->problemText->toPlainText(), QStringLiteral("Problema 1\nsegunda linha"));
    QCOMPARE(page()->attendantEdit->text(), QStringLiteral("2"));
    QCOMPARE(page()->opinionText->toPlainText(), QStringLiteral("Trocado o cabo"));
    QCOMPARE(page()->closingDateEdit->text(), QStringLiteral("09/03/2024"));
    QCOMPARE(page()->closingTimeEdit->text(), QStringLiteral("16:20:00"));
    QCOMPARE(page()->ratingEdit->text(), QStringLiteral("5"));
    QCOMPARE(page()->statusEdit->text(), QStringLiteral("1"));
    QCOMPARE(page()->statusCombo->currentIndex(), 1);

    selectRow(1);
    // Record numbers start at 0, so 1 is the second ticket.
    QCOMPARE(tickets()->recNo(), 1);
    QCOMPARE(page()->cnpjEdit->text(), kVerde);
    QCOMPARE(page()->attendantEdit->text(), QString());
    QCOMPARE(page()->closingDateEdit->text(), QString());
    QCOMPARE(page()->statusCombo->currentText(), QStringLiteral("7 - Em Atendimento - Valmiro"));
}

// The status list is both a display and an input: it follows the current ticket, yet holds the
// choice to be saved. This test fixes when it may be overwritten, namely on a move made with the
// page in front and when the ticket has a status.
void TestTicketsPage::statusFollowsOnlyOnThePage()
{
    insertTicket(1, kAzul, 3);
    insertTicket(2, kAzul, {});
    insertTicket(3, kAzul, 8);
    // F8 with the board showing: the list loads, the status list stays.
    m_f->form().pageTabs->setCurrentWidget(&m_f->board());
    page()->setFilterPosition(8);
    // A value that none of the three tickets has, so finding it again after the load proves the
    // load did not set the list.
    page()->statusCombo->setCurrentIndex(6);
    m_f->form().handleFunctionKey(Qt::Key_F8);
    waitForList();
    QCOMPARE(listedCodes(), QList<int>({1, 2, 3}));
    QCOMPARE(page()->statusCombo->currentIndex(), 6);
    // On the page, each move sets it; an empty status leaves it where it was.
    m_f->form().pageTabs->setCurrentWidget(page());
    // Starts with the last row because the first is already current after the load, and clicking
    // that would be no move.
    selectRow(2);
    QCOMPARE(page()->statusCombo->currentIndex(), 8);
    selectRow(1);
    // Still the 8 of the ticket before. Reading the empty status as a number would have given 0
    // instead.
    QCOMPARE(page()->statusCombo->currentIndex(), 8);
    selectRow(0);
    QCOMPARE(page()->statusCombo->currentIndex(), 3);
}

void TestTicketsPage::saveStoresStatus_data()
{
    // One row per editor status, 0 to 8, named by its caption so that a failure shows which one it
    // was.
    QTest::addColumn<int>("status");
    for (int status = 0; status <= 8; ++status)
        QTest::addRow("%s", qPrintable(TicketsPage::editorStatusCaptions().at(status))) << status;
}

void TestTicketsPage::saveStoresStatus()
{
    QFETCH(int, status);
    insertTicket(1, kAzul, 0);
    insertTicket(2, kAzul, 0);
    // Both tickets match position 0. After a save with another status ticket 1 no longer does, yet
    // it must still be listed, and that is how the test sees that saving does not read the list
    // again.
    load(0);
    typeInto(page()->requesterEdit, QStringLiteral("João da Silva"));
    typeInto(page()->opinionText, QStringLiteral("Linha 1\nLinha 2"));
    page()->statusCombo->setCurrentIndex(status);
    page()->saveTicketButton->click();
    QCOMPARE(messages(), QStringList{QStringLiteral("Pronto")});
    QCOMPARE(column(1, "status").toInt(), status);
    QCOMPARE(column(1, "nome_solicitante").toString(), QStringLiteral("João da Silva"));
    QCOMPARE(column(1, "obs_atendimento").toString(), QStringLiteral("Linha 1\nLinha 2"));
    // The save must reach the current ticket alone, so its neighbour keeps status 0.
    QCOMPARE(column(2, "status").toInt(), 0);
    // Saving reloads nothing and leaves the client alone.
    QCOMPARE(listedCodes(), QList<int>({1, 2}));
    QCOMPARE(agAtend(kAzul), 1);
    // The ticket is found under its own status, and under "8 - Todos".
    load(status == 8 ? 0 : status);
    // Position 8 means no status condition, so a ticket at status 8 has no position of its own.
    // For that case position 0 is loaded and the ticket must be missing, while a ticket saved at 5
    // is found at position 5.
    QCOMPARE(listedCodes().contains(1), status != 8);
    load(8);
    QVERIFY(listedCodes().contains(1));
}

// Each row lacks either the support ID or the technical opinion and names the message and the
// control that must receive the focus. The typed rows show that the check looks at the editor and
// not at the stored ticket.
void TestTicketsPage::closeRefusals_data()
{
    QTest::addColumn<QVariant>("idSuporte");
    QTest::addColumn<QVariant>("obs");
    QTest::addColumn<QString>("typedId"); // "-" types nothing
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("no support ID") << QVariant() << QVariant("Feito") << "-"
                                   << "Entre com o seu ID de suporte."
                                   << "DBEdit9";
    // The table holds 2, but the field is emptied before the click, so the close must be refused.
    QTest::newRow("support ID typed away") << QVariant(2) << QVariant("Feito") << ""
                                           << "Entre com o seu ID de suporte."
                                           << "DBEdit9";
    QTest::newRow("no technical opinion") << QVariant(2) << QVariant() << "-"
                                          << "Digite o parecer técnico."
                                          << "DBMemo2";
    // Here the ID is missing in the table and typed as 4, which satisfies the first requirement
    // and leaves the empty opinion as the reason for refusing.
    QTest::newRow("empty technical opinion") << QVariant() << QVariant("") << "4"
                                             << "Digite o parecer técnico."
                                             << "DBMemo2";
}

void TestTicketsPage::closeRefusals()
{
    QFETCH(QVariant, idSuporte);
    QFETCH(QVariant, obs);
    QFETCH(QString, typedId);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    insertTicket(1, kAzul, 1, idSuporte, obs);
    load(8);
    if (typedId != QLatin1String("-"))
        typeInto(page()->attendantEdit, typedId);
    // A refusal is a normal answer to the user, so the error recovery must not see it. The spy
    // starts after the load, so it counts just the close.
    QSignalSpy errors(ErrorRecovery::instance(), &ErrorRecovery::handled);
    page()->closeTicketButton->click();
    QCOMPARE(messages(), QStringList{message});
    QCOMPARE(errors.count(), 0);
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    QCOMPARE(column(1, "status").toInt(), 1);
    QVERIFY(column(1, "data_finalizacao").isNull());
    // A refused close stores nothing, including the ID typed before it: the column is null or
    // holds the old number exactly as inserted.
    QCOMPARE(column(1, "id_suporte").isNull(), !idSuporte.isValid());
    if (idSuporte.isValid())
        QCOMPARE(column(1, "id_suporte").toInt(), idSuporte.toInt());
    QCOMPARE(agAtend(kAzul), 1);
}

// The client's flag may drop to 0 only when all its other tickets are at 3. Any other status keeps
// it at 1, including 7 and 8, which some captions could suggest are finished.
void TestTicketsPage::closePaths_data()
{
    QTest::addColumn<int>("status");        // of the ticket closed
    QTest::addColumn<QList<int>>("others"); // statuses of the client's other tickets
    QTest::addColumn<int>("expectedAgAtend");
    QTest::newRow("only open ticket") << 1 << QList<int>{} << 0;
    QTest::newRow("one of two open") << 0 << QList<int>{0} << 1;
    QTest::newRow("other at 7 counts as open") << 2 << QList<int>{7} << 1;
    QTest::newRow("other at 8 counts as open") << 2 << QList<int>{8} << 1;
    QTest::newRow("other already closed") << 1 << QList<int>{3, 3} << 0;
    // Closing again is allowed for a ticket already at 3, and it renews the closing date and time.
    QTest::newRow("ticket already at 3") << 3 << QList<int>{} << 0;
}

void TestTicketsPage::closePaths()
{
    QFETCH(int, status);
    QFETCH(QList<int>, others);
    QFETCH(int, expectedAgAtend);
    // The support ID is 0 here. Unlike an empty one it counts as given, so the close goes ahead.
    insertTicket(1, kAzul, status, 0, QStringLiteral("Reinstalado o driver"));
    // There is no where clause, and none is needed while ticket 1 is the sole row. The old values
    // let the test see that the close replaces them.
    m_f->db().exec(QStringLiteral("update tickets set data_finalizacao = '2020-01-01', hora_finalizacao = '00:00:01'"));
    // The other tickets are numbered from 10, which leaves ticket 1 first in the sorted list and
    // therefore current after the load.
    int codigo = 10;
    for (int other : others)
        insertTicket(codigo++, kAzul, other);
    insertTicket(99, kVerde, 0); // another client's open ticket does not count
    // A ticket listed at position 1 leaves the list once it is closed, because its status is then
    // 3. The ticket already at 3 is loaded with position 8, which has no status condition, so it
    // stays listed.
    load(status == 3 ? 8 : status, kAzul);
    QCOMPARE(tickets()->text("codigo"), QStringLiteral("1"));
    typeInto(page()->ratingEdit, QStringLiteral("9")); // pending changes are stored with the close
    // Taken before the click and compared with >=, so a run that passes midnight still holds.
    const QDate today = QDate::currentDate();

    page()->closeTicketButton->click();
    waitForList();

    QCOMPARE(messages(), QStringList{QStringLiteral("Pronto")});
    QCOMPARE(column(1, "status").toInt(), 3);
    QCOMPARE(column(1, "nota_atendimento").toInt(), 9);
    QVERIFY(column(1, "data_finalizacao").toDate() >= today);
    QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"))
                .match(column(1, "hora_finalizacao").toString())
                .hasMatch());
    QVERIFY(column(1, "hora_finalizacao").toString() != QStringLiteral("00:00:01"));
    QCOMPARE(agAtend(kAzul), expectedAgAtend);
    QCOMPARE(agAtend(kVerde), 1);
    // Closing one ticket must not touch the status of the client's other tickets.
    for (int c = 10; c < codigo; ++c)
        QCOMPARE(column(c, "status").toInt(), others.at(c - 10));
    // The list is read again with the filter unchanged.
    QCOMPARE(listedCodes().contains(1), status == 3);
    QCOMPARE(page()->cnpjFilterEdit->text(), kAzul);
    // The clearing went through the statement box.
    const QString box = m_f->form().services()->commands()->statement();
    // The statement is the same whether the flag ends at 0 or 1. Its "not exists" part lets the
    // server look for open tickets within the update itself, instead of relying on an earlier
    // count that a new ticket could outdate.
    QVERIFY2(box.startsWith(QStringLiteral("update clientes set ag_atend = 0\nwhere cnpj = '11.111.111/0001-11'\n")),
             qPrintable(box));
    QVERIFY(box.contains(QStringLiteral("not exists")));
}

// Two ways of having no current ticket: a list that was never read and one that was read and came
// back empty. Both actions must answer alike in each.
void TestTicketsPage::noCurrentTicket_data()
{
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<int>("key");
    QTest::newRow("never loaded, F9") << false << int(Qt::Key_F9);
    QTest::newRow("never loaded, F10") << false << int(Qt::Key_F10);
    QTest::newRow("loaded empty, F9") << true << int(Qt::Key_F9);
    QTest::newRow("loaded empty, F10") << true << int(Qt::Key_F10);
}

void TestTicketsPage::noCurrentTicket()
{
    QFETCH(bool, loaded);
    QFETCH(int, key);
    // At status 3 this ticket is not listed at position 0, which makes the loaded list empty while
    // leaving a row that a stray store could damage.
    insertTicket(1, kAzul, 3);
    if (loaded)
        load(0);
    QSignalSpy errors(ErrorRecovery::instance(), &ErrorRecovery::handled);
    m_f->form().handleFunctionKey(key);
    const QStringList shown = messages();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.at(0).startsWith(QStringLiteral("Nenhum ticket selecionado")), qPrintable(shown.at(0)));
    QCOMPARE(errors.count(), 0);
    QCOMPARE(column(1, "status").toInt(), 3);
    QVERIFY(column(1, "data_finalizacao").isNull());
    QCOMPARE(agAtend(kAzul), 1);
    // Without a ticket there is nothing the text could be stored in, so the fields must not accept
    // typing.
    QVERIFY(page()->attendantEdit->isReadOnly());
}

// The desk's keys work on the current ticket even when the board is showing, and they do not
// switch the page. F7 is the one that brings the page to the front.
void TestTicketsPage::functionKeysFromAnotherPage()
{
    // Support ID and opinion are both given, because F10 would otherwise be refused. It is also
    // the client's only ticket, so closing it clears the flag.
    insertTicket(1, kAzul, 0, 1, QStringLiteral("Resolvido"));
    m_f->form().pageTabs->setCurrentWidget(&m_f->board());
    pressKey(&m_f->form(), Qt::Key_F8);
    waitForList();
    QCOMPARE(listedCodes(), QList<int>{1});
    QCOMPARE(m_f->form().pageTabs->currentWidget(), &m_f->board());

    // Set after the load, since with the board in front nothing else moves this list. F9 must
    // store the choice although the page cannot be seen.
    page()->statusCombo->setCurrentIndex(2);
    pressKey(&m_f->form(), Qt::Key_F9);
    QCOMPARE(messages(), QStringList{QStringLiteral("Pronto")});
    QCOMPARE(column(1, "status").toInt(), 2);

    pressKey(&m_f->form(), Qt::Key_F10);
    QCOMPARE(messages(), QStringList{QStringLiteral("Pronto")});
    QCOMPARE(column(1, "status").toInt(), 3);
    QCOMPARE(agAtend(kAzul), 0);
    QCOMPARE(m_f->form().pageTabs->currentWidget(), &m_f->board());

    pressKey(&m_f->form(), Qt::Key_F7);
    QCOMPARE(m_f->form().pageTabs->currentWidget(), page());
}

// Each row types one value its column cannot hold and names a part of the message expected. The
// numbers sit on the limits: 2147483648 is one above the largest 32-bit int and -2147483649 one
// below the smallest, just as 61 and 601 characters are one too many for 60 and 600.
void TestTicketsPage::typedTextThatDoesNotFit_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("messagePart");
    QTest::addColumn<bool>("close"); // F10 instead of F9
    QTest::newRow("letter in the agent ID") << "DBEdit9"
                                            << "1a"
                                            << "id_suporte"
                                            << "não é um número inteiro" << false;
    QTest::newRow("letter in the agent ID, closing") << "DBEdit9"
                                                     << "x"
                                                     << "id_suporte"
                                                     << "não é um número inteiro" << true;
    QTest::newRow("number past int") << "DBEdit9"
                                     << "2147483648"
                                     << "id_suporte"
                                     << "fora da faixa" << false;
    QTest::newRow("number far past int") << "DBEdit11"
                                         << "99999999999999999999999"
                                         << "nota_atendimento"
                                         << "fora da faixa" << false;
    QTest::newRow("negative past int") << "DBEdit11"
                                       << "-2147483649"
                                       << "nota_atendimento"
                                       << "fora da faixa" << true;
    QTest::newRow("name longer than its column") << "DBEdit5" << QString(61, QLatin1Char('n')) << "nome_solicitante"
                                                 << "no máximo 60 caracteres" << false;
    QTest::newRow("opinion longer than its column") << "DBMemo2" << QString(601, QLatin1Char('p')) << "obs_atendimento"
                                                    << "no máximo 600 caracteres" << true;
    QTest::newRow("impossible date") << "DBEdit10"
                                     << "31/02/2024"
                                     << "data_finalizacao"
                                     << "não é uma data válida" << false;
}

// One bad field must hold back the whole save or close. A valid phone number and a new status are
// set alongside it, and neither may reach the table.
void TestTicketsPage::typedTextThatDoesNotFit()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, column);
    QFETCH(QString, messagePart);
    QFETCH(bool, close);
    insertTicket(1, kAzul, 1, 4, QStringLiteral("Ok"));
    load(8);
    // The fetched variable named column hides the method, hence the explicit this here and below.
    const QVariant before = this->column(1, column);
    auto* widget = page()->findChild<QWidget*>(field);
    QVERIFY(widget);
    typeInto(page()->phoneEdit, QStringLiteral("(41) 1234-5678")); // a valid change alongside
    typeInto(widget, text);
    page()->statusCombo->setCurrentIndex(2);
    (close ? page()->closeTicketButton : page()->saveTicketButton)->click();
    const QStringList shown = messages();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.at(0).contains(messagePart), qPrintable(shown.at(0)));
    // The focus goes to the field that was refused, so the user can correct it at once.
    QCOMPARE(QApplication::focusWidget(), widget);
    QCOMPARE(this->column(1, column), before);
    QCOMPARE(this->column(1, "tel_solicitante").toString(), QStringLiteral("(41) 9999-0000"));
    // The status list was set to 2 and the button may have been the closing one, but the ticket
    // keeps its 1.
    QCOMPARE(this->column(1, "status").toInt(), 1);
    QCOMPARE(agAtend(kAzul), 1);
    // The text stays there to be corrected.
    QCOMPARE(qobject_cast<QLineEdit*>(widget) ? qobject_cast<QLineEdit*>(widget)->text()
                                              : qobject_cast<QPlainTextEdit*>(widget)->toPlainText(),
             text);
}

// The ways of leaving a ticket that must store it first: reading the list again, a click on
// another row and an arrow key in the grid.
void TestTicketsPage::unsavedChangesAreStored_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("refresh") << "F8";
    QTest::newRow("moving to another ticket") << "move";
    QTest::newRow("arrow key to the next ticket") << "Down";
}

// What was typed and not yet saved is never dropped in silence: whatever
// leaves the ticket or closes the list stores it first, without its status.
void TestTicketsPage::unsavedChangesAreStored()
{
    QFETCH(QString, how);
    insertTicket(1, kAzul, 1);
    insertTicket(2, kAzul, 2);
    load(8);
    typeInto(page()->requesterEdit, QStringLiteral("Carlos"));
    typeInto(page()->attendantEdit, QStringLiteral("5"));
    // The status list is changed but must not be stored on the way out. A status is written by the
    // save and close actions, so the ticket has to keep its 1.
    page()->statusCombo->setCurrentIndex(4);
    QVERIFY(page()->hasUnsavedChanges());
    if (how == QLatin1String("F8")) {
        m_f->form().handleFunctionKey(Qt::Key_F8);
    } else if (how == QLatin1String("Down")) {
        // The key goes to the grid itself, because the focus is still in the field that was typed
        // into.
        QTest::keyClick(page()->ticketGrid, Qt::Key_Down);
        settleSessions();
        // The key moves the list once the ticket is stored.
        QTRY_COMPARE(tickets()->recNo(), 1);
    } else {
        selectRow(1);
    }
    waitForList();
    QCOMPARE(column(1, "nome_solicitante").toString(), QStringLiteral("Carlos"));
    QCOMPARE(column(1, "id_suporte").toInt(), 5);
    QCOMPARE(column(1, "status").toInt(), 1);
    // The typed name belongs to the ticket it was typed on and must not follow the move to the
    // next one.
    QCOMPARE(column(2, "nome_solicitante").toString(), QStringLiteral("Maria"));
    QVERIFY(!page()->hasUnsavedChanges());
}

void TestTicketsPage::otherWorkLeavesEditing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("board refresh") << "F6";
    QTest::newRow("record action's command") << "command";
}

void TestTicketsPage::otherWorkLeavesEditing()
{
    // The list holds its rows apart from any session: what the board or a
    // record action does on theirs leaves the ticket being typed into as it
    // is, neither stored nor dropped.
    QFETCH(QString, how);
    insertTicket(1, kAzul, 1);
    load(8);
    typeInto(page()->requesterEdit, QStringLiteral("Carlos"));
    if (how == QLatin1String("F6"))
        m_f->form().handleFunctionKey(Qt::Key_F6);
    else
        m_f->form().services()->commands()->run(this,
                                                QStringList{QStringLiteral("update clientes set telefone = '1'")});
    QVERIFY(settle(m_f->form().data()));
    QTRY_VERIFY(!m_f->board().isRefreshing());
    QVERIFY(m_f->board().statusPanel(1)->text().isEmpty());
    QVERIFY(tickets()->isOpen());
    QVERIFY(page()->hasUnsavedChanges());
    QCOMPARE(page()->requesterEdit->text(), QStringLiteral("Carlos"));
    // The table still has the old name while the editor has the new one, so the edit is neither
    // written early nor lost.
    QVERIFY(column(1, "nome_solicitante").toString() != QStringLiteral("Carlos"));
}

void TestTicketsPage::listClosedWhileAwayWithRefusedValue()
{
    // The list closes under the desk (another page's work) with a value typed
    // that the ticket cannot take: said on the ticket page's line, with no
    // window over the page that is shown.
    insertTicket(1, kAzul, 1);
    load(8);
    // A word where the column takes a whole number, so storing it on the way out must fail.
    typeInto(page()->attendantEdit, QStringLiteral("dois"));
    m_f->form().pageTabs->setCurrentWidget(&m_f->board());
    // Closing the dataset directly stands for the other page's work. It makes the desk try to
    // store the typed value, and with the board in front the failure has to go to the error line.
    tickets()->close();
    QCOMPARE(messages(), QStringList());
    QVERIFY(page()->errorLine->hasError());
    QVERIFY2(page()->errorLine->summary().startsWith(QStringLiteral("Alterações do ticket 1 não gravadas: ")),
             qPrintable(page()->errorLine->summary()));
    QVERIFY(column(1, "id_suporte").isNull());
}

// Follows a value that cannot be stored through a refresh, a move and finally its correction. Each
// refused attempt shows one dialog, and since messages() empties the record, the second count is
// not helped by the first.
void TestTicketsPage::refusedChangesStayTyped()
{
    insertTicket(1, kAzul, 1);
    insertTicket(2, kAzul, 2);
    load(8);
    typeInto(page()->attendantEdit, QStringLiteral("dois"));
    // Neither the refresh nor a move drops the text: both are refused.
    page()->listButton->click();
    waitForList();
    QCOMPARE(messages().size(), 1);
    QCOMPARE(tickets()->recNo(), 0);
    QCOMPARE(page()->attendantEdit->text(), QStringLiteral("dois"));
    // The click lands on the second row, but the current ticket must stay the first, because
    // moving on would drop the text.
    selectRow(1);
    QCOMPARE(messages().size(), 1);
    QCOMPARE(tickets()->recNo(), 0);
    QCOMPARE(page()->attendantEdit->text(), QStringLiteral("dois"));
    QVERIFY(column(1, "id_suporte").isNull());
    // Corrected, it is stored on the way to the next ticket.
    typeInto(page()->attendantEdit, QStringLiteral("2"));
    selectRow(1);
    QCOMPARE(tickets()->recNo(), 1);
    QCOMPARE(column(1, "id_suporte").toInt(), 2);
}

// Another station changes the ticket between the desk's read and its store. The action goes
// through when the two changes touch different columns and is refused when both touch the same one
// or the ticket is gone. Except for the two status rows, each case runs for the save and for the
// close.
void TestTicketsPage::anotherStationFirst_data()
{
    QTest::addColumn<QString>("action"); // "F9" or "F10"
    QTest::addColumn<QString>("other");  // what another station runs after the list was read
    QTest::addColumn<QString>("field");  // the editor field typed into ("" types nothing)
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("theirs"); // the column of theirs that must survive, and its value
    QTest::addColumn<QString>("theirValue");
    const QString obs = QStringLiteral("update tickets set obs_atendimento = 'Parecer da outra' where codigo = 1");
    const QString name = QStringLiteral("update tickets set nome_solicitante = 'Outra Pessoa' where codigo = 1");
    const QString status = QStringLiteral("update tickets set status = 2 where codigo = 1");
    for (const char* action : {"F9", "F10"}) {
        QTest::addRow("%s: same column", action) << action << obs << "DBMemo2"
                                                 << "Meu parecer" << false << "obs_atendimento"
                                                 << "Parecer da outra";
        QTest::addRow("%s: different columns", action) << action << name << "DBMemo2"
                                                       << "Meu parecer" << true << "nome_solicitante"
                                                       << "Outra Pessoa";
        // The desk read "Maria" and the other station left "MARIA". A comparison that ignores case
        // would take the column for unchanged and overwrite it, so the check has to be exact.
        QTest::addRow("%s: name only in case", action)
            << action << QStringLiteral("update tickets set nome_solicitante = 'MARIA' where codigo = 1") << "DBEdit5"
            << "Maria Souza" << false << "nome_solicitante"
            << "MARIA";
        // An empty column name marks the removed ticket, and anotherStationFirst() uses it to
        // choose the expected message.
        QTest::addRow("%s: removed", action)
            << action << QStringLiteral("delete from tickets where codigo = 1") << "DBMemo2"
            << "Meu parecer" << false << ""
            << "";
    }
    // The status list left at the status as read, which another station has changed since.
    QTest::newRow("F9: status set back to the stale one") << "F9" << status << ""
                                                          << "" << false << "status"
                                                          << "2";
    // Nothing is typed here, but closing writes the status, and the status is what the other
    // station changed. That alone makes the two collide.
    QTest::newRow("F10: status changed by the other") << "F10" << status << ""
                                                      << "" << false << "status"
                                                      << "2";
}

void TestTicketsPage::anotherStationFirst()
{
    QFETCH(QString, action);
    QFETCH(QString, other);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(bool, stored);
    QFETCH(QString, theirs);
    QFETCH(QString, theirValue);
    insertTicket(1, kAzul, 1, 2, QStringLiteral("Parecer lido"));
    load(8);
    QCOMPARE(tickets()->text("codigo"), QStringLiteral("1"));
    QCOMPARE(page()->statusCombo->currentIndex(), 1);
    // Stays null in the rows that type nothing, and the later checks on the typed text are skipped
    // for them.
    auto* typedInto = field.isEmpty() ? nullptr : page()->findChild<QWidget*>(field);
    if (typedInto)
        typeInto(typedInto, typed);
    auto shownText = [](QWidget* widget) {
        if (auto* edit = qobject_cast<QLineEdit*>(widget))
            return edit->text();
        return qobject_cast<QPlainTextEdit*>(widget)->toPlainText();
    };
    // Another station, on its own connection.
    m_f->db().exec(other);
    // Taken after the other station's change and before the click, so an equal text afterwards
    // proves the desk wrote none of these columns. concat_ws leaves nulls out, so a closing date
    // written by mistake would lengthen the text.
    const QString ticketBefore = m_f->db()
                                     .scalar(QStringLiteral("select concat_ws('|', status, nome_solicitante, "
                                                            "obs_atendimento, data_finalizacao, hora_finalizacao) "
                                                            "from tickets where codigo = 1"))
                                     .toString();

    (action == QLatin1String("F9") ? page()->saveTicketButton : page()->closeTicketButton)->click();
    waitForList();

    const QStringList shown = messages();
    if (stored) {
        QCOMPARE(shown, QStringList{QStringLiteral("Pronto")});
        QVERIFY(!page()->errorLine->hasError());
        QCOMPARE(column(1, "obs_atendimento").toString(), typed);
        // Both changes survive: the desk's opinion was stored without writing back the name it had
        // read earlier.
        QCOMPARE(column(1, theirs).toString(), theirValue);
        return;
    }
    const bool removed = theirs.isEmpty();
    // Nothing written; the ticket and the other station are named on the
    // page's own line, and no window is opened for it.
    QCOMPARE(shown, QStringList());
    QVERIFY(page()->errorLine->hasError());
    const QString said = page()->errorLine->summary();
    QVERIFY2(said.startsWith(removed ? QStringLiteral("O ticket 1 foi excluído por outra estação")
                                     : QStringLiteral("O ticket 1 foi alterado por outra estação")),
             qPrintable(said));
    QVERIFY2(said.contains(QLatin1String("nada foi gravado")), qPrintable(said));
    QCOMPARE(m_f->db()
                 .scalar(QStringLiteral("select concat_ws('|', status, nome_solicitante, obs_atendimento, "
                                        "data_finalizacao, hora_finalizacao) from tickets where codigo = 1"))
                 .toString(),
             ticketBefore);
    QCOMPARE(agAtend(kAzul), 1);
    // With the ticket gone there is no row to compare and nothing that a second press could store.
    if (removed)
        return;
    QCOMPARE(column(1, theirs).toString(), theirValue);
    // The message quotes the other station's value, so the user can decide before pressing again.
    QVERIFY2(said.contains(theirValue), qPrintable(said));
    // The typed text stays in the editor, the status list keeps the desk's choice,
    // and the list's row shows what the other station left.
    if (typedInto)
        QCOMPARE(shownText(typedInto), typed);
    QCOMPARE(page()->statusCombo->currentIndex(), 1);
    // The list's row must take over the other station's value. The second press then compares
    // against that and is no longer refused.
    QCOMPARE(tickets()->value(tickets()->recNo(), tickets()->fieldIndex(theirs)).toString(), theirValue);
    // Pressed again, now over what the desk has been shown.
    (action == QLatin1String("F9") ? page()->saveTicketButton : page()->closeTicketButton)->click();
    waitForList();
    QCOMPARE(messages(), QStringList{QStringLiteral("Pronto")});
    // Stored: the line has nothing more to say.
    QVERIFY(!page()->errorLine->hasError());
    // The second press is a deliberate overwrite: F9 stores the 1 still chosen in the status list,
    // even over the other station's 2, and F10 stores 3.
    QCOMPARE(column(1, "status").toInt(), action == QLatin1String("F9") ? 1 : 3);
    if (typedInto)
        QCOMPARE(column(1, typedInto == page()->requesterEdit ? "nome_solicitante" : "obs_atendimento").toString(),
                 typed);
}

// Covers the numbering from an empty table and after a gap, a text of several lines, an empty text
// and the refusal without a client.
void TestTicketsPage::createFromBoard_data()
{
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("existing"); // largest number already there, 0: none
    QTest::newRow("empty table") << true << QStringLiteral("Sem acesso") << 0;
    QTest::newRow("after 41") << true << QStringLiteral("Linha 1\nLinha 2\n\nLinha 4") << 41;
    QTest::newRow("no client selected: refused") << false << QStringLiteral("x") << 5;
    QTest::newRow("empty text") << true << QString() << 0;
}

void TestTicketsPage::createFromBoard()
{
    QFETCH(bool, selected);
    QFETCH(QString, text);
    QFETCH(int, existing);
    // Ticket 3 comes along to leave a gap. The new number must be one above the largest, so 42
    // after 41, and neither the first free number nor the row count plus one.
    if (existing > 0) {
        insertTicket(3, kVerde, 3);
        insertTicket(existing, kVerde, 3);
    }
    m_f->refresh();
    Dialogs::takeShown();
    // The info column shows the client (a double click on its box).
    if (selected)
        m_f->board().openBox(m_f->boxOf(kAzul));
    DetailView* detail = m_f->board().detailView();
    detail->clientMessage->setPlainText(text);
    auto* create = detail->findChild<QPushButton*>(QStringLiteral("BitBtn13"));
    QVERIFY(create);
    QCOMPARE(create->text(), QStringLiteral("Criar Ticket de Atendimento"));
    // Counted before the click, so the refused case can show that no row was added and the other
    // cases that exactly one was.
    const int before = m_f->db().scalar(QStringLiteral("select count(*) from tickets")).toInt();

    create->click();

    if (!selected) {
        // A ticket always belongs to a client: refused, nothing stored.
        QCOMPARE(messages(),
                 QStringList{QStringLiteral(
                     "Nenhum cliente no painel: dê um duplo clique no quadro do cliente e tente de novo.")});
        QCOMPARE(m_f->db().scalar(QStringLiteral("select count(*) from tickets")).toInt(), before);
        return;
    }
    QCOMPARE(messages(), QStringList{QStringLiteral("Ticket Criado com Sucesso!")});
    const int codigo = existing + 1;
    QCOMPARE(m_f->db().scalar(QStringLiteral("select count(*) from tickets")).toInt(), before + 1);
    QCOMPARE(column(codigo, "cnpj").toString(), kAzul);
    // The company name comes from the client's row, where init() stored it as nomefantasia.
    QCOMPARE(column(codigo, "nome_empresa").toString(), QStringLiteral("Loja Azul"));
    QCOMPARE(column(codigo, "problema").toString(), text);
    QCOMPARE(column(codigo, "status").toInt(), 0);
    // The lower limit is yesterday, so a midnight between the store and this check does no harm.
    QVERIFY(column(codigo, "data").toDate() >= QDate::currentDate().addDays(-1));
    QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"))
                .match(column(codigo, "hora").toString())
                .hasMatch());
    // The box keeps its text, the client its flag; a second press makes the next ticket.
    QCOMPARE(detail->clientMessage->toPlainText(), text);
    QCOMPARE(agAtend(kAzul), 1);
    // Nothing blocks a repeated press: it takes the next number and stores the same text again.
    create->click();
    QCOMPARE(messages(), QStringList{QStringLiteral("Ticket Criado com Sucesso!")});
    QCOMPARE(column(codigo + 1, "problema").toString(), text);
}

void TestTicketsPage::createFromBoardFailsOnBoardsLine()
{
    // The ticket desk stores the board's ticket; what goes wrong is said on
    // the board's own line, where the person pressed the button.
    m_f->refresh();
    m_f->board().openBox(m_f->boxOf(kAzul));
    // With the column renamed, an insert that names it fails on the server, and the server's error
    // carries the column's name. That gives a failed store without touching the connection.
    m_f->db().exec(QStringLiteral("alter table tickets change problema problema_x text"));
    Dialogs::takeShown();
    m_f->board().detailView()->clientMessage->setPlainText(QStringLiteral("Sem sinal"));
    m_f->board().detailView()->findChild<QPushButton*>(QStringLiteral("BitBtn13"))->click();
    settleSessions();
    QCOMPARE(messages(), QStringList());
    ErrorLine* boardLine = ErrorLine::of(&m_f->board());
    QVERIFY(boardLine);
    QTRY_VERIFY(boardLine->hasError());
    // The column's name may stand in the short summary or in the details, so both are searched
    // together.
    QVERIFY2((boardLine->summary() + boardLine->details()).contains(QStringLiteral("problema")),
             qPrintable(boardLine->summary() + QLatin1Char('|') + boardLine->details()));
    // The desk did the storing, but its own line must stay empty, or the error would show on a
    // page the user is not looking at.
    QVERIFY(!page()->errorLine->hasError());
    QCOMPARE(m_f->db().scalar(QStringLiteral("select count(*) from tickets")).toInt(), 0);
}

// Clicking into the message box turns the automatic refresh off, and typing there does not turn it
// on again. The box is ticked first so that there is a change to see.
void TestTicketsPage::messageBoxUnticksAutoRefresh()
{
    QCheckBox* autoRefresh = m_f->board().controls.autoRefreshBox;
    autoRefresh->setChecked(true);
    DetailView* detail = m_f->board().detailView();
    // A text edit receives its mouse events on the viewport, so the click is sent there.
    QTest::mouseClick(detail->clientMessage->viewport(), Qt::LeftButton);
    QVERIFY(detail->clientMessage->hasFocus());
    QVERIFY(!autoRefresh->isChecked());
    QTest::keyClicks(detail->clientMessage, QStringLiteral("Texto"));
    QVERIFY(!autoRefresh->isChecked());
}

// An installation opens a ticket, and raises the client's flag, at the moment
// the closing goes to clear it (the statement box reconnects first): the
// clearing sees the new ticket and leaves the flag set.
void TestTicketsPage::ticketOpenedDuringClose()
{
    insertTicket(1, kAzul, 1, 3, QStringLiteral("Resolvido"));
    load(8);
    SessionWorker* program = m_f->form().data()->programSession;
    bool opened = false;
    const QMetaObject::Connection hook = connect(program, &SessionWorker::renewing, this, [&] {
        // The session can renew at other moments as well. The insert waits until ticket 1 is
        // stored with status 3, which places it between the closing and the clearing of the flag,
        // and the opened mark lets it happen just once.
        if (opened || column(1, "status").toInt() != 3)
            return;
        opened = true;
        m_f->db().execBound(QStringLiteral("insert into tickets (codigo, cnpj, status) values (2, ?, 0)"), {kAzul});
        m_f->db().execBound(QStringLiteral("update clientes set ag_atend = 1 where cnpj = ?"), {kAzul});
    });
    page()->closeTicketButton->click();
    QVERIFY(settle(m_f->form().data()));
    // The handler refers to local variables of this function, so it is removed as soon as the
    // close has ended.
    disconnect(hook);
    // Without this check the test could pass although the signal never came at the right moment
    // and no ticket was opened.
    QVERIFY(opened);
    QCOMPARE(messages(), QStringList{QStringLiteral("Pronto")});
    QCOMPARE(column(1, "status").toInt(), 3);
    QCOMPARE(agAtend(kAzul), 1);
}

// An installation opens a ticket (and raises the client's flag) while the
// desk closes the client's only open ticket: whichever comes first, the flag
// is never left cleared with an open ticket in the table.
void TestTicketsPage::racingClose()
{
    // Copied so the thread can open a connection of its own. A QSqlDatabase connection may be used
    // only in the thread that created it.
    const Connection::Settings settings = m_f->db().settings();
    // The fixed seed gives the same sequence of delays on every run, so a failing round can be
    // tried again with the same timing.
    std::mt19937 random(20240315);
    for (int round = 0; round < 25; ++round) {
        // Each round starts from the same state: no tickets left from the round before and every
        // flag back at 1.
        m_f->db().exec(QStringLiteral("delete from tickets"));
        m_f->db().exec(QStringLiteral("update clientes set ag_atend = 1"));
        insertTicket(1, kAzul, 1, 3, QStringLiteral("Resolvido"));
        load(8);
        std::atomic<bool> go{false};
        std::atomic<bool> ok{false};
        // Between 0 and 29999 microseconds, to spread the insert over different moments of the
        // closing.
        const int delayUs = static_cast<int>(random() % 30000);
        // Most locals are captured by reference, so the thread has to be joined within the round.
        // No check that could leave the function stands between its start and the join.
        std::thread installation([&, round] {
            const QString name = QStringLiteral("installation-%1").arg(round);
            {
                // The inner block ends the life of the connection object and its query before
                // removeDatabase(), which expects nobody to be using the connection any more. The
                // name contains the round, so no two rounds share one.
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
                db.setHostName(settings.host);
                db.setPort(settings.port);
                db.setDatabaseName(settings.databaseName);
                db.setUserName(settings.userName);
                db.setPassword(settings.password);
                // If the connection cannot be opened, ok stays false and the check after the join
                // fails the round.
                if (db.open()) {
                    // Waits for the button press, so that the delay does not run before the
                    // closing begins. If connecting took longer than that, go is already set and
                    // the delay starts at once.
                    while (!go.load())
                        std::this_thread::yield();
                    std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
                    QSqlQuery q(db);
                    // The ticket goes in before the flag is raised, and the flag is raised only if
                    // the insert worked. A clearing that comes before the insert is undone by the
                    // update, and one that comes after finds the open ticket. Numbers from 100 up
                    // do not collide with ticket 1.
                    ok = q.exec(QStringLiteral("insert into tickets (codigo, cnpj, status) values (%1, '%2', 0)")
                                    .arg(100 + round)
                                    .arg(kAzul)) &&
                         q.exec(QStringLiteral("update clientes set ag_atend = 1 where cnpj = '%1'").arg(kAzul));
                }
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
        });
        go = true;
        page()->closeTicketButton->click();
        // Joined before waiting for the list, so both statements of the installation are done when
        // the tables are checked.
        installation.join();
        waitForList();
        QVERIFY(ok.load());
        QCOMPARE(messages(), QStringList{QStringLiteral("Pronto")});
        QCOMPARE(column(1, "status").toInt(), 3);
        // Exactly one ticket is left open, the installation's own, which is why the flag must be 1
        // whichever side came first.
        QCOMPARE(m_f->db().scalar(QStringLiteral("select count(*) from tickets where status <> 3")).toInt(), 1);
        // Reports the round and the delay, the two things needed to place a failure in time.
        QVERIFY2(agAtend(kAzul) == 1, qPrintable(QStringLiteral("round %1, delay %2 us").arg(round).arg(delayUs)));
    }
}

// Supplies the main() with a QApplication, which widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestTicketsPage)
#include "TestTicketsPage.moc"
