/*
 * Builds the client menu and turns its entries, and two contact saves, into SQL on the table
 * `clientes`. A menu handler that writes takes the cnpj copied when the menu opened, asks whatever
 * prompts it has, and hands lambdas to the command path, which calls them with a session to get
 * the lines of a statement. The outcome comes back in a callback, which picks the message to show.
 * Contact saves use another client, the one last given to contactShown, and compare the stored
 * value with the one remembered from there before they overwrite it.
 */
#include "ClientActions.h"

#include "CentralData.h"
#include "ColumnLimits.h"
#include "CommandPath.h"
#include "Connection.h"
#include "Dialogs.h"
#include "ErrorRecovery.h"
#include "Helpers.h"
#include "PageServices.h"
#include "ReferenceDates.h"
#include "SelectedClient.h"

#include <QAction>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QSqlQuery>
#include <QWidgetAction>
#include <stdexcept>

namespace {
// The flag entries confirm with the default argument of singleStatement in the header, a separate
// literal, so a change here does not reach them.
const QString kDone = QStringLiteral("PRONTO");
// Serves both as the menu's heading and as the message of clientInHand.
const QString kNoClient = QStringLiteral("Nenhum cliente selecionado.");
const QString kNoPanelClient =
    QStringLiteral("Nenhum cliente no painel: dê um duplo clique no quadro do cliente e tente de novo.");

// Both parts go in as they are: a text value must already be quoted, and the column must be a name
// from the code, never user input.
QString assignment(const QString& column, const QString& value)
{
    return QStringLiteral("update clientes set ") + column + QStringLiteral(" = ") + value;
}
} // namespace

ClientActions::ClientActions(PageServices* services, QMenu* menu, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_menu(menu)
{
    // The heading must be added before the entries, because setMenuClient writes to the menu's
    // first action. In the reverse order it would overwrite the caption of the first entry.
    addHeading();
    addEntries();
}

void ClientActions::addHeading()
{
    // The first line says whom the entries act on; it is no entry itself.
    m_heading = new QLabel(m_menu);
    m_heading->setObjectName(QStringLiteral("lblMenuCliente"));
    // With the default format QLabel guesses whether a text is rich, so a client name containing
    // markup would be rendered instead of shown literally.
    m_heading->setTextFormat(Qt::PlainText);
    m_heading->setContentsMargins(8, 4, 8, 4);
    QFont bold = m_heading->font();
    bold.setBold(true);
    m_heading->setFont(bold);
    auto* heading = new QWidgetAction(m_menu);
    heading->setObjectName(QStringLiteral("MenuClienteTitulo"));
    heading->setDefaultWidget(m_heading);
    m_menu->addAction(heading);
    m_menu->addSeparator();
    // The two strings are copied at opening. Handlers read the copies, so a selection that changes
    // during a prompt cannot redirect a statement to another client.
    connect(m_menu, &QMenu::aboutToShow, this, [this] {
        setMenuClient(m_services->selectedClient()->cnpj(), m_services->selectedClient()->nomeFantasia());
    });
    // Must come after the heading is in the menu, since setMenuClient takes the first element of
    // its action list, which may not be empty.
    setMenuClient(QString(), QString());
}

void ClientActions::addEntries()
{
    // The entries in their order; a line goes before those that start a group.
    struct Entry {
        const char* objectName;
        const char* caption;
        void (ClientActions::*handler)();
        bool groupStart;
    };
    static const Entry entries[] = {
        {"MostrarAcessos1", "1 - Mostrar Acessos", &ClientActions::showClientAccesses, false},
        {"MostrarNFEs1", "2 - Livre", &ClientActions::showNfes, false},
        {"MarcarclientecomoNOEMITENTEDESPED1", "3 - Marcar cliente como NÃO EMITENTE DE SPED",
         &ClientActions::markNotSpedFiler, true},
        {"MarcarclientecomoEMITENDEDESPED1", "4 - Marcar cliente como EMITENDE DE SPED", &ClientActions::markSpedFiler,
         false},
        {"MarcarclientecomoNOEMISSORDENFE1", "5 - Marcar cliente como NÃO EMISSOR DE NFE",
         &ClientActions::markNotNfeIssuer, true},
        {"MarcarclientecomoEMISSORDENFE1", "6 - Marcar cliente como EMISSOR DE NFE", &ClientActions::markNfeIssuer,
         false},
        {"MarcarclientecomoNOEMISSORDENFCE1", "7 - Marcar cliente como NÃO EMISSOR DE NFCE",
         &ClientActions::markNotNfceIssuer, true},
        {"MarcarclientecomoEMISSORDENFCE1", "8 - Marcar cliente como EMISSOR DE NFCE", &ClientActions::markNfceIssuer,
         false},
        {"MarcarclientecomoENVIADOSPEDMANUALMENTE1", "9 - Marcar cliente como ENVIADO SPED MANUALMENTE",
         &ClientActions::markSpedSentManually, true},
        {"MarcarclientecomoENVIADOXMLNFEMANUALMENTE1", "10 - Marcar cliente como ENVIADO XML NFE MANUALMENTE",
         &ClientActions::markNfeXmlSentManually, false},
        {"MarcarclientecomoENVIADOXMLNFCEMANUALMENTE1", "11 - Marcar cliente como ENVIADO XML NFCE MANUALMENTE",
         &ClientActions::markNfceXmlSentManually, false},
        {"MarcarclientecomoENVIADOGERENCIALNFEMANUALMENTE1",
         "12 - Marcar cliente como ENVIADO GERENCIAL NFE MANUALMENTE", &ClientActions::markNfeReportSentManually, true},
        {"MarcarclientecomoENVIADOGERENCIALNFCEMANUALMENTE1",
         "13 - Marcar cliente como ENVIADO GERENCIAL NFCE MANUALMENTE", &ClientActions::markNfceReportSentManually,
         false},
        {"N14MarcartudocomosemmovimentoNFENFCESPEDGerenciais1",
         "14 - Marcar tudo como ENVIADO (NFE+NFCE+SPED+Gerenciais)", &ClientActions::markAllWithoutMovement, true},
        {"N14MarcarclientecomoNOEMISSORDEBALANOFISCAL1", "15 - Marcar cliente como NÃO EMISSOR DE BALANÇO FISCAL",
         &ClientActions::markNotBalanceIssuer, false},
        {"N15MarcarclientecomoEMISSORDEBALANOFISCAL1", "16 -Marcar cliente como EMISSOR DE BALANÇO FISCAL",
         &ClientActions::markBalanceIssuer, false},
        {"N14MarcarclientecomoENVIADOBALANOMANUALMENTE1", "17 - Marcar cliente como ENVIADO BALANÇO MANUALMENTE",
         &ClientActions::markBalanceSentManually, false},
        {"N18Marcarclientecomo1", "18 - Marcar cliente como \"DESCARREGADO BALANÇO\"",
         &ClientActions::markBalanceUnloaded, true},
        {"N19Marcarclientecomo1", "19 - Livre", &ClientActions::doNothing, false},
        {"MenuItem3", "23 - Excluir Cliente da Lista", &ClientActions::removeClient, true},
    };
    for (const Entry& entry : entries) {
        if (entry.groupStart)
            m_menu->addSeparator();
        addItem(entry.objectName, tr(entry.caption), entry.handler);
    }
}

QAction* ClientActions::addItem(const char* objectName, const QString& caption, void (ClientActions::*handler)())
{
    QAction* action = m_menu->addAction(caption);
    action->setObjectName(QLatin1String(objectName));
    // The lambda takes no argument and so drops the checked flag that triggered sends, which lets
    // plain handlers without parameters be used.
    ErrorRecovery::connectAction(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    return action;
}

// Searches everything in the menu, heading and separators included, and returns the first match or
// null. Object names therefore have to be unique, and since separators carry no name, an empty one
// finds a separator rather than null.
QAction* ClientActions::item(const QString& objectName) const
{
    for (QAction* action : m_menu->actions()) {
        if (action->objectName() == objectName)
            return action;
    }
    return nullptr;
}

void ClientActions::setMenuClient(const QString& cnpj, const QString& nomeFantasia)
{
    m_menuCnpj = cnpj;
    m_menuName = nomeFantasia;
    const QString text = headingText();
    m_heading->setText(text);
    // The label is what the user sees; the action behind it gets the same text so that code
    // reading the menu's actions finds it too.
    m_menu->actions().constFirst()->setText(text);
}

QString ClientActions::headingText() const
{
    // The cnpj alone decides whether there is a client. A client with an empty name still gets a
    // heading, which then starts with the dash.
    if (m_menuCnpj.isEmpty())
        return kNoClient;
    return m_menuName + QStringLiteral(" — ") + m_menuCnpj;
}

void ClientActions::setContactBoxes(QLineEdit* accountantEmailEdit, QLineEdit* phoneEdit)
{
    m_email = accountantEmailEdit;
    m_phone = phoneEdit;
}

// Replaces both remembered values together with their client, so a value of the previous client is
// never compared with the new one's row. A null value still gets its key: "shown as null" differs
// from "never shown".
void ClientActions::contactShown(const QString& cnpj, const QVariant& email, const QVariant& phone)
{
    m_shownClient = cnpj;
    m_shown = {{QStringLiteral("email_contador"), email}, {QStringLiteral("telefone"), phone}};
}

namespace {
QString quoted(Connection& session, const QString& text)
{
    return session.quote(text);
}

// Quoting needs the session, so this is called inside the lambdas given to the command path and
// not while a handler is still collecting input.
QString whereLine(Connection& session, const QString& cnpj)
{
    return QStringLiteral("where cnpj = ") + quoted(session, cnpj);
}

// Refuses a text that does not fit its column of `clientes`.
void requireFit(Connection& session, const QList<QPair<QString, QString>>& columnsAndTexts)
{
    // The limits are fetched once for the whole list. The first text that does not fit throws, and
    // the ones after it are not looked at.
    const QHash<QString, int> limits = ColumnLimits::of(&session, QStringLiteral("clientes"));
    for (const auto& [column, text] : columnsAndTexts) {
        const QString problem = ColumnLimits::problem(limits, column, text);
        if (!problem.isEmpty())
            throw CommandPath::Refused(problem + QStringLiteral(" Nada foi gravado."));
    }
}

QString notFound(const QString& cnpj)
{
    return ClientActions::tr("Cliente %1 não encontrado; nada foi alterado.").arg(cnpj);
}
} // namespace

// Callers must stop on an empty result: the message has been shown by then, and going on would
// build a where line for an empty cnpj.
QString ClientActions::clientInHand()
{
    if (m_menuCnpj.isEmpty())
        Dialogs::message(kNoClient);
    return m_menuCnpj;
}

// Each assignment becomes one builder that returns two lines, the update and its where line. The
// builders run later with the session, so they capture copies and nothing from the caller's stack.
void ClientActions::runForClient(const QString& cnpj, const QList<Assignment>& assignments, const QString& confirmation,
                                 const QList<QPair<QString, QString>>& texts)
{
    QList<CommandPath::Lines> statements;
    for (qsizetype i = 0; i < assignments.size(); ++i) {
        const Assignment assignment = assignments.at(i);
        const bool first = i == 0;
        // The server counts the rows the where line matched, also when the
        // assignment left them as they were.
        statements << [cnpj, assignment, first, texts](Connection& session) {
            // The first builder checks the texts of all statements. With five delivery columns
            // there are ten statements, and the five texts are tested before the first of them is
            // handed over, so a long text cannot leave some columns written.
            if (first && !texts.isEmpty())
                requireFit(session, texts);
            return QStringList{assignment(session), whereLine(session, cnpj)};
        };
    }
    m_services->commands()->run(this, statements, [cnpj, confirmation](const CommandPath::Ran& ran) {
        // A refusal is tested before the row count, so that a text that was turned down is not
        // reported as a missing client.
        if (!ran.refusal.isEmpty())
            Dialogs::notify(ran.refusal);
        else if (ran.matched == 0)
            Dialogs::notify(notFound(cnpj));
        else
            Dialogs::notify(confirmation);
    });
}

// Takes the complete "update ... set" line, unlike the callers that build theirs with
// assignment(). The line holds constants only, so the builder ignores its session.
void ClientActions::singleStatement(const QString& assignmentLine, const QString& confirmation)
{
    const QString cnpj = clientInHand();
    if (cnpj.isEmpty())
        return;
    runForClient(cnpj, {[assignmentLine](Connection&) {
                     return assignmentLine;
                 }},
                 confirmation);
}

// Writes nothing: it emits a signal of the shared services object, passing itself and the cnpj,
// and leaves the display to whoever is connected.
void ClientActions::showClientAccesses()
{
    const QString cnpj = clientInHand();
    if (!cnpj.isEmpty())
        emit m_services->accessLogRequested(this, cnpj);
}

// The menu entry needs a real member function even when it does nothing, because addItem calls
// through the pointer without testing it.
void ClientActions::showNfes() {}

void ClientActions::doNothing() {}

// The flag is stored inverted: marking a client as "not" a filer writes 1, and marking it as one
// writes 0. The NFE, NFCE and balance pairs below follow the same rule.
void ClientActions::markNotSpedFiler()
{
    singleStatement(QStringLiteral("update clientes set desobrigado_sped = 1"));
}

void ClientActions::markSpedFiler()
{
    singleStatement(QStringLiteral("update clientes set desobrigado_sped = 0"));
}

void ClientActions::markNotNfeIssuer()
{
    singleStatement(QStringLiteral("update clientes set desobrigado_nfe = 1"));
}

void ClientActions::markNfeIssuer()
{
    singleStatement(QStringLiteral("update clientes set desobrigado_nfe = 0"));
}

void ClientActions::markNotNfceIssuer()
{
    singleStatement(QStringLiteral("update clientes set desobrigado_nfce = 1"));
}

void ClientActions::markNfceIssuer()
{
    singleStatement(QStringLiteral("update clientes set desobrigado_nfce = 0"));
}

void ClientActions::markNotBalanceIssuer()
{
    singleStatement(QStringLiteral("update clientes set desobrigado_balanco = 1"));
}

void ClientActions::markBalanceIssuer()
{
    singleStatement(QStringLiteral("update clientes set desobrigado_balanco = 0"));
}

// Records a delivery for each given column: a date in the column itself and a readable note in the
// column of the same name prefixed with "data_hora_".
void ClientActions::delivery(const QString& prompt, const QStringList& columns, const QString& confirmation)
{
    const QString cnpj = clientInHand();
    if (cnpj.isEmpty())
        return;
    // Cancel in either prompt ends the action: nothing is written.
    QString dateText = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    if (!Dialogs::inputQuery(tr("Digite a data"), prompt, dateText))
        return;
    QString technician = m_technician;
    if (!Dialogs::inputQuery(tr("Digite o nome do técnico"), tr("Digite o nome do Técnico"), technician))
        return;
    // Kept once both prompts are accepted, before anything runs, so the next delivery proposes
    // this name even if the statements are refused.
    m_technician = technician;

    // The date column gets the movement reference date, not what the user typed. The typed date is
    // never parsed; it goes word for word into the note, as in "Manual T1 - " followed by that
    // text.
    const QString date = Helpers::datetosql(m_services->referenceDates()->movement());
    const QString entry = QStringLiteral("Manual ") + m_technician + QStringLiteral(" - ") + dateText;
    // All of the entry or none of it: every text is checked against its
    // column before the first statement runs.
    QList<QPair<QString, QString>> texts;
    // These names must match the ones built in the loop below, or the length check would look at
    // other columns than those written: "ult_sped" gives "data_hora_ult_sped" in both.
    for (const QString& column : columns)
        texts.append({QStringLiteral("data_hora_") + column, entry});
    // Each delivery: its date column, then its text column, each statement run alone.
    QList<Assignment> assignments;
    for (const QString& column : columns) {
        // The date goes into the SQL without quoting here, so datetosql has to return a complete
        // SQL value.
        assignments << [column, date](Connection&) {
            return assignment(column, date);
        };
        assignments << [column, entry](Connection& session) {
            return assignment(QStringLiteral("data_hora_") + column, quoted(session, entry));
        };
    }
    runForClient(cnpj, assignments, confirmation, texts);
}

void ClientActions::markSpedSentManually()
{
    delivery(tr("data da entrega SPED"), {QStringLiteral("ult_sped")}, kDone);
}

void ClientActions::markNfeXmlSentManually()
{
    delivery(tr("data da entrega XML NFE"), {QStringLiteral("ult_xml_nfe")}, kDone);
}

void ClientActions::markNfceXmlSentManually()
{
    delivery(tr("data da entrega XML NFCE"), {QStringLiteral("ult_xml_nfce")}, kDone);
}

void ClientActions::markNfeReportSentManually()
{
    delivery(tr("data da entrega GERENCIAL NFE"), {QStringLiteral("ult_gerencial_nfe")}, kDone);
}

void ClientActions::markNfceReportSentManually()
{
    delivery(tr("data da entrega GERENCIAL NFCE"), {QStringLiteral("ult_gerencial_nfce")}, kDone);
}

// One pair of prompts covers five deliveries, which makes ten updates sharing the same date and
// the same note.
void ClientActions::markAllWithoutMovement()
{
    delivery(tr("data da entrega"),
             {QStringLiteral("ult_sped"), QStringLiteral("ult_xml_nfe"), QStringLiteral("ult_xml_nfce"),
              QStringLiteral("ult_gerencial_nfe"), QStringLiteral("ult_gerencial_nfce")},
             QStringLiteral("Pronto"));
}

// Unlike delivery, the typed date is itself the value stored, so it has to be parsed.
void ClientActions::balanceSheet(const QString& column)
{
    const QString cnpj = clientInHand();
    if (cnpj.isEmpty())
        return;
    const QLocale locale;
    QString text = locale.toString(m_services->referenceDates()->balance(), QLocale::ShortFormat);
    if (!Dialogs::inputQuery(tr("Digite a data do balanço que você apresentou"), tr("Digite"), text))
        return;
    // Parsed with the same locale and short format that produced the proposed text, so the user
    // edits a date in the form expected back.
    const QDate date = locale.toDate(text, locale.dateFormat(QLocale::ShortFormat));
    // Throwing here leaves before runForClient, so an unreadable date writes nothing.
    if (!date.isValid())
        throw std::runtime_error(tr("\"%1\" não é uma data válida").arg(text).toStdString());
    const QString value = Helpers::datetosql(date);
    runForClient(cnpj, {[column, value](Connection&) {
                     return assignment(column, value);
                 }},
                 kDone);
}

void ClientActions::markBalanceSentManually()
{
    balanceSheet(QStringLiteral("ultimo_balanco"));
}

void ClientActions::markBalanceUnloaded()
{
    balanceSheet(QStringLiteral("ultimo_balanco_ok"));
}

void ClientActions::saveAccountantEmail()
{
    // The box is held by a QPointer: if it was never set or has been destroyed, the pointer is
    // null and the text is empty, instead of a dead widget being read.
    saveContact(QStringLiteral("email_contador"), m_email ? m_email->text() : QString());
}

void ClientActions::saveClientPhone()
{
    saveContact(QStringLiteral("telefone"), m_phone ? m_phone->text() : QString());
}

// Saves one contact column as a compare-and-write. Say the box was filled with "11", another
// station stored "22" and the user typed "33": the first save looks for "11", matches no row and
// remembers "22"; the second looks for "22", matches and writes "33".
void ClientActions::saveContact(const QString& column, const QString& text)
{
    // The info column's client, whose values the boxes show; never the last click.
    const QString cnpj = m_shownClient;
    if (cnpj.isEmpty()) {
        Dialogs::message(kNoPanelClient);
        return;
    }
    // Filled from this client's row: written only where the column still holds
    // what the box was filled with, so another station's change is never
    // written over unseen. Boxes never filled for the client have nothing to
    // compare with and are written as they are.
    const bool shown = m_shown.contains(column);
    // Invalid when the column was never shown; the lambda reads it only if `shown` is true.
    const QVariant read = m_shown.value(column);
    const CommandPath::Lines lines = [cnpj, column, text, shown, read](Connection& session) {
        requireFit(session, {{column, text}});
        QStringList lines{assignment(column, quoted(session, text)), whereLine(session, cnpj)};
        if (shown) {
            // In SQL "= null" is never true, so a null needs its own test. For other values the
            // binary no-pad collation makes a change of case or of trailing spaces count as a
            // change. The two-argument arg() replaces in one pass, so a "%1" inside the stored
            // text stays untouched.
            lines << (read.isNull() ? QStringLiteral("and %1 is null").arg(column)
                                    : QStringLiteral("and %1 <=> %2 collate utf8mb4_nopad_bin")
                                          .arg(column, quoted(session, read.toString())));
        }
        return lines;
    };
    // Nothing matched: the column as stored now, or nothing when the client is gone.
    const CommandPath::FollowUp storedNow = [cnpj, column](Connection& session) {
        // A column name cannot be a bound parameter, so it is put into the text, while the cnpj is
        // bound.
        QSqlQuery now = session.execBound(QStringLiteral("select %1 from clientes where cnpj = ?").arg(column), {cnpj});
        // The value is wrapped in a list of one so that a null column still gives a valid result;
        // an invalid one then means that there is no such row.
        return now.next() ? QVariant(QVariantList{now.value(0)}) : QVariant();
    };
    m_services->commands()->run(
        this, {lines},
        [this, cnpj, column, text, shown](const CommandPath::Ran& ran) {
            if (!ran.refusal.isEmpty()) {
                Dialogs::notify(ran.refusal);
                return;
            }
            if (ran.matched > 0) {
                // Without a remembered value none is created here, so later saves stay
                // unconditional until contactShown is called.
                if (shown)
                    contactStored(cnpj, column, text);
                Dialogs::notify(kDone);
                return;
            }
            if (!ran.after.isValid()) {
                Dialogs::notify(notFound(cnpj));
                return;
            }
            // Unwraps the list of one made by storedNow. A null column is remembered as null, and
            // the next save then tests with "is null".
            const QVariant now = ran.after.toList().value(0);
            // What the other station stored becomes what this desk has seen: a
            // second "Gravar" writes the box over it.
            contactStored(cnpj, column, now);
            Dialogs::notify(QStringLiteral("O cliente %1 foi alterado por outra estação: %2 agora é \"%3\". Nada foi "
                                           "gravado; o texto digitado continua na caixa. Grave de novo para gravá-lo "
                                           "por cima.")
                                .arg(cnpj, column, now.toString()));
        },
        storedNow);
}

// Updates one column and leaves the other's remembered value alone. It is called from the
// command's callback, by which time contactShown may have switched clients.
void ClientActions::contactStored(const QString& cnpj, const QString& column, const QVariant& value)
{
    // The column may show another client by now: its values stay as they are.
    if (cnpj == m_shownClient)
        m_shown.insert(column, value);
}

void ClientActions::removeClient()
{
    const QString cnpj = clientInHand();
    if (cnpj.isEmpty())
        return;
    // Removed at once, without a question; only a client that was not there is reported.
    m_services->commands()->run(
        this, {[cnpj](Connection& session) {
            // The where line is the delete's only restriction; without it the statement would
            // empty the table.
            return QStringList{QStringLiteral("delete from clientes"), whereLine(session, cnpj)};
        }},
        [cnpj](const CommandPath::Ran& ran) {
            if (ran.matched == 0)
                Dialogs::notify(notFound(cnpj));
        });
}
