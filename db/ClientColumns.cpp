/*
 * Holds the one list of client columns that may be written back; CentralData passes it to both
 * datasets that edit `clientes`, so the two follow the same rule.
 */
#include "ClientColumns.h"

const QStringList& ClientColumns::writeBack()
{
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid; C++ makes this first construction thread-safe. The key column cnpj is part of the
    // list. A column added to the table has to be added here too before those datasets are told to
    // write it.
    static const QStringList columns = {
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
    return columns;
}
