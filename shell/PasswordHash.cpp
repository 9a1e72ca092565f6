/*
 * Turns a password into a PBKDF2 key and keeps key, salt and iteration count as one line of text.
 * create() derives the key and writes the text; parse() reads such text back into an object, and
 * matches() then derives again with that object's salt and count and compares the keys. A change
 * of derive() or of kKeyLength therefore makes the texts already stored stop matching.
 */
#include "PasswordHash.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace {
bool isHex(const QString& text)
{
    // Two digits make one byte, so an odd length is refused, and so is an empty text: a parsed
    // salt has at least one byte.
    if (text.isEmpty() || text.size() % 2 != 0)
        return false;
    for (const QChar c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c.toLatin1())) || c.unicode() > 127)
            return false;
    }
    return true;
}

bool constantTimeEqual(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    // Differences are gathered over the whole length with no early exit, so the time taken does
    // not tell where the first one is.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}
} // namespace

bool PasswordHash::parse(const QString& text, PasswordHash* out, QString* error)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('$'));
    auto reject = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (parts.size() != 4 || parts.at(0) != QLatin1String("pbkdf2-sha256"))
        return reject(QStringLiteral("expected pbkdf2-sha256$<iterations>$<salt in hex>$<key in hex>"));
    bool ok = false;
    const int iterations = parts.at(1).toInt(&ok);
    if (!ok || iterations < 1)
        return reject(QStringLiteral("the iteration count is not a positive whole number"));
    if (!isHex(parts.at(2)))
        return reject(QStringLiteral("the salt is not hexadecimal"));
    // Each byte takes two digits: a 32-byte key is 64 characters.
    if (!isHex(parts.at(3)) || parts.at(3).size() != kKeyLength * 2)
        return reject(QStringLiteral("the key is not %1 bytes of hexadecimal").arg(kKeyLength));
    // `out` is written only past the last check, so a refused text leaves it as it was.
    out->m_iterations = iterations;
    out->m_salt = QByteArray::fromHex(parts.at(2).toLatin1());
    out->m_key = QByteArray::fromHex(parts.at(3).toLatin1());
    return true;
}

QByteArray PasswordHash::derive(const QString& password, const QByteArray& salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                              kKeyLength);
}

QString PasswordHash::create(const QString& password, int iterations)
{
    PasswordHash hash;
    hash.m_iterations = iterations;
    hash.m_salt.resize(16);
    QRandomGenerator::system()->generate(hash.m_salt.begin(), hash.m_salt.end());
    hash.m_key = derive(password, hash.m_salt, iterations);
    return hash.toString();
}

bool PasswordHash::matches(const QString& password) const
{
    // An object never filled by parse() has no key and matches no password.
    if (m_key.isEmpty())
        return false;
    return constantTimeEqual(derive(password, m_salt, m_iterations), m_key);
}

QString PasswordHash::toString() const
{
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(m_iterations)
        .arg(QString::fromLatin1(m_salt.toHex()), QString::fromLatin1(m_key.toHex()));
}
