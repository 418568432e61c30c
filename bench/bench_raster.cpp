// Rasteriser speed against the memory floors: flat spans (full-width and 32-pixel) and full-frame
// semi-transparent fills (large-table and three-lookup paths), all through the real ordering-table walk.
#include "PSXEmu/Arena.h"
#include "PSXEmu/LIBGPU.h"
#include "PSXEmu/PSXEMU.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kFrameW = 640, kFrameH = 240;
constexpr size_t kFrameBytes = size_t(kFrameW) * kFrameH * 2;

void SetUpVram()
{
    static bool ready = false;
    if (ready) {
        return;
    }
    Arena_Init(8u << 20);
    PSXEMU_Init(0);
    PSXEMU_SetDispType(DISPTYPE_RGB565);
    PSXEMU_VideoAlloc();
    DrawEnv env;
    PutDrawEnv(SetDefDrawEnv(&env, 0, 0, kFrameW, kFrameH));
    ready = true;
}

// An ordering table of one layer holding the given primitives in drawing order.
struct Frame
{
    uint32_t* table = nullptr;
    std::vector<ArenaAddr> blocks;
    Frame()
    {
        const ArenaAddr t = Arena_Alloc(16);
        blocks.push_back(t);
        table = Arena_As<uint32_t>(t);
        InitOrderTable(table, 1);
    }
    ~Frame()
    {
        for (ArenaAddr a : blocks) {
            Arena_Free(a);
        }
    }
    template <class P> void Add(const P& prim)
    {
        const ArenaAddr a = Arena_Alloc(sizeof(P));
        blocks.push_back(a);
        std::memcpy(Arena_Ptr(a), &prim, sizeof(P));
        AddPrimToList(table, Arena_Ptr(a));
    }
};

PolyF4 Quad(int x, int y, int w, int h)
{
    PolyF4 p{};
    InitPolyFlat4(&p);
    p.c = {200, 120, 40, 0x28};
    p.p[0] = {int16_t(x), int16_t(y)};
    p.p[1] = {int16_t(x + w), int16_t(y)};
    p.p[2] = {int16_t(x), int16_t(y + h)};
    p.p[3] = {int16_t(x + w), int16_t(y + h)};
    return p;
}

TileP SemiTile(int x, int y, int w, int h)
{
    TileP t{};
    InitTile(&t);
    t.c = {96, 48, 160, 0x62};
    t.x = int16_t(x);
    t.y = int16_t(y);
    t.w = int16_t(w);
    t.h = int16_t(h);
    return t;
}

TPagePrim Page(int blend)
{
    TPagePrim p{};
    SetTPagePrim(&p, 0, 0, MakeTPage(0, blend, 0, 0));
    return p;
}

void BM_FloorMemsetFrame(benchmark::State& state)
{
    std::vector<uint8_t> dst(kFrameBytes);
    for (auto _ : state) {
        std::memset(dst.data(), 0x33, kFrameBytes);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrameW * kFrameH);
}
BENCHMARK(BM_FloorMemsetFrame);

// R1: one flat quad over the whole frame, full-width spans.
void BM_R1_FlatSpanFullWidth(benchmark::State& state)
{
    SetUpVram();
    Frame f;
    f.Add(Quad(0, 0, kFrameW, kFrameH));
    for (auto _ : state) {
        DrawOrderTable(f.table);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrameW * kFrameH);
}
BENCHMARK(BM_R1_FlatSpanFullWidth);

// R1: the same pixels as 20 columns of 32-pixel spans.
void BM_R1_FlatSpan32(benchmark::State& state)
{
    SetUpVram();
    Frame f;
    for (int k = 0; k < kFrameW / 32; ++k) {
        f.Add(Quad(k * 32, 0, 32, kFrameH));
    }
    for (auto _ : state) {
        DrawOrderTable(f.table);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrameW * kFrameH);
}
BENCHMARK(BM_R1_FlatSpan32);

// R2: a full-frame semi-transparent fill through the large blended table (one lookup a pixel).
void BM_R2_SemiFillLarge(benchmark::State& state)
{
    SetUpVram();
    Frame f;
    f.Add(SemiTile(0, 0, kFrameW, kFrameH));
    f.Add(Page(0));
    for (auto _ : state) {
        DrawOrderTable(f.table);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrameW * kFrameH);
}
BENCHMARK(BM_R2_SemiFillLarge);

// R2: the frame as ten 128x120 fills, each below the large-table size: three lookups a pixel.
void BM_R2_SemiFill3Lookup(benchmark::State& state)
{
    SetUpVram();
    Frame f;
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 5; ++x) {
            f.Add(SemiTile(x * 128, y * 120, 128, 120));
        }
    }
    f.Add(Page(0));
    for (auto _ : state) {
        DrawOrderTable(f.table);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrameW * kFrameH);
}
BENCHMARK(BM_R2_SemiFill3Lookup);

} // namespace

namespace {

// Per-polygon cost: the same 20 quads one row tall, so set-up dominates.
void BM_PolygonSetup(benchmark::State& state)
{
    SetUpVram();
    Frame f;
    for (int k = 0; k < kFrameW / 32; ++k) {
        f.Add(Quad(k * 32, 0, 32, 1));
    }
    for (auto _ : state) {
        DrawOrderTable(f.table);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * (kFrameW / 32));
}
BENCHMARK(BM_PolygonSetup);

} // namespace
