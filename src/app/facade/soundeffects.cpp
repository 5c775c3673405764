/*
 * Plays wave files by parsing them into memory and giving each sound its own audio output. play()
 * opens the file, readWave() checks the format and takes the samples, and both it and
 * isCompleteWave() rely on walkWave() to step through the chunks. The outputs are direct children
 * of the player, and that parentage is the only record of what is playing. Each output is released
 * through its own state changes or right after a failed start.
 */
#include "app/facade/soundeffects.h"

#include <QAudioFormat>
#include <QAudioOutput>
#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QtEndian>

namespace {

constexpr qint64 kChunkHeaderSize = 8;
constexpr qint64 kPcmFormatSize = 16;
constexpr quint16 kPcm = 1;
constexpr quint16 kFloat = 3;

quint32 littleEndian32(const char *bytes)
{
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(bytes));
}

quint16 littleEndian16(const char *bytes)
{
    return qFromLittleEndian<quint16>(reinterpret_cast<const uchar *>(bytes));
}

struct WaveChunks
{
    QByteArray format;
    QByteArray samples;
};

// Walks the chunks up to the data chunk; false unless a format chunk comes before a data chunk
// that is all there. The chunk contents are read only when asked for.
bool walkWave(QIODevice *device, WaveChunks *chunks)
{
    const QByteArray riff = device->read(12);
    // The 12 bytes are "RIFF", a 4-byte length and "WAVE". The length is not checked; completeness
    // is judged chunk by chunk against the device.
    if (riff.size() != 12 || !riff.startsWith("RIFF") || riff.mid(8, 4) != "WAVE")
        return false;
    bool haveFormat = false;
    for (;;) {
        const QByteArray header = device->read(kChunkHeaderSize);
        if (header.size() != kChunkHeaderSize)
            return false;
        // The unsigned 32-bit size is held in 64 bits, so a size such as 4294967295 stays positive
        // and the comparison and seek arithmetic below cannot overflow.
        const qint64 size = littleEndian32(header.constData() + 4);
        // Needs a random-access device, since both its size and its position must be known.
        const qint64 left = device->size() - device->pos();
        if (size > left)
            return false;
        if (header.startsWith("data")) {
            // Without a chunks argument the samples are never read; the size check above has
            // already shown that they are there.
            if (haveFormat && chunks)
                chunks->samples = device->read(size);
            return haveFormat;
        }
        if (header.startsWith("fmt ")) {
            haveFormat = true;
            if (chunks) {
                // Peeking leaves the position at the start of the content, so the seek below is
                // right whether or not the content was read. A 17-byte chunk at position 20
                // continues at 20 + 17 + 1 = 38.
                chunks->format = device->peek(size);
                if (chunks->format.size() != size)
                    return false;
            }
        }
        // Chunks are padded to an even length.
        if (!device->seek(device->pos() + size + (size & 1)))
            return false;
    }
}

} // namespace

SoundEffects::SoundEffects(QObject *parent)
    : QObject(parent)
{
}

SoundEffects *SoundEffects::forApplication()
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application)
        return nullptr;
    // Guarded: a test may run several application objects one after the other.
    static QPointer<SoundEffects> effects;
    // The player dies with its application object, which clears the guarded pointer, and the next
    // call then builds a new one under the current application.
    if (!effects || effects->parent() != application)
        effects = new SoundEffects(application);
    return effects;
}

int SoundEffects::playing() const
{
    // A finished output is counted until the event loop carries out its deferred deletion.
    return findChildren<QAudioOutput *>(QString(), Qt::FindDirectChildrenOnly).size();
}

void SoundEffects::play(const QString &path)
{
    QFile file(path);
    Wave wave;
    if (!file.open(QIODevice::ReadOnly) || !readWave(&file, &wave) || wave.samples.isEmpty())
        return;
    QAudioFormat format;
    format.setCodec(QStringLiteral("audio/pcm"));
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setChannelCount(wave.channels);
    format.setSampleRate(wave.sampleRate);
    format.setSampleSize(wave.sampleSize);
    format.setSampleType(wave.floatingPoint     ? QAudioFormat::Float
                         : wave.sampleSize == 8 ? QAudioFormat::UnSignedInt
                                                : QAudioFormat::SignedInt);

    auto *output = new QAudioOutput(format, this);
    // The output reads from the buffer while it plays, long after play() has returned, so the
    // buffer is its child and holds its own reference to the samples.
    auto *buffer = new QBuffer(output);
    buffer->setData(wave.samples);
    buffer->open(QIODevice::ReadOnly);
    // Idle: every sample was played; Stopped: the device failed or went away. Either way the
    // output is done and goes, so none outlives its sound.
    connect(output, &QAudioOutput::stateChanged, output, [output](QAudio::State state) {
        if (state == QAudio::IdleState || state == QAudio::StoppedState) {
            // Disconnecting comes first because stop() changes the state again and would re-enter
            // this handler. Deletion is deferred because the output is still emitting the signal
            // being handled.
            output->disconnect();
            output->stop();
            output->deleteLater();
        }
    });
    output->start(buffer);
    // A failed start can leave the output in its initial stopped state, with no change to trigger
    // the handler. If the handler did run, deleting the output here also discards its pending
    // deferred deletion.
    if (output->state() == QAudio::StoppedState)
        delete output;
}

bool SoundEffects::isCompleteWave(QIODevice *device)
{
    return walkWave(device, nullptr);
}

bool SoundEffects::readWave(QIODevice *device, Wave *wave)
{
    WaveChunks chunks;
    if (!walkWave(device, &chunks) || chunks.format.size() < kPcmFormatSize)
        return false;
    // Little-endian fields of the format chunk: encoding at offset 0, channels at 2, sample rate
    // at 4, bits per sample at 14. The 16-byte minimum checked above covers the last of them.
    const char *fmt = chunks.format.constData();
    const quint16 encoding = littleEndian16(fmt);
    const int channels = littleEndian16(fmt + 2);
    const qint64 sampleRate = littleEndian32(fmt + 4);
    const int bits = littleEndian16(fmt + 14);
    // The rate is compared as a 64-bit value before it is narrowed to int, so an oversized one is
    // refused and cannot turn negative. Float samples are accepted at 32 bits only.
    if ((encoding != kPcm && encoding != kFloat) || channels < 1 || sampleRate < 1 || sampleRate > 1000000
        || (bits != 8 && bits != 16 && bits != 24 && bits != 32) || (encoding == kFloat && bits != 32))
        return false;
    // The result is filled only after every check has passed, so a failure leaves the caller's
    // Wave untouched.
    wave->floatingPoint = encoding == kFloat;
    wave->channels = channels;
    wave->sampleRate = int(sampleRate);
    wave->sampleSize = bits;
    wave->samples = chunks.samples;
    return true;
}
