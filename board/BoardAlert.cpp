/*
 * Repeats the board's alert from a timer: each tick passes the counters and the record count to
 * the legend, then plays the sound for as long as the counters report an alert due. Acknowledging
 * changes just the counters, so the timer keeps running and the counts keep being shown.
 */
#include "BoardAlert.h"

#include "Dataset.h"
#include "Dialogs.h"
#include "ErrorRecovery.h"
#include "LegendStrip.h"
#include "SoundPlayer.h"

#include <QLabel>
#include <QTimer>

BoardAlert::BoardAlert(AudioLibrary* audio, QCheckBox* soundBox, LegendStrip* legend, Dataset* clients, QWidget* page)
    : QObject(page)
    , m_legend(legend)
    , m_clients(clients)
    , m_timer(new QTimer(this))
    , m_status(new QLabel(QStringLiteral("Status SND"), page))
{
    m_status->setObjectName(QStringLiteral("Label34"));
    m_status->hide();
    // Made after the label, which it is given.
    m_sound = std::make_unique<SoundPlayer>(audio, soundBox, m_status);
    m_timer->setObjectName(QStringLiteral("Timerval"));
    m_timer->setInterval(5000);
    ErrorRecovery::connectAction(m_timer, &QTimer::timeout, this, [this] {
        // The action may run after this handler has returned, so it carries a guard of its own.
        Dialogs::whenNoModal(this, QStringLiteral("Timerval"),
                             [this] { ErrorRecovery::guard(m_timer, [this] { showCountsAndAlert(); }); });
    });
    m_timer->start();
}

// Defined here because the unique_ptr needs the complete SoundPlayer type to delete it.
BoardAlert::~BoardAlert() = default;

void BoardAlert::showCountsAndAlert()
{
    // With the dataset closed there is no record count to show, so the tick neither updates the
    // legend nor sounds.
    if (!m_clients->isOpen())
        return;
    m_legend->showCounts(m_counters, m_clients->recordCount());
    if (m_counters.alertDue())
        m_sound->play();
}

void BoardAlert::acknowledge()
{
    m_counters.acknowledge();
}
