#pragma once

#include <QWidget>
#include <memory>

class Dataset;
class DbGrid;
class MessageDispatch;
class PageServices;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class WaitBar;

// The page "Envio de Mensagens para os Clientes": the list of every client,
// marked all at once and searched by trade name, whose current row fills the
// destination; below, the message with its optional attached file, the send
// button and the history of this run.
class MessagesPage : public QWidget {
    Q_OBJECT
public:
    static inline const QString kIdentification = QStringLiteral("31.742.865/0001-09");

    explicit MessagesPage(PageServices* services, QWidget* parent = nullptr);
    ~MessagesPage() override;

    MessageDispatch& dispatch() { return *m_dispatch; }

    DbGrid* recipients = nullptr; // DBGrid5
    QPushButton* loadClientsButton = nullptr;
    QPushButton* markAllButton = nullptr;
    QPushButton* unmarkAllButton = nullptr;
    QLineEdit* clientSearchEdit = nullptr;
    QLineEdit* destinationEdit = nullptr;
    QLineEdit* identificationEdit = nullptr;
    QPlainTextEdit* messageText = nullptr;
    QLineEdit* attachmentEdit = nullptr;
    QPushButton* chooseAttachmentButton = nullptr;
    QPushButton* sendButton = nullptr;
    QPushButton* refreshMessagesButton = nullptr;
    QPushButton* stopServerButton = nullptr;
    QPlainTextEdit* historyText = nullptr;

public slots:
    // "Carregar Lista de Clientes": reconnects and loads every client.
    void loadClients();
    // "Marcar Todos" / "Desmarcar Todos": every client's mark, then the list again.
    void markAllRecipients();
    void unmarkAllRecipients();
    // The search: the first client whose trade name is exactly the text.
    void findClient();
    // The destination follows the list's current row.
    void recipientScrolled();
    // "Procurar": the file to attach.
    void chooseAttachment();
    // "Enviar Mensagem": stores the message and notes it in the history.
    void sendMessage();

public:
    // Whether the list is being read.
    bool isLoading() const;

private:
    // The page is built in two columns: the list of every client with its
    // buttons and search, and the message with its attachment, the commands
    // and the history.
    QGroupBox* buildRecipientList(Dataset* list);
    QVBoxLayout* buildSendColumn();
    void markAll(int mark);
    // Runs the command, when there is one, then reads the list again.
    void loadRecipients(const QString& command);

    PageServices* m_services;
    WaitBar* m_wait = nullptr;
    std::unique_ptr<MessageDispatch> m_dispatch;
};
