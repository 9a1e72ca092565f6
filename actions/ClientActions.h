#pragma once

#include <QHash>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <functional>

class PageServices;
class QAction;
class QLineEdit;
class QMenu;

// The record actions on the selected client, offered by the board's context
// menu: they write their statements through the command path.
class ClientActions : public QObject {
    Q_OBJECT
public:
    // Fills the menu with its twenty entries.
    ClientActions(PageServices* services, QMenu* menu, QObject* parent = nullptr);

    QMenu* menu() const { return m_menu; }
    // The entry whose handler is named so (the menu item's object name).
    QAction* item(const QString& objectName) const;

    // The info column's two contact boxes, read by the two "Gravar" buttons.
    void setContactBoxes(QLineEdit* editemailcontador, QLineEdit* EditTelefone);
    // What the boxes were filled with, and for which client: "Gravar" writes
    // that client's column only where it still holds this.
    void contactShown(const QString& cnpj, const QVariant& email, const QVariant& phone);

    // The technician's name the delivery entries propose; kept while the program runs.
    QString technician() const { return m_technician; }

public slots:
    void MostrarAcessos1Click();
    void MostrarNFEs1Click();
    void MarcarclientecomoNOEMITENTEDESPED1Click();
    void MarcarclientecomoEMITENDEDESPED1Click();
    void MarcarclientecomoNOEMISSORDENFE1Click();
    void MarcarclientecomoEMISSORDENFE1Click();
    void MarcarclientecomoNOEMISSORDENFCE1Click();
    void MarcarclientecomoEMISSORDENFCE1Click();
    void MarcarclientecomoENVIADOSPEDMANUALMENTE1Click();
    void MarcarclientecomoENVIADOXMLNFEMANUALMENTE1Click();
    void MarcarclientecomoENVIADOXMLNFCEMANUALMENTE1Click();
    void MarcarclientecomoENVIADOGERENCIALNFEMANUALMENTE1Click();
    void MarcarclientecomoENVIADOGERENCIALNFCEMANUALMENTE1Click();
    void N14MarcartudocomosemmovimentoNFENFCESPEDGerenciais1Click();
    void N14MarcarclientecomoNOEMISSORDEBALANOFISCAL1Click();
    void N15MarcarclientecomoEMISSORDEBALANOFISCAL1Click();
    void N14MarcarclientecomoENVIADOBALANOMANUALMENTE1Click();
    void N18Marcarclientecomo1Click();
    void N19Marcarclientecomo1Click();
    void MenuItem3Click();
    void BtnGravarEmailContadorClick();
    void BtnGravarTelefoneClienteClick();

signals:
    // "1 - Mostrar Acessos": the access-log window lists and shows itself.
    void showAccessesRequested();

private:
    QAction* addItem(const char* objectName, const QString& caption, void (ClientActions::*handler)());

    // The selected client's where line; throws when no client is selected.
    QString whereLine();
    // Replaces the statement box with the lines and the where line and runs
    // them; returns whether the statement matched the client's row. A client
    // that is not there any more is reported to the user.
    bool runForClient(const QString& assignment);
    bool runForClient(const std::function<QString()>& assignment);
    // Runs the statement and confirms with the message when the client was there.
    void singleStatement(const QString& assignment, const QString& confirmation = QStringLiteral("PRONTO"));
    void singleStatement(const std::function<QString()>& assignment,
                         const QString& confirmation = QStringLiteral("PRONTO"));
    void delivery(const QString& prompt, const QStringList& columns, const QString& confirmation);
    void balanceSheet(const QString& column);
    // For the program's session as it is now: call it while building lines.
    QString quote(const QString& text);
    // "Gravar" of one contact column with the text of its box.
    void saveContact(const QString& column, const QString& text);
    // Shows why a value does not fit its column of `clientes`; false then.
    bool fits(const QList<QPair<QString, QString>>& columnsAndTexts);

    PageServices* m_services;
    QMenu* m_menu;
    QPointer<QLineEdit> m_email;
    QPointer<QLineEdit> m_phone;
    QString m_technician;
    // The contact values as the detail view showed them.
    QString m_shownClient;
    QHash<QString, QVariant> m_shown;
};
