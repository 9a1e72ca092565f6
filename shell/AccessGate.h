#pragma once

#include "PasswordHash.h"

#include <QString>

// The shared access password and the entry last confirmed in the password
// prompt. check() runs before every opening of the database connection and at
// the start of a few actions; a refusal ends the action silently.
class AccessGate {
public:
    static inline const QString kCaption = QStringLiteral("Entre com a Senha");
    static inline const QString kPrompt = QStringLiteral("Digite");
    static inline const QString kInvalid = QStringLiteral("Senha inválida");

    explicit AccessGate(const PasswordHash& access = {});

    void setAccessPassword(const PasswordHash& access);
    const QString& rememberedEntry() const { return m_entry; }
    bool entryIsRight() const;

    // Compares the remembered entry; when wrong, says so and asks once more;
    // still wrong: throws SilentCancel.
    void check();
    // Shows the prompt (when the entry is empty), without comparing.
    void promptIfEmpty();

private:
    void prompt();

    PasswordHash m_access;
    QString m_entry;
    // The entry that last matched, so the key is derived once per new entry.
    mutable QString m_verified;
    mutable bool m_hasVerified = false;
};
