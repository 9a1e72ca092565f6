#pragma once

#include <QWidget>

class DbGrid;
class PageServices;
class QPlainTextEdit;
class QPushButton;

// The page "Executar Comandos SQL no Banco": the statement box of the command
// path and the shared result grid.
class SqlConsolePage : public QWidget {
    Q_OBJECT
public:
    explicit SqlConsolePage(PageServices* services, QWidget* parent = nullptr);

    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* BitBtn8 = nullptr;
    QPushButton* btnexecutarsql = nullptr;
    QPushButton* btnarquivos = nullptr;
    QPushButton* btnbrisalto = nullptr;
    DbGrid* DBGrid2 = nullptr;

public slots:
    // "Abrir": the statement as a query.
    void BitBtn8Click();
    // "Executar": the statement as a command.
    void btnexecutarsqlClick();

private:
    PageServices* m_services;
};
