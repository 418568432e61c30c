// Menu art the start level's two art sets draw alike: the door the talking head steps through and the start
// file's cursor rings, key-assignment arrows and sparkle.
#pragma once

#include "engine/render/FrameCodec.h"
#include "tools/mksample/SampleArtCanvas.h"
#include "tools/mksample/SampleFiles.h"

#include <cstdint>
#include <string>
#include <vector>

// A stone arch whose two wooden leaves slide apart; open runs from 0 (shut) to 72 (gone). rings: an iron ring
// on each leaf.
SampleCanvas SampleMenuArt_ArchDoor(int open, bool rings);

// The sparkle's animation and the palette entries its rays, core and sparks take.
struct SampleSparkleStyle
{
    int bitsPerPixel;
    FrameCompression kind;
    std::vector<uint16_t> palette;
    uint8_t ray, crossRay, core;
    int coreShades;
    uint8_t spark;
};

// "STARTANM.BND": the cursor rings and the key-assignment arrows ('Anim' 8002), the sparkle ('Anim' 367) and a
// whole 256-colour palette ('Palt' 8003).
bool SampleMenuArt_AddStartAnims(SampleFiles* out, const SampleSparkleStyle& sparkle, std::string* error);
