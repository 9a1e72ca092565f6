/*
 * Builds the ticket page and runs its three actions: reading the filtered list, saving the current
 * ticket and closing it. The list is read on the reader's session and then adopted by
 * ticketsQuery, the dataset that the grid, the editor's fields and the status list share. Typed
 * edits go through m_store, which also stores them before the list is read again or closes. Saving
 * and closing need a current ticket and end by throwing SilentCancel without one, so the actions
 * are connected through ErrorRecovery. The build steps run in a fixed order, since later ones use
 * widgets that earlier ones made.
 */
#include "TicketsPage.h"

#include "RawSession.h"
#include "ResultReader.h"
#include "SessionWorker.h"
#include "WaitBar.h"

#include "CentralData.h"
#include "CommandPath.h"
#include "Connection.h"
#include "Dataset.h"
#include "DbGrid.h"
#include "Dialogs.h"
#include "ErrorLine.h"
#include "ErrorRecovery.h"
#include "FieldBinding.h"
#include "PageKit.h"
#include "PageServices.h"
#include "SilentCancel.h"
#include "TicketCreator.h"
#include "TicketFilter.h"
#include "TicketLeaveGuard.h"
#include "TicketListColumns.h"
#include "TicketQueries.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTime>
#include <QVBoxLayout>

namespace {
// The ticket list as the reader's session read it.
struct ReadList {
    // The statement that produced the result; readList() hands both to the dataset together, so
    // that its SQL matches its rows.
    QString sql;
    ResultSet result;
};
const QString kNoTicket = QStringLiteral("Nenhum ticket selecionado: carregue a lista com \"Atualizar [F8]\" e "
                                         "escolha um ticket.");

// Sets the weight explicitly even when bold is false: a Qt child otherwise takes its parent's
// font, so the contents of a bold group would turn bold too. Family and size stay as they were.
void setBold(QWidget* widget, bool bold)
{
    QFont font = widget->font();
    font.setBold(bold);
    widget->setFont(font);
}

} // namespace

// The position of a caption is the status code itself: saveTicket() stores the selected index and
// ticketScrolled() selects by the stored number. Inserting or reordering captions would therefore
// change the meaning of tickets already stored, and closeTicket() relies on index 3 being "3 -
// Atendido".
const QStringList& TicketsPage::editorStatusCaptions()
{
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // stays valid.
    static const QStringList captions = {
        QStringLiteral("0 - Aguardando Atendimento"),
        QStringLiteral("1 - Em Atendimento Suporte"),
        QStringLiteral("2 - Repassado para Programador"),
        QStringLiteral("3 - Atendido"),
        QStringLiteral("4 - Em Atendimento - Oderico"),
        QStringLiteral("5 - Em Atendimento - Zuleno"),
        QStringLiteral("6 - Em Atendimento - Tarcilo"),
        QStringLiteral("7 - Em Atendimento - Valmiro"),
        QStringLiteral("8 - Todos"),
    };
    return captions;
}

// m_store is made in the initializer list, so the central data and its ticketsQuery must exist
// before the page does. layOutPage() needs the filter, the list and the editor already built, and
// connectActions() needs their buttons.
TicketsPage::TicketsPage(PageServices* services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_store(services->data()->ticketsQuery, this)
{
    setObjectName(QStringLiteral("TabTickets"));
    // The tickets other pages ask for ("Criar Ticket de Atendimento" on the board).
    new TicketCreator(services, this);
    CentralData* data = services->data();
    Dataset* tickets = data->ticketsQuery;
    buildFilter();
    QGroupBox* list = buildList(tickets);
    QGroupBox* editor = buildEditor(tickets);
    layOutPage(list, editor, tickets);
    connectActions(data, tickets);
}

void TicketsPage::buildFilter()
{
    filterGroup = new QGroupBox(tr("Defina o Filtro"), this);
    filterGroup->setObjectName(QStringLiteral("GroupBox6"));
    setBold(filterGroup, true);
    statusFilterGroup = new QGroupBox(tr("Status"), filterGroup);
    statusFilterGroup->setObjectName(QStringLiteral("radiostatusticket"));
    setBold(statusFilterGroup, false);
    auto* radios = new QGridLayout(statusFilterGroup);
    radios->setContentsMargins(6, 2, 6, 2);
    radios->setVerticalSpacing(0);
    // The button group only links the radios and numbers them; their places come from the grid
    // layout. The id given to each radio is its filter code, which filterPosition() reads back.
    statusButtons = new QButtonGroup(this);
    for (int code = 0; code < TicketFilter::captions().size(); ++code) {
        auto* radio = new QRadioButton(TicketFilter::captions().at(code), statusFilterGroup);
        radio->setObjectName(QStringLiteral("radiostatusticket_%1").arg(code));
        statusButtons->addButton(radio, code);
        // Fills two columns row by row: code 5 goes to row 2 (5 / 2), column 1 (5 % 2).
        radios->addWidget(radio, code / 2, code % 2);
    }
    // An exclusive group keeps one button checked once one is, so after this filterPosition() does
    // not return -1, Qt's answer for no choice.
    statusButtons->button(0)->setChecked(true);

    auto* cnpjGroup = new QGroupBox(tr("CNPJ do Cliente:"), filterGroup);
    cnpjGroup->setObjectName(QStringLiteral("GroupBox15"));
    setBold(cnpjGroup, false);
    cnpjFilterEdit = new QLineEdit(cnpjGroup);
    cnpjFilterEdit->setObjectName(QStringLiteral("editcnpjfiltro"));
    auto* cnpjLayout = new QVBoxLayout(cnpjGroup);
    cnpjLayout->addWidget(cnpjFilterEdit);

    listButton = PageKit::button(filterGroup, "BtnAtualizar1", tr("A&tualizar [F8]"));
    listButton->setMinimumHeight(38);
    setBold(listButton, true);

    auto* filterSide = new QVBoxLayout;
    filterSide->addWidget(cnpjGroup);
    filterSide->addWidget(listButton);
    filterSide->addStretch(1);
    auto* filterLayout = new QHBoxLayout(filterGroup);
    filterLayout->addWidget(statusFilterGroup, 3);
    filterLayout->addLayout(filterSide, 1);
    // The filter grows no taller than its size hint, which leaves the spare height of the left
    // side to the list.
    filterGroup->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
}

// Also makes the wait bar, which is not put into the group: layOutPage() places it below, and
// readList() starts and finishes it.
QGroupBox* TicketsPage::buildList(Dataset* tickets)
{
    auto* list = new QGroupBox(tr("Lista de Tickets"), this);
    list->setObjectName(QStringLiteral("GroupBox7"));
    ticketGrid = new DbGrid(QStringLiteral("DBGrid4"), tickets, list);
    auto* listLayout = new QVBoxLayout(list);
    listLayout->addWidget(ticketGrid);
    listColumns = new TicketListColumns(ticketGrid);
    // Below the list: while it is read, the rows so far and "Cancelar".
    m_wait = new WaitBar(m_services->data()->readerSession, this);
    // The guard gets the page's own store, the same one that the actions use, so both work on one
    // set of typed values.
    new TicketLeaveGuard(ticketGrid, &m_store, this);
    return list;
}

QGroupBox* TicketsPage::buildEditor(Dataset* tickets)
{
    // The editor: captions in the first and third columns, fields beside them.
    auto* editor = new QGroupBox(tr("Dados do Ticket"), this);
    editor->setObjectName(QStringLiteral("GroupBox8"));
    setBold(editor, true);
    // The helpers called below fetch this layout again through editor->layout() and cast it
    // without a check, so it has to be a QGridLayout and be set before they run.
    auto* grid = new QGridLayout(editor);
    // The dates and numbers in the second column keep their width; the room
    // goes to the third and fourth, and to the fields that span them.
    grid->setColumnStretch(3, 1);
    addTicketFields(editor);
    addStatusChoice(editor, tickets);
    // A date or a number is shown whole even on the narrowest window.
    const int dateWidth = editor->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000")) + 12;
    // Has to come after addTicketFields(): until then these pointers are null. The width is that
    // of a ten-character date in the editor's font plus 12 pixels for the frame and margins.
    for (QLineEdit* edit : {requestDateEdit, attendantEdit, closingDateEdit, ratingEdit})
        edit->setMinimumWidth(dateWidth);
    addEditorButtons(editor);
    return editor;
}

void TicketsPage::addTicketFields(QWidget* editor)
{
    auto* grid = static_cast<QGridLayout*>(editor->layout());
    using Kind = CheckedFieldBinding::Kind;
    const Kind text = Kind::Text;
    const Kind number = Kind::Integer;
    const Kind date = Kind::Date;
    // The braces give row, column and span: {0, 1, 3} puts the caption in column 0 and the field
    // across columns 1 to 3. The last number is the longest text the binding is given; the date
    // and number fields pass 0.
    companyEdit = field(editor, {0, 1, 3}, "DBEdit1", tr("Razão Social:"), QStringLiteral("nome_empresa"), text, 300);
    cnpjEdit = field(editor, {1, 1, 3}, "DBEdit2", tr("CNPJ:"), QStringLiteral("cnpj"), text, 60);
    requestDateEdit = field(editor, {2, 1, 1}, "DBEdit3", tr("Data Solicitação:"), QStringLiteral("data"), date, 0);
    // Shares row 2 with the request date: the date takes columns 0 and 1, the time takes 2 and 3.
    requestTimeEdit = field(editor, {2, 3, 1}, "DBEdit4", tr("Hora:"), QStringLiteral("hora"), text, 24);
    requesterEdit =
        field(editor, {3, 1, 3}, "DBEdit5", tr("Nome Solicitante:"), QStringLiteral("nome_solicitante"), text, 60);
    phoneEdit = field(editor, {4, 1, 3}, "DBEdit6", tr("Telefone:"), QStringLiteral("tel_solicitante"), text, 60);
    emailEdit = field(editor, {5, 1, 3}, "DBEdit7", tr("Email:"), QStringLiteral("email_solicitante"), text, 120);
    auto* memoCaption = new QLabel(tr("Mensagem do Cliente"), editor);
    grid->addWidget(memoCaption, 6, 0, 1, 4);
    problemText = memo(editor, 7, "DBMemo1", QStringLiteral("problema"), tr("Mensagem do Cliente"), 600);
    // Rows 7 and 11, the two memos, are the only ones given a stretch, so extra height is split
    // between them 3 to 2.
    grid->setRowStretch(7, 3);
    memoCaption->setBuddy(problemText);
    setBold(problemText, true);
    attendantEdit = field(editor, {8, 1, 1}, "DBEdit9", tr("ID do Atendente"), QStringLiteral("id_suporte"), number, 0);
    attendantLegend = new QLabel(tr("1 = Quirino, 2 = Oderico, 3 = Livre, 4 = Livre, 5 = Valmiro"), editor);
    attendantLegend->setObjectName(QStringLiteral("Label32"));
    grid->addWidget(attendantLegend, 9, 0, 1, 4);
    // The pointer is used again for the second caption; the first label stays alive as a child of
    // the editor.
    memoCaption = new QLabel(tr("Mensagem do Atendente (Parecer técnico)"), editor);
    grid->addWidget(memoCaption, 10, 0, 1, 4);
    opinionText = memo(editor, 11, "DBMemo2", QStringLiteral("obs_atendimento"),
                       tr("Mensagem do Atendente (Parecer técnico)"), 600);
    grid->setRowStretch(11, 2);
    memoCaption->setBuddy(opinionText);
    closingDateEdit =
        field(editor, {12, 1, 1}, "DBEdit10", tr("Data Finalização:"), QStringLiteral("data_finalizacao"), date, 0);
    closingTimeEdit = field(editor, {12, 3, 1}, "DBEdit8", tr("Hora:"), QStringLiteral("hora_finalizacao"), text, 24);
    ratingEdit =
        field(editor, {13, 1, 1}, "DBEdit11", tr("Nota Atendimento:"), QStringLiteral("nota_atendimento"), number, 0);
}

// The status has two widgets. The hidden line edit is bound to the column, while the visible combo
// is not bound: ticketScrolled() sets it from the current ticket and saveTicket() writes its index
// to the dataset.
void TicketsPage::addStatusChoice(QWidget* editor, Dataset* tickets)
{
    auto* grid = static_cast<QGridLayout*>(editor->layout());
    statusEdit = new QLineEdit(editor);
    statusEdit->setObjectName(QStringLiteral("DBEdit12"));
    statusEdit->setReadOnly(true);
    statusEdit->hide();
    // Bound directly and not added to m_store, so the status is not one of the store's typed
    // fields; saveTicket() and closeTicket() set it themselves.
    new FieldBinding(statusEdit, tickets, QStringLiteral("status"));
    auto* statusCaption = new QLabel(tr("Status:"), editor);
    grid->addWidget(statusCaption, 14, 0);
    statusCombo = new QComboBox(editor);
    statusCaption->setBuddy(statusCombo);
    statusCombo->setObjectName(QStringLiteral("ComboBox1"));
    statusCombo->addItems(editorStatusCaptions());
    // The longest caption does not set the editor's width: the list shows it whole.
    statusCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    statusCombo->setMinimumContentsLength(12);
    grid->addWidget(statusCombo, 14, 1, 1, 3);
}

void TicketsPage::addEditorButtons(QWidget* editor)
{
    auto* grid = static_cast<QGridLayout*>(editor->layout());
    saveTicketButton = PageKit::button(editor, "BitBtn9", tr("Gravar Ticket [F9]"));
    saveTicketButton->setMinimumHeight(30);
    closeTicketButton = PageKit::button(editor, "BitBtn10", tr("Finalizar Atendimento [F10]"));
    closeTicketButton->setMinimumHeight(30);
    auto* buttons = new QHBoxLayout;
    // The stretches 1, 2, 2 and 1 give each button about a third of the row and leave about a
    // sixth free at either side.
    buttons->addStretch(1);
    buttons->addWidget(saveTicketButton, 2);
    buttons->addWidget(closeTicketButton, 2);
    buttons->addStretch(1);
    grid->addLayout(buttons, 15, 0, 1, 4);
}

void TicketsPage::layOutPage(QGroupBox* list, QGroupBox* editor, Dataset* tickets)
{
    // The page: the filter, the list and its wait line on the left, the
    // editor on the right; both share the width and grow with the window.
    auto* left = new QVBoxLayout;
    left->addWidget(filterGroup);
    left->addWidget(list, 1);
    left->addWidget(m_wait);
    // What went wrong on this page shows above the editor.
    errorLine = new ErrorLine(this);
    ErrorLine::attach(tickets, errorLine);
    // The store was made before this line existed, so it receives it here, and its errors show in
    // the same place as the dataset's.
    m_store.setErrorLine(errorLine);
    auto* right = new QVBoxLayout;
    right->addWidget(errorLine);
    right->addWidget(editor, 1);
    auto* page = new QHBoxLayout(this);
    // The left side gets three fifths of the width and the editor two: about 600 and 400 of 1000
    // pixels.
    page->addLayout(left, 3);
    page->addLayout(right, 2);

    // The group's bold caption only; its contents in the ordinary weight,
    // except the client's message and the closing button.
    for (QWidget* child : editor->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        setBold(child, child == problemText || child == closeTicketButton);
}

void TicketsPage::connectActions(CentralData* data, Dataset* tickets)
{
    refreshAction = PageKit::buttonAction(listButton, "actionAtualizarTickets");
    saveAction = PageKit::buttonAction(saveTicketButton, "actionGravarTicket");
    closeAction = PageKit::buttonAction(closeTicketButton, "actionFinalizarAtendimento");
    // The actions can end by throwing SilentCancel, and Qt does not support exceptions that leave
    // a slot, so these connections go through ErrorRecovery instead of a plain connect().
    ErrorRecovery::connectAction(refreshAction, &QAction::triggered, this, [this] { listTickets(); });
    ErrorRecovery::connectAction(saveAction, &QAction::triggered, this, [this] { saveTicket(); });
    ErrorRecovery::connectAction(closeAction, &QAction::triggered, this, [this] { closeTicket(); });
    // A move in the shared query also refreshes the status list, although ticketScrolled() reads
    // the status from ticketsQuery alone.
    connect(data->sharedQuery, &Dataset::afterScroll, this, &TicketsPage::ticketScrolled);
    connect(tickets, &Dataset::afterScroll, this, &TicketsPage::ticketScrolled);
    // Typed text belongs to the current row, so it has to be handed to the store before the
    // dataset lets go of its rows.
    connect(tickets, &Dataset::aboutToClose, this, [this] { m_store.storeBeforeListCloses(); });
}

// Makes a caption and a line edit, places them side by side and registers the edit with the store.
// cell.column must be at least 1, because the caption takes the column before it.
QLineEdit* TicketsPage::field(QWidget* editor, Cell cell, const char* name, const QString& caption,
                              const QString& column, CheckedFieldBinding::Kind kind, int maxLength)
{
    auto* grid = static_cast<QGridLayout*>(editor->layout());
    // The caption just before the field, in the column to its left.
    auto* shown = new QLabel(caption, editor);
    grid->addWidget(shown, cell.row, cell.column - 1);
    auto* edit = new QLineEdit(editor);
    // Assistive technology announces the field by its caption, not by the group's.
    shown->setBuddy(edit);
    edit->setObjectName(QLatin1String(name));
    grid->addWidget(edit, cell.row, cell.column, 1, cell.span);
    // The binding is given the caption without its colon, so "Hora:" becomes "Hora". remove()
    // works on a copy, and the label keeps the colon.
    m_store.addField(new CheckedFieldBinding(edit, m_services->data()->ticketsQuery, column,
                                             QString(caption).remove(QLatin1Char(':')), kind, maxLength));
    return edit;
}

// Unlike field(), this makes no label: the box takes all four columns, and the caller puts a
// caption in the row above and sets its buddy. The caption passed here only goes to the binding.
QPlainTextEdit* TicketsPage::memo(QWidget* editor, int row, const char* name, const QString& column,
                                  const QString& caption, int maxLength)
{
    auto* grid = static_cast<QGridLayout*>(editor->layout());
    auto* box = new QPlainTextEdit(editor);
    box->setObjectName(QLatin1String(name));
    // Tab moves on to the next field, as in every other box of the editor.
    box->setTabChangesFocus(true);
    grid->addWidget(box, row, 0, 1, 4);
    m_store.addField(new CheckedFieldBinding(box, m_services->data()->ticketsQuery, column, caption,
                                             CheckedFieldBinding::Kind::Text, maxLength));
    return box;
}

int TicketsPage::filterPosition() const
{
    return statusButtons->checkedId();
}

// A position without a button changes nothing. The list is not read again here; the new choice
// counts from the next listTickets().
void TicketsPage::setFilterPosition(int position)
{
    if (QAbstractButton* button = statusButtons->button(position))
        button->setChecked(true);
}

// Throws instead of returning a result, so code after the call can rely on a current ticket. It
// has to come before the first use of the ticket's values.
void TicketsPage::requireCurrentTicket() const
{
    if (m_store.hasCurrentTicket())
        return;
    Dialogs::message(kNoTicket);
    throw SilentCancel();
}

bool TicketsPage::hasUnsavedChanges() const
{
    return m_store.hasUnsavedChanges();
}

void TicketsPage::listTickets()
{
    // What was typed into the current ticket is stored before the list is
    // read again, as when moving to another ticket; a refusal keeps it typed.
    m_store.storeUnsavedChanges([this] { readList(); });
}

// Starts the reading and returns; the new rows arrive later, in the second lambda. The first
// lambda does the database work and touches no widget, since Qt allows widgets only in the GUI
// thread.
void TicketsPage::readList()
{
    CentralData* data = m_services->data();
    // Copied before the request is made: a filter changed while the list is being read counts only
    // for the next reading.
    const int position = filterPosition();
    const QString cnpj = cnpjFilterEdit->text();
    // The list is read on the reader's session, its statement built there so
    // that the typed CNPJ is quoted for that very session; the rows shown stay
    // until the new ones are in.
    const SessionWorker::RequestId request = data->readerSession->run(
        this, SessionWorker::Renew::Reconnect,
        [position, cnpj](Connection& connection, std::atomic<qint64>& rows) {
            st_mysql* handle = static_cast<st_mysql*>(connection.nativeHandle());
            const RawSession session(handle);
            const QString sql = TicketFilter::statementLines(position, cnpj, [&session](const QString& text) {
                                    return session.quote(text);
                                }).join(QLatin1Char('\n'));
            // std::any accepts only copyable types, and the outcome comes back const. The shared
            // pointer meets both: copying it does not copy the rows, and they can still be moved
            // out at the end.
            return std::any(std::make_shared<ReadList>(ReadList{sql, ResultReader::read(handle, sql, &rows)}));
        },
        [this](const SessionWorker::Outcome& outcome) {
            Dataset* tickets = m_services->data()->ticketsQuery;
            // On false there is nothing to adopt, and the callback leaves before it touches the
            // outcome's value.
            if (!m_wait->finish(outcome, tickets))
                return;
            ErrorRecovery::guard(ticketGrid, [&] {
                // The type has to be exactly the one packed in the first lambda, or any_cast
                // throws std::bad_any_cast.
                const auto read = std::any_cast<std::shared_ptr<ReadList>>(outcome.value);
                tickets->setSql(read->sql);
                tickets->adoptResult(std::move(read->result));
                ErrorRecovery::succeeded(this);
            });
        });
    // Called after run(), because the wait bar needs the id that run() returns.
    m_wait->started(request);
}

bool TicketsPage::isLoading() const
{
    return m_wait->isWaiting();
}

// Stores the typed fields together with the status chosen in the combo. The checks come before
// edit(), so without a current ticket the dataset is left untouched.
void TicketsPage::saveTicket()
{
    requireCurrentTicket();
    m_store.checkTypedFields();
    Dataset* tickets = m_services->data()->ticketsQuery;
    tickets->edit();
    // Taken after edit() but before the status is set, so it holds the pending values without the
    // one this action adds.
    const QHash<int, QVariant> typed = tickets->pendingValues();
    // The index is the code: with "2 - Repassado para Programador" selected, 2 is written.
    tickets->setValue(QStringLiteral("status"), statusCombo->currentIndex());
    m_store.store(typed, [] { Dialogs::notify(QStringLiteral("Pronto")); });
}

// Closes the ticket in a chain: the required fields are checked, status 3 and the closing date and
// time are set, and the ticket is stored. The client's waiting flag is updated in the callback
// given to the store, and the list is read again after that.
void TicketsPage::closeTicket()
{
    requireCurrentTicket();
    m_store.checkTypedFields();
    Dataset* tickets = m_services->data()->ticketsQuery;
    // Reads the dataset's value, not the widget's, so the test is on what would be stored. Only an
    // empty value is refused; "0" passes. The focus is set before the throw, so the agent lands on
    // the field to fill in.
    if (tickets->text(QStringLiteral("id_suporte")).isEmpty()) {
        Dialogs::message(QStringLiteral("Entre com o seu ID de suporte."));
        attendantEdit->setFocus();
        throw SilentCancel();
    }
    if (tickets->text(QStringLiteral("obs_atendimento")).isEmpty()) {
        Dialogs::message(QStringLiteral("Digite o parecer técnico."));
        opinionText->setFocus();
        throw SilentCancel();
    }
    tickets->edit();
    // As in saveTicket(), taken before the values below are set, so it leaves out the status, date
    // and time that closing adds.
    const QHash<int, QVariant> typed = tickets->pendingValues();
    // Remembered before the combo moves to 3, for the last callback given to the store: a combo
    // that stood at 1 is put back to 1.
    const int status = statusCombo->currentIndex();
    tickets->setValue(QStringLiteral("status"), 3);
    statusCombo->setCurrentIndex(3);
    // Date and time come from this computer's clock, not from the database server; the time is
    // stored as text such as "14:05:09".
    tickets->setValue(QStringLiteral("data_finalizacao"), QDate::currentDate());
    tickets->setValue(QStringLiteral("hora_finalizacao"), QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
    // Read now and captured by value, because another ticket may be current by the time the
    // callback runs.
    const QString client = tickets->text(QStringLiteral("cnpj"));
    m_store.store(
        typed,
        [this, client] {
            // The client stops waiting only when no other ticket of it is open at
            // the moment of the update: the check and the update are one
            // statement, so a ticket opened meanwhile keeps the flag. Quoted on
            // the session that runs it, once renewed.
            m_services->commands()->run(this, {[client](Connection& session) {
                                            return TicketQueries::clearWaitingLines(
                                                client,
                                                [&session](const QString& text) { return session.quote(text); });
                                        }},
                                        [this](const CommandPath::Ran&) {
                                            // Runs only after the flag's statement, so the list
                                            // read next is newer than both updates.
                                            Dialogs::notify(QStringLiteral("Pronto"));
                                            listTickets();
                                        });
        },
        [this, status] { statusCombo->setCurrentIndex(status); });
}

// Selects the current ticket's status in the combo. While another page is shown, it does nothing.
void TicketsPage::ticketScrolled()
{
    if (!PageKit::isCurrentPage(this))
        return;
    Dataset* tickets = m_services->data()->ticketsQuery;
    // A closed dataset, one with no row to read, or a result without a status column leaves the
    // combo as it is.
    if (!tickets->isOpen() || tickets->eof() || tickets->fieldIndex(QStringLiteral("status")) < 0)
        return;
    const QString status = tickets->text(QStringLiteral("status"));
    if (status.isEmpty())
        return;
    bool ok = false;
    const int index = status.toInt(&ok);
    // With nine captions, 0 to 8 are accepted; "9", "-1" or text that is no number leaves the
    // earlier choice in place.
    if (ok && index >= 0 && index < statusCombo->count())
        statusCombo->setCurrentIndex(index);
}
