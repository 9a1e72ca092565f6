/*
 * Turns a generated data set into one SQL script, sent piece by piece to the device given at
 * construction. write() fixes the order: session settings first, then one block of INSERT
 * statements per table, then the COMMIT. Each table method passes SqlInsertWriter::writeTable()
 * the column names and a function that fills one row, and writeTable() does the splitting into
 * statements. Columns and values are matched by position only, so both lists have to change
 * together.
 */
#include "SeedSqlWriter.h"

#include "SqlInsertWriter.h"

#include <QIODevice>

SeedSqlWriter::SeedSqlWriter(QIODevice& out)
    : m_out(out)
{
}

void SeedSqlWriter::write(const SeedData& data, const SeedOptions& options)
{
    // The header has to come before the rows, because it sets the character set and the escaping
    // rule they are read with; the footer has to come last, because it commits them.
    writeHeader(data, options);
    writeClients(data.clients);
    writeAccesses(data.accesses);
    writeTickets(data.tickets);
    writeMessages(data.messages);
    writeFileOrders(data.fileOrders);
    writeProducts(data.products);
    writeFooter();
}

void SeedSqlWriter::writeHeader(const SeedData& data, const SeedOptions& options)
{
    const QDate today = options.today;
    // The client count and the seed fill %1 and %2; the last arg() call then replaces %3, %4 and
    // %5 in one go. Both lines begin with two dashes and a space, which the server's SQL needs to
    // take them as comments.
    m_out.write(QStringLiteral("-- Demo data for the support monitor: %1 clients, seed %2, today %3\n"
                               "-- Movement reference %4, balance-sheet reference %5\n")
                    .arg(data.clients.size())
                    .arg(options.seed)
                    .arg(today.toString(Qt::ISODate), DemoSeeder::movementReference(today).toString(Qt::ISODate),
                         DemoSeeder::balanceReference().toString(Qt::ISODate))
                    .toUtf8());
    // Dropping NO_BACKSLASH_ESCAPES makes a backslash in a quoted text an escape character,
    // whatever the server's default mode is. With autocommit off, the inserts into transactional
    // tables wait for the COMMIT in writeFooter(). The two checks are off during the load, so rows
    // need not arrive in the order of their references.
    m_out.write("SET NAMES utf8mb4;\n"
                "SET SESSION sql_mode = REPLACE(@@SESSION.sql_mode, 'NO_BACKSLASH_ESCAPES', '');\n"
                "SET autocommit = 0;\n"
                "SET unique_checks = 0;\n"
                "SET foreign_key_checks = 0;\n");
}

void SeedSqlWriter::writeClients(const QList<ClientRecord>& clients)
{
    SqlInsertWriter::writeTable(
        m_out, "clientes",
        "cnpj, razaosocial, nomefantasia, cidade, estado, telefone, ult_sped, data_hora_ult_sped, "
        "ult_gerencial_nfe, data_hora_ult_gerencial_nfe, ult_gerencial_nfce, data_hora_ult_gerencial_nfce, "
        "ult_xml_nfe, data_hora_ult_xml_nfe, ult_xml_nfce, data_hora_ult_xml_nfce, `top`, `left1`, "
        "data_hora_ult_nfe, data_hora_ult_nfce, data_hora_ult_acesso, desobrigado_sped, desobrigado_nfe, "
        "desobrigado_nfce, vencto_contrato, ultimo_balanco, desobrigado_balanco, ult_gerencial_compras, "
        "data_hora_ult_gerencial_compras, email_contador, liberado_fiscal, ultimo_balanco_ok, ag_atend, "
        "ag_atend_texto, data_ult_acesso, sel_msg, versao, data_ult_backup, hora_ult_backup",
        clients, [](SqlRowBuilder& row, const ClientRecord& c) {
            // These calls add 39 values for the 39 columns named above, in the same order. A value
            // left out makes the server refuse the statement, but two swapped values of the same
            // kind would load unnoticed.
            row.text(c.cnpj).text(c.razaoSocial).text(c.nomeFantasia).text(c.cidade).text(c.estado);
            // The last-file dates go through date() as YYYY-MM-DD, while the data_hora_* values
            // are already formatted texts and go through text().
            row.text(c.telefone).date(c.ultSped).text(c.dataHoraUltSped);
            row.date(c.ultGerencialNfe).text(c.dataHoraUltGerencialNfe);
            row.date(c.ultGerencialNfce).text(c.dataHoraUltGerencialNfce);
            row.date(c.ultXmlNfe).text(c.dataHoraUltXmlNfe);
            row.date(c.ultXmlNfce).text(c.dataHoraUltXmlNfce);
            row.number(c.top).number(c.left1);
            row.text(c.dataHoraUltNfe).text(c.dataHoraUltNfce).text(c.dataHoraUltAcesso);
            row.number(c.desobrigadoSped).number(c.desobrigadoNfe).number(c.desobrigadoNfce);
            row.date(c.venctoContrato).date(c.ultimoBalanco).number(c.desobrigadoBalanco);
            row.date(c.ultGerencialCompras).text(c.dataHoraUltGerencialCompras).text(c.emailContador);
            row.date(c.liberadoFiscal).date(c.ultimoBalancoOk);
            row.number(c.agAtend).text(c.agAtendTexto).date(c.dataUltAcesso).number(c.selMsg).text(c.versao);
            row.date(c.dataUltBackup).text(c.horaUltBackup);
        });
}

void SeedSqlWriter::writeAccesses(const QList<AccessRecord>& accesses)
{
    SqlInsertWriter::writeTable(m_out, "acessos", "cnpj, data, hora, nome_pc, versao", accesses,
                                [](SqlRowBuilder& row, const AccessRecord& a) {
                                    // Here the time is a QTime and is formatted by time(); the
                                    // hora of a ticket is already text and goes through text().
                                    row.text(a.cnpj).date(a.data).time(a.hora).text(a.nomePc).text(a.versao);
                                });
}

void SeedSqlWriter::writeTickets(const QList<TicketRecord>& tickets)
{
    SqlInsertWriter::writeTable(
        m_out, "tickets",
        "codigo, cnpj, data, hora, problema, nome_solicitante, tel_solicitante, email_solicitante, "
        "id_suporte, hora_finalizacao, status, data_finalizacao, nota_atendimento, obs_atendimento, "
        "nome_empresa",
        tickets, [](SqlRowBuilder& row, const TicketRecord& t) {
            // idSuporte and notaAtendimento may be empty optionals and obsAtendimento may be a
            // null text; the row builder writes these as NULL, which stays distinct from 0 and
            // from an empty text.
            row.number(t.codigo).text(t.cnpj).date(t.data).text(t.hora).text(t.problema);
            row.text(t.nomeSolicitante).text(t.telSolicitante).text(t.emailSolicitante).number(t.idSuporte);
            row.text(t.horaFinalizacao).number(t.status).date(t.dataFinalizacao).number(t.notaAtendimento);
            row.text(t.obsAtendimento).text(t.nomeEmpresa);
        });
}

void SeedSqlWriter::writeMessages(const QList<MessageRecord>& messages)
{
    SqlInsertWriter::writeTable(
        m_out, "mensagem", "id_msg, cnpj, mensagem, leu, tipo, nomeanexo, anexo, data_envio, hora_envio, cnpj_origem",
        messages, [](SqlRowBuilder& row, const MessageRecord& m) {
            row.number(m.idMsg).text(m.cnpj).text(m.mensagem).number(m.leu).number(m.tipo).text(m.nomeAnexo);
            // The attachment is written as a hexadecimal literal, so its bytes need no quoting:
            // the two bytes "PK" become 0x504b. An empty one is written as '' because 0x without
            // digits is not a valid literal. The hex form takes two characters per byte, and that
            // longer size is what counts towards the statement limit in SqlInsertWriter::add().
            row.raw(m.anexo.isEmpty() ? QByteArray("''") : "0x" + m.anexo.toHex());
            row.date(m.dataEnvio).text(m.horaEnvio).text(m.cnpjOrigem);
        });
}

void SeedSqlWriter::writeFileOrders(const QList<FileOrderRecord>& fileOrders)
{
    SqlInsertWriter::writeTable(
        m_out, "arquivos",
        "id, nome_arquivo, url, pasta_destino, comando_antes, comando_depois, versao, ativo, data_cadastro", fileOrders,
        [](SqlRowBuilder& row, const FileOrderRecord& f) {
            row.number(f.id).text(f.nomeArquivo).text(f.url).text(f.pastaDestino).text(f.comandoAntes);
            row.text(f.comandoDepois).text(f.versao).number(f.ativo).date(f.dataCadastro);
        });
}

void SeedSqlWriter::writeProducts(const QList<ProductRecord>& products)
{
    SqlInsertWriter::writeTable(
        m_out, "brisalto", "codigo, produto, versao_atual, data_versao, observacao", products,
        [](SqlRowBuilder& row, const ProductRecord& p) {
            row.number(p.codigo).text(p.produto).text(p.versaoAtual).date(p.dataVersao).text(p.observacao);
        });
}

void SeedSqlWriter::writeFooter()
{
    // COMMIT comes first, since with autocommit off the rows of transactional tables would be
    // rolled back when the client disconnects. Turning the checks back on does not test the rows
    // already loaded.
    m_out.write("COMMIT;\n"
                "SET unique_checks = 1;\n"
                "SET foreign_key_checks = 1;\n"
                "SET autocommit = 1;\n");
}
