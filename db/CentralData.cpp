#include "CentralData.h"

#include "Connection.h"
#include "Dataset.h"

namespace {
// The columns a board row may store back, in the table's order.
const QStringList kClientWriteBack = {
    QStringLiteral("cnpj"),
    QStringLiteral("razaosocial"),
    QStringLiteral("nomefantasia"),
    QStringLiteral("cidade"),
    QStringLiteral("estado"),
    QStringLiteral("telefone"),
    QStringLiteral("ult_sped"),
    QStringLiteral("data_hora_ult_sped"),
    QStringLiteral("ult_gerencial_nfe"),
    QStringLiteral("data_hora_ult_gerencial_nfe"),
    QStringLiteral("ult_gerencial_nfce"),
    QStringLiteral("data_hora_ult_gerencial_nfce"),
    QStringLiteral("ult_xml_nfe"),
    QStringLiteral("data_hora_ult_xml_nfe"),
    QStringLiteral("ult_xml_nfce"),
    QStringLiteral("data_hora_ult_xml_nfce"),
    QStringLiteral("top"),
    QStringLiteral("left1"),
    QStringLiteral("data_hora_ult_nfe"),
    QStringLiteral("data_hora_ult_nfce"),
    QStringLiteral("data_hora_ult_acesso"),
    QStringLiteral("desobrigado_sped"),
    QStringLiteral("desobrigado_nfe"),
    QStringLiteral("desobrigado_nfce"),
    QStringLiteral("vencto_contrato"),
    QStringLiteral("ultimo_balanco"),
    QStringLiteral("desobrigado_balanco"),
    QStringLiteral("ult_gerencial_compras"),
    QStringLiteral("data_hora_ult_gerencial_compras"),
    QStringLiteral("email_contador"),
    QStringLiteral("liberado_fiscal"),
    QStringLiteral("ultimo_balanco_ok"),
    QStringLiteral("ag_atend"),
    QStringLiteral("ag_atend_texto"),
    QStringLiteral("data_ult_acesso"),
};
} // namespace

CentralData::CentralData(QObject* parent)
    : QObject(parent)
{
    ZConnection2 = new Connection(this);
    ZConnection2->setObjectName(QStringLiteral("ZConnection2"));
    ZQuery1 = new Dataset(ZConnection2, QStringLiteral("ZQuery1"), this);
    ZQueryEnviaComando = new Dataset(ZConnection2, QStringLiteral("ZQueryEnviaComando"), this);
    zqueryclientes = new Dataset(ZConnection2, QStringLiteral("zqueryclientes"), this);
    zqueryclientes->setUpdateTarget(QStringLiteral("clientes"), QStringLiteral("cnpj"), kClientWriteBack);
    zquerytickets = new Dataset(ZConnection2, QStringLiteral("zquerytickets"), this);
    zquerytickets->setUpdateTarget(QStringLiteral("tickets"), QStringLiteral("codigo"));
    zqueryclientes1 = new Dataset(ZConnection2, QStringLiteral("zqueryclientes1"), this);
    zqueryclientes1->setUpdateTarget(QStringLiteral("clientes"), QStringLiteral("cnpj"), kClientWriteBack);
}

void CentralData::reconnect()
{
    ZConnection2->reconnect(profileCode);
}
