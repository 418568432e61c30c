// Surface records of the Win32 layer: DirectDraw surfaces by pixel type, locks, device contexts, blits, fills.
#pragma once

#include "platform/ddraw.h"
#include "platform/winapi_base.h"

#include <cstdint>

using PTYPE = uint8_t;
// Palette types carry their depth as value, RGB types the number of colour bits, and BGR types the
// RGB value plus 100: 565 is 16 one way and 116 the other.
inline constexpr PTYPE PTYPE_PAL1 = 1;
inline constexpr PTYPE PTYPE_PAL2 = 2;
inline constexpr PTYPE PTYPE_PAL4 = 4;
inline constexpr PTYPE PTYPE_PAL8 = 8;
inline constexpr PTYPE PTYPE_RGB555 = 15;
inline constexpr PTYPE PTYPE_RGB565 = 16;
inline constexpr PTYPE PTYPE_RGB24 = 24;
inline constexpr PTYPE PTYPE_RGB32 = 32;
inline constexpr PTYPE PTYPE_BGR555 = 115;
inline constexpr PTYPE PTYPE_BGR565 = 116;
// BMP_DepthOfType has no case for this type or the next, but DDPackRGB packs colours for both.
inline constexpr PTYPE PTYPE_BGR24 = 124;
inline constexpr PTYPE PTYPE_BGR32 = 132;

// Creation flags.
inline constexpr uint32_t BMP_SYSTEMMEMORY = 1;
// Gives way to BMP_SYSTEMMEMORY when both bits are set.
inline constexpr uint32_t BMP_VIDEOMEMORY = 2;

// The record holds one reference to its surface, which BMP_Free gives back. A copied record shares
// that reference without counting it, so just one of the copies may be freed.
struct BMP_t
{
    LPDIRECTDRAWSURFACE surface; // null when the record is empty
    // Also serves as the lock flag: BMP_GetDC refuses while it is set.
    void* pixels;                // while locked
    int32_t width;
    int32_t height;
    // Bytes from one line to the next, which may exceed width times pixel size.
    int32_t pitch;
    uint8_t bitsPerPixel;
    PTYPE ptype;
    // As passed to BMP_New; the surface may still have fallen back to system memory.
    uint32_t flags;
};

int BMP_DepthOfType(int ptype);
int BMP_New(BMP_t* record, int width, int height, int ptype, uint32_t flags);
HRESULT BMP_CreateSurface(DDSURFACEDESC* desc, BMP_t* record);
int BMP_Free(BMP_t* record);
void* BMP_LockPtr(BMP_t* record);
void* BMP_PixelPtr(BMP_t* record, int x, int y);
int BMP_Unlock(BMP_t* record);
HDC BMP_GetDC(BMP_t* record);
void BMP_ReleaseDC(BMP_t* record, HDC dc);
int BMP_BltFast(BMP_t* dst, int x, int y, BMP_t* src, RECT* srcRect, DWORD flags);
int BMP_BltTo(BMP_t* dst, int x, int y, BMP_t* src, RECT* srcRect, DWORD flags);
int BMP_FillRect(BMP_t* record, const RECT* rect, uint32_t colour);
void BMP_WaitBlt(BMP_t* record);
bool BMP_BltBusy(BMP_t* record);
int BMP_TextHeight(BMP_t* record);
int BMP_TextOut(BMP_t* record, int x, int y, uint32_t colour, bool opaque, const char* text);
int BMP_Printf(BMP_t* record, int x, int y, uint32_t colour, bool opaque, const char* format, ...)
    __attribute__((format(printf, 6, 7)));
// The entry point that only answers 0.
int BMP_Nothing();
