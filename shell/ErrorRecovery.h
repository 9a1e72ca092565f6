#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

// Where every error that escapes an action ends: its text is reported to the
// board's status bar (which listens to reported()), and said in Portuguese,
// with the next step, on the line of the page it came from (ErrorLine::of the
// sender); the refresh timer is switched back on and one Enter key press goes
// to the focused widget. No dialog is shown and the program goes on.
class ErrorRecovery : public QObject {
    Q_OBJECT
public:
    static ErrorRecovery* instance();

    void setRefreshTimer(QTimer* timer) { m_timer = timer; }

    // `code` is the error's number (DbError::code), 0 for the program's own.
    void report(QObject* sender, const QString& message, int code = 0);
    // What the sender's page did has worked: its line has nothing more to say.
    static void succeeded(QObject* sender);

    // Runs an action; a silent cancel ends it unseen, any other error goes to
    // the handler above.
    static void guard(QObject* sender, const std::function<void()>& action) noexcept;

    // Connects a signal to an action that runs under guard().
    template <typename Sender, typename Signal, typename Action>
    static QMetaObject::Connection connectAction(Sender* sender, Signal signal, QObject* context, Action action)
    {
        return QObject::connect(sender, signal, context, [sender, action](auto&&...) { guard(sender, action); });
    }

signals:
    // The status bar's text for the error: "Erro: " and the message.
    void reported(const QString& statusText);
    // After the recovery has run.
    void handled(const QString& message);

private:
    // Whether the keyboard focus is in a multi-line text the user may be writing.
    static bool writingText();
    QPointer<QTimer> m_timer;
};
