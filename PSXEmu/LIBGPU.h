// Console drawing library: draw and display environments, video-memory transfers, frame pacing, texture pages,
// debug text, primitives, ordering tables and the walk that draws them.
#pragma once

#include "PSXEmu/Arena.h"
#include "PSXEmu/PSXEMU.h"

#include <cstddef>
#include <cstdint>

using TPageWord = uint16_t;
using ClutWord = uint16_t;

// PutDispEnv copies the disp rectangle of the video memory to the front, taking dispX + dispW and
// dispY + dispH as the right and bottom edges.
struct DispEnv
{
    int16_t dispX, dispY, dispW, dispH;
    int16_t screenX, screenY, screenW, screenH;
    uint8_t option[4];
};

// Passed about by whole copy: PutDrawEnv stores the caller's fields in gGpuDrawEnv, and GetDrawEnv
// hands them back with the clip rectangle clamped to the video memory.
struct DrawEnv
{
    int16_t clipX, clipY, clipW, clipH;
    int16_t offsetX, offsetY;
    int16_t texWinX, texWinY, texWinW, texWinH;
    uint16_t tpage;
    uint8_t option[2];
    uint8_t reserved[68];
};

// The decoded form of one texture page word, rewritten by SetTPage only when the word changes.
struct GpuTexPageState
{
    // MakeTPage sets no bits besides 0-8 and 11, so this start value matches no word it builds and
    // the first one gets decoded.
    uint16_t lastWord = 0xFFFF;
    // Multiples of 64 from 0 to 960 across, and of 256 from 0 to 768 down.
    int32_t originX = 0;
    int32_t originY = 0;
    int32_t colourMode = 0;
    int32_t blendMode = 0;
    uint16_t* texels = nullptr; // page origin in the locked video memory (null when outside it)
    uint32_t texelIndex = 0;    // page origin as a pixel index; fetches wrap inside the memory
    int32_t rowShift = 10;
};
extern GpuTexPageState GpuTexPage;

// Text is gathered in writing and drawn from published, so a text still being built is not shown;
// DbgTextFlush moves it across whole.
struct DbgTextStream
{
    uint8_t x, y, w, h;
    // At most 1023, which leaves room for the terminator; 0 in a stream that is not open, so text
    // sent to it is dropped.
    uint32_t maxLength;
    uint8_t flags;
    char writing[1024];
    char published[1024];
};
extern DbgTextStream gDbgTextStreams[4];
extern int32_t gDbgTextOpenCount;

extern uint32_t GpuVSyncBase;
extern uint8_t PSXEMU_SuppressPresent;
extern DispEnv gGpuDispEnv;
extern DrawEnv gGpuDrawEnv;

// Environments.
DispEnv* SetDefDispEnv(DispEnv* env, int x, int y, int w, int h);
DrawEnv* SetDefDrawEnv(DrawEnv* env, int x, int y, int w, int h);
DrawEnv* PutDrawEnv(DrawEnv* env);
DrawEnv* GetDrawEnv(DrawEnv* dst);
DispEnv* GetDispEnv(DispEnv* dst);
// dirty counts only in full screen, where it sends the rectangle through PsxSeam_PresentDirty and
// then clears the dirty state.
DispEnv* PutDispEnv(DispEnv* env, uint8_t dirty);
DispEnv* PutDispEnvFull(DispEnv* env);
DispEnv* PutDispEnvDirty(DispEnv* env);

// Pacing.
int VSync(int n);
int DrawWait();
int VSyncSetHandler(void (*function)());

// Transfers between memory and the video memory.
int LoadImage(const VramRect& rect, const NativePixel* pixels);
int LoadImage16(const VramRect& rect, const ConsolePixel* pixels);
int ReadImage16(const VramRect& rect, ConsolePixel* pixels);
int MoveImage(const VramRect& rect, int x, int y);
int FillImage(const VramRect& rect, uint8_t r, uint8_t g, uint8_t b);
void ShowVram();

// Texture pages and colour tables.
TPageWord MakeTPage(int colourMode, int blendMode, int x, int y);
ClutWord MakeClut(int x, int y);
void SetTPage(TPageWord word);

// Debug text.
int DbgTextOpen(int x, int y, int w, int h, uint8_t flags, uint32_t max);
void DbgTextReset();
int DbgTextPrint(int stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
int DbgTextFlush(int stream);
int DbgPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void DbgTextSelect(int stream);

// Console calls without effect here.
int GpuReset(int mode);
void GpuDisplayEnable(int on);
int GpuSetOption(int value);
int GpuTPageLayout();

// ---- Primitives ----

// Head of every primitive: next (32-bit arena address; 0 or 0xFFFFFFFF ends a list), length, marker.
struct PrimHeader
{
    uint32_t next;
    uint8_t length;
    uint8_t marker;
    uint16_t unused;
};
// With this head at 8 bytes, the code after the three colour bytes falls on byte 11.
static_assert(sizeof(PrimHeader) == 8);

inline constexpr uint32_t kPrimEnd = 0xFFFFFFFFu;

// PrimCode values (byte 11).
inline constexpr uint8_t PRIM_FILL = 0x02;
inline constexpr uint8_t PRIM_SET_TPAGE = 0x80;
inline constexpr uint8_t PRIM_SET_DRAW_AREA = 0x81;
inline constexpr uint8_t PRIM_SET_DRAW_OFFSET = 0x82;
inline constexpr uint8_t PRIM_MOVE_IMAGE = 0x83;
inline constexpr uint8_t PRIM_BLEND_IMAGE = 0x84;
// A flag bit within the code byte of a drawing primitive. When it is set the compressed-sprite
// renderers use the colour table as it is; otherwise they tint it with r, g and b.
inline constexpr uint8_t kPrimRaw = 0x01;
// Asks for blending; in the compressed-sprite renderers a pixel blends only if its own mask bit is
// set too.
inline constexpr uint8_t kPrimSemi = 0x02;

struct PrimXY
{
    int16_t x, y;
};
struct PrimXYUV
{
    int16_t x, y;
    uint8_t u, v;
    uint16_t extra; // clut, tpage or pad
};
struct PrimRGB
{
    uint8_t r, g, b, code;
};

struct PolyF3
{
    PrimHeader tag;
    PrimRGB c;
    PrimXY p[3];
};
struct PolyF4
{
    PrimHeader tag;
    PrimRGB c;
    PrimXY p[4];
};
struct PolyFT3
{
    PrimHeader tag;
    PrimRGB c;
    PrimXYUV p[3];
};
struct PolyFT4
{
    PrimHeader tag;
    PrimRGB c;
    PrimXYUV p[4];
};
// A vertex with its own colour, 8 bytes, so PolyG3 comes to 8 + 3 * 8 = 32.
struct PolyG3V
{
    PrimRGB c;
    PrimXY p;
};
struct PolyG3
{
    PrimHeader tag;
    PolyG3V v[3];
};
struct PolyG4
{
    PrimHeader tag;
    PolyG3V v[4];
};
struct PolyGT3V
{
    PrimRGB c;
    PrimXYUV p;
};
struct PolyGT3
{
    PrimHeader tag;
    PolyGT3V v[3];
};
struct PolyGT4
{
    PrimHeader tag;
    PolyGT3V v[4];
};
struct LineF
{
    PrimHeader tag;
    PrimRGB c;
    PrimXY p[4];
};
struct LineG
{
    PrimHeader tag;
    PolyG3V v[4];
};
struct TileP
{
    PrimHeader tag;
    PrimRGB c;
    int16_t x, y, w, h;
};
struct SpriteP
{
    PrimHeader tag;
    PrimRGB c;
    int16_t x, y;
    uint8_t u, v;
    uint16_t clut;
    int16_t w, h;
};
struct TPagePrim
{
    PrimHeader tag;
    PrimRGB c;
    uint16_t tpage;
    uint16_t pad;
};
struct MoveImagePrim
{
    PrimHeader tag;
    PrimRGB c;
    int32_t x, y;
    VramRect rect;
};
// image is a 32-bit value rather than a pointer, which keeps the size at 12 + 16 + 4 = 32 on
// 64-bit builds.
struct BlendImagePrim
{
    PrimHeader tag;
    PrimRGB c;
    int32_t x0, y0, x1, y1;
    uint32_t image;
};
// A field added or widened stops the build here instead of silently moving the ones behind it.
static_assert(sizeof(PolyF3) == 24 && sizeof(PolyF4) == 28 && sizeof(PolyFT3) == 36 && sizeof(PolyFT4) == 44);
static_assert(sizeof(PolyG3) == 32 && sizeof(PolyG4) == 40 && sizeof(PolyGT3) == 44 && sizeof(PolyGT4) == 56);
static_assert(sizeof(SpriteP) == 24 && sizeof(MoveImagePrim) == 28 && sizeof(BlendImagePrim) == 32);

// The void pointer hides the size: the storage must be large enough for the matching struct, which
// the compiler cannot check.
void InitPolyFlat3(void* prim);
void InitPolyFlat4(void* prim);
void InitPolyTex3(void* prim);
void InitPolyTex4(void* prim);
void InitPolyGouraud3(void* prim);
void InitPolyGouraud4(void* prim);
void InitPolyGouraudTex3(void* prim);
void InitPolyGouraudTex4(void* prim);
void InitSprite(void* prim);
void InitSprite8(void* prim);
void InitSprite16(void* prim);
void InitTile(void* prim);
void InitTile1(void* prim);
void InitTile8(void* prim);
void InitTile16(void* prim);
void SetTPagePrim(void* prim, int a, int b, TPageWord tpage);
void SetDrawAreaPrim(void* prim, const VramRect& rect);
void SetDrawOffsetPrim(void* prim, const int16_t xy[2]);
void SetMoveImagePrim(void* prim, const VramRect& rect, int32_t x, int32_t y);
void SetPrimRawTexture(void* prim, int on);
void SetPrimSemiTrans(void* prim, int on);

// ---- Ordering tables (arrays of 32-bit link words in the arena) ----

struct OrderTableRange
{
    ArenaAddr table;
    ArenaAddr first;
    ArenaAddr end;
};
extern OrderTableRange OrderTableRanges[32];
extern int32_t gOrderTableRing;
extern uint32_t GpuPrimCount;

uint32_t* InitOrderTable(uint32_t* table, int n);
void InitOrderTableRev(uint32_t* table, int n);
void RegisterOrderTable(uint32_t* table, int n);
int FindOrderTable(ArenaAddr address);
void AddPrimToList(uint32_t* entry, void* prim);
void DrawOrderTable(const uint32_t* head);

// Compressed-sprite quad renderers (6-bit and 4-bit runs): (state, width, height, run data address).
struct PolyState;
using CompSpriteFn = void (*)(PolyState* state, int32_t width, int32_t height, ArenaAddr data);
// CompSprite_Install sets both pointers during static initialisation, so other static initialisers
// must not count on them yet.
extern CompSpriteFn gCompSpriteRenderer6;
// Semi-transparency follows the primitive's code alone here, while the six-bit renderer also needs
// gSemiTransEnabled to be nonzero.
extern CompSpriteFn gCompSpriteRenderer4;
