// Fixed-point 3-D geometry of the console interface (angles, matrices, projection with outcodes) and the cache of
// 8-bit texture pages pre-converted to 16-bit texels.
#pragma once

#include "PSXEmu/LIBGPU.h"

#include <cstdint>

// ---- Geometry: angles in 4096ths of a turn, everything else 12 fraction bits (4096 = 1.0) ----

inline constexpr int kGeomOne = 4096;
inline constexpr int kGeomCosEntries = 8192;
inline constexpr int kGeomStackDepth = 20;
inline constexpr int32_t kGeomDefaultScreen = 1000;

struct GeomMatrix
{
    int16_t m[3][3];
    int32_t t[3]; // translation
};
struct GeomVecS
{
    int16_t x, y, z;
};
struct GeomVecL
{
    int32_t x, y, z;
};

struct GeomState
{
    int32_t screen = kGeomDefaultScreen;
    int32_t offsetX = 0, offsetY = 0;
    GeomMatrix current;
    GeomMatrix stack[kGeomStackDepth];
    int32_t depth = 0;
    bool tableBuilt = false;
};
extern GeomState gGeom;
extern int16_t gGeomCosTable[kGeomCosEntries];

// Builds the cosine table once and resets the current matrix to the identity (no translation).
void Geom_Init();
int32_t Geom_Cos(int32_t angle);
int32_t Geom_Sin(int32_t angle);
// Angle of atan(ratio / 4096), and of (y, x); (0, 0) gives 0.
int32_t Geom_Atan(int32_t ratio);
int32_t Geom_Atan2(int32_t y, int32_t x);
// sqrt(a / 4096) * 4096, and the plain integer square root; negative arguments give 0.
int32_t Geom_Sqrt12(int32_t a);
int32_t Geom_ISqrt(uint32_t a);

void Geom_SetScreen(int32_t distance);
int32_t Geom_GetScreen();
void Geom_SetOffset(int32_t x, int32_t y);
// The near limit of the rasteriser's clip: half the screen distance.
int32_t Geom_NearLimit();

void Geom_SetMatrix(const GeomMatrix& m);
const GeomMatrix& Geom_GetMatrix();
// Push refuses (returns -1) once 20 entries are held; pop of an empty stack does nothing (returns -1).
int Geom_PushMatrix();
int Geom_PopMatrix();

// m = R * m for a rotation by angle about x, y or z (in place, products >> 12); the translation is kept.
GeomMatrix* Geom_RotateX(int32_t angle, GeomMatrix* m);
GeomMatrix* Geom_RotateY(int32_t angle, GeomMatrix* m);
GeomMatrix* Geom_RotateZ(int32_t angle, GeomMatrix* m);
// Rx(a.x) * Ry(a.y) * Rz(a.z), no translation.
GeomMatrix* Geom_RotMatrix(const GeomVecS& angles, GeomMatrix* m);
// out = a * b (products >> 12, clamped to 16 bits); the translation of out is a's. out may alias a or b.
GeomMatrix* Geom_MulMatrix(const GeomMatrix& a, const GeomMatrix& b, GeomMatrix* out);
// m * v >> 12, without translation: 16-bit input to 32-bit, 32-bit to 32-bit, 16-bit to clamped 16-bit.
GeomVecL Geom_Apply(const GeomMatrix& m, const GeomVecS& v);
GeomVecL Geom_ApplyL(const GeomMatrix& m, const GeomVecL& v);
GeomVecS Geom_ApplyS(const GeomMatrix& m, const GeomVecS& v);
// v[i] += a * w >> 12 for each of n vectors.
void Geom_AddScaled(GeomVecL* v, int n, int32_t a, const GeomVecL& w);

inline constexpr uint8_t kGeomNear = 0x10;

struct GeomScreenVertex
{
    int32_t x, y;    // screen pixels (0 for a near vertex)
    int32_t depth;   // rotated z >> 4
    uint8_t outcode; // 1, 2, 4, 8 against the clip rectangle, or the near flag alone
};

// Rotates, translates and projects n vertices with the current matrix and screen.
void Geom_Project(const GeomVecS* in, int n, GeomScreenVertex* out);
// The same for n corners that name vertices by index; each vertex is projected once and shared. Indices at or
// beyond vertexCount give a near vertex.
void Geom_ProjectIndexed(const GeomVecS* vertices, int vertexCount, const uint16_t* indices, int n,
                         GeomScreenVertex* out);

// ---- Texture-page cache ----

inline constexpr int kTexCacheSlots = 32;
inline constexpr int kTexCachePageSize = 256; // texels across and down

extern uint16_t* gTexCache[kTexCacheSlots];

// Converts an 8-bit page of the video memory through the colour table at clut into the slot of tpage & 31.
void TexCacheGetPage(TPageWord tpage, ClutWord clut);
void TexCacheFree();
// The cached page of a word, or null.
uint16_t* TexCacheLookup(TPageWord tpage);
// What SetTPage does for a word whose slot is filled: texels from the cached page, origin (0, 0), colour mode 2,
// row shift 8. Returns false (and changes nothing) when the slot is empty.
bool TexCacheApply(TPageWord tpage);

// Converts rows of 8-bit texels through a 256-entry colour table. Strides: source in bytes, destination in
// pixels. With averaging each byte pair becomes one pixel, the half-and-half mix of its two entries.
void TexPageConvert8(const uint8_t* src, uint16_t* dst, const uint16_t* clut, int width, int rows, int srcStride,
                     int dstStride, bool averaging);
// The same into pixels guarded by one byte each (same stride as dst): only pixels whose byte is 0 are written,
// and the byte is then set. Averaging keeps the mask bit of either entry. True when a written pixel carries it.
bool TexPageConvertBlend(const uint8_t* src, uint16_t* dst, uint8_t* guard, const uint16_t* clut, int width, int rows,
                         int srcStride, int dstStride, bool averaging);
// Applies the word (always) and, for an 8-bit page, turns width x rows bytes at its origin into averaged pixels in
// place; the word remembered as last applied is the previous one again afterwards.
void SetTPageCached(TPageWord tpage, ClutWord clut, int width, int rows);
