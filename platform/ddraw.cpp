// DirectDraw stand-in: display modes, system-memory surfaces, flipping chains, clipped blits, palettes, lost surfaces.
#include "platform/ddraw.h"

#include "platform/faults.h"
#include "platform/host/Host.h"
#include "platform/winapi_gdi.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

// The surfaces of one flipping chain, shared by all of them through chain_. Their order stays
// fixed, since a flip swaps only the pixel memory, and the front's last Release deletes the chain.
struct IDirectDrawSurface::Chain
{
    std::vector<IDirectDrawSurface*> buffers; // [0] is the front
    // Only compared with current memory addresses, to find the buffer that was in front at first;
    // the chain does not own it.
    const uint8_t* gdiMemory = nullptr;       // the front's memory at creation
};

namespace {

// Every size comes in four depths. The masks are zero for 8 bits, where colours come from a
// palette, and 16 bits means 5-6-5.
const DDrawMode kDefaultModes[] = {
    {320, 240, {8, 0, 0, 0}},
    {320, 240, {16, 0xF800, 0x07E0, 0x001F}},
    {320, 240, {24, 0xFF0000, 0xFF00, 0xFF}},
    {320, 240, {32, 0xFF0000, 0xFF00, 0xFF}},
    {640, 480, {8, 0, 0, 0}},
    {640, 480, {16, 0xF800, 0x07E0, 0x001F}},
    {640, 480, {24, 0xFF0000, 0xFF00, 0xFF}},
    {640, 480, {32, 0xFF0000, 0xFF00, 0xFF}},
    {800, 600, {8, 0, 0, 0}},
    {800, 600, {16, 0xF800, 0x07E0, 0x001F}},
    {800, 600, {24, 0xFF0000, 0xFF00, 0xFF}},
    {800, 600, {32, 0xFF0000, 0xFF00, 0xFF}},
    {1024, 768, {8, 0, 0, 0}},
    {1024, 768, {16, 0xF800, 0x07E0, 0x001F}},
    {1024, 768, {24, 0xFF0000, 0xFF00, 0xFF}},
    {1024, 768, {32, 0xFF0000, 0xFF00, 0xFF}},
};
const DDrawMode kDesktopMode = {640, 480, {16, 0xF800, 0x07E0, 0x001F}};

// The one display adapter.
struct Display
{
    std::vector<DDrawMode> offered{std::begin(kDefaultModes), std::end(kDefaultModes)};
    DDrawMode mode = kDesktopMode;
    // Each surface keeps the value it was made under, and Restore refuses a video-memory surface
    // whose value is out of date.
    uint32_t generation = 1; // bumped by every mode change
    // Extra bytes at the end of each row of the primary's chain, so its pitch can be more than the
    // visible width needs.
    int pitchPad = 0;
    DWORD caps = DDCAPS_BLT | DDCAPS_BLTCOLORFILL | DDCAPS_BLTSTRETCH | DDCAPS_COLORKEY | DDCAPS_PALETTE;
    DWORD colorKeyCaps = DDCKEYCAPS_DESTBLT | DDCKEYCAPS_SRCBLT;
    DWORD vidMemTotal = 8u << 20;
    // Not counted as a reference; Unregister clears it when the surface goes.
    IDirectDrawSurface* primary = nullptr;
    std::vector<IDirectDrawSurface*> surfaces; // every live surface
    // Set when the primary's picture changed without being shown, cleared by ShowPrimary.
    bool pending = false;
};

// Never destroyed: exit handlers of the program release surfaces after static objects are gone.
Display& Disp()
{
    static Display* d = new Display;
    return *d;
}

const char* KindName(IDirectDrawSurface::Kind k)
{
    switch (k) {
    case IDirectDrawSurface::Kind::Primary:
        return "Primary";
    case IDirectDrawSurface::Kind::Back:
        return "Back";
    default:
        return "Offscreen";
    }
}

// Fails when "<point>" or "<point>.<kind>" is armed.
bool Fault(const char* point, const IDirectDrawSurface* s, HRESULT* hr)
{
    // The plain name is asked first; the name with the kind, such as
    // IDirectDrawSurface::Lock.Back, is only built when some fault is armed.
    if (Fault_Hit(point, hr)) {
        return true;
    }
    if (!s || !Fault_AnyArmed()) {
        return false;
    }
    char name[96];
    std::snprintf(name, sizeof name, "%s.%s", point, KindName(s->kind_));
    return Fault_Hit(name, hr);
}

int BytesPerPixel(const IDirectDrawSurface* s)
{
    // Gives 0 for the 1, 2 and 4 bit formats, so pixel addresses and copies need a depth of at
    // least 8.
    return s->format_.bitsPerPixel / 8;
}

bool SameFormat(const IDirectDrawSurface* a, const IDirectDrawSurface* b)
{
    // Palettes are not compared: two 8-bit surfaces match with all masks zero, and their indices
    // are copied as they are.
    return a->format_.bitsPerPixel == b->format_.bitsPerPixel && a->format_.redMask == b->format_.redMask &&
           a->format_.greenMask == b->format_.greenMask && a->format_.blueMask == b->format_.blueMask;
}

DWORD PaletteFlagOf(int bits)
{
    switch (bits) {
    case 1:
        return DDPF_PALETTEINDEXED1;
    case 2:
        return DDPF_PALETTEINDEXED2;
    case 4:
        return DDPF_PALETTEINDEXED4;
    case 8:
        return DDPF_PALETTEINDEXED8;
    default:
        return 0;
    }
}

void FillPixelFormat(const IDirectDrawSurface* s, DDPIXELFORMAT& pf)
{
    pf = {};
    pf.dwSize = sizeof pf;
    pf.dwFlags = s->pfFlags_;
    pf.dwRGBBitCount = DWORD(s->format_.bitsPerPixel);
    if (s->pfFlags_ & DDPF_RGB) {
        pf.dwRBitMask = s->format_.redMask;
        pf.dwGBitMask = s->format_.greenMask;
        pf.dwBBitMask = s->format_.blueMask;
    }
}

bool RectValid(const RECT& r)
{
    // An empty rectangle, with left equal to right, is valid.
    return r.left <= r.right && r.top <= r.bottom;
}

bool RectInside(const RECT& r, int w, int h)
{
    // Right and bottom are exclusive, so 640 is still inside a surface 640 wide.
    return RectValid(r) && r.left >= 0 && r.top >= 0 && r.right <= w && r.bottom <= h;
}

uint8_t* PixelAt(IDirectDrawSurface* s, int x, int y)
{
    // At 16 bits with a pitch of 1280, pixel (10, 2) is at byte 2 * 1280 + 10 * 2 = 2580.
    return s->memory_.get() + size_t(y) * size_t(s->pitch_) + size_t(x) * size_t(BytesPerPixel(s));
}

uint32_t ReadPixel(const uint8_t* p, int bpp)
{
    switch (bpp) {
    case 1:
        return p[0];
    case 2:
        return uint32_t(p[0] | (p[1] << 8));
    case 3:
        return uint32_t(p[0] | (p[1] << 8) | (p[2] << 16));
    default:
        // The top byte is shifted as unsigned, since a value of 128 or more would reach the sign
        // bit of an int.
        return uint32_t(p[0] | (p[1] << 8) | (p[2] << 16)) | (uint32_t(p[3]) << 24);
    }
}

void WritePixel(uint8_t* p, int bpp, uint32_t v)
{
    // Low byte first, the order in which ReadPixel puts the bytes together.
    for (int i = 0; i < bpp; ++i) {
        p[i] = uint8_t(v >> (8 * i));
    }
}

bool InKey(uint32_t v, const DDCOLORKEY& k)
{
    // Both ends belong to the key, and the whole pixel value is compared, not its colour channels
    // one by one.
    return v >= k.dwColorSpaceLowValue && v <= k.dwColorSpaceHighValue;
}

// Change of what the screen shows.
void Touch(const IDirectDrawSurface* s)
{
    // Only the primary is visible, so changes to other surfaces need no new picture. Showing waits
    // for DDraw_PresentPending, which lets many changes share one picture.
    if (s && s == Disp().primary) {
        Disp().pending = true;
    }
}

void ShowPrimary()
{
    Display& d = Disp();
    // Cleared even when nothing can be shown, so a lost primary waits for its next change instead
    // of being tried again.
    d.pending = false;
    IDirectDrawSurface* p = d.primary;
    Host* host = Host_Get();
    if (!p || !host || p->lost_ || !p->memory_) {
        return;
    }
    HostFrame f;
    f.pixels = p->memory_.get();
    f.width = p->width_;
    f.height = p->height_;
    f.pitch = p->pitch_;
    f.bitsPerPixel = p->format_.bitsPerPixel;
    f.redMask = p->format_.redMask;
    f.greenMask = p->format_.greenMask;
    f.blueMask = p->format_.blueMask;
    if (p->palette_) {
        f.palette = reinterpret_cast<const uint8_t*>(p->palette_->Entries());
    }
    host->Show(f);
}

std::unique_ptr<uint8_t[]> AllocPixels(size_t bytes)
{
    // Null when memory runs out, for the caller to turn into an error; otherwise the pixels start
    // as zero.
    std::unique_ptr<uint8_t[]> m(new (std::nothrow) uint8_t[bytes]);
    if (m) {
        std::memset(m.get(), 0, bytes);
    }
    return m;
}

void Unregister(IDirectDrawSurface* s)
{
    // Has to come before the surface is deleted: mode changes and DDraw_LoseSurfaces write to
    // everything in this list.
    auto& v = Disp().surfaces;
    v.erase(std::remove(v.begin(), v.end(), s), v.end());
    if (Disp().primary == s) {
        Disp().primary = nullptr;
        Disp().pending = false;
    }
}

// The surface's rows of a rectangle, copied so that overlapping same-surface copies behave like memmove.
void CopyRect(IDirectDrawSurface* dst, int dx, int dy, IDirectDrawSurface* src, const RECT& sr)
{
    // The callers have checked both rectangles and that the formats match, so one pixel size
    // serves both sides.
    const int bpp = BytesPerPixel(src);
    const int w = sr.right - sr.left;
    const int h = sr.bottom - sr.top;
    const size_t rowBytes = size_t(w) * size_t(bpp);
    if (w <= 0 || h <= 0) {
        return;
    }
    // Bottom-up when copying down within one buffer, so no source row is overwritten before it is read.
    const bool backwards = dst->memory_.get() == src->memory_.get() && dy > sr.top;
    for (int i = 0; i < h; ++i) {
        const int row = backwards ? h - 1 - i : i;
        // memmove rather than memcpy, because a sideways copy within one surface has source and
        // destination overlapping in the same row.
        std::memmove(PixelAt(dst, dx, dy + row), PixelAt(src, sr.left, sr.top + row), rowBytes);
    }
}

// Pixel-by-pixel copy with nearest-pixel stretching and colour keys; sources overlapping the destination are read
// from a copy.
HRESULT CopyGeneral(IDirectDrawSurface* dst, const RECT& dr, IDirectDrawSurface* src, const RECT& sr, bool keySrc,
                    bool keyDst)
{
    const int bpp = BytesPerPixel(src);
    const int dw = dr.right - dr.left, dh = dr.bottom - dr.top;
    const int sw = sr.right - sr.left, sh = sr.bottom - sr.top;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) {
        return DD_OK;
    }
    const uint8_t* srcBase = PixelAt(src, sr.left, sr.top);
    int srcPitch = src->pitch_;
    std::unique_ptr<uint8_t[]> copy;
    // Shared memory is enough to take the copy, without testing for real overlap; writing while
    // reading would otherwise feed changed pixels back in.
    if (src->memory_.get() == dst->memory_.get()) {
        const size_t rowBytes = size_t(sw) * size_t(bpp);
        copy.reset(new (std::nothrow) uint8_t[rowBytes * size_t(sh)]);
        if (!copy) {
            return DDERR_OUTOFMEMORY;
        }
        for (int y = 0; y < sh; ++y) {
            std::memcpy(copy.get() + size_t(y) * rowBytes, srcBase + size_t(y) * size_t(srcPitch), rowBytes);
        }
        srcBase = copy.get();
        srcPitch = int(rowBytes);
    }
    for (int y = 0; y < dh; ++y) {
        // Stretching 100 rows to 200, row 5 reads source row 5 * 100 / 200 = 2. As y stays below
        // dh, the result stays below sh.
        const int sy = int(int64_t(y) * sh / dh);
        const uint8_t* srow = srcBase + size_t(sy) * size_t(srcPitch);
        uint8_t* drow = PixelAt(dst, dr.left, dr.top + y);
        for (int x = 0; x < dw; ++x) {
            const int sx = int(int64_t(x) * sw / dw);
            const uint8_t* sp = srow + size_t(sx) * size_t(bpp);
            uint8_t* dp = drow + size_t(x) * size_t(bpp);
            // A source pixel within the source key is transparent and leaves the destination
            // alone.
            if (keySrc && InKey(ReadPixel(sp, bpp), src->srcKey_)) {
                continue;
            }
            // The destination key works the other way round: only pixels within it may be
            // overwritten.
            if (keyDst && !InKey(ReadPixel(dp, bpp), dst->dstKey_)) {
                continue;
            }
            std::memcpy(dp, sp, size_t(bpp));
        }
    }
    return DD_OK;
}

void FillRect(IDirectDrawSurface* s, const RECT& r, uint32_t color)
{
    const int bpp = BytesPerPixel(s);
    const int w = r.right - r.left;
    for (int y = r.top; y < r.bottom; ++y) {
        uint8_t* p = PixelAt(s, r.left, y);
        // The colour is a raw pixel value and its bits above the depth are dropped, so 0x1234
        // fills an 8-bit surface with 0x34.
        if (bpp == 1) {
            std::memset(p, int(color & 0xFF), size_t(w));
        } else if (bpp == 2) {
            const uint16_t v = uint16_t(color);
            for (int x = 0; x < w; ++x) {
                // Copied as bytes, because a pitch pad may put a row at an odd address.
                std::memcpy(p + 2 * x, &v, 2);
            }
        } else {
            for (int x = 0; x < w; ++x) {
                WritePixel(p + x * bpp, bpp, color);
            }
        }
    }
}

// Common refusals of a blit between two surfaces.
HRESULT CheckBlitPair(IDirectDrawSurface* dst, IDirectDrawSurface* src)
{
    // A lost surface is reported ahead of a busy one. The source is null for a colour fill, which
    // then only has the destination checked.
    if (dst->lost_ || (src && src->lost_)) {
        return DDERR_SURFACELOST;
    }
    // An open device context counts like a lock, since both hand out direct access to the pixels.
    if (dst->locked_ || dst->dc_ || (src && (src->locked_ || src->dc_))) {
        return DDERR_SURFACEBUSY;
    }
    // Below 8 bits a pixel has no byte address of its own.
    if (dst->format_.bitsPerPixel < 8) {
        return DDERR_UNSUPPORTED;
    }
    if (src && !SameFormat(dst, src)) {
        return DDERR_INVALIDPIXELFORMAT;
    }
    return DD_OK;
}

} // namespace

// ---- DirectDraw object ----

HRESULT WINAPI DirectDrawCreate(GUID* guid, LPDIRECTDRAW* out, IUnknown* outer)
{
    if (!out) {
        return DDERR_INVALIDPARAMS;
    }
    *out = nullptr;
    if (outer) {
        return HRESULT(0x80040110u); // CLASS_E_NOAGGREGATION
    }
    // Only the default adapter exists, so a driver GUID cannot be matched.
    if (guid) {
        return DDERR_INVALIDDIRECTDRAWGUID;
    }
    // Here as in the methods below, hr holds the answer for an armed fault that sets no code of
    // its own.
    HRESULT hr = DDERR_GENERIC;
    if (Fault_Hit(kFaultDirectDrawCreate, &hr)) {
        return hr;
    }
    IDirectDraw* dd = new (std::nothrow) IDirectDraw();
    if (!dd) {
        return DDERR_OUTOFMEMORY;
    }
    *out = dd;
    return DD_OK;
}

ULONG IDirectDraw::AddRef()
{
    return ++refs_;
}

ULONG IDirectDraw::Release()
{
    // Guards the unsigned count, which would otherwise wrap round.
    if (refs_ == 0) {
        return 0;
    }
    if (--refs_ > 0) {
        return refs_;
    }
    // Each surface holds a reference to this object, so by now none of its surfaces is left and
    // the desktop mode can return.
    if (modeChanged_) {
        RestoreDisplayMode();
    }
    delete this;
    return 0;
}

HRESULT IDirectDraw::SetCooperativeLevel(HWND hwnd, DWORD flags)
{
    HRESULT hr = DDERR_GENERIC;
    if (Fault_Hit("IDirectDraw::SetCooperativeLevel", &hr)) {
        return hr;
    }
    const bool exclusive = flags & DDSCL_EXCLUSIVE;
    const bool fullscreen = flags & DDSCL_FULLSCREEN;
    // Two forms pass: exclusive together with fullscreen and without normal, or normal without the
    // other two.
    if (exclusive != fullscreen || (exclusive && (flags & DDSCL_NORMAL)) || (!exclusive && !(flags & DDSCL_NORMAL))) {
        return DDERR_INVALIDPARAMS;
    }
    if (exclusive && !hwnd) {
        return DDERR_INVALIDPARAMS;
    }
    // A level other than 0 is what SetDisplayMode and CreateSurface wait for.
    level_ = flags;
    hwnd_ = hwnd;
    return DD_OK;
}

HRESULT IDirectDraw::SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel)
{
    HRESULT hr = DDERR_GENERIC;
    if (Fault_Hit("IDirectDraw::SetDisplayMode", &hr)) {
        return hr;
    }
    if (level_ == 0) {
        return DDERR_NOCOOPERATIVELEVELSET;
    }
    Display& d = Disp();
    for (const DDrawMode& m : d.offered) {
        // Size and depth must match an offered mode exactly; the colour masks then come from that
        // entry.
        if (DWORD(m.width) == width && DWORD(m.height) == height && DWORD(m.format.bitsPerPixel) == bitsPerPixel) {
            d.mode = m;
            // Setting the mode already in use counts as a change too and also loses the
            // video-memory surfaces.
            ++d.generation;
            // Surfaces of the earlier mode are gone; their Restore answers DDERR_WRONGMODE.
            for (IDirectDrawSurface* s : d.surfaces) {
                if (s->inVideoMemory_) {
                    s->lost_ = true;
                }
            }
            // Makes the last Release of this object put the desktop mode back.
            modeChanged_ = true;
            return DD_OK;
        }
    }
    return DDERR_INVALIDMODE;
}

HRESULT IDirectDraw::RestoreDisplayMode()
{
    HRESULT hr = DDERR_GENERIC;
    if (Fault_Hit("IDirectDraw::RestoreDisplayMode", &hr)) {
        return hr;
    }
    Display& d = Disp();
    // An object that has not changed the mode leaves the screen and the surfaces as they are.
    if (modeChanged_) {
        d.mode = kDesktopMode;
        ++d.generation;
        for (IDirectDrawSurface* s : d.surfaces) {
            if (s->inVideoMemory_) {
                s->lost_ = true;
            }
        }
        modeChanged_ = false;
    }
    return DD_OK;
}

HRESULT IDirectDraw::GetCaps(LPDDCAPS driverCaps, LPDDCAPS emulationCaps)
{
    HRESULT hr = DDERR_GENERIC;
    if (Fault_Hit("IDirectDraw::GetCaps", &hr)) {
        return hr;
    }
    if (!driverCaps && !emulationCaps) {
        return DDERR_INVALIDPARAMS;
    }
    const Display& d = Disp();
    for (LPDDCAPS c : {driverCaps, emulationCaps}) {
        if (!c) {
            continue;
        }
        // The size is checked before the structure is cleared, so a structure of another size is
        // not written past its end.
        if (c->dwSize != sizeof(DDCAPS)) {
            return DDERR_INVALIDPARAMS;
        }
        *c = {};
        c->dwSize = sizeof(DDCAPS);
        c->dwCaps = d.caps;
        c->dwCKeyCaps = d.colorKeyCaps;
        c->dwPalCaps = DDPCAPS_8BIT;
        // Emulation has no video memory, and free equals total because surfaces are not deducted.
        c->dwVidMemTotal = c == driverCaps ? d.vidMemTotal : 0;
        c->dwVidMemFree = c->dwVidMemTotal;
        c->ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_OFFSCREENPLAIN | DDSCAPS_FLIP | DDSCAPS_COMPLEX |
                            DDSCAPS_BACKBUFFER | DDSCAPS_FRONTBUFFER | DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY;
    }
    return DD_OK;
}

HRESULT IDirectDraw::GetDisplayMode(LPDDSURFACEDESC desc)
{
    if (!desc) {
        return DDERR_INVALIDPARAMS;
    }
    const DDrawMode& m = Disp().mode;
    *desc = {};
    desc->dwSize = sizeof *desc;
    desc->dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc->dwWidth = DWORD(m.width);
    desc->dwHeight = DWORD(m.height);
    // The bytes of one row of the mode, 640 * 16 / 8 = 1280, without the primary's pad.
    desc->lPitch = LONG(m.width * m.format.bitsPerPixel / 8);
    desc->ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    desc->ddpfPixelFormat.dwFlags = m.format.bitsPerPixel == 8 ? DDPF_PALETTEINDEXED8 : DDPF_RGB;
    desc->ddpfPixelFormat.dwRGBBitCount = DWORD(m.format.bitsPerPixel);
    desc->ddpfPixelFormat.dwRBitMask = m.format.redMask;
    desc->ddpfPixelFormat.dwGBitMask = m.format.greenMask;
    desc->ddpfPixelFormat.dwBBitMask = m.format.blueMask;
    return DD_OK;
}

HRESULT IDirectDraw::CreateSurface(LPDDSURFACEDESC desc, LPDIRECTDRAWSURFACE* out, IUnknown* outer)
{
    if (!out || !desc) {
        return DDERR_INVALIDPARAMS;
    }
    *out = nullptr;
    if (outer) {
        return HRESULT(0x80040110u);
    }
    if (desc->dwSize != sizeof(DDSURFACEDESC) || !(desc->dwFlags & DDSD_CAPS)) {
        return DDERR_INVALIDPARAMS;
    }
    if (level_ == 0) {
        return DDERR_NOCOOPERATIVELEVELSET;
    }
    const DWORD caps = desc->ddsCaps.dwCaps;
    const bool primary = caps & DDSCAPS_PRIMARYSURFACE;
    HRESULT hr = DDERR_GENERIC;
    // Either the general name or the one with the kind of surface can fail the call.
    if (Fault_Hit("IDirectDraw::CreateSurface", &hr) ||
        Fault_Hit(primary ? "IDirectDraw::CreateSurface.Primary" : "IDirectDraw::CreateSurface.Offscreen", &hr)) {
        return hr;
    }
    if ((caps & DDSCAPS_SYSTEMMEMORY) && (caps & DDSCAPS_VIDEOMEMORY)) {
        return DDERR_INVALIDCAPS;
    }
    const bool systemMemory = caps & DDSCAPS_SYSTEMMEMORY;
    // Without a memory flag the surface counts as video memory, so a mode change can lose it.
    if (!systemMemory) {
        hr = DDERR_INVALIDPARAMS;
        if (Fault_Hit("IDirectDraw::CreateSurface.VideoMemory", &hr)) {
            return hr;
        }
    }
    Display& d = Disp();

    int width = 0, height = 0;
    // The display mode's format is the default; only an offscreen surface can ask for another.
    DDrawFormat format = d.mode.format;
    DWORD pfFlags = d.mode.format.bitsPerPixel == 8 ? DDPF_PALETTEINDEXED8 : DDPF_RGB;
    int backCount = 0;
    if (primary) {
        if (d.primary) {
            return DDERR_PRIMARYSURFACEALREADYEXISTS;
        }
        // The primary takes its size and format from the display mode, so a request that names
        // them is refused.
        if (desc->dwFlags & (DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT)) {
            return DDERR_INVALIDPARAMS;
        }
        width = d.mode.width;
        height = d.mode.height;
        if (caps & DDSCAPS_FLIP) {
            // A flipping primary has to be complex and name 1 to 3 back buffers.
            if (!(caps & DDSCAPS_COMPLEX) || !(desc->dwFlags & DDSD_BACKBUFFERCOUNT) || desc->dwBackBufferCount < 1 ||
                desc->dwBackBufferCount > 3) {
                return DDERR_INVALIDPARAMS;
            }
            if (!(level_ & DDSCL_EXCLUSIVE)) {
                return DDERR_NOEXCLUSIVEMODE;
            }
            backCount = int(desc->dwBackBufferCount);
        }
    } else {
        if (!(caps & DDSCAPS_OFFSCREENPLAIN) || !(desc->dwFlags & DDSD_WIDTH) || !(desc->dwFlags & DDSD_HEIGHT)) {
            return DDERR_INVALIDPARAMS;
        }
        if (desc->dwWidth == 0 || desc->dwHeight == 0) {
            return DDERR_INVALIDPARAMS;
        }
        // The limit also keeps the pitch sum within an int: 16384 * 32 bits is 524288.
        if (desc->dwWidth > 16384 || desc->dwHeight > 16384) {
            return desc->dwWidth > 16384 ? DDERR_TOOBIGWIDTH : DDERR_TOOBIGHEIGHT;
        }
        width = int(desc->dwWidth);
        height = int(desc->dwHeight);
        if (desc->dwFlags & DDSD_PIXELFORMAT) {
            const DDPIXELFORMAT& pf = desc->ddpfPixelFormat;
            const int bits = int(pf.dwRGBBitCount);
            if (pf.dwFlags & DDPF_RGB) {
                if (bits != 16 && bits != 24 && bits != 32) {
                    return DDERR_INVALIDPIXELFORMAT;
                }
                const uint32_t all = pf.dwRBitMask | pf.dwGBitMask | pf.dwBBitMask;
                // Each mask must be set, fit the depth and share no bit with another. At 32 bits
                // the shift is skipped, as shifting a 32-bit value by 32 is undefined; 5-6-5 gives
                // 0xFFFF, and shifted by 16 leaves 0.
                if (!pf.dwRBitMask || !pf.dwGBitMask || !pf.dwBBitMask || (bits < 32 && (all >> bits) != 0) ||
                    (pf.dwRBitMask & pf.dwGBitMask) || (pf.dwRBitMask & pf.dwBBitMask) ||
                    (pf.dwGBitMask & pf.dwBBitMask)) {
                    return DDERR_INVALIDPIXELFORMAT;
                }
                format = {bits, pf.dwRBitMask, pf.dwGBitMask, pf.dwBBitMask};
                pfFlags = DDPF_RGB;
            } else {
                const DWORD pal = pf.dwFlags & (DDPF_PALETTEINDEXED1 | DDPF_PALETTEINDEXED2 | DDPF_PALETTEINDEXED4 |
                                                DDPF_PALETTEINDEXED8);
                int palBits = 0;
                for (int b : {1, 2, 4, 8}) {
                    // Matches only when exactly one flag is set: with two flags or none palBits
                    // stays 0 and the format is refused.
                    if (pal == PaletteFlagOf(b)) {
                        palBits = b;
                    }
                }
                if (!palBits) {
                    return DDERR_INVALIDPIXELFORMAT;
                }
                format = {palBits, 0, 0, 0};
                pfFlags = pal;
            }
        }
    }

    const bool vidMem = !systemMemory;
    // Rows are rounded up to whole bytes and no further: 3 pixels of 4 bits are 12 bits and take 2
    // bytes.
    const int pitch = (width * format.bitsPerPixel + 7) / 8 + (primary ? d.pitchPad : 0);
    std::vector<IDirectDrawSurface*> made;
    // Nothing is registered or counted until every allocation has succeeded, so deleting what was
    // made undoes it all.
    auto fail = [&](HRESULT why) {
        for (IDirectDrawSurface* s : made) {
            delete s;
        }
        return why;
    };
    for (int i = 0; i <= backCount; ++i) {
        IDirectDrawSurface* s = new (std::nothrow) IDirectDrawSurface();
        if (!s) {
            return fail(DDERR_OUTOFMEMORY);
        }
        made.push_back(s);
        s->memory_ = AllocPixels(size_t(pitch) * size_t(height));
        if (!s->memory_) {
            return fail(DDERR_OUTOFMEMORY);
        }
        s->kind_ = !primary ? IDirectDrawSurface::Kind::Offscreen
                            : (i == 0 ? IDirectDrawSurface::Kind::Primary : IDirectDrawSurface::Kind::Back);
        s->width_ = width;
        s->height_ = height;
        s->pitch_ = pitch;
        s->format_ = format;
        s->pfFlags_ = pfFlags;
        s->generation_ = d.generation;
        s->inVideoMemory_ = vidMem;
        // The request's placement and role flags are dropped and set again from what was really
        // made, so a caller who named no memory kind reads back video memory.
        s->caps_ = (caps & ~(DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY | DDSCAPS_PRIMARYSURFACE | DDSCAPS_FRONTBUFFER |
                             DDSCAPS_BACKBUFFER)) |
                   (vidMem ? DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM : DDSCAPS_SYSTEMMEMORY);
        if (primary && i == 0) {
            s->caps_ |= DDSCAPS_PRIMARYSURFACE | (backCount ? DDSCAPS_FRONTBUFFER : 0);
        } else if (primary) {
            s->caps_ |= DDSCAPS_BACKBUFFER;
        }
        if (desc->dwFlags & DDSD_CKSRCBLT) {
            s->srcKey_ = desc->ddckCKSrcBlt;
            s->keyFlags_ |= DDCKEY_SRCBLT;
        }
        if (desc->dwFlags & DDSD_CKDESTBLT) {
            s->dstKey_ = desc->ddckCKDestBlt;
            s->keyFlags_ |= DDCKEY_DESTBLT;
        }
    }
    if (backCount > 0) {
        auto* chain = new (std::nothrow) IDirectDrawSurface::Chain();
        if (!chain) {
            return fail(DDERR_OUTOFMEMORY);
        }
        chain->buffers = made;
        chain->gdiMemory = made[0]->memory_.get();
        for (IDirectDrawSurface* s : made) {
            s->chain_ = chain;
        }
    }
    for (IDirectDrawSurface* s : made) {
        s->owner_ = this;
        // Each surface keeps this object alive; the surface's Release gives the reference back.
        AddRef();
        d.surfaces.push_back(s);
    }
    if (primary) {
        d.primary = made[0];
        // A new primary is blank, and that picture still has to reach the screen.
        d.pending = true;
    }
    *out = made[0];
    return DD_OK;
}

HRESULT IDirectDraw::CreatePalette(DWORD flags, const PALETTEENTRY* entries, LPDIRECTDRAWPALETTE* out, IUnknown* outer)
{
    if (!out || outer) {
        return DDERR_INVALIDPARAMS;
    }
    *out = nullptr;
    HRESULT hr = DDERR_GENERIC;
    if (Fault_Hit("IDirectDraw::CreatePalette", &hr)) {
        return hr;
    }
    DWORD size = 0;
    if (flags & DDPCAPS_8BIT) {
        size = 256;
    } else if (flags & DDPCAPS_4BIT) {
        size = 16;
    } else {
        return DDERR_INVALIDPARAMS;
    }
    auto* p = new (std::nothrow) IDirectDrawPalette();
    if (!p) {
        return DDERR_OUTOFMEMORY;
    }
    p->size_ = size;
    if (entries) {
        std::memcpy(p->entries_, entries, size * sizeof(PALETTEENTRY));
    }
    *out = p;
    return DD_OK;
}

HRESULT IDirectDraw::CreateClipper(DWORD flags, LPDIRECTDRAWCLIPPER* out, IUnknown* outer)
{
    if (!out || outer || flags != 0) {
        return DDERR_INVALIDPARAMS;
    }
    *out = nullptr;
    HRESULT hr = DDERR_GENERIC;
    if (Fault_Hit("IDirectDraw::CreateClipper", &hr)) {
        return hr;
    }
    auto* c = new (std::nothrow) IDirectDrawClipper();
    if (!c) {
        return DDERR_OUTOFMEMORY;
    }
    *out = c;
    return DD_OK;
}

HRESULT IDirectDraw::FlipToGDISurface()
{
    HRESULT hr = DDERR_GENERIC;
    if (Fault_Hit("IDirectDraw::FlipToGDISurface", &hr)) {
        return hr;
    }
    IDirectDrawSurface* p = Disp().primary;
    if (!p) {
        return DDERR_NOTFOUND;
    }
    if (p->chain_) {
        auto& bufs = p->chain_->buffers;
        // Rotate the memories until the creation-time front memory is in front again.
        for (size_t n = 0; n < bufs.size() && bufs[0]->memory_.get() != p->chain_->gdiMemory; ++n) {
            // One pass moves the front memory to the end and the others one place forward: B, C, A
            // becomes C, A, B and then A, B, C. The count of passes is bounded by the number of
            // buffers.
            for (size_t i = 0; i + 1 < bufs.size(); ++i) {
                std::swap(bufs[i]->memory_, bufs[i + 1]->memory_);
            }
        }
    }
    ShowPrimary();
    return DD_OK;
}

HRESULT IDirectDraw::WaitForVerticalBlank(DWORD, HANDLE)
{
    return DD_OK;
}

// ---- Palette and clipper ----

ULONG IDirectDrawPalette::AddRef()
{
    return ++refs_;
}

ULONG IDirectDrawPalette::Release()
{
    if (refs_ == 0) {
        return 0;
    }
    if (--refs_ > 0) {
        return refs_;
    }
    delete this;
    return 0;
}

HRESULT IDirectDrawPalette::GetEntries(DWORD, DWORD start, DWORD count, PALETTEENTRY* entries)
{
    // Start is tested first, so size_ - start cannot wrap. In a palette of 256, start 250 takes a
    // count of 6 but not 7.
    if (!entries || start > size_ || count > size_ - start) {
        return DDERR_INVALIDPARAMS;
    }
    std::memcpy(entries, entries_ + start, count * sizeof(PALETTEENTRY));
    return DD_OK;
}

HRESULT IDirectDrawPalette::SetEntries(DWORD, DWORD start, DWORD count, const PALETTEENTRY* entries)
{
    HRESULT hr = DDERR_GENERIC;
    if (Fault_Hit("IDirectDrawPalette::SetEntries", &hr)) {
        return hr;
    }
    if (!entries || start > size_ || count > size_ - start) {
        return DDERR_INVALIDPARAMS;
    }
    std::memcpy(entries_ + start, entries, count * sizeof(PALETTEENTRY));
    // New colours change the visible picture without any pixel being written.
    if (Disp().primary && Disp().primary->palette_ == this) {
        Disp().pending = true;
    }
    return DD_OK;
}

ULONG IDirectDrawClipper::AddRef()
{
    return ++refs_;
}

ULONG IDirectDrawClipper::Release()
{
    if (refs_ == 0) {
        return 0;
    }
    if (--refs_ > 0) {
        return refs_;
    }
    delete this;
    return 0;
}

HRESULT IDirectDrawClipper::SetHWnd(DWORD, HWND hwnd)
{
    // The window is only kept for GetHWnd: Blt looks at whether a clipper is attached and clips to
    // the surface's edges.
    hwnd_ = hwnd;
    return DD_OK;
}

HRESULT IDirectDrawClipper::GetHWnd(HWND* hwnd)
{
    if (!hwnd) {
        return DDERR_INVALIDPARAMS;
    }
    *hwnd = hwnd_;
    return DD_OK;
}

// ---- Surfaces ----

ULONG IDirectDrawSurface::AddRef()
{
    return ++refs_;
}

ULONG IDirectDrawSurface::Release()
{
    if (refs_ == 0) {
        return 0;
    }
    if (--refs_ > 0) {
        return refs_;
    }
    // A back buffer lives as long as its front; the front takes the whole chain with it.
    if (chain_ && kind_ == Kind::Back) {
        // So a caller may release the back buffer it got from GetAttachedSurface and flipping goes
        // on.
        return 0;
    }
    std::vector<IDirectDrawSurface*> doomed{this};
    if (chain_) {
        // Copied, because the chain is deleted before the loop. The back buffers go whatever their
        // own counts are.
        doomed = chain_->buffers;
        delete chain_;
    }
    for (IDirectDrawSurface* s : doomed) {
        // The device context points into the pixels, so it goes before them.
        if (s->dc_) {
            Gdi_DeleteSurfaceDC(s->dc_);
        }
        if (s->palette_) {
            s->palette_->Release();
        }
        if (s->clipper_) {
            s->clipper_->Release();
        }
        Unregister(s);
        // Read before the delete and released after it: this can be the owner's last reference,
        // which restores the display mode and walks the surface list.
        IDirectDraw* owner = s->owner_;
        delete s;
        if (owner) {
            owner->Release();
        }
    }
    return 0;
}

HRESULT IDirectDrawSurface::GetSurfaceDesc(LPDDSURFACEDESC desc)
{
    HRESULT hr = DDERR_GENERIC;
    if (Fault("IDirectDrawSurface::GetSurfaceDesc", this, &hr)) {
        return hr;
    }
    if (!desc || desc->dwSize != sizeof(DDSURFACEDESC)) {
        return DDERR_INVALIDPARAMS;
    }
    *desc = {};
    desc->dwSize = sizeof *desc;
    desc->dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc->dwWidth = DWORD(width_);
    desc->dwHeight = DWORD(height_);
    desc->lPitch = pitch_;
    desc->ddsCaps.dwCaps = caps_;
    if (chain_ && kind_ == Kind::Primary) {
        desc->dwFlags |= DDSD_BACKBUFFERCOUNT;
        desc->dwBackBufferCount = DWORD(chain_->buffers.size() - 1);
    }
    if (keyFlags_ & DDCKEY_SRCBLT) {
        desc->dwFlags |= DDSD_CKSRCBLT;
        desc->ddckCKSrcBlt = srcKey_;
    }
    if (keyFlags_ & DDCKEY_DESTBLT) {
        desc->dwFlags |= DDSD_CKDESTBLT;
        desc->ddckCKDestBlt = dstKey_;
    }
    FillPixelFormat(this, desc->ddpfPixelFormat);
    return DD_OK;
}

HRESULT IDirectDrawSurface::GetAttachedSurface(DDSCAPS* caps, LPDIRECTDRAWSURFACE* out)
{
    if (!caps || !out) {
        return DDERR_INVALIDPARAMS;
    }
    *out = nullptr;
    HRESULT hr = DDERR_GENERIC;
    if (Fault("IDirectDrawSurface::GetAttachedSurface", this, &hr)) {
        return hr;
    }
    if (!chain_ || !(caps->dwCaps & DDSCAPS_BACKBUFFER)) {
        return DDERR_NOTFOUND;
    }
    auto& bufs = chain_->buffers;
    auto it = std::find(bufs.begin(), bufs.end(), this);
    // The answer is the next buffer in the chain, so asking a back buffer leads on to the one
    // behind it, and the last has none.
    if (it == bufs.end() || it + 1 == bufs.end()) {
        return DDERR_NOTFOUND;
    }
    (*(it + 1))->AddRef();
    *out = *(it + 1);
    return DD_OK;
}

HRESULT IDirectDrawSurface::Lock(LPRECT rect, LPDDSURFACEDESC desc, DWORD, HANDLE)
{
    if (!desc || desc->dwSize != sizeof(DDSURFACEDESC)) {
        return DDERR_INVALIDPARAMS;
    }
    HRESULT hr = DDERR_GENERIC;
    if (Fault("IDirectDrawSurface::Lock", this, &hr)) {
        return hr;
    }
    if (lost_) {
        return DDERR_SURFACELOST;
    }
    if (locked_ || dc_) {
        return DDERR_SURFACEBUSY;
    }
    uint8_t* p = memory_.get();
    if (rect) {
        // Below 8 bits only the whole surface can be locked, since a rectangle's corner may fall
        // within a byte.
        if (!RectInside(*rect, width_, height_) || format_.bitsPerPixel < 8) {
            return DDERR_INVALIDRECT;
        }
        p = PixelAt(this, rect->left, rect->top);
    }
    // Clears and fills the whole structure, so the pixel pointer has to be written afterwards.
    GetSurfaceDesc(desc);
    desc->dwFlags |= DDSD_LPSURFACE;
    desc->lpSurface = p;
    locked_ = true;
    return DD_OK;
}

HRESULT IDirectDrawSurface::Unlock(LPVOID)
{
    HRESULT hr = DDERR_GENERIC;
    if (Fault("IDirectDrawSurface::Unlock", this, &hr)) {
        return hr;
    }
    if (!locked_) {
        return DDERR_NOTLOCKED;
    }
    locked_ = false;
    // Marked as changed after a lock that only read as well, since writes through the pointer are
    // not seen.
    Touch(this);
    return DD_OK;
}

HRESULT IDirectDrawSurface::GetDC(HDC* dc)
{
    if (!dc) {
        return DDERR_INVALIDPARAMS;
    }
    *dc = nullptr;
    HRESULT hr = DDERR_GENERIC;
    if (Fault("IDirectDrawSurface::GetDC", this, &hr)) {
        return hr;
    }
    if (lost_) {
        return DDERR_SURFACELOST;
    }
    if (locked_ || dc_) {
        return DDERR_SURFACEBUSY;
    }
    GdiTarget t;
    t.pixels = memory_.get();
    t.width = width_;
    t.height = height_;
    t.pitch = pitch_;
    t.bitsPerPixel = format_.bitsPerPixel;
    t.redMask = format_.redMask;
    t.greenMask = format_.greenMask;
    t.blueMask = format_.blueMask;
    t.palette = palette_ ? palette_->Entries() : nullptr;
    // While dc_ is set, locks, blits and flips of this surface answer busy.
    dc_ = Gdi_CreateSurfaceDC(t);
    if (!dc_) {
        return DDERR_CANTCREATEDC;
    }
    *dc = dc_;
    return DD_OK;
}

HRESULT IDirectDrawSurface::ReleaseDC(HDC dc)
{
    HRESULT hr = DDERR_GENERIC;
    if (Fault("IDirectDrawSurface::ReleaseDC", this, &hr)) {
        return hr;
    }
    if (!dc_ || dc != dc_) {
        return DDERR_NODC;
    }
    Gdi_DeleteSurfaceDC(dc_);
    dc_ = nullptr;
    Touch(this);
    return DD_OK;
}

HRESULT IDirectDrawSurface::IsLost()
{
    return lost_ ? DDERR_SURFACELOST : DD_OK;
}

HRESULT IDirectDrawSurface::Restore()
{
    HRESULT hr = DDERR_GENERIC;
    if (Fault("IDirectDrawSurface::Restore", this, &hr)) {
        return hr;
    }
    if (!lost_) {
        return DD_OK;
    }
    // A system-memory surface does not depend on the mode. After a mode change the program has to
    // create its video-memory surfaces anew, as their generation stays old.
    if (inVideoMemory_ && generation_ != Disp().generation) {
        return DDERR_WRONGMODE;
    }
    // A restored flipping chain comes back whole.
    if (chain_) {
        for (IDirectDrawSurface* s : chain_->buffers) {
            s->lost_ = false;
        }
    }
    // The pixels were kept during the loss, so the old picture is there again.
    lost_ = false;
    Touch(this);
    return DD_OK;
}

HRESULT IDirectDrawSurface::Flip(LPDIRECTDRAWSURFACE, DWORD)
{
    HRESULT hr = DDERR_GENERIC;
    if (Fault("IDirectDrawSurface::Flip", this, &hr)) {
        return hr;
    }
    if (!chain_ || kind_ != Kind::Primary) {
        return DDERR_NOTFLIPPABLE;
    }
    auto& bufs = chain_->buffers;
    // All buffers are checked before anything moves, so a refused flip leaves the chain as it was.
    for (IDirectDrawSurface* s : bufs) {
        if (s->lost_) {
            return DDERR_SURFACELOST;
        }
        if (s->locked_ || s->dc_) {
            return DDERR_SURFACEBUSY;
        }
    }
    // The front takes the first back buffer's memory, each back buffer the next one's, the last the front's.
    for (size_t i = 0; i + 1 < bufs.size(); ++i) {
        // Memories A, B, C become B, C, A. The surface pointers keep their roles, with their own
        // palettes and keys, so the program goes on drawing to the same back buffer.
        std::swap(bufs[i]->memory_, bufs[i + 1]->memory_);
    }
    // A flip is shown at once instead of being left pending.
    ShowPrimary();
    return DD_OK;
}

HRESULT IDirectDrawSurface::Blt(LPRECT dstRect, LPDIRECTDRAWSURFACE src, LPRECT srcRect, DWORD flags, LPDDBLTFX fx)
{
    HRESULT hr = DDERR_GENERIC;
    if (Fault("IDirectDrawSurface::Blt", this, &hr)) {
        return hr;
    }
    const bool fill = flags & DDBLT_COLORFILL;
    if (fill && Fault_Hit("IDirectDrawSurface::Blt.ColorFill", &hr)) {
        return hr;
    }
    // A fill needs the effects structure and takes no source; other blits need a source.
    if (fill ? (!fx || src) : !src) {
        return DDERR_INVALIDPARAMS;
    }
    hr = CheckBlitPair(this, src);
    if (FAILED(hr)) {
        return hr;
    }
    RECT dr = dstRect ? *dstRect : RECT{0, 0, width_, height_};
    RECT sr = src ? (srcRect ? *srcRect : RECT{0, 0, src->width_, src->height_}) : RECT{};
    if (!RectValid(dr) || (src && !RectValid(sr))) {
        return DDERR_INVALIDRECT;
    }
    // The source has to lie inside its surface even with a clipper, which only cuts the
    // destination.
    if (src && !RectInside(sr, src->width_, src->height_)) {
        return DDERR_INVALIDRECT;
    }
    if (!RectInside(dr, width_, height_)) {
        if (!clipper_) {
            return DDERR_INVALIDRECT;
        }
        // Clip the destination to the surface and cut the source by the same share.
        RECT c{std::max<LONG>(dr.left, 0), std::max<LONG>(dr.top, 0), std::min<LONG>(dr.right, width_),
               std::min<LONG>(dr.bottom, height_)};
        // Nothing of the destination is visible, which is a success.
        if (c.left >= c.right || c.top >= c.bottom) {
            return DD_OK;
        }
        if (src) {
            const int64_t dw = dr.right - dr.left, dh = dr.bottom - dr.top;
            const int64_t sw = sr.right - sr.left, sh = sr.bottom - sr.top;
            // A destination from -10 to 90 with a source from 0 to 50 is cut to 0 to 90, and the
            // source starts at 10 * 50 / 100 = 5. The divisors are not zero, since part of the
            // destination is left.
            RECT s2{LONG(sr.left + (c.left - dr.left) * sw / dw), LONG(sr.top + (c.top - dr.top) * sh / dh),
                    LONG(sr.left + (c.right - dr.left) * sw / dw), LONG(sr.top + (c.bottom - dr.top) * sh / dh)};
            sr = s2;
        }
        dr = c;
    }
    if (dr.left == dr.right || dr.top == dr.bottom) {
        return DD_OK;
    }
    if (fill) {
        FillRect(this, dr, fx->dwFillColor);
    } else {
        const bool keySrc = (flags & DDBLT_KEYSRC) != 0;
        const bool keyDst = (flags & DDBLT_KEYDEST) != 0;
        // Asking for a key that was not set is an error, not a blit without it.
        if ((keySrc && !(src->keyFlags_ & DDCKEY_SRCBLT)) || (keyDst && !(keyFlags_ & DDCKEY_DESTBLT))) {
            return DDERR_NOCOLORKEY;
        }
        const bool sameSize = dr.right - dr.left == sr.right - sr.left && dr.bottom - dr.top == sr.bottom - sr.top;
        if (sameSize && !keySrc && !keyDst) {
            CopyRect(this, dr.left, dr.top, src, sr);
        } else {
            hr = CopyGeneral(this, dr, src, sr, keySrc, keyDst);
            if (FAILED(hr)) {
                return hr;
            }
        }
    }
    Touch(this);
    return DD_OK;
}

HRESULT IDirectDrawSurface::BltFast(DWORD x, DWORD y, LPDIRECTDRAWSURFACE src, LPRECT srcRect, DWORD flags)
{
    HRESULT hr = DDERR_GENERIC;
    if (Fault("IDirectDrawSurface::BltFast", this, &hr)) {
        return hr;
    }
    if (!src) {
        return DDERR_INVALIDPARAMS;
    }
    hr = CheckBlitPair(this, src);
    if (FAILED(hr)) {
        return hr;
    }
    const RECT sr = srcRect ? *srcRect : RECT{0, 0, src->width_, src->height_};
    if (!RectInside(sr, src->width_, src->height_)) {
        return DDERR_INVALIDRECT;
    }
    // Compared as unsigned before the cast to LONG, where a huge value could become negative.
    if (x > DWORD(width_) || y > DWORD(height_)) {
        return DDERR_INVALIDRECT;
    }
    const RECT dr{LONG(x), LONG(y), LONG(x) + (sr.right - sr.left), LONG(y) + (sr.bottom - sr.top)};
    // There is no stretching, and a clipper is not consulted, so the whole rectangle has to fit.
    if (!RectInside(dr, width_, height_)) {
        return DDERR_INVALIDRECT;
    }
    const bool keySrc = (flags & DDBLTFAST_SRCCOLORKEY) != 0;
    const bool keyDst = (flags & DDBLTFAST_DESTCOLORKEY) != 0;
    if ((keySrc && !(src->keyFlags_ & DDCKEY_SRCBLT)) || (keyDst && !(keyFlags_ & DDCKEY_DESTBLT))) {
        return DDERR_NOCOLORKEY;
    }
    if (keySrc || keyDst) {
        hr = CopyGeneral(this, dr, src, sr, keySrc, keyDst);
        if (FAILED(hr)) {
            return hr;
        }
    } else {
        CopyRect(this, dr.left, dr.top, src, sr);
    }
    Touch(this);
    return DD_OK;
}

HRESULT IDirectDrawSurface::GetBltStatus(DWORD)
{
    // Blits finish before they return, so only the loss is left to report.
    return lost_ ? DDERR_SURFACELOST : DD_OK;
}

HRESULT IDirectDrawSurface::SetColorKey(DWORD flags, DDCOLORKEY* key)
{
    HRESULT hr = DDERR_GENERIC;
    if (Fault("IDirectDrawSurface::SetColorKey", this, &hr)) {
        return hr;
    }
    const DWORD which = flags & (DDCKEY_SRCBLT | DDCKEY_DESTBLT);
    // One key at a time: naming both or none is refused.
    if (which != DDCKEY_SRCBLT && which != DDCKEY_DESTBLT) {
        return DDERR_INVALIDPARAMS;
    }
    DDCOLORKEY& k = which == DDCKEY_SRCBLT ? srcKey_ : dstKey_;
    if (!key) {
        keyFlags_ &= ~which;
        k = {};
        return DD_OK;
    }
    k = *key;
    // A reversed range becomes a single colour: low 5 and high 0 gives 5 to 5. InKey would
    // otherwise match nothing.
    if (k.dwColorSpaceHighValue < k.dwColorSpaceLowValue) {
        k.dwColorSpaceHighValue = k.dwColorSpaceLowValue;
    }
    keyFlags_ |= which;
    return DD_OK;
}

HRESULT IDirectDrawSurface::GetColorKey(DWORD flags, DDCOLORKEY* key)
{
    const DWORD which = flags & (DDCKEY_SRCBLT | DDCKEY_DESTBLT);
    if (!key || (which != DDCKEY_SRCBLT && which != DDCKEY_DESTBLT)) {
        return DDERR_INVALIDPARAMS;
    }
    if (!(keyFlags_ & which)) {
        return DDERR_NOCOLORKEY;
    }
    *key = which == DDCKEY_SRCBLT ? srcKey_ : dstKey_;
    return DD_OK;
}

HRESULT IDirectDrawSurface::SetPalette(LPDIRECTDRAWPALETTE palette)
{
    HRESULT hr = DDERR_GENERIC;
    if (Fault("IDirectDrawSurface::SetPalette", this, &hr)) {
        return hr;
    }
    if (lost_) {
        return DDERR_SURFACELOST;
    }
    // Only 8-bit surfaces take a palette, but null, which detaches it, is accepted for the others
    // too.
    if (palette && !(pfFlags_ & DDPF_PALETTEINDEXED8)) {
        return DDERR_NOTPALETTIZED;
    }
    // The new palette is counted before the old one is released, so attaching the same palette
    // again cannot destroy it.
    if (palette) {
        palette->AddRef();
    }
    if (palette_) {
        palette_->Release();
    }
    palette_ = palette;
    Touch(this);
    return DD_OK;
}

HRESULT IDirectDrawSurface::GetPalette(LPDIRECTDRAWPALETTE* palette)
{
    if (!palette) {
        return DDERR_INVALIDPARAMS;
    }
    *palette = palette_;
    if (!palette_) {
        return DDERR_NOPALETTEATTACHED;
    }
    // The caller gets a reference of its own and has to release it.
    palette_->AddRef();
    return DD_OK;
}

HRESULT IDirectDrawSurface::SetClipper(LPDIRECTDRAWCLIPPER clipper)
{
    HRESULT hr = DDERR_GENERIC;
    if (Fault("IDirectDrawSurface::SetClipper", this, &hr)) {
        return hr;
    }
    // Counted first for the same reason as in SetPalette.
    if (clipper) {
        clipper->AddRef();
    }
    if (clipper_) {
        clipper_->Release();
    }
    clipper_ = clipper;
    return DD_OK;
}

HRESULT IDirectDrawSurface::GetCaps(DDSCAPS* caps)
{
    if (!caps) {
        return DDERR_INVALIDPARAMS;
    }
    caps->dwCaps = caps_;
    return DD_OK;
}

// ---- Module functions ----

void DDraw_SetOfferedModes(const DDrawMode* modes, int count)
{
    Display& d = Disp();
    // No list brings the built-in modes back. The mode in use stays as it is.
    if (!modes || count <= 0) {
        d.offered.assign(std::begin(kDefaultModes), std::end(kDefaultModes));
    } else {
        d.offered.assign(modes, modes + count);
    }
}

void DDraw_SetPrimaryPitchPad(int bytes)
{
    // Takes effect for primaries made afterwards; a negative pad counts as 0.
    Disp().pitchPad = std::max(0, bytes);
}

void DDraw_SetCaps(DWORD caps, DWORD colorKeyCaps, DWORD vidMemTotal)
{
    Display& d = Disp();
    // These only change what GetCaps reports; the blits do not look at them.
    d.caps = caps;
    d.colorKeyCaps = colorKeyCaps;
    d.vidMemTotal = vidMemTotal;
}

void DDraw_LoseSurfaces()
{
    // The generation stays the same, so Restore can bring back the surfaces of the present mode,
    // unlike after a mode change.
    for (IDirectDrawSurface* s : Disp().surfaces) {
        if (s->inVideoMemory_) {
            s->lost_ = true;
        }
    }
}

void DDraw_SetSurfaceLost(LPDIRECTDRAWSURFACE surface, bool lost)
{
    if (surface) {
        // Sets one surface only, in either kind of memory; the rest of its chain keeps its state.
        surface->lost_ = lost;
    }
}

DDrawMode DDraw_CurrentMode()
{
    return Disp().mode;
}

void DDraw_PresentPending()
{
    if (Disp().pending) {
        ShowPrimary();
    }
}

void DDraw_PresentNow()
{
    ShowPrimary();
}

void DDraw_MarkScreenChanged()
{
    // Without a primary there is nothing to show later, so nothing is marked.
    if (Disp().primary) {
        Disp().pending = true;
    }
}

LPDIRECTDRAWSURFACE DDraw_Primary()
{
    // Null when none exists; no reference is added, so the caller must not release it.
    return Disp().primary;
}
