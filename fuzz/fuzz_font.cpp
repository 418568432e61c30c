// Fuzz target for 'Font' resources: any bytes load or are refused without leaving the sheet or video memory.
#include "engine/render/Font.h"
#include "engine/render/TextMessage.h"
#include "engine/render/Vram.h"
#include "engine/resources/ResourceHeader.h"
#include "engine/resources/ResourceHeap.h"
#include "fuzz/VideoFuzz.h"

#include <cstdint>
#include <cstring>

namespace {

// Offers the input to the font sheet as a resource and, only if the sheet loads, draws a short
// text through an ordering table. The drawing setup and the table are made once and reused, while
// the heap, video memory and palette area are prepared again for each input.
bool SetUp()
{
    FuzzVideo_SetUpDrawing();
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = SetUp();
    static uint32_t* ot = Arena_As<uint32_t>(Arena_Alloc(43 * 4));
    (void)ready;
    if (size > 200000 || !ot) {
        return 0;
    }
    ResourceHeap_Init();
    Vram_Reset();
    Vram_Reserve(0, 0, 639, 271);
    Palette_InitArea(0, 240, 640, 32);
    // Both resource ids get tried: an odd first byte gives 2, an even one or an empty input gives
    // 1.
    const int16_t id = size > 0 && (data[0] & 1) ? 2 : 1;
    ResourceHandle h = ResourceHeap_Alloc(ResourceType_Make("Font"), uint32_t(id), uint32_t(size));
    if (!h) {
        return 0;
    }
    if (size > 0) {
        std::memcpy(ResourceHeap_Data(h), data, size);
    }
    FontSheet sheet;
    if (sheet.Load(id)) {
        Font font;
        font.Init(8, kMessagePalette, &sheet);
        InitOrderTable(ot, 43);
        font.DrawText(ot, "Ag\x07\x9A", 0, 0, 0, 0, 0, 1, 128, 128, 128, 0, 0x20000, 640, 3);
        DrawOrderTable(ot);
        font.Release();
        sheet.Free();
    }
    return 0;
}
