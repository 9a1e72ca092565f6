#pragma once

#include <QHash>
#include <QList>
#include <QVariant>
#include <exception>
#include <functional>

class CheckedFieldBinding;
class Dataset;
class ErrorLine;
class QWidget;

// What the agent typed into the ticket that is current in the list, and
// storing it on the program's session: which typed text the ticket cannot
// take, whether anything is still unsaved, the store itself, and what is said
// on the page when another station changed or removed the ticket first.
class TicketStore {
public:
    // tickets: the list and editor's dataset; page: the page whose error line
    // reports what was not stored.
    TicketStore(Dataset* tickets, QWidget* page);

    // An editor field whose typed text is checked before anything is stored.
    void addField(CheckedFieldBinding* binding) { m_bindings << binding; }
    // The page's line above the editor, where a conflict is explained.
    void setErrorLine(ErrorLine* line) { m_errorLine = line; }

    bool hasCurrentTicket() const;
    // Whether the agent has typed into the editor something not yet stored.
    bool hasUnsavedChanges() const;
    // The first field whose typed text the ticket cannot take, or null.
    const CheckedFieldBinding* refusedField() const;
    // Refuses (message, focus, silent end) a typed text that its column cannot hold.
    void checkTypedFields() const;

    // Stores what was typed into the current ticket, without touching its
    // status; then runs `then` (at once when nothing was typed).
    void storeUnsavedChanges(std::function<void()> then = {});
    // Stores the current ticket's edit on the program's session; `then` runs
    // once it is stored. When another station changed it first, says so and
    // keeps only what was typed (these values) pending; `failed` runs when it
    // was not stored.
    void store(const QHash<int, QVariant>& typed, std::function<void()> then, std::function<void()> failed = {});
    // The same, when the list is about to close for a reason of someone else's
    // (a reconnect): a failure is reported instead of ending that action.
    void storeBeforeListCloses();

private:
    // Says why the store of ticket `codigo` failed; on a conflict only what
    // was typed stays pending.
    void reportFailure(std::exception_ptr failure, const QHash<int, QVariant>& typed, const QString& codigo);

    Dataset* m_tickets;
    QWidget* m_page;
    ErrorLine* m_errorLine = nullptr;
    QList<CheckedFieldBinding*> m_bindings;
};
