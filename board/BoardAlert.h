#pragma once

#include "BoardCounters.h"

#include <QObject>
#include <memory>

class AudioLibrary;
class Dataset;
class LegendStrip;
class QCheckBox;
class QLabel;
class QTimer;
class QWidget;
class SoundPlayer;

// The alert of clients that need attention: every five seconds
// ("Timerval") the legend shows the last refresh's counts, and while newly
// waiting clients are not acknowledged the sound plays (when "Som" is
// ticked). A click on the board or "Parar Som" acknowledges them. A tick that
// falls while a dialog is open runs once it has closed.
class BoardAlert : public QObject {
    Q_OBJECT
public:
    // The sound's hidden status line ("Status SND") is made on `page`.
    BoardAlert(AudioLibrary* audio, QCheckBox* soundBox, LegendStrip* legend, Dataset* clients, QWidget* page);
    ~BoardAlert() override;

    QTimer* timer() const { return m_timer; }
    SoundPlayer* sound() const { return m_sound.get(); }
    QLabel* statusLabel() const { return m_status; }
    // The counts of the last refresh; the page sets them.
    BoardCounters& counters() { return m_counters; }
    const BoardCounters& counters() const { return m_counters; }

    void showCountsAndAlert();
    void acknowledge();

private:
    LegendStrip* m_legend;
    Dataset* m_clients;
    QTimer* m_timer;
    QLabel* m_status;
    std::unique_ptr<SoundPlayer> m_sound;
    BoardCounters m_counters;
};
