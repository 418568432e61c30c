// DirectDraw subset of our Windows stand-in: display modes, memory surfaces, flipping chains, blits, palettes.
#pragma once

#include "platform/winapi_base.h"

#include <cstdint>
#include <memory>

// Result codes: the standard values, so that printed results stay meaningful.
constexpr HRESULT MAKE_DDHRESULT(unsigned code)
{
    return HRESULT(0x88760000u | code);
}
inline constexpr HRESULT DD_OK = S_OK;
inline constexpr HRESULT DD_FALSE = S_FALSE;
inline constexpr HRESULT DDERR_GENERIC = E_FAIL;
inline constexpr HRESULT DDERR_UNSUPPORTED = E_NOTIMPL;
inline constexpr HRESULT DDERR_OUTOFMEMORY = E_OUTOFMEMORY;
inline constexpr HRESULT DDERR_INVALIDPARAMS = E_INVALIDARG;
inline constexpr HRESULT DDERR_ALREADYINITIALIZED = MAKE_DDHRESULT(5);
inline constexpr HRESULT DDERR_CANNOTATTACHSURFACE = MAKE_DDHRESULT(10);
inline constexpr HRESULT DDERR_CANNOTDETACHSURFACE = MAKE_DDHRESULT(20);
inline constexpr HRESULT DDERR_CURRENTLYNOTAVAIL = MAKE_DDHRESULT(40);
inline constexpr HRESULT DDERR_EXCEPTION = MAKE_DDHRESULT(55);
inline constexpr HRESULT DDERR_HEIGHTALIGN = MAKE_DDHRESULT(90);
inline constexpr HRESULT DDERR_INCOMPATIBLEPRIMARY = MAKE_DDHRESULT(95);
inline constexpr HRESULT DDERR_INVALIDCAPS = MAKE_DDHRESULT(100);
inline constexpr HRESULT DDERR_INVALIDCLIPLIST = MAKE_DDHRESULT(110);
inline constexpr HRESULT DDERR_INVALIDMODE = MAKE_DDHRESULT(120);
inline constexpr HRESULT DDERR_INVALIDOBJECT = MAKE_DDHRESULT(130);
inline constexpr HRESULT DDERR_INVALIDPIXELFORMAT = MAKE_DDHRESULT(145);
inline constexpr HRESULT DDERR_INVALIDRECT = MAKE_DDHRESULT(150);
inline constexpr HRESULT DDERR_LOCKEDSURFACES = MAKE_DDHRESULT(160);
inline constexpr HRESULT DDERR_NO3D = MAKE_DDHRESULT(170);
inline constexpr HRESULT DDERR_NOALPHAHW = MAKE_DDHRESULT(180);
inline constexpr HRESULT DDERR_NOCLIPLIST = MAKE_DDHRESULT(205);
inline constexpr HRESULT DDERR_NOCOLORCONVHW = MAKE_DDHRESULT(210);
inline constexpr HRESULT DDERR_NOCOOPERATIVELEVELSET = MAKE_DDHRESULT(212);
inline constexpr HRESULT DDERR_NOCOLORKEY = MAKE_DDHRESULT(215);
inline constexpr HRESULT DDERR_NOCOLORKEYHW = MAKE_DDHRESULT(220);
inline constexpr HRESULT DDERR_NODIRECTDRAWSUPPORT = MAKE_DDHRESULT(222);
inline constexpr HRESULT DDERR_NOEXCLUSIVEMODE = MAKE_DDHRESULT(225);
inline constexpr HRESULT DDERR_NOFLIPHW = MAKE_DDHRESULT(230);
inline constexpr HRESULT DDERR_NOGDI = MAKE_DDHRESULT(240);
inline constexpr HRESULT DDERR_NOMIRRORHW = MAKE_DDHRESULT(250);
inline constexpr HRESULT DDERR_NOTFOUND = MAKE_DDHRESULT(255);
inline constexpr HRESULT DDERR_NOOVERLAYHW = MAKE_DDHRESULT(260);
inline constexpr HRESULT DDERR_NORASTEROPHW = MAKE_DDHRESULT(280);
inline constexpr HRESULT DDERR_NOROTATIONHW = MAKE_DDHRESULT(290);
inline constexpr HRESULT DDERR_NOSTRETCHHW = MAKE_DDHRESULT(310);
inline constexpr HRESULT DDERR_NOT4BITCOLOR = MAKE_DDHRESULT(316);
inline constexpr HRESULT DDERR_NOT4BITCOLORINDEX = MAKE_DDHRESULT(317);
inline constexpr HRESULT DDERR_NOT8BITCOLOR = MAKE_DDHRESULT(320);
inline constexpr HRESULT DDERR_NOTEXTUREHW = MAKE_DDHRESULT(330);
inline constexpr HRESULT DDERR_NOVSYNCHW = MAKE_DDHRESULT(335);
inline constexpr HRESULT DDERR_NOZBUFFERHW = MAKE_DDHRESULT(340);
inline constexpr HRESULT DDERR_NOZOVERLAYHW = MAKE_DDHRESULT(350);
inline constexpr HRESULT DDERR_OUTOFCAPS = MAKE_DDHRESULT(360);
inline constexpr HRESULT DDERR_OUTOFVIDEOMEMORY = MAKE_DDHRESULT(380);
inline constexpr HRESULT DDERR_OVERLAYCANTCLIP = MAKE_DDHRESULT(382);
inline constexpr HRESULT DDERR_OVERLAYCOLORKEYONLYONEACTIVE = MAKE_DDHRESULT(384);
inline constexpr HRESULT DDERR_PALETTEBUSY = MAKE_DDHRESULT(387);
inline constexpr HRESULT DDERR_COLORKEYNOTSET = MAKE_DDHRESULT(400);
inline constexpr HRESULT DDERR_SURFACEALREADYATTACHED = MAKE_DDHRESULT(410);
inline constexpr HRESULT DDERR_SURFACEALREADYDEPENDENT = MAKE_DDHRESULT(420);
inline constexpr HRESULT DDERR_SURFACEBUSY = MAKE_DDHRESULT(430);
inline constexpr HRESULT DDERR_CANTLOCKSURFACE = MAKE_DDHRESULT(435);
inline constexpr HRESULT DDERR_SURFACEISOBSCURED = MAKE_DDHRESULT(440);
inline constexpr HRESULT DDERR_SURFACELOST = MAKE_DDHRESULT(450);
inline constexpr HRESULT DDERR_SURFACENOTATTACHED = MAKE_DDHRESULT(460);
inline constexpr HRESULT DDERR_TOOBIGHEIGHT = MAKE_DDHRESULT(470);
inline constexpr HRESULT DDERR_TOOBIGSIZE = MAKE_DDHRESULT(480);
inline constexpr HRESULT DDERR_TOOBIGWIDTH = MAKE_DDHRESULT(490);
inline constexpr HRESULT DDERR_UNSUPPORTEDFORMAT = MAKE_DDHRESULT(510);
inline constexpr HRESULT DDERR_UNSUPPORTEDMASK = MAKE_DDHRESULT(520);
inline constexpr HRESULT DDERR_VERTICALBLANKINPROGRESS = MAKE_DDHRESULT(537);
inline constexpr HRESULT DDERR_WASSTILLDRAWING = MAKE_DDHRESULT(540);
inline constexpr HRESULT DDERR_XALIGN = MAKE_DDHRESULT(560);
inline constexpr HRESULT DDERR_INVALIDDIRECTDRAWGUID = MAKE_DDHRESULT(561);
inline constexpr HRESULT DDERR_DIRECTDRAWALREADYCREATED = MAKE_DDHRESULT(562);
inline constexpr HRESULT DDERR_NODIRECTDRAWHW = MAKE_DDHRESULT(563);
inline constexpr HRESULT DDERR_PRIMARYSURFACEALREADYEXISTS = MAKE_DDHRESULT(564);
inline constexpr HRESULT DDERR_NOEMULATION = MAKE_DDHRESULT(565);
inline constexpr HRESULT DDERR_REGIONTOOSMALL = MAKE_DDHRESULT(566);
inline constexpr HRESULT DDERR_CLIPPERISUSINGHWND = MAKE_DDHRESULT(567);
inline constexpr HRESULT DDERR_NOCLIPPERATTACHED = MAKE_DDHRESULT(568);
inline constexpr HRESULT DDERR_NOHWND = MAKE_DDHRESULT(569);
inline constexpr HRESULT DDERR_HWNDSUBCLASSED = MAKE_DDHRESULT(570);
inline constexpr HRESULT DDERR_HWNDALREADYSET = MAKE_DDHRESULT(571);
inline constexpr HRESULT DDERR_NOPALETTEATTACHED = MAKE_DDHRESULT(572);
inline constexpr HRESULT DDERR_NOPALETTEHW = MAKE_DDHRESULT(573);
inline constexpr HRESULT DDERR_BLTFASTCANTCLIP = MAKE_DDHRESULT(574);
inline constexpr HRESULT DDERR_NOBLTHW = MAKE_DDHRESULT(575);
inline constexpr HRESULT DDERR_NODDROPSHW = MAKE_DDHRESULT(576);
inline constexpr HRESULT DDERR_OVERLAYNOTVISIBLE = MAKE_DDHRESULT(577);
inline constexpr HRESULT DDERR_NOOVERLAYDEST = MAKE_DDHRESULT(578);
inline constexpr HRESULT DDERR_INVALIDPOSITION = MAKE_DDHRESULT(579);
inline constexpr HRESULT DDERR_NOTAOVERLAYSURFACE = MAKE_DDHRESULT(580);
inline constexpr HRESULT DDERR_EXCLUSIVEMODEALREADYSET = MAKE_DDHRESULT(581);
inline constexpr HRESULT DDERR_NOTFLIPPABLE = MAKE_DDHRESULT(582);
inline constexpr HRESULT DDERR_CANTDUPLICATE = MAKE_DDHRESULT(583);
inline constexpr HRESULT DDERR_NOTLOCKED = MAKE_DDHRESULT(584);
inline constexpr HRESULT DDERR_CANTCREATEDC = MAKE_DDHRESULT(585);
inline constexpr HRESULT DDERR_NODC = MAKE_DDHRESULT(586);
inline constexpr HRESULT DDERR_WRONGMODE = MAKE_DDHRESULT(587);
inline constexpr HRESULT DDERR_IMPLICITLYCREATED = MAKE_DDHRESULT(588);
inline constexpr HRESULT DDERR_NOTPALETTIZED = MAKE_DDHRESULT(589);

// Cooperative levels.
inline constexpr DWORD DDSCL_FULLSCREEN = 0x00000001;
inline constexpr DWORD DDSCL_ALLOWREBOOT = 0x00000002;
inline constexpr DWORD DDSCL_NOWINDOWCHANGES = 0x00000004;
inline constexpr DWORD DDSCL_NORMAL = 0x00000008;
inline constexpr DWORD DDSCL_EXCLUSIVE = 0x00000010;
inline constexpr DWORD DDSCL_ALLOWMODEX = 0x00000040;

// Surface description fields.
inline constexpr DWORD DDSD_CAPS = 0x00000001;
inline constexpr DWORD DDSD_HEIGHT = 0x00000002;
inline constexpr DWORD DDSD_WIDTH = 0x00000004;
inline constexpr DWORD DDSD_PITCH = 0x00000008;
inline constexpr DWORD DDSD_BACKBUFFERCOUNT = 0x00000020;
inline constexpr DWORD DDSD_LPSURFACE = 0x00000800;
inline constexpr DWORD DDSD_PIXELFORMAT = 0x00001000;
inline constexpr DWORD DDSD_CKDESTBLT = 0x00004000;
inline constexpr DWORD DDSD_CKSRCBLT = 0x00010000;

// Surface capabilities.
inline constexpr DWORD DDSCAPS_BACKBUFFER = 0x00000004;
inline constexpr DWORD DDSCAPS_COMPLEX = 0x00000008;
inline constexpr DWORD DDSCAPS_FLIP = 0x00000010;
inline constexpr DWORD DDSCAPS_FRONTBUFFER = 0x00000020;
inline constexpr DWORD DDSCAPS_OFFSCREENPLAIN = 0x00000040;
inline constexpr DWORD DDSCAPS_PALETTE = 0x00000100;
inline constexpr DWORD DDSCAPS_PRIMARYSURFACE = 0x00000200;
inline constexpr DWORD DDSCAPS_SYSTEMMEMORY = 0x00000800;
inline constexpr DWORD DDSCAPS_VIDEOMEMORY = 0x00004000;
inline constexpr DWORD DDSCAPS_LOCALVIDMEM = 0x10000000;

// Pixel format flags.
inline constexpr DWORD DDPF_PALETTEINDEXED4 = 0x00000008;
inline constexpr DWORD DDPF_PALETTEINDEXED8 = 0x00000020;
inline constexpr DWORD DDPF_RGB = 0x00000040;
inline constexpr DWORD DDPF_PALETTEINDEXED1 = 0x00000800;
inline constexpr DWORD DDPF_PALETTEINDEXED2 = 0x00001000;

// Lock, blit, flip and colour-key flags.
inline constexpr DWORD DDLOCK_SURFACEMEMORYPTR = 0x00000000;
inline constexpr DWORD DDLOCK_WAIT = 0x00000001;
inline constexpr DWORD DDLOCK_READONLY = 0x00000010;
inline constexpr DWORD DDLOCK_WRITEONLY = 0x00000020;
inline constexpr DWORD DDBLT_COLORFILL = 0x00000400;
inline constexpr DWORD DDBLT_KEYDEST = 0x00002000;
inline constexpr DWORD DDBLT_KEYSRC = 0x00008000;
inline constexpr DWORD DDBLT_WAIT = 0x01000000;
inline constexpr DWORD DDBLTFAST_NOCOLORKEY = 0x00000000;
inline constexpr DWORD DDBLTFAST_SRCCOLORKEY = 0x00000001;
inline constexpr DWORD DDBLTFAST_DESTCOLORKEY = 0x00000002;
inline constexpr DWORD DDBLTFAST_WAIT = 0x00000010;
inline constexpr DWORD DDFLIP_WAIT = 0x00000001;
inline constexpr DWORD DDCKEY_DESTBLT = 0x00000002;
inline constexpr DWORD DDCKEY_SRCBLT = 0x00000008;
inline constexpr DWORD DDWAITVB_BLOCKBEGIN = 0x00000001;

// Capabilities.
inline constexpr DWORD DDCAPS_BLT = 0x00000040;
inline constexpr DWORD DDCAPS_BLTCOLORFILL = 0x04000000;
inline constexpr DWORD DDCAPS_BLTSTRETCH = 0x00000200;
inline constexpr DWORD DDCAPS_COLORKEY = 0x00400000;
inline constexpr DWORD DDCAPS_PALETTE = 0x00008000;
inline constexpr DWORD DDCKEYCAPS_DESTBLT = 0x00000002;
inline constexpr DWORD DDCKEYCAPS_SRCBLT = 0x00000200;
inline constexpr DWORD DDPCAPS_4BIT = 0x00000001;
inline constexpr DWORD DDPCAPS_8BIT = 0x00000004;
inline constexpr DWORD DDPCAPS_ALLOW256 = 0x00000040;

struct DDCOLORKEY
{
    DWORD dwColorSpaceLowValue;
    DWORD dwColorSpaceHighValue;
};

struct DDPIXELFORMAT
{
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwFourCC;
    DWORD dwRGBBitCount;
    DWORD dwRBitMask;
    DWORD dwGBitMask;
    DWORD dwBBitMask;
    DWORD dwRGBAlphaBitMask;
};

struct DDSCAPS
{
    DWORD dwCaps;
};

struct DDSURFACEDESC
{
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwHeight;
    DWORD dwWidth;
    LONG lPitch;
    DWORD dwBackBufferCount;
    DWORD dwRefreshRate;
    DWORD dwAlphaBitDepth;
    DWORD dwReserved;
    LPVOID lpSurface;
    DDCOLORKEY ddckCKDestOverlay;
    DDCOLORKEY ddckCKDestBlt;
    DDCOLORKEY ddckCKSrcOverlay;
    DDCOLORKEY ddckCKSrcBlt;
    DDPIXELFORMAT ddpfPixelFormat;
    DDSCAPS ddsCaps;
};
using LPDDSURFACEDESC = DDSURFACEDESC*;

struct DDCAPS
{
    DWORD dwSize;
    DWORD dwCaps;
    DWORD dwCaps2;
    DWORD dwCKeyCaps;
    DWORD dwFXCaps;
    DWORD dwFXAlphaCaps;
    DWORD dwPalCaps;
    DWORD dwVidMemTotal;
    DWORD dwVidMemFree;
    DDSCAPS ddsCaps;
};
using LPDDCAPS = DDCAPS*;

struct DDBLTFX
{
    DWORD dwSize;
    DWORD dwDDFX;
    DWORD dwROP;
    DWORD dwFillColor;
    DDCOLORKEY ddckDestColorkey;
    DDCOLORKEY ddckSrcColorkey;
};
using LPDDBLTFX = DDBLTFX*;

class IDirectDraw;
class IDirectDrawSurface;
class IDirectDrawPalette;
class IDirectDrawClipper;
using LPDIRECTDRAW = IDirectDraw*;
using LPDIRECTDRAWSURFACE = IDirectDrawSurface*;
using LPDIRECTDRAWPALETTE = IDirectDrawPalette*;
using LPDIRECTDRAWCLIPPER = IDirectDrawClipper*;
struct IUnknown;

// Pixel layout of a display mode or surface.
struct DDrawFormat
{
    int bitsPerPixel = 16;
    uint32_t redMask = 0xF800, greenMask = 0x07E0, blueMask = 0x001F;
};

// A display mode the screen offers.
struct DDrawMode
{
    int width = 640;
    int height = 480;
    DDrawFormat format;
};

// Creates the DirectDraw object of the default display (guid must be null).
HRESULT WINAPI DirectDrawCreate(GUID* guid, LPDIRECTDRAW* out, IUnknown* outer);

class IDirectDraw
{
public:
    ULONG AddRef();
    ULONG Release();
    HRESULT SetCooperativeLevel(HWND hwnd, DWORD flags);
    HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel);
    HRESULT RestoreDisplayMode();
    HRESULT GetCaps(LPDDCAPS driverCaps, LPDDCAPS emulationCaps);
    HRESULT GetDisplayMode(LPDDSURFACEDESC desc);
    HRESULT CreateSurface(LPDDSURFACEDESC desc, LPDIRECTDRAWSURFACE* out, IUnknown* outer);
    HRESULT CreatePalette(DWORD flags, const PALETTEENTRY* entries, LPDIRECTDRAWPALETTE* out, IUnknown* outer);
    HRESULT CreateClipper(DWORD flags, LPDIRECTDRAWCLIPPER* out, IUnknown* outer);
    // Makes the buffer that was the primary at creation the visible one.
    HRESULT FlipToGDISurface();
    HRESULT WaitForVerticalBlank(DWORD flags, HANDLE event);

private:
    friend HRESULT WINAPI DirectDrawCreate(GUID*, LPDIRECTDRAW*, IUnknown*);
    IDirectDraw() = default;
    ULONG refs_ = 1;
    DWORD level_ = 0;
    HWND hwnd_ = nullptr;
    bool modeChanged_ = false;
};

class IDirectDrawPalette
{
public:
    ULONG AddRef();
    ULONG Release();
    HRESULT GetEntries(DWORD flags, DWORD start, DWORD count, PALETTEENTRY* entries);
    HRESULT SetEntries(DWORD flags, DWORD start, DWORD count, const PALETTEENTRY* entries);
    const PALETTEENTRY* Entries() const { return entries_; }

private:
    friend class IDirectDraw;
    IDirectDrawPalette() = default;
    ULONG refs_ = 1;
    DWORD size_ = 256;
    PALETTEENTRY entries_[256] = {};
};

class IDirectDrawClipper
{
public:
    ULONG AddRef();
    ULONG Release();
    HRESULT SetHWnd(DWORD flags, HWND hwnd);
    HRESULT GetHWnd(HWND* hwnd);

private:
    friend class IDirectDraw;
    IDirectDrawClipper() = default;
    ULONG refs_ = 1;
    HWND hwnd_ = nullptr;
};

class IDirectDrawSurface
{
public:
    enum class Kind : uint8_t { Primary, Back, Offscreen };

    ULONG AddRef();
    ULONG Release();
    HRESULT GetSurfaceDesc(LPDDSURFACEDESC desc);
    HRESULT GetAttachedSurface(DDSCAPS* caps, LPDIRECTDRAWSURFACE* out);
    // rect null locks the whole surface. Fails while a device context is out.
    HRESULT Lock(LPRECT rect, LPDDSURFACEDESC desc, DWORD flags, HANDLE event);
    HRESULT Unlock(LPVOID pixels);
    // Fails while locked; a lock fails while the context is out.
    HRESULT GetDC(HDC* dc);
    HRESULT ReleaseDC(HDC dc);
    HRESULT IsLost();
    // A surface made in an earlier display mode answers DDERR_WRONGMODE.
    HRESULT Restore();
    HRESULT Flip(LPDIRECTDRAWSURFACE override, DWORD flags);
    // Stretches with the nearest pixel. With a clipper the destination is clipped to the surface; without one a
    // rectangle reaching outside either surface is refused with DDERR_INVALIDRECT. Same-surface overlaps are safe.
    HRESULT Blt(LPRECT dstRect, LPDIRECTDRAWSURFACE src, LPRECT srcRect, DWORD flags, LPDDBLTFX fx);
    // Never clips: a rectangle reaching outside either surface is refused with DDERR_INVALIDRECT.
    HRESULT BltFast(DWORD x, DWORD y, LPDIRECTDRAWSURFACE src, LPRECT srcRect, DWORD flags);
    HRESULT GetBltStatus(DWORD flags);
    HRESULT SetColorKey(DWORD flags, DDCOLORKEY* key);
    HRESULT GetColorKey(DWORD flags, DDCOLORKEY* key);
    HRESULT SetPalette(LPDIRECTDRAWPALETTE palette);
    HRESULT GetPalette(LPDIRECTDRAWPALETTE* palette);
    HRESULT SetClipper(LPDIRECTDRAWCLIPPER clipper);
    HRESULT GetCaps(DDSCAPS* caps);

    // Stand-in internals (ddraw.cpp and gdi.cpp).
    struct Chain;
    Kind kind_ = Kind::Offscreen;
    ULONG refs_ = 1;
    IDirectDraw* owner_ = nullptr;
    DWORD caps_ = 0;
    int width_ = 0, height_ = 0, pitch_ = 0;
    DDrawFormat format_;
    DWORD pfFlags_ = DDPF_RGB;
    std::unique_ptr<uint8_t[]> memory_;
    bool lost_ = false;
    bool locked_ = false;
    HDC dc_ = nullptr;
    uint32_t generation_ = 0;
    DWORD keyFlags_ = 0;
    DDCOLORKEY srcKey_ = {}, dstKey_ = {};
    IDirectDrawPalette* palette_ = nullptr;
    IDirectDrawClipper* clipper_ = nullptr;
    Chain* chain_ = nullptr; // flipping chain this surface belongs to
    bool inVideoMemory_ = false;

private:
    friend class IDirectDraw;
    IDirectDrawSurface() = default;
};

// Fault point names; every call also checks "<name>.Primary", "<name>.Back" or "<name>.Offscreen" by surface kind.
// CreateSurface checks "IDirectDraw::CreateSurface.VideoMemory" for every request not asking for system memory.
inline constexpr const char* kFaultDirectDrawCreate = "DirectDrawCreate";

// Test and host knobs of the emulated display adapter.
// Modes the screen offers (null/0 restores the default: 320x240, 640x480, 800x600, 1024x768 at 8, 16 (5-6-5),
// 24 and 32 bits). The desktop mode is 640x480 16-bit 5-6-5.
void DDraw_SetOfferedModes(const DDrawMode* modes, int count);
// Extra bytes at the end of every primary-chain row (never for off-screen surfaces).
void DDraw_SetPrimaryPitchPad(int bytes);
// Caps GetCaps reports (defaults: colour keys with source and destination keys, 8 MiB of video memory).
void DDraw_SetCaps(DWORD caps, DWORD colorKeyCaps, DWORD vidMemTotal);
// Another program took the screen: every video-memory surface is lost until restored.
void DDraw_LoseSurfaces();
void DDraw_SetSurfaceLost(LPDIRECTDRAWSURFACE surface, bool lost);
// The current display mode (the desktop mode while none was set).
DDrawMode DDraw_CurrentMode();
// Hands the visible buffer to the host when it changed since the last call. The message pump calls it once per
// round (so a frame drawn in several steps is shown once); Flip and FlipToGDISurface show at once.
void DDraw_PresentPending();
// Marks the visible buffer changed (GDI drawing on the window).
void DDraw_MarkScreenChanged();
// The visible surface (the primary), or null. Not add-ref'd.
LPDIRECTDRAWSURFACE DDraw_Primary();
// Shows the visible buffer now.
void DDraw_PresentNow();
