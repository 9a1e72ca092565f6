#include "AudioLibrary.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QFile>
#include <QMediaDevices>
#include <QTimer>

#include <mpg123.h>

#include <limits>
#include <memory>
#include <mutex>

namespace {

// mpg123_init()/mpg123_exit() are process-wide, so they are reference-counted across AudioLibrary instances.
std::mutex s_decoderMutex;
int s_decoderUsers = 0;

struct Mpg123Deleter {
    void operator()(mpg123_handle* handle) const
    {
        mpg123_close(handle);
        mpg123_delete(handle);
    }
};
using Mpg123Handle = std::unique_ptr<mpg123_handle, Mpg123Deleter>;

// Extra time given to the audio server after the last byte was handed over, before the sink is torn down.
constexpr int kDrainMarginMs = 100;
// Upper bound for that wait, in case the sink reports nonsense.
constexpr qint64 kMaxDrainMs = 2000;

// What the decoder gives of a file: 16-bit samples in the first part's format.
struct Decoded {
    QByteArray pcm;
    int rate = 0; // 0 until the decoder names the format
    int channels = 0;
};

// Reads the fed file out of the decoder, the samples of the first part whose format it names.
AudioLibrary::ErrorCode readPcm(mpg123_handle* mh, Decoded& decoded)
{
    unsigned char chunk[32768];
    for (;;) {
        size_t done = 0;
        const int rc = mpg123_read(mh, chunk, sizeof(chunk), &done);
        if (rc == MPG123_NEW_FORMAT) {
            long newRate = 0;
            int newChannels = 0;
            int encoding = 0;
            if (mpg123_getformat(mh, &newRate, &newChannels, &encoding) != MPG123_OK)
                return AudioLibrary::ErrorFileForm;
            if (encoding != MPG123_ENC_SIGNED_16 || newChannels < 1 || newChannels > 2 || newRate <= 0)
                return AudioLibrary::ErrorFormat;
            if (decoded.rate == 0) {
                decoded.rate = int(newRate);
                decoded.channels = newChannels;
            } else if (decoded.rate != int(newRate) || decoded.channels != newChannels) {
                // A file glued together from parts with different formats: keep the first part only.
                break;
            }
            continue;
        }
        if (done > 0 && decoded.rate > 0)
            decoded.pcm.append(reinterpret_cast<const char*>(chunk), qsizetype(done));
        if (rc == MPG123_OK)
            continue;
        if (rc == MPG123_NEED_MORE || rc == MPG123_DONE)
            break;
        // Decoder error: a damaged tail after good audio is tolerated, garbage from the start is not.
        if (decoded.pcm.isEmpty())
            return AudioLibrary::ErrorFileForm;
        break;
    }
    return AudioLibrary::Ok;
}

} // namespace

AudioLibrary::AudioLibrary(QObject* parent)
    : QObject(parent)
{
}

AudioLibrary::~AudioLibrary()
{
    free();
    if (m_loaded) {
        const std::lock_guard lock(s_decoderMutex);
        if (--s_decoderUsers == 0)
            mpg123_exit();
        m_loaded = false;
    }
}

bool AudioLibrary::load()
{
    if (m_loaded)
        return succeed();

    const std::lock_guard lock(s_decoderMutex);
    if (s_decoderUsers == 0 && mpg123_init() != MPG123_OK)
        return fail(ErrorCodec);
    ++s_decoderUsers;
    m_loaded = true;
    return succeed();
}

bool AudioLibrary::isLoaded() const
{
    return m_loaded;
}

quint32 AudioLibrary::version() const
{
    return m_loaded ? kVersion : 0;
}

bool AudioLibrary::init(int device, int frequency)
{
    if (!m_loaded)
        return fail(ErrorInit);
    // The caller re-initialises before every alert; the existing output must keep working.
    if (m_initialised)
        return fail(ErrorAlready);
    if (frequency <= 0)
        return fail(ErrorFormat);

    QAudioDevice chosen;
    if (device == -1) {
        chosen = QMediaDevices::defaultAudioOutput();
    } else if (device >= 1) {
        const QList<QAudioDevice> outputs = QMediaDevices::audioOutputs();
        if (device <= outputs.size())
            chosen = outputs.at(device - 1);
    }
    if (chosen.isNull())
        return fail(ErrorDevice);

    m_device = std::make_unique<QAudioDevice>(chosen);
    m_initialised = true;
    return succeed();
}

quint32 AudioLibrary::streamCreateFile(const QString& path, quint32 flags)
{
    if (!m_loaded) {
        fail(ErrorInit);
        return 0;
    }

    // The file is read through Qt so that any path Qt can open (including non-ASCII names) works.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(ErrorFileOpen);
        return 0;
    }
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        fail(ErrorFileOpen);
        return 0;
    }

    Stream stream;
    const ErrorCode result = decodeMp3(data, stream);
    if (result != Ok) {
        fail(result);
        return 0;
    }
    stream.autoFree = (flags & StreamAutoFree) != 0;

    const quint32 handle = m_nextHandle;
    m_nextHandle = (m_nextHandle == std::numeric_limits<quint32>::max()) ? 1 : m_nextHandle + 1;
    m_streams.insert(handle, std::move(stream));
    succeed();
    return handle;
}

AudioLibrary::ErrorCode AudioLibrary::decodeMp3(const QByteArray& data, Stream& out) const
{
    if (data.isEmpty())
        return ErrorFileForm;

    int err = MPG123_OK;
    Mpg123Handle handle(mpg123_new(nullptr, &err));
    if (!handle)
        return ErrorCodec;
    mpg123_handle* mh = handle.get();

    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);

    // Only 16-bit signed output, at whatever standard rate and channel count the file has.
    mpg123_format_none(mh);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);

    if (mpg123_open_feed(mh) != MPG123_OK)
        return ErrorCodec;
    if (mpg123_feed(mh, reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size())) != MPG123_OK)
        return ErrorMemory;

    Decoded decoded;
    if (const ErrorCode result = readPcm(mh, decoded); result != Ok)
        return result;
    const qsizetype frameBytes = qsizetype(decoded.channels) * qsizetype(sizeof(qint16));
    if (decoded.rate == 0 || decoded.pcm.size() < frameBytes)
        return ErrorFileForm;
    decoded.pcm.truncate(decoded.pcm.size() - decoded.pcm.size() % frameBytes);

    out.pcm = std::move(decoded.pcm);
    out.sampleRate = decoded.rate;
    out.channels = decoded.channels;
    return Ok;
}

bool AudioLibrary::channelPlay(quint32 handle, bool restart)
{
    const auto streamIt = m_streams.constFind(handle);
    if (streamIt == m_streams.constEnd())
        return fail(ErrorHandle);
    if (!m_initialised)
        return fail(ErrorInit);

    for (qsizetype i = 0; i < m_playbacks.size(); ++i) {
        if (m_playbacks.at(i).handle != handle)
            continue;
        if (!restart)
            return succeed();
        // Only the playback goes: the stream itself is about to be played again.
        stopPlayback(i);
        break;
    }

    QAudioFormat format;
    format.setSampleRate(streamIt->sampleRate);
    format.setChannelCount(streamIt->channels);
    format.setSampleFormat(QAudioFormat::Int16);

    auto* buffer = new QBuffer(this);
    buffer->setData(streamIt->pcm);
    buffer->open(QIODevice::ReadOnly);
    auto* sink = new QAudioSink(m_device ? *m_device : QAudioDevice(), format, this);
    sink->start(buffer);
    if (sink->error() != QAudio::NoError || sink->state() == QAudio::StoppedState) {
        sink->stop();
        delete sink;
        delete buffer;
        return fail(ErrorStart);
    }

    connect(sink, &QAudioSink::stateChanged, this, [this, sink](QAudio::State) { onSinkStateChanged(sink); });
    m_playbacks.append(Playback{handle, sink, buffer});
    return succeed();
}

qsizetype AudioLibrary::indexOfSink(const QAudioSink* sink) const
{
    for (qsizetype i = 0; i < m_playbacks.size(); ++i) {
        if (m_playbacks.at(i).sink == sink)
            return i;
    }
    return -1;
}

void AudioLibrary::onSinkStateChanged(QAudioSink* sink)
{
    const qsizetype index = indexOfSink(sink);
    if (index < 0)
        return;

    Playback& playback = m_playbacks[index];
    switch (sink->state()) {
    case QAudio::StoppedState:
        finishPlayback(index);
        break;
    case QAudio::IdleState: {
        // Idle before the end is a momentary underrun; the sink pulls again by itself.
        if (!playback.buffer->atEnd() || playback.draining)
            break;
        // Everything has been handed to the sink, but the sink's buffer and the audio server still hold the tail.
        // Release the sink once that tail has had time to come out: whichever is longer of what the sink still
        // buffers and what it has not reported as played yet.
        playback.draining = true;
        const QAudioFormat format = sink->format();
        const qint64 bytesPerFrame = qMax(1, format.bytesPerFrame());
        const qint64 bufferedUs =
            format.durationForFrames(qint32(qMax<qint64>(0, sink->bufferSize() - sink->bytesFree()) / bytesPerFrame));
        const qint64 totalUs = playback.buffer->size() / bytesPerFrame * 1000000 / qMax(1, format.sampleRate());
        const qint64 unplayedUs = totalUs - sink->processedUSecs();
        const qint64 tailMs = qBound<qint64>(0, qMax(bufferedUs, unplayedUs) / 1000, kMaxDrainMs);
        QTimer::singleShot(int(tailMs) + kDrainMarginMs, sink, [this, sink] {
            const qsizetype finished = indexOfSink(sink);
            if (finished >= 0)
                finishPlayback(finished);
        });
        break;
    }
    default:
        break;
    }
}

void AudioLibrary::stopPlayback(qsizetype index)
{
    // Taken out of the list first: stop() emits stateChanged again, which must not find it any more.
    const Playback playback = m_playbacks.takeAt(index);
    disconnect(playback.sink, nullptr, this, nullptr);
    playback.sink->stop();
    playback.sink->deleteLater();
    playback.buffer->deleteLater();
}

void AudioLibrary::finishPlayback(qsizetype index)
{
    const quint32 handle = m_playbacks.at(index).handle;
    stopPlayback(index);
    const auto it = m_streams.find(handle);
    if (it != m_streams.end() && it->autoFree)
        m_streams.erase(it);
}

bool AudioLibrary::streamFree(quint32 handle)
{
    const auto it = m_streams.find(handle);
    if (it == m_streams.end())
        return fail(ErrorHandle);
    for (qsizetype i = m_playbacks.size() - 1; i >= 0; --i) {
        if (m_playbacks.at(i).handle == handle)
            stopPlayback(i);
    }
    m_streams.erase(it);
    return succeed();
}

void AudioLibrary::stopAllPlaybacks()
{
    while (!m_playbacks.isEmpty())
        stopPlayback(m_playbacks.size() - 1);
}

int AudioLibrary::errorGetCode() const
{
    return m_error;
}

void AudioLibrary::free()
{
    stopAllPlaybacks();
    m_streams.clear();
    m_initialised = false;
    m_device.reset();
    m_error = Ok;
}

int AudioLibrary::streamSampleRate(quint32 handle) const
{
    const auto it = m_streams.constFind(handle);
    return it == m_streams.constEnd() ? 0 : it->sampleRate;
}

int AudioLibrary::streamChannels(quint32 handle) const
{
    const auto it = m_streams.constFind(handle);
    return it == m_streams.constEnd() ? 0 : it->channels;
}

qint64 AudioLibrary::streamFrames(quint32 handle) const
{
    const auto it = m_streams.constFind(handle);
    if (it == m_streams.constEnd() || it->channels == 0)
        return 0;
    return it->pcm.size() / (qint64(it->channels) * qint64(sizeof(qint16)));
}

QByteArray AudioLibrary::streamPcm(quint32 handle) const
{
    const auto it = m_streams.constFind(handle);
    return it == m_streams.constEnd() ? QByteArray() : it->pcm;
}

int AudioLibrary::activePlaybacks() const
{
    return int(m_playbacks.size());
}

int AudioLibrary::liveStreams() const
{
    return int(m_streams.size());
}

bool AudioLibrary::fail(ErrorCode code)
{
    m_error = code;
    return false;
}

bool AudioLibrary::succeed()
{
    m_error = Ok;
    return true;
}
