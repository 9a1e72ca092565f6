#pragma once

#include <QWidget>

class DbGrid;
class ErrorLine;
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

    QPlainTextEdit* Memo1 = nullptr;
    // What went wrong with the last statement, under the statement box.
    ErrorLine* errorLine = nullptr;
    QPushButton* BitBtn8 = nullptr;
    QPushButton* btnexecutarsql = nullptr;
    QPushButton* BitBtn16 = nullptr;
    QPushButton* BitBtn17 = nullptr;
    QPushButton* btnCancelar = nullptr;
    DbGrid* DBGrid2 = nullptr;
    // How many rows the shared query holds.
    QLabel* lblregistros = nullptr;

public slots:
    // "Abrir": the statement as a query.
    void BitBtn8Click();
    // "Executar": the statement as a command.
    void btnexecutarsqlClick();
    // "Acessar Tabela de Arquivos": the file-update table and its guide.
    void BitBtn16Click();
    // "Acessar Tabela Brisalto": the product table.
    void BitBtn17Click();
    // "Cancelar", or Esc: stops the running statement on the server.
    void btnCancelarClick();

private:
    void showRowCount();

    PageServices* m_services;
    QTimer* m_progress = nullptr;
    QShortcut* m_escape = nullptr; // on only while a statement runs
    QString m_status;
};
