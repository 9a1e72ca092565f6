#pragma once

#include <QWidget>

class DbGrid;
class ErrorLine;
class CommandPath;
class PageServices;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QShortcut;
class QTimer;

// The page "Executar Comandos SQL no Banco": the statement box of the command
// path and the shared result grid, editable in place when the result comes
// from one table.
class SqlConsolePage : public QWidget {
    Q_OBJECT
public:
    explicit SqlConsolePage(PageServices* services, QWidget* parent = nullptr);

    QPlainTextEdit* statementBox = nullptr;
    // What went wrong with the last statement, under the statement box.
    ErrorLine* errorLine = nullptr;
    QPushButton* openButton = nullptr;
    QPushButton* btnexecutarsql = nullptr;
    QPushButton* filesTableButton = nullptr;
    QPushButton* brisaltoTableButton = nullptr;
    QPushButton* btnCancelar = nullptr;
    DbGrid* resultGrid = nullptr;
    // How many rows the shared query holds.
    QLabel* lblregistros = nullptr;

public slots:
    // "Abrir": the statement as a query.
    void openStatement();
    // "Executar": the statement as a command.
    void executeStatement();
    // "Acessar Tabela de Arquivos": the file-update table and its guide.
    void openFilesTable();
    // "Acessar Tabela Brisalto": the product table.
    void openBrisaltoTable();
    // "Cancelar", or Esc: stops the running statement on the server.
    void cancelStatement();

private:
    void showStatementOf(CommandPath* commands);
    void showRowCount();

    PageServices* m_services;
    QTimer* m_progress = nullptr;
    QShortcut* m_escape = nullptr; // on only while a statement runs
    QString m_status;
};
