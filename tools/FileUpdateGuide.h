#pragma once

#include <QStringList>

class CommandPath;

// "Acessar Tabela de Arquivos": opens the file-update table for editing in the
// console grid, warns about the size entry and writes, below the statement, an
// example order and the command words an order may use.
class FileUpdateGuide {
public:
    static inline const QString kStatement = QStringLiteral("select * from arquivos");
    static const QString kWarning;
    // The eleven guide lines, in order.
    static QStringList lines();

    // Opens the table ("Abrir"), shows the warning and then appends the guide.
    static void openFilesTable(CommandPath* commands);
};
