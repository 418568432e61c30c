#!/usr/bin/env python3
# Writes the seed corpus of fuzz_frame_codec: one small hand-made frame per compression kind and a few bad ones.
# Each seed: kind, width, height, depth selector (0: 4-bit, 1: 8-bit, 2: 16-bit), then the image data.
import os
import struct

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fuzz_frame_codec")


def le32(v):
    return struct.pack("<I", v & 0xFFFFFFFF)


def runs(width, rows, stream):
    return struct.pack("<hh", width, rows) + bytes(stream)


seeds = {
    "raw_4x2": bytes([0, 4, 2, 1]) + bytes(range(1, 9)),
    "byteruns_8x2": bytes([1, 8, 2, 1]) + le32(12) + bytes([0x25, 1, 2, 3, 4, 5, 6, 0x05, 0x85, 0x21, 9, 8]),
    "packed6_4x2": bytes([2, 4, 2, 1]) + le32(6) + bytes([0x81, 0x30, 0x10, 0x81, 0x30, 0x10]),
    # Width 5, rows (skip 1, count 4: 10 20 30 40) and (skip 5, count 0).
    "runs6_5x2": bytes([3, 5, 2, 1]) + runs(5, 2, [0x01, 0xA1, 0x50, 0x1E, 0x5A, 0x00]),
    "lz_6x1": bytes([4, 6, 1, 1]) + le32(8) + bytes([0x00, 65, 0x84, 0x00, 0x00, 66, 0x84, 0x01]),
    "lzalt_7x1": bytes([5, 7, 1, 1]) + le32(7) + bytes([0x01, 65, 66, 0x88, 0x01]),
    "nibbleruns_3x2": bytes([6, 3, 2, 0]) + runs(3, 2, [0x30, 0x65, 0x17, 0x72, 0x09, 0, 0, 0]),
    # Two blocks: nested pairs 65 = (1, 2), 66 = (65, 3); then an all-literal table.
    "dict8_4x2": bytes([7, 4, 2, 1]) + le32(21)
    + bytes([192, 1, 2, 0, 65, 3, 255, 195, 187, 0, 3, 66, 7, 65, 255, 128, 254, 0, 2, 65, 66, 0]),
    "dict6_5x1": bytes([8, 5, 1, 1]) + le32(9) + bytes([0x7F, 0x61, 0xF8, 0xC0, 0x00, 0x1E, 0x20, 0x00]),
    "dict16bit_2x2": bytes([7, 2, 2, 2]) + le32(8) + bytes([255, 128, 254, 0, 3, 9, 9, 9]),
    # Pair 64 = (65, 0) and 65 = (64, 0): an endless chain.
    "dict8_cycle": bytes([7, 4, 1, 1]) + le32(12) + bytes([191, 65, 0, 0, 64, 0, 255, 194, 188, 0, 1, 64, 0]),
    "lz_before_start": bytes([4, 4, 1, 1]) + le32(4) + bytes([0x84, 0x00]),
    "unknown_kind": bytes([9, 4, 1, 1]) + bytes(4),
}

os.makedirs(here, exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(here, name), "wb") as f:
        f.write(data)
