// DirectDraw layer of the Win32 layer: the DirectDraw object, display mode and its fall-backs, primary and back
// surfaces, the 8-bit palette, flips, copies to the primary, pixel packing and error texts.
#pragma once

#include "POS/BMP.h"
#include "platform/ddraw.h"
#include "platform/winapi_base.h"

#include <cstdint>

// Keeps the display layer's state in one shared record, gDD: the DirectDraw object, its surfaces,
// clipper and palette, the window and the mode in use. The functions declared below cover set-up,
// drawing and release around that record, and the 256 palette entries sit beside it in gDDPalette.
// DDCopyToPrimary, DDCopyLineMode and DDCopyDoubled take identical arguments, so a caller can
// change one for another without touching the rest of the call.
struct DDState_t
{
    LPDIRECTDRAW dd;
    LPDIRECTDRAWSURFACE primary;
    LPDIRECTDRAWSURFACE back;
    LPDIRECTDRAWCLIPPER clipper;
    LPDIRECTDRAWPALETTE palette;
    HWND window;
    bool fullScreen;
    bool systemMemory;
    int32_t buffers;
    int32_t width;
    int32_t height;
    bool colourKeyMode;
    uint32_t colourKey;
    uint32_t savedStyle;
    uint8_t flipIndex;
};
extern DDState_t gDD;
// One entry for each value an 8-bit pixel can hold, 0 to 255.
extern PALETTEENTRY gDDPalette[256];

int DDInit(HWND window, bool fullScreen, bool systemMemory);
int DDEnable(HWND window, int width, int height, int bits, int buffers, bool colourKeyPermit);
HRESULT DDSetMode(int width, int height, int bits);
int DDCreateSurfaces(int buffers);
LPDIRECTDRAWSURFACE DDCreateOffscreen(int width, int height, bool systemMemory, bool colourKey);
int DDRelease(bool full);
void DDFlip();
int DDGetFlipIndex();
void DDCopyToPrimary(LPDIRECTDRAWSURFACE source, const RECT* rect, int mode);
void DDCopyLineMode(LPDIRECTDRAWSURFACE source, const RECT* rect, int mode);
void DDCopyDoubled(LPDIRECTDRAWSURFACE source, const RECT* rect, int mode);
int DDBlt(LPDIRECTDRAWSURFACE source, RECT* srcRect, LPDIRECTDRAWSURFACE dst, RECT* dstRect, DWORD flags);
int DDRestore(HRESULT result, LPDIRECTDRAWSURFACE a, LPDIRECTDRAWSURFACE b);
uint32_t DDPackRGB(const BMP_t* record, int red, int green, int blue);
int32_t DDDetectPixelMask(LPDIRECTDRAWSURFACE surface, COLORREF colour);
const char* DDErrorText(HRESULT result);
