#include "TFrmAcessos.h"

#include "AccessGate.h"
#include "CentralData.h"
#include "Connection.h"
#include "Dataset.h"
#include "DbGrid.h"
#include "Dialogs.h"
#include "ErrorRecovery.h"
#include "Helpers.h"
#include "PageKit.h"
#include "PageServices.h"
#include "SelectedClient.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFrmAcessos::TFrmAcessos(PageServices* services, const QDate& today, QWidget* parent)
    : QDialog(parent)
    , m_services(services)
    , m_query(new Dataset(services->data()->ZConnection2, QStringLiteral("ZQueryAcessos"), this))
{
    setObjectName(QStringLiteral("FrmAcessos"));
    setWindowTitle(kCaption);
    resize(1000, 600);

    auto* group = new QGroupBox(tr("Cliente"), this);
    group->setObjectName(QStringLiteral("radiocli"));
    radiocli = group;
    auto* groupLayout = new QVBoxLayout(group);
    radiocliEspecifico = new QRadioButton(tr("1 - Específico (Selecionado na tela anterior)"), group);
    radiocliEspecifico->setObjectName(QStringLiteral("radiocli1"));
    radiocliTodos = new QRadioButton(tr("2 - Todos"), group);
    radiocliTodos->setObjectName(QStringLiteral("radiocli2"));
    radiocliEspecifico->setChecked(true);
    groupLayout->addWidget(radiocliEspecifico);
    groupLayout->addWidget(radiocliTodos);

    Label1 = new QLabel(tr("Versão Mínima:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(QStringLiteral("2015.01.01.1"), this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Label1->setBuddy(Edit1);

    DateEdit1 = new QDateEdit(this);
    DateEdit1->setObjectName(QStringLiteral("DateEdit1"));
    DateEdit1->setCalendarPopup(true);
    // The range's first date has no caption on screen ("Até:" stands before the second).
    DateEdit1->setAccessibleName(tr("De:"));
    Label10 = new QLabel(tr("Até:"), this);
    Label10->setObjectName(QStringLiteral("Label10"));
    DateEdit2 = new QDateEdit(this);
    DateEdit2->setObjectName(QStringLiteral("DateEdit2"));
    DateEdit2->setCalendarPopup(true);
    Label10->setBuddy(DateEdit2);

    BitBtn1 = PageKit::button(this, "BitBtn1", tr("Listar"));

    auto* version = new QHBoxLayout;
    version->addWidget(Label1);
    version->addWidget(Edit1);
    version->addStretch(1);
    auto* range = new QHBoxLayout;
    range->addWidget(DateEdit1);
    range->addWidget(Label10);
    range->addWidget(DateEdit2);
    range->addWidget(BitBtn1);
    range->addStretch(1);
    auto* choices = new QGridLayout;
    choices->addWidget(group, 0, 0, 2, 1);
    choices->addLayout(version, 0, 1);
    choices->addLayout(range, 1, 1);
    choices->setColumnStretch(1, 1);

    DBGrid3 = new DbGrid(QStringLiteral("DBGrid3"), m_query, this);
    DBGrid3->setColumns({
        {QStringLiteral("razaosocial"), QStringLiteral("Nome da Empresa"), 230},
        {QStringLiteral("cnpj"), QStringLiteral("CNPJ"), 110},
        {QStringLiteral("data"), QStringLiteral("Data")},
        {QStringLiteral("hora"), QStringLiteral("Hora")},
        {QStringLiteral("nome_pc"), QStringLiteral("Nome do Computador"), 110},
        {QStringLiteral("telefone"), QStringLiteral("Telefone"), 80},
        {QStringLiteral("cidade"), QStringLiteral("Cidade")},
        {QStringLiteral("estado"), QStringLiteral("UF")},
        {QStringLiteral("versao"), QStringLiteral("versao"), 90},
    });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choices);
    layout->addWidget(DBGrid3, 1);

    ErrorRecovery::connectAction(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    FormCreate(today);
}

void TFrmAcessos::FormCreate(const QDate& today)
{
    DateEdit1->setDate(QLocale(QLocale::Portuguese, QLocale::Brazil)
                           .toDate(QStringLiteral("01/01/2020"), QStringLiteral("dd/MM/yyyy")));
    DateEdit2->setDate(today);
}

QStringList TFrmAcessos::statementLines(const QString& selectedCnpj) const
{
    QStringList lines{kSelect};
    bool where = false;
    if (!selectedCnpj.isEmpty() && radiocliEspecifico->isChecked()) {
        lines << QStringLiteral("where");
        lines << QStringLiteral("acessos.cnpj = ") + m_services->data()->ZConnection2->quote(selectedCnpj);
        where = true;
    }
    lines << (where ? QStringLiteral("and") : QStringLiteral("where"));
    lines << QStringLiteral("data between ") + Helpers::datetosql(DateEdit1->date()) + QStringLiteral(" and ") +
                 Helpers::datetosql(DateEdit2->date());
    lines << kOrder;
    return lines;
}

void TFrmAcessos::BitBtn1Click()
{
    m_services->gate().check();
    // Closed and opened again as it is, without the connection profile.
    Connection* connection = m_services->data()->ZConnection2;
    connection->close();
    connection->open();
    m_query->close();
    m_query->setSql(statementLines(m_services->selectedClient()->cnpj()).join(QLatin1Char('\n')));
    m_query->open();
}

void TFrmAcessos::showAccesses()
{
    Dialogs::showModal(this);
}

void TFrmAcessos::MostrarAcessos1Click()
{
    BitBtn1Click();
    showAccesses();
}
