#pragma once

#include "CheckedFieldBinding.h"
#include "TicketStore.h"

#include <QWidget>

class CentralData;
class Dataset;
class DbGrid;
class ErrorLine;
class QAction;
class PageServices;
class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TicketListColumns;
class WaitBar;

// The page "Tikets de Atendimento": the ticket list with its filter, and the
// editor of the ticket that is current in the list.
class TicketsPage : public QWidget {
    Q_OBJECT
public:
    explicit TicketsPage(PageServices* services, QWidget* parent = nullptr);

    static const QStringList& editorStatusCaptions();

    // The filter.
    QGroupBox* filterGroup = nullptr;
    QGroupBox* statusFilterGroup = nullptr;
    QButtonGroup* statusButtons = nullptr;
    QLineEdit* cnpjFilterEdit = nullptr;
    QPushButton* listButton = nullptr;
    // The list.
    DbGrid* ticketGrid = nullptr;
    // What went wrong on this page, above the editor.
    ErrorLine* errorLine = nullptr;
    TicketListColumns* listColumns = nullptr;
    // The editor.
    QLineEdit* companyEdit = nullptr;
    QLineEdit* cnpjEdit = nullptr;
    QLineEdit* requestDateEdit = nullptr;
    QLineEdit* requestTimeEdit = nullptr;
    QLineEdit* requesterEdit = nullptr;
    QLineEdit* phoneEdit = nullptr;
    QLineEdit* emailEdit = nullptr;
    QPlainTextEdit* problemText = nullptr;
    QLineEdit* attendantEdit = nullptr;
    QLabel* attendantLegend = nullptr;
    QPlainTextEdit* opinionText = nullptr;
    QLineEdit* closingDateEdit = nullptr;
    QLineEdit* closingTimeEdit = nullptr;
    QLineEdit* ratingEdit = nullptr;
    QLineEdit* statusEdit = nullptr; // the status, never shown
    QComboBox* statusCombo = nullptr;
    QPushButton* saveTicketButton = nullptr;
    QPushButton* closeTicketButton = nullptr;
    // F8, F9 and F10 from any page, and the three buttons.
    QAction* refreshAction = nullptr;
    QAction* saveAction = nullptr;
    QAction* closeAction = nullptr;

    // The filter's radio position (0 to 8).
    int filterPosition() const;
    void setFilterPosition(int position);

    // Whether the list is being read.
    bool isLoading() const;
    WaitBar* waitBar() const { return m_wait; }

    // Whether the agent has typed into the editor something not yet stored.
    bool hasUnsavedChanges() const;

public slots:
    // "Atualizar [F8]", "Gravar Ticket [F9]", "Finalizar Atendimento [F10]";
    // the function keys reach them from any page.
    void listTickets();
    void saveTicket();
    void closeTicket();
    // The editor's status list follows the current ticket while the page shows.
    void ticketScrolled();

private:
    // The page is built in steps, in the order its widgets are made: the
    // filter, the list, the editor (its fields, the status, its buttons), the
    // page's layout around them, then the actions and the list's signals.
    void buildFilter();
    QGroupBox* buildList(Dataset* tickets);
    QGroupBox* buildEditor(Dataset* tickets);
    void addTicketFields(QWidget* editor);
    void addStatusChoice(QWidget* editor, Dataset* tickets);
    void addEditorButtons(QWidget* editor);
    void layOutPage(QGroupBox* list, QGroupBox* editor, Dataset* tickets);
    void connectActions(CentralData* data, Dataset* tickets);

    // Where a field goes in the editor's grid: its row, its column (the
    // caption goes in the one to its left) and how many columns it spans.
    struct Cell {
        int row;
        int column;
        int span;
    };
    QLineEdit* field(QWidget* editor, Cell cell, const char* name, const QString& caption, const QString& column,
                     CheckedFieldBinding::Kind kind, int maxLength);
    QPlainTextEdit* memo(QWidget* editor, int row, const char* name, const QString& column, const QString& caption,
                         int maxLength);
    // Says so and ends the action when the list holds no current ticket.
    void requireCurrentTicket() const;
    // Reads the list again with the filter as it is.
    void readList();

    PageServices* m_services;
    WaitBar* m_wait = nullptr;
    // What was typed into the editor, and its store.
    TicketStore m_store;
};
