// Console drawing library, first half: environments, presentation, pacing, transfers, texture pages, debug text.
#include "PSXEmu/LIBGPU.h"

#include "PSXEmu/LIBGPU_geom.h"
#include "PSXEmu/LIBGPU_raster.h"
#include "PSXEmu/PSXEMU_seams.h"
#include "platform/faults.h"
#include "platform/winapi_gdi.h"
#include "platform/winapi_kernel.h"
#include "platform/winapi_mm.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>

namespace {

constexpr const char* kSource = "PSXEmu\\LIBGPU";

// The line is passed in because __LINE__ written here would name this helper instead of the
// failing call.
void PushError(int32_t line, int32_t code, const char* text)
{
    PsxSeam_ErrorPush(kSource, line, code, text);
}

// Turns milliseconds into VSync's return units, rounding down: 1000 ms gives 4, under 250 ms gives
// 0. The product needs 64 bits, as 240 times the elapsed time passes 32 bits after about five
// hours.
uint32_t VSyncUnits(uint32_t elapsed)
{
    return uint32_t(uint64_t(elapsed) * 240 / 60000);
}

} // namespace

GpuTexPageState GpuTexPage;
DbgTextStream gDbgTextStreams[4];
int32_t gDbgTextOpenCount = 0;
// A timeGetTime value from which VSync measures; 0 means that no call has set it yet.
uint32_t GpuVSyncBase = 0;
uint8_t PSXEMU_SuppressPresent = 0;
DispEnv gGpuDispEnv;
DrawEnv gGpuDrawEnv;

DispEnv* SetDefDispEnv(DispEnv* env, int x, int y, int w, int h)
{
    if (!env) {
        PushError(__LINE__, -1, "SetDefDispEnv(): env == NULL");
        return nullptr;
    }
    *env = DispEnv{};
    env->dispX = int16_t(x);
    env->dispY = int16_t(y);
    env->dispW = int16_t(w);
    env->dispH = int16_t(h);
    env->screenW = 256;
    env->screenH = 240;
    return env;
}

DrawEnv* SetDefDrawEnv(DrawEnv* env, int x, int y, int w, int h)
{
    if (!env) {
        PushError(__LINE__, -1, "SetDefDrawEnv(): env == NULL");
        return nullptr;
    }
    *env = DrawEnv{};
    env->clipX = int16_t(x);
    env->clipY = int16_t(y);
    env->clipW = int16_t(w);
    env->clipH = int16_t(h);
    env->offsetX = int16_t(x);
    env->offsetY = int16_t(y);
    env->texWinW = 640;
    env->option[0] = 1;
    env->option[1] = 1;
    return env;
}

void Gpu_SetDrawArea(int32_t x, int32_t y, int32_t w, int32_t h)
{
    // Areas from game positions may reach outside the video memory: everything drawn stays inside it.
    const int32_t x0 = std::clamp(x, 0, kVramWidth), y0 = std::clamp(y, 0, kVramHeight);
    // Clamping the far corner against x0 and y0 keeps the size from going negative: x -50 with w
    // 30 gives x0 0, x1 0 and an empty area.
    const int32_t x1 = std::clamp(x + w, x0, kVramWidth), y1 = std::clamp(y + h, y0, kVramHeight);
    gGpuDrawEnv.clipX = int16_t(x0);
    gGpuDrawEnv.clipY = int16_t(y0);
    gGpuDrawEnv.clipW = int16_t(x1 - x0);
    gGpuDrawEnv.clipH = int16_t(y1 - y0);
    // The clip rectangle is in sixteenths of a pixel and names its last pixel, so x 0 with w 320
    // gives a right edge of 319 * 16 = 5104.
    ClipSetRect(x0 * 16, y0 * 16, x1 * 16 - 16, y1 * 16 - 16, 500, 10000000);
}

DrawEnv* PutDrawEnv(DrawEnv* env)
{
    if (!env) {
        PushError(__LINE__, -1, "PutDrawEnv(): env == NULL");
        return nullptr;
    }
    // The whole environment is copied first because Gpu_SetDrawArea then replaces the clip fields
    // with clamped ones; copying afterwards would bring the unclamped area back.
    gGpuDrawEnv = *env;
    Gpu_SetDrawArea(env->clipX, env->clipY, env->clipW, env->clipH);
    return env;
}

DrawEnv* GetDrawEnv(DrawEnv* dst)
{
    if (!dst) {
        PushError(__LINE__, -1, "GetDrawEnv(): env == NULL");
        return nullptr;
    }
    *dst = gGpuDrawEnv;
    return dst;
}

DispEnv* GetDispEnv(DispEnv* dst)
{
    if (!dst) {
        PushError(__LINE__, -1, "GetDispEnv(): env == NULL");
        return nullptr;
    }
    *dst = gGpuDispEnv;
    return dst;
}

namespace {

// Draws the published debug texts into the shown area through a device context over the video memory; the split
// is made in place, as a tokenizer would.
void DrawDebugText(int left, int top)
{
    if (gDbgTextOpenCount <= 0 || !_psxemu_videomem.memory) {
        return;
    }
    // Streams stay open all game long; a frame without text costs no device context.
    bool anyText = false;
    for (int s = 0; s < gDbgTextOpenCount && s < 4; ++s) {
        anyText = anyText || gDbgTextStreams[s].published[0] != 0;
    }
    if (!anyText) {
        return;
    }
    GdiTarget target;
    target.pixels = reinterpret_cast<uint8_t*>(_psxemu_videomem.memory);
    target.width = kVramWidth;
    target.height = kVramHeight;
    target.pitch = kVramPitch;
    target.bitsPerPixel = 16;
    target.redMask = 31u << PSXEMU_ComponentShifts[0];
    target.greenMask = 31u << PSXEMU_ComponentShifts[1];
    target.blueMask = 31u << PSXEMU_ComponentShifts[2];
    HDC dc = Gdi_CreateSurfaceDC(target);
    if (!dc) {
        return;
    }
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    const int lineHeight = metrics.tmHeight < 0 ? -metrics.tmHeight : metrics.tmHeight;
    // Pale yellow on black.
    SetTextColor(dc, RGB(255, 255, 191));
    SetBkColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, OPAQUE);
    for (int s = 0; s < gDbgTextOpenCount && s < 4; ++s) {
        DbgTextStream& stream = gDbgTextStreams[s];
        // The cuts stay in the published buffer, so a text of several lines is whole again only
        // after another DbgTextFlush.
        char* p = stream.published;
        int k = 0;
        // Runs of line breaks count as one, so blank lines take no height: two breaks between a
        // and b still put b one line below a.
        while (*p) {
            while (*p == '\n' || *p == '\r') {
                ++p;
            }
            if (!*p) {
                break;
            }
            char* piece = p;
            while (*p && *p != '\n' && *p != '\r') {
                ++p;
            }
            // Must be read before the terminator goes in, since that overwrites the line break p
            // points at.
            const bool more = *p != 0;
            *p = 0;
            TextOutA(dc, left + stream.x, top + stream.y + k * lineHeight, piece, int(std::strlen(piece)));
            ++k;
            if (!more) {
                break;
            }
            // Everything after the first cut is left behind the terminator written above.
            ++p;
        }
    }
    Gdi_DeleteSurfaceDC(dc);
}

} // namespace

// Makes env current and copies its rectangle to the front. With PSXEMU_SuppressPresent set, env is
// still recorded and the sound still ticks, but nothing is shown or counted as a frame.
DispEnv* PutDispEnv(DispEnv* env, uint8_t dirty)
{
    if (!env) {
        PushError(__LINE__, -1, "PutDispEnv(): env == NULL");
        return nullptr;
    }
    PsxSeam_SndTick();
    gGpuDispEnv = *env;
    // The lock is given up before presenting and not taken again, so a caller that held it must
    // lock anew.
    if (PSXEMU_VramLocked()) {
        PSXEMU_VramUnlock();
    }
    if (!PSXEMU_SuppressPresent) {
        // Showing the whole video memory leaves before the debug text and the frame count.
        if (PSXEMU_ShowVram) {
            PsxSeam_CopyToFrontRect(0, 0, kVramWidth, kVramHeight, 0);
            PsxSeam_SndTick();
            return env;
        }
        const int left = env->dispX, top = env->dispY, right = env->dispX + env->dispW,
                  bottom = env->dispY + env->dispH;
        // The text is written into the video memory itself, so it has to come before the copy to
        // the front.
        DrawDebugText(left, top);
        if (dirty && PsxSeam_IsFullScreen()) {
            PsxSeam_PresentDirty(left, top, right - left, bottom - top);
            PsxSeam_ClearDirty();
        } else {
            PsxSeam_CopyToFrontMode(left, top, right, bottom, PSXEMU_CopyMode);
        }
        PsxSeam_CountFrame();
    }
    PsxSeam_SndTick();
    return env;
}

// Hook 1 is asked first with 0: a nonzero answer skips the presentation, the recording of env and
// the closing call with 1.
DispEnv* PutDispEnvFull(DispEnv* env)
{
    if (PSXEMU_Hooks[1] && PSXEMU_Hooks[1](0) != 0) {
        return env;
    }
    PutDispEnv(env, 0);
    if (PSXEMU_Hooks[1]) {
        PSXEMU_Hooks[1](1);
    }
    return env;
}

DispEnv* PutDispEnvDirty(DispEnv* env)
{
    if (PSXEMU_Hooks[1] && PSXEMU_Hooks[1](0) != 0) {
        return env;
    }
    // A 640-wide environment on a 320-wide front takes the plain copy. A null env gives 1, but
    // PutDispEnv refuses it before looking at the flag.
    const uint8_t dirty = (env && PsxSeam_FrontWidth() == 320 && env->dispW == 640) ? 0 : 1;
    PutDispEnv(env, dirty);
    if (PSXEMU_Hooks[1]) {
        PSXEMU_Hooks[1](1);
    }
    return env;
}

// n 1 only reads the time since the base, n 0 reads it and restarts the base, and a larger n waits
// until n sixtieths of a second have passed since the base. Negative values push an error and
// return 0.
int VSync(int n)
{
    PsxSeam_SndTick();
    uint32_t now = timeGetTime();
    if (GpuVSyncBase == 0) {
        GpuVSyncBase = now;
    }
    // Unsigned subtraction stays right when timeGetTime wraps past its 32-bit range.
    const uint32_t elapsed = now - GpuVSyncBase;
    if (n == 1) {
        return int(VSyncUnits(elapsed));
    }
    if (n < 0) {
        PushError(__LINE__, -1, "VSync(): negative param unsupported");
        return 0;
    }
    if (n == 0) {
        GpuVSyncBase = now;
        return int(VSyncUnits(elapsed));
    }
    // Whole milliseconds, rounded down: n 2 gives 33, n 3 gives 50.
    const uint32_t target = uint32_t(n) * 1000 / 60;
    if (elapsed < target) {
        // Asleep until the wait is over, waking for each pass of the sound tick: the core stays free and the
        // sound keeps the pace it has on a polled clock.
        while (now - GpuVSyncBase < target) {
            const uint32_t left = target - (now - GpuVSyncBase);
            Sleep(std::clamp(PsxSeam_SndTickDueIn(now), 1u, left));
            now = timeGetTime();
            PsxSeam_SndTick();
        }
        // The base moves by the target, not to the current time, so oversleeping is taken off the
        // next wait: with base 1000 and n 2, waking at 1035 sets the base to 1033.
        GpuVSyncBase += target;
        return int(VSyncUnits(target));
    }
    // A caller that comes late restarts from now; the lost time is not made up by shorter waits
    // later.
    GpuVSyncBase = now;
    return int(VSyncUnits(elapsed));
}

int DrawWait()
{
    return 0;
}

int VSyncSetHandler(void (*)())
{
    return 1;
}

int LoadImage(const VramRect& rect, const NativePixel* pixels)
{
    if (!VramRectValid(rect) || !pixels) {
        return 0;
    }
    uint16_t* vram = PSXEMU_VramLock();
    if (!vram) {
        PushError(__LINE__, -1, "LoadImage: can't lock the _psxemu_videomem");
        return 1;
    }
    const size_t w = size_t(rect.w);
    for (int row = 0; row < rect.h; ++row) {
        std::memcpy(vram + size_t(rect.y + row) * kVramWidth + rect.x, pixels + size_t(row) * w, w * 2);
    }
    PSXEMU_VramUnlock();
    return 1;
}

int LoadImage16(const VramRect& rect, const ConsolePixel* pixels)
{
    const uint32_t count = uint32_t(std::max<int>(rect.w, 0)) * uint32_t(std::max<int>(rect.h, 0));
    // Palettes, uploaded whenever an effect starts, fit on the stack; pictures take the heap.
    NativePixel small[256];
    const bool onStack = count <= std::size(small);
    NativePixel* converted = Fault_Hit("LIBGPU::ConvertBuffer") ? nullptr
                             : onStack                          ? small
                                                                : new (std::nothrow) NativePixel[count];
    if (!converted) {
        PushError(__LINE__, 0, "LoadImage16: can't do color conversion.");
        // Without a buffer the pixels go up unconverted, so their colours are right only where the
        // native layout matches the console's.
        return LoadImage(rect, pixels);
    }
    PSXEMU_ConvertToNative(pixels, converted, count);
    const int result = LoadImage(rect, pixels ? converted : nullptr);
    if (!onStack) {
        delete[] converted;
    }
    return result;
}

int ReadImage16(const VramRect& rect, ConsolePixel* pixels)
{
    if (!VramRectValid(rect) || !pixels) {
        return 0;
    }
    uint16_t* vram = PSXEMU_VramLock();
    if (!vram) {
        PushError(__LINE__, -1, "LoadImage: can't lock the _psxemu_videomem");
        return 1;
    }
    const int r = PSXEMU_ComponentShifts[0], g = PSXEMU_ComponentShifts[1], b = PSXEMU_ComponentShifts[2],
              m = PSXEMU_ComponentShifts[3];
    for (int row = 0; row < rect.h; ++row) {
        const uint16_t* src = vram + size_t(rect.y + row) * kVramWidth + rect.x;
        ConsolePixel* dst = pixels + size_t(row) * size_t(rect.w);
        for (int col = 0; col < rect.w; ++col) {
            const uint32_t p = src[col];
            // Packs red into bits 0-4, green into 5-9, blue into 10-14 and the mask into bit 15.
            // With shifts 11, 6, 0 and 5, a native 0xF800 becomes 0x001F.
            dst[col] = ConsolePixel(((p >> r) & 31) | (((p >> g) & 31) << 5) | (((p >> b) & 31) << 10) |
                                    (((p >> m) & 1) << 15));
        }
    }
    PSXEMU_VramUnlock();
    return 1;
}

int MoveImage(const VramRect& rect, int x, int y)
{
    if (!VramRectValid(rect)) {
        PsxSeam_ErrorBox(kSource, __LINE__, "MoveImage: BAD SRC RECT !!!");
        return -1;
    }
    // The blit is refused while the memory is locked, as a surface blit would be.
    if (!_psxemu_videomem.memory || PSXEMU_VramLocked()) {
        return 0;
    }
    // The destination is clipped to the video memory, cutting the matching source columns and rows.
    int32_t sx = rect.x, sy = rect.y, w = rect.w, h = rect.h, dx = x, dy = y;
    // A destination 3 columns left of the memory with w 10 starts 3 source columns later, at
    // column 0, with 7 left to copy.
    if (dx < 0) {
        sx -= dx;
        w += dx;
        dx = 0;
    }
    if (dy < 0) {
        sy -= dy;
        h += dy;
        dy = 0;
    }
    w = std::min(w, kVramWidth - dx);
    h = std::min(h, kVramHeight - dy);
    if (w <= 0 || h <= 0) {
        return 0;
    }
    uint16_t* vram = _psxemu_videomem.memory;
    // Rows go in the direction that keeps an overlapping source intact; memmove handles overlap within a row.
    if (dy > sy) {
        // Moving down, the last row goes first: with dy one below sy, writing the top row first
        // would overwrite the second source row before it was read.
        for (int32_t row = h - 1; row >= 0; --row) {
            std::memmove(vram + size_t(dy + row) * kVramWidth + dx, vram + size_t(sy + row) * kVramWidth + sx,
                         size_t(w) * 2);
        }
    } else {
        for (int32_t row = 0; row < h; ++row) {
            std::memmove(vram + size_t(dy + row) * kVramWidth + dx, vram + size_t(sy + row) * kVramWidth + sx,
                         size_t(w) * 2);
        }
    }
    return 0;
}

int FillImage(const VramRect& rect, uint8_t r, uint8_t g, uint8_t b)
{
    // right and bottom name the last pixel: x 10 with w 5 ends at 14. A rectangle partly outside
    // is clipped below rather than refused.
    const int32_t x = rect.x, y = rect.y, right = int32_t(rect.x) + rect.w - 1, bottom = int32_t(rect.y) + rect.h - 1;
    if (x >= kVramWidth || y >= kVramHeight || right < 0 || bottom < 0) {
        return 0;
    }
    uint16_t* vram = PSXEMU_VramLock();
    if (!vram) {
        return 0;
    }
    const NativePixel pixel = NativePixel(PSXEMU_Pack5(r >> 3, g >> 3, b >> 3) | PSXEMU_MaskBit());
    const int32_t x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int32_t x1 = std::min(right, kVramWidth - 1), y1 = std::min(bottom, kVramHeight - 1);
    for (int32_t row = y0; row <= y1; ++row) {
        std::fill(vram + size_t(row) * kVramWidth + x0, vram + size_t(row) * kVramWidth + x1 + 1, pixel);
    }
    PSXEMU_VramUnlock();
    return 1;
}

void ShowVram()
{
    const bool wasLocked = PSXEMU_VramLocked();
    if (wasLocked) {
        PSXEMU_VramUnlock();
    }
    PsxSeam_CopyToFrontRect(0, 0, kVramWidth, kVramHeight, 0);
    // Restores the lock the caller held, which PutDispEnv does not do.
    if (wasLocked) {
        PSXEMU_VramLock();
    }
}

// Bits 0-3 hold x in steps of 64, bit 4 y 256, bits 5-6 the blend mode, bits 7-8 the colour mode
// and bit 11 y 512. Mode 1, blend 2, x 320, y 256 gives 5 + 16 + 64 + 128 = 0xD5.
TPageWord MakeTPage(int colourMode, int blendMode, int x, int y)
{
    return TPageWord(((x >> 6) & 15) | ((y & 256) ? 16 : 0) | (blendMode & 3) << 5 | (colourMode & 3) << 7 |
                     ((y & 512) ? 0x800 : 0));
}

// Bits 0-5 hold x in steps of 16, so a table has to start on such a column; y goes above them. x
// 32, y 480 gives 2 + 30720 = 0x7802.
ClutWord MakeClut(int x, int y)
{
    return ClutWord(((x >> 4) & 63) | (y << 6));
}

void SetTPage(TPageWord word)
{
    // A repeated word returns before anything is recomputed, TexCacheApply included.
    if (word == GpuTexPage.lastWord) {
        return;
    }
    GpuTexPage.lastWord = word;
    GpuTexPage.originX = (word & 15) * 64;
    GpuTexPage.originY = ((word & 16) ? 256 : 0) + ((word & 0x800) ? 512 : 0);
    GpuTexPage.colourMode = (word >> 7) & 3;
    if (GpuTexPage.colourMode == 3) {
        GpuTexPage.colourMode = 2;
    }
    GpuTexPage.blendMode = (word >> 5) & 3;
    GpuTexPage.texelIndex = uint32_t(GpuTexPage.originY) * kVramWidth + uint32_t(GpuTexPage.originX);
    // Pages at y 512 and 768 lie below the memory; their fetches wrap (see the texel loops).
    uint16_t* base = _psxemu_videomem.pixels;
    GpuTexPage.texels = (base && GpuTexPage.texelIndex < kVramPixels) ? base + GpuTexPage.texelIndex : nullptr;
    GpuTexPage.rowShift = 10;
    // A page converted ahead into 16-bit texels is read from the cache instead.
    TexCacheApply(word);
}

// Streams are handed out in order and freed only all together by DbgTextReset; with four open the
// result is -1. Position and size are kept in 8 bits, so they range from 0 to 255.
int DbgTextOpen(int x, int y, int w, int h, uint8_t flags, uint32_t max)
{
    if (gDbgTextOpenCount >= 4) {
        return -1;
    }
    const int index = gDbgTextOpenCount++;
    DbgTextStream& s = gDbgTextStreams[index];
    s.x = uint8_t(x);
    s.y = uint8_t(y);
    s.w = uint8_t(w);
    s.h = uint8_t(h);
    s.flags = uint8_t(flags | 1);
    s.maxLength = std::min<uint32_t>(max, 1023);
    s.writing[0] = 0;
    s.published[0] = 0;
    return index;
}

void DbgTextReset()
{
    // Clearing maxLength also makes prints to a stream drop their text until it is opened again.
    std::memset(gDbgTextStreams, 0, sizeof gDbgTextStreams);
    gDbgTextOpenCount = 0;
}

namespace {

// Adds formatted text to the stream's writing buffer and returns the new length, or -1 for a bad
// index. What does not fit is cut: 8 characters held with a maxLength of 10 take 2 of 5 more, and
// the result is 10.
__attribute__((format(printf, 2, 0))) int AppendText(int stream, const char* format, va_list args)
{
    if (stream < 0 || stream > 3) {
        return -1;
    }
    char buffer[1024];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    DbgTextStream& s = gDbgTextStreams[stream];
    const size_t maxLength = std::min<uint32_t>(s.maxLength, 1023);
    // strnlen stops at maxLength, so the unsigned subtraction below cannot go under zero.
    size_t length = strnlen(s.writing, maxLength);
    const size_t add = std::min(std::strlen(buffer), maxLength - length);
    std::memcpy(s.writing + length, buffer, add);
    length += add;
    s.writing[length] = 0;
    return int(length);
}

} // namespace

int DbgTextPrint(int stream, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = AppendText(stream, format, args);
    va_end(args);
    return result;
}

// Publishing replaces the shown text, so a flush with nothing printed since the last one blanks
// the stream.
int DbgTextFlush(int stream)
{
    if (stream >= 0 && stream <= 3) {
        DbgTextStream& s = gDbgTextStreams[stream];
        std::memcpy(s.published, s.writing, sizeof s.published);
        s.writing[0] = 0;
    }
    return 0;
}

// Writes to stream 0, so the text is dropped unless a stream has been opened.
int DbgPrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    AppendText(0, format, args);
    va_end(args);
    return 0;
}

// Selecting has no effect: DbgPrintf keeps writing to stream 0.
void DbgTextSelect(int) {}

int GpuReset(int)
{
    return 0;
}
void GpuDisplayEnable(int) {}
int GpuSetOption(int)
{
    return 0;
}
int GpuTPageLayout()
{
    return 0;
}
