/*
 * Builds the row of controls above the client grid and ties them to the shared services. The two
 * date boxes feed the ReferenceDates object the services hand out, once at construction and then
 * at each change. The button only raises a request on the services, naming this page and an empty
 * string. Every widget is parented to the page, so Qt deletes them with it.
 */
#include "MonitorPage.h"

#include "CentralData.h"
#include "DbGrid.h"
#include "Helpers.h"
#include "PageServices.h"
#include "ReferenceDates.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

MonitorPage::MonitorPage(PageServices* services, const QDate& today, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pgMonitor"));
    auto* layout = new QGridLayout(this);

    auto* movementCaption = new QLabel(tr("Último Movimento:"), this);
    layout->addWidget(movementCaption, 0, 0);
    movementReferenceEdit = new QDateEdit(this);
    movementCaption->setBuddy(movementReferenceEdit);
    movementReferenceEdit->setObjectName(QStringLiteral("DateEditUltMovimento"));
    movementReferenceEdit->setCalendarPopup(true);
    movementReferenceEdit->setDate(movementReferenceFor(today));
    layout->addWidget(movementReferenceEdit, 0, 1);

    auto* balanceCaption = new QLabel(tr("Último Balanço"), this);
    layout->addWidget(balanceCaption, 0, 2);
    balanceReferenceEdit = new QDateEdit(this);
    balanceCaption->setBuddy(balanceReferenceEdit);
    balanceReferenceEdit->setObjectName(QStringLiteral("dataultbalanco1"));
    balanceReferenceEdit->setCalendarPopup(true);
    balanceReferenceEdit->setDate(QDate(2016, 12, 31));
    layout->addWidget(balanceReferenceEdit, 0, 3);

    accessLogButton = new QPushButton(tr("Abrir tela de acessos"), this);
    accessLogButton->setObjectName(QStringLiteral("BitBtn3"));
    layout->addWidget(accessLogButton, 0, 4);
    // The services are the connection's context object, so Qt drops it if they are destroyed
    // before the page; the lambda would otherwise emit through a dangling pointer.
    connect(accessLogButton, &QPushButton::clicked, services,
            [this, services] { emit services->accessLogRequested(this, QString()); });
    layout->addWidget(new QLabel(tr("<== On line"), this), 0, 5);
    layout->setColumnStretch(6, 1);

    clientGrid = new DbGrid(QStringLiteral("DBGrid3"), services->data()->clientsQuery, this);
    layout->addWidget(clientGrid, 1, 0, 1, 7);

    // The boxes are where the reference dates are set; the services hold them for the pages.
    ReferenceDates* dates = services->referenceDates();
    // setDate ran before the connections below existed, so the starting dates are handed over by
    // hand; without this the services would not learn them until somebody changed a box.
    dates->setMovement(movementReferenceEdit->date());
    dates->setBalance(balanceReferenceEdit->date());
    connect(movementReferenceEdit, &QDateEdit::dateChanged, dates, &ReferenceDates::setMovement);
    connect(balanceReferenceEdit, &QDateEdit::dateChanged, dates, &ReferenceDates::setBalance);
}

// addMonths clamps to a day that exists: 31 March 2023 becomes 28 February 2023, while 15 May 2024
// becomes 15 April and then 30 April.
QDate MonitorPage::movementReferenceFor(const QDate& today)
{
    // The same day a month earlier (or that month's last day), then its month's last day.
    return Helpers::LastDayOfMonth(today.addMonths(-1));
}
