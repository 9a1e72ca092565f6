#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>

#include <optional>

class QIODevice;

// Settings for one run of the demo data generator.
struct SeedOptions {
    int clients = 300;
    quint32 seed = 1;
    QDate today;                    // reference "today"; every generated date is relative to it
    double accessesPerClient = 5.0; // average rows in acessos per client
    double ticketsShare = 0.3;      // share of clients with at least one ticket
};

// One row of `clientes`. A null QString / invalid QDate / empty optional is written as NULL.
struct ClientRecord {
    QString cnpj;
    QString razaoSocial;
    QString nomeFantasia;
    QString cidade;
    QString estado;
    QString telefone;
    QDate ultSped;
    QString dataHoraUltSped;
    QDate ultGerencialNfe;
    QString dataHoraUltGerencialNfe;
    QDate ultGerencialNfce;
    QString dataHoraUltGerencialNfce;
    QDate ultXmlNfe;
    QString dataHoraUltXmlNfe;
    QDate ultXmlNfce;
    QString dataHoraUltXmlNfce;
    std::optional<int> top;
    std::optional<int> left1;
    QString dataHoraUltNfe;
    QString dataHoraUltNfce;
    QString dataHoraUltAcesso;
    std::optional<int> desobrigadoSped;
    std::optional<int> desobrigadoNfe;
    std::optional<int> desobrigadoNfce;
    QDate venctoContrato;
    QDate ultimoBalanco;
    std::optional<int> desobrigadoBalanco;
    QDate ultGerencialCompras;
    QString dataHoraUltGerencialCompras;
    QString emailContador;
    QDate liberadoFiscal;
    QDate ultimoBalancoOk;
    std::optional<int> agAtend;
    QString agAtendTexto;
    QDate dataUltAcesso;
    std::optional<int> selMsg;
    QString versao;
    QDate dataUltBackup;
    QString horaUltBackup;
};

// One row of `acessos` (the id column is left to AUTO_INCREMENT).
struct AccessRecord {
    QString cnpj;
    QDate data;
    QTime hora;
    QString nomePc;
    QString versao;
};

// One row of `tickets`.
struct TicketRecord {
    int codigo = 0;
    QString cnpj;
    QDate data;
    QString hora;
    QString problema;
    QString nomeSolicitante;
    QString telSolicitante;
    QString emailSolicitante;
    std::optional<int> idSuporte;
    QString horaFinalizacao;
    int status = 0;
    QDate dataFinalizacao;
    std::optional<int> notaAtendimento;
    QString obsAtendimento;
    QString nomeEmpresa;
};

// One row of `mensagem`; a few demo messages carry an attached file.
struct MessageRecord {
    int idMsg = 0;
    QString cnpj;
    QString mensagem;
    int leu = 0;
    int tipo = 0;
    QString nomeAnexo;
    QDate dataEnvio;
    QString horaEnvio;
    QString cnpjOrigem;
    QByteArray anexo; // the attached file's bytes; empty for none
};

// One row of `arquivos`.
struct FileOrderRecord {
    int id = 0;
    QString nomeArquivo;
    QString url;
    QString pastaDestino;
    QString comandoAntes;
    QString comandoDepois;
    QString versao;
    int ativo = 0;
    QDate dataCadastro;
};

// One row of `brisalto`.
struct ProductRecord {
    int codigo = 0;
    QString produto;
    QString versaoAtual;
    QDate dataVersao;
    QString observacao;
};

struct SeedData {
    QList<ClientRecord> clients;
    QList<AccessRecord> accesses;
    QList<TicketRecord> tickets;
    QList<MessageRecord> messages;
    QList<FileOrderRecord> fileOrders;
    QList<ProductRecord> products;
};

// Generates a deterministic set of demo rows for the monitor's central database and writes them
// as multi-row INSERT statements that can be piped into the `mariadb` client.
class DemoSeeder {
public:
    static constexpr int MaxRowsPerInsert = 500;
    static constexpr qsizetype MaxStatementBytes = 512 * 1024;
    // From this many clients on, the first rows are the fixed showcase clients (odd names, edge dates...).
    static constexpr int ShowcaseMinimumClients = 50;

    explicit DemoSeeder(const SeedOptions& options);

    const SeedOptions& options() const { return m_options; }

    // Same options (including the seed) always produce the same data.
    SeedData generate() const;
    void writeSql(const SeedData& data, QIODevice& out) const;

    // Last day of the month before today's month: movement dates older than this are overdue.
    static QDate movementReference(const QDate& today);
    // Balance sheets older than this date are overdue.
    static QDate balanceReference() { return QDate(2016, 12, 31); }

    // Formats 14 digits as 12.345.678/0001-90.
    static QString formatCnpj(const QString& digits);
    // Appends both check digits to the first 12 digits of a CNPJ.
    static QString withCnpjCheckDigits(const QString& twelveDigits);

private:
    SeedOptions m_options;
};
