#include "PageServices.h"

#include "AppConfig.h"
#include "CentralData.h"
#include "CommandPath.h"
#include "Dataset.h"
#include "ErrorLine.h"
#include "ErrorRecovery.h"
#include "ReferenceDates.h"
#include "SelectedClient.h"

PageServices::PageServices(const AppConfig& config, AudioLibrary* audio, QObject* parent)
    : QObject(parent)
    , m_data(new CentralData(this))
    , m_gate(config.accessPassword())
    , m_selected(new SelectedClient(this))
    , m_commands(new CommandPath(m_data, this))
    , m_dates(new ReferenceDates(this))
    , m_audio(audio)
    , m_pageSeconds(config.pageSeconds())
    , m_exposureWarning(config.exposureWarning())
{
    m_data->setSettings(config.database());
    m_data->setReplica(config.replica());
    // Every request of the program's sessions passes the gate first.
    m_data->setGate([this] { m_gate.check(); });

    // An edit that could not be made is said on the line of the page that
    // shows the dataset, ahead of the cause that the recovery gives it: never
    // in a window of its own, which would hold a wall until someone came by.
    for (Dataset* dataset : {m_data->sharedQuery, m_data->ticketsQuery}) {
        dataset->setEditErrorHandler([dataset](const DbError&) {
            if (ErrorLine* line = ErrorLine::of(dataset))
                line->addLead(QStringLiteral("Erro editando Registro."));
        });
    }
    // A store that failed on its session ends where every error ends.
    for (Dataset* dataset : m_data->findChildren<Dataset*>()) {
        connect(dataset, &Dataset::storeFailed, this, [dataset](const QString& message, int code) {
            ErrorRecovery::instance()->report(dataset, message, code);
        });
    }
}

PageServices::~PageServices() = default;
