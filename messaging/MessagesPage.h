#pragma once

#include <QWidget>

class CentralData;
class DbGrid;

// The page "Envio de Mensagens para os Clientes": the recipient list.
class MessagesPage : public QWidget {
    Q_OBJECT
public:
    explicit MessagesPage(CentralData* data, QWidget* parent = nullptr);

    DbGrid* recipients = nullptr;
};
