// Where errors end: the status bar, the refresh timer switched back on and an
// Enter key for whatever has the focus; never a dialog, never a crash.
#include "AccessGate.h"
#include "AppConfig.h"
#include "AudioLibrary.h"
#include "BoardPage.h"
#include "CentralData.h"
#include "Connection.h"
#include "DbError.h"
#include "Dialogs.h"
#include "ErrorRecovery.h"
#include "FirstPage.h"
#include "MainWindow.h"
#include "MonitorApplication.h"
#include "PasswordPrompt.h"
#include "SessionWorker.h"
#include "Settle.h"
#include "SilentCancel.h"
#include "TestDatabase.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>
#include <stdexcept>

namespace {
// Access password of the settings file written in refusedCredentials, and also the answer queued
// there for the prompt; the two must stay equal or the main window is not let in.
const QString kPassword = QStringLiteral("Senha#2020");

// How a test action fails.
enum class Failure { Database, Runtime, Unknown, Cancel };

// Every case leaves by throwing, so none needs a break. The Unknown case throws a plain int, which
// no handler for std::exception can take, and it drops the message.
void fail(Failure failure, const QString& message)
{
    switch (failure) {
    case Failure::Database:
        throw DbError(message);
    case Failure::Runtime:
        throw std::runtime_error(message.toStdString());
    case Failure::Unknown:
        throw 42;
    case Failure::Cancel:
        throw SilentCancel();
    }
}

// A control whose mouse handler fails, as a faulty event handler would.
class FailingButton : public QWidget {
public:
    using QWidget::QWidget;
    // Set before the click, since the press handler builds its error from it.
    QString message;

protected:
    // The error leaves the handler during event delivery, with no connectAction or guard around it
    // in this test, unlike the button and timer routes.
    void mousePressEvent(QMouseEvent*) override { throw DbError(message); }
};

// Something on screen in place of the board: a status panel, a one-line field
// and a text being written, one of them focused, and a refresh timer of its own.
struct Screen {
    // Declared first because the initializers below take its address as parent. It is also
    // destroyed last, and deletes the child widgets then.
    QWidget window;
    QLabel* panel = new QLabel(&window);
    QLineEdit* field = new QLineEdit(&window);
    // Counted by the lambda connected in the constructor; tests expect exactly one press after an
    // error and none after a cancel.
    int entered = 0; // Enter presses the field took
    QPlainTextEdit* notes = new QPlainTextEdit(&window);
    FailingButton* failing = new FailingButton(&window);
    QPushButton* button = new QPushButton(QStringLiteral("Executar"), &window);
    QTimer refresh;

    Screen()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(panel);
        layout->addWidget(field);
        layout->addWidget(notes);
        layout->addWidget(failing);
        layout->addWidget(button);
        // A bare QWidget has no size hint, so without a minimum the layout could leave no area for
        // the simulated click to hit.
        failing->setMinimumSize(40, 20);
        // Clicking must leave the focus where it was.
        button->setFocusPolicy(Qt::NoFocus);
        QObject::connect(field, &QLineEdit::returnPressed, &window, [this] { ++entered; });
        // Two minutes, far longer than a row takes, so the tests look at whether the timer is
        // active and not at its ticks.
        refresh.setInterval(120000);
        // The panel is the receiver, so this connection ends with the screen although the
        // ErrorRecovery instance is shared by all tests.
        QObject::connect(ErrorRecovery::instance(), &ErrorRecovery::reported, panel, &QLabel::setText);
        ErrorRecovery::instance()->setRefreshTimer(&refresh);
    }
};

// The list of top-level widgets includes hidden ones, hence the visibility check. Only QMessageBox
// counts here; other modal windows need their own check.
bool anyMessageBoxShown()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.cbegin(), windows.cend(),
                       [](QWidget* w) { return w->isVisible() && qobject_cast<QMessageBox*>(w); });
}
} // namespace

// Lets Failure be a test data column and be read back with QFETCH. The macro specialises a Qt
// template, so it stands outside the unnamed namespace.
Q_DECLARE_METATYPE(Failure)

class TestErrorRecovery : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void errorIsReported_data();
    void errorIsReported();
    void silentCancelReachesNobody_data();
    void silentCancelReachesNobody();
    void enterNotTypedIntoText();
    void enterPressesDialogDefaultButton();
    void refusedCredentials_data();
    void refusedCredentials();

private:
    // Shows the screen with the focus in its field, or in its text being written.
    bool showScreen(Screen& screen, bool inText = false);

    std::unique_ptr<TestDatabase> m_db;
    AudioLibrary m_audio;
};

void TestErrorRecovery::initTestCase()
{
    m_db = std::make_unique<TestDatabase>(QStringLiteral("error_recovery"));
}

void TestErrorRecovery::init()
{
    // Runs before each data row, not once per test, and cleanup undoes it after each. While it is
    // on, tests queue answers and read back the dialogs that were asked for.
    Dialogs::setScripted(true);
}

void TestErrorRecovery::cleanup()
{
    Dialogs::setScripted(false);
}

// Returns false when the window does not become active or the focus does not arrive, so callers
// must check it: the Enter goes to the focused widget and would otherwise prove nothing.
bool TestErrorRecovery::showScreen(Screen& screen, bool inText)
{
    screen.window.show();
    if (!QTest::qWaitForWindowActive(&screen.window))
        return false;
    screen.notes->setPlainText(QStringLiteral("linha"));
    // With the cursor at the end, a stray Enter would turn "linha" into "linha" plus a line break,
    // which the later comparisons catch.
    screen.notes->moveCursor(QTextCursor::End);
    // The two widgets have different pointer types, so one is cast to give the conditional a
    // common type.
    QWidget* focus = inText ? static_cast<QWidget*>(screen.notes) : screen.field;
    focus->setFocus();
    return QTest::qWaitFor([&] { return QApplication::focusWidget() == focus; });
}

void TestErrorRecovery::errorIsReported_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("timerWasActive");
    QTest::addColumn<QString>("expectedPanel");
    QTest::newRow("button click") << "button" << Failure::Database << "Table 'x' doesn't exist" << false
                                  << "Erro: Table 'x' doesn't exist";
    QTest::newRow("button click, timer running") << "button" << Failure::Runtime << "falhou" << true << "Erro: falhou";
    // The prefix stays even when there is nothing to put after it.
    QTest::newRow("empty message") << "button" << Failure::Runtime << "" << false << "Erro: ";
    QTest::newRow("timer tick") << "timer" << Failure::Database << "Lost connection" << false
                                << "Erro: Lost connection";
    QTest::newRow("event handler") << "event" << Failure::Database << QString::fromUtf8("Conexão perdida") << false
                                   << QString::fromUtf8("Erro: Conexão perdida");
    QTest::newRow("guarded call") << "guard" << Failure::Runtime << QString::fromUtf8("'abc' não é um valor") << false
                                  << QString::fromUtf8("Erro: 'abc' não é um valor");
    // The message column is unused here: an int is thrown and the panel must show the fixed text
    // instead.
    QTest::newRow("not a standard error") << "guard" << Failure::Unknown << "" << false << "Erro: erro desconhecido";
}

void TestErrorRecovery::errorIsReported()
{
    QFETCH(QString, route);
    QFETCH(Failure, failure);
    QFETCH(QString, message);
    QFETCH(bool, timerWasActive);
    QFETCH(QString, expectedPanel);

    Screen screen;
    QVERIFY(showScreen(screen));
    if (timerWasActive)
        screen.refresh.start();
    // Created before the action runs, so that an error handled at once is counted too.
    QSignalSpy recovered(ErrorRecovery::instance(), &ErrorRecovery::handled);
    auto action = [failure, message] {
        fail(failure, message);
    };

    // Declared outside the branches so that it is still alive when the wait below runs the event
    // loop; a zero timeout fires only from there.
    QTimer tick;
    if (route == QLatin1String("button")) {
        ErrorRecovery::connectAction(screen.button, &QPushButton::clicked, &screen.window, action);
        QTest::mouseClick(screen.button, Qt::LeftButton);
    } else if (route == QLatin1String("timer")) {
        tick.setSingleShot(true);
        ErrorRecovery::connectAction(&tick, &QTimer::timeout, &screen.window, action);
        tick.start(0);
    } else if (route == QLatin1String("event")) {
        screen.failing->message = message;
        QTest::mouseClick(screen.failing, Qt::LeftButton);
    } else {
        ErrorRecovery::guard(&screen.window, action);
    }

    // Waits rather than compares at once, because the timer route has not thrown yet at this
    // point.
    QTRY_COMPARE(recovered.count(), 1);
    QCOMPARE(screen.panel->text(), expectedPanel);
    // Holds for both starting states: a stopped timer is switched on and a running one stays on.
    QVERIFY(screen.refresh.isActive());
    // One Enter, delivered to the focused field.
    QTRY_COMPARE(screen.entered, 1);
    // Gives a second Enter, if one was queued, the chance to arrive before the count is compared
    // again.
    QCoreApplication::processEvents();
    QCOMPARE(screen.entered, 1);
    QCOMPARE(screen.notes->toPlainText(), QStringLiteral("linha"));
    QVERIFY(!anyMessageBoxShown());
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(Dialogs::takeShown().size(), 0);
}

void TestErrorRecovery::silentCancelReachesNobody_data()
{
    QTest::addColumn<bool>("timerWasActive");
    QTest::newRow("timer stopped") << false;
    QTest::newRow("timer running") << true;
}

void TestErrorRecovery::silentCancelReachesNobody()
{
    QFETCH(bool, timerWasActive);
    Screen screen;
    QVERIFY(showScreen(screen));
    // An earlier error is put in place so that clearing or overwriting the panel would show.
    screen.panel->setText(QStringLiteral("Erro: anterior"));
    if (timerWasActive)
        screen.refresh.start();
    QSignalSpy recovered(ErrorRecovery::instance(), &ErrorRecovery::handled);

    ErrorRecovery::connectAction(screen.button, &QPushButton::clicked, &screen.window,
                                 [] { fail(Failure::Cancel, QString()); });
    QTest::mouseClick(screen.button, Qt::LeftButton);
    // The same cancel through the second route; the counts below cover both.
    ErrorRecovery::guard(&screen.window, [] { fail(Failure::Cancel, QString()); });
    QCoreApplication::processEvents();

    QCOMPARE(recovered.count(), 0);
    QCOMPARE(screen.panel->text(), QStringLiteral("Erro: anterior"));
    // Compared with the starting state, not with true: a cancel neither starts a stopped timer nor
    // stops a running one.
    QCOMPARE(screen.refresh.isActive(), timerWasActive);
    QCOMPARE(screen.entered, 0);
}

void TestErrorRecovery::enterNotTypedIntoText()
{
    // An error while a text is being written (a statement, a ticket's
    // opinion): reported as ever, and the text stays as it was typed.
    Screen screen;
    QVERIFY(showScreen(screen, true));
    QSignalSpy recovered(ErrorRecovery::instance(), &ErrorRecovery::handled);
    ErrorRecovery::guard(&screen.window, [] { fail(Failure::Database, QStringLiteral("Lost connection")); });
    // No waiting here: guard is expected to have emitted handled by the time it returns.
    QCOMPARE(recovered.count(), 1);
    QCOMPARE(screen.panel->text(), QStringLiteral("Erro: Lost connection"));
    // Absence of a key can only be seen after the event loop has had time to deliver it.
    QTest::qWait(50);
    QCOMPARE(screen.notes->toPlainText(), QStringLiteral("linha"));
    QCOMPARE(QApplication::focusWidget(), screen.notes);
}

void TestErrorRecovery::enterPressesDialogDefaultButton()
{
    Screen screen;
    QVERIFY(showScreen(screen));
    // Declared after the screen that is its parent, so it is destroyed first and the window does
    // not try to delete an object on the stack.
    PasswordPrompt prompt(QStringLiteral("Entre com a Senha"), QStringLiteral("Digite"), QStringLiteral("abc"),
                          &screen.window);
    QSignalSpy finished(&prompt, &QDialog::finished);
    // Unlike exec(), open() returns at once, so the error below can be raised while the prompt is
    // still up.
    prompt.open();
    QVERIFY(QTest::qWaitForWindowActive(&prompt));
    QTRY_COMPARE(QApplication::focusWidget(), prompt.entry());

    ErrorRecovery::guard(&screen.window, [] { fail(Failure::Database, QStringLiteral("falhou")); });

    // The Enter follows the focus into the prompt, whose default button accepts it; the text "abc"
    // given at construction comes back unchanged.
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Accepted));
    QCOMPARE(prompt.value(), QStringLiteral("abc"));
    QCOMPARE(screen.panel->text(), QStringLiteral("Erro: falhou"));
}

void TestErrorRecovery::refusedCredentials_data()
{
    QTest::addColumn<QString>("trigger");
    // Any trigger other than "F6" clicks the test connection button; the name itself is not looked
    // up.
    QTest::newRow("Testar Conexão") << "BitBtn7";
    QTest::newRow("F6 board refresh") << "F6";
}

void TestErrorRecovery::refusedCredentials()
{
    QFETCH(QString, trigger);
    AppConfig config;
    QString error;
    // The access password is right and the database password wrong, so the window opens while the
    // server refuses the connection.
    QVERIFY2(config.load(m_db->writeConfig(kPassword, QStringLiteral("not-the-password")), &error), qPrintable(error));
    MainWindow form(config, &m_audio);
    // Queued before the window is shown, because the start consumes it; the wait below ends once
    // it is taken.
    Dialogs::queueAnswer(true, kPassword);
    form.show();
    QTRY_COMPARE(Dialogs::pendingAnswers(), 0);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCoreApplication::processEvents();
    // Discards what the start recorded, so the later count of zero concerns the trigger alone.
    Dialogs::takeShown();

    // An extra field, owned by the form, that takes the focus so the Enter can be counted.
    auto* notes = new QLineEdit(&form);
    notes->setGeometry(0, 0, 200, 30);
    notes->show();
    notes->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), notes);
    QSignalSpy entered(notes, &QLineEdit::returnPressed);
    // Stopped on purpose: finding it active later shows that the recovery started it.
    form.boardPage->refreshTimer()->stop();
    QLabel* panel = form.boardPage->statusPanel(1);

    // The key is sent to the focused field, and click() does not move the focus, so both triggers
    // leave it on the counting field.
    if (trigger == QLatin1String("F6"))
        QTest::keyClick(notes, Qt::Key_F6);
    else
        form.firstPage->testConnectionButton->click();

    // The refresh ends with its error a moment later, from the window's loop.
    QTRY_VERIFY2(panel->text().startsWith(QStringLiteral("Erro: Access denied for user '") + TestDatabase::adminUser()),
                 qPrintable(panel->text()));
    QVERIFY(!form.data()->programSession->isOpen());
    QVERIFY(form.boardPage->refreshTimer()->isActive());
    QTRY_COMPARE(entered.count(), 1);
    QCOMPARE(Dialogs::takeShown().size(), 0);
    QVERIFY(!anyMessageBoxShown());

    // The server lets the monitor in again: the next action reconnects.
    Connection::Settings settings = form.data()->settings();
    // Only the password changes in this copy, and it takes effect through setSettings.
    settings.password = TestDatabase::adminPassword();
    form.data()->setSettings(settings);
    form.firstPage->testConnectionButton->click();
    QVERIFY(settle(form.data()));
    const QList<Dialogs::ShownDialog> shown = Dialogs::takeShown();
    // The success message is the one dialog expected; the refusal before it went to the panel.
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).text, QStringLiteral("Conexão OK\nConexão sem criptografia (sem TLS)."));
    QVERIFY(form.data()->programSession->isOpen());
}

int main(int argc, char* argv[])
{
    // Written out because QTEST_MAIN would create a plain application object, while these tests
    // run on MonitorApplication.
    MonitorApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestErrorRecovery test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "TestErrorRecovery.moc"
