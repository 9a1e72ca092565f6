// The main window: its pages, timers, function keys, clock and the handlers
// it hangs on the shared queries.
#include "AccessGate.h"
#include "AppConfig.h"
#include "AudioLibrary.h"
#include "BoardPage.h"
#include "CentralData.h"
#include "Connection.h"
#include "Dataset.h"
#include "DbGrid.h"
#include "Dialogs.h"
#include "ErrorLine.h"
#include "ErrorRecovery.h"
#include "FirstPage.h"
#include "MainWindow.h"
#include "MonitorPage.h"
#include "SessionWorker.h"
#include "Settle.h"
#include "SqlConsolePage.h"
#include "TestDatabase.h"
#include "TicketsPage.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace {
// Written into the settings file by initTestCase and typed at the access prompt by showUnlocked.
// Both must use the same value, or the window stays locked.
const QString kPassword = QStringLiteral("Senha#2020");

// Counts the key presses a widget receives.
class KeyRecorder : public QObject {
public:
    // Installs itself as an event filter and does not own the watched object. Qt drops the filter
    // when either of the two is destroyed.
    explicit KeyRecorder(QObject* watched) { watched->installEventFilter(this); }
    int pressesOf(int key) const { return static_cast<int>(m_keys.count(key)); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // A key click also sends a release, and Qt may send a shortcut query first. Counting
        // KeyPress alone makes one click count as one.
        if (event->type() == QEvent::KeyPress)
            m_keys << static_cast<QKeyEvent*>(event)->key();
        // Returning false lets the event go on to the watched widget, so recording does not change
        // what the key does there.
        return false;
    }

private:
    QList<int> m_keys;
};

// Counts the rows the grid's model offers, which is what the grid shows, and not the rows of the
// table on the server.
int rows(DbGrid* grid)
{
    return grid->model()->rowCount();
}
} // namespace

// Drives a real MainWindow against a test database. The database and the settings live for the
// whole run, while init builds a new window for each data row and cleanup destroys it. Tests call
// showUnlocked to get past the access prompt, act through the window's own controls or datasets,
// wait for the sessions with settle, and then read the grids, the status panel and the recorded
// dialogs.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void testConnectionNamesTheEncryption();
    void exposedSettingsSaidAtStart_data();
    void exposedSettingsSaidAtStart();

    void pages_data();
    void pages();
    void timersRunFromStart_data();
    void timersRunFromStart();
    void functionKeys_data();
    void functionKeys();
    void clock_data();
    void clock();
    void activationSelectsConfiguredProfile();
    void increaseTimeout_data();
    void increaseTimeout();
    void testConnectionReconnectsAndEmptiesGrids();
    void openingEchoesStatement_data();
    void openingEchoesStatement();
    void ticketStatusFollowsCurrentTicket_data();
    void ticketStatusFollowsCurrentTicket();
    void editError_data();
    void editError();

private:
    // Shows the window and confirms the right access password at its first prompt.
    void showUnlocked();
    // A line edit of the window itself, outside the pages, holding the focus.
    QLineEdit* focusedEdit();
    void insertTickets();

    // Created once in initTestCase. The tables are emptied before each test row, but the database
    // itself stays.
    std::unique_ptr<TestDatabase> m_db;
    AppConfig m_config;
    // The window receives this object's address, so it is declared before m_form and outlives it.
    AudioLibrary m_audio;
    std::unique_ptr<MainWindow> m_form;
};

void TestMainWindow::initTestCase()
{
    // The database comes first because the settings file loaded below is written by it and points
    // to it.
    m_db = std::make_unique<TestDatabase>(QStringLiteral("main_window"));
    QString error;
    // When this fails, QtTest runs none of the tests, and the loader's own message is printed as
    // the reason.
    QVERIFY2(m_config.load(m_db->writeConfig(kPassword), &error), qPrintable(error));
}

void TestMainWindow::init()
{
    // Scripting starts before the window is built, so a prompt takes its answer from the queue and
    // does not wait for a person.
    Dialogs::setScripted(true);
    // Tests insert fixed keys, such as ticket codes 1 to 7. Rows left by the previous test would
    // collide with them and change the counts.
    m_db->exec(QStringLiteral("delete from clientes"));
    m_db->exec(QStringLiteral("delete from tickets"));
    m_form = std::make_unique<MainWindow>(m_config, &m_audio);
}

void TestMainWindow::cleanup()
{
    // The window goes while dialogs are still scripted, so anything it said while closing could
    // not open a real one.
    m_form.reset();
    Dialogs::setScripted(false);
}

// Brings the window to the state most tests start from: unlocked, active and with no dialogs on
// record. A failed check in here returns from this helper alone, so the calling test goes on,
// though its row is already marked as failed.
void TestMainWindow::showUnlocked()
{
    // The answer must be queued before show(), since showing the window is what brings up the
    // prompt.
    Dialogs::queueAnswer(true, kPassword);
    m_form->show();
    // Waits until the prompt has taken the answer; until then the window is still locked.
    QTRY_COMPARE(Dialogs::pendingAnswers(), 0);
    // Widgets get keyboard focus only in an active window, and activation is also what
    // activationSelectsConfiguredProfile relies on.
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    QCoreApplication::processEvents();
    // Throws away the record of the access prompt, so that a later takeShown() returns only what
    // the test itself caused.
    Dialogs::takeShown();
}

// The edit belongs to the window and is deleted with it. It lies outside the tab pages, so
// changing the page does not hide it. Returns null if focus does not arrive in time, which the
// caller must check.
QLineEdit* TestMainWindow::focusedEdit()
{
    auto* edit = new QLineEdit(m_form.get());
    edit->setGeometry(0, 0, 200, 24);
    edit->show();
    edit->setFocus();
    if (!QTest::qWaitFor([edit] { return QApplication::focusWidget() == edit; }))
        return nullptr;
    return edit;
}

// Needs an empty tickets table, which init provides. Tests address the tickets by row number, and
// row n holds codigo n + 1: row 4 is codigo 5 with status 8. A ticket put in the middle would
// shift every later row.
void TestMainWindow::insertTickets()
{
    // Row order by codigo: statuses 1, 3, 9, NULL, 8, 0, -1.
    m_db->exec(QStringLiteral("insert into tickets (codigo, cnpj, status, problema) values "
                              "(1, '11', 1, 'a'), (2, '22', 3, 'b'), (3, '33', 9, 'c'), (4, '44', null, 'd'), "
                              "(5, '55', 8, 'e'), (6, '66', 0, 'f'), (7, '77', -1, 'g')"));
}

void TestMainWindow::pages_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("caption"); // for the first page: how it ends
    // The object name is left empty because the first page is checked by the end of its caption
    // alone.
    QTest::newRow("first") << 0 << ""
                           << "[F1]";
    QTest::newRow("SQL console") << 1 << "pgsqlbanco"
                                 << "Executar Comandos SQL no Banco [F2]";
    QTest::newRow("activity monitor") << 2 << "pgMonitor"
                                      << "Monitor de Atividades [F3]";
    QTest::newRow("client board") << 3 << "TabPosicao" << QString::fromUtf8("Posição dos Clientes [F4]");
    QTest::newRow("tickets") << 4 << "TabTickets"
                             << "Tikets de Atendimento [F7]";
    QTest::newRow("messages") << 5 << "TabSheet1"
                              << "Envio de Mensagens para os Clientes";
}

void TestMainWindow::pages()
{
    QFETCH(int, index);
    QFETCH(QString, objectName);
    QFETCH(QString, caption);
    showUnlocked();

    QCOMPARE(m_form->objectName(), QStringLiteral("Form1"));
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Brisalto Software - Monitor. 2020 [06/02/2020]"));
    auto* pages = m_form->findChild<QTabWidget*>(QStringLiteral("PageControl1"));
    QVERIFY(pages);
    // Must agree with the rows of pages_data, indexes 0 to 5: a new page needs a row there and a
    // new count here.
    QCOMPARE(pages->count(), 6);
    QCOMPARE(pages->currentIndex(), 0);
    if (index == 0) {
        QVERIFY2(pages->tabText(0).endsWith(caption), qPrintable(pages->tabText(0)));
    } else {
        QCOMPARE(pages->tabText(index), caption);
        QCOMPARE(pages->widget(index)->objectName(), objectName);
    }
}

void TestMainWindow::timersRunFromStart_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("interval");
    // True when the interval at start is random, so that only its range can be checked.
    QTest::addColumn<bool>("spread");
    // The refresh timer's first tick falls at a random point of its interval.
    QTest::newRow("board refresh") << "Timer1" << 120000 << true;
    QTest::newRow("legend and alert") << "Timerval" << 5000 << false;
    QTest::newRow("clock") << "TimerHora" << 1000 << false;
}

void TestMainWindow::timersRunFromStart()
{
    QFETCH(QString, name);
    QFETCH(int, interval);
    QFETCH(bool, spread);
    // Looked up before the window is shown: the timers must already run once the constructor has
    // finished.
    auto* timer = m_form->findChild<QTimer*>(name);
    QVERIFY(timer);
    // For the board refresh the value may be anything from 0 to 119999, so it is held to the range
    // and not to an exact figure.
    if (spread)
        QVERIFY2(timer->interval() >= 0 && timer->interval() < interval,
                 qPrintable(QString::number(timer->interval())));
    else
        QCOMPARE(timer->interval(), interval);
    QVERIFY(timer->isActive());
    // A single-shot timer would tick once and then leave the board, the alert or the clock
    // standing still.
    QVERIFY(!timer->isSingleShot());

    // isVisible() is false for every child of a window not yet shown, so the check on the label
    // below means something only after this.
    showUnlocked();
    auto* label = m_form->findChild<QLabel*>(QStringLiteral("Label34"));
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("Status SND"));
    QVERIFY(!label->isVisible());
}

void TestMainWindow::functionKeys_data()
{
    // Keys and modifiers travel as plain int and are cast back to the Qt types at the click.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("startPage");
    QTest::addColumn<int>("expectedPage");
    QTest::addColumn<QString>("button"); // pressed by the key; empty: none
    // Starts on page 5 because page 0 is where F1 leads; starting there would prove nothing.
    QTest::newRow("F1") << int(Qt::Key_F1) << 0 << 5 << 0 << "";
    QTest::newRow("F2") << int(Qt::Key_F2) << 0 << 0 << 1 << "";
    QTest::newRow("F3") << int(Qt::Key_F3) << 0 << 0 << 2 << "";
    QTest::newRow("F4") << int(Qt::Key_F4) << 0 << 0 << 3 << "";
    QTest::newRow("F7") << int(Qt::Key_F7) << 0 << 0 << 4 << "";
    QTest::newRow("F5 stops the alert") << int(Qt::Key_F5) << 0 << 1 << 1 << "btnpararsom";
    QTest::newRow("F6 refreshes the board") << int(Qt::Key_F6) << 0 << 0 << 0 << "BtnAtualizar";
    // Shift and Ctrl do not turn F6 into another command: the refresh button is pressed as with
    // the bare key.
    QTest::newRow("Shift+F6") << int(Qt::Key_F6) << int(Qt::ShiftModifier) << 2 << 2 << "BtnAtualizar";
    QTest::newRow("Ctrl+F6") << int(Qt::Key_F6) << int(Qt::ControlModifier) << 5 << 5 << "BtnAtualizar";
    QTest::newRow("F8") << int(Qt::Key_F8) << 0 << 0 << 0 << "BtnAtualizar1";
    QTest::newRow("F9") << int(Qt::Key_F9) << 0 << 3 << 3 << "BitBtn9";
    QTest::newRow("F10") << int(Qt::Key_F10) << 0 << 5 << 5 << "BitBtn10";
    // Besides going to the whole screen, F11 selects the board, so the page changes from 2 to 3.
    QTest::newRow("F11 puts the board on the whole screen") << int(Qt::Key_F11) << 0 << 2 << 3 << "";
    QTest::newRow("F12 does nothing") << int(Qt::Key_F12) << 0 << 2 << 2 << "";
    QTest::newRow("a letter does nothing") << int(Qt::Key_A) << 0 << 1 << 1 << "";
}

void TestMainWindow::functionKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, startPage);
    QFETCH(int, expectedPage);
    QFETCH(QString, button);
    showUnlocked();

    // Only what the key does is under test: the page actions the buttons and keys
    // start are detached from their handlers and counted.
    const QStringList buttonNames = {QStringLiteral("btnpararsom"), QStringLiteral("BtnAtualizar"),
                                     QStringLiteral("BtnAtualizar1"), QStringLiteral("BitBtn9"),
                                     QStringLiteral("BitBtn10")};
    // QSignalSpy cannot be copied, hence the pointers. The spies stand in the order of
    // buttonNames, and the check at the end pairs them by index.
    std::vector<std::unique_ptr<QSignalSpy>> clicks;
    for (const QString& name : buttonNames) {
        auto* b = m_form->findChild<QPushButton*>(name);
        QVERIFY2(b, qPrintable(name));
        auto* action = b->findChild<QAction*>();
        QVERIFY2(action, qPrintable(name));
        // Cuts every receiver of the signal, so it must come before the spy is made; in the other
        // order the spy would be cut off too and count nothing.
        QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
        clicks.push_back(std::make_unique<QSignalSpy>(action, &QAction::triggered));
    }

    m_form->pageTabs->setCurrentIndex(startPage);
    // Focus is taken after the page is chosen, since a change of page can move the focus.
    QLineEdit* edit = focusedEdit();
    QVERIFY(edit);
    KeyRecorder received(edit);

    QTest::keyClick(edit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    QCOMPARE(m_form->pageTabs->currentIndex(), expectedPage);
    // Each button is checked, not just the expected one: the named action fires exactly once and
    // the others stay at 0. An empty name matches none, so then all must be 0.
    for (int i = 0; i < buttonNames.size(); ++i)
        QCOMPARE(clicks.at(i)->count(), buttonNames.at(i) == button ? 1 : 0);
    // The window only looks at the key: the focused control still gets it.
    QCOMPARE(received.pressesOf(key), 1);
    // The letter must also arrive as text, which shows that the edit handled the key and did not
    // merely see it.
    if (key == Qt::Key_A)
        QCOMPARE(edit->text(), QStringLiteral("a"));
}

void TestMainWindow::clock_data()
{
    // 0 and -1 differ: 0 refreshes an empty board and must show a count of 0, while -1 leaves the
    // title empty.
    QTest::addColumn<int>("clients"); // loaded by a refresh first; -1: no refresh
    QTest::addColumn<QString>("title");
    QTest::newRow("before any refresh") << -1 << "";
    QTest::newRow("after a refresh of 3 clients")
        << 3 << QString::fromUtf8("Brisalto Software - Sistema Auxiliar de Suporte - Reg.: 3");
    QTest::newRow("after a refresh of no clients")
        << 0 << QString::fromUtf8("Brisalto Software - Sistema Auxiliar de Suporte - Reg.: 0");
}

void TestMainWindow::clock()
{
    QFETCH(int, clients);
    QFETCH(QString, title);
    // Does not run at all for 0 or -1. For 3 it stores cnpj 1000, 1001 and 1002, before the window
    // is shown and any refresh can read them.
    for (int i = 0; i < clients; ++i) {
        m_db->exec(QStringLiteral("insert into clientes (cnpj, razaosocial, nomefantasia, cidade, estado) values "
                                  "('%1', 'Loja %1', 'Loja %1', 'Recife', 'PE')")
                       .arg(1000 + i));
    }
    showUnlocked();
    if (clients >= 0) {
        m_form->boardPage->controls.refreshButton->click();
        // The click only starts the refresh; the count in the title is known once it has ended.
        QTRY_VERIFY(!m_form->boardPage->isRefreshing());
        // The panel must hold no message, so that a failed refresh is reported here and not as a
        // wrong count below.
        QCOMPARE(m_form->boardPage->statusPanel(1)->text(), QString());
    }

    // Wait for a tick that writes the line anew.
    QLabel* line = m_form->boardPage->titleBand;
    // Emptied first, so that any text found afterwards was written by a later tick and not left
    // from before.
    line->clear();
    // The date is taken before the wait and again after it. If midnight falls in between, the line
    // may rightly show either day.
    const QDate dayBefore = QDate::currentDate();
    QTRY_VERIFY(!line->text().isEmpty());
    const QDateTime after = QDateTime::currentDateTime();

    // The title has " - " in it too, so the date and time shapes mark where it ends. Group 1 is
    // the title, 2 the date, 3 the time and 4 whatever follows.
    static const QRegularExpression pattern(
        QStringLiteral("^(.*) - (\\d\\d/\\d\\d/\\d\\d\\d\\d) - (\\d\\d:\\d\\d:\\d\\d)(.*)$"));
    const QRegularExpressionMatch match = pattern.match(line->text());
    QVERIFY2(match.hasMatch(), qPrintable(line->text()));
    QCOMPARE(match.captured(1), title);
    // After a refresh, the line also says when it was.
    QCOMPARE(match.captured(4).startsWith(QStringLiteral(" - Atualizado às ")), clients >= 0);
    const QDate shown = QDate::fromString(match.captured(2), QStringLiteral("dd/MM/yyyy"));
    QVERIFY2(shown == dayBefore || shown == after.date(), qPrintable(match.captured(2)));
    const QTime time = QTime::fromString(match.captured(3), QStringLiteral("HH:mm:ss"));
    QVERIFY(time.isValid());
    // The added day handles midnight: 23:59:59 shown and 00:00:01 read gives -86398 + 86400 = 2
    // seconds. Without a change of day the remainder takes the added day off again.
    const int lag = (time.secsTo(after.time()) + 86400) % 86400;
    QVERIFY2(lag <= 3, qPrintable(match.captured(3)));
}

void TestMainWindow::activationSelectsConfiguredProfile()
{
    // Another profile's names are in place until the window is activated.
    m_form->data()->setProfileCode(QStringLiteral("02"));
    // Names a database other than the test's, so the reconnect below can reach the right one only
    // if activation has put the configured names back.
    m_form->data()->programSession->setNames(QStringLiteral("outro_banco"), QString());
    showUnlocked();
    QCOMPARE(m_form->data()->profileCode(), QStringLiteral("01"));

    // With profile 01, the reconnect of "Testar Conexão" takes the configured names.
    m_form->firstPage->testConnectionButton->click();
    QVERIFY(settle(m_form->data()));
    QCOMPARE(m_form->boardPage->statusPanel(1)->text(), QString());
    QVERIFY(m_form->data()->programSession->isOpen());
    // Asks the server which database the session uses, so the proof does not rest on what the
    // program believes it set.
    QCOMPARE(askSession(m_form->data()->programSession, QStringLiteral("select database()")).toString(), m_db->name());
}

void TestMainWindow::increaseTimeout_data()
{
    QTest::addColumn<bool>("openFirst");
    // A closed connection gives 2, one statement on opening and one for the button. An open one
    // gives 1, for the button alone.
    QTest::addColumn<int>("timeoutStatements");
    QTest::newRow("connection closed: opened, then sent again") << false << 2;
    QTest::newRow("connection open: sent once") << true << 1;
}

void TestMainWindow::increaseTimeout()
{
    QFETCH(bool, openFirst);
    QFETCH(int, timeoutStatements);
    showUnlocked();
    SessionWorker* program = m_form->data()->programSession;
    if (openFirst)
        QVERIFY(askSession(program, QStringLiteral("select 1")).isValid());
    // Confirms the starting state: showing the window must not have opened the session by itself,
    // or the closed case would test the open one.
    QCOMPARE(program->isOpen(), openFirst);

    // Started after the optional opening query, so statements sent during that earlier opening are
    // not counted.
    m_db->startStatementLog();
    m_form->firstPage->raiseTimeoutButton->click();
    QVERIFY(settle(m_form->data()));
    QVERIFY(program->isOpen());
    // Read after the click, because in the closed case the session has no id until the button
    // opens it. The log is then filtered by this id, which keeps other sessions out of the count.
    const qint64 id = program->sessionId();

    const QStringList statements = m_db->loggedStatements(id);
    QCOMPARE(statements.count(QStringLiteral("SET wait_timeout=28800")), timeoutStatements);
    QCOMPARE(Dialogs::takeShown().size(), 0);
    QCOMPARE(m_form->boardPage->statusPanel(1)->text(), QString());
}

void TestMainWindow::testConnectionNamesTheEncryption()
{
    // The TLS-only test server, checked against the test CA.
    const QString tlsDir = qEnvironmentVariable("MONITOR_TEST_TLS_DIR");
    // Without the TLS server the test fails and is not skipped, so a run that leaves it out cannot
    // pass unnoticed.
    QVERIFY2(!tlsDir.isEmpty(), "run through scripts/test, which starts the TLS test server");
    showUnlocked();
    // Starts from the window's current settings and changes just what the other server needs. They
    // must be set before the click, which connects with them.
    Connection::Settings settings = m_form->data()->settings();
    settings.port = qEnvironmentVariableIntValue("MONITOR_TEST_TLS_PORT");
    settings.userName = qEnvironmentVariable("MONITOR_TEST_TLS_USER");
    settings.password = qEnvironmentVariable("MONITOR_TEST_TLS_PASSWORD");
    // No default database is chosen; the queries below name information_schema themselves.
    settings.databaseName.clear();
    settings.tlsCa = tlsDir + QStringLiteral("/ca.pem");
    settings.tlsRequired = true;
    m_form->data()->setSettings(settings);

    m_form->firstPage->testConnectionButton->click();
    QVERIFY(settle(m_form->data()));

    const QList<Dialogs::ShownDialog> shown = Dialogs::takeShown();
    QCOMPARE(shown.size(), 1);
    const QStringList lines = shown.at(0).text.split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0), QStringLiteral("Conexão OK"));
    // Anchored at both ends, so the line may say nothing else. Group 1 is the protocol, group 2
    // the cipher.
    const QRegularExpression said(QStringLiteral("^Conexão cifrada: (TLSv1\\.[0-9]), ([A-Z0-9_-]+)\\.$"));
    const QRegularExpressionMatch match = said.match(lines.at(1));
    QVERIFY2(match.hasMatch(), qPrintable(lines.at(1)));
    // What the server says of the session.
    SessionWorker* program = m_form->data()->programSession;
    // The same session is asked for its own status, so the message must describe the connection
    // really in use and not just the settings.
    QCOMPARE(match.captured(2),
             askSession(program, QStringLiteral("select variable_value from information_schema.session_status "
                                                "where variable_name = 'Ssl_cipher'"))
                 .toString());
    QCOMPARE(match.captured(1),
             askSession(program, QStringLiteral("select variable_value from information_schema.session_status "
                                                "where variable_name = 'Ssl_version'"))
                 .toString());
}

void TestMainWindow::exposedSettingsSaidAtStart_data()
{
    QTest::addColumn<QFileDevice::Permissions>("mode");
    QTest::addColumn<bool>("said");
    const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QTest::newRow("owner only") << owner << false;
    // Only reading by group and others is added; that alone must bring the warning.
    QTest::newRow("readable by everybody") << (owner | QFileDevice::ReadGroup | QFileDevice::ReadOther) << true;
}

void TestMainWindow::exposedSettingsSaidAtStart()
{
    QFETCH(QFileDevice::Permissions, mode);
    QFETCH(bool, said);

    // A settings file in a folder that everybody may pass (as /tmp is).
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QFileDevice::Permissions passable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                              QFileDevice::ExeGroup | QFileDevice::ExeOther;
    // QTemporaryDir makes a folder for its owner alone. Others need the right to pass through it,
    // or the file's own mode would not expose it.
    QVERIFY(QFile::setPermissions(folder.path(), passable));
    const QString path = folder.filePath(QStringLiteral("monitor.ini"));
    // A copy is used so that the change of mode does not touch the settings file of the test
    // database.
    QVERIFY(QFile::copy(m_db->writeConfig(kPassword), path));
    // The mode is set before load(), so the file already has it when the settings are read.
    QVERIFY(QFile::setPermissions(path, mode));
    AppConfig config;
    QString error;
    QVERIFY2(config.load(path, &error), qPrintable(error));

    // Destroyed first on its own: assigning straight away would build the new window while the old
    // one still existed.
    m_form.reset();
    m_form = std::make_unique<MainWindow>(config, &m_audio);
    showUnlocked();
    const QString status = m_form->boardPage->statusPanel(1)->text();
    // With owner-only rights the panel stays empty, and there is no message left to examine.
    if (!said) {
        QCOMPARE(status, QString());
        return;
    }
    QVERIFY2(status.startsWith(QStringLiteral("Atenção: ")), qPrintable(status));
    // The warning has to help whoever reads it: it names the file and the command that closes it,
    // and it must not repeat the password on screen.
    QVERIFY2(status.contains(path), qPrintable(status));
    QVERIFY2(status.contains(QStringLiteral("chmod 600")), qPrintable(status));
    QVERIFY2(!status.contains(TestDatabase::adminPassword()), qPrintable(status));
}

void TestMainWindow::testConnectionReconnectsAndEmptiesGrids()
{
    m_db->exec(QStringLiteral("insert into clientes (cnpj, cidade, estado) values ('1', 'Recife', 'PE'), "
                              "('2', 'Natal', 'RN')"));
    insertTickets();
    showUnlocked();
    CentralData* data = m_form->data();
    readInto(data->sharedQuery, m_db->settings(), QStringLiteral("select * from clientes"));
    readInto(data->clientsQuery, m_db->settings(), QStringLiteral("select * from clientes"));
    readInto(data->ticketsQuery, m_db->settings(), QStringLiteral("select * from tickets order by codigo"));
    // Each grid follows a dataset of its own: the first page's the shared query, the monitor's the
    // clients, the ticket page's the tickets. Full grids are needed here, or finding them empty
    // later would prove nothing.
    QCOMPARE(rows(m_form->firstPage->queryGrid), 2);
    QCOMPARE(rows(m_form->monitorPage->clientGrid), 2);
    QCOMPARE(rows(m_form->ticketsPage->ticketGrid), 7);
    // Opens the program's session so that there is an old id to compare with after the reconnect.
    QVERIFY(askSession(data->programSession, QStringLiteral("select 1")).isValid());
    const qint64 before = data->programSession->sessionId();
    Dialogs::takeShown();

    m_form->firstPage->testConnectionButton->click();
    QVERIFY(settle(data));

    const QList<Dialogs::ShownDialog> shown = Dialogs::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).kind, Dialogs::Kind::Message);
    // The test server speaks without TLS, and the message says so.
    QCOMPARE(shown.at(0).text, QStringLiteral("Conexão OK\nConexão sem criptografia (sem TLS)."));
    QVERIFY(data->programSession->isOpen());
    QCOMPARE(rows(m_form->firstPage->queryGrid), 0);
    QCOMPARE(rows(m_form->monitorPage->clientGrid), 0);
    QCOMPARE(rows(m_form->ticketsPage->ticketGrid), 0);
    QVERIFY(!data->sharedQuery->isOpen());
    QVERIFY(!data->clientsQuery->isOpen());
    QVERIFY(!data->ticketsQuery->isOpen());
    // A different id shows that the server gave a new session; an open flag alone could also mean
    // that the old one was kept.
    QVERIFY(data->programSession->sessionId() != before);

    // Read again, they fill again.
    readInto(data->sharedQuery, m_db->settings(), QStringLiteral("select * from clientes"));
    // Closing the dataset must not detach the grid: the next reading shows up without any new
    // wiring.
    QCOMPARE(rows(m_form->firstPage->queryGrid), 2);
}

void TestMainWindow::openingEchoesStatement_data()
{
    QTest::addColumn<QString>("dataset");
    QTest::addColumn<QString>("expectedEcho");
    const QString shared = QStringLiteral("select cnpj, cidade from clientes");
    QTest::newRow("shared query") << "ZQuery1" << shared;
    // The echo is the shared query's statement, not the one that filled the ticket list, so the
    // expected text is the same as in the row above.
    QTest::newRow("ticket list echoes the shared query") << "zquerytickets" << shared;
    QTest::newRow("command query") << "ZQueryEnviaComando"
                                   << "select 1 as um";
    // The text put in the box beforehand must survive, which shows that nothing was written.
    QTest::newRow("board clients are not echoed") << "zqueryclientes"
                                                  << "anterior";
}

void TestMainWindow::openingEchoesStatement()
{
    QFETCH(QString, dataset);
    QFETCH(QString, expectedEcho);
    showUnlocked();
    CentralData* data = m_form->data();
    // All four datasets get different statements, so the echoed text tells which one it was taken
    // from.
    data->sharedQuery->setSql(QStringLiteral("select cnpj, cidade from clientes"));
    data->ticketsQuery->setSql(QStringLiteral("select * from tickets order by codigo"));
    data->commandQuery->setSql(QStringLiteral("select 1 as um"));
    data->clientsQuery->setSql(QStringLiteral("select * from clientes"));
    // Set after the statements, so that anything written while they were assigned is replaced and
    // only the opening can change the box.
    m_form->consolePage->statementBox->setPlainText(QStringLiteral("anterior"));

    auto* target = data->findChild<Dataset*>(dataset);
    QVERIFY(target);
    // The rows as a session's result hands them over, under the dataset's own statement.
    readInto(target, m_db->settings(), target->sql());
    QCOMPARE(m_form->consolePage->statementBox->toPlainText(), expectedEcho);
}

void TestMainWindow::ticketStatusFollowsCurrentTicket_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("sharedQueryMoves"); // sharedQuery moves, the ticket list stays on the ticket
    QTest::addColumn<int>("ticketRow");
    QTest::addColumn<QString>("expected");
    // The text of combo entry 6, which the test selects before the move. No ticket has status 6,
    // so finding it afterwards means the combo was not touched.
    const QString unchanged = QStringLiteral("6 - Em Atendimento - Tarcilo");
    QTest::newRow("status 3") << 4 << false << 1 << "3 - Atendido";
    QTest::newRow("status 8") << 4 << false << 4 << "8 - Todos";
    QTest::newRow("status 0") << 4 << false << 5 << "0 - Aguardando Atendimento";
    // 9, -1 and NULL match no entry to select, and the combo keeps its choice instead of being
    // cleared.
    QTest::newRow("status 9 leaves it") << 4 << false << 2 << unchanged;
    QTest::newRow("status -1 leaves it") << 4 << false << 6 << unchanged;
    QTest::newRow("no status leaves it") << 4 << false << 3 << unchanged;
    QTest::newRow("board page shown") << 3 << false << 1 << unchanged;
    QTest::newRow("first page shown") << 0 << false << 1 << unchanged;
    // A move in the shared query also makes the combo follow the current ticket, here row 1 with
    // status 3, but not while another page is shown.
    QTest::newRow("shared query moves") << 4 << true << 1 << "3 - Atendido";
    QTest::newRow("shared query moves, status 9") << 4 << true << 2 << unchanged;
    QTest::newRow("shared query moves on another page") << 1 << true << 1 << unchanged;
}

void TestMainWindow::ticketStatusFollowsCurrentTicket()
{
    QFETCH(int, page);
    QFETCH(bool, sharedQueryMoves);
    QFETCH(int, ticketRow);
    QFETCH(QString, expected);
    insertTickets();
    showUnlocked();
    CentralData* data = m_form->data();
    QComboBox* status = m_form->ticketsPage->statusCombo;

    // The datasets are read with the first page in front, where moves do not reach the combo.
    m_form->pageTabs->setCurrentIndex(0);
    readInto(data->ticketsQuery, m_db->settings(), QStringLiteral("select * from tickets order by codigo"));
    // init leaves clientes empty, so the two added rows make sure that the later move to row 1 is
    // a real one.
    readInto(data->sharedQuery, m_db->settings(),
             QStringLiteral("select cnpj from clientes union all select '1' union all select '2'"));
    // In these cases the ticket list is placed beforehand, so the only move after the combo is set
    // is the shared query's.
    if (sharedQueryMoves)
        data->ticketsQuery->moveTo(ticketRow);

    m_form->pageTabs->setCurrentIndex(page);
    // Chosen after the page change and just before the move, so that a different text can only
    // come from the move.
    status->setCurrentIndex(6);
    if (sharedQueryMoves)
        data->sharedQuery->moveTo(1);
    else
        data->ticketsQuery->moveTo(ticketRow);
    QCOMPARE(status->currentText(), expected);
}

void TestMainWindow::editError_data()
{
    QTest::addColumn<QString>("dataset");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("errorFragment"); // empty: the edit succeeds
    QTest::newRow("ticket stored") << "zquerytickets"
                                   << "status" << QVariant(3) << "";
    // Code 2 belongs to the second ticket, so giving it to the first breaks the unique key on the
    // server.
    QTest::newRow("ticket given a code in use") << "zquerytickets"
                                                << "codigo" << QVariant(2) << "Duplicate entry";
    QTest::newRow("ticket with a status that is not a number")
        << "zquerytickets"
        << "status" << QVariant(QStringLiteral("x")) << "Incorrect integer value";
    // This refusal is worded by the program, while the two above carry the server's text.
    QTest::newRow("shared query is read-only") << "ZQuery1"
                                               << "status" << QVariant(3) << "read-only";
}

void TestMainWindow::editError()
{
    QFETCH(QString, dataset);
    QFETCH(QString, column);
    QFETCH(QVariant, value);
    QFETCH(QString, errorFragment);
    insertTickets();
    showUnlocked();
    auto* target = m_form->data()->findChild<Dataset*>(dataset);
    QVERIFY(target);
    // The first row, codigo 1, becomes the current one, and the edit below falls on it.
    readInto(target, m_db->settings(), QStringLiteral("select * from tickets order by codigo"));
    Dialogs::takeShown();

    // What had been shown when the error reached the error recovery.
    QList<Dialogs::ShownDialog> shownBeforeRecovery;
    QSignalSpy recovered(ErrorRecovery::instance(), &ErrorRecovery::handled);
    // Takes the dialogs at the moment the error is handled. A dialog opened before that would be
    // in this list, and the check further down requires it to be empty.
    connect(ErrorRecovery::instance(), &ErrorRecovery::handled, m_form.get(),
            [&] { shownBeforeRecovery = Dialogs::takeShown(); });
    // Edited where the dataset is shown: the ticket page, or the console's grid.
    QWidget* page = dataset == QLatin1String("zquerytickets") ? static_cast<QWidget*>(m_form->ticketsPage)
                                                              : static_cast<QWidget*>(m_form->consolePage);
    // An error raised while the value is set or posted goes through the recovery and to this page,
    // instead of ending the test.
    ErrorRecovery::guard(page, [&] {
        target->setValue(column, value);
        target->post();
    });
    // The result of the post is awaited before the page's line, the panel or the table is read.
    QVERIFY(settle(m_form->data()));
    ErrorLine* line = ErrorLine::of(page);
    QVERIFY(line);

    const QString panel = m_form->boardPage->statusPanel(1)->text();
    if (errorFragment.isEmpty()) {
        QCOMPARE(recovered.count(), 0);
        QCOMPARE(Dialogs::takeShown().size(), 0);
        QVERIFY(!line->hasError());
        // Read from the table itself, since the dataset could show 3 without the server having
        // stored it.
        QCOMPARE(m_db->scalar(QStringLiteral("select status from tickets where codigo = 1")).toInt(), 3);
        return;
    }
    QCOMPARE(recovered.count(), 1);
    // Said on the page's own line, never in a window that would hold a wall.
    QCOMPARE(shownBeforeRecovery.size(), 0);
    QVERIFY2(line->summary().startsWith(QStringLiteral("Erro editando Registro. ")), qPrintable(line->summary()));
    // The server's text in the details; the program's own words in the line itself.
    const QString said = line->summary() + QLatin1Char('\n') + line->details();
    QVERIFY2(said.contains(errorFragment), qPrintable(said));
    QVERIFY2(panel.startsWith(QStringLiteral("Erro: ")) && panel.contains(errorFragment), qPrintable(panel));
    // The refused edit has left the ticket under its old code; had the new code been stored, the
    // count would be 0.
    QCOMPARE(m_db->scalar(QStringLiteral("select count(*) from tickets where codigo = 1")).toInt(), 1);
}

// Widgets, focus and key events need the full application object, unlike the tests of the plain
// helpers.
QTEST_MAIN(TestMainWindow)
#include "TestMainWindow.moc"
