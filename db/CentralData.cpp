#include "CentralData.h"

#include "BackgroundSession.h"
#include "ClientColumns.h"
#include "Connection.h"
#include "Dataset.h"

CentralData::CentralData(QObject* parent)
    : QObject(parent)
{
    ZConnection2 = new Connection(this);
    ZConnection2->setObjectName(QStringLiteral("ZConnection2"));
    consoleConnection = new Connection(this);
    consoleConnection->setObjectName(QStringLiteral("consoleConnection"));
    consoleSession = new BackgroundSession(consoleConnection, this);
    consoleSession->setCanceller(ZConnection2);
    ZQuery1 = new Dataset(ZConnection2, QStringLiteral("ZQuery1"), this);
    ZQueryEnviaComando = new Dataset(ZConnection2, QStringLiteral("ZQueryEnviaComando"), this);
    zqueryclientes = new Dataset(ZConnection2, QStringLiteral("zqueryclientes"), this);
    zqueryclientes->setUpdateTarget(QStringLiteral("clientes"), QStringLiteral("cnpj"), ClientColumns::writeBack());
    zquerytickets = new Dataset(ZConnection2, QStringLiteral("zquerytickets"), this);
    zquerytickets->setUpdateTarget(QStringLiteral("tickets"), QStringLiteral("codigo"));
    zqueryclientes1 = new Dataset(ZConnection2, QStringLiteral("zqueryclientes1"), this);
    zqueryclientes1->setUpdateTarget(QStringLiteral("clientes"), QStringLiteral("cnpj"), ClientColumns::writeBack());
}

CentralData::~CentralData()
{
    // The sessions' threads end before the connections they borrow close.
    delete consoleSession;
    consoleSession = nullptr;
}

void CentralData::reconnect()
{
    ZConnection2->reconnect(profileCode);
}

void CentralData::reconnectConsole()
{
    consoleConnection->close();
    consoleConnection->setSettings(ZConnection2->settings());
    consoleConnection->setBeforeConnect(ZConnection2->beforeConnect());
    consoleConnection->reconnect(profileCode);
}
