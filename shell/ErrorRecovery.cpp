/*
 * Runs actions under guard, which turns an escaping exception into a call to report on the one
 * shared instance. Report then goes through its steps in a fixed order: status text, the sender's
 * error line, the refresh timer, the Enter key, and last the handled signal.
 */
#include "ErrorRecovery.h"

#include "DbError.h"
#include "ErrorLine.h"
#include "KeystrokeSender.h"
#include "SilentCancel.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <exception>

ErrorRecovery* ErrorRecovery::instance()
{
    static ErrorRecovery* recovery = new ErrorRecovery;
    return recovery;
}

void ErrorRecovery::report(QObject* sender, const QString& message, int code)
{
    emit reported(QStringLiteral("Erro: ") + message);
    if (ErrorLine* line = ErrorLine::of(sender))
        line->showError(ErrorExplanation::of(code, message));
    // A running timer is left alone, since start() would begin its interval again.
    if (m_timer && !m_timer->isActive())
        m_timer->start();
    // The Enter that confirms whatever waits for it; never typed into a text
    // being written, where it would become part of what is stored or run.
    if (!writingText())
        KeystrokeSender::sendKey(Qt::Key_Return);
    emit handled(message);
}

bool ErrorRecovery::writingText()
{
    // The focus may sit on a child inside the editor, so the parents are searched too; the nearest
    // text edit decides.
    for (QWidget* widget = QApplication::focusWidget(); widget; widget = widget->parentWidget()) {
        if (qobject_cast<QPlainTextEdit*>(widget) || qobject_cast<QTextEdit*>(widget))
            return !widget->property("readOnly").toBool();
    }
    return false;
}

void ErrorRecovery::guard(QObject* sender, const std::function<void()>& action) noexcept
{
    // The first matching handler wins, so the specific types stand before std::exception. Only a
    // DbError brings a code; the others report 0.
    try {
        action();
    } catch (const SilentCancel&) {
    } catch (const DbError& error) {
        instance()->report(sender, error.message(), error.code());
    } catch (const std::exception& error) {
        instance()->report(sender, QString::fromStdString(error.what()));
    } catch (...) {
        instance()->report(sender, QStringLiteral("erro desconhecido"));
    }
}

void ErrorRecovery::succeeded(QObject* sender)
{
    if (ErrorLine* line = ErrorLine::of(sender))
        line->clear();
}
