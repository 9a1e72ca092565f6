#pragma once

#include <QByteArray>
#include <QString>

// The stored form of the access password: PBKDF2-HMAC-SHA256 of its UTF-8
// bytes, written as "pbkdf2-sha256$<iterations>$<salt hex>$<key hex>".
class PasswordHash {
public:
    static constexpr int kKeyLength = 32;
    static constexpr int kDefaultIterations = 120000;

    // Parses a stored value; false (and an explanation) when it is malformed.
    static bool parse(const QString& text, PasswordHash* out, QString* error);
    // A new stored value for the password, with a fresh random salt.
    static QString create(const QString& password, int iterations = kDefaultIterations);
    static QByteArray derive(const QString& password, const QByteArray& salt, int iterations);

    bool matches(const QString& password) const;
    QString toString() const;

private:
    int m_iterations = 0;
    QByteArray m_salt;
    QByteArray m_key;
};
