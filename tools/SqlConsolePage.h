#pragma once

#include <QWidget>

class DbGrid;
class ErrorLine;
class CommandPath;
class PageServices;
class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QShortcut;
class QTimer;
class QVBoxLayout;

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
    QPushButton* executeButton = nullptr;
    QPushButton* filesTableButton = nullptr;
    QPushButton* brisaltoTableButton = nullptr;
    QPushButton* cancelButton = nullptr;
    DbGrid* resultGrid = nullptr;
    // How many rows the shared query holds.
    QLabel* rowCountLabel = nullptr;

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
    // The statement box and the error line under it.
    void buildStatement(QVBoxLayout* layout);
    QHBoxLayout* buildButtons();
    void connectButtons();
    // The shared query's grid, editable in place.
    void buildGrid(QVBoxLayout* layout);
    // The row count and the cancel controls follow the running statement.
    void followStatement();
    void showStatementOf(CommandPath* commands);
    void showRowCount();

    PageServices* m_services;
    QTimer* m_progress = nullptr;
    QShortcut* m_escape = nullptr; // on only while a statement runs
    QString m_status;
};
