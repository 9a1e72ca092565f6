#pragma once

#include <QString>

// Finding a client by part of its trade name, company name or cnpj, typed as
// one remembers it: case, accents, spaces and punctuation do not count, so
// "pao cia" finds "Pão & Cia." and "345678" finds "12.345.678/0001-90".
class ClientSearch {
public:
    explicit ClientSearch(const QString& typed);

    // Letters without their accents, lower-cased, and digits; nothing else.
    static QString fold(const QString& text);

    // Nothing to look for: the typed text has no letter or digit.
    bool isEmpty() const { return m_folded.isEmpty(); }
    bool matches(const QString& text) const;

private:
    QString m_folded;
};
