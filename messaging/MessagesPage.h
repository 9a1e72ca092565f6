#pragma once

#include <QWidget>

class DbGrid;
class PageServices;

// The page "Envio de Mensagens para os Clientes": the recipient list.
class MessagesPage : public QWidget {
    Q_OBJECT
public:
    explicit MessagesPage(PageServices* services, QWidget* parent = nullptr);

    DbGrid* recipients = nullptr;

private:
    PageServices* m_services;
};
