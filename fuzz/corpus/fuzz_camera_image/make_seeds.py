#!/usr/bin/env python3
# Writes the tiny seed pictures of fuzz_camera_image (run from this folder). Each begins with the target's two
# mode bytes: layout, work block size and picture or strip, then the strip's column.
import struct

def bits_to_bytes(bits):
    bits += '0' * (-len(bits) % 16)
    out = b''
    for i in range(0, len(bits), 16):
        out += struct.pack('<H', int(bits[i:i + 16], 2))
    return out

END = '0111' + format(1, '013b')
ESC = '011001'

def strip(bits):
    data = bits_to_bytes(bits)
    return struct.pack('<H', len(data)) + data

seeds = {
    # 40 strips, each only its end word (too few values, black picture)
    'end_only.bin': strip(END) * 40,
    # strip 0 complete: 15 blocks of a red start value of 16 (a literal) and 767 zeros (11 escapes and a
    # literal of 62 zeros then 0); the other strips only their end word
    'red_strip.bin': strip(('0111' + format(16, '013b') + ESC * 11 + '0111' + format(62 << 7, '013b')) * 15 + END)
    + strip(END) * 39,
    # code symbols of several runs and signs, no end word
    'no_end.bin': strip('110' + '1011' + '10010' + '00000000001' + '0001110' + '1') * 2,
    # an odd strip length
    'odd_length.bin': struct.pack('<H', 3) + b'\x7f\xff\x00',
    # a length past the end
    'past_end.bin': struct.pack('<H', 200) + bits_to_bytes(END),
    # many symbols: more than a short strip's worth
    'many_words.bin': strip('110' * 3000 + END),
    # more words than the work block holds
    'work_block_full.bin': strip('110' * 16300 + END),
}
# whole pictures in the 565 layout with the full work block
modes = {name: bytes([0, 0]) for name in seeds}
# one strip at column 3 in the 555 layout, and again with a work block of 64 + 4 * 2 words
seeds['strip_red.bin'] = seeds['red_strip.bin'][2:2 + struct.unpack('<H', seeds['red_strip.bin'][:2])[0]]
modes['strip_red.bin'] = bytes([9, 3])
seeds['strip_small_work.bin'] = seeds['strip_red.bin']
modes['strip_small_work.bin'] = bytes([14, 2])
for name, data in seeds.items():
    with open(name, 'wb') as f:
        f.write(modes[name] + data)
