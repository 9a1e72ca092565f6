/*
 * Lays out a page with a result grid bound to a shared query and a column of buttons; the
 * constructor does all the work and connects no signals.
 */
#include "FirstPage.h"

#include "CentralData.h"
#include "DbGrid.h"

#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

FirstPage::FirstPage(CentralData* data, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pgPrincipal"));

    auto* group = new QGroupBox(tr("Resultado da última consulta"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    // Positions are fixed: the group ends at 8 + 796 = 804, and the buttons start at 816, leaving
    // a gap of 12.
    group->setGeometry(8, 8, 796, 275);
    auto* groupLayout = new QVBoxLayout(group);
    DBGrid1 = new DbGrid(group);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setDataset(data->ZQuery1);
    groupLayout->addWidget(DBGrid1);

    // Each button is a child of the page, which deletes it; callers choose only name, text and
    // top.
    auto button = [this](const char* name, const QString& text, int top) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(816, top, 186, 25);
        return b;
    };
    BitBtn6 = button("BitBtn6", tr("Mostrar Mensagens"), 16);
    Button2 = button("Button2", tr("Aumentar Timeuot"), 46);
    BitBtn7 = button("BitBtn7", tr("Testar Conexão"), 120);

    // The template whose mouse handlers every client box of the board shares.
    PanelBrisalto = new QWidget(this);
    PanelBrisalto->setObjectName(QStringLiteral("PanelBrisalto"));
    PanelBrisalto->hide();
}
