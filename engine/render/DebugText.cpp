// Debug text: the stream DbgPrintf writes to, with the debug font's video-memory areas kept free.
#include "engine/render/DebugText.h"

#include "PSXEmu/LIBGPU.h"
#include "engine/render/DisplayBuffers.h"
#include "engine/render/Vram.h"

// Holds one text buffer and the stream it is printed to; DebugText_Init must open the stream
// before a print or flush.
int32_t gDebugTextStream = 0;
char gDebugTextBuffer[kDebugTextBufferSize] = {};

int32_t DebugText_Init()
{
    // The flag keeps a repeated Init from reserving the same areas twice.
    if (!gDebugFontReserved) {
        Vram_Reserve(960, 256, 991, 287);
        Vram_Reserve(960, 384, 975, 385);
        gDebugFontReserved = 1;
    }
    DbgTextReset();
    gDebugTextStream = DbgTextOpen(8, 16, gDisplayBuffers.width, 200, 0, kDebugTextBufferSize);
    DbgTextSelect(gDebugTextStream);
    gDebugTextBuffer[0] = 0;
    return 0;
}

void DebugText_Print()
{
    // Passing the buffer through "%s" keeps percent signs in it from being read as formats.
    DbgTextPrint(gDebugTextStream, "%s", gDebugTextBuffer);
    DbgTextFlush(gDebugTextStream);
}

void DebugText_Flush()
{
    DebugText_Print();
    gDebugTextBuffer[0] = 0;
}

int32_t DebugText_Unused()
{
    return 0;
}
