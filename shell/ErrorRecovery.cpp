#include "ErrorRecovery.h"

#include "DbError.h"
#include "ErrorLine.h"
#include "KeystrokeSender.h"
#include "SilentCancel.h"

#include <QTimer>
#include <exception>

ErrorRecovery* ErrorRecovery::instance()
{
    static ErrorRecovery* recovery = new ErrorRecovery;
    return recovery;
}

void ErrorRecovery::ApplicationProperties1Exception(QObject* sender, const QString& message, int code)
{
    emit reported(QStringLiteral("Erro: ") + message);
    if (ErrorLine* line = ErrorLine::of(sender))
        line->showError(ErrorExplanation::of(code, message));
    if (m_timer && !m_timer->isActive())
        m_timer->start();
    KeystrokeSender::sendKey(Qt::Key_Return);
    emit handled(message);
}

void ErrorRecovery::guard(QObject* sender, const std::function<void()>& action) noexcept
{
    try {
        action();
    } catch (const SilentCancel&) {
    } catch (const DbError& error) {
        instance()->ApplicationProperties1Exception(sender, error.message(), error.code());
    } catch (const std::exception& error) {
        instance()->ApplicationProperties1Exception(sender, QString::fromStdString(error.what()));
    } catch (...) {
        instance()->ApplicationProperties1Exception(sender, QStringLiteral("erro desconhecido"));
    }
}

void ErrorRecovery::succeeded(QObject* sender)
{
    if (ErrorLine* line = ErrorLine::of(sender))
        line->clear();
}
