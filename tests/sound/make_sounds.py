#!/usr/bin/env python3
# Writes the test sounds into a folder: WAV files in several sample formats, and damaged files.
#   make_sounds.py FOLDER
import math
import os
import struct
import sys
import wave

folder = sys.argv[1]


def tone(i, rate):
    return math.sin(2 * math.pi * 440 * i / rate)


def write_pcm(name, channels, width, rate, seconds):
    frames = int(rate * seconds)
    data = bytearray()
    for i in range(frames):
        v = tone(i, rate)
        for _ in range(channels):
            if width == 1:
                data += struct.pack('<B', int(128 + 100 * v))
            elif width == 2:
                data += struct.pack('<h', int(12000 * v))
            else:
                data += struct.pack('<i', int(12000 * 65536 * v))[1:]
    with wave.open(os.path.join(folder, name), 'wb') as w:
        w.setnchannels(channels)
        w.setsampwidth(width)
        w.setframerate(rate)
        w.writeframes(bytes(data))


def write_float(name, rate, seconds):
    # The wave module writes integer PCM only: format tag 3 (IEEE float) by hand.
    frames = int(rate * seconds)
    body = b''.join(struct.pack('<f', 0.4 * tone(i, rate)) for i in range(frames))
    fmt = struct.pack('<HHIIHH', 3, 1, rate, rate * 4, 4, 32)
    riff = b'WAVE' + b'fmt ' + struct.pack('<I', len(fmt)) + fmt + b'data' + struct.pack('<I', len(body)) + body
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(b'RIFF' + struct.pack('<I', len(riff)) + riff)


write_pcm('mono16.wav', 1, 2, 44100, 0.5)
write_pcm('mono8.wav', 1, 1, 22050, 0.5)
write_pcm('stereo44.wav', 2, 2, 44100, 0.5)
write_pcm('stereo48.wav', 2, 2, 48000, 0.5)
write_pcm('mono24.wav', 1, 3, 48000, 0.5)
write_float('float32.wav', 44100, 0.5)
write_pcm('long.wav', 1, 2, 8000, 30)

with open(os.path.join(folder, 'mono16.wav'), 'rb') as f:
    good = f.read()
damaged = {
    'truncated_header.wav': good[:20],            # stops inside the format chunk
    'random.wav': os.urandom(4000),               # no RIFF header at all
    'empty.wav': b'',
    'header_only.wav': good[:44],                 # a valid header and no sound
    'text.wav': b'RIFF but really just some text\n' * 20,
}
for name, data in damaged.items():
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)
