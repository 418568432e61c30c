// R4: the reference scene of one frame against the screen memcpy floor: the camera background's dirty tiles
// merged into 24 runs, 12 opaque 64x80 and 2 blended 48x48 6-bit run sprites, all through a 43-layer ordering
// table and its walk, then the dirty mode-2 presentation into the 640x480 front buffer.
#include "POS/VGA.h"
#include "PSXEmu/Arena.h"
#include "PSXEmu/LIBGPU.h"
#include "PSXEmu/LIBGPU_compsprite.h"
#include "PSXEmu/PSXEMU.h"
#include "bench/BenchScreen.h"
#include "bench/Floors.h"
#include "bench/RunSprites.h"
#include "engine/core/GameObject.h"
#include "engine/render/CameraBackground.h"
#include "engine/render/CameraImage.h"
#include "engine/resources/ResourceHeader.h"
#include "engine/resources/ResourceHeap.h"
#include "tools/datakit/CameraEncoder.h"
#include "tools/datakit/TestPicture.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr int kLayers = 43;                   // the game's ordering table
constexpr int kOpaqueLayer = 27;              // where the game's animated objects draw
constexpr int kBlendedLayer = 28;             // above them
constexpr int kColoursX = 0, kColoursY = 240; // the palette area, below the frame and above the picture
constexpr int kSpriteW = 64, kSpriteH = 80, kBlendW = 48, kBlendH = 48;
constexpr int kSpriteCount = 14;
constexpr int kExpectedRuns = 24;
constexpr uint8_t kSpriteCode = 0x64, kQuadCode = 0x2C; // a sized sprite (one run of tiles), a textured quad

struct ScenePiece
{
    int x, y, width, height;
    bool semi;
};

// Four groups of three touching 64x80 sprites, each group over 7 tile columns and 6 tile rows (one merged run a
// row), and one blended 48x48 sprite inside two of the groups.
constexpr ScenePiece kPieces[kSpriteCount] = {
    {8, 8, kSpriteW, kSpriteH, false},     {72, 8, kSpriteW, kSpriteH, false},    {136, 8, kSpriteW, kSpriteH, false},
    {360, 8, kSpriteW, kSpriteH, false},   {424, 8, kSpriteW, kSpriteH, false},   {488, 8, kSpriteW, kSpriteH, false},
    {8, 136, kSpriteW, kSpriteH, false},   {72, 136, kSpriteW, kSpriteH, false},  {136, 136, kSpriteW, kSpriteH, false},
    {360, 136, kSpriteW, kSpriteH, false}, {424, 136, kSpriteW, kSpriteH, false}, {488, 136, kSpriteW, kSpriteH, false},
    {100, 30, kBlendW, kBlendH, true},     {400, 150, kBlendW, kBlendH, true},
};

struct Scene
{
    CameraBackground* background = nullptr;
    uint32_t* table = nullptr;
    PolyFT4* quads[kSpriteCount] = {};
};

// One frame as the engine builds it: objects add their primitives and mark the tiles they cover, the camera
// background adds the runs of tiles to redraw, the walk draws, the marked tiles are presented.
[[gnu::always_inline]] inline void DrawScene(Scene& scene)
{
    InitOrderTable(scene.table, kLayers);
    for (int i = 0; i < kSpriteCount; ++i) {
        const ScenePiece& piece = kPieces[i];
        AddPrimToList(scene.table + (piece.semi ? kBlendedLayer : kOpaqueLayer), scene.quads[i]);
        scene.background->MarkDirtyNow(int16_t(piece.x), int16_t(piece.y), int16_t(piece.x + piece.width - 1),
                                       int16_t(piece.y + piece.height - 1));
    }
    scene.background->Render(scene.table);
    DrawOrderTable(scene.table);
    VGA_PresentDirty(&_psxemu_videomem, 0, 0, 640, 240);
    VGA_ClearDirty();
}

// The timed frames alone go through this one, so that a profile of it counts only steady frames.
[[gnu::noinline]] void DrawSceneFrame(Scene& scene)
{
    DrawScene(scene);
}

[[gnu::noinline]] void DrawSceneWarmUpFrames(Scene& scene, int frames)
{
    for (int i = 0; i < frames; ++i) {
        DrawScene(scene);
    }
}

// Primitives of a kind (code without its raw and semi-transparent bits) on a layer: its list runs from the entry
// to the next entry.
int CountLayerPrims(const uint32_t* table, int layer, uint8_t code)
{
    int count = 0;
    const ArenaAddr end = Arena_AddrOf(&table[layer + 1]);
    for (ArenaAddr p = table[layer]; p != end && p != kPrimEnd && Arena_Contains(p, 12); p = *Arena_As<uint32_t>(p)) {
        count += (Arena_As<uint8_t>(p)[11] & 0xFC) == code ? 1 : 0;
    }
    return count;
}

double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

const std::vector<uint8_t>& PictureBits()
{
    static const std::vector<uint8_t> bits =
        CameraEncoder_EncodePicture(TestPicture_Draw(kCameraImageWidth, kCameraImageHeight, 1));
    return bits;
}

void BM_R4_ReferenceScene(benchmark::State& state)
{
    if (!BenchScreen_SetUp()) {
        state.SkipWithError("no display");
        return;
    }
    // Another benchmark of this program may have released the video memory.
    if (!PSXEMU_VramAllocated) {
        PSXEMU_SetDispType(DISPTYPE_RGB565);
        if (PSXEMU_VideoAlloc() != 0) {
            state.SkipWithError("no video memory");
            return;
        }
    }
    DrawEnv env;
    PutDrawEnv(SetDefDrawEnv(&env, 0, 0, 640, 240));
    CompSprite_Install();
    VGA_SetCopyMode(2);
    ResourceHeap_Init();
    CameraImage_BuildTables();
    BenchRuns_Colours(kColoursX, kColoursY);

    const std::vector<uint8_t>& bits = PictureBits();
    ResourceHandle picture = ResourceHeap_Alloc(ResourceType_Make("Bits"), 125, uint32_t(bits.size()));
    const ArenaAddr tableAddr = Arena_Alloc(kLayers * 4);
    const ArenaAddr quadsAddr = Arena_Alloc(uint32_t(sizeof(PolyFT4) * kSpriteCount));
    const ArenaAddr opaqueRuns = BenchRuns_Frame(6, kSpriteW, kSpriteH);
    const ArenaAddr blendedRuns = BenchRuns_Frame(6, kBlendW, kBlendH);
    auto release = [&] {
        Arena_Free(blendedRuns);
        Arena_Free(opaqueRuns);
        Arena_Free(quadsAddr);
        Arena_Free(tableAddr);
        if (picture) {
            ResourceHeap_Release(picture);
        }
    };
    if (!picture || !tableAddr || !quadsAddr || !opaqueRuns || !blendedRuns) {
        release();
        state.SkipWithError("no room in the arena");
        return;
    }
    std::memcpy(ResourceHeap_Data(picture), bits.data(), bits.size());

    PtrArray list(8);
    PtrArray* savedList = gObjectList;
    gObjectList = &list;
    int32_t camera[2] = {0, 0};
    Scene scene;
    scene.background = new CameraBackground(picture, camera);
    scene.table = Arena_As<uint32_t>(tableAddr);
    for (int i = 0; i < kSpriteCount; ++i) {
        const ScenePiece& piece = kPieces[i];
        scene.quads[i] = Arena_As<PolyFT4>(quadsAddr) + i;
        BenchRuns_Quad(scene.quads[i], piece.semi ? blendedRuns : opaqueRuns, 6, piece.semi, piece.x, piece.y,
                       piece.width, piece.height, 1, 1, kColoursX, kColoursY);
    }

    // The tiles marked in one frame are redrawn in the next: two frames reach the steady state.
    std::string error;
    DrawSceneWarmUpFrames(scene, 3);
    if (!scene.background->tiles) {
        error = "camera background not made";
    } else if (const int runs = CountLayerPrims(scene.table, 1, kSpriteCode); runs != kExpectedRuns) {
        error = "the camera background drew " + std::to_string(runs) + " runs, not 24";
    }

    if (error.empty()) {
        const double floorSeconds = Floor_MemcpyScreenSeconds();
        const double cpuBefore = ProcessCpuSeconds();
        for (auto _ : state) {
            DrawSceneFrame(scene);
            benchmark::ClobberMemory();
        }
        const double cpu = ProcessCpuSeconds() - cpuBefore;
        state.counters["x_floor"] = cpu / double(state.iterations()) / floorSeconds;
        state.counters["runs"] = CountLayerPrims(scene.table, 1, kSpriteCode);
        state.counters["sprites"] = CountLayerPrims(scene.table, kOpaqueLayer, kQuadCode) +
                                    CountLayerPrims(scene.table, kBlendedLayer, kQuadCode);
    }

    list.Remove(scene.background);
    delete scene.background;
    gObjectList = savedList;
    release();
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
    }
}
BENCHMARK(BM_R4_ReferenceScene);

} // namespace
