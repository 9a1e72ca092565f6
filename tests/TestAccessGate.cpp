// The access password: the gate in front of every connection opening and the
// prompt the main window shows when it is activated.
#include "AccessGate.h"
#include "AppConfig.h"
#include "AudioLibrary.h"
#include "BoardPage.h"
#include "CentralData.h"
#include "Connection.h"
#include "Dialogs.h"
#include "ErrorRecovery.h"
#include "FirstPage.h"
#include "MainWindow.h"
#include "SessionWorker.h"
#include "Settle.h"
#include "SilentCancel.h"
#include "TestDatabase.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace {
// The mix of letter cases matters: the tables below use toUpper() and toLower() to get texts that
// differ from it in case alone.
const QString kPassword = QStringLiteral("Senha#2020");

// A dialog as the tests expect to see it: kind, text and preset (the caption
// of every password prompt is checked apart).
struct Expected {
    Dialogs::Kind kind;
    QString text;
    QString preset;
};

// One line per dialog, for the failure message. The three texts go in through a single
// multi-argument arg(), so a percent sequence inside one of them is not taken for a place marker.
QString describe(const QList<Dialogs::ShownDialog>& shown)
{
    QStringList lines;
    for (const Dialogs::ShownDialog& s : shown)
        lines << QStringLiteral("[%1] %2 | %3 | %4").arg(int(s.kind)).arg(s.caption, s.text, s.preset);
    return lines.join(QLatin1Char('\n'));
}

// Compares pairwise, so the order and the number of dialogs count as well as their content. A
// caption is checked for password prompts alone; that of a message is left out of the comparison.
bool sameDialogs(const QList<Dialogs::ShownDialog>& shown, const QList<Expected>& expected)
{
    if (shown.size() != expected.size())
        return false;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const Dialogs::ShownDialog& s = shown.at(i);
        const Expected& e = expected.at(i);
        if (s.kind != e.kind || s.text != e.text || s.preset != e.preset)
            return false;
        if (s.kind == Dialogs::Kind::Password && s.caption != AccessGate::kCaption)
            return false;
    }
    return true;
}

Expected invalid()
{
    return {Dialogs::Kind::Message, QStringLiteral("Senha inválida"), QString()};
}

// The preset is what the prompt's field holds when it opens, which the tests expect to be the
// entry the gate remembers at that moment.
Expected prompt(const QString& preset)
{
    return {Dialogs::Kind::Password, QStringLiteral("Digite"), preset};
}

int countPrompts(const QList<Dialogs::ShownDialog>& shown)
{
    return static_cast<int>(std::count_if(
        shown.cbegin(), shown.cend(), [](const Dialogs::ShownDialog& s) { return s.kind == Dialogs::Kind::Password; }));
}
// Gives the gate a remembered entry through its prompt, as a user would.
void remember(AccessGate& gate, const QString& entry)
{
    // The data tables use an empty text for "nothing confirmed yet", so the gate is left as
    // constructed.
    if (entry.isEmpty())
        return;
    // The answer has to be queued before the prompt opens. Taking the shown dialogs afterwards
    // drops this prompt from the record, so the caller's comparison starts from an empty list.
    Dialogs::queueAnswer(true, entry);
    gate.promptIfEmpty();
    Dialogs::takeShown();
}
} // namespace

// Takes the expected dialogs as variable arguments because their braces contain commas, which the
// preprocessor would split. The first argument is evaluated once, since takeShown() empties the
// record and a second call for the failure text would find nothing. The do-while makes it one
// statement, which the unbraced if/else uses below rely on.
#define COMPARE_DIALOGS(shown, ...)                                                                                    \
    do {                                                                                                               \
        const QList<Dialogs::ShownDialog> seen_ = (shown);                                                             \
        QVERIFY2(sameDialogs(seen_, {__VA_ARGS__}), qPrintable(QStringLiteral("dialogs shown:\n") + describe(seen_))); \
    } while (false)

// The database, configuration and hash are made once for the whole run, while scripted dialogs are
// switched on and the main window is destroyed around each test row. Tests of the gate alone build
// their own AccessGate; the others use the one inside the main window.
class TestAccessGate : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    // The gate alone.
    void rememberedRightEntryPassesSilently();
    void check_data();
    void check();
    void promptIfEmpty_data();
    void promptIfEmpty();

    // The gate in the main window.
    void activationPromptsOnlyWhileEntryIsEmpty_data();
    void activationPromptsOnlyWhileEntryIsEmpty();
    void wrongFirstEntryIsRefusedAtFirstOpening();
    void rightFirstEntryIsNeverAskedAgain();
    void refusalEndsActionSilently_data();
    void refusalEndsActionSilently();

private:
    // Shows the main window with the answers given to its first password prompt;
    // what the showing brought up is kept in m_firstShown.
    void showForm(const QList<Dialogs::Answer>& firstAnswers);
    void reactivateForm();

    // Declared ahead of the form, so it is destroyed after it: members go in reverse order. The
    // same holds for the audio library, whose address the form receives.
    std::unique_ptr<TestDatabase> m_db;
    AppConfig m_config;
    PasswordHash m_hash;
    AudioLibrary m_audio;
    std::unique_ptr<MainWindow> m_form;
    QList<Dialogs::ShownDialog> m_firstShown;
};

void TestAccessGate::initTestCase()
{
    m_db = std::make_unique<TestDatabase>(QStringLiteral("access_gate"));
    QString error;
    QVERIFY2(m_config.load(m_db->writeConfig(kPassword), &error), qPrintable(error));
    // Taken from the loaded configuration, so the tests of the gate alone and those of the main
    // window check against the same password.
    m_hash = m_config.accessPassword();
}

void TestAccessGate::init()
{
    Dialogs::setScripted(true);
}

void TestAccessGate::cleanup()
{
    // The form goes while dialogs are still scripted, so closing it cannot bring up a real one
    // that would wait for a user.
    m_form.reset();
    Dialogs::setScripted(false);
}

void TestAccessGate::rememberedRightEntryPassesSilently()
{
    AccessGate gate(m_hash);
    Dialogs::queueAnswer(true, kPassword);
    gate.promptIfEmpty();
    COMPARE_DIALOGS(Dialogs::takeShown(), prompt(QString()));

    // Checked twice with no answer queued: a match must leave the entry in place, not use it up.
    gate.check();
    gate.check();
    COMPARE_DIALOGS(Dialogs::takeShown());
}

// The rows cover each way of answering the prompt that follows a refused entry. The spaces and
// letter cases show that the answer is compared exactly, neither trimmed nor folded.
void TestAccessGate::check_data()
{
    QTest::addColumn<QString>("remembered"); // confirmed at the first prompt; empty: nothing confirmed
    QTest::addColumn<bool>("accepted");      // the answer to the prompt after "Senha inválida"
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("passes");
    QTest::newRow("nothing remembered, right password") << "" << true << kPassword << true;
    QTest::newRow("wrong remembered, right password") << "errada" << true << kPassword << true;
    QTest::newRow("wrong remembered, wrong again") << "errada" << true << "outra" << false;
    QTest::newRow("trailing space") << "errada" << true << kPassword + QLatin1Char(' ') << false;
    QTest::newRow("leading space") << "" << true << QLatin1Char(' ') + kPassword << false;
    QTest::newRow("upper case") << "errada" << true << kPassword.toUpper() << false;
    QTest::newRow("lower case") << "" << true << kPassword.toLower() << false;
    QTest::newRow("empty confirmed") << "errada" << true << "" << false;
    QTest::newRow("cancelled") << "errada" << false << kPassword << false;
    QTest::newRow("cancelled with nothing remembered") << "" << false << kPassword << false;
}

// Each row starts from an entry that does not match, so the first check must complain and then
// prompt. With "errada" remembered and the right password typed, the message comes first, then a
// prompt preset with "errada", and check() returns normally. With "outra" typed instead, it throws
// SilentCancel.
void TestAccessGate::check()
{
    QFETCH(QString, remembered);
    QFETCH(bool, accepted);
    QFETCH(QString, answer);
    QFETCH(bool, passes);

    AccessGate gate(m_hash);
    remember(gate, remembered);

    Dialogs::queueAnswer(accepted, answer);
    bool cancelled = false;
    try {
        gate.check();
    } catch (const SilentCancel&) {
        cancelled = true;
    }
    QCOMPARE(cancelled, !passes);
    COMPARE_DIALOGS(Dialogs::takeShown(), invalid(), prompt(remembered));
    // A confirmed answer replaces the remembered one even when it is wrong, so "outra" is kept
    // after its refusal. A cancelled prompt changes nothing, whatever text its field held.
    QCOMPARE(gate.rememberedEntry(), accepted ? answer : remembered);

    // The next check asks again only when this one was refused, preset with what is remembered.
    Dialogs::queueAnswer(false);
    // The exception is swallowed because the dialogs tell the outcome: none after a pass, the
    // message and the prompt again after a refusal.
    try {
        gate.check();
    } catch (const SilentCancel&) {
    }
    if (passes)
        COMPARE_DIALOGS(Dialogs::takeShown());
    else
        COMPARE_DIALOGS(Dialogs::takeShown(), invalid(), prompt(gate.rememberedEntry()));
}

// This prompt stores what is confirmed without comparing it, so "errada" is kept like the right
// password. In the last row an entry exists already, and the queued answer must not replace it
// although it is correct.
void TestAccessGate::promptIfEmpty_data()
{
    QTest::addColumn<QString>("remembered");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("prompts");
    QTest::addColumn<QString>("rememberedAfter");
    QTest::newRow("empty: right password kept") << "" << true << kPassword << true << kPassword;
    QTest::newRow("empty: wrong password kept without a word") << "" << true << "errada" << true << "errada";
    QTest::newRow("empty: cancelled") << "" << false << "errada" << true << "";
    QTest::newRow("wrong entry remembered: no prompt") << "errada" << true << kPassword << false << "errada";
}

void TestAccessGate::promptIfEmpty()
{
    QFETCH(QString, remembered);
    QFETCH(bool, accepted);
    QFETCH(QString, answer);
    QFETCH(bool, prompts);
    QFETCH(QString, rememberedAfter);

    AccessGate gate(m_hash);
    remember(gate, remembered);
    Dialogs::queueAnswer(accepted, answer);
    gate.promptIfEmpty();
    if (prompts)
        COMPARE_DIALOGS(Dialogs::takeShown(), prompt(QString()));
    else
        COMPARE_DIALOGS(Dialogs::takeShown());
    QCOMPARE(gate.rememberedEntry(), rememberedAfter);
}

void TestAccessGate::showForm(const QList<Dialogs::Answer>& firstAnswers)
{
    m_form = std::make_unique<MainWindow>(m_config, &m_audio);
    for (const Dialogs::Answer& answer : firstAnswers)
        Dialogs::queueAnswer(answer.accepted, answer.text);
    m_form->show();
    // The prompt comes up through the event loop once the window is active, not inside show(). An
    // empty answer queue means the prompts have been answered; the steps after it let the
    // activation settle before the record is taken.
    QTRY_COMPARE(Dialogs::pendingAnswers(), 0);
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    QCoreApplication::processEvents();
    m_firstShown = Dialogs::takeShown();
}

// Another window takes the focus, then the main window gets it back.
void TestAccessGate::reactivateForm()
{
    // The wait for this window matters: if the main window had not lost the activation, activating
    // it again would change nothing and no new activation could prompt.
    QWidget other;
    other.resize(100, 100);
    other.show();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    QCoreApplication::processEvents();
}

// What counts is whether an entry is remembered, not whether it is right: the wrong password stops
// the asking just as the right one does.
void TestAccessGate::activationPromptsOnlyWhileEntryIsEmpty_data()
{
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("asksAgain");
    QTest::newRow("cancelled") << false << QString() << true;
    QTest::newRow("empty confirmed") << true << QString() << true;
    QTest::newRow("wrong password") << true << QStringLiteral("errada") << false;
    QTest::newRow("right password") << true << kPassword << false;
}

void TestAccessGate::activationPromptsOnlyWhileEntryIsEmpty()
{
    QFETCH(bool, accepted);
    QFETCH(QString, answer);
    QFETCH(bool, asksAgain);

    showForm({{accepted, answer}});
    // No comparison at activation: whatever was typed, no "Senha inválida".
    QVERIFY(!m_firstShown.isEmpty());
    // Loops rather than expecting a single prompt, because an entry that is still empty may be
    // asked for again at a further activation during the showing.
    for (const Dialogs::ShownDialog& shown : std::as_const(m_firstShown)) {
        QCOMPARE(shown.kind, Dialogs::Kind::Password);
        QCOMPARE(shown.caption, QStringLiteral("Entre com a Senha"));
        QCOMPARE(shown.text, QStringLiteral("Digite"));
        QCOMPARE(shown.preset, QString());
    }
    QCOMPARE(m_form->gate().rememberedEntry(), accepted ? answer : QString());
    // Confirming the activation prompt, even with the right password, opens no connection.
    QVERIFY(!m_form->data()->programSession->isOpen());

    reactivateForm();
    QList<Dialogs::ShownDialog> again;
    // Adds to a list kept outside, since each takeShown() empties the record and QTRY_VERIFY calls
    // this repeatedly. Without it, dialogs found by an earlier call would be missing from the
    // final count.
    auto prompted = [&again] {
        again += Dialogs::takeShown();
        return countPrompts(again) > 0;
    };
    if (asksAgain)
        QTRY_VERIFY(prompted());
    else
        QVERIFY(!prompted());
    // Equal counts mean that nothing but password prompts came up, so no message slipped in
    // between.
    QCOMPARE(countPrompts(again), int(again.size()));
}

void TestAccessGate::wrongFirstEntryIsRefusedAtFirstOpening()
{
    showForm({{true, QStringLiteral("errada")}});
    COMPARE_DIALOGS(m_firstShown, prompt(QString()));
    QCOMPARE(m_form->gate().rememberedEntry(), QStringLiteral("errada"));

    Dialogs::queueAnswer(true, kPassword);
    // The first action that needs a connection is where the entry typed at activation is compared
    // at last: the message, then a prompt preset with the wrong text.
    m_form->firstPage->raiseTimeoutButton->click();
    QVERIFY(settle(m_form->data()));
    COMPARE_DIALOGS(Dialogs::takeShown(), invalid(), prompt(QStringLiteral("errada")));
    QVERIFY(m_form->data()->programSession->isOpen());

    // Accepted now: the next openings pass without a word.
    m_form->firstPage->testConnectionButton->click();
    // Two clicks give two result messages; a gate that asked again would put its own dialogs among
    // them and break the exact comparison.
    m_form->firstPage->testConnectionButton->click();
    QVERIFY(settle(m_form->data()));
    COMPARE_DIALOGS(
        Dialogs::takeShown(),
        {Dialogs::Kind::Message, QStringLiteral("Conexão OK\nConexão sem criptografia (sem TLS)."), QString()},
        {Dialogs::Kind::Message, QStringLiteral("Conexão OK\nConexão sem criptografia (sem TLS)."), QString()});
}

void TestAccessGate::rightFirstEntryIsNeverAskedAgain()
{
    showForm({{true, kPassword}});
    COMPARE_DIALOGS(m_firstShown, prompt(QString()));

    m_form->firstPage->raiseTimeoutButton->click();
    QVERIFY(settle(m_form->data()));
    // With the session closed, the next click has to open it again and so pass the gate a second
    // time.
    QVERIFY(closeSession(m_form->data()->programSession));
    m_form->firstPage->raiseTimeoutButton->click();
    m_form->firstPage->testConnectionButton->click();
    QVERIFY(settle(m_form->data()));
    // Reactivation is the other place that could prompt, so it is put in the middle of the
    // sequence. The two expected messages come from the two connection tests; timeout,
    // reactivation and board refresh must add none.
    reactivateForm();
    m_form->boardPage->controls.refreshButton->click();
    QTRY_VERIFY(!m_form->boardPage->isRefreshing());
    m_form->firstPage->testConnectionButton->click();
    QVERIFY(settle(m_form->data()));

    COMPARE_DIALOGS(
        Dialogs::takeShown(),
        {Dialogs::Kind::Message, QStringLiteral("Conexão OK\nConexão sem criptografia (sem TLS)."), QString()},
        {Dialogs::Kind::Message, QStringLiteral("Conexão OK\nConexão sem criptografia (sem TLS)."), QString()});
    QCOMPARE(m_form->boardPage->statusPanel(1)->text(), QString());
    QVERIFY(m_form->data()->programSession->isOpen());
}

// The first column holds the object name by which the button is found. The rows pair three
// different actions with cancelled and wrong answers, since a refusal must end them all alike.
void TestAccessGate::refusalEndsActionSilently_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("answer");
    QTest::newRow("Aumentar Timeout, cancelled") << "Button2" << false << kPassword;
    QTest::newRow("Aumentar Timeout, wrong password") << "Button2" << true << "outra";
    QTest::newRow("Testar Conexão, cancelled") << "BitBtn7" << false << QString();
    QTest::newRow("Testar Conexão, other letter case") << "BitBtn7" << true << kPassword.toUpper();
    QTest::newRow("board refresh, trailing space") << "BtnAtualizar" << true << kPassword + QLatin1Char(' ');
}

void TestAccessGate::refusalEndsActionSilently()
{
    QFETCH(QString, action);
    QFETCH(bool, accepted);
    QFETCH(QString, answer);

    showForm({{true, QStringLiteral("errada")}});
    auto* notes = new QPlainTextEdit(m_form.get());
    notes->setGeometry(0, 0, 200, 60);
    // A focused text field would show any text that the refused action wrote to the widget with
    // the focus; it must still be empty at the end. The focus is awaited first, or the field would
    // prove nothing.
    notes->show();
    notes->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), notes);
    // Stopped so that a periodic refresh cannot reach the gate by itself and add dialogs. It also
    // lets the end of the test see whether the refused action started the timer again.
    m_form->boardPage->refreshTimer()->stop();
    QSignalSpy recovered(ErrorRecovery::instance(), &ErrorRecovery::handled);

    auto* button = m_form->findChild<QPushButton*>(action);
    QVERIFY(button);
    Dialogs::queueAnswer(accepted, answer);
    button->click();
    QVERIFY(settle(m_form->data()));

    // The refusal's own two dialogs are all that may appear: no error reaches the recovery, the
    // status panel stays empty and the session stays closed.
    COMPARE_DIALOGS(Dialogs::takeShown(), invalid(), prompt(QStringLiteral("errada")));
    QVERIFY(!m_form->data()->programSession->isOpen());
    QCOMPARE(recovered.count(), 0);
    QCOMPARE(m_form->boardPage->statusPanel(1)->text(), QString());
    QVERIFY(!m_form->boardPage->refreshTimer()->isActive());
    QCOMPARE(notes->toPlainText(), QString());
}

QTEST_MAIN(TestAccessGate)
#include "TestAccessGate.moc"
