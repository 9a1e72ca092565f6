#pragma once

#include <QHash>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <functional>

class Connection;
class PageServices;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;

// The record actions offered by the board's context menu: they write their
// statements through the command path. Each acts on the client the menu was
// opened for, named in the menu's first line, whatever is selected, refreshed
// or turned on the board while the menu or one of its prompts is open. The
// info column's "Gravar" buttons act on the client the column shows.
class ClientActions : public QObject {
    Q_OBJECT
public:
    // Fills the menu with its heading and its twenty entries.
    ClientActions(PageServices* services, QMenu* menu, QObject* parent = nullptr);

    QMenu* menu() const { return m_menu; }
    // The entry whose handler is named so (the menu item's object name).
    QAction* item(const QString& objectName) const;

    // The client the menu acts on. The menu takes the selected client when it
    // opens (the board selects the box under the click first).
    void setMenuClient(const QString& cnpj, const QString& nomeFantasia);

    // The info column's two contact boxes, read by the two "Gravar" buttons.
    void setContactBoxes(QLineEdit* accountantEmailEdit, QLineEdit* phoneEdit);
    // What the boxes were filled with, and for which client: "Gravar" writes
    // that client's column only where it still holds this.
    void contactShown(const QString& cnpj, const QVariant& email, const QVariant& phone);

    // The technician's name the delivery entries propose; kept while the program runs.
    QString technician() const { return m_technician; }

public slots:
    void showClientAccesses();
    void showNfes();
    void markNotSpedFiler();
    void markSpedFiler();
    void markNotNfeIssuer();
    void markNfeIssuer();
    void markNotNfceIssuer();
    void markNfceIssuer();
    void markSpedSentManually();
    void markNfeXmlSentManually();
    void markNfceXmlSentManually();
    void markNfeReportSentManually();
    void markNfceReportSentManually();
    void markAllWithoutMovement();
    void markNotBalanceIssuer();
    void markBalanceIssuer();
    void markBalanceSentManually();
    void markBalanceUnloaded();
    void doNothing();
    void removeClient();
    void saveAccountantEmail();
    void saveClientPhone();

private:
    // The menu's first line: whom its entries act on.
    QString headingText() const;
    void addHeading();
    // The twenty entries, in groups.
    void addEntries();
    QAction* addItem(const char* objectName, const QString& caption, void (ClientActions::*handler)());

    // An assignment line, made on the program session's thread (its values
    // quoted for that session).
    using Assignment = std::function<QString(Connection& session)>;
    // Runs one statement per assignment, each with the client's where line,
    // on the program's session, until one matches no row; then says
    // `confirmation`, or that the client is not there any more. The texts
    // are checked against their columns first: all of the action or none.
    void runForClient(const QString& cnpj, const QList<Assignment>& assignments, const QString& confirmation,
                      const QList<QPair<QString, QString>>& texts = {});
    // The menu's client; empty, after saying so, when there is none.
    QString clientInHand();
    // Runs the statement and confirms with the message when the client was there.
    void singleStatement(const QString& assignment, const QString& confirmation = QStringLiteral("PRONTO"));
    void delivery(const QString& prompt, const QStringList& columns, const QString& confirmation);
    void balanceSheet(const QString& column);
    // "Gravar" of one contact column with the text of its box.
    void saveContact(const QString& column, const QString& text);
    // What "Gravar" learnt: the column as stored now for the client.
    void contactStored(const QString& cnpj, const QString& column, const QVariant& value);

    PageServices* m_services;
    QMenu* m_menu;
    QLabel* m_heading = nullptr;
    QString m_menuCnpj;
    QString m_menuName;
    QPointer<QLineEdit> m_email;
    QPointer<QLineEdit> m_phone;
    QString m_technician;
    // The info column's client and its contact values as the column showed them.
    QString m_shownClient;
    QHash<QString, QVariant> m_shown;
};
