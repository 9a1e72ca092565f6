// The function keys on the real main window, with real message boxes: each
// press acts once, wherever the focus is and whatever popup is open.
#include "BoardFixture.h"
#include "BoardPage.h"
#include "BoardView.h"
#include "CentralData.h"
#include "Dataset.h"
#include "DbGrid.h"
#include "DetailView.h"
#include "Dialogs.h"
#include "MainWindow.h"
#include "MessagesPage.h"
#include "Settle.h"
#include "SqlConsolePage.h"
#include "TicketsPage.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace {
// Closes every message box that opens, as a user would, and keeps its text.
class BoxCloser : public QObject {
public:
    // ByReturn sends Return to the open box, ByClick presses its OK button with the mouse, so both
    // ways a user dismisses a box are covered.
    enum How { ByReturn, ByClick };

    explicit BoxCloser(How how)
        : m_how(how)
    {
        // Polling is what lets the test continue: a modal box running its own event loop holds up
        // the keyClick() that opened it, but timers still fire inside that loop.
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, &BoxCloser::closeOpenBox);
        m_timer.start();
    }
    QStringList texts;

private:
    void closeOpenBox()
    {
        // No modal window, or a modal of another kind, is left alone and looked for again on the
        // next tick, 10 ms later.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // Recorded before the box goes away. The tests compare this list both as texts and as a
        // count, so a box opened twice by one press shows up as an extra entry.
        texts << box->text();
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        if (m_how == ByClick) {
            QTest::mouseClick(ok, Qt::LeftButton);
        } else {
            // Return goes to the control holding the focus inside the box, as a real key would;
            // the box itself takes it when none does.
            QWidget* focus = box->focusWidget() ? box->focusWidget() : box;
            QTest::keyClick(focus, Qt::Key_Return);
        }
    }

    How m_how;
    QTimer m_timer;
};

// Where the focus sits when a key is pressed. The data tables carry these values as int, and
// focusOn() turns them into a widget.
enum class Focus { Grid, LineEdit, Memo, Board, Nothing };
} // namespace

class TestFunctionKeys : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void actsOncePerPress_data();
    void actsOncePerPress();
    void keyAfterBoxActsOnce();
    void popupNeverHoldsKeyBack_data();
    void popupNeverHoldsKeyBack();
    void pageKeyFromListOpensNoPopup();
    void tabMovesOnFromTextBoxes_data();
    void tabMovesOnFromTextBoxes();
    void ctrlEnterOpensOnConsole_data();
    void ctrlEnterOpensOnConsole();

private:
    // The text box of the test's row, its page in front.
    QPlainTextEdit* textBox(const QString& name);
    void openTicketList();
    QWidget* focusOn(Focus focus);
    // Until what the key asked of the sessions has come back, and the box its
    // outcome opened, if any, has been closed.
    void settled();
    // The update statements the monitor sent for tickets since the log began.
    int ticketUpdates();
    int clientUpdates();
    int ticketSelects();
    int logged(const QString& pattern);
    // Where the platform delivers a key: the focused control, else the window.
    QWidget* keyTarget() const;

    // Lives for one data row: init() builds it and cleanup() destroys it, window and database
    // access included.
    std::unique_ptr<BoardFixture> m_fixture;
};

// Qt Test calls this before each data row, not just each test function, so a save made by one row
// can't change the counts of the next.
void TestFunctionKeys::init()
{
    m_fixture = std::make_unique<BoardFixture>(QStringLiteral("function_keys"));
    TestDatabase& db = m_fixture->db();
    // The fixture's own rows go first, leaving the two tickets below as the whole list.
    db.exec(QStringLiteral("delete from tickets"));
    db.exec(QStringLiteral("delete from clientes"));
    // Starts at 1 so that closing a ticket, which sets ag_atend to 0, has a value to change.
    m_fixture->insertClient(QStringLiteral("11.111.111/0001-11"), {{QStringLiteral("ag_atend"), 1}});
    // The tickets differ in obs_atendimento: the first has 'feito' and F10 may close it, the
    // second is empty and F10 is refused. They are list rows 0 and 1 in the tables below.
    db.exec(QStringLiteral("insert into tickets (codigo, cnpj, nome_empresa, status, problema, id_suporte, "
                           "obs_atendimento) values (1, '11.111.111/0001-11', 'Loja Um', 1, 'a', 1, 'feito'), "
                           "(2, '11.111.111/0001-11', 'Loja Um', 1, 'b', 2, '')"));
    QVERIFY(m_fixture->showBoard());
    openTicketList();
    // From here on the boxes are real ones, closed by a BoxCloser.
    Dialogs::setScripted(false);
}

void TestFunctionKeys::cleanup()
{
    m_fixture.reset();
}

void TestFunctionKeys::openTicketList()
{
    MainWindow& form = m_fixture->form();
    form.pageTabs->setCurrentWidget(form.ticketsPage);
    // Has to be a position that lets both tickets, of status 1, through; the count at the end of
    // this method checks it.
    form.ticketsPage->setFilterPosition(8);
    form.ticketsPage->listTickets();
    // The list arrives asynchronously, so the count means nothing until loading is over.
    QTRY_VERIFY(!form.ticketsPage->isLoading());
    // A failed check returns from this helper only, but it marks the test as failed, and because
    // init() is the caller Qt Test then skips the test body.
    QCOMPARE(form.data()->ticketsQuery->recordCount(), 2);
}

// Returns the widget the key is to be sent to, or null when the focus didn't arrive in time;
// callers must check for null.
QWidget* TestFunctionKeys::focusOn(Focus focus)
{
    TicketsPage* page = m_fixture->form().ticketsPage;
    QWidget* widget = nullptr;
    switch (focus) {
    case Focus::Grid:
        widget = page->ticketGrid;
        break;
    case Focus::LineEdit:
        widget = page->attendantEdit;
        break;
    case Focus::Memo:
        widget = page->opinionText;
        break;
    case Focus::Board:
        widget = m_fixture->board().boardView();
        break;
    // With no focused control the window itself receives the key, so it is the target returned.
    case Focus::Nothing:
        if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
        return &m_fixture->form();
    }
    // A widget on a hidden page can't take the focus, so the caller brings the right page to the
    // front first.
    widget->setFocus();
    if (!QTest::qWaitFor([widget] { return QApplication::focusWidget() == widget; }))
        return nullptr;
    return widget;
}

void TestFunctionKeys::settled()
{
    // The sessions come first because an outcome may open a box. The second wait then needs a live
    // BoxCloser, since nothing else closes a real box and the wait would run out.
    QVERIFY(settle(m_fixture->form().data()));
    QTRY_VERIFY(!qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
}

// Asked anew for each press, because closing a box or changing page can move the focus.
QWidget* TestFunctionKeys::keyTarget() const
{
    QWidget* focused = QApplication::focusWidget();
    return focused ? focused : &m_fixture->form();
}

int TestFunctionKeys::logged(const QString& pattern)
{
    // Statements are sent after the key handler returns, so counting without this wait could miss
    // some.
    settled();
    // The match may start anywhere in a statement, which is why the callers anchor with ^; without
    // the multiline option that means the very start, not the start of a later line.
    const QRegularExpression statement(pattern);
    int count = 0;
    for (const QString& sent : m_fixture->db().loggedStatements()) {
        if (statement.match(sent).hasMatch())
            ++count;
    }
    return count;
}

int TestFunctionKeys::ticketUpdates()
{
    return logged(QStringLiteral("^update `tickets` set "));
}

int TestFunctionKeys::clientUpdates()
{
    // The \n is a real line break: only a statement whose first line ends right there is counted.
    return logged(QStringLiteral("^update clientes set ag_atend = 0\n"));
}

int TestFunctionKeys::ticketSelects()
{
    // Counts whole-row reads with a line break after the table name; a select of named columns
    // from tickets is not counted.
    return logged(QStringLiteral("^select \\* from tickets\n"));
}

void TestFunctionKeys::actsOncePerPress_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("page"); // shown when the key is pressed
    QTest::addColumn<int>("focus");
    QTest::addColumn<int>("ticketRow"); // current in the list
    QTest::addColumn<int>("closeBy");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<int>("ticketUpdates");
    QTest::addColumn<int>("clientUpdates");
    QTest::addColumn<int>("ticketSelects");

    const QStringList done{QStringLiteral("Pronto")};
    const QStringList noOpinion{QString::fromUtf8("Digite o parecer técnico.")};
    // Tab positions in pageTabs, so reordering the tabs means changing these two numbers.
    const int tickets = 4;
    const int board = 3;
    const int grid = int(Focus::Grid);
    const int edit = int(Focus::LineEdit);
    const int memo = int(Focus::Memo);
    // Reads as: one "Pronto" box, one ticket update, no client update, no reading of the list.
    QTest::newRow("F9, list, Return") << int(Qt::Key_F9) << tickets << grid << 0 << int(BoxCloser::ByReturn) << done
                                      << 1 << 0 << 0;
    QTest::newRow("F9, list, click") << int(Qt::Key_F9) << tickets << grid << 0 << int(BoxCloser::ByClick) << done << 1
                                     << 0 << 0;
    QTest::newRow("F9, line edit") << int(Qt::Key_F9) << tickets << edit << 0 << int(BoxCloser::ByReturn) << done << 1
                                   << 0 << 0;
    QTest::newRow("F9, memo") << int(Qt::Key_F9) << tickets << memo << 0 << int(BoxCloser::ByClick) << done << 1 << 0
                              << 0;
    // The ticket current in the list is saved though another page is in front, and the test also
    // checks that the board stays in front.
    QTest::newRow("F9 from the board") << int(Qt::Key_F9) << board << int(Focus::Board) << 0 << int(BoxCloser::ByReturn)
                                       << done << 1 << 0 << 0;
    QTest::newRow("F9 with nothing focused")
        << int(Qt::Key_F9) << tickets << int(Focus::Nothing) << 0 << int(BoxCloser::ByReturn) << done << 1 << 0 << 0;
    // Closing stores the ticket, frees its client and reloads the list.
    QTest::newRow("F10, list") << int(Qt::Key_F10) << tickets << grid << 0 << int(BoxCloser::ByReturn) << done << 1 << 1
                               << 1;
    QTest::newRow("F10, memo, click") << int(Qt::Key_F10) << tickets << memo << 0 << int(BoxCloser::ByClick) << done
                                      << 1 << 1 << 1;
    // Row 1 is the ticket without a note: the refusal box opens and nothing is sent to the
    // database.
    QTest::newRow("F10 refused, line edit")
        << int(Qt::Key_F10) << tickets << edit << 1 << int(BoxCloser::ByReturn) << noOpinion << 0 << 0 << 0;
    QTest::newRow("F10 refused, list") << int(Qt::Key_F10) << tickets << grid << 1 << int(BoxCloser::ByClick)
                                       << noOpinion << 0 << 0 << 0;
    // No box: the list is read once.
    QTest::newRow("F8, list") << int(Qt::Key_F8) << tickets << grid << 0 << int(BoxCloser::ByReturn) << QStringList()
                              << 0 << 0 << 1;
    QTest::newRow("F8 from the board") << int(Qt::Key_F8) << board << int(Focus::Board) << 0 << int(BoxCloser::ByReturn)
                                       << QStringList() << 0 << 0 << 1;
}

void TestFunctionKeys::actsOncePerPress()
{
    QFETCH(int, key);
    QFETCH(int, page);
    QFETCH(int, focus);
    QFETCH(int, ticketRow);
    QFETCH(int, closeBy);
    QFETCH(QStringList, boxes);
    QFETCH(int, ticketUpdates);
    QFETCH(int, clientUpdates);
    QFETCH(int, ticketSelects);
    MainWindow& form = m_fixture->form();
    // Moved before the status is set, so that the change belongs to this row's ticket.
    form.data()->ticketsQuery->moveTo(ticketRow);
    form.ticketsPage->statusCombo->setCurrentIndex(2); // a save has a change to store
    form.pageTabs->setCurrentIndex(page);
    QWidget* target = focusOn(Focus(focus));
    QVERIFY(target);
    // Started only now, so the list read during init() isn't counted.
    m_fixture->db().startStatementLog();
    // Must exist before the key is pressed, as the box may open inside keyClick() and keep it from
    // returning.
    BoxCloser closer{BoxCloser::How(closeBy)};

    QTest::keyClick(target, Qt::Key(key));
    QTest::qWait(100); // a second delivery would have come by now
    settled();
    QTRY_VERIFY(!form.ticketsPage->isLoading());

    QCOMPARE(closer.texts, boxes);
    // The fetched variables hide the methods of the same name, hence this->.
    QCOMPARE(this->ticketUpdates(), ticketUpdates);
    QCOMPARE(this->clientUpdates(), clientUpdates);
    QCOMPARE(this->ticketSelects(), ticketSelects);
    QCOMPARE(form.pageTabs->currentIndex(), page);
}

void TestFunctionKeys::keyAfterBoxActsOnce()
{
    // Each press after a box has closed is one more save, delivered wherever the
    // focus went when the box closed.
    MainWindow& form = m_fixture->form();
    QWidget* target = focusOn(Focus::Grid);
    QVERIFY(target);
    m_fixture->db().startStatementLog();
    BoxCloser closer(BoxCloser::ByReturn);
    for (int press = 1; press <= 3; ++press) {
        // Alternates 2, 5, 2, starting from a stored status of 1, so each press has a change to
        // store.
        form.ticketsPage->statusCombo->setCurrentIndex(press % 2 ? 2 : 5);
        QTest::keyClick(keyTarget(), Qt::Key_F9);
        QTest::qWait(50);
        settled();
        // Neither the closer nor the log is reset between presses, so both totals must equal the
        // press number: after the third, three boxes and three updates.
        QCOMPARE(closer.texts.size(), press);
        QCOMPARE(ticketUpdates(), press);
    }
    QCOMPARE(form.pageTabs->currentWidget(), form.ticketsPage);
}

void TestFunctionKeys::popupNeverHoldsKeyBack_data()
{
    QTest::addColumn<QString>("popup");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("ticketUpdates");
    QTest::addColumn<int>("ticketSelects");
    QTest::newRow("status list, F9") << "status list" << int(Qt::Key_F9) << 1 << 0;
    QTest::newRow("status list, F8") << "status list" << int(Qt::Key_F8) << 0 << 1;
    QTest::newRow("board menu, F9") << "board menu" << int(Qt::Key_F9) << 1 << 0;
    QTest::newRow("board menu, F8") << "board menu" << int(Qt::Key_F8) << 0 << 1;
}

void TestFunctionKeys::popupNeverHoldsKeyBack()
{
    QFETCH(QString, popup);
    QFETCH(int, key);
    QFETCH(int, ticketUpdates);
    QFETCH(int, ticketSelects);
    MainWindow& form = m_fixture->form();
    // Leaves a change pending: F9 must store it once, while the F8 rows expect no update in spite
    // of it.
    form.ticketsPage->statusCombo->setCurrentIndex(4);
    if (popup == QLatin1String("status list")) {
        form.ticketsPage->statusCombo->setFocus();
        form.ticketsPage->statusCombo->showPopup();
    } else {
        form.pageTabs->setCurrentWidget(form.boardPage);
        // popup() returns at once, unlike exec(), so the test can go on to press the key with the
        // menu open.
        form.boardPage->popupMenu()->popup(form.boardPage->mapToGlobal(QPoint(40, 40)));
    }
    QTRY_VERIFY(QApplication::activePopupWidget());
    m_fixture->db().startStatementLog();
    BoxCloser closer(BoxCloser::ByReturn);

    // The platform hands keys to the open popup.
    QWidget* open = QApplication::activePopupWidget();
    QTest::keyClick(open->focusWidget() ? open->focusWidget() : open, Qt::Key(key));
    QTest::qWait(50);
    settled();

    QVERIFY(!QApplication::activePopupWidget());
    QCOMPARE(this->ticketUpdates(), ticketUpdates);
    QCOMPARE(this->ticketSelects(), ticketSelects);
    // Each save opens one box and F8 opens none, so the expected updates, 1 or 0, are also the
    // expected boxes.
    QCOMPARE(closer.texts.size(), ticketUpdates);
}

void TestFunctionKeys::pageKeyFromListOpensNoPopup()
{
    // A status chosen with the keyboard leaves the focus in the status list;
    // F4 shows the board and leaves no list open over it, so F9 still saves.
    MainWindow& form = m_fixture->form();
    QComboBox* status = form.ticketsPage->statusCombo;
    status->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), status);
    // Moves the status from 1 to 2, the value looked for in the database at the end.
    QTest::keyClick(status, Qt::Key_Down);

    // F4 is also the key with which a QComboBox opens its own list, so the page change has to win
    // over the focused control.
    QTest::keyClick(status, Qt::Key_F4);
    QCOMPARE(form.pageTabs->currentWidget(), form.boardPage);
    // Time for a list opened late to appear before checking that there is none.
    QTest::qWait(50);
    QVERIFY(!QApplication::activePopupWidget());

    m_fixture->db().startStatementLog();
    BoxCloser closer(BoxCloser::ByReturn);
    QTest::keyClick(keyTarget(), Qt::Key_F9);
    QTest::qWait(50);
    settled();
    QCOMPARE(ticketUpdates(), 1);
    QCOMPARE(closer.texts, QStringList{QStringLiteral("Pronto")});
    QCOMPARE(m_fixture->db().scalar(QStringLiteral("select status from tickets where codigo = 1")).toInt(), 2);
}

// Looks a box up by object name, or returns null when no name matches. Its page is raised because
// the tests go on to focus the box.
QPlainTextEdit* TestFunctionKeys::textBox(const QString& name)
{
    MainWindow& form = m_fixture->form();
    const QList<QPair<QWidget*, QPlainTextEdit*>> boxes = {
        {form.boardPage, m_fixture->board().detailView()->clientMessage},
        {form.ticketsPage, form.ticketsPage->problemText},
        {form.ticketsPage, form.ticketsPage->opinionText},
        {form.messagesPage, form.messagesPage->messageText},
        {form.consolePage, form.consolePage->statementBox},
    };
    for (const auto& [page, box] : boxes) {
        if (box->objectName() == name) {
            form.pageTabs->setCurrentWidget(page);
            return box;
        }
    }
    return nullptr;
}

void TestFunctionKeys::tabMovesOnFromTextBoxes_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("movesOn");
    QTest::newRow("board's client message") << "Memo2" << true;
    QTest::newRow("ticket's problem") << "DBMemo1" << true;
    QTest::newRow("ticket's technical note") << "DBMemo2" << true;
    QTest::newRow("message to send") << "MemoMensagemEnviar" << true;
    // The console's statement takes a tab as typed.
    QTest::newRow("console's statement") << "Memo1" << false;
}

void TestFunctionKeys::tabMovesOnFromTextBoxes()
{
    QFETCH(QString, box);
    QFETCH(bool, movesOn);
    QPlainTextEdit* edit = textBox(box);
    QVERIFY(edit);
    edit->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), edit);
    const QString before = edit->toPlainText();
    QTest::keyClick(edit, Qt::Key_Tab);
    // One flag drives both checks: either the focus leaves and no tab is typed, or the focus stays
    // and the text gains a tab.
    QCOMPARE(QApplication::focusWidget() != edit, movesOn);
    QCOMPARE(edit->toPlainText().contains(QLatin1Char('\t')), !movesOn);
    if (movesOn)
        QCOMPARE(edit->toPlainText(), before);
}

void TestFunctionKeys::ctrlEnterOpensOnConsole_data()
{
    // Qt reports the main Return key and the keypad's Enter as different key codes, so each gets a
    // row.
    QTest::addColumn<int>("key");
    QTest::newRow("Ctrl+Return") << int(Qt::Key_Return);
    QTest::newRow("Ctrl+Enter on the keypad") << int(Qt::Key_Enter);
}

void TestFunctionKeys::ctrlEnterOpensOnConsole()
{
    QFETCH(int, key);
    QPlainTextEdit* statement = textBox(QStringLiteral("Memo1"));
    QVERIFY(statement);
    statement->setPlainText(QStringLiteral("select 7 as sete"));
    statement->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), statement);
    // A keypad key carries KeypadModifier besides Ctrl, so a handler comparing the modifiers with
    // Ctrl alone would fail the second row.
    QTest::keyClick(statement, Qt::Key(key),
                    key == Qt::Key_Enter ? Qt::ControlModifier | Qt::KeypadModifier : Qt::ControlModifier);
    // The statement runs through a session, so the shared query is filled only after this wait.
    settled();
    // Opened, not typed into: the statement as it was, its row in the shared query.
    QCOMPARE(statement->toPlainText(), QStringLiteral("select 7 as sete"));
    Dataset* shared = m_fixture->form().data()->sharedQuery;
    QVERIFY(shared->isOpen());
    QCOMPARE(shared->fieldNames(), QStringList{QStringLiteral("sete")});
    QCOMPARE(shared->value(0, 0).toInt(), 7);
}

QTEST_MAIN(TestFunctionKeys)
#include "TestFunctionKeys.moc"
