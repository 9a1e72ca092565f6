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

    DbGrid* queryGrid = nullptr;
    QPushButton* showMessagesButton = nullptr;
    QPushButton* raiseTimeoutButton = nullptr;
    QPushButton* testConnectionButton = nullptr;
    QWidget* boxTemplate = nullptr;

public slots:
    // "Mostrar Mensagens": every stored message in the shared grid.
    void showMessages();
    // "Aumentar Timeuot": sends the idle time-out statement once more.
    void raiseTimeout();
    // "Testar Conexão": reconnects and says so, and whether the connection is
    // encrypted (its TLS protocol and cipher).
    void testConnection();

public:
    // Whether the messages (or their sizes) are still being read.
    bool isLoading() const;

private:
    void readSizes(const MessageList::Plan& plan);

    PageServices* m_services;
    WaitBar* m_wait = nullptr;
};
