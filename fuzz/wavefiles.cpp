// Wave files as the notification player reads them: a user may put any file in place of a
// sound.
//
// Input: the bytes of a file.
// Promises: a stream read as playable is a complete wave; what it gives is a format the audio
// output can take (1 channel or more, a sample size of 8, 16, 24 or 32 bits, 32 for floats)
// and samples that came from the stream.

#include <QBuffer>

#include "app/facade/soundeffects.h"
#include "fuzzcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const bool complete = SoundEffects::isCompleteWave(&buffer);
    buffer.seek(0);
    SoundEffects::Wave wave;
    if (!SoundEffects::readWave(&buffer, &wave))
        return 0;
    ORVANE_FUZZ_CHECK(complete);
    ORVANE_FUZZ_CHECK(wave.channels >= 1 && wave.sampleRate >= 1);
    ORVANE_FUZZ_CHECK(wave.sampleSize == 8 || wave.sampleSize == 16 || wave.sampleSize == 24 || wave.sampleSize == 32);
    ORVANE_FUZZ_CHECK(!wave.floatingPoint || wave.sampleSize == 32);
    ORVANE_FUZZ_CHECK(wave.samples.size() <= bytes.size() && bytes.contains(wave.samples));
    return 0;
}
