#pragma once

#include <QWidget>

class CentralData;
class DbGrid;
class QPushButton;

// The first page: the shared result grid and the connection buttons.
class FirstPage : public QWidget {
    Q_OBJECT
public:
    explicit FirstPage(CentralData* data, QWidget* parent = nullptr);

    DbGrid* DBGrid1 = nullptr;
    QPushButton* BitBtn6 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* BitBtn7 = nullptr;
    QWidget* PanelBrisalto = nullptr;
};
