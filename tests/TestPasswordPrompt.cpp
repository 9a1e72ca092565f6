// The masked password prompt, driven with the keyboard as the user drives it;
// and the other dialogs, which show their texts as they are.
#include "Dialogs.h"
#include "MonitorApplication.h"
#include "PasswordPrompt.h"
#include "ShownText.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

namespace {
// Matches the whole caption, so a mnemonic such as "&Cancelar" would not be found under
// "Cancelar". Gives null when no button matches; callers verify the result before they use it.
QPushButton* buttonWithText(QWidget* parent, const QString& text)
{
    const QList<QPushButton*> buttons = parent->findChildren<QPushButton*>();
    for (QPushButton* button : buttons) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// What the user does in the prompt: types some text, then presses the keys given.
struct Reply {
    // Left empty, nothing is typed and the entry keeps its preset and selection for the keys that
    // follow.
    QString typed;
    // Qt::Key values held as int, pressed in list order after the text.
    QList<int> keys;
};

// What the prompt looked like when it came up.
struct Seen {
    // Stays false when the prompt did not come up with the focus in its entry in time; the fields
    // below are then still empty and say nothing about the dialog.
    bool found = false;
    QString caption;
    QString prompt;
    QString entryText;
    QString selected;
};

// Answers the next password prompt that the event loop brings up (Dialogs opens it modally).
void answerNextPrompt(const Reply& reply, Seen* seen)
{
    // The timer has to be set before the modal call: that call blocks, and its event loop is what
    // runs this lambda. The reply is copied because this function returns before the lambda runs,
    // while `seen` is only a pointer, so the caller's Seen must live until the modal call is over.
    QTimer::singleShot(0, qApp, [reply, seen] {
        PasswordPrompt* dialog = nullptr;
        // Polls while events are processed, until the wait times out. The cast gives null for any
        // other modal window, so only a PasswordPrompt that is active and has the focus in its
        // entry ends the wait with success.
        const bool ready = QTest::qWaitFor([&] {
            dialog = qobject_cast<PasswordPrompt*>(QApplication::activeModalWidget());
            return dialog && dialog->isActiveWindow() && QApplication::focusWidget() == dialog->entry();
        });
        if (!ready) {
            // Nothing to answer: leave whatever modal window there is, so the test does not hang.
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
            return;
        }
        seen->found = true;
        seen->caption = dialog->windowTitle();
        if (auto* label = dialog->findChild<QLabel*>())
            seen->prompt = label->text();
        // Text and selection are read before any key is sent, since the first character typed
        // replaces a selected preset.
        seen->entryText = dialog->entry()->text();
        seen->selected = dialog->entry()->selectedText();
        if (!reply.typed.isEmpty())
            QTest::keyClicks(dialog->entry(), reply.typed);
        // Keys go to the entry, which has the focus, and not to the dialog itself, so Enter and
        // Esc take the same route as with a real keyboard.
        for (int key : reply.keys)
            QTest::keyClick(dialog->entry(), Qt::Key(key));
        // Keys the dialog does not act on must not leave it open behind the test.
        if (dialog->isVisible())
            dialog->reject();
    });
}
} // namespace

// Covers the dialogs in two ways. Tests that build a PasswordPrompt themselves show it with
// open(), which returns at once, and then drive it step by step. Tests that go through the
// blocking calls in Dialogs queue a timer first, which acts inside the call's event loop, and
// check what it recorded once the call has returned.
class TestPasswordPrompt : public QObject {
    Q_OBJECT
private slots:
    void init();

    void appearance();
    void presetIsWhollySelected();
    void endingKeys_data();
    void endingKeys();
    void buttons_data();
    void buttons();
    void entryHoldsAtMost255Characters();
    void inputQuerySenha_data();
    void inputQuerySenha();
    void dialogTextShownAsIs_data();
    void dialogTextShownAsIs();
    void qtTextsInPortuguese();
};

void TestPasswordPrompt::init()
{
    // QtTest runs init() before each test function and again for each data row, so the setting
    // does not depend on which tests ran earlier.
    Dialogs::setScripted(false);
}

void TestPasswordPrompt::appearance()
{
    // The dialog is never shown here: all that is checked must hold as soon as it is constructed.
    PasswordPrompt dialog(QStringLiteral("Entre com a Senha"), QStringLiteral("Digite"), QStringLiteral("abc"));
    QCOMPARE(dialog.objectName(), QStringLiteral("InputQuerySenha"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Entre com a Senha"));
    auto* label = dialog.findChild<QLabel*>();
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("Digite"));

    QLineEdit* entry = dialog.entry();
    QCOMPARE(entry->echoMode(), QLineEdit::Password);
    // In Password mode displayText() gives the mask characters while text() still gives the real
    // value, so this looks at what the user would see.
    QVERIFY(!entry->displayText().contains(QStringLiteral("abc")));
    QCOMPARE(entry->maxLength(), 255);

    QPushButton* confirm = buttonWithText(&dialog, QStringLiteral("Confirmar"));
    QPushButton* cancel = buttonWithText(&dialog, QStringLiteral("Cancelar"));
    QVERIFY(confirm);
    QVERIFY(cancel);
    // QDialog clicks its default button on Enter, so this property decides whether Enter confirms
    // or cancels.
    QVERIFY(confirm->isDefault());
    QVERIFY(!cancel->isDefault());
}

void TestPasswordPrompt::presetIsWhollySelected()
{
    PasswordPrompt dialog(QStringLiteral("Entre com a Senha"), QStringLiteral("Digite"), QStringLiteral("velha"));
    dialog.open();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // The focus can arrive a little after the window becomes active, hence the retrying
    // comparison.
    QTRY_COMPARE(QApplication::focusWidget(), dialog.entry());
    QCOMPARE(dialog.entry()->text(), QStringLiteral("velha"));
    QCOMPARE(dialog.entry()->selectedText(), QStringLiteral("velha"));

    // Typing over the full selection gives "nova"; had the cursor merely stood at the end, the
    // value would be "velhanova".
    QTest::keyClicks(dialog.entry(), QStringLiteral("nova"));
    QCOMPARE(dialog.value(), QStringLiteral("nova"));
}

void TestPasswordPrompt::endingKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expectedResult");
    // The main Enter key and the keypad one have different key codes in Qt, so each gets its own
    // row.
    QTest::newRow("Enter confirms") << int(Qt::Key_Return) << int(QDialog::Accepted);
    QTest::newRow("keypad Enter confirms") << int(Qt::Key_Enter) << int(QDialog::Accepted);
    QTest::newRow("Esc cancels") << int(Qt::Key_Escape) << int(QDialog::Rejected);
}

void TestPasswordPrompt::endingKeys()
{
    QFETCH(int, key);
    QFETCH(int, expectedResult);
    PasswordPrompt dialog(QStringLiteral("Entre com a Senha"), QStringLiteral("Digite"), QString());
    // The spy is connected before the dialog opens, so no finished() signal can be missed.
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.open();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QTRY_COMPARE(QApplication::focusWidget(), dialog.entry());

    QTest::keyClicks(dialog.entry(), QStringLiteral("segredo"));
    QTest::keyClick(dialog.entry(), Qt::Key(key));
    // Exactly one signal: the key must end the dialog, and must not end it twice. The signal's
    // only argument is the result code compared next.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), expectedResult);
    QVERIFY(!dialog.isVisible());
}

void TestPasswordPrompt::buttons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("expectedResult");
    QTest::newRow("Confirmar") << "Confirmar" << int(QDialog::Accepted);
    QTest::newRow("Cancelar") << "Cancelar" << int(QDialog::Rejected);
}

void TestPasswordPrompt::buttons()
{
    QFETCH(QString, button);
    QFETCH(int, expectedResult);
    PasswordPrompt dialog(QStringLiteral("Entre com a Senha"), QStringLiteral("Digite"), QStringLiteral("x"));
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.open();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));

    QPushButton* target = buttonWithText(&dialog, button);
    QVERIFY(target);
    // The click is sent straight to the button, so unlike the keyboard tests this one need not
    // wait for the focus to reach the entry.
    QTest::mouseClick(target, Qt::LeftButton);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), expectedResult);
}

void TestPasswordPrompt::entryHoldsAtMost255Characters()
{
    PasswordPrompt dialog(QStringLiteral("Entre com a Senha"), QStringLiteral("Digite"), QString());
    dialog.open();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QTRY_COMPARE(QApplication::focusWidget(), dialog.entry());

    // Of the 300 characters typed, the first 255 stay and the last 45 are dropped.
    QTest::keyClicks(dialog.entry(), QString(300, QLatin1Char('k')));
    QCOMPARE(dialog.value(), QString(255, QLatin1Char('k')));
}

void TestPasswordPrompt::inputQuerySenha_data()
{
    QTest::addColumn<QString>("preset");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<bool>("expectedReturn");
    QTest::addColumn<QString>("expectedValue");
    const QList<int> enter{Qt::Key_Return};
    const QList<int> esc{Qt::Key_Escape};
    QTest::newRow("typed and confirmed") << ""
                                         << "Senha#2020" << enter << true << "Senha#2020";
    QTest::newRow("typing replaces the preset") << "velha"
                                                << "nova" << enter << true << "nova";
    QTest::newRow("preset confirmed as it is") << "velha"
                                               << "" << enter << true << "velha";
    // Works because the preset starts wholly selected: one Backspace removes all of "velha", and
    // confirming an empty entry still returns true, with "" as the value.
    QTest::newRow("emptied and confirmed") << "velha"
                                           << "" << QList<int>{Qt::Key_Backspace, Qt::Key_Return} << true << "";
    // The entry holds "nova" when Esc is pressed, yet the caller's string must still be "velha":
    // typed text reaches it only on confirmation.
    QTest::newRow("Esc keeps the value") << "velha"
                                         << "nova" << esc << false << "velha";
    QTest::newRow("Esc on an empty value") << ""
                                           << "nova" << esc << false << "";
}

void TestPasswordPrompt::inputQuerySenha()
{
    QFETCH(QString, preset);
    QFETCH(QString, typed);
    QFETCH(QList<int>, keys);
    QFETCH(bool, expectedReturn);
    QFETCH(QString, expectedValue);

    Seen seen;
    // Must come before the call below, which does not return until the prompt has been answered.
    answerNextPrompt({typed, keys}, &seen);
    // Passed in as the preset and read back as the result, so one variable shows both a changed
    // and an untouched value.
    QString value = preset;
    const bool confirmed =
        Dialogs::InputQuerySenha(QStringLiteral("Entre com a Senha"), QStringLiteral("Digite"), value);

    QVERIFY(seen.found);
    QCOMPARE(seen.caption, QStringLiteral("Entre com a Senha"));
    QCOMPARE(seen.prompt, QStringLiteral("Digite"));
    QCOMPARE(seen.entryText, preset);
    QCOMPARE(seen.selected, preset);
    QCOMPARE(confirmed, expectedReturn);
    QCOMPARE(value, expectedValue);
}

void TestPasswordPrompt::dialogTextShownAsIs_data()
{
    QTest::addColumn<bool>("input");
    QTest::addColumn<QString>("text");

    // Three texts for each of the two dialog kinds, six rows in all. Each text would look
    // different if a label took it for rich text: tags would vanish, the line break would collapse
    // into a space, and "&lt;b&gt; &amp;" would turn into "<b> &".
    for (const bool input : {false, true}) {
        const char* kind = input ? "prompt" : "message";
        QTest::addRow("%s: tags, ampersand and an image", kind) << input << QStringLiteral("<b>Loja</b> & <img src=x>");
        QTest::addRow("%s: heading over two lines", kind) << input << QStringLiteral("<h1>Grande</h1>\nsegunda linha");
        QTest::addRow("%s: escaped entities", kind) << input << QStringLiteral("Loja &lt;b&gt; &amp; Cia");
    }
}

void TestPasswordPrompt::dialogTextShownAsIs()
{
    QFETCH(bool, input);
    QFETCH(QString, text);

    // Reads the dialog's text as shown, then closes it.
    bool found = false;
    QString shown;
    // Capturing by reference works because the dialog call below blocks in this same function, so
    // the locals are still there when the lambda runs.
    QTimer::singleShot(0, qApp, [&] {
        QDialog* dialog = nullptr;
        (void)QTest::qWaitFor([&] {
            dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            return dialog && dialog->isVisible();
        });
        if (!dialog)
            return;
        for (const QLabel* label : dialog->findChildren<QLabel*>()) {
            // Picks the label by the raw string it was given, which text() returns unchanged even
            // when the label renders it as rich text. That is why the text as shown is taken
            // separately, through ShownText.
            if (label->text() == text) {
                found = true;
                shown = ShownText::of(label);
            }
        }
        // Ends the blocking call. For the input dialog, Rejected is also what makes inputQuery
        // return false and leave "valor" as it was.
        dialog->done(QDialog::Rejected);
    });
    if (input) {
        QString value = QStringLiteral("valor");
        QVERIFY(!Dialogs::inputQuery(QStringLiteral("Título"), text, value));
        QCOMPARE(value, QStringLiteral("valor"));
    } else {
        Dialogs::message(text);
    }
    QVERIFY(found);
    QCOMPARE(shown, text);
}

void TestPasswordPrompt::qtTextsInPortuguese()
{
    // The standard buttons, as Qt's own dialogs show them, in the program's language.
    QVERIFY(MonitorApplication::installQtTranslations(qApp));
    // Runs on every way out, including the early return of a failed QCOMPARE, so the translations
    // do not leak into other tests. It removes and deletes each translator that is a child of the
    // application.
    const auto removeTranslations = qScopeGuard([] {
        for (QTranslator* translator : qApp->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    });
    // Built after the translators are installed, so that its button texts come from them. All four
    // buttons queried below must be listed, as button() returns null for one the box does not
    // have.
    QDialogButtonBox box(QDialogButtonBox::Cancel | QDialogButtonBox::Yes | QDialogButtonBox::No |
                         QDialogButtonBox::Close);
    // Drops the mnemonic marker, so that "&Sim" and "Sim" compare equal.
    const auto text = [&box](QDialogButtonBox::StandardButton which) {
        return box.button(which)->text().remove(QLatin1Char('&'));
    };
    QCOMPARE(text(QDialogButtonBox::Cancel), QStringLiteral("Cancelar"));
    QCOMPARE(text(QDialogButtonBox::Yes), QStringLiteral("Sim"));
    QCOMPARE(text(QDialogButtonBox::No), QStringLiteral("Não"));
    QCOMPARE(text(QDialogButtonBox::Close), QStringLiteral("Fechar"));
}

QTEST_MAIN(TestPasswordPrompt)
#include "TestPasswordPrompt.moc"
