#include "ErrorExplanation.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <errmsg.h>
#include <mysqld_error.h>

namespace {
QString tr(const char* text)
{
    return QCoreApplication::translate("ErrorExplanation", text);
}

// The first quoted name of a server message ("Unknown column 'x' in 'field
// list'" gives x), or nothing.
QString quotedName(const QString& message)
{
    static const QRegularExpression quoted(QStringLiteral("'([^']*)'"));
    const QRegularExpressionMatch match = quoted.match(message);
    return match.hasMatch() ? match.captured(1) : QString();
}

// Where a syntax error begins, as the server quotes it ("... near 'selec x'
// at line 1"), cut to a readable length.
QString nearText(const QString& message)
{
    static const QRegularExpression near(QStringLiteral("near '(.*)' at line (\\d+)"),
                                         QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = near.match(message);
    if (!match.hasMatch())
        return QString();
    QString text = match.captured(1).simplified();
    if (text.size() > 40)
        text = text.left(40) + QStringLiteral("…");
    return tr("perto de \"%1\", linha %2").arg(text, match.captured(2));
}

QString withName(const QString& base, const QString& name)
{
    return name.isEmpty() ? base : base + QStringLiteral(" (") + name + QLatin1Char(')');
}
} // namespace

ErrorExplanation ErrorExplanation::of(int code, const QString& message)
{
    ErrorExplanation e;
    const QString text = message.trimmed();
    e.details = code > 0 ? tr("%1 (erro %2)").arg(text).arg(code) : text;
    switch (code) {
    case CR_CONNECTION_ERROR:
    case CR_CONN_HOST_ERROR:
    case CR_UNKNOWN_HOST:
    case CR_IPSOCK_ERROR:
        e.kind = Kind::Unreachable;
        e.summary = tr("Servidor do banco inacessível — verifique a rede e se o servidor está no ar");
        break;
    case CR_SERVER_GONE_ERROR:
    case CR_SERVER_LOST:
    case ER_CONNECTION_KILLED:
    case ER_NET_READ_ERROR:
    case ER_NET_READ_INTERRUPTED:
    case ER_NET_WRITE_INTERRUPTED:
    case ER_SERVER_SHUTDOWN:
        e.kind = Kind::LostLink;
        e.summary = tr("Conexão com o servidor do banco perdida — verifique a rede; a conexão é refeita na próxima "
                       "tentativa");
        break;
    case ER_ACCESS_DENIED_ERROR:
        e.kind = Kind::Refused;
        e.summary = tr("Acesso negado: o servidor recusou o usuário ou a senha do banco — confira-os nas "
                       "configurações do monitor");
        break;
    case ER_DBACCESS_DENIED_ERROR:
    case ER_TABLEACCESS_DENIED_ERROR:
    case ER_COLUMNACCESS_DENIED_ERROR:
    case ER_SPECIFIC_ACCESS_DENIED_ERROR:
        e.kind = Kind::Refused;
        e.summary = tr("Sem permissão no banco para este comando — peça a permissão ao administrador do banco");
        break;
    case ER_BAD_DB_ERROR:
        e.kind = Kind::Refused;
        e.summary = withName(tr("Banco de dados não encontrado"), quotedName(text)) +
                    tr(" — confira o nome do banco nas configurações do monitor");
        break;
    case CR_SSL_CONNECTION_ERROR:
        e.kind = Kind::Refused;
        e.summary = tr("Conexão segura (TLS) recusada — confira o certificado e as opções de TLS nas configurações "
                       "do monitor");
        break;
    case ER_PARSE_ERROR:
    case ER_SYNTAX_ERROR: {
        e.kind = Kind::Statement;
        const QString where = nearText(text);
        e.summary = tr("Erro de sintaxe no comando SQL") + (where.isEmpty() ? QString() : QLatin1Char(' ') + where) +
                    tr(" — corrija o comando e tente de novo");
        break;
    }
    case ER_NO_SUCH_TABLE:
    case ER_BAD_TABLE_ERROR:
    case ER_UNKNOWN_TABLE:
        e.kind = Kind::Statement;
        e.summary =
            withName(tr("Tabela não encontrada"), quotedName(text)) + tr(" — confira o nome da tabela no comando");
        break;
    case ER_BAD_FIELD_ERROR:
        e.kind = Kind::Statement;
        e.summary =
            withName(tr("Coluna não encontrada"), quotedName(text)) + tr(" — confira o nome da coluna no comando");
        break;
    case ER_NO_DB_ERROR:
        e.kind = Kind::Statement;
        e.summary = tr("Nenhum banco selecionado — escreva o nome do banco antes da tabela (banco.tabela)");
        break;
    case ER_DATA_TOO_LONG:
        e.kind = Kind::Statement;
        e.summary = withName(tr("Valor longo demais para a coluna"), quotedName(text)) +
                    tr(" — encurte o texto e grave de novo");
        break;
    case ER_DUP_ENTRY:
        e.kind = Kind::Statement;
        e.summary = withName(tr("Já existe um registro com esta chave"), quotedName(text)) +
                    tr(" — confira o valor; nada foi gravado");
        break;
    case ER_LOCK_WAIT_TIMEOUT:
        e.kind = Kind::Busy;
        e.summary = tr("Outra estação está gravando o mesmo registro e o tempo de espera acabou — nada foi gravado; "
                       "tente de novo em instantes");
        break;
    case ER_LOCK_DEADLOCK:
        e.kind = Kind::Busy;
        e.summary = tr("A gravação se cruzou com a de outra estação (deadlock) — nada foi gravado; tente de novo");
        break;
    case ER_CON_COUNT_ERROR:
    case ER_TOO_MANY_USER_CONNECTIONS:
    case ER_USER_LIMIT_REACHED:
        e.kind = Kind::Busy;
        e.summary = tr("O servidor do banco está no limite de conexões — tente de novo em instantes ou avise o "
                       "administrador do banco");
        break;
    default:
        e.summary = text;
        // The message is the summary already; the number is all there is to add.
        if (code <= 0)
            e.details.clear();
        break;
    }
    return e;
}
