#pragma once

#include <QString>
#include <functional>

class AudioLibrary;
class QCheckBox;
class QLabel;

// Plays the alert sound once per call when "Som" is ticked. Progress and
// failures go to the hidden sound status line only.
class SoundPlayer {
public:
    static inline const QString kFileName = QStringLiteral("som.mp3");

    SoundPlayer(AudioLibrary* audio, QCheckBox* soundBox, QLabel* statusLine);

    void play();
    // The message, a line break and the audio layer's last error code.
    void reportError(const QString& message);

    // Ends the program when the wrong audio library version is loaded.
    void setTerminate(std::function<void()> terminate) { m_terminate = std::move(terminate); }

private:
    AudioLibrary* m_audio;
    QCheckBox* m_soundBox;
    QLabel* m_statusLine;
    std::function<void()> m_terminate;
};
