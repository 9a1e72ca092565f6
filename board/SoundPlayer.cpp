#include "SoundPlayer.h"

#include "AudioLibrary.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <cstdlib>

SoundPlayer::SoundPlayer(AudioLibrary* audio, QCheckBox* checkSom, QLabel* label34)
    : m_audio(audio)
    , m_checkSom(checkSom)
    , m_label34(label34)
    , m_terminate([] { std::exit(0); })
{
}

void SoundPlayer::Error(const QString& message)
{
    m_label34->setText(message + QStringLiteral("\n(Error code: ") + QString::number(m_audio->errorGetCode()) +
                       QLatin1Char(')'));
}

void SoundPlayer::play()
{
    if (!m_checkSom->isChecked())
        return;
    // A layer that could not even load has no version to check: it only
    // reports, and the next alert tries again.
    if (!m_audio->isLoaded()) {
        Error(QStringLiteral("Error initializing audio."));
        return;
    }
    if ((m_audio->version() >> 16) != 0x0204) {
        Error(QStringLiteral("An incorrect version of BASS.DLL was loaded."));
        m_terminate();
        return;
    }
    m_label34->setText(QStringLiteral("Using BASS library version: 2.4"));
    // An error stays in the status line: "Playing" is written only when the sound
    // really started. An output already opened by an earlier alert is no error.
    bool failed = false;
    if (!m_audio->init(-1, 44100)) {
        Error(QStringLiteral("Error initializing audio."));
        failed = m_audio->errorGetCode() != AudioLibrary::ErrorAlready;
    }
    // The alert repeats every few seconds for as long as nobody reacts: each stream lets go of its decoded sound
    // when its playback ends, and one that could not start is let go of at once.
    const quint32 stream = m_audio->streamCreateFile(kFileName, AudioLibrary::StreamAutoFree);
    if (stream == 0) {
        Error(QStringLiteral("Error creating stream."));
        failed = true;
    } else if (!m_audio->channelPlay(stream, false)) {
        Error(QStringLiteral("Error playing stream."));
        m_audio->streamFree(stream);
        failed = true;
    }
    if (!failed)
        m_label34->setText(QStringLiteral("Playing: ") + kFileName);
}
