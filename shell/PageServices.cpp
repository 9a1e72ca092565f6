#include "PageServices.h"

#include "AppConfig.h"
#include "CentralData.h"
#include "CommandPath.h"
#include "Dataset.h"
#include "Dialogs.h"
#include "ErrorRecovery.h"
#include "ReferenceDates.h"
#include "SelectedClient.h"

PageServices::PageServices(const AppConfig& config, QObject* parent)
    : QObject(parent)
    , m_data(new CentralData(this))
    , m_gate(config.accessPassword())
    , m_selected(new SelectedClient(this))
    , m_commands(new CommandPath(m_data, this))
    , m_dates(new ReferenceDates(this))
{
    m_data->setSettings(config.database());
    // Every request of the program's sessions passes the gate first.
    m_data->setGate([this] { m_gate.check(); });

    // Said over the window, without holding it: stores end on a session's thread.
    auto editError = [](const DbError&) {
        Dialogs::notify(QStringLiteral("Erro editando Registro."));
    };
    m_data->ZQuery1->setEditErrorHandler(editError);
    m_data->zquerytickets->setEditErrorHandler(editError);
    // A store that failed on its session ends where every error ends.
    for (Dataset* dataset : m_data->findChildren<Dataset*>()) {
        connect(dataset, &Dataset::storeFailed, this, [dataset](const QString& message) {
            ErrorRecovery::instance()->ApplicationProperties1Exception(dataset, message);
        });
    }
}

PageServices::~PageServices() = default;
