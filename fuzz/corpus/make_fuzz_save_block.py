#!/usr/bin/env python3
# Writes the seed blocks of fuzz_save_block: a good block, one with a bad place, one without terminator, a short one.
import os, struct
here = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'fuzz_save_block')
os.makedirs(here, exist_ok=True)

def block(level=1, path=2, camera=1, records=(), terminate=True, words=()):
    b = bytearray(8192)
    struct.pack_into('<i', b, 512, 100)
    struct.pack_into('<hhh', b, 516 + 4, level, path, camera)
    pos = 1372
    for r in records:
        b[pos:pos + len(r)] = r
        pos += len(r)
    if terminate:
        struct.pack_into('<I', b, pos, 0)
        pos += 4
        for w in words:
            struct.pack_into('<H', b, pos, w)
            pos += 2
    else:
        b[pos:] = b'\xee' * (8192 - pos)
    return bytes(b)

saver = struct.pack('<HHi', 102, 0, 7)
seeds = {
    'good': block(records=[saver, saver], words=[0x0003, 0x0100]),
    'bad_place': block(level=40),
    'no_end': block(records=[saver], terminate=False),
    'short': block()[:1400],
    'unknown_type': block(records=[struct.pack('<HH', 200, 0)]),
}
for name, data in seeds.items():
    with open(os.path.join(here, name), 'wb') as f:
        f.write(data)
