/*
 * Works out from one row of the board's result set which conditions hold for a client, then
 * derives the box's colours and hint from them. The constructor finds the columns once; evaluate()
 * then runs conditions(), paint() and, if asked, the two hint steps, which pass one Result along.
 * The later steps rely on the flags that conditions() sets, so it has to come first. The evaluator
 * keeps nothing between rows but the column indexes.
 */
#include "ClientEvaluator.h"

#include "DbError.h"
#include "Helpers.h"
#include "PackedRows.h"

namespace {
// In the order of the Column enum: the constructor pairs the two by index, up to ColumnCount. A
// column added, removed or moved here needs the same change there, or fields are read under the
// wrong name.
const char* const kColumnNames[] = {
    "cnpj",
    "nomefantasia",
    "razaosocial",
    "cidade",
    "estado",
    "telefone",
    "liberado_fiscal",
    "versao",
    "ult_sped",
    "desobrigado_sped",
    "data_hora_ult_sped",
    "ult_xml_nfe",
    "data_hora_ult_xml_nfe",
    "ult_xml_nfce",
    "data_hora_ult_xml_nfce",
    "ult_gerencial_nfe",
    "data_hora_ult_gerencial_nfe",
    "ult_gerencial_nfce",
    "data_hora_ult_gerencial_nfce",
    "data_hora_ult_acesso",
    "ultimo_balanco",
    "ultimo_balanco_ok",
    "data_ult_backup",
    "hora_ult_backup",
    "ag_atend_texto",
    "desobrigado_nfe",
    "desobrigado_nfce",
    "desobrigado_balanco",
};

const QString kStars = QStringLiteral("********************************");

// A date before the reference; NULL counts as older than any reference.
bool before(const QVariant& value, const QDate& reference)
{
    // Text that is no date gives an invalid QDate and counts as old too. The reference day itself
    // is not before: with 31/05 as reference, 30/04 is late and 31/05 is not.
    const QDate date = value.toDate();
    return value.isNull() || !date.isValid() || date < reference;
}
} // namespace

bool ClientEvaluator::flagSet(const QVariant& value)
{
    bool ok = false;
    return !value.isNull() && value.toLongLong(&ok) == 1 && ok;
}

// Throws at the first missing column, so an evaluator that exists has a valid index for each one
// and the other methods use m_columns unchecked.
ClientEvaluator::ClientEvaluator(const QStringList& fieldNames, const QString& source)
{
    for (int c = 0; c < ColumnCount; ++c) {
        m_columns[c] = fieldIndex(fieldNames, QLatin1String(kColumnNames[c]));
        if (m_columns[c] < 0)
            throw DbError(QStringLiteral("%1: Field '%2' not found").arg(source, QLatin1String(kColumnNames[c])));
    }
}

int ClientEvaluator::fieldIndex(const QStringList& fieldNames, const QString& column)
{
    // Searched from the back, so the last of equal names wins: among "id", "cidade", "ID", the
    // column "id" gives 2.
    for (qsizetype i = fieldNames.size() - 1; i >= 0; --i) {
        if (fieldNames.at(i).compare(column, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

// The digits are compared as one plain number, so zero padding counts: "2020.01.01.1" gives
// 202001011, but "2020.1.1.1" gives 2020111, which is far lower.
qint64 ClientEvaluator::versionNumber(const QString& versao)
{
    const QString digits = Helpers::somenteNumero(versao);
    if (digits.isEmpty())
        return 0;
    bool ok = false;
    const qint64 number = digits.toLongLong(&ok);
    // More digits than a 64-bit number holds can only be far above any minimum.
    return ok ? number : std::numeric_limits<qint64>::max();
}

// Eight days past a month's end is the 8th of the next month, whatever day it is today: 10/12/2026
// gives 31/12/2026, then 08/01/2027.
QDate ClientEvaluator::fiscalRelease(const QDate& today)
{
    return Helpers::LastDayOfMonth(today).addDays(8);
}

ClientEvaluator::Result ClientEvaluator::evaluate(const PackedRows& rows, int row, bool waiting, const Inputs& in,
                                                  Detail detail) const
{
    Result r = conditions(rows, row, waiting, in);
    paint(r);
    if (detail == Detail::ConditionsOnly)
        return r;
    // The longest hint possible: 23 record lines (10 up to the SPED, 8 for the documents, 5 after
    // them) and 6 due lines. A new line in either part raises this number.
    r.hint.reserve(29);
    addRecordLines(r.hint, rows, row, r);
    addDueLines(r.hint, r);
    return r;
}

// An exemption switches off what depends on it: the NFE and NFCE flags each cover both the XML and
// the report, and the balance flag covers the late balance sheet as well as the one to unload.
ClientEvaluator::Result ClientEvaluator::conditions(const PackedRows& rows, int row, bool waiting,
                                                    const Inputs& in) const
{
    auto value = [&](Column c) {
        return rows.value(row, m_columns[c]);
    };
    auto text = [&](Column c) {
        return rows.text(row, m_columns[c]);
    };

    Result r;
    const bool exemptSped = flagSet(value(DesobrigadoSped));
    const bool exemptNfe = flagSet(value(DesobrigadoNfe));
    const bool exemptNfce = flagSet(value(DesobrigadoNfce));
    const bool exemptBalance = flagSet(value(DesobrigadoBalanco));

    r.spedDue = !exemptSped && before(value(UltSped), in.movementReference);
    r.nfeXmlDue = !exemptNfe && before(value(UltXmlNfe), in.movementReference);
    r.nfeReportDue = !exemptNfe && before(value(UltGerencialNfe), in.movementReference);
    r.nfceXmlDue = !exemptNfce && before(value(UltXmlNfce), in.movementReference);
    r.nfceReportDue = !exemptNfce && before(value(UltGerencialNfce), in.movementReference);
    r.movementDue = r.spedDue || r.nfeXmlDue || r.nfeReportDue || r.nfceXmlDue || r.nfceReportDue;
    r.balanceDue = !exemptBalance && before(value(UltimoBalanco), in.balanceReference);
    // Compared as text, not as dates: any difference between the two columns counts, and two equal
    // texts, even empty ones, mean nothing is to be unloaded.
    r.toUnload = !exemptBalance && text(UltimoBalancoOk) != text(UltimoBalanco);
    r.waiting = waiting;
    // The minimum itself is still accepted. A version text without digits counts as 0 and so falls
    // below any positive minimum.
    r.outdated = in.versionCheck && versionNumber(text(Versao)) < in.minimumVersion;
    return r;
}

// The order of the rules is their priority. A client with a balance sheet to unload, a month's
// files late and a ticket waiting goes purple, black and ends red; one with a late balance sheet
// and an old version goes yellow, then light blue. With neither of these two, the background stays
// invalid.
void ClientEvaluator::paint(Result& r)
{
    // Colours, each later rule overriding an earlier one on the same property.
    struct Rule {
        bool Result::*when;
        QColor Result::*property;
        QColor colour;
    };
    static const Rule kRules[] = {
        {&Result::toUnload, &Result::textColor, kPurple},     // a balance sheet to unload
        {&Result::balanceDue, &Result::background, kYellow},  // the balance sheet late
        {&Result::movementDue, &Result::textColor, kBlack},   // a month's files late
        {&Result::outdated, &Result::background, kLightBlue}, // a version below the minimum
        {&Result::waiting, &Result::textColor, kRed},         // waiting for support
    };
    // In order by default.
    r.textColor = kGreen;
    for (const Rule& rule : kRules) {
        if (r.*rule.when)
            r.*rule.property = rule.colour;
    }
}

void ClientEvaluator::addRecordLines(QStringList& h, const PackedRows& rows, int row, const Result& r) const
{
    auto text = [&](Column c) {
        return rows.text(row, m_columns[c]);
    };
    // A lone separator means that neither a date nor a time is there, so the line ends after its
    // label.
    QString access = text(DataHoraUltAcesso);
    if (access == QLatin1String(" - "))
        access.clear();
    h << text(Cnpj) << text(NomeFantasia) << text(RazaoSocial);
    h << text(Cidade) + QStringLiteral(" - ") + text(Estado);
    h << QStringLiteral("-- Telefone: ") + text(Telefone);
    h << QStringLiteral("Lib. Fiscal: ") + text(LiberadoFiscal);
    h << kStars;
    h << QStringLiteral("Versão: ") + text(Versao);
    h << QStringLiteral("Ultimo Sped: ") + text(UltSped);
    // The exemption takes the place of the time stamp, so a SPED stamp still in the row is not
    // shown for an exempt client.
    if (flagSet(rows.value(row, m_columns[DesobrigadoSped])))
        h << QStringLiteral("Cliente não apresenta SPED");
    else if (!text(DataHoraUltSped).isEmpty())
        h << QStringLiteral("Data e Hora do último Sped: ") + text(DataHoraUltSped);
    // The four document files: the last one's date, and when it came if known.
    struct Document {
        QString last;
        Column lastColumn;
        QString stamp;
        Column stampColumn;
    };
    static const Document kDocuments[] = {
        {QStringLiteral("Ultimo XML NFE: "), UltXmlNfe, QStringLiteral("Data e Hora do último XML das NFEs: "),
         DataHoraUltXmlNfe},
        {QStringLiteral("Ultimo XML NFCE: "), UltXmlNfce, QStringLiteral("Data e Hora do último XML das NFCEs: "),
         DataHoraUltXmlNfce},
        {QStringLiteral("Ultimo Gerencial NFE: "), UltGerencialNfe,
         QStringLiteral("Data e Hora do último Gerencial das NFCs: "), DataHoraUltGerencialNfe},
        {QStringLiteral("Ultimo Gerencial NFCE: "), UltGerencialNfce,
         QStringLiteral("Data e Hora do último Gerencial das NFCEs: "), DataHoraUltGerencialNfce},
    };
    for (const Document& document : kDocuments) {
        h << document.last + text(document.lastColumn);
        if (!text(document.stampColumn).isEmpty())
            h << document.stamp + text(document.stampColumn);
    }
    h << QStringLiteral("Data e Hora do último acesso ao sistema: ") + access;
    h << QStringLiteral("Data do último balanço apresentado: ") + text(UltimoBalanco);
    h << QStringLiteral("Data do último Backup: ") + text(DataUltBackup) + QStringLiteral(" - ") + text(HoraUltBackup);
    if (r.waiting)
        h << QStringLiteral("Aguardando atendimento: ") + text(AgAtendTexto);
    h << kStars;
}

// Static because the flags in r already hold all it needs, exemptions included. The collective
// movementDue gets no line of its own; its five parts do.
void ClientEvaluator::addDueLines(QStringList& h, const Result& r)
{
    // What the client still owes, in this order.
    struct Due {
        bool Result::*when;
        QString line;
    };
    static const Due kDue[] = {
        {&Result::balanceDue, QStringLiteral("Balanço Fiscal ainda não foi apresentado.")},
        {&Result::spedDue, QStringLiteral("SPED ainda não foi apresentado.")},
        {&Result::nfeXmlDue, QStringLiteral("XMLs das NFEs ainda não foram apresentados na contabilidade.")},
        {&Result::nfceXmlDue, QStringLiteral("XMLs das NFECs ainda não foram apresentados na contabilidade.")},
        {&Result::nfeReportDue, QStringLiteral("Gerencial das NFEs ainda não foi apresentado na contabilidade.")},
        {&Result::nfceReportDue, QStringLiteral("Gerencial das NFECs ainda não foi apresentado na contabilidade.")},
    };
    for (const Due& due : kDue) {
        if (r.*due.when)
            h << due.line;
    }
}
