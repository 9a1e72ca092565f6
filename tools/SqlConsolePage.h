#pragma once

#include <QWidget>

class CentralData;
class DbGrid;
class QPlainTextEdit;
class QPushButton;

// The page "Executar Comandos SQL no Banco": the statement box and the shared
// result grid.
class SqlConsolePage : public QWidget {
    Q_OBJECT
public:
    explicit SqlConsolePage(CentralData* data, QWidget* parent = nullptr);

    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* BitBtn8 = nullptr;
    QPushButton* btnexecutarsql = nullptr;
    QPushButton* btnarquivos = nullptr;
    QPushButton* btnbrisalto = nullptr;
    DbGrid* DBGrid2 = nullptr;
};
