#pragma once

#include "AccessGate.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

class AppConfig;
class CentralData;
class CommandPath;
class ReferenceDates;
class SelectedClient;

// What the pages share, made once by the main window: the connection and its
// shared queries (behind the access gate), the selected client, the command
// path, the reference dates and the board's refresh timer. The error recovery
// and the dialogs seam are program-wide and reached directly.
class PageServices : public QObject {
    Q_OBJECT
public:
    explicit PageServices(const AppConfig& config, QObject* parent = nullptr);
    ~PageServices() override;

    CentralData* data() const { return m_data; }
    AccessGate& gate() { return m_gate; }
    SelectedClient* selectedClient() const { return m_selected; }
    CommandPath* commands() const { return m_commands; }
    ReferenceDates* referenceDates() const { return m_dates; }

    // The automatic board refresh; the error recovery switches it back on.
    QTimer* refreshTimer() const { return m_refreshTimer; }
    void setRefreshTimer(QTimer* timer) { m_refreshTimer = timer; }

private:
    CentralData* m_data;
    AccessGate m_gate;
    SelectedClient* m_selected;
    CommandPath* m_commands;
    ReferenceDates* m_dates;
    QPointer<QTimer> m_refreshTimer;
};
