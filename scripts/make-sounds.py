#!/usr/bin/env python3
"""Makes the program's notification sounds: short sine-tone phrases, one per event.

Every sound is 16-bit mono PCM at 22050 Hz, a few notes of a sine tone at 35 % of full scale,
each note rising over 10 ms and fading over its last 60 ms, so no note clicks. Only Python's
standard library is used, and nothing but this file decides what is written: running it again
remakes the committed files (--check says whether they still match).

    scripts/make-sounds.py            writes the files into src/startup/program/share/sounds
    scripts/make-sounds.py DIR        writes them into DIR
    scripts/make-sounds.py --check    exits 1 when a committed file differs from what this makes

The build copies the folder's files beside the program (share/sounds) and installs them.
"""

import math
import os
import struct
import sys
import wave

RATE = 22050
LEVEL = 0.35 * 32767
ATTACK = 0.01  # seconds
RELEASE = 0.06  # seconds

# Each sound is a list of (frequency in Hz, seconds); frequency 0 is a rest. The phrases differ
# in direction, pitch and rhythm so that each event can be told apart without looking.
SOUNDS = {
    # A session came up: three notes climbing a major chord.
    "connect.wav": [(523.25, 0.09), (0, 0.02), (659.25, 0.09), (0, 0.02), (783.99, 0.16)],
    # A session went down: the same chord falling.
    "disconnect.wav": [(783.99, 0.09), (0, 0.02), (659.25, 0.09), (0, 0.02), (523.25, 0.16)],
    # A price alert fired: two rising tones a fifth apart.
    "alert.wav": [(880, 0.14), (0, 0.05), (1320, 0.2)],
    # The broker filled an order: a short bright third upwards.
    "order-complete.wav": [(1046.5, 0.08), (0, 0.02), (1318.51, 0.14)],
    # The broker refused an order: two low notes falling a fourth.
    "order-fail.wav": [(329.63, 0.16), (0, 0.04), (246.94, 0.26)],
    # An order's rate or state changed: one pitch twice, quickly.
    "order-modified.wav": [(987.77, 0.07), (0, 0.04), (987.77, 0.07)],
    # A trade opened: one short high note.
    "trade.wav": [(1567.98, 0.12)],
    # A trade closed: a high note stepping down.
    "close-trade.wav": [(1567.98, 0.08), (0, 0.02), (1174.66, 0.14)],
}

DEFAULT_FOLDER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "startup", "program",
                              "share", "sounds")


def note(frequency, seconds):
    count = int(seconds * RATE)
    if frequency == 0:
        return [0] * count
    samples = []
    for i in range(count):
        t = i / RATE
        envelope = max(0.0, min(1.0, t / ATTACK, (count - i) / RATE / RELEASE))
        samples.append(int(LEVEL * envelope * math.sin(2 * math.pi * frequency * t)))
    return samples


def wave_bytes(phrase):
    samples = []
    for frequency, seconds in phrase:
        samples.extend(note(frequency, seconds))
    return struct.pack("<%dh" % len(samples), *samples)


def write(path, phrase):
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(wave_bytes(phrase))


def same_as_made(path, phrase):
    try:
        with wave.open(path, "rb") as old:
            if (old.getnchannels(), old.getsampwidth(), old.getframerate()) != (1, 2, RATE):
                return False
            return old.readframes(old.getnframes()) == wave_bytes(phrase)
    except (OSError, wave.Error, EOFError):
        return False


def main(arguments):
    if arguments[:1] == ["--check"]:
        folder = arguments[1] if len(arguments) > 1 else DEFAULT_FOLDER
        stale = [name for name, phrase in SOUNDS.items() if not same_as_made(os.path.join(folder, name), phrase)]
        for name in stale:
            print("differs from what make-sounds.py makes: " + os.path.join(folder, name))
        return 1 if stale else 0
    folder = arguments[0] if arguments else DEFAULT_FOLDER
    os.makedirs(folder, exist_ok=True)
    for name, phrase in SOUNDS.items():
        write(os.path.join(folder, name), phrase)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
