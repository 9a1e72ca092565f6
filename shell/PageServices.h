#pragma once

#include "AccessGate.h"

#include <QObject>

class AppConfig;
class AudioLibrary;
class CentralData;
class CommandPath;
class ReferenceDates;
class SelectedClient;
class QWidget;

// What the pages share, made once by the main window: the connection and its
// shared queries (behind the access gate), the selected client, the command
// path, the reference dates and the audio layer.
// Pages reach one another only through its signals. The error recovery and
// the dialogs seam are program-wide and reached directly.
class PageServices : public QObject {
    Q_OBJECT
public:
    explicit PageServices(const AppConfig& config, AudioLibrary* audio = nullptr, QObject* parent = nullptr);
    ~PageServices() override;

    CentralData* data() const { return m_data; }
    AccessGate& gate() { return m_gate; }
    SelectedClient* selectedClient() const { return m_selected; }
    CommandPath* commands() const { return m_commands; }
    ReferenceDates* referenceDates() const { return m_dates; }
    // The alert's audio layer; none where the program runs without sound.
    AudioLibrary* audio() const { return m_audio; }
    // How long a TV stays on each page of a wide board.
    int pageSeconds() const { return m_pageSeconds; }
    // Said at start when other accounts can read the settings file, which
    // holds the database password; empty when they cannot.
    QString exposureWarning() const { return m_exposureWarning; }

signals:
    // A page asks to be brought to the front.
    void pageRequested(QWidget* page);
    // The access log lists this client's accesses (all of them for an empty
    // cnpj) and shows itself; what goes wrong is said where `origin` belongs.
    void accessLogRequested(QObject* origin, const QString& cnpj);
    // A new ticket for the client, its message `problema`; what goes wrong
    // is said where `origin` belongs.
    void ticketRequested(QObject* origin, const QString& cnpj, const QString& nomeEmpresa, const QString& problema);

private:
    CentralData* m_data;
    AccessGate m_gate;
    SelectedClient* m_selected;
    CommandPath* m_commands;
    ReferenceDates* m_dates;
    AudioLibrary* m_audio;
    int m_pageSeconds;
    QString m_exposureWarning;
};
