#!/usr/bin/env python3
# Writes the seed inputs of fuzz_mdec_block (run from this folder): options, run size / 16, run-length words.
import struct

END = 0xFE00

def word(run, level):
    return (run << 10) | (level & 0x3FF)

def macroblock(scale, base):
    out = []
    for b in range(6):
        out += [word(scale, base + b), word(0, 3), word(5, -1), END]
    return out

def seed(options, size16, words):
    if len(words) % 2:
        words = words + [END]
    return bytes([options]) + struct.pack('<H', size16) + struct.pack('<%dH' % len(words), *words)

seeds = {
    'two_macroblocks.bin': seed(0, 16, macroblock(2, 5) + [word(2, 5), END] + macroblock(2, 9)[4:] + [END, END]),
    'bad_run.bin': seed(3, 8, [word(1, 1), word(63, 1), END, END]),
    'no_end.bin': seed(1, 8, [word(1, 1), word(0, 1), word(0, 2), word(0, 3)]),
}
for name, data in seeds.items():
    with open(name, 'wb') as f:
        f.write(data)
