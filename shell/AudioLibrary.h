#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <memory>

class QAudioDevice;
class QAudioSink;
class QBuffer;

// Small audio layer used to play the alert sound. The interface follows the shape of a classic C audio API
// (load / init / create stream / play / error code / free); decoding is done by libmpg123 and output goes through
// one QAudioSink per playback, so several alerts can overlap.
class AudioLibrary : public QObject {
    Q_OBJECT

public:
    enum ErrorCode {
        Ok = 0,
        ErrorMemory = 1,
        ErrorFileOpen = 2,
        ErrorDriver = 3,
        ErrorHandle = 5,
        ErrorFormat = 6,
        ErrorInit = 8,
        ErrorStart = 9,
        ErrorAlready = 14,
        ErrorDevice = 23,
        ErrorFileForm = 41,
        ErrorCodec = 44,
        ErrorUnknown = -1
    };
    Q_ENUM(ErrorCode)

    // Version 2.4: the high 16 bits hold 0x0204.
    static constexpr quint32 kVersion = 0x02040000;

    // Flags of streamCreateFile.
    enum StreamFlag : quint32 {
        StreamDefault = 0,
        // The stream is released as soon as its playback ends or is stopped (a restart does not count).
        StreamAutoFree = 0x40000
    };

    explicit AudioLibrary(QObject* parent = nullptr);
    ~AudioLibrary() override;

    // Initialises the MP3 decoder. Safe to call more than once.
    bool load();
    bool isLoaded() const;
    // kVersion once loaded, 0 before.
    quint32 version() const;

    // Opens the audio output. device: -1 = system default, 1..n = n-th entry of QMediaDevices::audioOutputs()
    // (0, "no sound", and out-of-range indexes are rejected with ErrorDevice). frequency must be positive; each
    // playback still runs at its stream's own sample rate. A repeated call while initialised returns false with
    // ErrorAlready and leaves the current output usable.
    bool init(int device = -1, int frequency = 44100);

    // Decodes a whole MP3 file to 16-bit signed interleaved PCM at the file's own rate and channel count.
    // Returns a non-zero handle, or 0 with ErrorFileOpen / ErrorFileForm. Needs load() but not init().
    // flags: StreamDefault or StreamAutoFree.
    quint32 streamCreateFile(const QString& path, quint32 flags = StreamDefault);

    // Stops the stream's playback, if any, and releases its decoded data; the handle is invalid afterwards.
    // False with ErrorHandle for an unknown handle.
    bool streamFree(quint32 handle);

    // Plays the stream once from the start. If that stream is still playing, restart = false leaves it alone
    // (returns true) and restart = true starts it over. Different streams play simultaneously.
    bool channelPlay(quint32 handle, bool restart = false);

    // Code of the last operation's outcome (Ok after a success).
    int errorGetCode() const;

    // Stops all playbacks, drops all streams and closes the output. The decoder stays loaded.
    void free();

    int streamSampleRate(quint32 handle) const;
    int streamChannels(quint32 handle) const;
    // Decoded PCM frames (samples per channel).
    qint64 streamFrames(quint32 handle) const;
    QByteArray streamPcm(quint32 handle) const;
    // Number of playbacks currently running.
    int activePlaybacks() const;
    // Number of streams currently held (decoded and not yet released).
    int liveStreams() const;

private:
    struct Stream {
        QByteArray pcm;
        int sampleRate = 0;
        int channels = 0;
        bool autoFree = false;
    };

    struct Playback {
        quint32 handle = 0;
        QAudioSink* sink = nullptr;
        QBuffer* buffer = nullptr;
        bool draining = false; // all data handed over; waiting for the sink's buffer to play out
    };

    bool fail(ErrorCode code);
    bool succeed();
    ErrorCode decodeMp3(const QByteArray& data, Stream& out) const;
    qsizetype indexOfSink(const QAudioSink* sink) const;
    void onSinkStateChanged(QAudioSink* sink);
    void stopPlayback(qsizetype index);
    void finishPlayback(qsizetype index);
    void stopAllPlaybacks();

    bool m_loaded = false;
    bool m_initialised = false;
    std::unique_ptr<QAudioDevice> m_device; // the output init() opened; none before and after free()
    int m_error = Ok;
    quint32 m_nextHandle = 1;
    QMap<quint32, Stream> m_streams;
    QList<Playback> m_playbacks;
};
