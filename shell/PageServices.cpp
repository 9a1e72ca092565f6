#include "PageServices.h"

#include "AppConfig.h"
#include "CentralData.h"
#include "CommandPath.h"
#include "Connection.h"
#include "Dataset.h"
#include "Dialogs.h"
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
    m_data->programConnection->setSettings(config.database());
    // Every opening of the connection, explicit or implicit, passes the gate.
    m_data->programConnection->setBeforeConnect([this] { m_gate.check(); });

    auto editError = [](const DbError&) {
        Dialogs::message(QStringLiteral("Erro editando Registro."));
    };
    m_data->ZQuery1->setEditErrorHandler(editError);
    m_data->zquerytickets->setEditErrorHandler(editError);
}

PageServices::~PageServices() = default;
