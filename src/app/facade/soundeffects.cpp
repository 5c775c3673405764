#include "app/facade/soundeffects.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>
#include <QtEndian>

namespace {

constexpr qint64 kChunkHeaderSize = 8;

quint32 littleEndian32(const char *bytes)
{
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(bytes));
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
    if (!effects || effects->parent() != application)
        effects = new SoundEffects(application);
    return effects;
}

void SoundEffects::play(const QString &path)
{
    QSoundEffect *&player = m_players[path];
    if (!player) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || !isCompleteWave(&file)) {
            m_players.remove(path);
            return;
        }
        player = new QSoundEffect(this);
        player->setSource(QUrl::fromLocalFile(path));
    }
    player->play();
}

bool SoundEffects::isCompleteWave(QIODevice *device)
{
    const QByteArray riff = device->read(12);
    if (riff.size() != 12 || !riff.startsWith("RIFF") || riff.mid(8, 4) != "WAVE")
        return false;
    bool haveFormat = false;
    for (;;) {
        const QByteArray header = device->read(kChunkHeaderSize);
        if (header.size() != kChunkHeaderSize)
            return false;
        const qint64 size = littleEndian32(header.constData() + 4);
        const qint64 left = device->size() - device->pos();
        if (size > left)
            return false;
        if (header.startsWith("data"))
            return haveFormat;
        if (header.startsWith("fmt "))
            haveFormat = true;
        // Chunks are padded to an even length.
        if (!device->seek(device->pos() + size + (size & 1)))
            return false;
    }
}
