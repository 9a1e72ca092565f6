/*
 * Reads an INI file through QSettings and checks each value before it is handed on. open() has to
 * succeed before the other public methods are called, because it makes the QSettings object they
 * use. Every fault goes through fail(), whose false ends the chains of && and || and reaches the
 * caller, so the first message is the one kept. server() calls hosts(), reads account and port,
 * then goes on to tls() and compress(); on a fault its target may be partly filled.
 */
#include "SettingsFileReader.h"

#include <QDir>
#include <QFile>

namespace {
// QSettings addresses a key inside a section with a slash: "database" and "port" give
// "database/port".
QString keyOf(const QString& section, const char* name)
{
    return section + QLatin1Char('/') + QLatin1String(name);
}
} // namespace

// Nothing is opened here. `error` is kept as a pointer, so the string behind it must live as long
// as the reader.
SettingsFileReader::SettingsFileReader(const QString& path, QString* error)
    : m_path(path)
    , m_error(error)
    , m_info(path)
{
}

// The result is always false, so that a caller can report and leave with one `return fail(...)`.
// Without an error string the message is dropped.
bool SettingsFileReader::fail(const QString& message)
{
    if (m_error)
        *m_error = message;
    return false;
}

bool SettingsFileReader::open()
{
    if (!m_info.exists())
        return fail(QStringLiteral("Arquivo de configurações %1 não encontrado.").arg(m_path));
    // A folder of that name exists too, and is told apart here.
    if (!m_info.isFile())
        return fail(
            QStringLiteral("Não foi possível ler o arquivo de configurações %1: não é um arquivo.").arg(m_path));
    // QSettings reads an unreadable file as an empty one: ask the file itself.
    QFile probe(m_path);
    if (!probe.open(QIODevice::ReadOnly))
        return fail(
            QStringLiteral("Não foi possível ler o arquivo de configurações %1: %2.").arg(m_path, probe.errorString()));
    probe.close();
    // Made only when the file has proved readable; from here on a status other than NoError is put
    // down to the format.
    m_ini = std::make_unique<QSettings>(m_path, QSettings::IniFormat);
    if (m_ini->status() != QSettings::NoError)
        return fail(QStringLiteral("O arquivo de configurações %1 não está no formato INI.").arg(m_path));
    return true;
}

bool SettingsFileReader::hasSection(const QString& name) const
{
    return m_ini->childGroups().contains(name);
}

// An unquoted value with commas comes back as a list (QSettings' INI
// convention), and a password may well hold a comma: say how to write it
// instead of reading it as empty.
bool SettingsFileReader::read(const QString& key, const QString& fallback, QString* value)
{
    // The fallback stands in only for an absent key: one written with nothing after the equals
    // sign reads as empty text.
    const QVariant v = m_ini->value(key, fallback);
    if (v.typeId() == QMetaType::QStringList)
        return fail(QStringLiteral("Arquivo de configurações %1: o valor da chave %2 tem vírgula; escreva-o entre "
                                   "aspas duplas.")
                        .arg(m_path, key));
    *value = v.toString();
    return true;
}

bool SettingsFileReader::required(const QString& key, QString* value)
{
    // With an empty fallback, a key that is absent and one that is left empty end in the same
    // complaint.
    if (!read(key, QString(), value))
        return false;
    if (value->isEmpty())
        return fail(QStringLiteral("Arquivo de configurações %1: falta a chave %2.").arg(m_path, key));
    return true;
}

bool SettingsFileReader::file(const QString& key, QString* value)
{
    if (!read(key, QString(), value))
        return false;
    // An empty name stays empty, so tls() can still see that none was given. A relative one starts
    // from the settings file's folder: "certs/ca.pem" in a file under /etc/monitor becomes
    // /etc/monitor/certs/ca.pem. An absolute one keeps its place.
    if (!value->isEmpty())
        *value = QDir::cleanPath(m_info.absoluteDir().absoluteFilePath(*value));
    return true;
}

bool SettingsFileReader::flag(const QString& key, const QString& text, std::optional<bool>* value)
{
    // Case and outer spaces do not count: " Yes " is true. An empty text resets the value rather
    // than choosing false, which leaves the default to the caller.
    const QString flag = text.trimmed().toLower();
    if (flag.isEmpty())
        value->reset();
    else if (flag == QLatin1String("true") || flag == QLatin1String("1") || flag == QLatin1String("yes"))
        *value = true;
    else if (flag == QLatin1String("false") || flag == QLatin1String("0") || flag == QLatin1String("no"))
        *value = false;
    else
        return fail(QStringLiteral("Arquivo de configurações %1: a chave %2 não é true nem false.").arg(m_path, key));
    return true;
}

bool SettingsFileReader::server(const QString& section, Connection::Settings& db, const Connection::Settings* defaults)
{
    if (!hosts(section, db))
        return false;
    // With `defaults` the password may be left out and is taken from there; without them it must
    // be in the file.
    const bool passwordRead = defaults ? read(keyOf(section, "password"), defaults->password, &db.password)
                                       : required(keyOf(section, "password"), &db.password);
    // Read as text so that a value such as "33x6" is refused by toInt() below. An absent key gives
    // "0", which passes the range check and stays 0.
    QString portText;
    if (!passwordRead || !read(keyOf(section, "port"), QStringLiteral("0"), &portText) ||
        !read(keyOf(section, "name"), defaults ? defaults->databaseName : QStringLiteral("brisaltosoft1"),
              &db.databaseName) ||
        !read(keyOf(section, "user"), defaults ? defaults->userName : QStringLiteral("brisaltosoft1"), &db.userName))
        return false;
    bool ok = false;
    db.port = portText.toInt(&ok);
    if (!ok || db.port < 0 || db.port > 65535)
        return fail(QStringLiteral("Arquivo de configurações %1: a chave %2/port não é um número de porta.")
                        .arg(m_path, section));
    return tls(section, db) && compress(section, db);
}

// A cluster's nodes, tried in order: written with or without quotes (Qt reads
// the unquoted form as a list), kept as the client library takes them.
bool SettingsFileReader::hosts(const QString& section, Connection::Settings& db)
{
    const QString key = keyOf(section, "host");
    // The unquoted form "db1, db2," arrives as a list; names are trimmed, empty ones dropped, and
    // the rest joined to "db1,db2".
    if (const QVariant hosts = m_ini->value(key); hosts.typeId() == QMetaType::QStringList) {
        QStringList names;
        for (const QString& name : hosts.toStringList()) {
            if (!name.trimmed().isEmpty())
                names << name.trimmed();
        }
        db.host = names.join(QLatin1Char(','));
        // A list without a single name, such as a lone comma, falls through to required(), where
        // read() refuses it as a list. A single host or a quoted list is plain text and is taken
        // there as written.
        if (!db.host.isEmpty())
            return true;
    }
    return required(key, &db.host);
}

// TLS. Files named relative to the settings file's folder.
bool SettingsFileReader::tls(const QString& section, Connection::Settings& db)
{
    QString requiredText;
    if (!file(keyOf(section, "tls_ca"), &db.tlsCa) || !file(keyOf(section, "tls_cert"), &db.tlsCert) ||
        !file(keyOf(section, "tls_key"), &db.tlsKey) || !read(keyOf(section, "tls_required"), QString(), &requiredText))
        return false;
    // True when just one of the two is given; both or neither pass.
    if (db.tlsCert.isEmpty() != db.tlsKey.isEmpty())
        return fail(QStringLiteral("Arquivo de configurações %1: as chaves %2/tls_cert e %2/tls_key vão juntas.")
                        .arg(m_path, section));
    // Has to tell "not said" from false: only when nothing is said does the presence of a CA
    // decide.
    std::optional<bool> tlsRequired;
    if (!flag(keyOf(section, "tls_required"), requiredText, &tlsRequired))
        return false;
    // A CA means TLS: the client library checks a server's certificate only
    // on a connection that has one, so it refuses a server without TLS.
    db.tlsRequired = tlsRequired.value_or(!db.tlsCa.isEmpty());
    if (!db.tlsRequired && !db.tlsCa.isEmpty())
        return fail(QStringLiteral("Arquivo de configurações %1: a chave %2/tls_required não pode ser false "
                                   "com %2/tls_ca: o certificado do servidor só é verificado em conexões TLS.")
                        .arg(m_path, section));
    // Reached with a certificate and key but no CA when tls_required is absent or false: the value
    // is then false, and the certificate would go unused.
    if (!db.tlsCert.isEmpty() && !db.tlsRequired)
        return fail(QStringLiteral("Arquivo de configurações %1: a chave %2/tls_cert exige TLS (%2/tls_ca "
                                   "ou %2/tls_required).")
                        .arg(m_path, section));
    return true;
}

// The compressed protocol, for a central server reached over a slow or
// distant link; off unless asked for.
bool SettingsFileReader::compress(const QString& section, Connection::Settings& db)
{
    const QString key = keyOf(section, "compress");
    QString text;
    std::optional<bool> compress;
    if (!read(key, QString(), &text) || !flag(key, text, &compress))
        return false;
    db.compress = compress.value_or(false);
    return true;
}

bool SettingsFileReader::accessPassword(PasswordHash* hash)
{
    QString hashText;
    if (!required(QStringLiteral("access/password_hash"), &hashText))
        return false;
    QString why;
    // The reason given by parse() names the part at fault but does not quote it, so the stored
    // text stays out of the message.
    if (!PasswordHash::parse(hashText, hash, &why))
        return fail(QStringLiteral("Arquivo de configurações %1: a chave access/password_hash está malformada (%2).")
                        .arg(m_path, why));
    return true;
}

// The seconds a TV shows each page of a board wider than its screen.
bool SettingsFileReader::pageSeconds(int fallback, int* seconds)
{
    QString pageText;
    // The fallback travels as text through the same checks, so one outside 1 to 3600 is refused as
    // well. `seconds` is set only when the value passes.
    if (!read(QStringLiteral("board/page_seconds"), QString::number(fallback), &pageText))
        return false;
    bool ok = false;
    const int value = pageText.trimmed().toInt(&ok);
    if (!ok || value < 1 || value > 3600)
        return fail(
            QStringLiteral("Arquivo de configurações %1: a chave board/page_seconds não é um número de segundos de 1 "
                           "a 3600.")
                .arg(m_path));
    *seconds = value;
    return true;
}
