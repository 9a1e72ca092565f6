#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

// The access log's listing: the accesses the installations recorded, with
// their client's data, newest first.
class AccessLogQueries {
public:
    static inline const QString kSelect =
        QStringLiteral("select acessos.cnpj, acessos.data, acessos.hora, acessos.nome_pc, clientes.telefone, "
                       "clientes.cidade, clientes.estado, acessos.versao, clientes.razaosocial from acessos left "
                       "join clientes on acessos.cnpj = clientes.cnpj");
    static inline const QString kOrder = QStringLiteral("order by data desc, acessos.cnpj, nome_pc");

    // The listing for the choices: the selected client's accesses when one
    // client is asked for and one is selected, every client's otherwise,
    // within the dates. quote turns a text into its SQL literal (the quoting
    // of the session that runs it).
    static QStringList listingLines(const QString& selectedCnpj, bool specificClient, const QDate& from,
                                    const QDate& to, const std::function<QString(const QString&)>& quote);
};
