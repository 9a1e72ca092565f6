#pragma once

#include <QList>
#include <QString>
#include <functional>

class QDialog;
class QObject;
class QWidget;

// Every modal dialog of the program goes through here. Tests switch on the
// scripted mode: nothing is shown, every dialog is recorded, and input dialogs
// take the answers queued for them in order.
class Dialogs {
public:
    enum class Kind { Message, Input, Password, Confirm, OpenFile, Window };
    struct ShownDialog {
        Kind kind;
        QString caption;
        QString text;   // the message, or the prompt of an input dialog
        QString preset; // an input dialog's value when it opened
    };
    struct Answer {
        bool accepted;
        QString text;
    };

    // A modal message box with an OK button.
    static void message(const QString& text);
    // The same message box, shown over the active window without an event
    // loop of its own: it returns at once, and nothing waits while it is
    // open. For what a request's outcome has to say. Scripted: recorded as
    // message() records it.
    static void notify(const QString& text);
    // A question with Yes and No; true for Yes. Scripted: the next queued
    // answer's accepted flag (No when none is queued).
    static bool confirm(const QString& text);
    // An input dialog; Cancel returns false and leaves the value as it was.
    static bool inputQuery(const QString& caption, const QString& prompt, QString& value);
    // The masked password prompt.
    static bool InputQuerySenha(const QString& caption, const QString& prompt, QString& value);
    // The system's file-open dialog, no filter and no title of its own; on
    // confirmation the chosen file's full path goes into the value. Scripted:
    // the next queued answer is the dialog's.
    static bool openFileName(QString& path);
    // Shows a window of the program modally and returns when it is closed.
    // Scripted: recorded (kind Window, caption the window's title) and not shown.
    static void showModal(QDialog* dialog);
    // Shows a window of the program over its parent (window-modal) and
    // returns at once: no event loop of its own, so nothing waits while it
    // is open. Scripted: recorded as showModal() records it, and not shown.
    static void open(QDialog* dialog);
    // Shows a dialog of the program modally and returns its result
    // (QDialog::Accepted or QDialog::Rejected). Scripted: recorded (kind
    // Window, caption the dialog's title), shown without an event loop of its
    // own and handed to the next window action queued, which works its
    // controls as a user would; the result is what that action left the
    // dialog with (Rejected when none is queued).
    static int exec(QDialog* dialog);

    // Whether one of the dialogs above is open, its event loop running.
    static bool isModalOpen();
    // Runs `action` now, or, while a dialog is open, once the last one has
    // closed and the step that opened it has returned to the window's own
    // event loop; an action waiting under the same key is replaced, so a
    // timer that ticks several times meanwhile runs once. Nothing runs
    // if `context` is gone by then.
    static void whenNoModal(QObject* context, const QString& key, std::function<void()> action);

    // Test seam.
    static void setScripted(bool scripted);
    static bool isScripted();
    static void queueAnswer(bool accepted, const QString& text = {});
    static void queueWindowAction(std::function<void(QDialog*)> action);
    static QList<ShownDialog> takeShown();
    static int pendingAnswers();
};
