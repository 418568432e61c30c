#!/usr/bin/env python3
# Writes the seed inputs of fuzz_disc_stream (run from this folder): header count, size bit, then sectors.
import struct

def video(size, index, count, fill, tag=b'MOIR'):
    s = tag + b'\0' * 4 + struct.pack('<4H', 0x4B41, 0x4B49, index, count)
    s += b'\0' * (40 - len(s))
    return (s + bytes([fill]) * size)[:size]

def audio(size):
    groups = b''
    for g in range(18):
        head = bytes([0x0C, 0x1B, 0x28, 0x38, 0, 0, 0, 0, 0x48, 0x58, 0x4C, 0x0F, 0, 0, 0, 0])
        groups += head + bytes((i * 37 + g) & 0xFF for i in range(112))
    return (b'VALE' + b'\0' * 4 + groups + b'\0' * size)[:size]

seeds = {
    'video2.bin': bytes([11, 0]) + video(2048, 0, 2, 0x11) + video(2048, 1, 2, 0x12),
    'audio.bin': bytes([3, 1]) + audio(2336) + video(2336, 0, 1, 0x21),
    'bad_count.bin': bytes([2, 0]) + video(2048, 0, 5, 0x31) + video(2048, 0, 0, 0x32) + video(2048, 0, 1, 0x33)[:100],
    'plain_tag.bin': bytes([0, 0]) + video(2048, 0, 1, 0x41, b'\x10\x10\x10\x10')[:60],
}
for name, data in seeds.items():
    with open(name, 'wb') as f:
        f.write(data)
