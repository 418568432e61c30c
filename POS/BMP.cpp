// Surface records over DirectDraw surfaces: creation by pixel type, locks with restore, device contexts for text,
// blits and colour fills.
#include "POS/BMP.h"

#include "POS/MYDDRAW.h"
#include "PSXEmu/PSXEMU_seams.h"
#include "platform/winapi_gdi.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kSource = "POS\\BMP";

// The line is passed in so that __LINE__ expands at the call, and the pushed error points there
// and not at this helper.
void PushDD(int32_t line, HRESULT hr)
{
    PsxSeam_ErrorPush(kSource, line, hr, DDErrorText(hr));
}

} // namespace

// Gives the bits a pixel occupies, so the 555 types answer 16 although they use 15. PTYPE_BGR24
// and PTYPE_BGR32 have no case and give -1, which makes BMP_New refuse them.
int BMP_DepthOfType(int ptype)
{
    switch (ptype) {
    case PTYPE_PAL1:
        return 1;
    case PTYPE_PAL2:
        return 2;
    case PTYPE_PAL4:
        return 4;
    case PTYPE_PAL8:
        return 8;
    case PTYPE_RGB555:
    case PTYPE_RGB565:
    case PTYPE_BGR555:
    case PTYPE_BGR565:
        return 16;
    case PTYPE_RGB24:
        return 24;
    case PTYPE_RGB32:
        return 32;
    default:
        return -1;
    }
}

// Tries the caller's placement first and, when that is refused with DDERR_INVALIDPARAMS, tries
// once more in system memory. A request that already names system memory gets no second try. After
// a failed creation the record's surface is null.
HRESULT BMP_CreateSurface(DDSURFACEDESC* desc, BMP_t* record)
{
    if (!gDD.dd) {
        return DDERR_NODIRECTDRAWHW;
    }
    HRESULT hr = gDD.dd->CreateSurface(desc, &record->surface, nullptr);
    if (hr == DDERR_INVALIDPARAMS && !(desc->ddsCaps.dwCaps & DDSCAPS_SYSTEMMEMORY)) {
        const DWORD caps = desc->ddsCaps.dwCaps;
        desc->ddsCaps.dwCaps = (caps & ~DDSCAPS_VIDEOMEMORY) | DDSCAPS_SYSTEMMEMORY;
        hr = gDD.dd->CreateSurface(desc, &record->surface, nullptr);
        // Puts the caller's caps back, so the descriptor reads as it was passed in even when the
        // surface ended up in system memory.
        desc->ddsCaps.dwCaps = caps;
    }
    if (hr != DD_OK) {
        record->surface = nullptr;
    }
    return hr;
}

// Returns 0 on success and -1 on failure. The record is overwritten without releasing a surface it
// may hold, so a record in use has to go through BMP_Free first.
int BMP_New(BMP_t* record, int width, int height, int ptype, uint32_t flags)
{
    if (!record || width == 0 || height == 0) {
        return -1;
    }
    *record = BMP_t{};
    const int depth = BMP_DepthOfType(ptype);
    if (depth < 0) {
        PsxSeam_ErrorPush(kSource, __LINE__, -1, "BMP_New: bits per pixel not supported");
        return -1;
    }
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | DDSD_CKSRCBLT;
    desc.dwWidth = DWORD(width);
    desc.dwHeight = DWORD(height);
    // The source key is pixel value 0: a blit that asks for source keying leaves out pixels of
    // that value.
    desc.ddckCKSrcBlt = {0, 0};
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    // gDD.systemMemory overrides the flags, and system memory wins when both flag bits are set.
    // With neither, the choice is left to DirectDraw.
    if (gDD.systemMemory || (flags & BMP_SYSTEMMEMORY)) {
        desc.ddsCaps.dwCaps |= DDSCAPS_SYSTEMMEMORY;
    } else if (flags & BMP_VIDEOMEMORY) {
        desc.ddsCaps.dwCaps |= DDSCAPS_VIDEOMEMORY;
    }
    DDPIXELFORMAT& pf = desc.ddpfPixelFormat;
    pf.dwSize = sizeof pf;
    pf.dwRGBBitCount = DWORD(depth);
    // Palette types change dwFlags alone and keep the size and bit count set above, while the RGB
    // rows replace the whole format. The BGR rows are the RGB ones with the red and blue masks
    // swapped.
    switch (ptype) {
    case PTYPE_PAL1:
        pf.dwFlags = DDPF_PALETTEINDEXED1;
        break;
    case PTYPE_PAL2:
        pf.dwFlags = DDPF_PALETTEINDEXED2;
        break;
    case PTYPE_PAL4:
        pf.dwFlags = DDPF_PALETTEINDEXED4;
        break;
    case PTYPE_PAL8:
        pf.dwFlags = DDPF_PALETTEINDEXED8;
        break;
    case PTYPE_RGB555:
        pf = {sizeof pf, DDPF_RGB, 0, 16, 0x7C00, 0x03E0, 0x001F, 0};
        break;
    case PTYPE_RGB565:
        pf = {sizeof pf, DDPF_RGB, 0, 16, 0xF800, 0x07E0, 0x001F, 0};
        break;
    case PTYPE_BGR555:
        pf = {sizeof pf, DDPF_RGB, 0, 16, 0x001F, 0x03E0, 0x7C00, 0};
        break;
    case PTYPE_BGR565:
        pf = {sizeof pf, DDPF_RGB, 0, 16, 0x001F, 0x07E0, 0xF800, 0};
        break;
    default:
        pf = {sizeof pf, DDPF_RGB, 0, DWORD(depth), 0xFF0000, 0xFF00, 0xFF, 0};
        break;
    }
    if (BMP_CreateSurface(&desc, record) != DD_OK) {
        PsxSeam_ErrorPush(kSource, __LINE__, -1, "BMP_New: can't create the surface");
        return -1;
    }
    DDSURFACEDESC got{};
    got.dwSize = sizeof got;
    // A first value for the pitch; BMP_LockPtr replaces it with the one each new lock reports.
    record->pitch = record->surface->GetSurfaceDesc(&got) == DD_OK ? got.lPitch : 0;
    record->width = width;
    record->height = height;
    record->bitsPerPixel = uint8_t(depth);
    record->ptype = PTYPE(ptype);
    record->flags = flags;
    return 0;
}

int BMP_Free(BMP_t* record)
{
    if (record && record->surface) {
        // Unlocking comes first because it needs both the surface and the pixel pointer. The
        // record is emptied after the release, so a second call finds no surface and does nothing.
        BMP_Unlock(record);
        record->surface->Release();
        *record = BMP_t{};
    }
    return 0;
}

// Locks do not nest: while pixels is set, further calls return the same pointer, and one
// BMP_Unlock ends the lock however many calls were made.
void* BMP_LockPtr(BMP_t* record)
{
    if (!record || !record->surface) {
        return nullptr;
    }
    if (record->pixels) {
        return record->pixels;
    }
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    HRESULT hr = record->surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr);
    if (hr == DDERR_SURFACELOST) {
        const HRESULT r = record->surface->Restore();
        // A failed Restore does not end the call. The second Lock decides, and its own error is
        // reported if it fails too.
        if (r != DD_OK && r != DDERR_WRONGMODE) {
            PushDD(__LINE__, r);
        }
        hr = record->surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr);
    }
    if (hr != DD_OK) {
        PushDD(__LINE__, hr);
        return nullptr;
    }
    record->pitch = desc.lPitch;
    record->pixels = desc.lpSurface;
    return record->pixels;
}

// Leaves the surface locked, so the caller has to finish with BMP_Unlock. At 16 bits and a pitch
// of 1280, pixel (3, 2) lies at 2 * 1280 + 3 * 2 = 2566 bytes. The coordinates are not checked
// against the size.
void* BMP_PixelPtr(BMP_t* record, int x, int y)
{
    auto* base = static_cast<uint8_t*>(BMP_LockPtr(record));
    if (!base) {
        return nullptr;
    }
    return base + ptrdiff_t(y) * record->pitch + ptrdiff_t(x) * (record->bitsPerPixel / 8);
}

int BMP_Unlock(BMP_t* record)
{
    if (!record || !record->surface || !record->pixels) {
        return 0;
    }
    const HRESULT hr = record->surface->Unlock(record->pixels);
    if (hr != DD_OK) {
        PushDD(__LINE__, hr);
    }
    // Cleared even when Unlock fails, so that the next BMP_LockPtr asks for a new lock and does
    // not hand out the old pointer.
    record->pixels = nullptr;
    return 0;
}

// Gives null while the record is locked, since DirectDraw does not hand out a device context for a
// locked surface. A context obtained here has to go back through BMP_ReleaseDC before the surface
// can be locked again.
HDC BMP_GetDC(BMP_t* record)
{
    if (!record || !record->surface || record->pixels) {
        return nullptr;
    }
    HDC dc = nullptr;
    const HRESULT hr = record->surface->GetDC(&dc);
    if (hr != DD_OK) {
        PushDD(__LINE__, hr);
        return nullptr;
    }
    return dc;
}

void BMP_ReleaseDC(BMP_t* record, HDC dc)
{
    if (!record || !record->surface || !dc) {
        return;
    }
    const HRESULT hr = record->surface->ReleaseDC(dc);
    if (hr != DD_OK) {
        PushDD(__LINE__, hr);
    }
}

int BMP_BltFast(BMP_t* dst, int x, int y, BMP_t* src, RECT* srcRect, DWORD flags)
{
    if (!dst || !src || !dst->surface || !src->surface) {
        return -1;
    }
    // A blit without the wait flag can answer that the blitter is busy, so it is repeated without
    // a pause. The limit keeps a surface that stays busy or lost from hanging the caller.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const HRESULT hr = dst->surface->BltFast(DWORD(x), DWORD(y), src->surface, srcRect, flags);
        if (hr == DD_OK) {
            return 0;
        }
        if (hr == DDERR_WASSTILLDRAWING) {
            continue;
        }
        if (hr == DDERR_SURFACELOST) {
            // Both surfaces must come back before the retry. Restore returns the memory but not
            // the picture, so the source may need to be drawn again.
            if (src->surface->Restore() == DD_OK && dst->surface->Restore() == DD_OK) {
                continue;
            }
            return -1;
        }
        if (hr != DDERR_WRONGMODE) {
            PushDD(__LINE__, hr);
        }
        return -1;
    }
    return -1;
}

int BMP_BltTo(BMP_t* dst, int x, int y, BMP_t* src, RECT* srcRect, DWORD flags)
{
    if (!dst || !src || !srcRect) {
        return -1;
    }
    // The target takes the size of the source rectangle, so nothing is stretched. A source of {10,
    // 10, 42, 26} drawn at (100, 50) goes to {100, 50, 132, 66}.
    RECT to{x, y, x + (srcRect->right - srcRect->left), y + (srcRect->bottom - srcRect->top)};
    return DDBlt(src->surface, srcRect, dst->surface, &to, flags);
}

int BMP_FillRect(BMP_t* record, const RECT* rect, uint32_t colour)
{
    // An empty record (a display that could not be set up) has nothing to fill.
    if (!record || !record->surface || !rect) {
        return -1;
    }
    RECT r = *rect;
    // Clips a copy to the surface. On a 320x240 record, {-10, 5, 400, 300} becomes {0, 5, 320,
    // 240}. Right and bottom are bounded below by the clipped left and top, so the rectangle
    // cannot turn inside out.
    r.left = std::clamp<LONG>(r.left, 0, record->width);
    r.top = std::clamp<LONG>(r.top, 0, record->height);
    r.right = std::clamp<LONG>(r.right, r.left, record->width);
    r.bottom = std::clamp<LONG>(r.bottom, r.top, record->height);
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    // The colour is a raw pixel value in the surface's own format, such as DDPackRGB returns,
    // unlike the 0xRRGGBB that BMP_TextOut takes.
    fx.dwFillColor = colour;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const HRESULT hr = record->surface->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
        if (hr == DD_OK) {
            return 0;
        }
        if (hr == DDERR_WASSTILLDRAWING) {
            continue;
        }
        if (hr == DDERR_SURFACELOST) {
            record->surface->Restore();
            return 0;
        }
        if (hr == DDERR_WRONGMODE) {
            return -1;
        }
        PushDD(__LINE__, hr);
        return -1;
    }
    return -1;
}

// Spins without yielding. An empty record counts as idle, so the call returns at once.
void BMP_WaitBlt(BMP_t* record)
{
    while (BMP_BltBusy(record)) {
    }
}

// Any status but still drawing, a lost surface included, counts as idle, which lets BMP_WaitBlt
// end on errors.
bool BMP_BltBusy(BMP_t* record)
{
    return record && record->surface && record->surface->GetBltStatus(0) == DDERR_WASSTILLDRAWING;
}

// Measures the font selected in the surface's device context. The answer is 0 when there is no
// context, for example while the record is locked.
int BMP_TextHeight(BMP_t* record)
{
    HDC dc = BMP_GetDC(record);
    if (!dc) {
        return 0;
    }
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    BMP_ReleaseDC(record, dc);
    return std::abs(int(tm.tmHeight));
}

int BMP_TextOut(BMP_t* record, int x, int y, uint32_t colour, bool opaque, const char* text)
{
    HDC dc = BMP_GetDC(record);
    if (!dc || !text) {
        return -1;
    }
    // 0xRRGGBB to the device context's 0xBBGGRR.
    SetTextColor(dc, COLORREF(((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF)));
    // The black background shows in opaque mode alone.
    SetBkColor(dc, 0);
    SetBkMode(dc, opaque ? OPAQUE : TRANSPARENT);
    TextOutA(dc, x, y, text, int(std::strlen(text)));
    // Released directly and not through BMP_ReleaseDC, because the result is also this method's
    // return value: DD_OK gives 0.
    const HRESULT hr = record->surface->ReleaseDC(dc);
    if (hr != DD_OK) {
        PushDD(__LINE__, hr);
    }
    return int(hr);
}

int BMP_Printf(BMP_t* record, int x, int y, uint32_t colour, bool opaque, const char* format, ...)
{
    char text[2048];
    va_list args;
    va_start(args, format);
    // Longer output is cut to 2047 characters plus the terminating zero.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return BMP_TextOut(record, x, y, colour, opaque, text);
}

int BMP_Nothing()
{
    return 0;
}
