#include "CentralData.h"

#include "BackgroundSession.h"
#include "ClientColumns.h"
#include "Connection.h"
#include "Dataset.h"

CentralData::CentralData(QObject* parent)
    : QObject(parent)
{
    programConnection = new Connection(this);
    programConnection->setObjectName(QStringLiteral("ZConnection2"));
    consoleConnection = new Connection(this);
    consoleConnection->setObjectName(QStringLiteral("consoleConnection"));
    consoleSession = new BackgroundSession(consoleConnection, this);
    readerConnection = new Connection(this);
    readerConnection->setObjectName(QStringLiteral("readerConnection"));
    readerSession = new BackgroundSession(readerConnection, this);
    readerSession->setCanceller(programConnection);
    consoleSession->setCanceller(programConnection);
    programSession = new BackgroundSession(programConnection, this);
    programSession->setCanceller(readerConnection);
    ZQuery1 = new Dataset(programConnection, QStringLiteral("ZQuery1"), this);
    ZQueryEnviaComando = new Dataset(programConnection, QStringLiteral("ZQueryEnviaComando"), this);
    zqueryclientes = new Dataset(programConnection, QStringLiteral("zqueryclientes"), this);
    zqueryclientes->setUpdateTarget(QStringLiteral("clientes"), QStringLiteral("cnpj"), ClientColumns::writeBack());
    zquerytickets = new Dataset(programConnection, QStringLiteral("zquerytickets"), this);
    zquerytickets->setUpdateTarget(QStringLiteral("tickets"), QStringLiteral("codigo"));
    zqueryclientes1 = new Dataset(programConnection, QStringLiteral("zqueryclientes1"), this);
    zqueryclientes1->setUpdateTarget(QStringLiteral("clientes"), QStringLiteral("cnpj"), ClientColumns::writeBack());
}

CentralData::~CentralData()
{
    // The sessions' threads end before the connections they borrow close.
    delete consoleSession;
    consoleSession = nullptr;
    delete readerSession;
    readerSession = nullptr;
    delete programSession;
    programSession = nullptr;
}

void CentralData::reconnect()
{
    programConnection->reconnect(profileCode);
}

namespace {
void renew(Connection* session, const Connection* program, const QString& profileCode)
{
    session->setSettings(program->settings());
    session->setBeforeConnect(program->beforeConnect());
    session->reconnect(profileCode);
}
} // namespace

void CentralData::reconnectConsole()
{
    renew(consoleConnection, programConnection, profileCode);
}

void CentralData::reconnectReader()
{
    renew(readerConnection, programConnection, profileCode);
}
