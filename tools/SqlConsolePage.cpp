#include "SqlConsolePage.h"

#include "CentralData.h"
#include "CommandPath.h"
#include "Dataset.h"
#include "DbGrid.h"
#include "Dialogs.h"
#include "ErrorRecovery.h"
#include "FileUpdateGuide.h"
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
    auto* dateForm = new QLabel(QStringLiteral("YYYY/MM/DD"), this);
    dateForm->setObjectName(QStringLiteral("Label7"));
    layout->addWidget(dateForm);
    Memo1 = services->commands()->statementBox();
    Memo1->setParent(this);
    Memo1->setMaximumHeight(180);
    // The statement box has no caption of its own; the page's title says what it is for.
    Memo1->setAccessibleName(tr("Executar Comandos SQL no Banco"));
    layout->addWidget(Memo1);

    auto* buttons = new QHBoxLayout;
    auto button = [this, buttons](const char* name, const QString& text) {
        QPushButton* b = PageKit::button(this, name, text);
        buttons->addWidget(b);
        return b;
    };
    BitBtn8 = button("BitBtn8", tr("Abrir"));
    btnexecutarsql = button("btnexecutarsql", tr("Executar"));
    BitBtn16 = button("BitBtn16", tr("Acessar Tabela de Arquivos"));
    BitBtn17 = button("BitBtn17", tr("Acessar Tabela Brisalto"));
    buttons->addStretch(1);
    lblregistros = new QLabel(this);
    lblregistros->setObjectName(QStringLiteral("lblregistros"));
    buttons->addWidget(lblregistros);
    layout->addLayout(buttons);
    ErrorRecovery::connectAction(BitBtn8, &QPushButton::clicked, this, [this] { BitBtn8Click(); });
    ErrorRecovery::connectAction(btnexecutarsql, &QPushButton::clicked, this, [this] { btnexecutarsqlClick(); });
    ErrorRecovery::connectAction(BitBtn16, &QPushButton::clicked, this, [this] { BitBtn16Click(); });
    ErrorRecovery::connectAction(BitBtn17, &QPushButton::clicked, this, [this] { BitBtn17Click(); });

    Dataset* shared = services->data()->ZQuery1;
    DBGrid2 = new DbGrid(QStringLiteral("DBGrid2"), shared, this);
    // Rows of a result from one table are stored as they are edited.
    DBGrid2->setInPlaceEditing(true);
    // Cells or whole rows (by their headers) are selected for copying.
    DBGrid2->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DBGrid2->setSelectionBehavior(QAbstractItemView::SelectItems);
    DBGrid2->setActionGuard([this](const std::function<void()>& action) { ErrorRecovery::guard(DBGrid2, action); });
    DBGrid2->setDeleteConfirmation([] { return Dialogs::confirm(tr("Excluir o registro?")); });
    layout->addWidget(DBGrid2, 1);

    connect(shared, &Dataset::opened, this, &SqlConsolePage::showRowCount);
    connect(shared, &Dataset::closed, this, &SqlConsolePage::showRowCount);
    connect(shared, &Dataset::rowAppended, this, &SqlConsolePage::showRowCount);
    connect(shared, &Dataset::rowRemoved, this, &SqlConsolePage::showRowCount);
}

void SqlConsolePage::showRowCount()
{
    const Dataset* shared = m_services->data()->ZQuery1;
    lblregistros->setText(shared->isOpen() ? tr("%n registro(s)", nullptr, shared->recordCount()) : QString());
}

void SqlConsolePage::BitBtn8Click()
{
    m_services->commands()->open();
}

void SqlConsolePage::btnexecutarsqlClick()
{
    m_services->commands()->execute();
}

void SqlConsolePage::BitBtn16Click()
{
    FileUpdateGuide::BitBtn16Click(m_services->commands());
}

void SqlConsolePage::BitBtn17Click()
{
    Memo1->setPlainText(QStringLiteral("select * from brisalto"));
    m_services->commands()->open();
}
