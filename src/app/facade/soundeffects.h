#pragma once

// The built-in notification player. Each play reads the wave file, hands its samples to an
// audio output of its own and lets that output go when the sound has played (or could not
// start); the outputs are children of the player, itself a child of the application object.
//
// Qt's sound effect class is not used: it loads files on a loader thread of Qt Multimedia and
// its destructor waits for that thread, which at shut-down could wait for good (the loader
// may itself wait for the main thread). An audio output is given samples already in memory,
// so nothing at exit waits on a loader. Only complete PCM wave files are played.

#include <QByteArray>
#include <QObject>
#include <QString>

class QIODevice;

class SoundEffects : public QObject
{
    Q_OBJECT

public:
    // The application's instance, made on first use; null without an application object.
    static SoundEffects *forApplication();

    // Starts the file without waiting for it; damaged or unplayable files are skipped.
    void play(const QString &path);

    // Sounds started and not yet played to their end.
    int playing() const;

    // True for a RIFF/WAVE stream with a format chunk whose data chunk is all there.
    static bool isCompleteWave(QIODevice *device);

    // The samples of a wave file and how to play them.
    struct Wave
    {
        bool floatingPoint = false; // else integers: unsigned at 8 bits, signed above
        int channels = 0;
        int sampleRate = 0;
        int sampleSize = 0; // bits
        QByteArray samples;
    };
    // The format and the samples of a complete PCM or float wave stream; false, with nothing
    // set, for anything else (other encodings, a format chunk too short to read).
    static bool readWave(QIODevice *device, Wave *wave);

private:
    explicit SoundEffects(QObject *parent);
};
