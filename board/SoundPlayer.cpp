#include "SoundPlayer.h"

#include "AudioLibrary.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <cstdlib>

SoundPlayer::SoundPlayer(AudioLibrary* audio, QCheckBox* soundBox, QLabel* statusLine)
    : m_audio(audio)
    , m_soundBox(soundBox)
    , m_statusLine(statusLine)
    , m_terminate([] { std::exit(0); })
{
}

void SoundPlayer::reportError(const QString& message)
{
    m_statusLine->setText(message + QStringLiteral("\n(Error code: ") + QString::number(m_audio->errorGetCode()) +
                          QLatin1Char(')'));
}

void SoundPlayer::play()
{
    if (!m_soundBox->isChecked())
        return;
    // A layer that could not even load has no version to check: it only
    // reports, and the next alert tries again.
    if (!m_audio->isLoaded()) {
        reportError(QStringLiteral("Error initializing audio."));
        return;
    }
    if ((m_audio->version() >> 16) != 0x0204) {
        reportError(QStringLiteral("An incorrect version of BASS.DLL was loaded."));
        m_terminate();
        return;
    }
    m_statusLine->setText(QStringLiteral("Using BASS library version: 2.4"));
    // An error stays in the status line: "Playing" is written only when the sound
    // really started. An output already opened by an earlier alert is no error.
    bool failed = false;
    if (!m_audio->init(-1, 44100)) {
        reportError(QStringLiteral("Error initializing audio."));
        failed = m_audio->errorGetCode() != AudioLibrary::ErrorAlready;
    }
    // The alert repeats every few seconds for as long as nobody reacts: each stream lets go of its decoded sound
    // when its playback ends, and one that could not start is let go of at once.
    const quint32 stream = m_audio->streamCreateFile(kFileName, AudioLibrary::StreamAutoFree);
    if (stream == 0) {
        reportError(QStringLiteral("Error creating stream."));
        failed = true;
    } else if (!m_audio->channelPlay(stream, false)) {
        reportError(QStringLiteral("Error playing stream."));
        m_audio->streamFree(stream);
        failed = true;
    }
    if (!failed)
        m_statusLine->setText(QStringLiteral("Playing: ") + kFileName);
}
