#include "ClientActions.h"

#include "PageServices.h"

#include <QMenu>

ClientActions::ClientActions(PageServices* services, QMenu* menu, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_menu(menu)
{
}
