// Display set-up and presentation: the screen's front and back records, the 8-bit palette map, buffer locks, the
// full-area copy with conversion, dirty bands, screen shake and flash, and the three line-doubling copy modes.
#pragma once

#include "POS/BMP.h"
#include "PSXEmu/PSXEMU.h"
#include "PSXEmu/PSXEMU_seams.h"
#include "platform/winapi.h"

#include <cstdint>

// What is copied to the screen: the emulated video memory's record (any 16-bit memory record of that shape).
using VGA_Source = PsxVramSurface;

extern BMP_t VGA_Front;
extern BMP_t VGA_Back;

// 30 bands of 8 frame lines; left -1 marks a clean band.
struct VGA_Band
{
    int32_t left;
    int32_t right;
};
inline constexpr int kVgaBandCount = 30;
inline constexpr int kVgaBandLines = 8;
inline constexpr int kVgaFrameWidth = 640;
inline constexpr int kVgaFrameHeight = 240;
extern VGA_Band VGA_DirtyBands[kVgaBandCount];
// The 32-pixel columns marked in each band (bit c: frame columns 32c to 32c + 31): a band's edges may span
// columns nobody marked, which are not copied.
extern uint32_t VGA_DirtyColumns[kVgaBandCount];

// One palette index for every 16-bit pixel value (8-bit screens).
extern uint8_t VGA_PaletteMap[65536];

// Shake offsets and flash collectors: the ordering-table walk writes them (draw-offset primitive, fast fills).
inline int32_t& VGA_ShakeX = gPsxSeamShakeX; // screen columns, already doubled
inline int32_t& VGA_ShakeY = gPsxSeamShakeY; // frame lines
inline uint32_t (&VGA_FlashRGB)[3] = gPsxSeamFlashRGB;
// The flash word of the last dirty presentation: one pixel in the video memory's layout, in both halves.
extern uint32_t VGA_FlashWord;
extern int32_t VGA_DoubleLines;
// Whether the interpolating line copy takes 32-byte vectors (AVX2, chosen by the processor test); false keeps the
// 16-byte ones. The pixels are the same either way.
extern bool VGA_WideStores;

// Display set-up.
int VGA_FullScreenSet(uint8_t on);
// 0 on success, -1 on failure (the screen records are then clear).
int VGA_DisplaySet(int width, int height, int bitsPerPixel, int buffers, LPDIRECTDRAWSURFACE outside);
// Safe to call repeatedly.
void VGA_Release();
uint8_t VGA_IsFullScreen();
PTYPE VGA_GetPixelType();
BMP_t* VGA_GetScreen();
int32_t VGA_GetPitch();
void VGA_Flip();
int VGA_GetFlipIndex();
// The pixel type of a 16-bit or other layout as VGA_DisplaySet derives it; 0 when unknown.
PTYPE VGA_PixelTypeOf(const DDPIXELFORMAT& format);

// Palette.
LRESULT CALLBACK VGA_WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void VGA_ApplyPalette();
void VGA_PaletteLock(uint8_t flag);
int VGA_NearestPaletteIndex(int red, int green, int blue, const PALETTEENTRY* entries, int count);
// Rebuilds VGA_PaletteMap for the source pixel type when needed; true when it is ready for that type.
bool VGA_PreparePaletteMap(PTYPE sourceType);

// Buffer locks (3 front, 4 back; one lock at a time).
inline constexpr int kVgaFrontBuffer = 3;
inline constexpr int kVgaBackBuffer = 4;
void* BuffLockPtr(int buffer);
int BuffLockDC(int buffer, HDC* dc);
int BuffUnlock();

// Full-area presentation; rect null means the whole source. Returns 0.
int VGA_CopyToFront(const VGA_Source* source, const RECT* rect, int mode);
int VGA_CopyToFrontRect(const VGA_Source* source, const RECT* rect);
int VGA_CopyToFrontMode(const VGA_Source* source, const RECT* rect, int mode);
int VGA_CopyToFrontXYWH(const VGA_Source* source, int x, int y, int width, int height);

// Dirty presentation.
void VGA_MarkDirty(int x, int y, int width, int height);
void VGA_ClearDirty();
void VGA_PresentDirty(const VGA_Source* source, int x, int y, int width, int height);
// The band copies below write into the locked front buffer; source and front must be locked by the caller
// (VGA_PresentDirty does it). band is in frame coordinates; (x, y) is where the frame lies in the source.
void VGA_CopyBand(const VGA_Source* source, const RECT* band, int x, int y);
void VGA_CopyFrameRect(const VGA_Source* source, const RECT* rect);
void VGA_CopyFrameRectMode(const VGA_Source* source, const RECT* rect, int mode);
int VGA_SetCopyMode(int mode);
int VGA_GetCopyMode();

// Screen drawing.
int VGA_FillScreenRect(const RECT* rect, uint32_t colour);
uint32_t VGA_PackRGB(int red, int green, int blue);
void VGA_DrawFrameRect(const RECT* rect, int thickness, uint32_t colour);
void VGA_DrawBlinkFrame(const RECT* rect);
void VGA_DrawBlinkFrameScaled(const RECT* rect);
