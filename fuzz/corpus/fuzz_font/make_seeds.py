# Writes the seed 'Font' resources of fuzz_font: a small valid sheet and the ways one can be damaged.
import struct

def font(w, h, bpp, pixels=None, pad=b"\0" * 34):
    body = struct.pack("<hhh", w, h, bpp) + pad
    if pixels is None:
        pixels = bytes((i * 37) & 0xFF for i in range(max(w, 0) // 4 * 2 * max(h, 0)))
    return body + pixels

seeds = {
    "valid_16x8.bin": font(16, 8, 4),
    "valid_16bpp.bin": font(8, 4, 16),
    "truncated.bin": font(16, 8, 4)[:-3],
    "zero_height.bin": font(16, 0, 4),
    "negative_width.bin": font(-16, 8, 4, pixels=b"\x11" * 64),
    "too_wide.bin": font(260, 2, 4, pixels=b"\x22" * 260),
    "header_only.bin": struct.pack("<hh", 16, 8),
}
for name, data in seeds.items():
    with open(name, "wb") as f:
        f.write(data)
