#pragma once

#include <QWidget>

class DbGrid;
class QAction;
class PageServices;
class QComboBox;
class QPushButton;

// The page "Tikets de Atendimento": the ticket list and the editor.
class TicketsPage : public QWidget {
    Q_OBJECT
public:
    explicit TicketsPage(PageServices* services, QWidget* parent = nullptr);

    static const QStringList& editorStatusCaptions();

    DbGrid* DBGrid4 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QPushButton* BtnAtualizar1 = nullptr;
    QPushButton* BitBtn9 = nullptr;
    QPushButton* BitBtn10 = nullptr;
    // F8, F9 and F10 from any page, and the three buttons.
    QAction* refreshAction = nullptr;
    QAction* saveAction = nullptr;
    QAction* closeAction = nullptr;

public slots:
    // "Atualizar [F8]", "Gravar Ticket [F9]", "Finalizar Atendimento [F10]";
    // the function keys reach them from any page.
    void BtnAtualizar1Click();
    void BitBtn9Click();
    void BitBtn10Click();
    // The editor's status list follows the current ticket while the page shows.
    void ZQuery1AfterScroll();

private:
    PageServices* m_services;
};
