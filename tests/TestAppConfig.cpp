// The settings file, the stored access password, and monitor-passwd which
// makes the stored value.
#include "AppConfig.h"
#include "PasswordHash.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

// Two subjects share this class: AppConfig::load(), fed with small files from writeSettings(), and
// the monitor-passwd program, run by runPasswd(). passwdOutputMatchesExactly() joins them by
// loading a file that holds the program's output.
class TestAppConfig : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void badSettings_data();
    void badSettings();
    void goodSettings_data();
    void goodSettings();
    void tlsSettings_data();
    void tlsSettings();
    void compressSetting_data();
    void compressSetting();
    void replicaSection_data();
    void replicaSection();
    void hostList_data();
    void hostList();
    void exposedSettingsFile_data();
    void exposedSettingsFile();
    void passwdOutputMatchesExactly_data();
    void passwdOutputMatchesExactly();
    void passwdSaltsDiffer();
    void passwdWithoutInput();

private:
    // Returns the path of a new file at each call; a file written earlier is never changed.
    QString writeSettings(const QMap<QString, QString>& entries);
    // Returns what the program wrote to standard output. The exit code is optional, and a null
    // pointer skips it.
    QByteArray runPasswd(const QByteArray& input, int* exitCode = nullptr);

    // Holds every file from writeSettings() and is deleted with the test object.
    QTemporaryDir m_dir;
    QString m_passwd;
    QString m_hash; // of kAccessPassword
    // Numbers the settings files, so that no row reads what another one wrote.
    int m_files = 0;
};

namespace {
// Written in the base entries and then searched for in error messages and warnings, which must not
// repeat it. Its unusual form keeps it from turning up there by chance.
const QString kDatabasePassword = QStringLiteral("Db-Senha.42x");
const QString kAccessPassword = QStringLiteral("Acesso-1");
// Marks a key to leave out altogether. An empty string is something else: it writes the key with
// nothing after the equals sign, and the tests need both cases.
const QString kRemove = QStringLiteral("<absent>");

QString saltOf(const QByteArray& stored)
{
    // The fields are parted by dollar signs and counted from 0: in "pbkdf2-sha256$1000$00ff$..."
    // field 0 is the scheme, 1 the iterations and 2 the salt, so the result is "00ff". Output with
    // too few fields gives an empty string.
    return QString::fromLatin1(stored).trimmed().section(QLatin1Char('$'), 2, 2);
}
} // namespace

void TestAppConfig::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The program under test is found through the environment, so running this binary by hand
    // needs the variable set to the folder that holds monitor-passwd.
    const QString buildDir = qEnvironmentVariable("MONITOR_BUILD_DIR");
    QVERIFY2(!buildDir.isEmpty(), "MONITOR_BUILD_DIR is not set (ctest sets it)");
    m_passwd = buildDir + QStringLiteral("/monitor-passwd");
    QVERIFY2(QFile::exists(m_passwd), qPrintable(m_passwd));
    // Has to be made before the first writeSettings(), which puts it in the base entries. Every
    // settings file that loads with it must then accept kAccessPassword.
    m_hash = PasswordHash::create(kAccessPassword, 1000);
}

// Writes a settings file by hand, as an administrator would: the base entries
// with the given ones changed, or removed when their value is kRemove.
QString TestAppConfig::writeSettings(const QMap<QString, QString>& entries)
{
    // These entries alone make a file that loads, so a row that changes one key tests that key
    // only.
    QMap<QString, QString> all = {
        {QStringLiteral("database/host"), QStringLiteral("db.example.com")},
        {QStringLiteral("database/port"), QStringLiteral("3307")},
        {QStringLiteral("database/name"), QStringLiteral("central")},
        {QStringLiteral("database/user"), QStringLiteral("suporte")},
        {QStringLiteral("database/password"), kDatabasePassword},
        {QStringLiteral("access/password_hash"), m_hash},
    };
    // A given key replaces the base entry or is added to it. Removing a key the base does not have
    // does nothing, so tlsSettings() can pass kRemove for keys that are absent anyway.
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        if (it.value() == kRemove)
            all.remove(it.key());
        else
            all.insert(it.key(), it.value());
    }
    QString text;
    // Only these four sections are written, in this order; an entry under another section would be
    // dropped without a word, so a new section has to be added here.
    for (const QString& section :
         {QStringLiteral("database"), QStringLiteral("replica"), QStringLiteral("access"), QStringLiteral("board")}) {
        // The slash belongs to the prefix, so a section matches only its own keys and not those of
        // a section whose name merely begins the same way.
        const QString prefix = section + QLatin1Char('/');
        // [replica] only when the case gives it a key.
        if (std::none_of(all.keyBegin(), all.keyEnd(), [&](const QString& key) { return key.startsWith(prefix); }))
            continue;
        text += QStringLiteral("[%1]\n").arg(section);
        for (auto it = all.cbegin(); it != all.cend(); ++it) {
            // "database/tls_ca" splits into the section "database" and the key "tls_ca". The value
            // goes out raw, with no quotes or escapes added, because several rows depend on how an
            // unquoted comma or an explicit quote is read.
            if (it.key().section(QLatin1Char('/'), 0, 0) == section)
                text += it.key().section(QLatin1Char('/'), 1) + QLatin1Char('=') + it.value() + QLatin1Char('\n');
        }
    }
    // The counter goes up before use, so the first file is monitor-1.ini.
    const QString path = m_dir.filePath(QStringLiteral("monitor-%1.ini").arg(++m_files));
    QFile file(path);
    // QVERIFY cannot be used here, since it returns without a value and this function has to
    // return a path. Stopping the run also keeps a half-written file from passing for a bad
    // settings case.
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0)
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QByteArray TestAppConfig::runPasswd(const QByteArray& input, int* exitCode)
{
    QProcess process;
    process.start(m_passwd, {});
    if (!process.waitForStarted())
        qFatal("cannot start %s", qPrintable(m_passwd));
    process.write(input);
    // Closing the channel gives the program its end of input. Without it, the cases that send no
    // line end, or nothing at all, would leave it waiting for more.
    process.closeWriteChannel();
    // Two minutes leave room for slow hashing on a loaded machine and still end a run that hangs.
    if (!process.waitForFinished(120000))
        qFatal("%s did not finish", qPrintable(m_passwd));
    // A crash is reported as -1, because exitCode() means nothing unless the process ended
    // normally.
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return process.readAllStandardOutput();
}

// Each row changes one key of the base entries and names the key the error message has to mention.
// In most rows the two are the same.
void TestAppConfig::badSettings_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("faultyKey");

    const QString host = QStringLiteral("database/host");
    const QString port = QStringLiteral("database/port");
    const QString password = QStringLiteral("database/password");
    const QString hash = QStringLiteral("access/password_hash");
    // 64 hexadecimal digits are 32 bytes, the length of a SHA-256 result. As the key is well
    // formed, each hash row below has one defect elsewhere, or one made on purpose in the key
    // itself.
    const QString key64 = QString(64, QLatin1Char('a'));
    // The empty key makes badSettings() use a path where no file exists. The empty faulty key is
    // contained in any message, so only the path is really checked.
    QTest::newRow("missing file") << QString() << QString() << QString();
    QTest::newRow("missing host") << host << kRemove << host;
    QTest::newRow("empty host") << host << QString() << host;
    QTest::newRow("missing password") << password << kRemove << password;
    // The comma is the fault here: goodSettings() loads a password with a comma once it stands in
    // quotes. badSettings() also looks for both halves, "s3cret" and "part2", in the message.
    QTest::newRow("password with an unquoted comma") << password << QStringLiteral("s3cret,part2") << password;
    QTest::newRow("user with an unquoted comma")
        << QStringLiteral("database/user") << QStringLiteral("sup,orte") << QStringLiteral("database/user");
    QTest::newRow("missing password_hash") << hash << kRemove << hash;
    QTest::newRow("empty password_hash") << hash << QString() << hash;
    QTest::newRow("hash of another scheme") << hash << QStringLiteral("pbkdf2-sha1$1000$00ff$") + key64 << hash;
    QTest::newRow("hash with three fields") << hash << QStringLiteral("pbkdf2-sha256$1000$") + key64 << hash;
    QTest::newRow("hash with five fields")
        << hash << QStringLiteral("pbkdf2-sha256$1000$00ff$") + key64 + "$00" << hash;
    QTest::newRow("hash with zero iterations") << hash << QStringLiteral("pbkdf2-sha256$0$00ff$") + key64 << hash;
    QTest::newRow("hash with negative iterations") << hash << QStringLiteral("pbkdf2-sha256$-5$00ff$") + key64 << hash;
    QTest::newRow("hash with words for iterations")
        << hash << QStringLiteral("pbkdf2-sha256$mil$00ff$") + key64 << hash;
    QTest::newRow("hash with empty salt") << hash << QStringLiteral("pbkdf2-sha256$1000$$") + key64 << hash;
    QTest::newRow("hash salt not hexadecimal") << hash << QStringLiteral("pbkdf2-sha256$1000$00fg$") + key64 << hash;
    // Three digits do not make whole bytes, although each one is valid hexadecimal.
    QTest::newRow("hash salt of odd length") << hash << QStringLiteral("pbkdf2-sha256$1000$00f$") + key64 << hash;
    // 62 digits still make 31 whole bytes, so only the length is wrong. The next row errs the
    // other way, with 66 digits or 33 bytes.
    QTest::newRow("hash key too short") << hash << QStringLiteral("pbkdf2-sha256$1000$00ff$") + key64.left(62) << hash;
    QTest::newRow("hash key too long") << hash << QStringLiteral("pbkdf2-sha256$1000$00ff$") + key64 + "aa" << hash;
    // 63 digits and a "z" keep the length at 64, so the refusal can only come from the character.
    QTest::newRow("hash key not hexadecimal")
        << hash << QStringLiteral("pbkdf2-sha256$1000$00ff$") + key64.left(63) + "z" << hash;
    QTest::newRow("port in words") << port << QStringLiteral("mysql") << port;
    QTest::newRow("negative port") << port << QStringLiteral("-1") << port;
    // One past the highest port; goodSettings() accepts 65535, and together the two rows fix the
    // limit.
    QTest::newRow("port above 65535") << port << QStringLiteral("65536") << port;
    const QString pageSeconds = QStringLiteral("board/page_seconds");
    QTest::newRow("page seconds in words") << pageSeconds << QStringLiteral("quinze") << pageSeconds;
    QTest::newRow("page seconds zero") << pageSeconds << QStringLiteral("0") << pageSeconds;
    // One second past the hour, which is 3600.
    QTest::newRow("page seconds above an hour") << pageSeconds << QStringLiteral("3601") << pageSeconds;
    const QString required = QStringLiteral("database/tls_required");
    QTest::newRow("tls_required in words") << required << QStringLiteral("talvez") << required;
    // The false value is fine without a CA, as tlsSettings() shows. It is a fault here because
    // badSettings() adds a CA to every row whose key begins with database/tls_.
    QTest::newRow("tls_required false with a CA") << required << QStringLiteral("false") << required;
    // Removing the key leaves the certificate that badSettings() adds without its partner, and the
    // message must name the missing key, not the certificate.
    QTest::newRow("client certificate without its key")
        << QStringLiteral("database/tls_key") << kRemove << QStringLiteral("database/tls_key");
    const QString compress = QStringLiteral("database/compress");
    QTest::newRow("compress in words") << compress << QStringLiteral("sim") << compress;
    // compressSetting() accepts true, false, 1, 0, yes and no; "on" looks much like them but has
    // to be refused rather than read as off.
    QTest::newRow("compress as on") << compress << QStringLiteral("on") << compress;
    QTest::newRow("compress as 2") << compress << QStringLiteral("2") << compress;
    // A replica's section is checked as the central server's is.
    QTest::newRow("replica with an empty host") << "replica/host" << QString() << QStringLiteral("replica/host");
    QTest::newRow("replica port in words")
        << "replica/port" << QStringLiteral("mysql") << QStringLiteral("replica/port");
    QTest::newRow("replica compress in words")
        << "replica/compress" << QStringLiteral("sim") << QStringLiteral("replica/compress");
    QTest::newRow("replica tls_required in words")
        << "replica/tls_required" << QStringLiteral("talvez") << QStringLiteral("replica/tls_required");
}

void TestAppConfig::badSettings()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, faultyKey);

    // The TLS rows start from settings with a CA and a client certificate.
    QMap<QString, QString> entries{{key, value}};
    // The defaults go in first and the row's own value again after them. Without that last insert,
    // the row that removes database/tls_key would get desk-key.pem back and would have no fault
    // left.
    if (key.startsWith(QLatin1String("database/tls_"))) {
        entries.insert(QStringLiteral("database/tls_ca"), QStringLiteral("ca.pem"));
        entries.insert(QStringLiteral("database/tls_cert"), QStringLiteral("desk.pem"));
        entries.insert(QStringLiteral("database/tls_key"), QStringLiteral("desk-key.pem"));
        entries.insert(key, value);
    }
    // The other replica rows get a valid host, so that the key under test is the only fault in the
    // section. The host row keeps its empty value.
    if (key.startsWith(QLatin1String("replica/")) && key != QLatin1String("replica/host"))
        entries.insert(QStringLiteral("replica/host"), QStringLiteral("replica.example.com"));
    const QString path = key.isEmpty() ? m_dir.filePath(QStringLiteral("missing.ini")) : writeSettings(entries);
    AppConfig config;
    QString message;
    QVERIFY(!config.load(path, &message));
    // The message must name the file as well as the key, so that an administrator knows where to
    // look.
    QVERIFY2(message.contains(path), qPrintable(message));
    QVERIFY2(message.contains(faultyKey), qPrintable(message));
    QVERIFY2(!message.contains(kDatabasePassword), qPrintable(message));
    // "falta a chave" is the wording for a missing key. A value that is present but wrong must not
    // be reported that way; missing and empty values are exempt from this check.
    if (!value.isEmpty() && value != kRemove)
        QVERIFY2(!message.contains(QStringLiteral("falta a chave")), qPrintable(message));
    // Checks the password row values piece by piece, since a message could repeat just one side of
    // the comma. access/password_hash ends differently and does not come in here.
    if (key.endsWith(QLatin1String("password"))) {
        for (const QString& part : value.split(QLatin1Char(',')))
            QVERIFY2(part.isEmpty() || !message.contains(part), qPrintable(message));
    }
    // After a failed load the object must hold nothing from the file: no host, and an access
    // password that the right word does not open.
    QVERIFY(config.database().host.isEmpty());
    QVERIFY(!config.accessPassword().matches(kAccessPassword));
}

// Each row changes at most one key and lists every value expected afterwards, so a change that
// spills over into another setting is caught too.
void TestAppConfig::goodSettings_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("pageSeconds");

    const QString central = QStringLiteral("central");
    const QString suporte = QStringLiteral("suporte");
    // Expected for the database name and for the user when either one is missing; the two rows
    // below check them one at a time.
    const QString fallback = QStringLiteral("brisaltosoft1");
    QTest::newRow("every key given") << QString() << QString() << 3307 << central << suporte << kDatabasePassword << 15;
    // A missing port reads as 0, the same as a port written as 0 in the next row.
    QTest::newRow("no port") << "database/port" << kRemove << 0 << central << suporte << kDatabasePassword << 15;
    QTest::newRow("port 0") << "database/port"
                            << "0" << 0 << central << suporte << kDatabasePassword << 15;
    QTest::newRow("highest port") << "database/port"
                                  << "65535" << 65535 << central << suporte << kDatabasePassword << 15;
    QTest::newRow("no database name") << "database/name" << kRemove << 3307 << fallback << suporte << kDatabasePassword
                                      << 15;
    QTest::newRow("no user") << "database/user" << kRemove << 3307 << central << fallback << kDatabasePassword << 15;
    // The quotes keep the comma and the semicolon in the value and are not part of it themselves.
    QTest::newRow("quoted password with comma and semicolon")
        << "database/password"
        << "\"a,b;c\"" << 3307 << central << suporte << QStringLiteral("a,b;c") << 15;
    // The spaces around the number are ignored. Every other row leaves the key out and expects 15.
    QTest::newRow("page seconds") << "board/page_seconds"
                                  << " 40 " << 3307 << central << suporte << kDatabasePassword << 40;
}

void TestAppConfig::goodSettings()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(int, port);
    QFETCH(QString, name);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(int, pageSeconds);

    // An empty key means the base entries exactly as they are.
    const QString path = writeSettings(key.isEmpty() ? QMap<QString, QString>() : QMap<QString, QString>{{key, value}});
    AppConfig config;
    QString message;
    QVERIFY2(config.load(path, &message), qPrintable(message));
    QCOMPARE(config.database().host, QStringLiteral("db.example.com"));
    QCOMPARE(config.database().port, port);
    QCOMPARE(config.database().databaseName, name);
    QCOMPARE(config.database().userName, user);
    QCOMPARE(config.database().password, password);
    QCOMPARE(config.pageSeconds(), pageSeconds);
    QVERIFY(config.accessPassword().matches(kAccessPassword));
    // The same password in lower case must be refused: the comparison heeds capitals.
    QVERIFY(!config.accessPassword().matches(kAccessPassword.toLower()));
}

// A cell holding kRemove leaves that key out of the file. The last column is the outcome, which
// can differ from the written tls_required, or come from the CA when nothing is written.
void TestAppConfig::tlsSettings_data()
{
    QTest::addColumn<QString>("ca");
    QTest::addColumn<QString>("cert");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("required");
    QTest::addColumn<bool>("expectRequired");

    const QString none = kRemove;
    QTest::newRow("no TLS key: as before") << none << none << none << none << false;
    // Naming a CA is enough to make TLS required, even though tls_required is absent.
    QTest::newRow("CA only: required") << "ca.pem" << none << none << none << true;
    QTest::newRow("CA and required") << "ca.pem" << none << none << "true" << true;
    QTest::newRow("required without a CA") << none << none << none << "true" << true;
    QTest::newRow("not required") << none << none << none << "false" << false;
    // Mixes an absolute path, a bare file name and a path with a subfolder, to cover the ways a
    // file can be written.
    QTest::newRow("CA, client certificate and key") << "/etc/monitor/ca.pem"
                                                    << "desk.pem"
                                                    << "keys/desk-key.pem" << none << true;
}

void TestAppConfig::tlsSettings()
{
    QFETCH(QString, ca);
    QFETCH(QString, cert);
    QFETCH(QString, key);
    QFETCH(QString, required);
    QFETCH(bool, expectRequired);

    const QString path = writeSettings({{QStringLiteral("database/tls_ca"), ca},
                                        {QStringLiteral("database/tls_cert"), cert},
                                        {QStringLiteral("database/tls_key"), key},
                                        {QStringLiteral("database/tls_required"), required}});
    AppConfig config;
    QString message;
    QVERIFY2(config.load(path, &message), qPrintable(message));
    // Relative files are the settings file's neighbours.
    const QDir folder = QFileInfo(path).absoluteDir();
    // An absent key must read as an empty string, not as the folder itself. "keys/desk-key.pem"
    // becomes a path below the settings file's folder, while "/etc/monitor/ca.pem" is absolute
    // already and stays as it is.
    auto expected = [&](const QString& value) {
        return value == kRemove ? QString() : QDir::cleanPath(folder.absoluteFilePath(value));
    };
    QCOMPARE(config.database().tlsCa, expected(ca));
    QCOMPARE(config.database().tlsCert, expected(cert));
    QCOMPARE(config.database().tlsKey, expected(key));
    QCOMPARE(config.database().tlsRequired, expectRequired);
}

void TestAppConfig::compressSetting_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("compress");

    QTest::newRow("absent: off") << kRemove << false;
    // Here the key is written with nothing after the equals sign; it loads and means off, just
    // like a missing key.
    QTest::newRow("empty: off") << QString() << false;
    QTest::newRow("true") << "true" << true;
    QTest::newRow("false") << "false" << false;
    QTest::newRow("1") << "1" << true;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("yes") << "yes" << true;
    QTest::newRow("no") << "no" << false;
    // Neither capitals nor surrounding spaces change the meaning.
    QTest::newRow("capitals and spaces") << " TRUE " << true;
}

void TestAppConfig::compressSetting()
{
    QFETCH(QString, value);
    QFETCH(bool, compress);

    const QString path = writeSettings({{QStringLiteral("database/compress"), value}});
    AppConfig config;
    QString message;
    QVERIFY2(config.load(path, &message), qPrintable(message));
    QCOMPARE(config.database().compress, compress);
    // The rest of the section reads as it always did.
    QCOMPARE(config.database().host, QStringLiteral("db.example.com"));
    // Turning compression on must not switch TLS on with it.
    QVERIFY(!config.database().tlsRequired);
}

void TestAppConfig::replicaSection_data()
{
    QTest::addColumn<QStringList>("entries"); // key=value pairs of [replica]
    QTest::addColumn<bool>("present");
    // All fields are put in one line, which replicaSection() builds the same way from what was
    // loaded; a changed format has to be changed in both places.
    QTest::addColumn<QString>("expected"); // host:port name user password tls compress
    QTest::newRow("no section") << QStringList() << false << QString();
    // Name, user and password come from the central server when the replica gives none. The port
    // does not: it reads as 0 and not as the central 3307.
    QTest::newRow("host alone: the central server's account and database")
        << QStringList{"replica/host=replica.example.com"} << true
        << "replica.example.com:0 central suporte " + kDatabasePassword + " tls=0 compress=0";
    // The quotes round the password are written to the file and are gone once it is loaded, as in
    // the central section.
    QTest::newRow("its own account, port and name")
        << QStringList{"replica/host=10.0.0.9", "replica/port=3310", "replica/user=leitor",
                       "replica/password=\"leitura,1\"", "replica/name=copia"}
        << true << "10.0.0.9:3310 copia leitor leitura,1 tls=0 compress=0";
    QTest::newRow("TLS and compression of its own")
        << QStringList{"replica/host=replica.example.com", "replica/tls_required=true", "replica/compress=true"} << true
        << "replica.example.com:0 central suporte " + kDatabasePassword + " tls=1 compress=1";
}

void TestAppConfig::replicaSection()
{
    QFETCH(QStringList, entries);
    QFETCH(bool, present);
    QFETCH(QString, expected);
    QMap<QString, QString> written;
    // Only the first equals sign parts key from value, since the second call takes everything
    // after it. A value could therefore contain one itself.
    for (const QString& entry : entries)
        written.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    const QString path = writeSettings(written);
    AppConfig config;
    QString message;
    QVERIFY2(config.load(path, &message), qPrintable(message));
    // The replica is optional: without a [replica] section the value must be absent, not present
    // with empty fields.
    QCOMPARE(config.replica().has_value(), present);
    // The central server's settings are its own whatever the replica says.
    QCOMPARE(config.database().host, QStringLiteral("db.example.com"));
    QCOMPARE(config.database().port, 3307);
    QVERIFY(!config.database().tlsRequired && !config.database().compress);
    // There is nothing to read in the remaining checks without a replica, and dereferencing the
    // empty optional would be undefined.
    if (!present)
        return;
    const Connection::Settings& replica = *config.replica();
    // One comparison covers seven fields, and a failure prints the whole line, so one sees which
    // field differs. The flags are turned into 0 or 1.
    QCOMPARE(QStringLiteral("%1:%2 %3 %4 %5 tls=%6 compress=%7")
                 .arg(replica.host)
                 .arg(replica.port)
                 .arg(replica.databaseName, replica.userName, replica.password)
                 .arg(int(replica.tlsRequired))
                 .arg(int(replica.compress)),
             expected);
}

void TestAppConfig::hostList_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("host");
    QTest::newRow("one host") << "db.example.com"
                              << "db.example.com";
    QTest::newRow("a cluster, quoted") << "\"db1,db2,db3\""
                                       << "db1,db2,db3";
    // Unlike a user or a password, a host may hold commas without quotes.
    QTest::newRow("a cluster, unquoted") << "db1,db2,db3"
                                         << "db1,db2,db3";
    QTest::newRow("unquoted, with spaces") << "db1, db2 , 127.0.0.3"
                                           << "db1,db2,127.0.0.3";
}

void TestAppConfig::hostList()
{
    // The nodes of a cluster, tried in order by the client library, however written.
    QFETCH(QString, written);
    QFETCH(QString, host);
    const QString path = writeSettings({{QStringLiteral("database/host"), written}});
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The bytes are kept from before the load, to be compared with the file afterwards.
    const QByteArray before = file.readAll();
    // Closed so that the same object can be opened again after the load and read from the start.
    file.close();
    AppConfig config;
    QString message;
    QVERIFY2(config.load(path, &message), qPrintable(message));
    QCOMPARE(config.database().host, host);
    QCOMPARE(config.database().port, 3307);
    // Read, never written back.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
}

void TestAppConfig::exposedSettingsFile_data()
{
    // The modes are octal, as chmod takes them. A warning is due only if someone other than the
    // owner can both read the file and pass through its folder.
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<bool>("warned");

    QTest::newRow("owner only") << 0600 << 0755 << false;
    QTest::newRow("everybody reads it") << 0644 << 0755 << true;
    // The group may read the file (the 4 in 0640) and may enter the folder (the 5 in 0750), so the
    // two together expose it.
    QTest::newRow("the group reads it") << 0640 << 0750 << true;
    // The file is open to all, but 0700 lets nobody else into the folder, so there is nothing to
    // warn about.
    QTest::newRow("readable, in a folder of the owner's alone") << 0644 << 0700 << false;
    // The group could read the file but has no way into a 0705 folder. Others may enter the folder
    // but have no right to read the file, so neither can reach it.
    QTest::newRow("group-readable, folder closed to the group") << 0640 << 0705 << false;
}

void TestAppConfig::exposedSettingsFile()
{
    QFETCH(int, fileMode);
    QFETCH(int, folderMode);
    QFETCH(bool, warned);

    // Translates an octal mode bit by bit into Qt's flags: 0640 has 0400, 0200 and 040 set, giving
    // ReadOwner, WriteOwner and ReadGroup.
    auto permissions = [](int mode) {
        QFileDevice::Permissions p;
        const std::pair<int, QFileDevice::Permission> bits[] = {
            {0400, QFileDevice::ReadOwner}, {0200, QFileDevice::WriteOwner}, {0100, QFileDevice::ExeOwner},
            {040, QFileDevice::ReadGroup},  {020, QFileDevice::WriteGroup},  {010, QFileDevice::ExeGroup},
            {04, QFileDevice::ReadOther},   {02, QFileDevice::WriteOther},   {01, QFileDevice::ExeOther}};
        for (const auto& [bit, flag] : bits) {
            if (mode & bit)
                p |= flag;
        }
        return p;
    };
    // The temporary folder above is the owner's alone; this one's parents are
    // opened for the case at hand.
    QTemporaryDir outer;
    QVERIFY(outer.isValid());
    // A QTemporaryDir starts out closed to everybody but its owner. Left that way it would shield
    // the file in every row, and the rows that expect a warning would fail.
    QVERIFY(QFile::setPermissions(outer.path(), permissions(0755)));
    const QString folder = outer.filePath(QStringLiteral("conf"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/monitor.ini");
    // The base entries are written to the usual folder and then copied, so the file's content is
    // valid and only the modes differ between rows.
    QVERIFY(QFile::copy(writeSettings({}), path));
    // Set after the copy, because QFile::copy() carries over the source file's permissions.
    QVERIFY(QFile::setPermissions(path, permissions(fileMode)));
    QVERIFY(QFile::setPermissions(folder, permissions(folderMode)));
    // (The folders above the temporary one let everybody through, as /tmp does.)
    const auto restore = qScopeGuard([&] { QFile::setPermissions(folder, permissions(0700)); });

    AppConfig config;
    QString message;
    // An exposed file still loads; the exposure is told separately through exposureWarning().
    QVERIFY2(config.load(path, &message), qPrintable(message));
    const QString warning = config.exposureWarning();
    QCOMPARE(!warning.isEmpty(), warned);
    if (warned) {
        // The warning has to name the file and the command that closes it, and must not quote the
        // password it is about.
        QVERIFY2(warning.contains(path), qPrintable(warning));
        QVERIFY2(warning.contains(QStringLiteral("chmod 600")), qPrintable(warning));
        QVERIFY2(!warning.contains(kDatabasePassword), qPrintable(warning));
    }
}

// "typed" is the raw input, "password" the text that must match afterwards, and "refused" holds
// near misses that must not.
void TestAppConfig::passwdOutputMatchesExactly_data()
{
    QTest::addColumn<QByteArray>("typed");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QStringList>("refused");
    QTest::newRow("plain") << QByteArray("Senha123\n") << "Senha123"
                           << QStringList{"Senha123 ", " Senha123", "senha123", "SENHA123", "Senha12", ""};
    // The input goes in as UTF-8. Leaving out the accents or changing the case makes another
    // password.
    QTest::newRow("accents") << QStringLiteral("Conceição\n").toUtf8() << QStringLiteral("Conceição")
                             << QStringList{"Conceicao", QStringLiteral("CONCEIÇÃO"), QStringLiteral("conceição")};
    // Only the line end is taken off. "abc" without the space is refused, and so is "abc" with
    // two.
    QTest::newRow("trailing space is part of it")
        << QByteArray("abc \n") << "abc " << QStringList{"abc", "abc  ", "ABC "};
    // The carriage return counts as part of the line end, so "abc" matches and "abc\r" does not.
    QTest::newRow("Windows line end") << QByteArray("abc\r\n") << "abc" << QStringList{"abc\r", "abc ", "Abc"};
    QTest::newRow("no line end") << QByteArray("abc") << "abc" << QStringList{"abc\n", "ab"};
    // Whatever follows the first line end is ignored: neither the second line nor both together
    // may match.
    QTest::newRow("only the first line") << QByteArray("abc\ndef\n") << "abc" << QStringList{"abc\ndef", "def"};
}

void TestAppConfig::passwdOutputMatchesExactly()
{
    QFETCH(QByteArray, typed);
    QFETCH(QString, password);
    QFETCH(QStringList, refused);

    // Starts at a failing value, so the check below passes only if runPasswd() stored a real 0.
    int exitCode = -1;
    const QByteArray output = runPasswd(typed, &exitCode);
    QCOMPARE(exitCode, 0);
    // Exactly one line may be printed, since the output is meant to be pasted as a single value.
    QVERIFY2(output.endsWith('\n') && output.count('\n') == 1, output.constData());

    PasswordHash hash;
    QString why;
    // Only the line end is trimmed off before parsing; if parsing fails, the reason it gives
    // becomes the test's message.
    QVERIFY2(PasswordHash::parse(QString::fromLatin1(output.trimmed()), &hash, &why), qPrintable(why));
    QVERIFY(hash.matches(password));
    for (const QString& other : refused)
        QVERIFY2(!hash.matches(other), qPrintable(QStringLiteral("accepted \"%1\"").arg(other)));

    // The printed value is what the settings file takes.
    const QString path =
        writeSettings({{QStringLiteral("access/password_hash"), QString::fromLatin1(output.trimmed())}});
    AppConfig config;
    QString message;
    QVERIFY2(config.load(path, &message), qPrintable(message));
    QVERIFY(config.accessPassword().matches(password));
}

void TestAppConfig::passwdSaltsDiffer()
{
    const QByteArray first = runPasswd("mesma senha\n");
    const QByteArray second = runPasswd("mesma senha\n");
    // Checked first, so output without a salt field is reported as such and not as two equal
    // salts.
    QVERIFY(!saltOf(first).isEmpty());
    QVERIFY(saltOf(first) != saltOf(second));
    QVERIFY(first != second);
    // Different salts must not spoil the match: each stored value carries its own salt and accepts
    // the same password by itself.
    for (const QByteArray& stored : {first, second}) {
        PasswordHash hash;
        QVERIFY(PasswordHash::parse(QString::fromLatin1(stored.trimmed()), &hash, nullptr));
        QVERIFY(hash.matches(QStringLiteral("mesma senha")));
    }
}

void TestAppConfig::passwdWithoutInput()
{
    // Starts at 0, which is the failing value here, so the check cannot pass without a code from
    // the program.
    int exitCode = 0;
    // The input is closed at once without a byte, which differs from an empty line.
    const QByteArray output = runPasswd(QByteArray(), &exitCode);
    QVERIFY(exitCode != 0);
    // Nothing may reach standard output on failure, or a script that stores the output would take
    // it for a hash.
    QVERIFY2(output.isEmpty(), output.constData());
}

// The .moc file is included below because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestAppConfig)
#include "TestAppConfig.moc"
