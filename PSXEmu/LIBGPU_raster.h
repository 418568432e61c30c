// The software rasteriser's shared state: clip rectangle, polygon record, edge states, and the entry points the
// ordering-table walk calls.
#pragma once

#include "PSXEmu/LIBGPU.h"
#include "PSXEmu/PSXEMU.h"

#include <cstdint>

// Clip rectangle in 1/16 pixels, right and bottom inclusive.
struct ClipRect
{
    int32_t left, top, right, bottom;
    int32_t nearLimit, farLimit;
};
extern ClipRect gClipRect;

inline constexpr uint8_t kOutLeft = 1, kOutRight = 2, kOutAbove = 4, kOutBelow = 8;

// A clipped self-intersecting quad can gain more vertices than a convex one; the buffers hold this many and the
// clipper stops emitting beyond it.
inline constexpr int kPolyMaxVertices = 16;

struct PolyVertex
{
    int32_t x, y, z, spare;
    float invW;
    int32_t u, v;
    int32_t r, g, b;
};

struct PolyState
{
    uint8_t r, g, b;
    uint8_t code;
    uint8_t count;
    uint8_t clipNeeded;
    uint8_t perspective;
    TPageWord tpage;
    ClutWord clut;
    PolyVertex v[kPolyMaxVertices];
};

struct EdgeState
{
    int32_t x;       // 16.16 pixels
    int32_t u, v;    // 22.10 texels
    int32_t r, g, b; // x 8192
};
struct EdgeStep
{
    int32_t x, u, v, r, g, b;
    int32_t height; // 1/16 pixels
};

struct RasterState
{
    const PolyVertex* vertices;
    const uint16_t* clut; // null for 15-bit pages
    const uint16_t* texels;
    uint32_t clutIndex;  // colour table position as a pixel index (fetches wrap inside the memory)
    uint32_t texelIndex; // page origin as a pixel index
    const uint8_t* modPlain[3];
    const uint16_t* modShifted[3];
    NativePixel flat;
    uint8_t flatR, flatG, flatB; // 5-bit components of the flat colour
    EdgeState left, right;
    EdgeStep leftStep, rightStep;
    uint16_t* target; // first pixel of the drawing target
};
extern RasterState gRaster;
extern uint16_t* GpuDrawTarget;

using EdgeSetupFn = void (*)(EdgeState& edge, EdgeStep& step, const PolyVertex& a, const PolyVertex& b);

void ClipSetRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t nearLimit, int32_t farLimit);
uint8_t ClipOutcode(int32_t x, int32_t y);
int ClipLine(int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1);
void ClipLineEnd(int32_t& x, int32_t& y, int32_t dx, int32_t dy, uint8_t outcode);
PolyState* ClipPolygon(PolyState* state);
PolyState* PolyPrepare(const uint8_t* prim, int32_t ox, int32_t oy);
void PolyRender(PolyState* state, int32_t ox, int32_t oy);
// An untextured, unshaded quad whose corners make an upright rectangle, drawn without the clipper and the edge
// walk (the same pixels). False, with nothing drawn, for any other shape. Only the walk calls it.
bool PolyFlatRect(const uint8_t* prim, int32_t ox, int32_t oy);
// Whether the walk takes PolyFlatRect for such quads; false sends them through the general path.
extern bool gRasterRectPath;
// Opaque ones wait as runs (rows top..top+rows-1 from row on, between two upright edges in 16.16 pixels) and are
// drawn together, a band of rows across all of them at a time, in their order: each pixel gets the same writes in
// the same order, and the line two narrow neighbours share is written while held. The walk draws the waiting runs
// before any other primitive and at its end; nothing else may draw while runs wait.
void FlatRunAdd(uint16_t* row, int32_t top, int32_t rows, int32_t leftX, int32_t rightX, uint16_t pixel);
void FlatRunsDraw();
extern int gFlatRunCount;
inline void FlatRunsFlush()
{
    if (gFlatRunCount != 0) {
        FlatRunsDraw();
    }
}
void PolyWalkEdges(PolyState* state, EdgeSetupFn setup, SpanFn span);
void EdgeSetupFlat(EdgeState& edge, EdgeStep& step, const PolyVertex& a, const PolyVertex& b);
void EdgeSetupGouraud(EdgeState& edge, EdgeStep& step, const PolyVertex& a, const PolyVertex& b);
void EdgeSetupTex(EdgeState& edge, EdgeStep& step, const PolyVertex& a, const PolyVertex& b);
void DrawLinePrim(const uint8_t* prim, int32_t ox, int32_t oy);
void DrawLineFlat(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t red, uint8_t green, uint8_t blue);
void DrawLineGouraud(const uint8_t* prim, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t* colour0,
                     const uint8_t* colour1);
void CompSpriteMask(PolyState* state, int32_t width, int32_t height, ArenaAddr masks, int32_t x0, int32_t y0);

// (a * b) >> 16 with a 64-bit product.
inline int32_t MulShift16(int32_t a, int32_t b)
{
    return int32_t((int64_t(a) * int64_t(b)) >> 16);
}

// Whether textured spans blend by the standard rule eight pixels at a time in vector arithmetic (the same pixels);
// false sends every blended texel through the tables.
extern bool gRasterVectorBlend;

// Whether long flat fills use 32-byte stores (AVX2, chosen by the processor test); false keeps the 16-byte ones.
// The pixels are the same either way.
extern bool gRasterWideStores;

// The span and sprite members of one layout.
SpanRoutineTable Raster_SpanTable(bool is565);

// Sets the draw area (clip of the current DrawEnv and the rasteriser clip), clamped to the video memory.
void Gpu_SetDrawArea(int32_t x, int32_t y, int32_t w, int32_t h);

// Rectangle fills of the walk (rect in pixels, already offset): opaque, blended, large-table blended.
void FillPrimRect(int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* prim);
void BlendHalfResImage(int32_t x0, int32_t y0, int32_t x1, int32_t y1, ArenaAddr image);
