// Smoke check of the SDL2 host: draws a pattern through DirectDraw, plays a tone through DirectSound, and checks
// the picture read back from the window. Run it under a display: xvfb-run -a sdl2smoke [shot.bmp] [8|16|32];
// exit 0 = pass.
#include "PSXEmu/ByteReader.h"
#include "platform/ddraw.h"
#include "platform/dsound.h"
#include "platform/host/Host.h"
#include "platform/host/sdl2.h"
#include "platform/winapi_gdi.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A made-up, non-null window handle: nothing here creates a window, and both SetCooperativeLevel
// calls in main are given this same value.
HWND Window()
{
    return reinterpret_cast<HWND>(uintptr_t(0x5A5A));
}

// Prints the code in decimal and in hex, since an HRESULT is usually looked up in hex, and returns
// 1 so that main can end with "return Fail(...)".
int Fail(const char* what, long code = 0)
{
    std::fprintf(stderr, "sdl2smoke: %s (%ld / 0x%lx)\n", what, code, static_cast<unsigned long>(code));
    return 1;
}

// Colour bars in the upper half, a 16-pixel checker in the lower half: an index into kColors.
int Pattern(int x, int y)
{
    // Four bars of 160 pixels: x from 0 to 639 gives indices 0 to 3.
    if (y < 240) {
        return x / 160;
    }
    // Neighbouring squares differ by one in the sum, so its low bit alternates. At (40, 260) it is
    // 2 + 16 = 18, even, which gives index 5.
    return ((x / 16 + y / 16) & 1) ? 4 : 5;
}

struct Color
{
    uint8_t r, g, b;
};
// The order matters: Pattern returns 0 to 3 for the bars and 4 or 5 for the checker, and main
// loads the 8-bit palette from the same table.
constexpr Color kColors[6] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {255, 255, 0}, {0, 0, 0}};

void Expected(int x, int y, int& r, int& g, int& b)
{
    const Color& c = kColors[Pattern(x, y)];
    r = c.r;
    g = c.g;
    b = c.b;
}

// The pixel of a pattern colour at the screen's depth (8 bits: palette index i + 1).
uint32_t Pack(int index, int bits)
{
    const Color& c = kColors[index];
    switch (bits) {
    case 8:
        return uint32_t(index + 1);
    case 16:
        // Packs 5-6-5 bits: yellow (255, 255, 0) becomes 0xF800 | 0x07E0 = 0xFFE0.
        return uint32_t(((c.r & 0xF8) << 8) | ((c.g & 0xFC) << 3) | (c.b >> 3));
    default:
        return (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b;
    }
}

// Compares sample points of the shot (any size: the window may be scaled) with the pattern.
bool CheckShot(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened leaves this empty, and the header check below has to turn it
    // down.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ByteReader r(bytes.data(), bytes.size());
    const uint16_t magic = r.U16();
    // The skips step over header fields not needed here: the pixel offset is at byte 10, width at
    // 18, height at 22 and the bit depth at 28.
    r.Skip(8);
    const uint32_t offset = r.U32();
    r.Skip(4);
    const int32_t width = int32_t(r.U32());
    const int32_t height = int32_t(r.U32());
    r.Skip(2);
    const uint16_t bits = r.U16();
    // A negative height is valid, as it marks a BMP stored top row first; only zero is refused.
    if (!r.Ok() || magic != 0x4D42 || width <= 0 || height == 0 || (bits != 24 && bits != 32)) {
        std::fprintf(stderr, "sdl2smoke: %s is not a 24/32-bit BMP\n", path.c_str());
        return false;
    }
    const int h = std::abs(height);
    // BMP rows are padded to a multiple of 4 bytes: 642 pixels at 24 bits take 1926 bytes, stored
    // as 1928.
    const size_t rowBytes = (size_t(width) * bits / 8 + 3) & ~size_t(3);
    // The offset is compared first, so that the unsigned subtraction after it cannot wrap.
    if (offset > bytes.size() || rowBytes * size_t(h) > bytes.size() - offset) {
        std::fprintf(stderr, "sdl2smoke: %s is truncated\n", path.c_str());
        return false;
    }
    int bad = 0;
    // A grid of 12 by 8 points in the pattern's 640x480 coordinates. Each bar is sampled in two
    // columns, 40 pixels in from its edges.
    for (int sy = 20; sy < 480; sy += 40) {
        for (int sx = 40; sx < 640; sx += 80) {
            // Sample the middle of a checker square so that scaling cannot blur the edge into it.
            const int px = sy >= 240 ? (sx / 16) * 16 + 8 : sx;
            // For example, sy = 260 lies in square row 16 and moves to 264, that square's middle.
            const int py = sy >= 240 ? (sy / 16) * 16 + 8 : sy;
            // From pattern coordinates to the shot's own size: in a shot 1280 wide, px = 40 reads
            // column 80.
            const int ix = px * width / 640;
            const int iy = py * h / 480;
            // With a positive height the bottom row is stored first, so the row is counted from
            // the end.
            const int row = height > 0 ? h - 1 - iy : iy;
            const uint8_t* p = bytes.data() + offset + size_t(row) * rowBytes + size_t(ix) * bits / 8;
            int er, eg, eb;
            Expected(px, py, er, eg, eb);
            // The bytes are stored blue, green, red. The tolerance leaves room for the low bits
            // that Pack drops at 16 bits, where 255 may come back as 248.
            if (std::abs(p[2] - er) > 24 || std::abs(p[1] - eg) > 24 || std::abs(p[0] - eb) > 24) {
                // Every mismatch counts towards failure, but only the first five are printed.
                if (++bad <= 5) {
                    std::fprintf(stderr, "sdl2smoke: pixel (%d,%d) is %d,%d,%d, expected %d,%d,%d\n", px, py, p[2],
                                 p[1], p[0], er, eg, eb);
                }
            }
        }
    }
    return bad == 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string shot = argc > 1 ? argv[1] : "sdl2smoke.bmp";
    const int bits = argc > 2 ? std::atoi(argv[2]) : 16;
    if (bits != 8 && bits != 16 && bits != 32) {
        return Fail("screen depth must be 8, 16 or 32", bits);
    }
    // A value already in the environment is kept; the shot written and checked at the end still
    // goes by the command-line path.
    if (!std::getenv("KIV_SHOT")) {
        setenv("KIV_SHOT", shot.c_str(), 1); // the host keeps the presented picture only when a shot is asked for
    }
    // Through the program's own host choice, so that the default picks SDL when a display is there.
    Host* host = Host_CreateFromEnvironment();
    if (!host) {
        return Fail("no host");
    }
    Host_Set(host);

    IDirectDraw* dd = nullptr;
    HRESULT hr = DirectDrawCreate(nullptr, &dd, nullptr);
    if (FAILED(hr)) {
        return Fail("DirectDrawCreate", hr);
    }
    if (FAILED(hr = dd->SetCooperativeLevel(Window(), DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN)) ||
        FAILED(hr = dd->SetDisplayMode(640, 480, DWORD(bits)))) {
        return Fail("display mode", hr);
    }
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    desc.dwBackBufferCount = 1;
    IDirectDrawSurface* front = nullptr;
    IDirectDrawSurface* back = nullptr;
    DDSCAPS caps{DDSCAPS_BACKBUFFER};
    if (FAILED(hr = dd->CreateSurface(&desc, &front, nullptr)) ||
        FAILED(hr = front->GetAttachedSurface(&caps, &back))) {
        return Fail("surfaces", hr);
    }
    if (bits == 8) {
        PALETTEENTRY pal[256] = {};
        for (int i = 0; i < 6; ++i) {
            // Shifted by one to match Pack's 8-bit values; entry 0 stays black.
            pal[i + 1] = {kColors[i].r, kColors[i].g, kColors[i].b, 0};
        }
        IDirectDrawPalette* palette = nullptr;
        if (FAILED(hr = dd->CreatePalette(DDPCAPS_8BIT, pal, &palette, nullptr)) ||
            FAILED(hr = front->SetPalette(palette))) {
            return Fail("palette", hr);
        }
        // Drops only this function's reference; the surface holds its own after SetPalette.
        palette->Release();
    }

    IDirectSound* ds = nullptr;
    if (FAILED(hr = DirectSoundCreate(nullptr, &ds, nullptr)) ||
        FAILED(hr = ds->SetCooperativeLevel(Window(), DSSCL_EXCLUSIVE))) {
        return Fail("DirectSound", hr);
    }
    DSBUFFERDESC bd = {};
    bd.dwSize = sizeof bd;
    bd.dwFlags = DSBCAPS_PRIMARYBUFFER;
    IDirectSoundBuffer* primary = nullptr;
    WAVEFORMATEX wf = {WAVE_FORMAT_PCM, 2, 22050, 22050 * 4, 4, 16, 0};
    if (FAILED(hr = ds->CreateSoundBuffer(&bd, &primary, nullptr)) || FAILED(hr = primary->SetFormat(&wf))) {
        return Fail("primary buffer", hr);
    }
    // One second of a 440 Hz tone, looped.
    WAVEFORMATEX tf = {WAVE_FORMAT_PCM, 1, 22050, 22050 * 2, 2, 16, 0};
    bd.dwFlags = 0x140E8;
    // One second of 16-bit mono. It holds exactly 440 whole cycles, so the loop joins without a
    // click.
    bd.dwBufferBytes = 22050 * 2;
    bd.lpwfxFormat = &tf;
    IDirectSoundBuffer* tone = nullptr;
    if (FAILED(hr = ds->CreateSoundBuffer(&bd, &tone, nullptr))) {
        return Fail("tone buffer", hr);
    }
    void *p1 = nullptr, *p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    // The lock starts at 0 and covers the whole buffer, so it does not wrap and only the first
    // region is filled.
    if (FAILED(hr = tone->Lock(0, bd.dwBufferBytes, &p1, &n1, &p2, &n2, 0))) {
        return Fail("tone lock", hr);
    }
    for (DWORD i = 0; i < n1 / 2; ++i) {
        const auto s = int16_t(std::lround(8000.0 * std::sin(2.0 * 3.14159265358979 * 440.0 * i / 22050.0)));
        std::memcpy(static_cast<uint8_t*>(p1) + 2 * i, &s, 2);
    }
    tone->Unlock(p1, n1, p2, n2);
    // Volume is in hundredths of a decibel, so this is 10 dB down.
    if (FAILED(hr = tone->SetVolume(-1000)) || FAILED(hr = tone->Play(0, 0, DSBPLAY_LOOPING))) {
        return Fail("tone play", hr);
    }

    const uint32_t start = host->NowMs();
    DWORD firstCursor = 0, cursor = 0;
    tone->GetCurrentPosition(&firstCursor, nullptr);
    bool moved = false;
    for (int frame = 0; frame < 45; ++frame) {
        DDSURFACEDESC l = {};
        l.dwSize = sizeof l;
        hr = back->Lock(nullptr, &l, DDLOCK_WAIT, nullptr);
        // A lost surface uses up one of the 45 frames without drawing or flipping.
        if (hr == DDERR_SURFACELOST) {
            back->Restore();
            continue;
        }
        if (FAILED(hr)) {
            return Fail("back lock", hr);
        }
        for (int y = 0; y < 480; ++y) {
            // Rows are stepped by the surface's pitch, which may be larger than 640 pixels' worth
            // of bytes.
            uint8_t* row = static_cast<uint8_t*>(l.lpSurface) + y * l.lPitch;
            for (int x = 0; x < 640; ++x) {
                const uint32_t v = Pack(Pattern(x, y), bits);
                // Copies the low bytes of the packed value, which relies on a little-endian
                // machine.
                std::memcpy(row + x * (bits / 8), &v, size_t(bits / 8));
            }
        }
        back->Unlock(nullptr);
        HDC dc = nullptr;
        if (SUCCEEDED(back->GetDC(&dc))) {
            SetTextColor(dc, RGB(0, 0, 0));
            SetBkMode(dc, TRANSPARENT);
            TextOutA(dc, 480 + 8, 8, "SDL2 SMOKE", 10); // on the white bar, away from the sample points
            back->ReleaseDC(dc);
        }
        // After a flip, back stands for the other buffer of the pair, so the whole pattern is
        // drawn again each frame.
        if (FAILED(hr = front->Flip(nullptr, DDFLIP_WAIT))) {
            return Fail("flip", hr);
        }
        HostEvent e;
        // Events are drained and dropped so that the queue does not build up during the run.
        while (host->NextEvent(e)) {
        }
        host->Idle(33);
        tone->GetCurrentPosition(&cursor, nullptr);
        // Remembered across frames because the tone loops: a cursor that has gone round could
        // match its first value again at the end.
        moved = moved || cursor != firstCursor;
    }
    const uint32_t elapsed = host->NowMs() - start;
    std::printf("sdl2smoke: %u ms, tone cursor %lu -> %lu\n", elapsed, static_cast<unsigned long>(firstCursor),
                static_cast<unsigned long>(cursor));
    if (!moved) {
        return Fail("the tone's play cursor never moved");
    }
    // Taken while the surfaces still exist, and before CheckShot, which reads the file this
    // writes.
    if (!Host_Sdl2WriteShot(shot.c_str())) {
        return Fail("not on the SDL host, or no shot written");
    }
    if (!CheckShot(shot)) {
        return Fail("the shot does not show the pattern");
    }
    // Buffers and surfaces are released before the objects that created them; back has its own
    // reference from GetAttachedSurface.
    tone->Stop();
    tone->Release();
    primary->Release();
    ds->Release();
    back->Release();
    front->Release();
    dd->Release();
    std::printf("sdl2smoke: 1 passed, 0 failed\n");
    return 0;
}
