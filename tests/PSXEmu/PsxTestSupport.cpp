// Shared fixture for video-memory tests: set-up per layout, ordering tables in the arena, golden images.
#include "PsxTestSupport.h"

#include "PSXEmu/PSXEMU_seams.h"
#include "tests/harness/VramGolden.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

// Brings the emulated video memory to a known state for a test and takes it down again, with
// helpers that build primitives, read and write single pixels and compare areas with stored
// images. Set-up has to come first, because the ordering tables and their primitives are allocated
// from the arena it creates and the pixel helpers reach into the video memory it allocates. Pixels
// are packed and unpacked through the emulator's own layout functions and shifts, so tests need
// not spell out the bits of either layout.
void Psx_SetUp(TestLayout layout, int drawW, int drawH)
{
    // A failed ASSERT returns from this function only, not from the test that called it.
    ASSERT_TRUE(Arena_Init(8u << 20));
    PSXEMU_Init(0);
    ASSERT_EQ(PSXEMU_SetDispType(layout == TestLayout::L555 ? DISPTYPE_RGB555 : DISPTYPE_RGB565), 0);
    ASSERT_EQ(PSXEMU_VideoAlloc(), 0);
    DrawEnv draw;
    SetDefDrawEnv(&draw, 0, 0, drawW, drawH);
    PutDrawEnv(&draw);
    GpuTexPage = GpuTexPageState{};
}

// Undoes the set-up in reverse, with the arena last, and clears the global tables, hooks and flags
// that would otherwise carry over into the next test.
void Psx_TearDown()
{
    PSXEMU_VideoRelease();
    // The ordering tables registered lived in the arena that goes now; a later arena puts others at their places.
    for (OrderTableRange& r : OrderTableRanges) {
        r = OrderTableRange{};
    }
    gOrderTableRing = 0;
    PSXEMU_SetHook(0, nullptr);
    PSXEMU_SetHook(1, nullptr);
    PSXEMU_SuppressPresent = 0;
    Arena_Shutdown();
}

uint16_t* Vram()
{
    return _psxemu_videomem.memory;
}
uint16_t VramAt(int x, int y)
{
    // Pixels lie row after row, kVramWidth to a row, and the coordinates are not checked, so
    // callers must stay inside video memory.
    return Vram()[size_t(y) * kVramWidth + x];
}
void VramSet(int x, int y, uint16_t pixel)
{
    Vram()[size_t(y) * kVramWidth + x] = pixel;
}

uint16_t Native5(int r, int g, int b, bool mask)
{
    return uint16_t(PSXEMU_Pack5(r, g, b) | (mask ? PSXEMU_MaskBit() : 0));
}

void Comps(uint16_t pixel, int& r, int& g, int& b, int& mask)
{
    // Components come back as five bits, 0 to 31, the same range Native5 takes.
    r = (pixel >> PSXEMU_ComponentShifts[0]) & 31;
    g = (pixel >> PSXEMU_ComponentShifts[1]) & 31;
    b = (pixel >> PSXEMU_ComponentShifts[2]) & 31;
    mask = (pixel >> PSXEMU_ComponentShifts[3]) & 1;
}

TestOT::TestOT(int layers) : layers_(layers)
{
    // The table goes through Alloc like any primitive, so it is in blocks_ too and the destructor
    // needs no separate step for it.
    table_ = static_cast<uint32_t*>(Alloc(uint32_t(layers) * 4));
    InitOrderTable(table_, layers);
}

// Has to run while the arena still exists, so a TestOT must be gone before Psx_TearDown.
TestOT::~TestOT()
{
    for (ArenaAddr a : blocks_) {
        Arena_Free(a);
    }
}

// The memory comes back zeroed and stays owned by this object, so callers must not free it
// themselves.
void* TestOT::Alloc(uint32_t bytes)
{
    const ArenaAddr a = Arena_Alloc(bytes);
    EXPECT_NE(a, 0u);
    blocks_.push_back(a);
    std::memset(Arena_Ptr(a), 0, bytes);
    return Arena_Ptr(a);
}

void TestOT::Clear()
{
    // Only the table is reset; primitives already allocated keep their memory until the object is
    // destroyed.
    InitOrderTable(table_, layers_);
}

TileP MakeTile(int x, int y, int w, int h, uint8_t r, uint8_t g, uint8_t b, bool semi)
{
    TileP t{};
    InitTile(&t);
    // The fourth byte is the primitive's code, written after InitTile so that this value stands:
    // 0x60, or 0x62 when semi-transparent.
    t.c = {r, g, b, uint8_t(0x60 | (semi ? 2 : 0))};
    t.x = int16_t(x);
    t.y = int16_t(y);
    t.w = int16_t(w);
    t.h = int16_t(h);
    return t;
}

TPagePrim MakeTPagePrim(TPageWord word)
{
    TPagePrim p{};
    SetTPagePrim(&p, 0, 0, word);
    return p;
}

PolyF3 MakeF3(PrimXY a, PrimXY b, PrimXY c, uint8_t r, uint8_t g, uint8_t bl, bool semi)
{
    PolyF3 p{};
    InitPolyFlat3(&p);
    p.c = {r, g, bl, uint8_t(0x20 | (semi ? 2 : 0))};
    p.p[0] = a;
    p.p[1] = b;
    p.p[2] = c;
    return p;
}

PolyF4 MakeF4(PrimXY a, PrimXY b, PrimXY c, PrimXY d, uint8_t r, uint8_t g, uint8_t bl, bool semi)
{
    PolyF4 p{};
    InitPolyFlat4(&p);
    p.c = {r, g, bl, uint8_t(0x28 | (semi ? 2 : 0))};
    p.p[0] = a;
    p.p[1] = b;
    p.p[2] = c;
    p.p[3] = d;
    return p;
}

SpriteP MakeSprite(int x, int y, int w, int h, int u, int v, ClutWord clut, uint8_t r, uint8_t g, uint8_t b, bool semi,
                   bool raw)
{
    SpriteP s{};
    InitSprite(&s);
    // Semi-transparency is bit 1 and raw texture is bit 0 of the code, so a sprite with both has
    // 0x67.
    s.c = {r, g, b, uint8_t(0x64 | (semi ? 2 : 0) | (raw ? 1 : 0))};
    s.x = int16_t(x);
    s.y = int16_t(y);
    // Texture coordinates keep only their low eight bits, so 256 becomes 0.
    s.u = uint8_t(u);
    s.v = uint8_t(v);
    s.clut = clut;
    s.w = int16_t(w);
    s.h = int16_t(h);
    return s;
}

void ExpectGolden(const std::string& name, int x, int y, int w, int h)
{
    // The path is built from the source directory, so the images are found whatever directory the
    // tests run in.
    VramGolden_Expect(std::string(KIV_SOURCE_DIR) + "/tests/PSXEmu/golden", name, [](int px, int py) { return uint16_t(VramAt(px, py)); }, x, y, w, h);
}

void FillTexturePattern(uint32_t seed)
{
    std::mt19937 rng(seed);
    uint16_t* v = Vram();
    // Texture pages live in rows 256..511; some zero texels so transparency shows.
    for (uint32_t i = 256u * kVramWidth; i < kVramPixels; ++i) {
        const uint32_t x = rng();
        // The low three bits decide on a zero texel, about one in eight, and the colour comes from
        // bits 8 to 23, so the two choices do not share bits.
        v[i] = (x & 7) == 0 ? 0 : uint16_t(x >> 8);
    }
}
