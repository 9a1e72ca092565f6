#include "CentralData.h"

#include "ClientColumns.h"
#include "Connection.h"
#include "Dataset.h"

CentralData::CentralData(QObject* parent)
    : QObject(parent)
{
    ZConnection2 = new Connection(this);
    ZConnection2->setObjectName(QStringLiteral("ZConnection2"));
    ZQuery1 = new Dataset(ZConnection2, QStringLiteral("ZQuery1"), this);
    ZQueryEnviaComando = new Dataset(ZConnection2, QStringLiteral("ZQueryEnviaComando"), this);
    zqueryclientes = new Dataset(ZConnection2, QStringLiteral("zqueryclientes"), this);
    zqueryclientes->setUpdateTarget(QStringLiteral("clientes"), QStringLiteral("cnpj"), ClientColumns::writeBack());
    zquerytickets = new Dataset(ZConnection2, QStringLiteral("zquerytickets"), this);
    zquerytickets->setUpdateTarget(QStringLiteral("tickets"), QStringLiteral("codigo"));
    zqueryclientes1 = new Dataset(ZConnection2, QStringLiteral("zqueryclientes1"), this);
    zqueryclientes1->setUpdateTarget(QStringLiteral("clientes"), QStringLiteral("cnpj"), ClientColumns::writeBack());
}

void CentralData::reconnect()
{
    ZConnection2->reconnect(profileCode);
}
