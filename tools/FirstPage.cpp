#include "FirstPage.h"

#include "AccessGate.h"
#include "CentralData.h"
#include "Connection.h"
#include "Dataset.h"
#include "DbGrid.h"
#include "Dialogs.h"
#include "ErrorRecovery.h"
#include "MessageList.h"
#include "PageKit.h"
#include "PageServices.h"

#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

FirstPage::FirstPage(PageServices* services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("pgPrincipal"));

    auto* group = new QGroupBox(tr("Resultado da última consulta"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    group->setGeometry(8, 8, 796, 275);
    auto* groupLayout = new QVBoxLayout(group);
    DBGrid1 = new DbGrid(QStringLiteral("DBGrid1"), services->data()->ZQuery1, group);
    groupLayout->addWidget(DBGrid1);

    auto button = [this](const char* name, const QString& text, int top) {
        QPushButton* b = PageKit::button(this, name, text);
        b->setGeometry(816, top, 186, 25);
        return b;
    };
    BitBtn6 = button("BitBtn6", tr("Mostrar Mensagens"), 16);
    Button2 = button("Button2", tr("Aumentar Timeuot"), 46);
    BitBtn7 = button("BitBtn7", tr("Testar Conexão"), 120);
    ErrorRecovery::connectAction(BitBtn6, &QPushButton::clicked, this, [this] { BitBtn6Click(); });
    ErrorRecovery::connectAction(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    ErrorRecovery::connectAction(BitBtn7, &QPushButton::clicked, this, [this] { BitBtn7Click(); });

    // The template whose mouse handlers every client box of the board shares.
    PanelBrisalto = new QWidget(this);
    PanelBrisalto->setObjectName(QStringLiteral("PanelBrisalto"));
    PanelBrisalto->hide();
}

void FirstPage::BitBtn6Click()
{
    m_services->gate().check();
    CentralData* data = m_services->data();
    data->reconnect();
    Dataset* query = data->ZQuery1;
    query->close();
    query->setSql(MessageList::statement(data->ZConnection2));
    query->open();
}

void FirstPage::Button2Click()
{
    Dataset* command = m_services->data()->ZQueryEnviaComando;
    command->close();
    command->setSql(Connection::kTimeoutStatement);
    command->execSql();
}

void FirstPage::BitBtn7Click()
{
    m_services->data()->reconnect();
    Dialogs::message(QStringLiteral("Conexão OK"));
}
