// Emulated console video memory: the 1024x512 pixel store in the screen's layout, display types, colour tables,
// span-routine slots, the emulation's hooks and the small rectangle services.
#pragma once

#include <cstddef>
#include <cstdint>

// Video-memory geometry. Rows are exactly 2048 bytes apart; everything that addresses pixels relies on it.
inline constexpr int kVramWidth = 1024;
inline constexpr int kVramHeight = 512;
inline constexpr int kVramPitch = kVramWidth * 2;
inline constexpr uint32_t kVramPixels = uint32_t(kVramWidth) * kVramHeight;
inline constexpr uint32_t kVramPixelMask = kVramPixels - 1; // fetch addresses wrap inside the memory
inline constexpr uint32_t kVramByteMask = kVramPixels * 2 - 1;

using ConsolePixel = uint16_t; // red 0-4, green 5-9, blue 10-14, mask 15
using NativePixel = uint16_t;  // the same components at the screen layout's positions

using DispType = int32_t;
inline constexpr DispType DISPTYPE_PAL8 = 1;
inline constexpr DispType DISPTYPE_RGB565 = 2;
inline constexpr DispType DISPTYPE_BGR565 = 3;
inline constexpr DispType DISPTYPE_RGB555 = 4;
inline constexpr DispType DISPTYPE_BGR555 = 5;

// Pixel types of the surface record the video memory is kept in.
inline constexpr uint8_t kVramPtype555 = 15;
inline constexpr uint8_t kVramPtype565 = 16;
inline constexpr uint8_t kVramPtypeBgr555 = 115;
inline constexpr uint8_t kVramPtypeBgr565 = 116;

struct VramRect
{
    int16_t x, y, w, h;
};

// The two pixel layouts as compile-time constants for the pixel loops.
struct Layout555
{
    static constexpr int kRed = 10, kGreen = 5, kBlue = 0, kMask = 15;
};
struct Layout565
{
    static constexpr int kRed = 11, kGreen = 6, kBlue = 0, kMask = 5;
};

// The video-memory surface record. Pixels are reached through PSXEMU_VramLock, as through a surface lock.
struct PsxVramSurface
{
    uint16_t* memory = nullptr; // the 1 MiB store, owned
    uint16_t* pixels = nullptr; // set while locked
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;
    uint8_t bitsPerPixel = 0;
    uint8_t ptype = 0;
    uint32_t flags = 0;
};
extern PsxVramSurface _psxemu_videomem;

// Span routine: fills `rows` rows of the polygon in gRaster starting at the row address given.
using SpanFn = void (*)(uint16_t* row, int rows);
// Sprite routine: (x, y, u, v, red, green, blue, w, h, clut, semi).
using SpriteFn = void (*)(int x, int y, int u, int v, int red, int green, int blue, int w, int h, uint16_t clut,
                          int semi);

struct SpanRoutineTable
{
    SpanFn SpanFlat;
    SpanFn SpanFlatSemi;
    SpanFn SpanGouraud;
    SpanFn SpanGouraudSemi;
    SpanFn SpanTexRaw;
    SpanFn SpanTexRawSemi;
    SpanFn SpanTexLit;
    SpanFn SpanTexLitSemi;
    SpanFn SpanTexPersp;
    SpanFn SpanTexPerspSemi;
    SpanFn SpanNop[6];
    SpriteFn SpriteBlit;
};
extern SpanRoutineTable SpanRoutines;

// ModulateTable[i][j] = min((i * j) >> 4, 31): byte values and values shifted to each component's position.
struct ModulateTables
{
    uint8_t plain[32][32];
    uint16_t red[32][32];
    uint16_t green[32][32];
    uint16_t blue[32][32];
};
extern ModulateTables ModulateTable;

// BlendTable[mode].c[component][F][B], F the colour drawn, B the colour in video memory; values pre-shifted.
struct BlendModeTables
{
    uint16_t c[3][32][32]; // red, green, blue
};
extern BlendModeTables BlendTable[4];
// Bumped by whatever writes BlendTable, so that what is worked out from the tables is kept until they change.
extern uint32_t BlendTableGeneration;

struct ReciprocalTables
{
    float f[4096];
    int32_t i[4096];
};
extern ReciprocalTables ReciprocalTable;

// 65536 / n, from the table where it reaches and by division past it (edges taller than the table).
inline int32_t PSXEMU_Reciprocal(int32_t n)
{
    if (n > 0 && n < 4096) {
        return ReciprocalTable.i[n];
    }
    return n > 0 ? int32_t(65536 / n) : 0;
}

using PsxHookFn = int (*)(int phase);

extern bool PSXEMU_VramAllocated;
extern uint8_t* PSXEMU_FrozenVram;
extern DispType PSXEMU_DispType;
extern int32_t PSXEMU_ComponentShifts[4]; // red, green, blue, mask
extern PsxHookFn PSXEMU_Hooks[2];         // draw hook, display hook
extern uint8_t PSXEMU_ShowVram;
extern uint8_t PSXEMU_CopyMode;
extern void* PSXEMU_HostWindow;

void PSXEMU_Init(uint8_t showVram);
int PSXEMU_SetDispType(DispType type);
int PSXEMU_VideoAlloc();
int PSXEMU_VideoFreeze();
int PSXEMU_VideoRestore();
void PSXEMU_VideoRelease();
int PSXEMU_SetHook(int slot, PsxHookFn hook);
void PSXEMU_SetWindow(void* window);
void PSXEMU_SetCopyMode(uint8_t mode);
void PSXEMU_ConvertToNative(const ConsolePixel* src, NativePixel* dst, uint32_t count);
// The operation that only answers 0.
int PSXEMU_Nothing();

// Locks the video memory: the first pixel, or null (no memory, or the lock refused). Locking again while
// locked returns the same pointer.
uint16_t* PSXEMU_VramLock();
void PSXEMU_VramUnlock();
bool PSXEMU_VramLocked();

// True for the 5-6-5 layout; the rasterisers choose their members once per primitive from it.
inline bool PSXEMU_Is565()
{
    return PSXEMU_ComponentShifts[0] == 11;
}
// The NativePixel of 5-bit components without the mask bit.
inline NativePixel PSXEMU_Pack5(int r, int g, int b)
{
    return NativePixel((r << PSXEMU_ComponentShifts[0]) | (g << PSXEMU_ComponentShifts[1]) |
                       (b << PSXEMU_ComponentShifts[2]));
}
inline NativePixel PSXEMU_MaskBit()
{
    return NativePixel(1u << PSXEMU_ComponentShifts[3]);
}

bool VramRectValid(const VramRect& rect);
bool VramRectOverlap(const VramRect& a, const VramRect& b);
bool VramRectIntersect(const VramRect& clip, const VramRect& rect, VramRect& out, int32_t& du, int32_t& dv);
