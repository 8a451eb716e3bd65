#!/usr/bin/env python3
"""Writes the app's notification sounds (Config/Sounds/*.wav): short tones made from numbers
alone, so that every sound the app carries is its own work. Run it again after changing the
table; the files are committed."""
import math
import struct
import sys
import wave
from pathlib import Path

RATE = 16000
# name: the notes (Hz) played one after the other, each `step` seconds long
SOUNDS = {
    "arpeggio": ([523.25, 659.25, 783.99, 1046.5], 0.08),
    "chime": ([1318.5, 987.77], 0.16),
    "echoed-ding": ([1174.7, 1174.7], 0.14),
    "fire": ([392.0, 523.25, 392.0, 523.25], 0.07),
    "gesture": ([880.0, 1108.7], 0.12),
    "gets-in-the-way": ([659.25, 587.33, 523.25], 0.1),
    "graceful": ([587.33, 739.99, 880.0], 0.11),
    "hey-pay-some-attention": ([987.77, 987.77, 1318.5], 0.09),
    "just-like-that": ([783.99, 1046.5], 0.1),
    "solemn": ([261.63, 329.63, 392.0], 0.14),
    "wet": ([1567.98, 1396.9, 1174.7], 0.06),
}


def samples(notes, step):
    for note in notes:
        count = int(RATE * step)
        for i in range(count):
            t = i / RATE
            # a soft attack and an exponential fade keep the edges free of clicks
            envelope = min(1.0, i / 80) * math.exp(-4.0 * i / count)
            yield 0.45 * envelope * math.sin(2 * math.pi * note * t)


def main(folder):
    folder.mkdir(parents=True, exist_ok=True)
    for name, (notes, step) in SOUNDS.items():
        with wave.open(str(folder / f"{name}.wav"), "wb") as out:
            out.setnchannels(1)
            out.setsampwidth(2)
            out.setframerate(RATE)
            out.writeframes(b"".join(struct.pack("<h", int(v * 32767)) for v in samples(notes, step)))


if __name__ == "__main__":
    main(Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "Config" / "Sounds")
