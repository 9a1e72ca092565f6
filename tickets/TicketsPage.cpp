#include "TicketsPage.h"

#include "CentralData.h"
#include "Dataset.h"
#include "DbGrid.h"
#include "ErrorRecovery.h"
#include "PageKit.h"
#include "PageServices.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>

const QStringList& TicketsPage::editorStatusCaptions()
{
    static const QStringList captions = {
        QStringLiteral("0 - Aguardando Atendimento"),
        QStringLiteral("1 - Em Atendimento Suporte"),
        QStringLiteral("2 - Repassado para Programador"),
        QStringLiteral("3 - Atendido"),
        QStringLiteral("4 - Em Atendimento - Oderico"),
        QStringLiteral("5 - Em Atendimento - Zuleno"),
        QStringLiteral("6 - Em Atendimento - Tarcilo"),
        QStringLiteral("7 - Em Atendimento - Valmiro"),
        QStringLiteral("8 - Todos"),
    };
    return captions;
}

TicketsPage::TicketsPage(PageServices* services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("TabTickets"));
    auto* layout = new QGridLayout(this);

    BtnAtualizar1 = PageKit::button(this, "BtnAtualizar1", tr("A&tualizar [F8]"));
    layout->addWidget(BtnAtualizar1, 0, 0);

    auto* list = new QGroupBox(tr("Lista de Tickets"), this);
    list->setObjectName(QStringLiteral("GroupBox7"));
    auto* listLayout = new QVBoxLayout(list);
    DBGrid4 = new DbGrid(QStringLiteral("DBGrid4"), services->data()->zquerytickets, list);
    listLayout->addWidget(DBGrid4);
    layout->addWidget(list, 1, 0);

    auto* editor = new QGroupBox(tr("Dados do Ticket"), this);
    editor->setObjectName(QStringLiteral("GroupBox8"));
    auto* editorLayout = new QVBoxLayout(editor);
    ComboBox1 = new QComboBox(editor);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems(editorStatusCaptions());
    editorLayout->addWidget(ComboBox1);
    BitBtn9 = PageKit::button(editor, "BitBtn9", tr("Gravar Ticket [F9]"));
    editorLayout->addWidget(BitBtn9);
    BitBtn10 = PageKit::button(editor, "BitBtn10", tr("Finalizar Atendimento [F10]"));
    editorLayout->addWidget(BitBtn10);
    editorLayout->addStretch(1);
    layout->addWidget(editor, 0, 1, 2, 1);
    layout->setColumnStretch(0, 2);
    layout->setColumnStretch(1, 1);

    refreshAction = PageKit::buttonAction(BtnAtualizar1, "actionAtualizarTickets");
    saveAction = PageKit::buttonAction(BitBtn9, "actionGravarTicket");
    closeAction = PageKit::buttonAction(BitBtn10, "actionFinalizarAtendimento");
    ErrorRecovery::connectAction(refreshAction, &QAction::triggered, this, [this] { BtnAtualizar1Click(); });
    ErrorRecovery::connectAction(saveAction, &QAction::triggered, this, [this] { BitBtn9Click(); });
    ErrorRecovery::connectAction(closeAction, &QAction::triggered, this, [this] { BitBtn10Click(); });
    CentralData* data = services->data();
    connect(data->ZQuery1, &Dataset::afterScroll, this, &TicketsPage::ZQuery1AfterScroll);
    connect(data->zquerytickets, &Dataset::afterScroll, this, &TicketsPage::ZQuery1AfterScroll);
}

void TicketsPage::BtnAtualizar1Click() {}

void TicketsPage::BitBtn9Click() {}

void TicketsPage::BitBtn10Click() {}

void TicketsPage::ZQuery1AfterScroll()
{
    if (!PageKit::isCurrentPage(this))
        return;
    Dataset* tickets = m_services->data()->zquerytickets;
    if (!tickets->isOpen() || tickets->eof() || tickets->fieldIndex(QStringLiteral("status")) < 0)
        return;
    const QString status = tickets->text(QStringLiteral("status"));
    if (status.isEmpty())
        return;
    bool ok = false;
    const int index = status.toInt(&ok);
    if (ok && index >= 0 && index < ComboBox1->count())
        ComboBox1->setCurrentIndex(index);
}
