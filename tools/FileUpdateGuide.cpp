/*
 * Opens the file-update table through the command path and, from the callback that follows the
 * opening, shows a warning and adds a help text under the statement.
 */
#include "FileUpdateGuide.h"

#include "CommandPath.h"
#include "Dialogs.h"

// Size on disk counts whole clusters: a 10,000-byte file on 4,096-byte clusters takes up 12,288
// bytes, which is not the file's length.
const QString FileUpdateGuide::kWarning = QStringLiteral(
    "ATENÇÃO!!! PARA LANÇAR ATUALIZAÇÃO DE ARQUIVOS É NECESSÁRIO USAR O TAMANHO DO ARQUIVO E NUNCA O TAMANHO EM "
    "DISCO.");

QStringList FileUpdateGuide::lines()
{
    // The first four lines show an order's fields; the five after the heading give the command
    // words, with semicolons between a word and its arguments.
    return {
        QStringLiteral("LINK=http://arquivos.brisaltosoft.com.br/atualizacoes/Brisalto_Remote_Client.exe"),
        QStringLiteral("TAMANHO=(OLHAR NAS PROPRIEDADES DO ARQUIVO E VER O TAMANHO <== NUNCA O TAMANHO EM DISCO)"),
        QStringLiteral("COMANDO_ANTES=DEIXAR VAZIO"),
        QStringLiteral(
            "COMANDO_DEPOIS=ATALHO_DESKTOP;C:\\BRISALTOSOFT\\Brisalto_Remote_Client.exe;Brisalto - Acesso Remoto"),
        QStringLiteral("************"),
        QStringLiteral("COMANDOS DISPONÍVEIS:"),
        QStringLiteral(
            "CREATE;[NOMEDOARQUIVO] - EXEMPLO: CREATE;C:\\BRISALTOSOFT\\TESTE.TXT <== O SISTEMA VAI CRIAR UM "
            "ARQUIVO"),
        QStringLiteral("DELETE;[NOMEDOARQUIVO] - EXEMPLO: DELETE;C:\\BRISALTOSOFT\\TESTE.TXT <== O SISTEMA VAI DELETAR "
                       "UM ARQUIVO"),
        QStringLiteral("DELETE_DIR;[NOMEDODIRETORIO] - EXEMPLO: DELETE_DIR;C:\\BRISALTOSOFT\\DIR_TESTE <== O SISTEMA "
                       "VAI DELETAR O DIRETORIO INTEIRO"),
        QStringLiteral("RUN;[NOMEDOARQUIVO] - EXEMPLO: RUN;C:\\BRISALTOSOFT\\BRISALTOSOFT.EXE <== O SISTEMA VAI ABRIR "
                       "O PROGRAMA BRISALTOSOFT.EXE"),
        QStringLiteral("ATALHO_DESKTOP;[NOMEDOPROGRAMA];[DESCRIÇÃO DO ATALHO] - EXEMPLO: "
                       "ATALHO_DESKTOP;C:\\BRISALTOSOFT\\Brisalto_Remote_Client.exe;Brisalto - Acesso Remoto <== O "
                       "SISTEMA VAI CRIAR O ATALHO NA AREA DE TRABALHO"),
    };
}

void FileUpdateGuide::openFilesTable(CommandPath* commands)
{
    commands->setStatement(kStatement);
    // Once the table is open: the warning, then the guide below the statement.
    commands->open([commands] {
        Dialogs::message(kWarning);
        // Reads the statement again rather than using kStatement, so text changed since the
        // opening is kept. The help text is set here without being run.
        commands->setStatement(commands->statement() + QLatin1Char('\n') + lines().join(QLatin1Char('\n')));
    });
}
