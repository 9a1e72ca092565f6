#include "TicketStore.h"

#include "DbError.h"
#include "RowConflict.h"
#include "SilentCancel.h"

#include "CheckedFieldBinding.h"
#include "Dataset.h"
#include "Dialogs.h"
#include "ErrorLine.h"
#include "ErrorRecovery.h"

#include <QWidget>

TicketStore::TicketStore(Dataset* tickets, QWidget* page)
    : m_tickets(tickets)
    , m_page(page)
{
}

bool TicketStore::hasCurrentTicket() const
{
    return m_tickets->isOpen() && !m_tickets->eof();
}

bool TicketStore::hasUnsavedChanges() const
{
    if (!hasCurrentTicket())
        return false;
    if (m_tickets->isEditing())
        return true;
    for (const CheckedFieldBinding* binding : m_bindings) {
        if (binding->isModified())
            return true;
    }
    return false;
}

const CheckedFieldBinding* TicketStore::refusedField() const
{
    for (const CheckedFieldBinding* binding : m_bindings) {
        if (!binding->problem().isEmpty())
            return binding;
    }
    return nullptr;
}

void TicketStore::checkTypedFields() const
{
    if (const CheckedFieldBinding* binding = refusedField()) {
        Dialogs::message(binding->problem() + QStringLiteral("\nNada foi gravado."));
        binding->widget()->setFocus();
        throw SilentCancel();
    }
}

void TicketStore::storeUnsavedChanges(std::function<void()> then)
{
    if (!hasUnsavedChanges()) {
        if (then)
            then();
        return;
    }
    checkTypedFields();
    store(m_tickets->pendingValues(), std::move(then));
}

void TicketStore::store(const QHash<int, QVariant>& typed, std::function<void()> then, std::function<void()> failed)
{
    const QString codigo = m_tickets->text(QStringLiteral("codigo"));
    m_tickets->post([this, typed, codigo, then, failed](std::exception_ptr failure) {
        if (!failure) {
            ErrorRecovery::succeeded(m_page);
            if (then)
                then();
            return;
        }
        if (failed)
            failed();
        reportFailure(failure, typed, codigo);
    });
}

void TicketStore::reportFailure(std::exception_ptr failure, const QHash<int, QVariant>& typed, const QString& codigo)
{
    try {
        std::rethrow_exception(failure);
    } catch (const RowConflict& conflict) {
        // Only what the agent typed stays pending; what the action itself set
        // (the status, the closing stamp) is set again when it is run again.
        m_tickets->setPendingValues(typed);
        QString message =
            conflict.removed()
                ? QStringLiteral("O ticket %1 foi excluído por outra estação; nada foi gravado.").arg(codigo)
                : QStringLiteral("O ticket %1 foi alterado por outra estação depois que esta o "
                                 "leu; nada foi gravado.")
                      .arg(codigo);
        for (const RowConflict::Change& change : conflict.changes())
            message += QStringLiteral("\n%1 agora: \"%2\"").arg(change.first, change.second);
        if (!conflict.removed())
            message += QStringLiteral("\nO que você digitou continua no editor; a lista já mostra os valores da "
                                      "outra estação. Grave de novo para gravar o seu por cima deles.");
        // Said on the page, not in a window: the store may end after the
        // desk has moved on to another page, or the wall is shown.
        if (m_errorLine)
            m_errorLine->showError({ErrorExplanation::Kind::Other, message, QString()});
    } catch (const DbError& error) {
        if (m_errorLine)
            m_errorLine->addLead(QStringLiteral("Alterações do ticket %1 não gravadas.").arg(codigo));
        ErrorRecovery::instance()->report(
            m_page, QStringLiteral("Alterações do ticket %1 não gravadas: %2").arg(codigo, error.message()),
            error.code());
    } catch (const std::exception& error) {
        ErrorRecovery::instance()->report(m_page, QStringLiteral("Alterações do ticket %1 não gravadas: %2")
                                                      .arg(codigo, QString::fromStdString(error.what())));
    }
}

void TicketStore::storeBeforeListCloses()
{
    if (!hasUnsavedChanges())
        return;
    const QString codigo = m_tickets->text(QStringLiteral("codigo"));
    // The list may close under other work (a board refresh, a record action)
    // while nobody looks at this page: a typed value that does not fit is
    // said on the page's line, never in a window over whatever is shown.
    if (const CheckedFieldBinding* binding = refusedField()) {
        ErrorRecovery::instance()->report(
            m_page, QStringLiteral("Alterações do ticket %1 não gravadas: %2").arg(codigo, binding->problem()));
        return;
    }
    try {
        storeUnsavedChanges();
    } catch (const SilentCancel&) {
        ErrorRecovery::instance()->report(m_page, QStringLiteral("Alterações do ticket %1 não gravadas.").arg(codigo));
    } catch (const std::exception& error) {
        ErrorRecovery::instance()->report(m_page, QStringLiteral("Alterações do ticket %1 não gravadas: %2")
                                                      .arg(codigo, QString::fromStdString(error.what())));
    }
}
