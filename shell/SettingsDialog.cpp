/*
 * Collects the database settings and the access password, tries the connection on request and
 * writes the settings file. Test and save both take their values from databaseSettings(), so what
 * is tried is what would be written. Saving goes through problem() first, while the test asks only
 * for a server. The dialog is accepted only once the file is written, which is what SettingsStart
 * waits for before it loads the file.
 */
#include "SettingsDialog.h"

#include "AppConfig.h"
#include "DbError.h"
#include "Dialogs.h"
#include "PasswordHash.h"
#include "SessionWorker.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// The object name is set on each field so that it can be found by name; `secret` masks what is
// typed but does not change what text() returns.
QLineEdit* edit(QWidget* parent, const char* name, const QString& text = {}, bool secret = false)
{
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(QLatin1String(name));
    if (secret)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}
} // namespace

SettingsDialog::SettingsDialog(const QString& path, QWidget* parent)
    : QDialog(parent)
    , m_path(path)
{
    setObjectName(QStringLiteral("SettingsDialog"));
    setWindowTitle(tr("Configurações do Monitor"));

    labelExplicacao = new QLabel(
        tr("Não há arquivo de configurações em %1.\n\nInforme o servidor do banco central, o usuário e a senha do "
           "banco, e escolha a senha de acesso do monitor. As configurações são gravadas nesse arquivo, que só a sua "
           "conta pode ler; a senha de acesso é guardada apenas como resumo (hash).")
            .arg(QDir::toNativeSeparators(path)),
        this);
    labelExplicacao->setObjectName(QStringLiteral("labelExplicacao"));
    // As plain text, a path with characters such as < or & is shown as it is and not taken for
    // markup.
    labelExplicacao->setTextFormat(Qt::PlainText);
    labelExplicacao->setWordWrap(true);

    editServidor = edit(this, "editServidor");
    editPorta = new QSpinBox(this);
    editPorta->setObjectName(QStringLiteral("editPorta"));
    // 0 is the lowest value, and a spin box shows its special text in place of that one: an
    // untouched field reads "padrão (3306)" and gives port 0.
    editPorta->setRange(0, 65535);
    editPorta->setSpecialValueText(tr("padrão (3306)"));
    editBanco = edit(this, "editBanco", QStringLiteral("brisaltosoft1"));
    editUsuario = edit(this, "editUsuario", QStringLiteral("brisaltosoft1"));
    editSenhaBanco = edit(this, "editSenhaBanco", {}, true);
    editSenhaAcesso = edit(this, "editSenhaAcesso", {}, true);
    editSenhaAcesso2 = edit(this, "editSenhaAcesso2", {}, true);

    // addRow() makes each label the buddy of its field, so the letter after & moves the focus
    // there. The letters S, P, B, U, C, A and R are all different; a new row needs one of its own.
    auto* form = new QFormLayout;
    form->addRow(tr("&Servidor:"), editServidor);
    form->addRow(tr("&Porta:"), editPorta);
    form->addRow(tr("&Banco de dados:"), editBanco);
    form->addRow(tr("&Usuário:"), editUsuario);
    form->addRow(tr("Senha do ban&co:"), editSenhaBanco);
    form->addRow(tr("Senha de &acesso:"), editSenhaAcesso);
    form->addRow(tr("&Repita a senha de acesso:"), editSenhaAcesso2);

    auto* buttons = new QDialogButtonBox(this);
    // A button with the action role emits neither accepted nor rejected, so this one is connected
    // by its own click below and leaves the dialog open.
    testConnectionButton = buttons->addButton(tr("Testar Conexão"), QDialogButtonBox::ActionRole);
    testConnectionButton->setObjectName(QStringLiteral("btnTestarConexao"));
    saveButton = buttons->addButton(tr("Gravar"), QDialogButtonBox::AcceptRole);
    saveButton->setObjectName(QStringLiteral("btnGravar"));
    cancelButton = buttons->addButton(tr("Cancelar"), QDialogButtonBox::RejectRole);
    cancelButton->setObjectName(QStringLiteral("btnCancelar"));
    saveButton->setDefault(true);
    connect(testConnectionButton, &QPushButton::clicked, this, &SettingsDialog::testConnection);
    connect(buttons, &QDialogButtonBox::accepted, this, &SettingsDialog::save);
    connect(buttons, &QDialogButtonBox::rejected, this, &SettingsDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(labelExplicacao);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(480);
}

// Server, database and user lose the spaces around them, but the password is taken exactly as
// typed, since a space may belong to it.
Connection::Settings SettingsDialog::databaseSettings() const
{
    Connection::Settings settings;
    settings.host = editServidor->text().trimmed();
    settings.port = editPorta->value();
    settings.databaseName = editBanco->text().trimmed();
    settings.userName = editUsuario->text().trimmed();
    settings.password = editSenhaBanco->text();
    return settings;
}

void SettingsDialog::testConnection()
{
    if (editServidor->text().trimmed().isEmpty()) {
        Dialogs::message(tr("Informe o servidor do banco."));
        editServidor->setFocus();
        return;
    }
    // Opened on a session of its own, on its thread; the dialog goes on meanwhile.
    if (!m_tester)
        m_tester = new SessionWorker(QStringLiteral("settingsTest"), this);
    // Handed over before each run, because the worker is kept between tests: a second press tries
    // what the fields hold now.
    m_tester->setSettings(databaseSettings());
    // Stays disabled until the outcome arrives, so one test cannot be started on top of another.
    testConnectionButton->setEnabled(false);
    // The first function works on the connection and returns its result inside a std::any; the
    // second receives that in the outcome. The type packed and the type cast to must stay the
    // same, or any_cast throws.
    m_tester->run(
        this, SessionWorker::Renew::Reconnect,
        [](Connection& connection, std::atomic<qint64>&) {
            // The state is taken while the connection is still open; closing it afterwards means
            // that a successful test leaves no session behind.
            const Connection::SessionState session = connection.session();
            connection.close();
            return std::any(session);
        },
        [this](const SessionWorker::Outcome& outcome) {
            testConnectionButton->setEnabled(true);
            // The value is unpacked only past this check, as a failed run has an error to show
            // instead.
            if (!outcome.ok) {
                Dialogs::notify(tr("Falha na conexão: %1").arg(outcome.error));
                return;
            }
            Dialogs::notify(Connection::connectionOk(std::any_cast<const Connection::SessionState&>(outcome.value)));
        });
}

// Checks run in the order of the form and stop at the first complaint. The passwords are not
// trimmed here, in line with databaseSettings(), so one made of spaces counts as given.
QString SettingsDialog::problem() const
{
    if (editServidor->text().trimmed().isEmpty())
        return tr("Informe o servidor do banco.");
    if (editBanco->text().trimmed().isEmpty())
        return tr("Informe o banco de dados.");
    if (editUsuario->text().trimmed().isEmpty())
        return tr("Informe o usuário do banco.");
    if (editSenhaBanco->text().isEmpty())
        return tr("Informe a senha do banco.");
    if (editSenhaAcesso->text().isEmpty())
        return tr("Informe a senha de acesso do monitor.");
    if (editSenhaAcesso->text() != editSenhaAcesso2->text())
        return tr("As duas senhas de acesso não conferem.");
    return {};
}

void SettingsDialog::save()
{
    if (const QString complaint = problem(); !complaint.isEmpty()) {
        Dialogs::message(complaint);
        return;
    }
    QString error;
    // Only the result of PasswordHash::create() is passed on, made with the default iteration
    // count and a new salt. When the write fails, its message is shown and the dialog stays open
    // with the fields as typed.
    if (!AppConfig::write(m_path, databaseSettings(), PasswordHash::create(editSenhaAcesso->text()), &error)) {
        Dialogs::message(error);
        return;
    }
    accept();
}
