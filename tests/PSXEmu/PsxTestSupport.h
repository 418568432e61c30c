// Shared fixture for video-memory tests: a fresh arena and video memory in one pixel layout, primitive
// builders, and golden images of video-memory regions.
#pragma once

#include "PSXEmu/Arena.h"
#include "PSXEmu/LIBGPU.h"
#include "PSXEmu/LIBGPU_raster.h"
#include "PSXEmu/PSXEMU.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

enum class TestLayout { L555, L565 };

inline const char* LayoutName(TestLayout l)
{
    return l == TestLayout::L555 ? "555" : "565";
}
inline std::string LayoutParamName(const testing::TestParamInfo<TestLayout>& p)
{
    return std::string("L") + LayoutName(p.param);
}

// Brings the emulation up in a layout: tables, video memory (black with the mask bit), the game's draw and
// display environments at the origin.
void Psx_SetUp(TestLayout layout, int drawW = 640, int drawH = 240);
void Psx_TearDown();

uint16_t* Vram();
uint16_t VramAt(int x, int y);
void VramSet(int x, int y, uint16_t pixel);

// Native pixel of 5-bit components in the current layout; with the mask bit when asked.
uint16_t Native5(int r, int g, int b, bool mask = false);
void Comps(uint16_t pixel, int& r, int& g, int& b, int& mask);

// A tiny ordering table in the arena; primitives are copied into the arena and added to a layer.
class TestOT
{
public:
    explicit TestOT(int layers = 4);
    ~TestOT();
    template <class P> P* Add(int layer, const P& prim)
    {
        auto* p = static_cast<P*>(Alloc(sizeof(P)));
        std::memcpy(p, &prim, sizeof(P));
        AddPrimToList(&table_[layer], p);
        return p;
    }
    void* Alloc(uint32_t bytes);
    void Draw() { DrawOrderTable(table_); }
    uint32_t* Table() { return table_; }
    void Clear();

private:
    int layers_;
    uint32_t* table_ = nullptr;
    std::vector<ArenaAddr> blocks_;
};

// Primitive builders (colours as 8-bit levels).
TileP MakeTile(int x, int y, int w, int h, uint8_t r, uint8_t g, uint8_t b, bool semi = false);
TPagePrim MakeTPagePrim(TPageWord word);
PolyF3 MakeF3(PrimXY a, PrimXY b, PrimXY c, uint8_t r, uint8_t g, uint8_t bl, bool semi = false);
PolyF4 MakeF4(PrimXY a, PrimXY b, PrimXY c, PrimXY d, uint8_t r, uint8_t g, uint8_t bl, bool semi = false);
SpriteP MakeSprite(int x, int y, int w, int h, int u, int v, ClutWord clut, uint8_t r, uint8_t g, uint8_t b,
                   bool semi = false, bool raw = false);

// Golden image of a rectangle of video memory: tests/PSXEmu/golden/<name>.txt, rewritten when
// KIV_UPDATE_GOLDEN=1.
void ExpectGolden(const std::string& name, int x, int y, int w, int h);

// A deterministic pattern of texels and colour tables for textured tests.
void FillTexturePattern(uint32_t seed);
