/*
 * Builds the page that picks a client from the list and stores a message for it, and answers its
 * controls. Rows are read on the reader's session and then adopted by the shared recipients query
 * that feeds the grid; when its current row changes, that row's cnpj goes into the destination
 * box. Sending takes the boxes as they stand at the click and hands them to the dispatcher, whose
 * two callbacks give the send button back. Both column builders have to run before the connections
 * are made, because they create the buttons and boxes being connected.
 */
#include "MessagesPage.h"

#include "DbError.h"
#include "ResultReader.h"
#include "SessionWorker.h"
#include "WaitBar.h"

#include "CentralData.h"
#include "Dataset.h"
#include "DbGrid.h"
#include "Dialogs.h"
#include "ErrorLine.h"
#include "ErrorRecovery.h"
#include "MessageDispatch.h"
#include "PageKit.h"
#include "PageServices.h"
#include "RecipientQueries.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QLineEdit* lineEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

QPlainTextEdit* memo(QWidget* parent, const char* name)
{
    auto* edit = new QPlainTextEdit(parent);
    edit->setObjectName(QLatin1String(name));
    // Tab moves on to the next control instead of going into the message.
    edit->setTabChangesFocus(true);
    return edit;
}

// A group holding one control.
QGroupBox* groupOf(QWidget* parent, const QString& caption, QWidget* content)
{
    auto* group = new QGroupBox(caption, parent);
    auto* layout = new QVBoxLayout(group);
    // Callers create the control under the page; from here the group is its parent and deletes it.
    content->setParent(group);
    layout->addWidget(content);
    return group;
}
} // namespace

// The services object is used already in the initializer list, so it must not be null, and it must
// outlive the page, which keeps only the pointer.
MessagesPage::MessagesPage(PageServices* services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_dispatch(std::make_unique<MessageDispatch>(services->data()))
{
    setObjectName(QStringLiteral("TabSheet1"));
    Dataset* list = services->data()->recipientsQuery;
    QGroupBox* listGroup = buildRecipientList(list);
    QVBoxLayout* sendColumn = buildSendColumn();

    auto* columns = new QHBoxLayout;
    columns->addWidget(listGroup, 3);
    columns->addLayout(sendColumn, 2);
    // What went wrong on this page shows over it.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new ErrorLine(this));
    layout->addLayout(columns, 1);

    ErrorRecovery::connectAction(loadClientsButton, &QPushButton::clicked, this, [this] { loadClients(); });
    ErrorRecovery::connectAction(markAllButton, &QPushButton::clicked, this, [this] { markAllRecipients(); });
    ErrorRecovery::connectAction(unmarkAllButton, &QPushButton::clicked, this, [this] { unmarkAllRecipients(); });
    // The search runs at each change of the text, not on a key or button, so typing a name of five
    // letters searches five times.
    ErrorRecovery::connectAction(clientSearchEdit, &QLineEdit::textChanged, this, [this] { findClient(); });
    ErrorRecovery::connectAction(list, &Dataset::afterScroll, this, [this] { recipientScrolled(); });
    ErrorRecovery::connectAction(chooseAttachmentButton, &QPushButton::clicked, this, [this] { chooseAttachment(); });
    ErrorRecovery::connectAction(sendButton, &QPushButton::clicked, this, [this] { sendMessage(); });
}

// Besides returning the group, this fills the button, grid and search members and creates the wait
// bar, which isLoading() and loadRecipients() use without a null check.
QGroupBox* MessagesPage::buildRecipientList(Dataset* list)
{
    // The list of every client.
    auto* listGroup = new QGroupBox(tr("Lista com todos os clientes (Dois cliques para selecionar)"), this);
    listGroup->setObjectName(QStringLiteral("GroupBoxLista"));
    auto* listLayout = new QVBoxLayout(listGroup);
    auto* listButtons = new QHBoxLayout;
    loadClientsButton = PageKit::button(listGroup, "BitBtn11", tr("Carregar Lista de Clientes"));
    markAllButton = PageKit::button(listGroup, "BitBtn12", tr("Marcar &Todos"));
    unmarkAllButton = PageKit::button(listGroup, "BitBtn14", tr("&Desmarcar Todos"));
    listButtons->addWidget(loadClientsButton);
    listButtons->addWidget(markAllButton);
    listButtons->addWidget(unmarkAllButton);
    listButtons->addStretch(1);
    // While the list is read: the rows so far and "Cancelar".
    m_wait = new WaitBar(m_services->data()->readerSession, this);
    listButtons->addWidget(m_wait, 1);
    listLayout->addLayout(listButtons);
    recipients = new DbGrid(QStringLiteral("DBGrid5"), list, listGroup);
    recipients->setColumns({{QStringLiteral("sel_msg"), QStringLiteral("sel_msg")},
                            {QStringLiteral("cnpj"), QStringLiteral("cnpj")},
                            {QStringLiteral("razaosocial"), QStringLiteral("razaosocial")},
                            {QStringLiteral("nomefantasia"), QStringLiteral("nomefantasia")},
                            {QStringLiteral("cidade"), QStringLiteral("cidade")},
                            {QStringLiteral("estado"), QStringLiteral("estado")},
                            {QStringLiteral("telefone"), QStringLiteral("telefone")}});
    listLayout->addWidget(recipients, 1);
    auto* searchLabel = new QLabel(tr("Localize o cliente pelo nome fantasia:"), listGroup);
    clientSearchEdit = lineEdit(listGroup, "LabeledEdit11");
    searchLabel->setBuddy(clientSearchEdit);
    listLayout->addWidget(searchLabel);
    listLayout->addWidget(clientSearchEdit);
    return listGroup;
}

// The returned layout has no parent until the constructor adds it to the columns. The spare height
// is split two to one between the message and the history.
QVBoxLayout* MessagesPage::buildSendColumn()
{
    // The message.
    identificationEdit = lineEdit(this, "EditMsgIdentificacao");
    // This is only the starting text: the box stays editable, and sendMessage() reads what it
    // holds at the click.
    identificationEdit->setText(kIdentification);
    destinationEdit = lineEdit(this, "EditMsgDestino");
    messageText = memo(this, "MemoMensagemEnviar");

    auto* attachGroup = new QGroupBox(tr("Anexar arquivo:"), this);
    auto* attachLayout = new QHBoxLayout(attachGroup);
    attachmentEdit = lineEdit(attachGroup, "EditEndanexo");
    chooseAttachmentButton = PageKit::button(attachGroup, "BrnProcurarAnexo", tr("Procurar"));
    attachLayout->addWidget(attachmentEdit, 1);
    attachLayout->addWidget(chooseAttachmentButton);

    auto* commandGroup = new QGroupBox(tr("Comandos"), this);
    auto* commandLayout = new QHBoxLayout(commandGroup);
    sendButton = PageKit::button(commandGroup, "btnenviarmsg", tr("&Enviar Mensagem"));
    refreshMessagesButton = PageKit::button(commandGroup, "BtnAtualizarMsg", tr("Atualizar Mensagens"));
    stopServerButton = PageKit::button(commandGroup, "BitBtn15", tr("Parar Servidor"));
    commandLayout->addWidget(sendButton);
    commandLayout->addWidget(refreshMessagesButton);
    commandLayout->addWidget(stopServerButton);

    historyText = memo(this, "MemoHistoricoMensagens");
    historyText->setReadOnly(true);
    historyText->setPlainText(QStringLiteral("Histórico:"));
    // No caption stands by the history: its first line says what it is.
    historyText->setAccessibleName(tr("Histórico:"));

    auto* sendColumn = new QVBoxLayout;
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(groupOf(this, tr("Sua Identificação:"), identificationEdit));
    boxes->addWidget(groupOf(this, tr("Destino:"), destinationEdit));
    sendColumn->addLayout(boxes);
    sendColumn->addWidget(groupOf(this, tr("Envie um texto para o cliente"), messageText), 2);
    sendColumn->addWidget(attachGroup);
    sendColumn->addWidget(commandGroup);
    sendColumn->addWidget(historyText, 1);
    return sendColumn;
}

// Defined here, not in the header, because there MessageDispatch is only declared and unique_ptr
// needs the complete type to delete it.
MessagesPage::~MessagesPage() = default;

void MessagesPage::loadClients()
{
    // An empty command skips the marking, so the list is only read.
    loadRecipients({});
}

void MessagesPage::markAll(int mark)
{
    loadRecipients(RecipientQueries::markAll(mark));
}

void MessagesPage::loadRecipients(const QString& command)
{
    // The command (a marking) and the list run on the reader's session; the
    // rows shown stay until the new ones are in.
    CentralData* data = m_services->data();
    // The first function does the database work with the connection it is given and touches no
    // widget; the second receives the outcome and updates the page. The command is captured by
    // value because the work can outlast this call.
    const SessionWorker::RequestId request = data->readerSession->run(
        this, SessionWorker::Renew::Reconnect,
        [command](Connection& connection, std::atomic<qint64>& rows) {
            st_mysql* handle = static_cast<st_mysql*>(connection.nativeHandle());
            // The marking goes first on the same connection, so the list read after it already
            // shows the new marks.
            if (!command.isEmpty())
                ResultReader::execute(handle, command);
            // std::any holds only copyable values. The shared pointer meets that and lets the rows
            // be moved out later instead of copied.
            return std::any(std::make_shared<ResultSet>(ResultReader::read(handle, RecipientQueries::kList, &rows)));
        },
        [this](const SessionWorker::Outcome& outcome) {
            Dataset* list = m_services->data()->recipientsQuery;
            // When the wait bar reports no usable result, nothing is adopted and the earlier rows
            // stay on show.
            if (!m_wait->finish(outcome, list))
                return;
            ErrorRecovery::guard(recipients, [&] {
                // The query gets the very statement the rows were read with, so its SQL and its
                // rows agree.
                list->setSql(RecipientQueries::kList);
                // The cast yields a pointer to the shared pointer, hence the two dereferences. The
                // outcome is const, but the result set behind the pointer is not, so it can be
                // moved from; the outcome's rows must not be read after this.
                list->adoptResult(std::move(**std::any_cast<std::shared_ptr<ResultSet>>(&outcome.value)));
            });
        });
    // The wait bar needs the request's id, which exists only once run() has returned.
    m_wait->started(request);
}

bool MessagesPage::isLoading() const
{
    return m_wait->isWaiting();
}

void MessagesPage::markAllRecipients()
{
    markAll(1);
}

void MessagesPage::unmarkAllRecipients()
{
    markAll(0);
}

void MessagesPage::findClient()
{
    Dataset* list = m_services->data()->recipientsQuery;
    // Typing before the first load finds the query closed, and the search does nothing.
    if (!list->isOpen())
        return;
    list->locate(QStringLiteral("nomefantasia"), clientSearchEdit->text());
}

void MessagesPage::recipientScrolled()
{
    Dataset* list = m_services->data()->recipientsQuery;
    // With no current row the destination keeps what it holds, rather than being cleared.
    if (!list->isOpen() || list->eof())
        return;
    // This replaces a destination typed by hand as soon as the current row changes.
    destinationEdit->setText(list->text(QStringLiteral("cnpj")));
}

void MessagesPage::chooseAttachment()
{
    QString path = attachmentEdit->text();
    // The dialog changes the path in place; when it returns false the box is left as it was.
    if (Dialogs::openFileName(path))
        attachmentEdit->setText(path);
}

void MessagesPage::sendMessage()
{
    MessageDispatch::Message message;
    message.cnpj = destinationEdit->text();
    message.text = messageText->toPlainText();
    message.attachmentPath = attachmentEdit->text();
    message.origin = identificationEdit->text();
    // A message goes to one client and says something: nothing is stored otherwise.
    if (message.cnpj.trimmed().isEmpty()) {
        Dialogs::message(tr("Escolha o cliente que recebe a mensagem (Destino): nada foi enviado."));
        return;
    }
    // Trimming serves only the tests; the message keeps its blanks. A text of two spaces without
    // an attachment stops here, while an empty text with a path goes on to be sent.
    if (message.text.trimmed().isEmpty() && message.attachmentPath.trimmed().isEmpty()) {
        Dialogs::message(tr("A mensagem está vazia e não tem anexo: nada foi enviado."));
        return;
    }
    // One send at a time: the button comes back when the row is in, or not.
    sendButton->setEnabled(false);
    // The text is copied into the success callback, so the history shows what was sent even if the
    // box is edited meanwhile. The boxes are not cleared afterwards, so the same message can go to
    // another client by changing the destination.
    m_dispatch->send(
        this, message,
        [this, text = message.text](const MessageDispatch::Stored& stored) {
            sendButton->setEnabled(true);
            ErrorRecovery::succeeded(this);
            for (const QString& line : MessageDispatch::historyLines(stored, text))
                historyText->appendPlainText(line);
            messageText->setFocus();
        },
        [this](const QString& error, int code) {
            sendButton->setEnabled(true);
            ErrorRecovery::instance()->report(sendButton, error, code);
        });
}
