/*
 * Shows the program's dialogs, or in scripted mode records them and plays back queued outcomes.
 * Two process-wide states carry this: the script, with its queues and its record, and the modal
 * state, with a depth count and the actions held back. Calls that block in a nested event loop
 * hold a ModalScope, and whenNoModal reads that depth to run an action or keep it; notify and open
 * return at once and do not count. Scripted calls return before the scope is made and leave the
 * depth alone. setScripted has to come before the queueing calls, because it empties the queues.
 */
#include "Dialogs.h"

#include "PasswordPrompt.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

namespace {
struct Script {
    bool active = false;
    // One queue serves the input, password, confirm and file dialogs in the order they come up;
    // messages and windows take nothing from it.
    QList<Dialogs::Answer> answers;
    QList<Dialogs::ShownDialog> shown;
    QList<std::function<void(QDialog*)>> windowActions;
};

Script& script()
{
    static Script s;
    return s;
}

// The dialogs open now, and the actions waiting for them all to close.
struct Modal {
    int depth = 0;
    struct Waiting {
        QString key;
        // Turns null if the context is destroyed while a dialog is still open, and the action is
        // then dropped.
        QPointer<QObject> context;
        std::function<void()> action;
    };
    QList<Waiting> waiting;
};

Modal& modal()
{
    static Modal m;
    return m;
}

// Marks a dialog open for as long as it lives; the last one to close hands
// the waiting actions to the event loop that the opening step returns to.
class ModalScope {
public:
    ModalScope() { ++modal().depth; }
    ~ModalScope()
    {
        // With one dialog opened from another the depth goes 1, 2 and then back to 1 here, where
        // the actions stay put; only the return to 0 releases them.
        if (--modal().depth > 0)
            return;
        // A zero timer only queues the action, so none runs inside this destructor or touches the
        // list while it is being walked. Passing the context to the timer also drops an action
        // whose context dies before it fires.
        for (Modal::Waiting& waiting : modal().waiting) {
            if (waiting.context)
                QTimer::singleShot(0, waiting.context, std::move(waiting.action));
        }
        modal().waiting.clear();
    }
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;
};

QWidget* dialogParent()
{
    // This may itself be a dialog, so a nested one stands over the one that opened it. It is null
    // when no window of the program is active, and the new dialog then has no parent.
    return QApplication::activeWindow();
}

bool scriptedInput(Dialogs::Kind kind, const QString& caption, const QString& prompt, QString& value)
{
    // Recorded before the answer is applied, so the preset is the value the caller passed in.
    script().shown.append({kind, caption, prompt, value});
    // An empty queue counts as Cancel and leaves the value untouched.
    if (script().answers.isEmpty())
        return false;
    const Dialogs::Answer answer = script().answers.takeFirst();
    if (answer.accepted)
        value = answer.text;
    return answer.accepted;
}
} // namespace

void Dialogs::message(const QString& text)
{
    if (script().active) {
        script().shown.append({Kind::Message, QString(), text, QString()});
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text, QMessageBox::Ok, dialogParent());
    // Messages may carry database text: shown as it is, never as markup.
    box.setTextFormat(Qt::PlainText);
    const ModalScope open;
    box.exec();
}

void Dialogs::notify(const QString& text)
{
    if (script().active) {
        script().shown.append({Kind::Message, QString(), text, QString()});
        return;
    }
    // On the heap because the function returns while the box is still open; WA_DeleteOnClose frees
    // it afterwards.
    auto* box = new QMessageBox(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text, QMessageBox::Ok,
                                dialogParent());
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

bool Dialogs::confirm(const QString& text)
{
    if (script().active) {
        script().shown.append({Kind::Confirm, QString(), text, QString()});
        return !script().answers.isEmpty() && script().answers.takeFirst().accepted;
    }
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), text,
                    QMessageBox::Yes | QMessageBox::No, dialogParent());
    // An Enter pressed without choosing a button answers No.
    box.setDefaultButton(QMessageBox::No);
    const ModalScope open;
    return box.exec() == QMessageBox::Yes;
}

bool Dialogs::inputQuery(const QString& caption, const QString& prompt, QString& value)
{
    if (script().active)
        return scriptedInput(Kind::Input, caption, prompt, value);
    QInputDialog dialog(dialogParent());
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(value);
    // The prompt is shown as it is, like a message.
    for (QLabel* label : dialog.findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
    const ModalScope open;
    if (dialog.exec() != QDialog::Accepted)
        return false;
    value = dialog.textValue();
    return true;
}

bool Dialogs::InputQuerySenha(const QString& caption, const QString& prompt, QString& value)
{
    if (script().active)
        return scriptedInput(Kind::Password, caption, prompt, value);
    PasswordPrompt dialog(caption, prompt, value);
    const ModalScope open;
    if (dialog.exec() != QDialog::Accepted)
        return false;
    value = dialog.value();
    return true;
}

bool Dialogs::openFileName(QString& path)
{
    if (script().active)
        return scriptedInput(Kind::OpenFile, QString(), QString(), path);
    const ModalScope open;
    const QString chosen = QFileDialog::getOpenFileName(dialogParent());
    // An empty path is how the file dialog reports a cancel.
    if (chosen.isEmpty())
        return false;
    path = chosen;
    return true;
}

void Dialogs::showModal(QDialog* dialog)
{
    if (script().active) {
        script().shown.append({Kind::Window, dialog->windowTitle(), QString(), QString()});
        return;
    }
    const ModalScope open;
    dialog->exec();
}

void Dialogs::open(QDialog* dialog)
{
    if (script().active) {
        script().shown.append({Kind::Window, dialog->windowTitle(), QString(), QString()});
        return;
    }
    // The caller keeps ownership, and the dialog has to outlive this call.
    dialog->open();
    dialog->raise();
    dialog->activateWindow();
}

int Dialogs::exec(QDialog* dialog)
{
    if (script().active) {
        script().shown.append({Kind::Window, dialog->windowTitle(), QString(), QString()});
        // Clears a result left from an earlier run of the same dialog, so an action that sets none
        // ends as Rejected.
        dialog->setResult(QDialog::Rejected);
        if (script().windowActions.isEmpty())
            return QDialog::Rejected;
        // Taken off the queue before it runs, so a dialog that the action itself opens through
        // exec gets the next action and not this one again.
        const auto action = script().windowActions.takeFirst();
        dialog->show();
        action(dialog);
        dialog->hide();
        return dialog->result();
    }
    const ModalScope open;
    return dialog->exec();
}

bool Dialogs::isModalOpen()
{
    return modal().depth > 0;
}

void Dialogs::whenNoModal(QObject* context, const QString& key, std::function<void()> action)
{
    if (modal().depth == 0) {
        action();
        return;
    }
    QList<Modal::Waiting>& waiting = modal().waiting;
    for (Modal::Waiting& w : waiting) {
        // Key and context must both match. Three ticks of one timer during a dialog leave a single
        // entry, in its first place in the list, holding the third tick's action.
        if (w.key == key && w.context == context) {
            w.action = std::move(action);
            return;
        }
    }
    waiting.append({key, context, std::move(action)});
}

void Dialogs::setScripted(bool scripted)
{
    // Switching either way starts from a fresh script: queued answers, window actions and the
    // record are all dropped.
    script() = Script();
    script().active = scripted;
}

bool Dialogs::isScripted()
{
    return script().active;
}

void Dialogs::queueAnswer(bool accepted, const QString& text)
{
    script().answers.append({accepted, text});
}

void Dialogs::queueWindowAction(std::function<void(QDialog*)> action)
{
    script().windowActions.append(std::move(action));
}

QList<Dialogs::ShownDialog> Dialogs::takeShown()
{
    // Empties the record as it returns it, so the next call gives only what was shown since this
    // one.
    return std::exchange(script().shown, {});
}

int Dialogs::pendingAnswers()
{
    return static_cast<int>(script().answers.size());
}
