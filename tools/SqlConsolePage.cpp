#include "SqlConsolePage.h"

#include "CentralData.h"
#include "DbGrid.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

SqlConsolePage::SqlConsolePage(CentralData* data, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pgsqlbanco"));
    auto* layout = new QVBoxLayout(this);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setMaximumHeight(180);
    layout->addWidget(Memo1);

    auto* buttons = new QHBoxLayout;
    auto button = [this, buttons](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        buttons->addWidget(b);
        return b;
    };
    BitBtn8 = button("BitBtn8", tr("Abrir"));
    btnexecutarsql = button("btnexecutarsql", tr("Executar"));
    btnarquivos = button("btnarquivos", tr("Acessar Tabela de Arquivos"));
    btnbrisalto = button("btnbrisalto", tr("Acessar Tabela Brisalto"));
    buttons->addStretch(1);
    buttons->addWidget(new QLabel(QStringLiteral("YYYY/MM/DD"), this));
    layout->addLayout(buttons);

    DBGrid2 = new DbGrid(this);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    DBGrid2->setDataset(data->ZQuery1);
    layout->addWidget(DBGrid2, 1);
}
