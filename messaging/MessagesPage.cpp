#include "MessagesPage.h"

#include "CentralData.h"
#include "DbGrid.h"
#include "PageServices.h"

#include <QVBoxLayout>

MessagesPage::MessagesPage(PageServices* services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("TabSheet1"));
    auto* layout = new QVBoxLayout(this);
    recipients = new DbGrid(QStringLiteral("DBGrid5"), services->data()->zqueryclientes1, this);
    layout->addWidget(recipients);
}
