/*
 * Compares the entry kept from the prompt with the access password's hash, and remembers a match
 * so that checking an unchanged entry again is a plain string comparison.
 */
#include "AccessGate.h"

#include "Dialogs.h"
#include "SilentCancel.h"

AccessGate::AccessGate(const PasswordHash& access)
    : m_access(access)
{
}

void AccessGate::setAccessPassword(const PasswordHash& access)
{
    m_access = access;
    // The remembered match belongs to the old hash: left in place, it would admit an entry the new
    // password refuses.
    m_hasVerified = false;
    m_verified.clear();
}

bool AccessGate::entryIsRight() const
{
    if (m_hasVerified && m_verified == m_entry)
        return true;
    if (!m_access.matches(m_entry))
        return false;
    m_verified = m_entry;
    m_hasVerified = true;
    return true;
}

void AccessGate::prompt()
{
    Dialogs::InputQuerySenha(kCaption, kPrompt, m_entry);
}

void AccessGate::check()
{
    if (entryIsRight())
        return;
    Dialogs::message(kInvalid);
    prompt();
    if (entryIsRight())
        return;
    throw SilentCancel();
}

void AccessGate::promptIfEmpty()
{
    if (m_entry.isEmpty())
        prompt();
}
