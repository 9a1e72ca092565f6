#pragma once

#include <QWidget>

class CentralData;
class DbGrid;
class QComboBox;
class QPushButton;

// The page "Tikets de Atendimento": the ticket list and the editor's status list.
class TicketsPage : public QWidget {
    Q_OBJECT
public:
    explicit TicketsPage(CentralData* data, QWidget* parent = nullptr);

    static const QStringList& editorStatusCaptions();

    DbGrid* DBGrid4 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QPushButton* BtnAtualizar1 = nullptr;
    QPushButton* BitBtn9 = nullptr;
    QPushButton* BitBtn10 = nullptr;
};
