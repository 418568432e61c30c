// DirectDraw layer: the object and cooperative level, the display mode with its fall-back chain, primary and back
// surfaces, the 8-bit palette, flips, line-mode and doubled copies to the primary, pixel packing, error texts.
#include "POS/MYDDRAW.h"

#include "PSXEmu/PSXEMU_seams.h"
#include "platform/winapi_gdi.h"
#include "platform/winapi_user.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Sets up DirectDraw and brings finished pictures to the screen, with gDD as the state shared by
// the methods here and by the surface records. DDInit makes the object, DDEnable settles mode,
// depth and size, and DDCreateSurfaces then builds the primary, back surface, clipper and palette
// from those values, so the three run in that order. After that a frame reaches the primary
// through DDFlip or DDCopyToPrimary, which picks a stretch, a doubled copy or a line-mode copy by
// comparing sizes. Lost surfaces are restored on the way, and DDRelease takes everything down.
DDState_t gDD;
// Filled by BuildPalette when DDCreateSurfaces finds an 8-bit primary; other depths leave it
// alone.
PALETTEENTRY gDDPalette[256];

namespace {

constexpr const char* kSource = "POS\\MYDDRAW";

void PushDD(int32_t line, HRESULT hr)
{
    PsxSeam_ErrorPush(kSource, line, hr, DDErrorText(hr));
}

// Takes the pointer by reference and nulls it after the release, so a repeated DDRelease does not
// give back the same reference twice.
void Release(auto*& p)
{
    if (p) {
        p->Release();
        p = nullptr;
    }
}

struct ErrorRow
{
    HRESULT code;
    const char* text;
};

// Builds a row whose text is the constant's own name, a line break and the sentence, for example
// "DDERR_NOGDI", then "There is no graphics device interface."
#define DDROW(name, sentence)                                                                                          \
    {                                                                                                                  \
        name, #name "\n" sentence                                                                                      \
    }
const ErrorRow kErrorRows[] = {
    DDROW(DDERR_UNSUPPORTED, "The action is not supported."),
    DDROW(DDERR_GENERIC, "An undefined error condition occurred."),
    DDROW(DDERR_OUTOFMEMORY, "There is not enough memory to carry out the request."),
    DDROW(DDERR_INVALIDPARAMS, "One or more of the parameters passed to the method are incorrect."),
    DDROW(DDERR_ALREADYINITIALIZED, "The object has already been initialised."),
    DDROW(DDERR_CANNOTATTACHSURFACE, "The surface cannot be attached to the requested surface."),
    DDROW(DDERR_CANNOTDETACHSURFACE, "The surface cannot be detached from the requested surface."),
    DDROW(DDERR_CURRENTLYNOTAVAIL, "There is no support for this action at present."),
    DDROW(DDERR_EXCEPTION, "An exception was met while the request was carried out."),
    DDROW(DDERR_HEIGHTALIGN, "The height of the rectangle is not aligned as required."),
    DDROW(DDERR_INCOMPATIBLEPRIMARY, "The primary surface does not match the existing one."),
    DDROW(DDERR_INVALIDCAPS, "The capabilities passed to the callback are wrong."),
    DDROW(DDERR_INVALIDCLIPLIST, "The clip list cannot be used."),
    DDROW(DDERR_INVALIDMODE, "The display mode is not supported."),
    DDROW(DDERR_INVALIDOBJECT, "The object passed is not a valid object."),
    DDROW(DDERR_INVALIDPIXELFORMAT, "The pixel format is not valid."),
    DDROW(DDERR_INVALIDRECT, "The rectangle is not valid."),
    DDROW(DDERR_LOCKEDSURFACES, "One or more surfaces are locked."),
    DDROW(DDERR_NO3D, "There is no three-dimensional hardware."),
    DDROW(DDERR_NOALPHAHW, "There is no alpha acceleration hardware."),
    DDROW(DDERR_NOCLIPLIST, "There is no clip list."),
    DDROW(DDERR_NOCOLORCONVHW, "There is no colour conversion hardware."),
    DDROW(DDERR_NOCOOPERATIVELEVELSET, "No cooperative level has been set."),
    DDROW(DDERR_NOCOLORKEY, "The surface has no colour key."),
    DDROW(DDERR_NOCOLORKEYHW, "There is no hardware support for colour keys."),
    DDROW(DDERR_NOEXCLUSIVEMODE, "The operation needs exclusive mode."),
    DDROW(DDERR_NOFLIPHW, "Flipping visible surfaces is not supported."),
    DDROW(DDERR_NOGDI, "There is no graphics device interface."),
    DDROW(DDERR_NOMIRRORHW, "There is no mirroring hardware."),
    DDROW(DDERR_NOTFOUND, "The requested item was not found."),
    DDROW(DDERR_NOOVERLAYHW, "There is no overlay hardware."),
    DDROW(DDERR_NORASTEROPHW, "There is no raster operation hardware."),
    DDROW(DDERR_NOROTATIONHW, "There is no rotation hardware."),
    DDROW(DDERR_NOSTRETCHHW, "There is no hardware support for stretching."),
    DDROW(DDERR_NOT4BITCOLOR, "The surface is not a 4-bit palette surface."),
    DDROW(DDERR_NOT4BITCOLORINDEX, "The surface is not a 4-bit colour index surface."),
    DDROW(DDERR_NOT8BITCOLOR, "The surface is not an 8-bit colour surface."),
    DDROW(DDERR_NOTEXTUREHW, "There is no texture mapping hardware."),
    DDROW(DDERR_NOVSYNCHW, "There is no hardware support for vertical blank operations."),
    DDROW(DDERR_NOZBUFFERHW, "There is no hardware support for depth buffers."),
    DDROW(DDERR_NOZOVERLAYHW, "Overlays cannot be ordered in depth by the hardware."),
    DDROW(DDERR_OUTOFCAPS, "The hardware needed has already been allocated."),
    DDROW(DDERR_OUTOFVIDEOMEMORY, "There is not enough display memory for the operation."),
    DDROW(DDERR_OVERLAYCANTCLIP, "The hardware does not support clipped overlays."),
    DDROW(DDERR_OVERLAYCOLORKEYONLYONEACTIVE, "Only one colour key can be active on an overlay."),
    DDROW(DDERR_PALETTEBUSY, "The palette is locked by another thread."),
    DDROW(DDERR_COLORKEYNOTSET, "No source colour key was given."),
    DDROW(DDERR_SURFACEALREADYATTACHED, "The surface is already attached to the surface it was to be attached to."),
    DDROW(DDERR_SURFACEALREADYDEPENDENT, "The surface already depends on the surface it was to be made dependent on."),
    DDROW(DDERR_SURFACEBUSY, "The surface is locked by another thread or operation."),
    DDROW(DDERR_SURFACEISOBSCURED, "Access to the surface is refused because it is obscured."),
    DDROW(DDERR_SURFACELOST,
          "Access to this surface is being refused because the surface memory is gone. The DirectDrawSurface object "
          "representing this surface should have Restore called on it."),
    DDROW(DDERR_SURFACENOTATTACHED, "The requested surface is not attached."),
    DDROW(DDERR_TOOBIGHEIGHT, "The requested height is too large."),
    DDROW(DDERR_TOOBIGSIZE, "The requested size is too large."),
    DDROW(DDERR_TOOBIGWIDTH, "The requested width is too large."),
    DDROW(DDERR_UNSUPPORTEDFORMAT, "The pixel format is not supported."),
    DDROW(DDERR_UNSUPPORTEDMASK, "The bit mask of the pixel format is not supported."),
    DDROW(DDERR_VERTICALBLANKINPROGRESS, "A vertical blank is in progress."),
    DDROW(DDERR_WASSTILLDRAWING,
          "Informs DirectDraw that the previous Blt which is transfering information to or from this Surface is "
          "incomplete."),
    DDROW(DDERR_XALIGN, "The rectangle is not aligned horizontally as required."),
    DDROW(DDERR_INVALIDDIRECTDRAWGUID, "The identifier of the display driver is not known."),
    DDROW(DDERR_DIRECTDRAWALREADYCREATED, "A DirectDraw object for this driver already exists."),
    DDROW(DDERR_NODIRECTDRAWHW, "There is no hardware-only DirectDraw support."),
    DDROW(DDERR_PRIMARYSURFACEALREADYEXISTS, "This process already has a primary surface."),
    DDROW(DDERR_NOEMULATION, "Software emulation is not available."),
    DDROW(DDERR_REGIONTOOSMALL, "The region passed to the clipper is too small."),
    DDROW(DDERR_CLIPPERISUSINGHWND, "The clipper is already watching a window."),
    DDROW(DDERR_NOCLIPPERATTACHED, "No clipper is attached to the surface."),
    DDROW(DDERR_NOHWND, "No window has been set with the cooperative level."),
    DDROW(DDERR_HWNDSUBCLASSED, "The window has been subclassed by another owner."),
    DDROW(DDERR_HWNDALREADYSET, "The window was already set; it cannot change while surfaces exist."),
    DDROW(DDERR_NOPALETTEATTACHED, "No palette is attached to the surface."),
    DDROW(DDERR_NOPALETTEHW, "There is no hardware support for 16- or 256-colour palettes."),
    DDROW(DDERR_BLTFASTCANTCLIP, "A fast blit cannot be clipped by an attached clipper."),
    DDROW(DDERR_NOBLTHW, "There is no blitter hardware."),
    DDROW(DDERR_NODDROPSHW, "There is no raster operation hardware for DirectDraw."),
    DDROW(DDERR_OVERLAYNOTVISIBLE, "The overlay is hidden."),
    DDROW(DDERR_NOOVERLAYDEST, "The overlay has no destination yet."),
    DDROW(DDERR_INVALIDPOSITION, "The overlay position is not allowed."),
    DDROW(DDERR_NOTAOVERLAYSURFACE, "The surface is not an overlay surface."),
    DDROW(DDERR_EXCLUSIVEMODEALREADYSET, "Another program already holds exclusive mode."),
    DDROW(DDERR_NOTFLIPPABLE, "The surface is not part of a flipping chain."),
    DDROW(DDERR_CANTDUPLICATE, "Primary and attached surfaces cannot be duplicated."),
    DDROW(DDERR_NOTLOCKED, "The surface was not locked."),
    DDROW(DDERR_CANTCREATEDC, "No device context can be made for the surface."),
    DDROW(DDERR_NODC, "No device context was ever made for the surface."),
    DDROW(DDERR_WRONGMODE, "The surface belongs to an earlier display mode and cannot be restored."),
    DDROW(DDERR_IMPLICITLYCREATED, "The surface was created implicitly and cannot be restored."),
    DDROW(DDERR_NOTPALETTIZED, "The surface has no palette."),
};
#undef DDROW
// Ties the table to its row count: adding or dropping a row stops the build until this number is
// changed too.
static_assert(sizeof kErrorRows / sizeof kErrorRows[0] == 90);

// Clears the descriptor and sets its size before the query, since DirectDraw rejects a structure
// whose dwSize is wrong. A failure is pushed here, so callers just give up.
bool DescOf(LPDIRECTDRAWSURFACE s, DDSURFACEDESC& desc)
{
    desc = DDSURFACEDESC{};
    desc.dwSize = sizeof desc;
    const HRESULT hr = s->GetSurfaceDesc(&desc);
    if (hr != DD_OK) {
        PushDD(__LINE__, hr);
        return false;
    }
    return true;
}

// Locks a surface, restoring it once when it was lost; null when that fails (wrong mode quietly).
uint8_t* LockSurface(LPDIRECTDRAWSURFACE s, LONG& pitch)
{
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    HRESULT hr = s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr);
    if (hr == DDERR_SURFACELOST) {
        const HRESULT r = s->Restore();
        // In this case the surface belongs to another display mode and a second Lock could not
        // succeed, so the picture is dropped without an error.
        if (r == DDERR_WRONGMODE) {
            return nullptr;
        }
        hr = s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr);
    }
    if (hr != DD_OK) {
        if (hr != DDERR_WRONGMODE) {
            PushDD(__LINE__, hr);
        }
        return nullptr;
    }
    // Written on success alone, so the pitch is meaningful just when the returned pointer is not
    // null. The caller then owes the surface an Unlock.
    pitch = desc.lPitch;
    return static_cast<uint8_t*>(desc.lpSurface);
}

// Builds a fixed colour cube in which the index itself holds the colour: three bits red, three
// green, two blue. Entries 0 to 9 and 246 to 254 stay black and 255 is white, the index
// DDCreateSurfaces uses as colour key.
void BuildPalette()
{
    for (int i = 0; i < 256; ++i) {
        PALETTEENTRY& e = gDDPalette[i];
        e = PALETTEENTRY{};
        if (i >= 10 && i <= 245) {
            // Index 182 is binary 101 101 10, which gives red 160, green 5 * 32 = 160 and blue 2 *
            // 64 = 128.
            e.peRed = BYTE(i & 0xE0);
            e.peGreen = BYTE(((i >> 2) & 7) * 32);
            e.peBlue = BYTE((i & 3) * 64);
        } else if (i == 255) {
            e.peRed = e.peGreen = e.peBlue = 255;
        }
    }
}

} // namespace

// Searches the table from the top. The returned text is a string literal, so the caller may keep
// the pointer and must not free it.
const char* DDErrorText(HRESULT result)
{
    if (result == DD_OK) {
        return "No error.";
    }
    for (const ErrorRow& row : kErrorRows) {
        if (row.code == result) {
            return row.text;
        }
    }
    return "Unrecognized error value.";
}

// Returns 1 on success and 0 on failure. When an object already exists the call answers 1 at once
// and ignores its arguments, so changing window or screen mode needs a DDRelease(true) first.
int DDInit(HWND window, bool fullScreen, bool systemMemory)
{
    if (gDD.dd) {
        return 1;
    }
    // Applies beyond this method: BMP_New and DDCreateOffscreen both place their surfaces in
    // system memory while it is set.
    gDD.systemMemory = systemMemory;
    HRESULT hr = DirectDrawCreate(nullptr, &gDD.dd, nullptr);
    if (hr != DD_OK) {
        gDD.dd = nullptr;
        PushDD(__LINE__, hr);
        return 0;
    }
    gDD.fullScreen = fullScreen;
    gDD.window = window;
    // Changing the display mode and flipping both need exclusive full-screen access; a windowed
    // program shares the screen at the normal level.
    const DWORD level =
        fullScreen ? (DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT | DDSCL_ALLOWMODEX) : DDSCL_NORMAL;
    hr = gDD.dd->SetCooperativeLevel(window, level);
    if (hr != DD_OK) {
        PushDD(__LINE__, hr);
        return 0;
    }
    return 1;
}

// Adjusts the window style before the mode switch: the caption goes for full screen, and a style
// saved earlier comes back otherwise. The result is DirectDraw's own, or DDERR_NODIRECTDRAWHW
// without an object.
HRESULT DDSetMode(int width, int height, int bits)
{
    if (gDD.window) {
        if (gDD.fullScreen) {
            gDD.savedStyle = uint32_t(GetWindowLongA(gDD.window, GWL_STYLE));
            SetWindowLongA(gDD.window, GWL_STYLE, LONG_PTR(gDD.savedStyle & ~WS_CAPTION));
        } else if (gDD.savedStyle) {
            SetWindowLongA(gDD.window, GWL_STYLE, LONG_PTR(gDD.savedStyle));
        }
    }
    return gDD.dd ? gDD.dd->SetDisplayMode(DWORD(width), DWORD(height), DWORD(bits)) : DDERR_NODIRECTDRAWHW;
}

// Returns 1 once gDD describes the mode actually in use, or 0 when there is no object or no mode
// could be set. Surfaces are not made here; DDCreateSurfaces follows and relies on the width,
// height and colour key mode stored at the end.
int DDEnable(HWND window, int width, int height, int bits, int buffers, bool colourKeyPermit)
{
    gDD.buffers = buffers;
    gDD.flipIndex = 0;
    if (!gDD.dd) {
        PsxSeam_ErrorPush(kSource, __LINE__, -1, "DDEnable: no DD Object");
        return 0;
    }
    // Full screen walks down a chain until a mode is accepted. A refused 800x600x32 is followed by
    // 640x480x32, then 640x480x8, then 640x480x16, and each step down shows an error box.
    if (gDD.fullScreen) {
        HRESULT hr = DDSetMode(width, height, bits);
        if (hr != DD_OK) {
            // Asking for 640x480 again at the same depth would repeat the call that just failed,
            // so this step is skipped for that size.
            if (!(width == 640 && height == 480)) {
                char text[1024];
                if (width * height > 307199) {
                    std::snprintf(text, sizeof text, "Can't set mode trying 640x480");
                } else {
                    std::snprintf(text, sizeof text,
                                  "Can't set mode %ldx%ld, trying 648x480.\nThis will visibly decrease the "
                                  "performance\nPlease make sure to have the latest version\nof the video "
                                  "drivers.\n\nDirectDraw error:\n %s",
                                  long(width), long(height), DDErrorText(hr));
                }
                PsxSeam_ErrorBox(kSource, __LINE__, text);
                hr = DDSetMode(640, 480, bits);
                // Size and depth follow the mode being tried, because the buffer count, the memory
                // tests and gDD below are worked out from them.
                width = 640;
                height = 480;
            }
            // A request for 8 bits has already been refused at this point, so it goes straight on
            // to 16.
            if (hr != DD_OK && bits != 8) {
                PsxSeam_ErrorBox(kSource, __LINE__, "Can't set mode trying 640x480x8");
                hr = DDSetMode(640, 480, 8);
                bits = 8;
            }
            if (hr != DD_OK) {
                PsxSeam_ErrorBox(kSource, __LINE__, "Can't set mode trying 640x480x16");
                hr = DDSetMode(640, 480, 16);
                if (hr != DD_OK) {
                    char text[64];
                    std::snprintf(text, sizeof text, "SetMode failed err=%d", int(hr));
                    PsxSeam_ErrorBox(kSource, __LINE__, text);
                    return 0;
                }
                bits = 16;
            }
        }
    } else {
        HDC screen = GetDC(nullptr);
        if (screen) {
            // A window has to live with the desktop's depth, so the requested one is replaced: one
            // plane of 32 bits gives 32. Without a screen context the request stands.
            bits = GetDeviceCaps(screen, PLANES) * GetDeviceCaps(screen, BITSPIXEL);
            ReleaseDC(nullptr, screen);
        }
        if (window) {
            const DWORD style = DWORD(GetWindowLongA(window, GWL_STYLE));
            SetWindowLongA(window, GWL_STYLE,
                           LONG_PTR((style & ~(WS_CAPTION | WS_THICKFRAME | WS_MINIMIZEBOX)) | WS_POPUP));
            // Grows the wanted client area by whatever border the new style still has, so that the
            // drawing area itself comes out at width by height.
            RECT r{0, 0, width, height};
            AdjustWindowRect(&r, DWORD(GetWindowLongA(window, GWL_STYLE)), FALSE);
            RECT work{0, 0, 0, 0};
            SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
            // Places the window at the corner of the work area, clear of a taskbar on the left or
            // top. Negative corners are raised to 0, and a failed query leaves the zeros set
            // above.
            SetWindowPos(window, HWND_TOPMOST, std::max<LONG>(work.left, 0), std::max<LONG>(work.top, 0),
                         r.right - r.left, r.bottom - r.top, 0);
        }
    }
    // Static, so that when GetCaps fails the last good answer is used again. Before any success it
    // is all zero, which gives two buffers and no colour key mode.
    static DDCAPS caps{};
    DDCAPS fresh{};
    fresh.dwSize = sizeof fresh;
    const HRESULT capsResult = gDD.dd->GetCaps(&fresh, nullptr);
    if (capsResult != DD_OK) {
        PushDD(__LINE__, capsResult);
    } else {
        caps = fresh;
    }
    if (gDD.buffers == 0) {
        // A count of 0 asks for a choice by video memory. At 16 bits the limit is 16 * 131072 =
        // 2097152 bytes: above it a width of 640 or less gets three buffers, and all other cases
        // get two.
        gDD.buffers = caps.dwVidMemTotal > uint32_t(bits) * 131072u ? (width > 640 ? 2 : 3) : 2;
    }
    const uint32_t bytesPerPixel = uint32_t(std::max(bits, 8) / 8);
    // Destination keying is chosen when the hardware can do it, has enough memory (4 MB at 16
    // bits) and either the caller permits it or source keying is missing. It decides which surface
    // carries the key: the back surface here, or the offscreen ones in DDCreateOffscreen.
    gDD.colourKeyMode = (caps.dwCaps & DDCAPS_COLORKEY) && (caps.dwCKeyCaps & DDCKEYCAPS_DESTBLT) &&
                        (colourKeyPermit || !(caps.dwCKeyCaps & DDCKEYCAPS_SRCBLT)) &&
                        caps.dwVidMemTotal >= bytesPerPixel * 2097152u;
    gDD.width = width;
    gDD.height = height;
    return 1;
}

// No pixel format is given, so the surface takes that of the display. The caller owns the returned
// reference; null means failure or no object.
LPDIRECTDRAWSURFACE DDCreateOffscreen(int width, int height, bool systemMemory, bool colourKey)
{
    if (!gDD.dd) {
        return nullptr;
    }
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = DWORD(width);
    desc.dwHeight = DWORD(height);
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | ((systemMemory || gDD.systemMemory) ? DDSCAPS_SYSTEMMEMORY : 0);
    LPDIRECTDRAWSURFACE s = nullptr;
    const HRESULT hr = gDD.dd->CreateSurface(&desc, &s, nullptr);
    if (hr != DD_OK) {
        PushDD(__LINE__, hr);
        return nullptr;
    }
    // The source key is set just when destination keying is off. Its value comes from
    // gDD.colourKey, which DDCreateSurfaces fills, so keyed surfaces have to be created after that
    // call.
    if (colourKey && !gDD.colourKeyMode) {
        DDCOLORKEY key{gDD.colourKey, gDD.colourKey};
        s->SetColorKey(DDCKEY_SRCBLT, &key);
    }
    return s;
}

// Returns 1 on success and 0 at the first failure. Surfaces made before the failure stay in gDD
// until DDRelease gives them back.
int DDCreateSurfaces(int buffers)
{
    if (!gDD.dd) {
        return 0;
    }
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    HRESULT hr;
    if (gDD.fullScreen && buffers > 1) {
        desc.dwFlags |= DDSD_BACKBUFFERCOUNT;
        desc.ddsCaps.dwCaps |= DDSCAPS_FLIP | DDSCAPS_COMPLEX;
        // The count includes the primary, so three buffers mean two back buffers in the chain.
        desc.dwBackBufferCount = DWORD(buffers - 1);
        hr = gDD.dd->CreateSurface(&desc, &gDD.primary, nullptr);
        if (hr != DD_OK) {
            gDD.primary = nullptr;
            PushDD(__LINE__, hr);
            return 0;
        }
        DDSCAPS backCaps{DDSCAPS_BACKBUFFER};
        // The attached surface comes with a reference of its own, which is why DDRelease releases
        // the back surface separately from the primary.
        hr = gDD.primary->GetAttachedSurface(&backCaps, &gDD.back);
        if (hr != DD_OK) {
            gDD.back = nullptr;
            PushDD(__LINE__, hr);
            return 0;
        }
    } else {
        hr = gDD.dd->CreateSurface(&desc, &gDD.primary, nullptr);
        if (hr != DD_OK) {
            gDD.primary = nullptr;
            PushDD(__LINE__, hr);
            return 0;
        }
        if (gDD.fullScreen) {
            gDD.back = gDD.primary;
            // With a single full-screen buffer, back and primary are the same surface. The extra
            // reference balances the two releases in DDRelease.
            gDD.back->AddRef();
        } else {
            // A primary cannot flip in a window, so the back surface is a plain offscreen one that
            // DDFlip copies. With any count but 2 there is none, and DDFlip returns without
            // drawing.
            if (buffers == 2) {
                gDD.back = DDCreateOffscreen(gDD.width, gDD.height, false, false);
                if (!gDD.back) {
                    return 0;
                }
            }
            hr = gDD.dd->CreateClipper(0, &gDD.clipper, nullptr);
            if (hr != DD_OK) {
                gDD.clipper = nullptr;
                PushDD(__LINE__, hr);
                return 0;
            }
            // The clipper follows the window, so blits to the shared primary stay inside its
            // visible part and do not paint over other programs.
            gDD.clipper->SetHWnd(0, gDD.window);
            gDD.primary->SetClipper(gDD.clipper);
        }
    }
    DDSURFACEDESC pd;
    if (!DescOf(gDD.primary, pd)) {
        return 0;
    }
    const DDPIXELFORMAT& pf = pd.ddpfPixelFormat;
    const bool eightBit = pf.dwRGBBitCount == 8 || (pf.dwFlags & DDPF_PALETTEINDEXED8);
    // The key is white in the primary's own format: index 255 with a palette, otherwise all colour
    // bits set, which is 0xFFFF for 565 and 0x7FFF for 555.
    gDD.colourKey = eightBit ? 255u : (pf.dwRBitMask | pf.dwGBitMask | pf.dwBBitMask);
    if (gDD.colourKeyMode && gDD.back) {
        DDCOLORKEY key{gDD.colourKey, gDD.colourKey};
        gDD.back->SetColorKey(DDCKEY_DESTBLT, &key);
    }
    if (eightBit) {
        BuildPalette();
        hr = gDD.dd->CreatePalette(DDPCAPS_8BIT, gDDPalette, &gDD.palette, nullptr);
        if (hr != DD_OK) {
            gDD.palette = nullptr;
            PushDD(__LINE__, hr);
            return 0;
        }
        // The palette goes on the primary, whose palette decides the colours seen on an 8-bit
        // screen.
        hr = gDD.primary->SetPalette(gDD.palette);
        if (hr != DD_OK) {
            PushDD(__LINE__, hr);
            return 0;
        }
    }
    return 1;
}

// Without full the DirectDraw object and the display mode survive, so DDCreateSurfaces can build a
// new set. With full the desktop mode returns as well, and DDInit has to run again.
int DDRelease(bool full)
{
    Release(gDD.clipper);
    Release(gDD.back);
    Release(gDD.primary);
    Release(gDD.palette);
    if (full && gDD.dd) {
        // Mode and cooperative level are reset through the object, so both calls have to come
        // before its release.
        gDD.dd->RestoreDisplayMode();
        gDD.dd->SetCooperativeLevel(gDD.window, DDSCL_NORMAL);
        Release(gDD.dd);
    }
    return 1;
}

// Does nothing until both primary and back exist. In a window the back surface is copied to the
// screen, while full screen swaps the buffers of the chain.
void DDFlip()
{
    if (!gDD.primary || !gDD.back) {
        return;
    }
    if (!gDD.fullScreen) {
        RECT client{};
        GetClientRect(gDD.window, &client);
        POINT origin{0, 0};
        ClientToScreen(gDD.window, &origin);
        // The primary covers the whole desktop, so the client rectangle is moved to its screen
        // position. A client area of another size than the back surface stretches the picture.
        RECT to{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
        DDBlt(gDD.back, nullptr, gDD.primary, &to, 0);
        return;
    }
    if (gDD.buffers < 2) {
        return;
    }
    // Flip is called without a wait flag and may answer that the last one is still pending. The
    // loop tries again, up to a limit, so a stuck surface cannot hang the program.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const HRESULT hr = gDD.primary->Flip(nullptr, 0);
        if (hr == DD_OK) {
            // Advances on successful flips alone and wraps at the buffer count: with three buffers
            // it runs 0, 1, 2, 0.
            gDD.flipIndex = uint8_t((gDD.flipIndex + 1) % gDD.buffers);
            return;
        }
        if (hr == DDERR_SURFACELOST) {
            if (DDRestore(hr, gDD.primary, gDD.back) != 0) {
                return;
            }
            continue;
        }
        if (hr == DDERR_WASSTILLDRAWING) {
            continue;
        }
        if (hr != DDERR_WRONGMODE) {
            PushDD(__LINE__, hr);
        }
        return;
    }
}

int DDGetFlipIndex()
{
    return gDD.flipIndex;
}

// Returns 0 or -1. DDBLT_WAIT is added to the caller's flags, so a busy blitter is waited for and
// does not count as a failure.
int DDBlt(LPDIRECTDRAWSURFACE source, RECT* srcRect, LPDIRECTDRAWSURFACE dst, RECT* dstRect, DWORD flags)
{
    if (!dst) {
        return -1;
    }
    HRESULT hr = dst->Blt(dstRect, source, srcRect, flags | DDBLT_WAIT, nullptr);
    if (hr != DD_OK) {
        // Any failure leads here, not just a lost surface, and the blit is then tried once more
        // whatever DDRestore answers.
        DDRestore(hr, dst, source);
        hr = dst->Blt(dstRect, source, srcRect, flags | DDBLT_WAIT, nullptr);
    }
    return hr == DD_OK ? 0 : -1;
}

// For a lost surface both arguments are restored in turn, and null ones are skipped. The answer is
// -1 when a restore fails, but a wrong display mode counts as 0, so callers must be ready for
// their next call to fail.
int DDRestore(HRESULT result, LPDIRECTDRAWSURFACE a, LPDIRECTDRAWSURFACE b)
{
    LPDIRECTDRAWSURFACE both[2] = {a, b};
    if (result == DDERR_SURFACELOST) {
        for (LPDIRECTDRAWSURFACE s : both) {
            if (!s) {
                continue;
            }
            const HRESULT hr = s->Restore();
            if (hr != DD_OK && hr != DDERR_WRONGMODE) {
                PushDD(__LINE__, hr);
                return -1;
            }
        }
        return 0;
    }
    // For other errors nothing is repaired. DescOf is called for its side effect: it pushes an
    // error for a surface that cannot even be described.
    for (LPDIRECTDRAWSURFACE s : both) {
        DDSURFACEDESC desc;
        if (s) {
            DescOf(s, desc);
        }
    }
    return 0;
}

void DDCopyLineMode(LPDIRECTDRAWSURFACE source, const RECT* rect, int mode)
{
    if (!gDD.primary || !source || !rect) {
        return;
    }
    // Widens the span to multiples of four pixels, so the loops can work on whole pairs: 5 to 10
    // becomes 4 to 12, which is four pairs.
    const LONG left = rect->left & ~3, right = (rect->right + 3) & ~3;
    if (right <= left || rect->bottom <= rect->top) {
        return;
    }
    DDSURFACEDESC pd, sd;
    if (!DescOf(gDD.primary, pd) || !DescOf(source, sd)) {
        return;
    }
    LONG dstPitch = 0, srcPitch = 0;
    uint8_t* dst = LockSurface(gDD.primary, dstPitch);
    if (!dst) {
        return;
    }
    uint8_t* src = LockSurface(source, srcPitch);
    if (!src) {
        // The primary is already locked at this point and has to be let go before leaving.
        gDD.primary->Unlock(nullptr);
        return;
    }
    if (pd.ddpfPixelFormat.dwRGBBitCount == 16 && sd.ddpfPixelFormat.dwRGBBitCount == 16) {
        // A green mask of six bits means 565; anything else is blended as 555.
        const bool green6 = sd.ddpfPixelFormat.dwGBitMask == 0x07E0;
        const LONG pairs = (right - left) / 2;
        const LONG screenLines = LONG(pd.dwHeight);
        const LONG sourceLines = LONG(sd.dwHeight);
        for (LONG y = rect->top; y < rect->bottom; ++y) {
            if (2 * y + 1 >= screenLines || y >= sourceLines) {
                break;
            }
            const auto* a = reinterpret_cast<const uint32_t*>(src + ptrdiff_t(y) * srcPitch + left * 2);
            auto* even = reinterpret_cast<uint32_t*>(dst + ptrdiff_t(2 * y) * dstPitch + left * 2);
            auto* odd = reinterpret_cast<uint32_t*>(dst + ptrdiff_t(2 * y + 1) * dstPitch + left * 2);
            std::memcpy(even, a, size_t(pairs) * 4);
            if (mode == 0) {
                std::memcpy(odd, a, size_t(pairs) * 4);
            } else if (mode == 2) {
                // The bottom line of a picture that reaches the screen's lower edge is repeated
                // and not blended. A rectangle ending higher up blends its last line with the
                // source line below it, if the source has one.
                const bool lastLine = y == rect->bottom - 1 && rect->bottom >= screenLines / 2;
                if (lastLine || y + 1 >= sourceLines) {
                    std::memcpy(odd, a, size_t(pairs) * 4);
                    continue;
                }
                const auto* b = reinterpret_cast<const uint32_t*>(src + ptrdiff_t(y + 1) * srcPitch + left * 2);
                for (LONG i = 0; i < pairs; ++i) {
                    uint32_t pa, pb;
                    std::memcpy(&pa, a + i, 4);
                    std::memcpy(&pb, b + i, 4);
                    uint32_t out;
                    // Averages two pixels at once. The lowest bit of a colour field is masked off
                    // where a neighbour's carry would land, and the shift brings that carry back
                    // into its own field. In 565, white 0xFFFF and black give 0x7BEF. In 555,
                    // green is summed apart from red and blue for the same reason, and white
                    // 0x7FFF and black give 0x3DEF.
                    if (green6) {
                        // The 33-bit sum: the carry comes back as bit 31.
                        out = uint32_t((uint64_t(pa & 0xF7DEF7DFu) + uint64_t(pb & 0xF7DEF7DFu)) >> 1);
                    } else {
                        out = ((((pa & 0x03E003E0u) + (pb & 0x03E003E0u)) & 0x07C007C0u) |
                               (((pa & 0x7C1F7C1Fu) + (pb & 0x7C1F7C1Fu)) & 0xF83EF83Fu)) >>
                              1;
                    }
                    std::memcpy(odd + i, &out, 4);
                }
            }
        }
    }
    source->Unlock(nullptr);
    gDD.primary->Unlock(nullptr);
}

// Doubles a picture both ways in two passes: the processor writes widened pixels to the even
// lines, then the blitter copies each even line to the odd line below. Mode 1 skips the second
// pass and leaves the odd lines as they were. Pixels are handled as 16-bit units.
void DDCopyDoubled(LPDIRECTDRAWSURFACE source, const RECT* rect, int mode)
{
    if (!gDD.primary || !source || !rect) {
        return;
    }
    DDSURFACEDESC pd, sd;
    if (!DescOf(gDD.primary, pd) || !DescOf(source, sd)) {
        return;
    }
    LONG dstPitch = 0, srcPitch = 0;
    uint8_t* dst = LockSurface(gDD.primary, dstPitch);
    if (!dst) {
        return;
    }
    uint8_t* src = LockSurface(source, srcPitch);
    if (!src) {
        gDD.primary->Unlock(nullptr);
        return;
    }
    // Cuts the rectangle at the source's right and bottom edges. A result of zero or less makes
    // both passes empty.
    const LONG w = std::min<LONG>(rect->right, LONG(sd.dwWidth)) - rect->left;
    const LONG h = std::min<LONG>(rect->bottom, LONG(sd.dwHeight)) - rect->top;
    for (LONG y = 0; y < h && 2 * (rect->top + y) < LONG(pd.dwHeight); ++y) {
        const auto* s = reinterpret_cast<const uint16_t*>(src + ptrdiff_t(rect->top + y) * srcPitch) + rect->left;
        auto* d = reinterpret_cast<uint16_t*>(dst + ptrdiff_t(2 * (rect->top + y)) * dstPitch) + 2 * rect->left;
        for (LONG x = 0; x < w && 2 * (rect->left + x) + 1 < LONG(pd.dwWidth); ++x) {
            d[2 * x] = d[2 * x + 1] = s[x];
        }
    }
    // Both locks have to end before the second pass, since DirectDraw refuses to blit on a locked
    // surface.
    source->Unlock(nullptr);
    gDD.primary->Unlock(nullptr);
    if (mode == 1) {
        return;
    }
    for (LONG y = 0; y < h; ++y) {
        const LONG line = 2 * (rect->top + y);
        if (line + 1 >= LONG(pd.dwHeight)) {
            break;
        }
        // A strip one line high. Its right end is held to the primary's width because BltFast does
        // not clip and would reject a rectangle reaching outside.
        RECT from{2 * rect->left, line, std::min<LONG>(2 * (rect->left + w), LONG(pd.dwWidth)), line + 1};
        HRESULT hr = gDD.primary->BltFast(DWORD(from.left), DWORD(line + 1), gDD.primary, &from, DDBLTFAST_WAIT);
        // A lost primary is restored and the line tried once more. Any other failure abandons the
        // remaining lines without an error being pushed.
        if (hr == DDERR_SURFACELOST) {
            if (DDRestore(hr, gDD.primary, nullptr) != 0) {
                return;
            }
            hr = gDD.primary->BltFast(DWORD(from.left), DWORD(line + 1), gDD.primary, &from, DDBLTFAST_WAIT);
        }
        if (hr != DD_OK) {
            return;
        }
    }
}

// A null rectangle means the whole source. The mode matters just for the doubled and line-mode
// copies; stretched blits ignore it.
void DDCopyToPrimary(LPDIRECTDRAWSURFACE source, const RECT* rect, int mode)
{
    if (!gDD.primary || !source) {
        return;
    }
    DDSURFACEDESC sd;
    if (!DescOf(source, sd)) {
        return;
    }
    RECT whole{0, 0, LONG(sd.dwWidth), LONG(sd.dwHeight)};
    RECT r = rect ? *rect : whole;
    // In a window the picture is stretched over the client area at its place on the desktop,
    // whatever its size.
    if (!gDD.fullScreen) {
        RECT client{};
        GetClientRect(gDD.window, &client);
        POINT origin{0, 0};
        ClientToScreen(gDD.window, &origin);
        RECT to{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
        DDBlt(source, &r, gDD.primary, &to, 0);
        return;
    }
    DDSURFACEDESC pd;
    if (!DescOf(gDD.primary, pd)) {
        return;
    }
    const LONG rw = r.right - r.left, rh = r.bottom - r.top;
    // On a 640x480 screen, a 320x240 rectangle is doubled, a 640x240 one goes through line mode,
    // and any other size is stretched over the whole primary.
    if (LONG(pd.dwWidth) == 2 * rw && LONG(pd.dwHeight) == 2 * rh) {
        DDCopyDoubled(source, &r, mode);
    } else if (LONG(pd.dwWidth) == rw && LONG(pd.dwHeight) == 2 * rh) {
        DDCopyLineMode(source, &r, mode);
    } else {
        DDBlt(source, &r, gDD.primary, nullptr, 0);
    }
}

// Packs 8-bit components into a pixel value for the record's type, dropping the low bits that do
// not fit. Red 255, green 128, blue 0 gives 0xFC00 for RGB565, 0x7E00 for RGB555 and 0x021F for
// BGR555.
uint32_t DDPackRGB(const BMP_t* record, int red, int green, int blue)
{
    if (!record) {
        return 0;
    }
    // Components wrap and are not clamped: 256 becomes 0.
    const uint32_t r = uint32_t(red) & 255, g = uint32_t(green) & 255, b = uint32_t(blue) & 255;
    switch (record->ptype) {
    case PTYPE_RGB555:
        return ((r & 0xF8) << 7) | ((g & 0xF8) << 2) | (b >> 3);
    case PTYPE_RGB565:
        return ((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3);
    case PTYPE_RGB24:
    case PTYPE_RGB32:
        return (r << 16) | (g << 8) | b;
    case PTYPE_BGR555:
        return ((b & 0xF8) << 7) | ((g & 0xF8) << 2) | (r >> 3);
    case PTYPE_BGR565:
        return ((b & 0xF8) << 8) | ((g & 0xFC) << 3) | (r >> 3);
    case PTYPE_BGR24:
    case PTYPE_BGR32:
        return (b << 16) | (g << 8) | r;
    // Palette types end here, as no index is looked up for them.
    default:
        return 0;
    }
}

// Finds the pixel value the surface uses for a GDI colour by drawing it at the top left corner and
// reading it back. Pure red on a 565 surface reads as 0xF800. The pixel is put back afterwards,
// and -1 is returned when the surface is null, cannot be described or cannot be locked.
int32_t DDDetectPixelMask(LPDIRECTDRAWSURFACE surface, COLORREF colour)
{
    if (!surface) {
        return -1;
    }
    DDSURFACEDESC sd;
    if (!DescOf(surface, sd)) {
        return -1;
    }
    const uint32_t bits = sd.ddpfPixelFormat.dwRGBBitCount;
    // Keeps the bits that belong to one pixel, 0xFFFF at 16. Depth 32 is treated apart because
    // shifting a 32-bit value by 32 is undefined in C++.
    const uint32_t mask = bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1);
    LONG pitch = 0;
    uint8_t* p = LockSurface(surface, pitch);
    if (!p) {
        return -1;
    }
    uint32_t old = 0;
    std::memcpy(&old, p, std::max<uint32_t>(bits / 8, 1));
    // GDI cannot draw while the surface is locked, hence one lock to save the pixel and another to
    // read the result.
    surface->Unlock(nullptr);
    HDC dc = nullptr;
    if (surface->GetDC(&dc) == DD_OK) {
        SetPixel(dc, 0, 0, colour);
        surface->ReleaseDC(dc);
    }
    p = LockSurface(surface, pitch);
    if (!p) {
        return -1;
    }
    uint32_t value = 0;
    std::memcpy(&value, p, std::max<uint32_t>(bits / 8, 1));
    // Puts the saved pixel back under the same lock, after the new value has been taken.
    std::memcpy(p, &old, std::max<uint32_t>(bits / 8, 1));
    surface->Unlock(nullptr);
    return int32_t(value & mask);
}
