// The settings at start: the dialog of a first start (no settings file), its
// "Testar Conexão" against the test server and the file it writes; the
// messages for a file that cannot be read or lacks a key; which file is read
// (the one chosen, MONITOR_CONFIG, the user's, the system-wide one).
#include "AppConfig.h"
#include "Dialogs.h"
#include "PasswordHash.h"
#include "SessionWorker.h"
#include "SettingsDialog.h"
#include "SettingsStart.h"
#include "TestDatabase.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString kAccess = QStringLiteral("Acesso-2024");
const QString kDatabasePassword = QStringLiteral("s3nha;do,banco");

// What the dialog is given, and how it is left.
struct Typed {
    QString host;
    int port = 0;
    QString database;
    QString user;
    QString password;
    QString access;
    QString accessAgain;
};

void type(QLineEdit* edit, const QString& text)
{
    edit->clear();
    QTest::keyClicks(edit, text);
}

void fill(SettingsDialog* dialog, const Typed& typed)
{
    type(dialog->editServidor, typed.host);
    dialog->editPorta->setValue(typed.port);
    type(dialog->editBanco, typed.database);
    type(dialog->editUsuario, typed.user);
    type(dialog->editSenhaBanco, typed.password);
    type(dialog->editSenhaAcesso, typed.access);
    type(dialog->editSenhaAcesso2, typed.accessAgain);
}

int modeOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// "Testar Conexão" tries the typed settings on a session of the dialog's own,
// off the window's thread: it is over once that session is idle and the
// button, disabled meanwhile, can be pressed again.
bool connectionTestEnded(const SettingsDialog* dialog)
{
    const auto* tester = dialog->findChild<SessionWorker*>();
    return dialog->testConnectionButton->isEnabled() && (!tester || !tester->isBusy());
}

QStringList messages(const QList<Dialogs::ShownDialog>& shown)
{
    QStringList texts;
    for (const Dialogs::ShownDialog& s : shown) {
        if (s.kind == Dialogs::Kind::Message)
            texts << s.text;
    }
    return texts;
}
} // namespace

class TestFirstStart : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void whichFileIsRead_data();
    void whichFileIsRead();
    void faultyFileIsNamed_data();
    void faultyFileIsNamed();
    void firstStartWritesTheFile_data();
    void firstStartWritesTheFile();
    void dialogRefusesIncompleteSettings_data();
    void dialogRefusesIncompleteSettings();
    void testConnectionButton_data();
    void testConnectionButton();

private:
    // Writes a settings file by hand; `drop` names a key left out.
    void writeSettings(const QString& path, const QString& host, const QString& drop = {});
    Typed goodTyping() const;
    // Runs the start with the dialog worked by `action` (none: not expected).
    bool start(const QString& chosen, AppConfig* config, QString* errors,
               std::function<void(SettingsDialog*)> action = {});

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_user;
    QString m_system;
    QString m_hash;
};

void TestFirstStart::initTestCase()
{
    m_db = std::make_unique<TestDatabase>(QStringLiteral("firststart"));
    m_hash = PasswordHash::create(kAccess, 1000);
}

void TestFirstStart::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Qt's user and system settings folders, each in a folder of the test's.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir->filePath(QStringLiteral("home/.config")));
    QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, m_dir->filePath(QStringLiteral("etc/xdg")));
    m_user = AppConfig::defaultPath();
    m_system = AppConfig::systemPath();
    QCOMPARE(m_user, m_dir->filePath(QStringLiteral("home/.config/brisalto/monitor.ini")));
    QCOMPARE(m_system, m_dir->filePath(QStringLiteral("etc/xdg/brisalto/monitor.ini")));
    qunsetenv("MONITOR_CONFIG");
    Dialogs::setScripted(true);
}

void TestFirstStart::cleanup()
{
    Dialogs::setScripted(false);
    qunsetenv("MONITOR_CONFIG");
    m_dir.reset();
}

void TestFirstStart::writeSettings(const QString& path, const QString& host, const QString& drop)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSettings ini(path, QSettings::IniFormat);
    const QList<std::pair<QString, QString>> entries = {
        {QStringLiteral("database/host"), host},
        {QStringLiteral("database/port"), QStringLiteral("3307")},
        {QStringLiteral("database/password"), kDatabasePassword},
        {QStringLiteral("access/password_hash"), m_hash},
    };
    for (const auto& [key, value] : entries) {
        if (key != drop)
            ini.setValue(key, value);
    }
    ini.sync();
    QCOMPARE(ini.status(), QSettings::NoError);
}

Typed TestFirstStart::goodTyping() const
{
    const Connection::Settings server = m_db->settings();
    return {server.host, server.port, server.databaseName, server.userName, server.password, kAccess, kAccess};
}

bool TestFirstStart::start(const QString& chosen, AppConfig* config, QString* errors,
                           std::function<void(SettingsDialog*)> action)
{
    if (action) {
        Dialogs::queueWindowAction([action](QDialog* dialog) {
            auto* settings = qobject_cast<SettingsDialog*>(dialog);
            QVERIFY(settings);
            action(settings);
        });
    }
    QTextStream stream(errors);
    return SettingsStart::obtain(chosen, config, stream);
}

// The file chosen on the command line, else MONITOR_CONFIG, else the user's,
// else the system-wide one; the host each was written with tells which.
void TestFirstStart::whichFileIsRead_data()
{
    QTest::addColumn<bool>("user");
    QTest::addColumn<bool>("system");
    QTest::addColumn<bool>("environment");
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<QString>("expectedHost");

    QTest::newRow("the user's alone") << true << false << false << false << "user.example";
    QTest::newRow("the system-wide one when the user has none") << false << true << false << false << "system.example";
    QTest::newRow("the user's over the system-wide one") << true << true << false << false << "user.example";
    QTest::newRow("MONITOR_CONFIG over both") << true << true << true << false << "environment.example";
    QTest::newRow("--config over MONITOR_CONFIG") << true << true << true << true << "chosen.example";
    QTest::newRow("--config alone") << false << false << false << true << "chosen.example";
}

void TestFirstStart::whichFileIsRead()
{
    QFETCH(bool, user);
    QFETCH(bool, system);
    QFETCH(bool, environment);
    QFETCH(bool, chosen);
    QFETCH(QString, expectedHost);

    if (user)
        writeSettings(m_user, QStringLiteral("user.example"));
    if (system)
        writeSettings(m_system, QStringLiteral("system.example"));
    if (environment) {
        const QString path = m_dir->filePath(QStringLiteral("env.ini"));
        writeSettings(path, QStringLiteral("environment.example"));
        qputenv("MONITOR_CONFIG", QFile::encodeName(path));
    }
    QString chosenPath;
    if (chosen) {
        chosenPath = m_dir->filePath(QStringLiteral("chosen.ini"));
        writeSettings(chosenPath, QStringLiteral("chosen.example"));
    }

    AppConfig config;
    QString errors;
    QVERIFY2(start(chosenPath, &config, &errors), qPrintable(errors));
    QCOMPARE(config.database().host, expectedHost);
    QVERIFY(config.accessPassword().matches(kAccess));
    QVERIFY(errors.isEmpty());
    // No dialog and no message: the file was there.
    QCOMPARE(Dialogs::takeShown().size(), 0);
    // Reading writes nothing: the user still has no file of his own.
    QCOMPARE(QFileInfo::exists(m_user), user);
}

// A settings file that is there but cannot be used: a message box and a
// line on standard error, both naming the file and, where one is at fault,
// the key. The dialog does not open over an existing file.
void TestFirstStart::faultyFileIsNamed_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("key");

    QTest::newRow("a folder in the file's place") << "folder" << QString();
    QTest::newRow("a file its reader may not read") << "mode 000" << QString();
    QTest::newRow("no database/host") << "drop"
                                      << "database/host";
    QTest::newRow("no database/password") << "drop"
                                          << "database/password";
    QTest::newRow("no access/password_hash") << "drop"
                                             << "access/password_hash";
    QTest::newRow("the system-wide file without access/password_hash") << "system drop"
                                                                       << "access/password_hash";
}

void TestFirstStart::faultyFileIsNamed()
{
    QFETCH(QString, fault);
    QFETCH(QString, key);

    QString path = m_user;
    if (fault == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(m_user));
    } else if (fault == QLatin1String("mode 000")) {
        if (::geteuid() == 0)
            QSKIP("root reads a file whatever its mode");
        writeSettings(m_user, QStringLiteral("user.example"));
        QVERIFY(QFile::setPermissions(m_user, {}));
    } else if (fault == QLatin1String("drop")) {
        writeSettings(m_user, QStringLiteral("user.example"), key);
    } else {
        path = m_system;
        writeSettings(m_system, QStringLiteral("system.example"), key);
    }

    AppConfig config;
    QString errors;
    QVERIFY(!start({}, &config, &errors));
    const QList<Dialogs::ShownDialog> shown = Dialogs::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().kind, Dialogs::Kind::Message);
    const QString message = shown.first().text;
    QVERIFY2(message.contains(path), qPrintable(message));
    if (!key.isEmpty())
        QVERIFY2(message.contains(QStringLiteral("falta a chave ") + key), qPrintable(message));
    else
        QVERIFY2(message.contains(QStringLiteral("Não foi possível ler")), qPrintable(message));
    QVERIFY2(!message.contains(kDatabasePassword), qPrintable(message));
    // The same words on standard error, as one line after the program's name.
    QCOMPARE(errors, QStringLiteral("%1: %2\n").arg(QCoreApplication::applicationName(), message));
    QVERIFY(config.database().host.isEmpty());
}

// Without any settings file the dialog opens; "Gravar" writes the file where
// it will be read (the user's, or the one named), readable by its owner only
// whatever the umask, with the access password's hash and not the password;
// the settings it holds are then read. "Cancelar" writes nothing and ends.
void TestFirstStart::firstStartWritesTheFile_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("save");

    QTest::newRow("the user's file") << "user" << true;
    QTest::newRow("the file MONITOR_CONFIG names") << "environment" << true;
    QTest::newRow("the file --config names") << "chosen" << true;
    QTest::newRow("cancelled") << "user" << false;
}

void TestFirstStart::firstStartWritesTheFile()
{
    QFETCH(QString, where);
    QFETCH(bool, save);

    QString path = m_user;
    QString chosen;
    if (where == QLatin1String("environment")) {
        path = m_dir->filePath(QStringLiteral("env/monitor.ini"));
        qputenv("MONITOR_CONFIG", QFile::encodeName(path));
    } else if (where == QLatin1String("chosen")) {
        path = chosen = m_dir->filePath(QStringLiteral("chosen/monitor.ini"));
    }
    const Typed typed = goodTyping();
    QString explained;
    AppConfig config;
    QString errors;
    // A permissive umask: the file's mode must not depend on it.
    const mode_t umaskBefore = ::umask(0);
    const bool started = start(chosen, &config, &errors, [&](SettingsDialog* dialog) {
        explained = dialog->labelExplicacao->text();
        fill(dialog, typed);
        QTest::mouseClick(save ? dialog->saveButton : dialog->cancelButton, Qt::LeftButton);
    });
    ::umask(umaskBefore);

    const QList<Dialogs::ShownDialog> shown = Dialogs::takeShown();
    QVERIFY2(shown.size() == 1, qPrintable(messages(shown).join(QLatin1Char('\n'))));
    QCOMPARE(shown.first().kind, Dialogs::Kind::Window);
    QCOMPARE(shown.first().caption, QStringLiteral("Configurações do Monitor"));
    QVERIFY2(explained.contains(path), qPrintable(explained));
    QCOMPARE(started, save);
    QCOMPARE(QFileInfo::exists(path), save);
    QVERIFY(errors.isEmpty());
    if (!save)
        return;

    QCOMPARE(modeOf(path), 0600);
    QCOMPARE(modeOf(QFileInfo(path).absolutePath()), 0700);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QVERIFY2(!text.contains(kAccess), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("password_hash=pbkdf2-sha256$")), qPrintable(text));
    // Nothing else left beside it.
    QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden),
             {QStringLiteral("monitor.ini")});

    QCOMPARE(config.database().host, typed.host);
    QCOMPARE(config.database().port, typed.port);
    QCOMPARE(config.database().databaseName, typed.database);
    QCOMPARE(config.database().userName, typed.user);
    QCOMPARE(config.database().password, typed.password);
    QVERIFY(config.accessPassword().matches(kAccess));
    QVERIFY(!config.accessPassword().matches(kAccess.toLower()));
    QVERIFY(config.exposureWarning().isEmpty());
}

// "Gravar" with something missing or the two access passwords differing:
// says what, writes nothing, and the dialog stays open.
void TestFirstStart::dialogRefusesIncompleteSettings_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("expected");

    QTest::newRow("no server") << "host"
                               << "Informe o servidor do banco.";
    QTest::newRow("no database") << "database"
                                 << "Informe o banco de dados.";
    QTest::newRow("no user") << "user"
                             << "Informe o usuário do banco.";
    QTest::newRow("no database password") << "password"
                                          << "Informe a senha do banco.";
    QTest::newRow("no access password") << "access"
                                        << "Informe a senha de acesso do monitor.";
    QTest::newRow("the access passwords differ") << "again"
                                                 << "As duas senhas de acesso não conferem.";
}

void TestFirstStart::dialogRefusesIncompleteSettings()
{
    QFETCH(QString, change);
    QFETCH(QString, expected);

    Typed typed = goodTyping();
    if (change == QLatin1String("host"))
        typed.host.clear();
    else if (change == QLatin1String("database"))
        typed.database.clear();
    else if (change == QLatin1String("user"))
        typed.user.clear();
    else if (change == QLatin1String("password"))
        typed.password.clear();
    else if (change == QLatin1String("access"))
        typed.access.clear();
    else
        typed.accessAgain = kAccess + QLatin1Char('x');

    SettingsDialog dialog(m_user);
    dialog.show();
    fill(&dialog, typed);
    QTest::mouseClick(dialog.saveButton, Qt::LeftButton);
    QCOMPARE(messages(Dialogs::takeShown()), QStringList{expected});
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!QFileInfo::exists(m_user));
    QVERIFY(!QFileInfo::exists(QFileInfo(m_user).absolutePath()));
}

// "Testar Conexão" opens a connection with what was typed, against the test
// server, and says whether it opened; it writes nothing.
void TestFirstStart::testConnectionButton_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("expectedStart");

    QTest::newRow("the test server") << QString() << "Conexão OK\nConexão sem criptografia (sem TLS).";
    QTest::newRow("a wrong database password") << "password"
                                               << "Falha na conexão: ";
    QTest::newRow("a database that does not exist") << "database"
                                                    << "Falha na conexão: ";
    QTest::newRow("no server") << "host"
                               << "Informe o servidor do banco.";
}

void TestFirstStart::testConnectionButton()
{
    QFETCH(QString, change);
    QFETCH(QString, expectedStart);

    Typed typed = goodTyping();
    if (change == QLatin1String("password"))
        typed.password += QLatin1Char('x');
    else if (change == QLatin1String("database"))
        typed.database += QStringLiteral("_nenhum");
    else if (change == QLatin1String("host"))
        typed.host.clear();

    SettingsDialog dialog(m_user);
    dialog.show();
    fill(&dialog, typed);
    QTest::mouseClick(dialog.testConnectionButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(connectionTestEnded(&dialog), 30000);
    const QStringList shown = messages(Dialogs::takeShown());
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().startsWith(expectedStart), qPrintable(shown.first()));
    QVERIFY2(!shown.first().contains(typed.password) || typed.password.isEmpty(), qPrintable(shown.first()));
    QVERIFY(dialog.isVisible());
    QVERIFY(!QFileInfo::exists(m_user));
}

QTEST_MAIN(TestFirstStart)
#include "TestFirstStart.moc"
