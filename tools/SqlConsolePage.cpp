#include "SqlConsolePage.h"

#include "CentralData.h"
#include "CommandPath.h"
#include "DbGrid.h"
#include "ErrorRecovery.h"
#include "PageKit.h"
#include "PageServices.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

SqlConsolePage::SqlConsolePage(PageServices* services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("pgsqlbanco"));
    auto* layout = new QVBoxLayout(this);
    Memo1 = services->commands()->statementBox();
    Memo1->setParent(this);
    Memo1->setMaximumHeight(180);
    layout->addWidget(Memo1);

    auto* buttons = new QHBoxLayout;
    auto button = [this, buttons](const char* name, const QString& text) {
        QPushButton* b = PageKit::button(this, name, text);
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
    ErrorRecovery::connectAction(BitBtn8, &QPushButton::clicked, this, [this] { BitBtn8Click(); });
    ErrorRecovery::connectAction(btnexecutarsql, &QPushButton::clicked, this, [this] { btnexecutarsqlClick(); });

    DBGrid2 = new DbGrid(QStringLiteral("DBGrid2"), services->data()->ZQuery1, this);
    layout->addWidget(DBGrid2, 1);
}

void SqlConsolePage::BitBtn8Click()
{
    m_services->commands()->open();
}

void SqlConsolePage::btnexecutarsqlClick()
{
    m_services->commands()->execute();
}
