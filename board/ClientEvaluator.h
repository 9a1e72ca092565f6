#pragma once

#include <QColor>
#include <QDate>
#include <QStringList>
#include <QVariant>

class PackedRows;

// Decides what one client's box tells: the conditions that hold, the text and
// background colours, the hint lines and whether the fiscal release is due.
class ClientEvaluator {
public:
    // The text colours read on a white, yellow or light blue box: a dark
    // green and a dark red (4.5:1 at least on each).
    static inline const QColor kGreen = QColor(0x00, 0x64, 0x00);
    static inline const QColor kPurple = QColor(0x80, 0x00, 0x80);
    static inline const QColor kBlack = QColor(0x00, 0x00, 0x00);
    static inline const QColor kRed = QColor(0xC0, 0x00, 0x00);
    static inline const QColor kYellow = QColor(0xFF, 0xFF, 0x00);
    static inline const QColor kLightBlue = QColor(0xA8, 0xEA, 0xFD);
    static constexpr qint64 kDefaultMinimumVersion = 202001011;

    struct Inputs {
        QDate movementReference;
        QDate balanceReference;
        bool versionCheck = false;
        qint64 minimumVersion = kDefaultMinimumVersion;
    };

    struct Result {
        bool spedDue = false;
        bool nfeXmlDue = false;
        bool nfeReportDue = false;
        bool nfceXmlDue = false;
        bool nfceReportDue = false;
        bool movementDue = false;
        bool balanceDue = false;
        bool toUnload = false;
        bool waiting = false;
        bool outdated = false;
        QColor textColor;
        QColor background; // invalid: the box's ordinary background
        QStringList hint;
        // Neither movement due nor balance sheet to unload: the fiscal release date is renewed.
        bool releasesFiscal() const { return !movementDue && !toUnload; }
    };

    // With the hint lines, or only what decides counters, colours and the
    // fiscal release.
    enum class Detail { ConditionsOnly, WithHint };

    // Resolves the columns of the board's result set once, from its field
    // names; a missing column is an error that names the result set (source).
    ClientEvaluator(const QStringList& fieldNames, const QString& source);

    // A row of rows with the result set's columns, such as a copy of them.
    Result evaluate(const PackedRows& rows, int row, bool waiting, const Inputs& inputs,
                    Detail detail = Detail::WithHint) const;

    // A column's index among field names as the result set finds it: by name
    // in any case, the last of equal names; -1 when absent.
    static int fieldIndex(const QStringList& fieldNames, const QString& column);
    // The digits of a version text read as one number; no digits give 0.
    static qint64 versionNumber(const QString& versao);
    // The fiscal release date set on a given day: the month's last day plus 8 days.
    static QDate fiscalRelease(const QDate& today);
    // Whether an exemption flag column is set: only a value of exactly 1 is; NULL, 0, 2 and text are not.
    static bool flagSet(const QVariant& value);

private:
    // The conditions that hold for the row: what is due, to unload, waiting, outdated.
    Result conditions(const PackedRows& rows, int row, bool waiting, const Inputs& inputs) const;
    // The text and background colours the conditions give.
    static void paint(Result& result);
    // The hint's first part: the client's record and when each file last came.
    void addRecordLines(QStringList& hint, const PackedRows& rows, int row, const Result& result) const;
    // The hint's last part: a line for each thing the client still owes.
    static void addDueLines(QStringList& hint, const Result& result);

    enum Column {
        Cnpj,
        NomeFantasia,
        RazaoSocial,
        Cidade,
        Estado,
        Telefone,
        LiberadoFiscal,
        Versao,
        UltSped,
        DesobrigadoSped,
        DataHoraUltSped,
        UltXmlNfe,
        DataHoraUltXmlNfe,
        UltXmlNfce,
        DataHoraUltXmlNfce,
        UltGerencialNfe,
        DataHoraUltGerencialNfe,
        UltGerencialNfce,
        DataHoraUltGerencialNfce,
        DataHoraUltAcesso,
        UltimoBalanco,
        UltimoBalancoOk,
        DataUltBackup,
        HoraUltBackup,
        AgAtendTexto,
        DesobrigadoNfe,
        DesobrigadoNfce,
        DesobrigadoBalanco,
        ColumnCount
    };

    int m_columns[ColumnCount];
};
