// Fuzz target for 'Anim' resources: bytes 0-1 are the frame set offset, bytes 2-3 the maximum size, the rest the
// resource data. The animation is bound, stepped, drawn through the walk (run frames by the run renderers) and
// released.
#include "PSXEmu/Arena.h"
#include "PSXEmu/LIBGPU.h"
#include "PSXEmu/LIBGPU_compsprite.h"
#include "PSXEmu/PSXEMU.h"
#include "engine/core/GameObject.h"
#include "engine/core/PtrArray.h"
#include "engine/render/SpriteAnim.h"
#include "engine/render/Vram.h"
#include "engine/resources/ResourceHeap.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static uint32_t* table = nullptr;
    if (!table) {
        Arena_Init(16u << 20);
        ResourceHeap_Init();
        PSXEMU_Init(0);
        PSXEMU_SetDispType(DISPTYPE_RGB565);
        PSXEMU_VideoAlloc();
        DrawEnv env;
        PutDrawEnv(SetDefDrawEnv(&env, 0, 0, 640, 240));
        gAnimationList = new PtrArray(8);
        table = Arena_As<uint32_t>(Arena_Alloc(64 * 4));
        CompSprite_Install();
    }
    if (size < 4 || size > 65536) {
        return 0;
    }
    Vram_Reset();
    Vram_Reserve(0, 0, 639, 479);
    Palette_InitArea(0, 480, 1024, 32);
    const int32_t setOffset = data[0] | data[1] << 8;
    const int16_t maxW = int16_t(data[2] % 128), maxH = int16_t(data[3] % 128);
    // The resource ends where the input does, so a read past it leaves the allocation's bytes.
    ResourceHandle res = ResourceHeap_Alloc(ResourceType_Make("Anim"), 1, uint32_t((size - 4 + 3) & ~size_t(3)));
    if (!res) {
        return 0;
    }
    std::memcpy(ResourceHeap_Data(res), data + 4, size - 4);
    SpriteAnim anim;
    if (anim.Init(setOffset, nullptr, maxW, maxH, res, 1)) {
        anim.eventCallbacks = &gFrameEventTable[data[0] % kFrameEventCount];
        for (int t = 0; t < 6; ++t) {
            SpriteAnim_TickAll(gAnimationList);
            InitOrderTable(table, 64);
            anim.scale = t & 1 ? 0x8000 : 0x10000;
            anim.flags = uint16_t(anim.flags ^ (t & 2 ? AnimFlag::FlipX : 0));
            anim.Render(100, 60, table, 0, 0);
            DrawOrderTable(table);
        }
        int16_t w, h;
        anim.GetImageSize(&w, &h);
        anim.SetFrame(int16_t(data[1]));
        anim.GetFramePoint(-1, 3);
    }
    anim.Release();
    ResourceHeap_Release(res);
    return 0;
}
