#pragma once

#include "MessageList.h"

#include <QWidget>

class DbGrid;
class WaitBar;
class PageServices;
class QPushButton;

// The first page: the shared result grid and the connection buttons.
class FirstPage : public QWidget {
    Q_OBJECT
public:
    explicit FirstPage(PageServices* services, QWidget* parent = nullptr);

    DbGrid* DBGrid1 = nullptr;
    QPushButton* BitBtn6 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* BitBtn7 = nullptr;
    QWidget* PanelBrisalto = nullptr;

public slots:
    // "Mostrar Mensagens": every stored message in the shared grid.
    void BitBtn6Click();
    // "Aumentar Timeuot": sends the idle time-out statement once more.
    void Button2Click();
    // "Testar Conexão": reconnects and says so, and whether the connection is
    // encrypted (its TLS protocol and cipher).
    void BitBtn7Click();

public:
    // Whether the messages (or their sizes) are still being read.
    bool isLoading() const;

private:
    void readSizes(const MessageList::Plan& plan);

    PageServices* m_services;
    WaitBar* m_wait = nullptr;
};
