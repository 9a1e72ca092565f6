#pragma once

#include <QDate>
#include <QDialog>
#include <functional>

class Dataset;
class DbGrid;
class PageServices;
class QDateEdit;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class WaitBar;
class QRadioButton;

// The access-log window "Visualizando Acessos ao Sistema": the accesses the
// client installations recorded, with their client's data, for the selected
// client or for all, within a range of dates. Created once at start-up and
// shown modally from the activity-monitor page and the board's context menu.
class AccessLogPage : public QDialog {
    Q_OBJECT
public:
    static inline const QString kCaption = QStringLiteral("Visualizando Acessos ao Sistema");

    // today: the date the range ends at (the day the program started).
    AccessLogPage(PageServices* services, const QDate& today, QWidget* parent = nullptr);

    // Sets the two dates of the range; runs once, when the window is made.
    void setUp(const QDate& today);

    // Whether the listing is being read.
    bool isLoading() const;

    Dataset* query() const { return m_query; }

    QWidget* clientChoice = nullptr; // the group "Cliente"
    QRadioButton* oneClientChoice = nullptr;
    QRadioButton* allClientsChoice = nullptr;
    QLabel* minimumVersionLabel = nullptr;
    QLineEdit* minimumVersionEdit = nullptr;
    QDateEdit* fromDateEdit = nullptr;
    QLabel* untilLabel = nullptr;
    QDateEdit* untilDateEdit = nullptr;
    QPushButton* listButton = nullptr;
    DbGrid* accessGrid = nullptr;

public slots:
    // "Listar": the gate, the connection closed and opened again, the listing.
    void listAccesses();
    // Shows the window with its last listing ("Abrir tela de acessos").
    void showAccesses();
    // Lists with the current choices for this client, then shows the window
    // ("1 - Mostrar Acessos" of the board's menu).
    void showClientAccesses(const QString& cnpj);

private:
    // Another page asks for the window: a client's accesses, or all of them
    // for an empty cnpj; what goes wrong is said where `origin` belongs.
    void showRequested(QObject* origin, const QString& cnpj);
    // The window from the top: the choices (the client, the minimum version,
    // the range of dates and "Listar"), then the listing.
    QGridLayout* buildChoices();
    QGroupBox* buildClientChoice();
    void buildGrid();

    PageServices* m_services;
    // Reads the listing for the client; `then` runs once its rows are shown.
    void list(const QString& cnpj, const std::function<void()>& then);

    WaitBar* m_wait = nullptr;
    Dataset* m_query;
};
