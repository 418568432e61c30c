// Menu art the start level's two art sets draw alike: the door the talking head steps through and the start
// file's cursor rings, key-assignment arrows and sparkle.
#pragma once

#include "engine/render/FrameCodec.h"
#include "tools/mksample/SampleArtCanvas.h"
#include "tools/mksample/SampleFiles.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A stone arch whose two wooden leaves slide apart; open runs from 0 (shut) to 72 (gone). rings: an iron ring
// on each leaf.
SampleCanvas SampleMenuArt_ArchDoor(int open, bool rings);

// The pause menu's moods, "EMOHAP.BAN" ('Anim' 201), "EMOANGRY.BAN" (202) and "EMONORM.BAN" (203): a blinking
// disc each; features draws a mood's face onto its disc (mood 0 calm, 1 happy, 2 cross; the eyes open or shut).
bool SampleMenuArt_AddMoods(SampleFiles* out, const std::function<void(SampleCanvas&, int mood, bool open)>& features,
                            std::string* error);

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
