#!/usr/bin/env python3
"""Writes the tiny seeds of fuzz_anim, fuzz_comp_sprite6 and fuzz_comp_sprite4."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def put(target, name, data):
    os.makedirs(os.path.join(HERE, target), exist_ok=True)
    with open(os.path.join(HERE, target, name), "wb") as f:
        f.write(data)


def bits(width, fields, pad=8):
    acc, n, out = 0, 0, bytearray()
    for v in fields:
        acc |= v << n
        n += width
        while n >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            n -= 8
    if n:
        out.append(acc)
    return bytes(out) + bytes(pad)


def anim(kind, bpp, image_data, colours, w, h):
    set_at, frame_at = 28, 40
    image_at = frame_at + 8 + 12 + 8
    palette_at = image_at + 8 + len(image_data)
    palette_at = (palette_at + 3) & ~3
    out = bytearray(palette_at + 4 + 2 * colours)
    struct.pack_into("<HHHHI", out, set_at, 1, 1, 0, 2, frame_at)
    struct.pack_into("<IhhhhhhhhII", out, frame_at, image_at, 3, 1, 0, 0, -2, -2, 2, 0, 3, 0x00010002)
    struct.pack_into("<IBBBB", out, image_at, palette_at, w, h, bpp, kind)
    out[image_at + 8:image_at + 8 + len(image_data)] = image_data
    struct.pack_into("<I", out, palette_at, colours)
    for i in range(colours):
        struct.pack_into("<H", out, palette_at + 4 + 2 * i, (i * 0x421) & 0x7FFF)
    return struct.pack("<HBB", set_at, 8, 4) + bytes(out)


put("fuzz_anim", "raw8_4x2", anim(0, 8, bytes(range(1, 9)), 256, 4, 2))
put("fuzz_anim", "runs6_4x2", anim(3, 8, struct.pack("<hh", 4, 2) + bits(6, [0, 4, 1, 2, 3, 4, 1, 3, 5, 6, 7]), 64, 4, 2))
put("fuzz_anim", "nibble_4x2", anim(6, 4, struct.pack("<hh", 4, 2) + bits(4, [0, 4, 1, 2, 3, 4, 2, 2, 5, 6]), 16, 4, 2))
# Quad head: mode byte (semi, raw, layout, fast fills, blend mode, game walk), tint, colour table, corner,
# texel span, size, and the semi-transparency switch.
def head(mode, tint=(128, 128, 128), corner=(10, 10), span=(3, 1), size=(3, 1), flags=0):
    return bytes([mode, *tint, 0, 0x78, *corner, *span, *size, flags])


runs6 = struct.pack("<hh", 4, 2) + bits(6, [0, 4, 1, 2, 3, 4, 1, 3, 5, 6, 7])
runs4 = struct.pack("<hh", 4, 2) + bits(4, [0, 4, 1, 2, 3, 4, 2, 2, 5, 6])
for target, stream in (("fuzz_comp_sprite6", runs6), ("fuzz_comp_sprite4", runs4)):
    # layout 1 (555 red-high) by the member; 565 red-high semi-transparent, fast fills, blend mode 1, scaled
    # and mirrored; the blue-high layouts drawn the game's way, opaque and blended.
    put(target, "opaque_4x2", head(0x04) + stream)
    put(target, "semi_scaled_mirrored", head(0x31, (64, 200, 90), span=(0x83, 1), size=(7, 3)) + stream)
    put(target, "walk_blue565", head(0x88) + stream)
    put(target, "walk_blue555_semi", head(0xCD, span=(3, 0x81)) + stream)
    put(target, "walk_semi_off", head(0x81, flags=1) + stream)
