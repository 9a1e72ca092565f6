#include "ErrorExplanation.h"

#include <QCoreApplication>
#include <QList>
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

// What the summary takes from the server's own message.
enum class Quote {
    Nothing,  // the summary alone
    Name,     // the first quoted name, in brackets after the head
    NearText, // where a syntax error begins, after the head
};

// One meaning: the errors that have it, their kind, and the summary's head
// and tail (the tail follows what is quoted, and is empty for a summary
// without a quote).
struct Meaning {
    QList<int> codes;
    ErrorExplanation::Kind kind;
    Quote quote;
    const char* head;
    const char* tail;
};

#define EXPLAINED(text) QT_TRANSLATE_NOOP("ErrorExplanation", text)
using Kind = ErrorExplanation::Kind;
const Meaning kMeanings[] = {
    {{CR_CONNECTION_ERROR, CR_CONN_HOST_ERROR, CR_UNKNOWN_HOST, CR_IPSOCK_ERROR},
     Kind::Unreachable,
     Quote::Nothing,
     EXPLAINED("Servidor do banco inacessível — verifique a rede e se o servidor está no ar"),
     ""},
    {{CR_SERVER_GONE_ERROR, CR_SERVER_LOST, ER_CONNECTION_KILLED, ER_NET_READ_ERROR, ER_NET_READ_INTERRUPTED,
      ER_NET_WRITE_INTERRUPTED, ER_SERVER_SHUTDOWN},
     Kind::LostLink,
     Quote::Nothing,
     EXPLAINED("Conexão com o servidor do banco perdida — verifique a rede; a conexão é refeita na próxima "
               "tentativa"),
     ""},
    {{ER_ACCESS_DENIED_ERROR},
     Kind::Refused,
     Quote::Nothing,
     EXPLAINED("Acesso negado: o servidor recusou o usuário ou a senha do banco — confira-os nas configurações "
               "do monitor"),
     ""},
    {{ER_DBACCESS_DENIED_ERROR, ER_TABLEACCESS_DENIED_ERROR, ER_COLUMNACCESS_DENIED_ERROR,
      ER_SPECIFIC_ACCESS_DENIED_ERROR},
     Kind::Refused,
     Quote::Nothing,
     EXPLAINED("Sem permissão no banco para este comando — peça a permissão ao administrador do banco"),
     ""},
    {{ER_BAD_DB_ERROR},
     Kind::Refused,
     Quote::Name,
     EXPLAINED("Banco de dados não encontrado"),
     EXPLAINED(" — confira o nome do banco nas configurações do monitor")},
    {{CR_SSL_CONNECTION_ERROR},
     Kind::Refused,
     Quote::Nothing,
     EXPLAINED("Conexão segura (TLS) recusada — confira o certificado e as opções de TLS nas configurações do "
               "monitor"),
     ""},
    {{ER_PARSE_ERROR, ER_SYNTAX_ERROR},
     Kind::Statement,
     Quote::NearText,
     EXPLAINED("Erro de sintaxe no comando SQL"),
     EXPLAINED(" — corrija o comando e tente de novo")},
    {{ER_NO_SUCH_TABLE, ER_BAD_TABLE_ERROR, ER_UNKNOWN_TABLE},
     Kind::Statement,
     Quote::Name,
     EXPLAINED("Tabela não encontrada"),
     EXPLAINED(" — confira o nome da tabela no comando")},
    {{ER_BAD_FIELD_ERROR},
     Kind::Statement,
     Quote::Name,
     EXPLAINED("Coluna não encontrada"),
     EXPLAINED(" — confira o nome da coluna no comando")},
    {{ER_NO_DB_ERROR},
     Kind::Statement,
     Quote::Nothing,
     EXPLAINED("Nenhum banco selecionado — escreva o nome do banco antes da tabela (banco.tabela)"),
     ""},
    {{ER_DATA_TOO_LONG},
     Kind::Statement,
     Quote::Name,
     EXPLAINED("Valor longo demais para a coluna"),
     EXPLAINED(" — encurte o texto e grave de novo")},
    {{ER_DUP_ENTRY},
     Kind::Statement,
     Quote::Name,
     EXPLAINED("Já existe um registro com esta chave"),
     EXPLAINED(" — confira o valor; nada foi gravado")},
    {{ER_LOCK_WAIT_TIMEOUT},
     Kind::Busy,
     Quote::Nothing,
     EXPLAINED("Outra estação está gravando o mesmo registro e o tempo de espera acabou — nada foi gravado; "
               "tente de novo em instantes"),
     ""},
    {{ER_LOCK_DEADLOCK},
     Kind::Busy,
     Quote::Nothing,
     EXPLAINED("A gravação se cruzou com a de outra estação (deadlock) — nada foi gravado; tente de novo"),
     ""},
    {{ER_CON_COUNT_ERROR, ER_TOO_MANY_USER_CONNECTIONS, ER_USER_LIMIT_REACHED},
     Kind::Busy,
     Quote::Nothing,
     EXPLAINED("O servidor do banco está no limite de conexões — tente de novo em instantes ou avise o "
               "administrador do banco"),
     ""},
};
#undef EXPLAINED

const Meaning* meaningOf(int code)
{
    for (const Meaning& meaning : kMeanings) {
        if (meaning.codes.contains(code))
            return &meaning;
    }
    return nullptr;
}

// The meaning's line for this message of the server's.
QString summaryOf(const Meaning& meaning, const QString& text)
{
    switch (meaning.quote) {
    case Quote::Nothing:
        return tr(meaning.head);
    case Quote::Name:
        return withName(tr(meaning.head), quotedName(text)) + tr(meaning.tail);
    case Quote::NearText: {
        const QString where = nearText(text);
        return tr(meaning.head) + (where.isEmpty() ? QString() : QLatin1Char(' ') + where) + tr(meaning.tail);
    }
    }
    return tr(meaning.head);
}
} // namespace

ErrorExplanation ErrorExplanation::of(int code, const QString& message)
{
    ErrorExplanation e;
    const QString text = message.trimmed();
    e.details = code > 0 ? tr("%1 (erro %2)").arg(text).arg(code) : text;
    const Meaning* meaning = code > 0 ? meaningOf(code) : nullptr;
    if (!meaning) {
        e.summary = text;
        // The message is the summary already; the number is all there is to add.
        if (code <= 0)
            e.details.clear();
        return e;
    }
    e.kind = meaning->kind;
    e.summary = summaryOf(*meaning, text);
    return e;
}
