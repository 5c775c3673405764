#pragma once

// The built-in notification player: one toolkit sound effect per file, made on first use and
// kept, so a sound that plays again starts at once. The players are children of the
// application object and end with it.
//
// Only complete wave files get a player. Qt's player never finishes loading a file whose data
// stops short of what its header promises (an empty or cut-off file), and deleting a player in
// that state blocks for good; so such a file is not played at all rather than leaving a player
// that can never be released.

#include <QHash>
#include <QObject>
#include <QString>

class QIODevice;
class QSoundEffect;

class SoundEffects : public QObject
{
    Q_OBJECT

public:
    // The application's instance, made on first use; null without an application object.
    static SoundEffects *forApplication();

    // Starts the file without waiting for it; damaged files are skipped.
    void play(const QString &path);

    // True for a RIFF/WAVE stream with a format chunk whose data chunk is all there.
    static bool isCompleteWave(QIODevice *device);

private:
    explicit SoundEffects(QObject *parent);

    QHash<QString, QSoundEffect *> m_players;
};
