#!/usr/bin/env python3
# Writes the tiny seed pictures of fuzz_camera_image (run from this folder).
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
}
for name, data in seeds.items():
    with open(name, 'wb') as f:
        f.write(data)
