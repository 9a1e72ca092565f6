#pragma once

#include "Connection.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class SessionWorker;

// The settings dialog of a first start, when there is no settings file: the
// central database's server, port, database, user and password, and the
// access password asked twice. "Testar Conexão" tries what was typed;
// "Gravar" writes the settings file, readable by its owner only, with the
// access password's stored form, never the password itself.
class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    // `path`: the settings file to write.
    explicit SettingsDialog(const QString& path, QWidget* parent = nullptr);

    // The database settings as typed.
    Connection::Settings databaseSettings() const;

    QLabel* labelExplicacao = nullptr;
    QLineEdit* editServidor = nullptr;
    QSpinBox* editPorta = nullptr;
    QLineEdit* editBanco = nullptr;
    QLineEdit* editUsuario = nullptr;
    QLineEdit* editSenhaBanco = nullptr;
    QLineEdit* editSenhaAcesso = nullptr;
    QLineEdit* editSenhaAcesso2 = nullptr;
    QPushButton* testConnectionButton = nullptr;
    QPushButton* saveButton = nullptr;
    QPushButton* cancelButton = nullptr;

public slots:
    // "Testar Conexão": opens a connection with the typed settings and says
    // whether it opened, and whether it is encrypted.
    void testConnection();
    // "Gravar": checks the typed values, writes the file and closes the
    // dialog; a value missing or the two access passwords differing is said
    // and the dialog stays.
    void save();

private:
    // The first complaint about the typed values; empty when they will do.
    QString problem() const;

    QString m_path;
    // The session "Testar Conexão" opens, made at the first test.
    SessionWorker* m_tester = nullptr;
};
