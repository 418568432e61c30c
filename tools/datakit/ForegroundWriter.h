// Writes a camera's 'FG1 ' chunk: a sprite count, then commands (mask sprites, always-redrawn rectangles,
// LZ-packed blocks of further commands), ended by -1.
#pragma once

#include "tools/datakit/FuzzSeeds.h"

#include <cstdint>
#include <vector>

class ForegroundWriter
{
public:
    // A mask sprite: one u32 row mask per row, bit 0 the leftmost pixel.
    ForegroundWriter& Sprite(int depth, int x, int y, int width, const std::vector<uint32_t>& masks);
    // A rectangle the camera background always redraws at the depth.
    ForegroundWriter& Rect(int depth, int x, int y, int width, int height);
    // The inner writer's commands, LZ-packed and ended by -4 unless withEnd is false (its count is added to
    // this one's).
    ForegroundWriter& Packed(const ForegroundWriter& inner, bool withEnd = true);
    // A raw 12-byte header, for broken chunks.
    ForegroundWriter& Header(uint16_t command, uint16_t a, uint16_t b, uint16_t c, uint16_t d, uint16_t e);
    ForegroundWriter& Bytes(const std::vector<uint8_t>& raw);

    // The chunk: byte 0 the count (the sprites written, unless countOverride >= 0), then the commands and -1
    // (left out when withEnd is false).
    std::vector<uint8_t> Chunk(int countOverride = -1, bool withEnd = true) const;

    int sprites = 0;
    std::vector<uint8_t> stream;
};

// Seeds of fuzz/fuzz_foreground: good chunks of each command and broken variants.
std::vector<FuzzSeed> ForegroundWriter_FuzzSeeds();
