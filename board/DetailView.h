#pragma once

#include <QDate>
#include <QWidget>

class Dataset;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The top of the board's info column: the selected client's contact data and
// its delivery record, each line coloured by whether it is in order.
class DetailView : public QWidget {
    Q_OBJECT
public:
    static inline const QColor kWhite = QColor(0xFF, 0xFF, 0xFF);
    static inline const QColor kRed = QColor(0xFF, 0x00, 0x00);
    static inline const QColor kPanelBackground = QColor(0x02, 0x4A, 0x66);

    DetailView(Dataset* clients, QWidget* parent = nullptr);

    // Moves the board's result set to the client and fills every line.
    void fill(const QString& cnpj, const QDate& movementReference, const QDate& balanceReference, const QDate& today);

    QPlainTextEdit* Memo2 = nullptr;
    // The contact boxes; their "Gravar" buttons ask for the save with the signals below.
    QLineEdit* editemailcontador() const { return m_editemailcontador; }
    QLineEdit* EditTelefone() const { return m_EditTelefone; }

signals:
    // "Gravar" beside the accountant's e-mail.
    void saveEmailRequested();
    // "Gravar" beside the phone.
    void savePhoneRequested();
    // "Criar Ticket de Atendimento", with the text in Memo2.
    void createTicketRequested();
    // The contact boxes were filled from this client's row, with these values.
    void contactShown(const QString& cnpj, const QVariant& email, const QVariant& phone);

private:
    QLabel* statusPanel(const char* name, const QString& caption, int top);
    void setDelivery(QLabel* panel, bool exempt, const QString& exemptText, const QString& label, const QVariant& date,
                     const QDate& reference);

    Dataset* m_clients;
    QLabel* m_lbltelefone;
    QLabel* m_lblcidade;
    QLabel* m_panelultimosped;
    QLabel* m_panelultimoXMLNFE;
    QLabel* m_panelultimoXMLNFCE;
    QLabel* m_panelultimogerencialnfe;
    QLabel* m_panelultimogerencialnfce;
    QLabel* m_PanelUltimoBalanco;
    QLabel* m_panelultimoacesso;
    QLabel* m_panelultimoBackup;
    QLabel* m_paneldados;
    QLineEdit* m_editemailcontador;
    QLineEdit* m_EditTelefone;
    QPushButton* m_BtnGravarEmailContador;
    QPushButton* m_BtnGravarTelefoneCliente;
    QPushButton* m_BitBtn13;
};
