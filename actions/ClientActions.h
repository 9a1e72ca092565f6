#pragma once

#include <QObject>

class PageServices;
class QMenu;

// The record actions on the selected client, offered by the board's context
// menu: they write their statements through the command path.
class ClientActions : public QObject {
    Q_OBJECT
public:
    ClientActions(PageServices* services, QMenu* menu, QObject* parent = nullptr);

    QMenu* menu() const { return m_menu; }

private:
    PageServices* m_services;
    QMenu* m_menu;
};
