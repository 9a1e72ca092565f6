#pragma once

#include <QDate>
#include <QVariant>
#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

// The top of the board's info column: one client's contact data and its
// delivery record, each line coloured by whether it is in order. It holds its
// own copy of that client's row, as the board read it, so every line names the
// same client whatever the board or the selection do meanwhile; its buttons
// act on that client.
class DetailView : public QWidget {
    Q_OBJECT
public:
    static inline const QColor kWhite = QColor(0xFF, 0xFF, 0xFF);
    // A line that is late: white text on this red (the board's own red).
    static inline const QColor kRed = QColor(0xC0, 0x00, 0x00);
    static inline const QColor kPanelBackground = QColor(0x02, 0x4A, 0x66);

    // The row's values by column name, in lower case.
    using Row = QVariantHash;
    struct Dates {
        QDate movementReference;
        QDate balanceReference;
        QDate today;
    };

    explicit DetailView(QWidget* parent = nullptr);

    // Shows this client's row in every line.
    void fill(const Row& row, const Dates& dates);
    // A refresh read the board again: the same client's new row, or nothing
    // when it is no longer on the board (the panel is cleared and says so).
    // What the person is typing into a contact box or the message stays.
    void renew(const std::optional<Row>& row, const Dates& dates);

    // The client in the panel; empty before the first double click and after it is gone.
    QString cnpj() const { return m_cnpj; }
    QString nomeFantasia() const { return text(QStringLiteral("nomefantasia")); }
    bool hasClient() const { return !m_cnpj.isEmpty(); }

    QPlainTextEdit* clientMessage = nullptr;
    // The contact boxes; their "Gravar" buttons ask for the save with the signals below.
    QLineEdit* accountantEmailEdit() const { return m_accountantEmailEdit; }
    QLineEdit* phoneEdit() const { return m_phoneEdit; }
    // The width the delivery lines need in the panel's font, each on one line.
    int neededWidth() const;

protected:
    void changeEvent(QEvent* event) override;

signals:
    // "Gravar" beside the accountant's e-mail.
    void saveEmailRequested();
    // "Gravar" beside the phone.
    void savePhoneRequested();
    // "Criar Ticket de Atendimento", with the text in clientMessage.
    void createTicketRequested();
    // The contact boxes hold this client's values as read (empty cnpj: no client).
    void contactShown(const QString& cnpj, const QVariant& email, const QVariant& phone);

private:
    // The lines from the top: whose data it is, the delivery record, the
    // contact boxes, the client's message with the ticket button.
    void addClientLines(QVBoxLayout* lines);
    void addDeliveryPanels(QVBoxLayout* lines);
    void addContactBoxes(QVBoxLayout* lines);
    void addTicketRequest(QVBoxLayout* lines);
    // A line of text, wrapped when longer than the column.
    QLabel* textLine(QVBoxLayout* lines, const char* name, const QString& caption);
    // A contact box with its caption and its "Gravar" button.
    void addContact(QVBoxLayout* lines, const char* captionName, const QString& caption, const char* editName,
                    const char* buttonName, QLineEdit** edit, QPushButton** button);
    QLabel* statusPanel(const char* name, const QString& caption);
    void fitMessageBox();
    void setDelivery(QLabel* panel, bool exempt, const QString& exemptText, const QString& label, const QVariant& date,
                     const QDate& reference);
    QVariant value(const QString& column) const { return m_row.value(column); }
    QString text(const QString& column) const;
    // Every line from m_row; the boxes only where `boxes` says.
    void showLines(const Dates& dates);
    void clearLines(const QString& goneClient);
    void setHeading(const QString& name, const QString& cnpj);
    // A contact box: filled with the new value unless the person typed
    // something else into it; base is the value the box stands on.
    void refillBox(QLineEdit* box, QVariant& base, QString& shown, const QVariant& now);

    QString m_cnpj;
    Row m_row;
    // What the contact boxes and the message were filled with, and how they showed it.
    QVariant m_emailBase;
    QVariant m_phoneBase;
    QString m_emailShown;
    QString m_phoneShown;
    QString m_messageShown;
    QLabel* m_heading;
    QLabel* m_companyNameLine;
    QLabel* m_fantasyNameLine;
    QLabel* m_phoneLine;
    QLabel* m_cityLine;
    QLabel* m_lastSpedPanel;
    QLabel* m_lastNfeXmlPanel;
    QLabel* m_lastNfceXmlPanel;
    QLabel* m_lastNfeReportPanel;
    QLabel* m_lastNfceReportPanel;
    QLabel* m_lastBalancePanel;
    QLabel* m_lastAccessPanel;
    QLabel* m_lastBackupPanel;
    QLabel* m_dataPanel;
    QLineEdit* m_accountantEmailEdit;
    QLineEdit* m_phoneEdit;
    QPushButton* m_saveEmailButton;
    QPushButton* m_savePhoneButton;
    QPushButton* m_createTicketButton;
};
