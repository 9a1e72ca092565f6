// The message page against a real server: the recipient list, its marks and
// search, sending with and without an attached file, racing senders, and the
// first page's message list.
#include "AccessGate.h"
#include "BoardFixture.h"
#include "BoardPage.h"
#include "CentralData.h"
#include "CommandPath.h"
#include "Connection.h"
#include "Dataset.h"
#include "DbGrid.h"
#include "Dialogs.h"
#include "FirstPage.h"
#include "MainWindow.h"
#include "MessageDispatch.h"
#include "MessagesPage.h"
#include "PageServices.h"
#include "PasswordHash.h"
#include "SessionWorker.h"
#include "Settle.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
// Dereferences the form's pointer unchecked, so the fixture must have built the page before a test
// calls this. It hands back a reference, not a copy, so what a test sets through it reaches the
// real widgets.
MessagesPage& page(BoardFixture& f)
{
    return *f.form().messagesPage;
}

// The data set behind the recipient grid. Tests read it beside the widgets to tell a change of
// current row from a change of text in the destination field.
Dataset& recipients(BoardFixture& f)
{
    return *f.form().data()->recipientsQuery;
}

// Settles the data first and only then reads the panel, so an error still on its way is not
// missed. The result of settle() is dropped here; a test that depends on it checks settle() itself
// before calling this.
QString statusText(BoardFixture& f)
{
    settle(f.form().data());
    return f.board().statusPanel(1)->text();
}

// What a send came to: the row stored, or why not.
struct Sent {
    std::optional<MessageDispatch::Stored> stored;
    QString refusal;
    // Gives -1 when nothing was stored. The tests expect numbers from 1 up, so a refused send
    // fails their comparison without a separate check.
    int id() const { return stored ? stored->id : -1; }
};

// Sends as the page does, and runs this thread's events until it is done.
Sent sendAndWait(MessageDispatch& dispatch, const MessageDispatch::Message& message)
{
    Sent sent;
    bool done = false;
    // Declared after `sent` and `done`, so it is destroyed before them. Both callbacks hold
    // references to those two locals, which is why the function has to stay here until an answer
    // comes or the wait runs out.
    QObject context;
    dispatch.send(
        &context, message,
        [&](const MessageDispatch::Stored& stored) {
            sent.stored = stored;
            done = true;
        },
        [&](const QString& error, int) {
            sent.refusal = error;
            done = true;
        });
    // qWaitFor runs the calling thread's events while it polls, so this works in a Sender thread
    // as well as in the main one. After 60 seconds without either callback, `stored` is still
    // empty and the refusal says so, which the callers see as a failed send.
    if (!QTest::qWaitFor([&] { return done; }, 60000))
        sent.refusal = QStringLiteral("no answer");
    return sent;
}

// Every byte value, NUL and quotes included, then some more.
QByteArray awkwardBytes(int size)
{
    QByteArray bytes;
    bytes.reserve(size);
    // Every third byte comes from this table and the rest are the index modulo 256. Index 0 gives
    // NUL, 1 and 2 give themselves, 3 gives the single quote, and index 27 starts the nine entries
    // again. Value 3, displaced at index 3, turns up at index 259. As 256 is not a multiple of 3,
    // 768 bytes are enough for every value to appear at a plain position; a shorter array may lack
    // some.
    const char special[] = {'\0', '\'', '"', '\\', '\n', '\r', '\x1a', '%', '_'};
    for (int i = 0; i < size; ++i)
        bytes.append(i % 3 == 0 ? special[(i / 3) % sizeof(special)] : static_cast<char>(i % 256));
    return bytes;
}

// Ends the whole run with qFatal when the file can't be written in full, because a function that
// returns a value can't use the QVERIFY macros. The QFile is closed as the function returns, so
// its buffer is flushed before the caller uses the path.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Four clients chosen for the search tests: 1 and 4 share a name, so "the first of two" means
// something, 2 has accents, and 3 has an empty name. Other tests rely on the count of four and on
// client 3 standing third.
void makeRecipients(BoardFixture& f)
{
    f.insertClient(QStringLiteral("1"), {{QStringLiteral("nomefantasia"), QStringLiteral("ABC LTDA")}});
    f.insertClient(QStringLiteral("2"), {{QStringLiteral("nomefantasia"), QStringLiteral("Padaria São João")}});
    // An empty string that is not null: Qt's SQL layer binds a null QString as SQL NULL, which
    // would be a different case from an empty name.
    f.insertClient(QStringLiteral("3"), {{QStringLiteral("nomefantasia"), QString("")}});
    f.insertClient(QStringLiteral("4"), {{QStringLiteral("nomefantasia"), QStringLiteral("ABC LTDA")}});
}
} // namespace

// Qt Test runs each private slot as a test, once per row where a slot of the same name ending in
// _data supplies rows. Tests that need a server build their own BoardFixture or TestDatabase, so
// they share no rows and can run alone or in any order.
class TestMessages : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test and again before each data row. With dialogs scripted, the tests queue
    // answers through queueAnswer() and collect what was shown through takeShown(), so no dialog
    // waits for a person.
    void init() { Dialogs::setScripted(true); }

    void loadShowsEveryClient();
    void loadEmptyTableKeepsDestination();
    void search_data();
    void search();
    void searchBeforeLoadDoesNothing();
    void destinationFollowsCurrentRow();
    void marksCoverClientsNotInList();

    void attachmentName_data();
    void attachmentName();
    void historyLineFormat();
    void sendWithoutAttachment();
    void nothingToSend_data();
    void nothingToSend();
    void sendTwiceWithAttachment();
    void browseForAttachment();
    void sendFailures_data();
    void sendFailures();
    void attachmentPastServerLimit();
    void racingSendsNeverCollide();
    void attachmentNotAFile_data();
    void attachmentNotAFile();
    void racingAnyWriter_data();
    void racingAnyWriter();
    void numbersUsedUp();

    void showMessagesGivesAttachmentSizes();
    void showMessagesGateRefuses();
};

// Refreshes the board first, so that its own query is open before the recipient list loads. The
// same query is checked again afterwards, to show that loading recipients doesn't close it.
void TestMessages::loadShowsEveryClient()
{
    BoardFixture f(QStringLiteral("msg_load"));
    makeRecipients(f);
    f.refresh();
    QVERIFY(f.form().data()->clientsQuery->isOpen());
    page(f).loadClientsButton->click();
    // The load goes on after click() returns. QTRY_VERIFY runs events while it polls, and the
    // results may only be read once isLoading() is false.
    QTRY_VERIFY(!page(f).isLoading());
    QVERIFY(statusText(f).isEmpty());
    QCOMPARE(recipients(f).sql(), QStringLiteral("select * from clientes"));
    QCOMPARE(recipients(f).recordCount(), 4);
    // The statement has no "order by", so the destination is compared with whatever row is current
    // instead of a fixed client.
    QCOMPARE(page(f).destinationEdit->text(), recipients(f).text(QStringLiteral("cnpj")));
    // The board read its rows on the reader's session: the program's
    // reconnect leaves them shown.
    QVERIFY(f.form().data()->clientsQuery->isOpen());

    // The grid's seven columns, titled with their field names.
    const QAbstractItemModel* model = page(f).recipients->model();
    QCOMPARE(model->rowCount(), 4);
    QStringList titles;
    for (int c = 0; c < model->columnCount(); ++c)
        titles << model->headerData(c, Qt::Horizontal).toString();
    // Compares the whole list, so a column that is added, dropped, moved or given another title
    // fails the test.
    QCOMPARE(titles, QStringList({"sel_msg", "cnpj", "razaosocial", "nomefantasia", "cidade", "estado", "telefone"}));
}

// With no rows there is no current client to copy from, so text typed by hand has to survive the
// load. The query still ends up open: an empty list is a result and not a failure.
void TestMessages::loadEmptyTableKeepsDestination()
{
    BoardFixture f(QStringLiteral("msg_empty"));
    page(f).destinationEdit->setText(QStringLiteral("digitado"));
    page(f).loadClientsButton->click();
    QTRY_VERIFY(!page(f).isLoading());
    QVERIFY(recipients(f).isOpen());
    QCOMPARE(recipients(f).recordCount(), 0);
    QCOMPARE(page(f).destinationEdit->text(), QStringLiteral("digitado"));
}

// A name matches only as a whole, with the same case, accents and trailing blanks, and the first
// match wins. Empty text is a search like any other: it finds client 3, whose name is empty.
void TestMessages::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("destination"); // "digitado": nothing moved
    QTest::newRow("prefix") << QStringLiteral("ABC") << QStringLiteral("digitado");
    QTest::newRow("exact, first of two") << QStringLiteral("ABC LTDA") << QStringLiteral("1");
    QTest::newRow("other case") << QStringLiteral("abc ltda") << QStringLiteral("digitado");
    QTest::newRow("trailing space") << QStringLiteral("ABC LTDA ") << QStringLiteral("digitado");
    QTest::newRow("without accents") << QStringLiteral("Padaria Sao Joao") << QStringLiteral("digitado");
    QTest::newRow("with accents") << QStringLiteral("Padaria São João") << QStringLiteral("2");
    QTest::newRow("empty text, empty name") << QString() << QStringLiteral("3");
}

void TestMessages::search()
{
    QFETCH(QString, text);
    QFETCH(QString, destination);
    BoardFixture f(QStringLiteral("msg_search"));
    makeRecipients(f);
    page(f).loadClientsButton->click();
    // The rows must be in before the current one is moved. The index 3 used next counts from zero
    // and is the last of the four.
    QTRY_VERIFY(!page(f).isLoading());
    // Start from the last row, so that a match on the first one shows as a move.
    recipients(f).moveTo(3);
    // Puts a text that matches nobody in the field first. QLineEdit reports a change only when the
    // text differs, so setting an empty text on an empty field would start no search and the last
    // data row would test nothing.
    page(f).clientSearchEdit->setText(QStringLiteral("nada assim"));
    // Set after the move and the first search, because moving the current row writes the
    // destination. From here on, any other value in the field means that the search under test
    // moved the row.
    page(f).destinationEdit->setText(QStringLiteral("digitado"));
    const int before = recipients(f).recNo();

    page(f).clientSearchEdit->setText(text);
    QCOMPARE(page(f).destinationEdit->text(), destination);
    // Without a match the current row has to stay where it was; with one, both the row and the
    // destination field must name the same client.
    if (destination == QLatin1String("digitado"))
        QCOMPARE(recipients(f).recNo(), before);
    else
        QCOMPARE(recipients(f).text(QStringLiteral("cnpj")), destination);
    QVERIFY(statusText(f).isEmpty());
}

// Typing in the search field before the list is loaded must be harmless: the query stays closed,
// no error or dialog appears, and the search alone doesn't open the program's connection.
void TestMessages::searchBeforeLoadDoesNothing()
{
    BoardFixture f(QStringLiteral("msg_search_closed"));
    makeRecipients(f);
    page(f).destinationEdit->setText(QStringLiteral("digitado"));
    page(f).clientSearchEdit->setText(QStringLiteral("ABC LTDA"));
    QCOMPARE(page(f).destinationEdit->text(), QStringLiteral("digitado"));
    QVERIFY(!recipients(f).isOpen());
    QVERIFY(statusText(f).isEmpty());
    QVERIFY(Dialogs::takeShown().isEmpty());
    QVERIFY(!f.form().data()->programSession->isOpen());
}

// Selecting a row overwrites whatever stands in the destination, a number typed by hand included.
void TestMessages::destinationFollowsCurrentRow()
{
    BoardFixture f(QStringLiteral("msg_follow"));
    makeRecipients(f);
    page(f).loadClientsButton->click();
    QTRY_VERIFY(!page(f).isLoading());
    page(f).destinationEdit->setText(QStringLiteral("99.999.999/0001-99"));
    // A click on another row of the grid.
    DbGrid* grid = page(f).recipients;
    // Row 2 counted from zero is the third client, cnpj 3; recNo() counts the same way. The column
    // plays no part in which client is taken.
    grid->setCurrentIndex(grid->model()->index(2, 1));
    QCOMPARE(recipients(f).recNo(), 2);
    QCOMPARE(page(f).destinationEdit->text(), QStringLiteral("3"));
}

// Marking and unmarking must work on the table and not on the loaded rows. Clients 5 and 6 are
// inserted behind the list's back, and each must be changed by the next click and then appear in
// the reloaded list.
void TestMessages::marksCoverClientsNotInList()
{
    BoardFixture f(QStringLiteral("msg_marks"));
    makeRecipients(f);
    // Client 1 holds null, client 2 holds 2, and client 5 later arrives with 7. An update limited
    // to rows holding 0 would miss all three, and the count of 5 below would fail.
    f.db().exec(QStringLiteral("update clientes set sel_msg = null where cnpj = '1'"));
    f.db().exec(QStringLiteral("update clientes set sel_msg = 2 where cnpj = '2'"));
    page(f).loadClientsButton->click();
    QTRY_VERIFY(!page(f).isLoading());
    // A client that arrives after the list was loaded.
    f.insertClient(QStringLiteral("5"), {{QStringLiteral("sel_msg"), 7}});

    page(f).markAllButton->click();
    QTRY_VERIFY(!page(f).isLoading());
    QVERIFY(statusText(f).isEmpty());
    QCOMPARE(f.db().scalar("select count(*) from clientes where sel_msg = 1").toInt(), 5);
    QCOMPARE(recipients(f).recordCount(), 5);
    // The reload after marking puts the current row back at the first record, and the destination
    // follows it to client 1.
    QCOMPARE(recipients(f).recNo(), 0);
    QCOMPARE(page(f).destinationEdit->text(), QStringLiteral("1"));
    for (int r = 0; r < 5; ++r)
        QCOMPARE(recipients(f).text(r, recipients(f).fieldIndex(QStringLiteral("sel_msg"))), QStringLiteral("1"));

    // Arrives already marked and unknown to the list, so unmarking only the five listed clients
    // would leave one row at 1.
    f.insertClient(QStringLiteral("6"), {{QStringLiteral("sel_msg"), 1}});
    page(f).unmarkAllButton->click();
    QTRY_VERIFY(!page(f).isLoading());
    QCOMPARE(f.db().scalar("select count(*) from clientes where sel_msg = 0").toInt(), 6);
    // Null is asked for by name because `sel_msg <> 0` is not true for a null, and such a row
    // would slip through the count.
    QCOMPARE(f.db().scalar("select count(*) from clientes where sel_msg is null or sel_msg <> 0").toInt(), 0);
    QCOMPARE(recipients(f).recordCount(), 6);
}

// The folder is cut at either kind of slash and at a drive's colon, whatever system the program
// runs on. A path that ends in a separator has no file name, and the result is empty.
void TestMessages::attachmentName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::newRow("windows folders") << QStringLiteral("C:\\BRISALTOSOFT\\docs\\leia-me.txt")
                                     << QStringLiteral("leia-me.txt");
    QTest::newRow("unix folders") << QStringLiteral("/tmp/anexos/nota fiscal.pdf") << QStringLiteral("nota fiscal.pdf");
    QTest::newRow("drive only") << QStringLiteral("D:setup.exe") << QStringLiteral("setup.exe");
    QTest::newRow("no folder") << QStringLiteral("arquivo.zip") << QStringLiteral("arquivo.zip");
    QTest::newRow("ends in separator") << QStringLiteral("C:\\BRISALTOSOFT\\") << QString();
}

void TestMessages::attachmentName()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(MessageDispatch::attachmentName(path), name);
}

// The first line gives the recipient, the date with the day first, and the time exactly as stored;
// the message follows with one entry for each of its lines. Here 2024-05-01 becomes 01/05/2024,
// and a text of two lines makes a list of three.
void TestMessages::historyLineFormat()
{
    MessageDispatch::Stored stored;
    stored.cnpj = QStringLiteral("123");
    stored.date = QDate(2024, 5, 1);
    stored.time = QStringLiteral("14:05:09");
    QCOMPARE(MessageDispatch::historyLines(stored, QStringLiteral("Bom dia\nAtualize o sistema")),
             QStringList({QStringLiteral("Você enviou para: 123 - 01/05/2024 - 14:05:09"), QStringLiteral("Bom dia"),
                          QStringLiteral("Atualize o sistema")}));
}

void TestMessages::sendWithoutAttachment()
{
    BoardFixture f(QStringLiteral("msg_send"));
    // The window has to be shown and the message page made current, since a widget that can't be
    // seen doesn't get the keyboard focus checked at the end.
    QVERIFY(f.showBoard());
    f.form().pageTabs->setCurrentWidget(&page(f));
    // A fixed clock makes the date and time known in advance, both in the stored row and in the
    // history line.
    page(f).dispatch().setClock([] { return QDateTime(QDate(2024, 5, 1), QTime(14, 5, 9)); });
    page(f).destinationEdit->setText(QStringLiteral("123"));
    page(f).messageText->setPlainText(QStringLiteral("Bom dia\nAtualize o sistema"));
    // Puts the focus on the button beforehand, so that finding it in the message text later proves
    // that the send moved it there.
    page(f).sendButton->setFocus();
    page(f).sendButton->click();
    QVERIFY(settle(f.form().data()));
    QVERIFY2(statusText(f).isEmpty(), qPrintable(statusText(f)));

    QSqlQuery row = f.db().exec(QStringLiteral("select id_msg, cnpj, mensagem, leu, tipo, nomeanexo, anexo, "
                                               "data_envio, hora_envio, cnpj_origem from mensagem"));
    QVERIFY(row.next());
    QCOMPARE(row.value(0).toInt(), 1);
    QCOMPARE(row.value(1).toString(), QStringLiteral("123"));
    QCOMPARE(row.value(2).toString(), QStringLiteral("Bom dia\nAtualize o sistema"));
    QCOMPARE(row.value(3).toInt(), 0);
    QCOMPARE(row.value(4).toInt(), 0);
    // Checked apart from the value, because a null column also reads back as an empty string.
    // Without an attachment both the name and the content are stored empty, not null.
    QVERIFY(!row.value(5).isNull());
    QCOMPARE(row.value(5).toString(), QString());
    QVERIFY(!row.value(6).isNull());
    QCOMPARE(row.value(6).toByteArray(), QByteArray());
    QCOMPARE(row.value(7).toDate(), QDate(2024, 5, 1));
    QCOMPARE(row.value(8).toString(), QStringLiteral("14:05:09"));
    // The test never sets the sender's identification, so this is the value the page starts with.
    QCOMPARE(row.value(9).toString(), QStringLiteral("31.742.865/0001-09"));
    QVERIFY(!row.next());

    QCOMPARE(page(f).historyText->toPlainText(),
             QStringLiteral("Histórico:\nVocê enviou para: 123 - 01/05/2024 - 14:05:09\nBom dia\nAtualize o sistema"));
    QVERIFY(page(f).messageText->hasFocus());
    // Sending clears neither the text nor the destination, so the same message can go out again at
    // once; sendTwiceWithAttachment depends on that.
    QCOMPARE(page(f).messageText->toPlainText(), QStringLiteral("Bom dia\nAtualize o sistema"));
    QCOMPARE(page(f).destinationEdit->text(), QStringLiteral("123"));
    QCOMPARE(page(f).identificationEdit->text(), QStringLiteral("31.742.865/0001-09"));
    // The shared query holds the row just written, and the console box its statement.
    Dataset* shared = f.form().data()->sharedQuery;
    QCOMPARE(shared->recordCount(), 1);
    QCOMPARE(shared->text(QStringLiteral("id_msg")), QStringLiteral("1"));
    // The condition 1=2 is never true, so this statement run by itself returns no rows. The single
    // record counted above is there because the send put it there.
    QCOMPARE(f.form().services()->commands()->statement(), QStringLiteral("select * from mensagem\nwhere 1=2"));
}

// The recipient is checked before the content, so a message that lacks both is refused for the
// recipient. Blanks, tabs and line breaks count as nothing in either field, and an attachment
// alone is enough content.
void TestMessages::nothingToSend_data()
{
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("attachment");
    QTest::addColumn<QString>("why"); // empty: the message is stored

    const QString noRecipient = QStringLiteral("Escolha o cliente que recebe a mensagem (Destino): nada foi enviado.");
    const QString empty = QStringLiteral("A mensagem está vazia e não tem anexo: nada foi enviado.");
    QTest::newRow("no recipient") << ""
                                  << "Bom dia" << false << noRecipient;
    QTest::newRow("recipient of blanks") << "   "
                                         << "Bom dia" << true << noRecipient;
    QTest::newRow("no recipient, no text") << ""
                                           << "" << false << noRecipient;
    QTest::newRow("empty text, no attachment") << "123"
                                               << "" << false << empty;
    QTest::newRow("blank lines, no attachment") << "123"
                                                << " \n\t\n"
                                                << false << empty;
    QTest::newRow("empty text with an attachment") << "123"
                                                   << "" << true << "";
}

void TestMessages::nothingToSend()
{
    QFETCH(QString, destination);
    QFETCH(QString, text);
    QFETCH(bool, attachment);
    QFETCH(QString, why);
    BoardFixture f(QStringLiteral("msg_nothing"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nota.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("conteudo");
    // Closing writes the buffered bytes out, so the send finds the whole file on disk.
    file.close();
    page(f).destinationEdit->setText(destination);
    page(f).messageText->setPlainText(text);
    page(f).attachmentEdit->setText(attachment ? path : QString());
    // Drops dialogs left from building the fixture, because the count further down must cover this
    // click alone.
    Dialogs::takeShown();
    page(f).sendButton->click();
    QVERIFY(settle(f.form().data()));

    const QList<Dialogs::ShownDialog> shown = Dialogs::takeShown();
    const int rows = f.db().scalar(QStringLiteral("select count(*) from mensagem")).toInt();
    // An empty reason marks the row in which the message is accepted: one row stored and no
    // dialog.
    if (why.isEmpty()) {
        QCOMPARE(rows, 1);
        QVERIFY(shown.isEmpty());
        return;
    }
    QCOMPARE(rows, 0);
    // A refusal is exactly one dialog with the expected text. The history then still holds nothing
    // but its heading.
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, why);
    QCOMPARE(page(f).historyText->toPlainText(), QStringLiteral("Histórico:"));
}

// Each stored text carries quotes, and the message a backslash as well, so a value that was pasted
// into the statement or escaped twice would not come back equal. The second click sends the same
// fields again and must make a second, separate row.
void TestMessages::sendTwiceWithAttachment()
{
    BoardFixture f(QStringLiteral("msg_attach"));
    QTemporaryDir dir;
    // 3145745 bytes: 17 past three full megabytes, so the content doesn't end on a round size.
    const QByteArray bytes = awkwardBytes(3 * 1024 * 1024 + 17);
    const QString path = writeFile(dir, QStringLiteral("instalador 'v2'.bin"), bytes);
    const QString cnpj = QStringLiteral("12.345'678/0001-90");
    page(f).destinationEdit->setText(cnpj);
    page(f).identificationEdit->setText(QStringLiteral("Suporte O'Neil"));
    page(f).messageText->setPlainText(QStringLiteral("Segue o instalador \\ 'novo'"));
    page(f).attachmentEdit->setText(path);

    page(f).sendButton->click();
    QVERIFY(settle(f.form().data()));
    page(f).sendButton->click();
    QVERIFY(settle(f.form().data()));
    QVERIFY2(statusText(f).isEmpty(), qPrintable(statusText(f)));

    QSqlQuery rows = f.db().exec(
        QStringLiteral("select id_msg, cnpj, mensagem, nomeanexo, anexo, cnpj_origem from mensagem order by id_msg"));
    // The table starts out empty, so the two sends take the numbers 1 and 2, and both rows hold
    // the same content.
    for (int id = 1; id <= 2; ++id) {
        QVERIFY(rows.next());
        QCOMPARE(rows.value(0).toInt(), id);
        QCOMPARE(rows.value(1).toString(), cnpj);
        QCOMPARE(rows.value(2).toString(), QStringLiteral("Segue o instalador \\ 'novo'"));
        QCOMPARE(rows.value(3).toString(), QStringLiteral("instalador 'v2'.bin"));
        QVERIFY(rows.value(4).toByteArray() == bytes);
        QCOMPARE(rows.value(5).toString(), QStringLiteral("Suporte O'Neil"));
    }
    QVERIFY(!rows.next());

    const QStringList history = page(f).historyText->toPlainText().split('\n');
    // The heading, then two lines for each send, the recipient line and the one-line text: 1 + 2 *
    // 2 = 5.
    QCOMPARE(history.size(), 5);
    QCOMPARE(history.count(QStringLiteral("Segue o instalador \\ 'novo'")), 2);
    QVERIFY(history.at(1).startsWith(QStringLiteral("Você enviou para: ") + cnpj + QStringLiteral(" - ")));
    // The shared query shows the attachment by its size and does not keep the bytes.
    Dataset* shared = f.form().data()->sharedQuery;
    QCOMPARE(shared->text(QStringLiteral("anexo")), QStringLiteral("(anexo, 3,0 MB)"));
    QCOMPARE(page(f).attachmentEdit->text(), path);
}

// The first queued answer is a cancel that still carries a path. The field must keep its old text,
// so the path counts only when the dialog was accepted. The second answer is accepted and replaces
// the field.
void TestMessages::browseForAttachment()
{
    BoardFixture f(QStringLiteral("msg_browse"));
    page(f).attachmentEdit->setText(QStringLiteral("/antes.txt"));
    Dialogs::queueAnswer(false, QStringLiteral("/ignorado.txt"));
    page(f).chooseAttachmentButton->click();
    QCOMPARE(page(f).attachmentEdit->text(), QStringLiteral("/antes.txt"));
    Dialogs::queueAnswer(true, QStringLiteral("/home/suporte/nota.pdf"));
    page(f).chooseAttachmentButton->click();
    QCOMPARE(page(f).attachmentEdit->text(), QStringLiteral("/home/suporte/nota.pdf"));
    const QList<Dialogs::ShownDialog> shown = Dialogs::takeShown();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.at(0).kind, Dialogs::Kind::OpenFile);
}

void TestMessages::sendFailures_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("missing file") << QStringLiteral("missing");
    QTest::newRow("folder as file") << QStringLiteral("folder");
    QTest::newRow("unreadable file") << QStringLiteral("unreadable");
    QTest::newRow("server gone") << QStringLiteral("gone");
    QTest::newRow("insert refused") << QStringLiteral("refused");
}

// Each failure is prepared once the connection has been used, then the page sends as usual.
// Whatever went wrong, the outcome is the same: an error in the status panel, no row, an unchanged
// history and a board that goes on refreshing.
void TestMessages::sendFailures()
{
    QFETCH(QString, failure);
    BoardFixture f(QStringLiteral("msg_fail"));
    QTemporaryDir dir;
    QString path = writeFile(dir, QStringLiteral("ok.txt"), "conteudo");
    page(f).destinationEdit->setText(QStringLiteral("123"));
    page(f).messageText->setPlainText(QStringLiteral("texto"));
    // The connection is open and in use before the failure.
    QVERIFY(askSession(f.form().data()->programSession, QStringLiteral("select 1")).isValid());
    if (failure == QLatin1String("missing")) {
        path = dir.filePath(QStringLiteral("nao-existe.txt"));
    } else if (failure == QLatin1String("folder")) {
        path = dir.path();
    } else if (failure == QLatin1String("unreadable")) {
        // Leaves the owner the right to write but not to read. A privileged account reads the file
        // all the same, and the failure can't be produced there, so the row is skipped.
        QFile::setPermissions(path, QFileDevice::WriteOwner);
        if (QFile(path).open(QIODevice::ReadOnly))
            QSKIP("running with rights that read any file");
    } else if (failure == QLatin1String("gone")) {
        // Ends the session from another connection. The program only learns of it when it next
        // uses its own, which is the send below.
        f.db().exec(QStringLiteral("kill %1").arg(f.form().data()->programSession->sessionId()));
    } else {
        // The destination is longer than the column now takes.
        f.db().exec(QStringLiteral("alter table mensagem modify cnpj varchar(2)"));
    }
    page(f).attachmentEdit->setText(path);
    page(f).sendButton->click();
    QVERIFY(settle(f.form().data()));

    // The prefix is six characters long, so the size test demands that an actual reason follows
    // it.
    QVERIFY2(statusText(f).startsWith(QStringLiteral("Erro: ")) && statusText(f).size() > 6, qPrintable(statusText(f)));
    QCOMPARE(f.db().scalar("select count(*) from mensagem").toInt(), 0);
    QCOMPARE(page(f).historyText->toPlainText(), QStringLiteral("Histórico:"));
    QVERIFY(f.form().boardPage->refreshTimer()->isActive());
    // No lock is left behind: another monitor sends at once.
    if (failure != QLatin1String("refused")) {
        // A second, independent set of data with its own connection. It gets number 1, which shows
        // that the failed send stored nothing and used up no number.
        CentralData data;
        data.setSettings(f.db().settings());
        MessageDispatch dispatch(&data);
        QCOMPARE(sendAndWait(dispatch, {QStringLiteral("9"), QStringLiteral("x"), QString(), QStringLiteral("o")}).id(),
                 1);
    }
}

void TestMessages::attachmentPastServerLimit()
{
    BoardFixture f(QStringLiteral("msg_limit"));
    // The limit is asked of the server under test instead of being fixed here, so the test holds
    // for whatever size that server is set to.
    const qint64 limit = f.db().scalar("select @@max_allowed_packet").toLongLong();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("grande.iso"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(limit + 1)); // sparse: nothing is written
    }
    page(f).destinationEdit->setText(QStringLiteral("123"));
    page(f).attachmentEdit->setText(path);
    page(f).sendButton->click();
    QVERIFY(settle(f.form().data()));
    // Built with the same megabytes() that the last two lines of this test pin down, so what is
    // compared here is the wording and which two sizes are named.
    const QString expected = QStringLiteral("Erro: O anexo tem %1; o servidor aceita no máximo %2.")
                                 .arg(MessageDispatch::megabytes(limit + 1), MessageDispatch::megabytes(limit));
    QCOMPARE(statusText(f), expected);
    QCOMPARE(f.db().scalar("select count(*) from mensagem").toInt(), 0);
    QCOMPARE(page(f).historyText->toPlainText(), QStringLiteral("Histórico:"));
    // The connection is still usable: a small attachment goes through.
    page(f).attachmentEdit->setText(writeFile(dir, QStringLiteral("p.txt"), "pequeno"));
    // The destination is still filled in from before; only the attachment has changed.
    page(f).sendButton->click();
    QVERIFY(settle(f.form().data()));
    QCOMPARE(f.db().scalar("select count(*) from mensagem").toInt(), 1);
    QCOMPARE(MessageDispatch::megabytes(16 * 1024 * 1024), QStringLiteral("16,0 MB"));
    // A megabyte is 1024 * 1024 bytes, shown with one decimal and a comma. This product is cut to
    // 42152755 bytes, slightly less than 40.2 MB, so the expected "40,2" also shows that the
    // decimal is rounded and not cut off.
    QCOMPARE(MessageDispatch::megabytes(qint64(40.2 * 1024 * 1024)), QStringLiteral("40,2 MB"));
}

namespace {
// One monitor of its own, in a thread of its own, sending one message after another.
class Sender : public QThread {
public:
    // Copies the settings, the count and the recipient into members, so the thread doesn't depend
    // on the caller's values.
    Sender(const Connection::Settings& settings, int count, const QString& cnpj)
        : m_settings(settings)
        , m_count(count)
        , m_cnpj(cnpj)
    {
    }
    // Filled by the thread without a lock; read it only after wait() has returned true.
    QStringList errors;
    // Must be set before start(): run() follows the pointer without checking it. The flag belongs
    // to the test and has to outlive the thread.
    std::atomic<bool>* go = nullptr;

protected:
    void run() override
    {
        // The data and the dispatcher are created inside run() so that they belong to this thread.
        // sendAndWait() then runs the events of that same thread to receive the answers.
        CentralData data;
        data.setSettings(m_settings);
        MessageDispatch dispatch(&data);
        // Connects before the starting flag is awaited, so the time spent on connecting doesn't
        // set the racers apart.
        askSession(data.programSession, QStringLiteral("select 1"));
        // Spins without sleeping, so that both threads leave as soon as the flag changes.
        while (!go->load()) {
        }
        for (int i = 0; i < m_count; ++i) {
            const Sent sent = sendAndWait(dispatch, {m_cnpj, QString::number(i), QString(), QStringLiteral("origem")});
            if (!sent.stored)
                errors << sent.refusal;
        }
    }

private:
    Connection::Settings m_settings;
    int m_count;
    QString m_cnpj;
};
} // namespace

// Two monitors with separate connections send 150 messages each, released by one flag. Every send
// must succeed: a collision may be settled inside the dispatcher but must never reach the caller
// as a refusal.
void TestMessages::racingSendsNeverCollide()
{
    TestDatabase db(QStringLiteral("msg_race"));
    constexpr int kEach = 150;
    std::atomic<bool> go{false};
    Sender a(db.settings(), kEach, QStringLiteral("A"));
    Sender b(db.settings(), kEach, QStringLiteral("B"));
    a.go = &go;
    b.go = &go;
    a.start();
    b.start();
    go = true;
    // wait() has to succeed before `errors` is read, since the thread may still be adding to it
    // until then.
    QVERIFY(a.wait(120000));
    QVERIFY(b.wait(120000));
    QCOMPARE(a.errors, QStringList());
    QCOMPARE(b.errors, QStringList());
    QCOMPARE(db.scalar("select count(*) from mensagem").toInt(), 2 * kEach);
    QCOMPARE(db.scalar("select count(distinct id_msg) from mensagem").toInt(), 2 * kEach);
    // 300 rows, 300 different numbers and a largest of 300 together mean that the numbers are
    // exactly 1 to 300, with no gap left by a retried send.
    QCOMPARE(db.scalar("select max(id_msg) from mensagem").toInt(), 2 * kEach);
    QCOMPARE(db.scalar("select count(*) from mensagem where cnpj = 'A'").toInt(), kEach);
    // They did run at the same time: their numbers interleave.
    QVERIFY(db.scalar("select count(*) from mensagem m join mensagem n on n.id_msg = m.id_msg + 1 "
                      "where m.cnpj <> n.cnpj")
                .toInt() > 0);
}

// The kind says what to prepare, and the second column is the Portuguese phrase expected in the
// refusal. A link is judged by what it points to: the last row names a device although the path is
// a link.
void TestMessages::attachmentNotAFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("said"); // what the refusal calls it
    QTest::newRow("endless device") << "/dev/zero"
                                    << "um dispositivo";
    QTest::newRow("pipe nobody writes to") << "fifo"
                                           << "um pipe";
    QTest::newRow("folder") << "folder"
                            << "uma pasta";
    QTest::newRow("link to a device") << "link"
                                      << "um dispositivo";
}

// Only a regular file is attached: anything else is refused at once, and
// nothing is read from it, nothing stored.
void TestMessages::attachmentNotAFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, said);
    BoardFixture f(QStringLiteral("msg_notfile"));
    QTemporaryDir dir;
    // Only the device row uses its kind as the path directly; the other three replace it below.
    QString path = kind;
    if (kind == QLatin1String("fifo")) {
        path = dir.filePath(QStringLiteral("canal"));
        // Opening a pipe for reading normally blocks until somebody opens it for writing, and
        // nobody does here. A send that simply opened the path would hang.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("folder")) {
        path = dir.path();
    } else if (kind == QLatin1String("link")) {
        path = dir.filePath(QStringLiteral("anexo.txt"));
        // The link has an ordinary text file's name, so only looking at the target reveals the
        // device.
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    }
    // Should the send wait on the pipe, a writer comes after a while, and the test fails instead of hanging.
    std::atomic<bool> sent{false};
    std::atomic<bool> hadToWrite{false};
    // Looks at `sent` up to 100 times, 50 ms apart, about five seconds in all. If the send is
    // still not done by then and the path is the pipe, the thread opens the other end and writes
    // one byte, which releases a blocked reader.
    std::thread watchdog([&] {
        for (int i = 0; i < 100 && !sent.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (sent.load() || kind != QLatin1String("fifo"))
            return;
        // Set before the open, which can itself block. The flag turns a send that had to be
        // released into a failed test, even if the message was refused afterwards.
        hadToWrite = true;
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY);
        if (fd >= 0) {
            (void)!::write(fd, "x", 1);
            ::close(fd);
        }
    });
    page(f).destinationEdit->setText(QStringLiteral("123"));
    page(f).messageText->setPlainText(QStringLiteral("texto"));
    page(f).attachmentEdit->setText(path);
    page(f).sendButton->click();
    QVERIFY(settle(f.form().data()));
    // Set before the join, so that the watchdog leaves at its next look instead of sitting out its
    // five seconds.
    sent = true;
    watchdog.join();

    QVERIFY2(!hadToWrite.load(), "the send waited on the pipe");
    // Passing both values to a single arg() call replaces them in one pass, so a percent sign in
    // the path is not taken for a place marker.
    QCOMPARE(statusText(f), QStringLiteral("Erro: O anexo \"%1\" é %2, não um arquivo; só arquivos podem ser anexados. "
                                           "Nada foi gravado.")
                                .arg(path, said));
    QCOMPARE(f.db().scalar("select count(*) from mensagem").toInt(), 0);
    QCOMPARE(page(f).historyText->toPlainText(), QStringLiteral("Histórico:"));
}

namespace {
// Another program writing `mensagem` at the same time, taking its number as
// it pleases: the largest plus 1 inside its own insert, run again on a
// collision, knowing nothing of the monitor.
class OtherWriter : public QThread {
public:
    // Takes the same settings and count as Sender, and the same rules hold: set `go` before
    // start(), and read `errors` only after wait().
    OtherWriter(const Connection::Settings& settings, int count)
        : m_settings(settings)
        , m_count(count)
    {
    }
    QStringList errors;
    std::atomic<bool>* go = nullptr;

protected:
    void run() override
    {
        // Opened inside run() because a Qt database connection may be used only by the thread that
        // created it.
        Connection connection;
        connection.setSettings(m_settings);
        connection.open();
        // Sound by itself: its reads lock what they read.
        connection.exec(QStringLiteral("set session transaction isolation level repeatable read"));
        while (!go->load()) {
        }
        for (int i = 0; i < m_count; ++i) {
            for (int attempt = 0;; ++attempt) {
                QSqlQuery query(connection.database());
                // On an empty table max() is null and coalesce() turns it into 0, so the first
                // number is 1.
                if (query.exec(QStringLiteral("insert into mensagem (id_msg, cnpj, mensagem) "
                                              "select coalesce(max(id_msg), 0) + 1, 'outro', 'x' from mensagem")))
                    break;
                const QString code = query.lastError().nativeErrorCode();
                // 1062 is the server's duplicate key error and 1213 its deadlock error; both are
                // expected in a race and lead to another try. Any other error is recorded at once.
                // The loop gives up when attempt 51 fails, which is the 52nd try, so it can't run
                // forever.
                if ((code != QLatin1String("1062") && code != QLatin1String("1213")) || attempt > 50) {
                    errors << query.lastError().text();
                    break;
                }
            }
        }
    }

private:
    Connection::Settings m_settings;
    int m_count;
};
} // namespace

// Four rows, from the number being the key or not and from two default isolation levels.
void TestMessages::racingAnyWriter_data()
{
    QTest::addColumn<bool>("uniqueNumber");
    QTest::addColumn<QString>("isolation"); // the server's default for new sessions
    for (bool unique : {true, false}) {
        for (const char* isolation : {"REPEATABLE-READ", "READ-COMMITTED"})
            QTest::addRow("%s, %s", unique ? "id_msg the key" : "id_msg not unique", isolation)
                << unique << QString::fromLatin1(isolation);
    }
}

// The monitor and another writer that knows nothing of it: every message is
// stored, under a number no other row has.
void TestMessages::racingAnyWriter()
{
    QFETCH(bool, uniqueNumber);
    QFETCH(QString, isolation);
    TestDatabase db(QStringLiteral("msg_anywriter"));
    // Without the key the server accepts two rows with the same number, so no duplicate error can
    // warn the monitor; the distinct count below is then the only thing that would show a
    // collision.
    if (!uniqueNumber)
        db.exec(QStringLiteral("alter table mensagem drop primary key"));
    // Read before the change, so that the guard can put it back. The global value applies to
    // sessions opened afterwards, which is why it is changed before either thread starts.
    const QString globalIsolation = db.scalar("select @@global.tx_isolation").toString();
    db.execBound(QStringLiteral("set global tx_isolation = ?"), {isolation});
    // A failed check returns from the test early, and the guard restores the setting on that way
    // out too. It matters because the setting belongs to the whole server and not to this test's
    // database. Declared after `db`, the guard runs while `db` still exists.
    const auto restore =
        qScopeGuard([&] { db.execBound(QStringLiteral("set global tx_isolation = ?"), {globalIsolation}); });
    constexpr int kEach = 150;
    std::atomic<bool> go{false};
    Sender monitor(db.settings(), kEach, QStringLiteral("monitor"));
    OtherWriter other(db.settings(), kEach);
    monitor.go = &go;
    other.go = &go;
    monitor.start();
    other.start();
    go = true;
    QVERIFY(monitor.wait(120000));
    QVERIFY(other.wait(120000));
    // Neither side may report an error: the monitor must get each message stored, and it must not
    // push the other writer past its retries.
    QCOMPARE(monitor.errors, QStringList());
    QCOMPARE(other.errors, QStringList());
    QCOMPARE(db.scalar("select count(*) from mensagem").toInt(), 2 * kEach);
    QCOMPARE(db.scalar("select count(distinct id_msg) from mensagem").toInt(), 2 * kEach);
    QCOMPARE(db.scalar("select count(*) from mensagem where cnpj = 'monitor'").toInt(), kEach);
    // They did run at the same time: their numbers interleave.
    QVERIFY(db.scalar("select count(*) from mensagem m join mensagem n on n.id_msg = m.id_msg + 1 "
                      "where m.cnpj <> n.cnpj")
                .toInt() > 0);
}

// The largest number is the last an integer holds: nothing is stored, and the
// refusal says why.
void TestMessages::numbersUsedUp()
{
    // Nearly every number between 7 and the last one is free. The next number comes from the
    // largest in the table and not from a gap, so the send has to be refused.
    TestDatabase db(QStringLiteral("msg_last"));
    db.exec(QStringLiteral("insert into mensagem (id_msg, cnpj) values (7, 'a'), (2147483647, 'b')"));
    CentralData data;
    data.setSettings(db.settings());
    MessageDispatch dispatch(&data);
    const QString refused =
        sendAndWait(dispatch, {QStringLiteral("9"), QStringLiteral("x"), QString(), QStringLiteral("o")}).refusal;
    QVERIFY2(refused.contains(QLatin1String("2147483647")) && refused.contains(QStringLiteral("não foi gravada")),
             qPrintable(refused));
    // Still the two rows inserted above: the refused message left nothing behind.
    QCOMPARE(db.scalar("select count(*) from mensagem").toInt(), 2);
    // One below the end still takes the last number.
    db.exec(QStringLiteral("update mensagem set id_msg = 2147483646 where cnpj = 'b'"));
    // 2147483646 + 1 is the last value that fits, so it must be accepted; a limit set one too low
    // would fail here.
    QCOMPARE(sendAndWait(dispatch, {QStringLiteral("9"), QStringLiteral("x"), QString(), QStringLiteral("o")}).id(),
             2147483647);
}

// Three rows cover the cases of the attachment column: bytes, an empty value, and a row inserted
// without one. Only the first may show a size; the other two appear as empty cells.
void TestMessages::showMessagesGivesAttachmentSizes()
{
    BoardFixture f(QStringLiteral("msg_show"));
    // 1.5 * 1024 * 1024 is 1572864 bytes, which the grid must show as 1,5 MB and not as the bytes
    // themselves.
    const QByteArray big(qint64(1.5 * 1024 * 1024), 'x');
    // Names no columns, so the ten values have to follow the table's own column order, the one
    // checked in the field names below.
    f.db().execBound(QStringLiteral("insert into mensagem values (1, '123', 'com anexo', 0, 0, 'a.bin', ?, "
                                    "'2024-05-01', '14:05:09', 'origem')"),
                     {big});
    f.db().exec(QStringLiteral("insert into mensagem values (2, '456', 'vazio', 1, 0, '', '', '2024-05-02', "
                               "'08:00:00', 'origem')"));
    f.db().exec(QStringLiteral("insert into mensagem (id_msg, cnpj) values (3, '789')"));

    f.form().firstPage->showMessagesButton->click();
    QTRY_VERIFY(!f.form().firstPage->isLoading());
    QVERIFY2(statusText(f).isEmpty(), qPrintable(statusText(f)));
    Dataset* shared = f.form().data()->sharedQuery;
    QCOMPARE(shared->fieldNames(), QStringList({"id_msg", "cnpj", "mensagem", "leu", "tipo", "nomeanexo", "anexo",
                                                "data_envio", "hora_envio", "cnpj_origem"}));
    QCOMPARE(shared->recordCount(), 3);
    QStringList cells;
    for (int r = 0; r < 3; ++r)
        cells << shared->text(r, shared->fieldIndex(QStringLiteral("anexo")));
    // Sorted so that the comparison doesn't depend on the order in which the rows arrive; empty
    // strings come first.
    cells.sort();
    QCOMPARE(cells, QStringList({QString(), QString(), QStringLiteral("(anexo, 1,5 MB)")}));
    // Moves the current row to message 1, because the text() calls that follow take only a field
    // name and read the current row.
    QVERIFY(shared->locate(QStringLiteral("id_msg"), 1));
    QCOMPARE(shared->text(QStringLiteral("mensagem")), QStringLiteral("com anexo"));
    QCOMPARE(shared->text(QStringLiteral("data_envio")), QStringLiteral("01/05/2024"));
    QCOMPARE(shared->text(QStringLiteral("hora_envio")), QStringLiteral("14:05:09"));
    QCOMPARE(f.form().firstPage->queryGrid->model()->rowCount(), 3);
    QCOMPARE(f.form().services()->commands()->statement(), shared->sql());
}

// Shows the messages once with the gate open, then sets a password and answers it wrongly. The
// second click must end at the gate, before anything is reconnected or read again.
void TestMessages::showMessagesGateRefuses()
{
    BoardFixture f(QStringLiteral("msg_show_gate"));
    f.db().exec(QStringLiteral("insert into mensagem (id_msg, cnpj) values (1, '123')"));
    f.form().firstPage->showMessagesButton->click();
    QTRY_VERIFY(!f.form().firstPage->isLoading());
    QCOMPARE(f.form().data()->sharedQuery->recordCount(), 1);
    // The server's number for this connection. A reconnect would bring a new one, so an equal
    // number at the end proves that the connection was left alone.
    const qint64 before =
        askSession(f.form().data()->programSession, QStringLiteral("select connection_id()")).toLongLong();
    // A row the grid hasn't seen. If the refused click did reload, the last check would count 2
    // instead of 1.
    f.db().exec(QStringLiteral("insert into mensagem (id_msg, cnpj) values (2, '456')"));

    PasswordHash other;
    QVERIFY(PasswordHash::parse(PasswordHash::create(QStringLiteral("OUTRASENHA"), 1000), &other, nullptr));
    // Set only after the first showing, which had to pass the gate without a question.
    f.form().gate().setAccessPassword(other);
    Dialogs::takeShown();
    // Accepted, but with the wrong password: the case tested is a failed answer and not a
    // cancelled dialog.
    Dialogs::queueAnswer(true, QStringLiteral("ERRADA"));
    f.form().firstPage->showMessagesButton->click();
    QTRY_VERIFY(!f.form().firstPage->isLoading());

    const QList<Dialogs::ShownDialog> shown = Dialogs::takeShown();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.at(0).text, QStringLiteral("Senha inválida"));
    // A refusal at the gate is told in a dialog and not as an error in the status panel.
    QVERIFY(statusText(f).isEmpty());
    // Ended before the reconnect: same connection, the grid keeps what it showed.
    QVERIFY(f.form().data()->programSession->isOpen());
    QCOMPARE(f.form().data()->programSession->sessionId(), before);
    QCOMPARE(f.form().data()->sharedQuery->recordCount(), 1);
}

// Supplies main() with the application object that widgets need. The moc output is included after
// it because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestMessages)
#include "TestMessages.moc"
