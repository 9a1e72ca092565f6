#include "TicketsPage.h"

#include "CentralData.h"
#include "DbGrid.h"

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

TicketsPage::TicketsPage(CentralData* data, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TabTickets"));
    auto* layout = new QGridLayout(this);

    BtnAtualizar1 = new QPushButton(tr("A&tualizar [F8]"), this);
    BtnAtualizar1->setObjectName(QStringLiteral("BtnAtualizar1"));
    layout->addWidget(BtnAtualizar1, 0, 0);

    auto* list = new QGroupBox(tr("Lista de Tickets"), this);
    list->setObjectName(QStringLiteral("GroupBox7"));
    auto* listLayout = new QVBoxLayout(list);
    DBGrid4 = new DbGrid(list);
    DBGrid4->setObjectName(QStringLiteral("DBGrid4"));
    DBGrid4->setDataset(data->zquerytickets);
    listLayout->addWidget(DBGrid4);
    layout->addWidget(list, 1, 0);

    auto* editor = new QGroupBox(tr("Dados do Ticket"), this);
    editor->setObjectName(QStringLiteral("GroupBox8"));
    auto* editorLayout = new QVBoxLayout(editor);
    ComboBox1 = new QComboBox(editor);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems(editorStatusCaptions());
    editorLayout->addWidget(ComboBox1);
    BitBtn9 = new QPushButton(tr("Gravar Ticket [F9]"), editor);
    BitBtn9->setObjectName(QStringLiteral("BitBtn9"));
    editorLayout->addWidget(BitBtn9);
    BitBtn10 = new QPushButton(tr("Finalizar Atendimento [F10]"), editor);
    BitBtn10->setObjectName(QStringLiteral("BitBtn10"));
    editorLayout->addWidget(BitBtn10);
    editorLayout->addStretch(1);
    layout->addWidget(editor, 0, 1, 2, 1);
    layout->setColumnStretch(0, 2);
    layout->setColumnStretch(1, 1);
}
