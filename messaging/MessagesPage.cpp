#include "MessagesPage.h"

#include "CentralData.h"
#include "DbGrid.h"

#include <QVBoxLayout>

MessagesPage::MessagesPage(CentralData* data, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TabSheet1"));
    auto* layout = new QVBoxLayout(this);
    recipients = new DbGrid(this);
    recipients->setObjectName(QStringLiteral("DBGrid5"));
    recipients->setDataset(data->zqueryclientes1);
    layout->addWidget(recipients);
}
