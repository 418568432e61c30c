// Display set-up and presentation: sets the mode through the DirectDraw layer, keeps the screen records and the
// 8-bit palette map, and writes the emulation's 16-bit frame into the front buffer in the three copy modes.
#include "POS/VGA.h"

#include "POS/MYDDRAW.h"
#include "POS/SYS.h"
#include "platform/CpuFeatures.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
// Brings 16-bit source frames to the screen in whatever layout it has. VGA_DisplaySet fills
// VGA_Front and VGA_Back from the real surface, and the copies depend on those records.
// VGA_CopyToFront locks and copies an area by itself; the other path collects bands with
// VGA_MarkDirty, and VGA_PresentDirty locks, copies them through VGA_CopyBand and blackens the
// edges a shake uncovers. Both paths build a Target and choose a row kernel by pixel layout, copy
// mode and VGA_WideStores. gVga keeps the mode, lock and palette state between calls.
#define KIV_VGA_AVX2 1
#include <immintrin.h>
#else
#define KIV_VGA_AVX2 0
#endif

BMP_t VGA_Front;
BMP_t VGA_Back;
// One entry for 8 frame lines, holding the outer left and right of what was marked; a left of -1
// means the band is unchanged.
VGA_Band VGA_DirtyBands[kVgaBandCount] = {
    {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1},
    {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1},
    {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}};
// Bit c stands for frame columns 32c to 32c + 31. Unlike the left and right of the band, the bits
// keep the gaps between marked areas.
uint32_t VGA_DirtyColumns[kVgaBandCount] = {};
// One entry for each possible 16-bit pixel, so a lookup needs no range check.
uint8_t VGA_PaletteMap[65536];
// The flash pixel in both halves, so it can be OR-ed into two pixels at once or, cut to 16 bits,
// into one.
uint32_t VGA_FlashWord = 0;
int32_t VGA_DoubleLines = 1;
#if KIV_VGA_AVX2
// Decided at run time, because the wide kernels are compiled for AVX2 by their own target
// attribute and must not run on a processor without it.
bool VGA_WideStores = Cpu_HasAvx2();
#else
bool VGA_WideStores = false;
#endif

namespace {

constexpr const char* kSource = "POS\\VGA";
// Limits gRowA and with it the width of a copy; code that builds a row there must check against
// this first.
constexpr int kRowCapacity = 4096;

struct VgaState
{
    uint8_t displaySet = 0;
    uint8_t fullScreen = 0;
    // Zero when the surface was handed in by the caller of VGA_DisplaySet; VGA_Release then
    // forgets the pointers before DDRelease runs.
    uint8_t ownSurfaces = 1;
    bool procSaved = false;
    HWND procWindow = nullptr; // the window whose procedure was saved
    int16_t width = 0, height = 0;
    uint8_t bits = 0, buffers = 0;
    WNDPROC previousProc = nullptr;
    // While set, palette messages do not reapply the palette, but they still request a new map.
    uint8_t paletteLock = 0;
    // Set by palette messages; the next VGA_PreparePaletteMap then rebuilds even for an unchanged
    // source layout.
    uint8_t paletteRebuild = 1;
    // The source layout VGA_PaletteMap was built for.
    uint8_t mapType = 255;
    int lockKind = 0; // 0 none, 1 pointer, 2 device context
    void* lockedPixels = nullptr;
    HDC lockedDC = nullptr;
    int lockedBuffer = 0;
    // Carries a request for a whole copy into the next frame, after a flash or shake.
    int32_t fullRedraw = 0;
    // With doubled lines: 0 writes the line twice, 1 writes the even screen line alone, 2 fills
    // the odd line with the average of this line and the next.
    int32_t copyMode = 0;
};
VgaState gVga;

// Rows built on the way (averages, stretched and doubled rows): never allocated during a presentation.
uint16_t gRowA[kRowCapacity];

void Push(int32_t line, const char* text)
{
    PsxSeam_ErrorPush(kSource, line, -1, text);
}

BMP_t* BufferRecord(int buffer)
{
    // Any value but the front buffer's gives the back record, so the lock functions check the
    // number before calling.
    return buffer == kVgaFrontBuffer ? &VGA_Front : &VGA_Back;
}

uint16_t* LockSource(const VGA_Source* source)
{
    if (!source) {
        return nullptr;
    }
    // The emulated video memory is the one source that needs a real lock. A non-null result must
    // be matched by UnlockSource with the same source.
    if (source == &_psxemu_videomem) {
        return PSXEMU_VramLock();
    }
    return source->pixels ? source->pixels : source->memory;
}

void UnlockSource(const VGA_Source* source)
{
    if (source == &_psxemu_videomem) {
        PSXEMU_VramUnlock();
    }
}

// ---- Pixel kernels (16-bit rows in the video memory's layout) ----

// Rows are reached as 32-bit pairs, as the copies define their arithmetic; the type may alias 16-bit pixels.
using Pair = uint32_t __attribute__((may_alias, aligned(2)));

// Copies n pixels, OR-ing the flash into each pair.
void CopyRow(uint16_t* dst, const uint16_t* src, int n, uint32_t flash)
{
    // Without a flash the row is a plain memory copy, so the two rows must not overlap.
    if (flash == 0) {
        std::memcpy(dst, src, size_t(n) * 2);
        return;
    }
    int i = 0;
#if defined(__SSE2__)
    const __m128i f = _mm_set1_epi32(int(flash));
    for (; i + 8 <= n; i += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_or_si128(a, f));
    }
#endif
    for (; i < n; ++i) {
        // The cut to 16 bits drops the flash's upper half, which holds the same pixel as the lower
        // one.
        dst[i] = uint16_t(src[i] | flash);
    }
}

// Odd-line average of the band copies: per pair ((a & m) + (b & m)) >> 1 as a 33-bit sum, written here as
// (x >> 1) + (y >> 1) + (x & y & 1), which is equal and vectorises. Each pixel keeps its own half of the mask,
// so a lone pixel uses the half of its column's parity.
void AverageRowMasked(uint16_t* dst, const uint16_t* a, const uint16_t* b, int n, uint32_t mask, uint32_t flash,
                      int column)
{
    int i = 0;
    // The mask belongs to pairs that start on an even column. An odd start therefore does one
    // pixel with the upper half, after which the pairs line up again. This writes dst[0]
    // unchecked, so n must be at least 1.
    if (column & 1) {
        const uint32_t high = mask >> 16;
        dst[0] = uint16_t(((((a[0] & high) + (b[0] & high)) >> 1)) | (flash >> 16));
        i = 1;
    }
#if defined(__SSE2__)
    const __m128i m = _mm_set1_epi32(int(mask));
    const __m128i one = _mm_set1_epi32(1);
    const __m128i f = _mm_set1_epi32(int(flash));
    for (; i + 8 <= n; i += 8) {
        const __m128i x = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)), m);
        const __m128i y = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i)), m);
        __m128i r = _mm_add_epi32(_mm_srli_epi32(x, 1), _mm_srli_epi32(y, 1));
        // Halving first loses a carry when both low bits are set, and this puts it back: for 3 and
        // 5, 1 + 2 + 1 = 4. Adding the full pairs first could overflow 32 bits.
        r = _mm_add_epi32(r, _mm_and_si128(_mm_and_si128(x, y), one));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_or_si128(r, f));
    }
#endif
    for (; i + 2 <= n; i += 2) {
        const uint32_t x = *reinterpret_cast<const Pair*>(a + i) & mask;
        const uint32_t y = *reinterpret_cast<const Pair*>(b + i) & mask;
        *reinterpret_cast<Pair*>(dst + i) = ((x >> 1) + (y >> 1) + (x & y & 1)) | flash;
    }
    // A single pixel left over here sits on an even column, so it takes the lower half of the mask
    // and flash.
    if (i < n) {
        const uint32_t low = mask & 0xFFFF;
        dst[i] = uint16_t((((a[i] & low) + (b[i] & low)) >> 1) | (flash & 0xFFFF));
    }
}

// Mode 2 on a screen of the video memory's layout in one pass: the line to the even screen line, its average with
// the next line to the odd one (each source pair is read once). (x & y) + ((x ^ y) >> 1) is the same floor of the
// 33-bit sum in fewer operations.
template <bool Flash>
int CopyAndAverageBlocks(uint16_t* even, uint16_t* odd, const uint16_t* a, const uint16_t* b, int n, uint32_t mask,
                         uint32_t flash)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i m = _mm_set1_epi32(int(mask));
    const __m128i f = _mm_set1_epi32(int(flash));
    for (; i + 8 <= n; i += 8) {
        const __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const __m128i x = _mm_and_si128(pa, m), y = _mm_and_si128(pb, m);
        // Shared bits count in full and differing bits by half: for 3 and 5, 1 + (6 >> 1) = 4. No
        // step can overflow its 32-bit lane.
        __m128i r = _mm_add_epi32(_mm_and_si128(x, y), _mm_srli_epi32(_mm_xor_si128(x, y), 1));
        // Flash is a template argument so that the loop for ordinary frames carries no OR and no
        // test.
        if constexpr (Flash) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(even + i), _mm_or_si128(pa, f));
            r = _mm_or_si128(r, f);
        } else {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(even + i), pa);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(odd + i), r);
    }
#else
    (void)even, (void)odd, (void)a, (void)b, (void)n, (void)mask, (void)flash;
#endif
    // The number of pixels done, a multiple of 8, and 0 without SSE2. The caller must finish the
    // rest of both lines.
    return i;
}

#if KIV_VGA_AVX2
// The same sixteen pixels at a time. The first eight go alone when that brings the even line's stores to a 32-byte
// boundary, so that none of the wide stores splits a cache line (the odd line shares the alignment on screens
// whose pitch is a multiple of 32 bytes).
template <bool Flash>
__attribute__((target("avx2"))) int CopyAndAverageWide(uint16_t* even, uint16_t* odd, const uint16_t* a,
                                                       const uint16_t* b, int n, uint32_t mask, uint32_t flash)
{
    int i = 0;
    // Eight pixels are 16 bytes, so from an address 16 past a boundary they reach the next one.
    // Other offsets are left as they are; the stores accept them, merely at lower speed.
    if ((reinterpret_cast<uintptr_t>(even) & 31) == 16 && n >= 8) {
        i = CopyAndAverageBlocks<Flash>(even, odd, a, b, 8, mask, flash);
    }
    const __m256i m = _mm256_set1_epi32(int(mask));
    const __m256i f = _mm256_set1_epi32(int(flash));
    for (; i + 16 <= n; i += 16) {
        const __m256i pa = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
        const __m256i pb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
        const __m256i x = _mm256_and_si256(pa, m), y = _mm256_and_si256(pb, m);
        __m256i r = _mm256_add_epi32(_mm256_and_si256(x, y), _mm256_srli_epi32(_mm256_xor_si256(x, y), 1));
        if constexpr (Flash) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(even + i), _mm256_or_si256(pa, f));
            r = _mm256_or_si256(r, f);
        } else {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(even + i), pa);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(odd + i), r);
    }
    // Up to fifteen pixels remain; one more block of eight may fit, and the sum tells the caller
    // where both lines stop.
    return i + CopyAndAverageBlocks<Flash>(even + i, odd + i, a + i, b + i, n - i, mask, flash);
}
#endif

#if KIV_VGA_AVX2
// A frame line to one screen line (Twice false) or to both of its pair from one read: 32-byte stores from the
// even line's 32-byte boundary on.
// A line's pixels in vectors, the stores from the even line's first 32-byte boundary on, up to the last whole
// sixteen: the index reached.
template <bool Twice>
__attribute__((target("avx2"), always_inline)) inline int CopyRowVectors(uint16_t* even, uint16_t* odd,
                                                                         const uint16_t* src, int n, __m256i f)
{
    int i = 0;
    // The same alignment step as in CopyAndAverageWide, taken from the even line; the odd line
    // simply follows it.
    if ((reinterpret_cast<uintptr_t>(even) & 31) == 16 && n >= 8) {
        const __m128i v =
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src)), _mm256_castsi256_si128(f));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(even), v);
        if constexpr (Twice) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(odd), v);
        }
        i = 8;
    }
    for (; i + 16 <= n; i += 16) {
        const __m256i v = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i)), f);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(even + i), v);
        if constexpr (Twice) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(odd + i), v);
        }
    }
    return i;
}

template <bool Twice>
__attribute__((target("avx2"))) void CopyRowWide(uint16_t* even, uint16_t* odd, const uint16_t* src, int n,
                                                 uint32_t flash)
{
    int i = CopyRowVectors<Twice>(even, odd, src, n, _mm256_set1_epi32(int(flash)));
    // Finishes the last pixels, fewer than sixteen, one by one. With Twice false the odd pointer
    // is not touched and may be null.
    for (; i < n; ++i) {
        even[i] = uint16_t(src[i] | flash);
        if constexpr (Twice) {
            odd[i] = even[i];
        }
    }
}

// Modes 0 and 1 over a whole band of at least 32 pixels a line: the lines of CopyRowWide in one loop, the last
// vector of each line ending at its end (it writes some pixels again with the same values). step and srcStep go
// from one line (pair) to the next, either way; the odd line lies pitch bytes below the even one.
template <bool Twice>
__attribute__((target("avx2"))) void CopyLinesWide(uint8_t* even, ptrdiff_t pitch, ptrdiff_t step, const uint16_t* src,
                                                   ptrdiff_t srcStep, int n, int lines, uint32_t flash)
{
    // The flash is OR-ed in even when it is zero, which changes nothing and spares a second
    // version of the loop.
    const __m256i f = _mm256_set1_epi32(int(flash));
    for (int y = 0; y < lines; ++y, even += step, src += srcStep) {
        auto* e = reinterpret_cast<uint16_t*>(even);
        auto* o = reinterpret_cast<uint16_t*>(even + pitch);
        int i = CopyRowVectors<Twice>(e, o, src, n, f);
        if (i < n) {
            // With n = 100 and an aligned start the vectors reach 96, so the last one starts at 84
            // and covers 84 to 99. The overlap is harmless because source and flash are unchanged.
            // A line shorter than 16 pixels would make this index negative.
            i = n - 16;
            const __m256i v = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i)), f);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(e + i), v);
            if constexpr (Twice) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + i), v);
            }
        }
    }
}
#endif

void CopyAndAverageRow(uint16_t* even, uint16_t* odd, const uint16_t* a, const uint16_t* b, int n, uint32_t mask,
                       uint32_t flash, int column)
{
    int i = 0;
    // The vector kernels put the mask's lower half on the first pixel of a pair, which is right
    // only for an even start column. An odd start leaves i at 0 and the whole row to the
    // scalar-capable kernels below.
    if (!(column & 1)) {
#if KIV_VGA_AVX2
        if (VGA_WideStores && n >= 32) {
            i = flash ? CopyAndAverageWide<true>(even, odd, a, b, n, mask, flash)
                      : CopyAndAverageWide<false>(even, odd, a, b, n, mask, flash);
        } else
#endif
        {
            i = flash ? CopyAndAverageBlocks<true>(even, odd, a, b, n, mask, flash)
                      : CopyAndAverageBlocks<false>(even, odd, a, b, n, mask, flash);
        }
    }
    if (i < n) {
        CopyRow(even + i, a + i, n - i, flash);
        // The column moves on with i, so the remaining pixels keep the mask half of their true
        // screen column.
        AverageRowMasked(odd + i, a + i, b + i, n - i, mask, flash, column + i);
    }
}

// The full-area line copy's 5-5-5 average: every component exact.
void AverageRowExact555(uint16_t* dst, const uint16_t* a, const uint16_t* b, int n)
{
    for (int i = 0; i < n; ++i) {
        const uint32_t x = a[i], y = b[i];
        // Green is added apart from red and blue, so the empty bits between components catch the
        // carries. The masks then drop each sum's lowest bit before the shift. Red 31 with red 31
        // gives 31 here, while the masked average would give 30.
        dst[i] = uint16_t(((((x & 0x03E0) + (y & 0x03E0)) & 0x07C0) | (((x & 0x7C1F) + (y & 0x7C1F)) & 0xF83E)) >> 1);
    }
}

uint32_t AverageMaskOf(PTYPE type)
{
    // The cleared bits are the lowest ones of the components, which the shift would otherwise push
    // into the neighbour below. Bit 0 of the lower pixel may stay, since nothing lies beneath it:
    // hence 0xF7DE above 0xF7DF.
    return type == PTYPE_RGB565 ? 0xF7DEF7DFu : 0x7BDE7BDFu;
}

// ---- Conversion of 16-bit rows to the screen's layout ----

enum class Sink : uint8_t { None, Same16, Other16, Pal8, Rgb24, Rgb32 };

// What a row writer needs to know about the locked front buffer and the source. It holds a raw
// pointer, so it must not outlive the lock it was built under.
struct Target
{
    Sink sink = Sink::None;
    uint8_t* pixels = nullptr;
    int32_t pitch = 0;
    int32_t width = 0;
    int32_t height = 0;
    int bytes = 0;
    PTYPE type = 0;
    PTYPE sourceType = 0;
};

// 8-bit levels of a 16-bit pixel (components at the top of each byte).
void Levels(uint32_t p, PTYPE type, uint32_t& r, uint32_t& g, uint32_t& b)
{
    // The low bits are left at zero, not filled up: a white RGB565 pixel, 0xFFFF, becomes 248,
    // 252, 248. Types not listed are read as RGB555.
    switch (type) {
    case PTYPE_RGB565:
        r = (p >> 8) & 0xF8;
        g = (p >> 3) & 0xFC;
        b = (p << 3) & 0xF8;
        break;
    case PTYPE_BGR555:
        b = (p >> 7) & 0xF8;
        g = (p >> 2) & 0xF8;
        r = (p << 3) & 0xF8;
        break;
    case PTYPE_BGR565:
        b = (p >> 8) & 0xF8;
        g = (p >> 3) & 0xFC;
        r = (p << 3) & 0xF8;
        break;
    default:
        r = (p >> 7) & 0xF8;
        g = (p >> 2) & 0xF8;
        b = (p << 3) & 0xF8;
        break;
    }
}

Sink SinkFor(PTYPE front, PTYPE source)
{
    switch (front) {
    case PTYPE_PAL8:
        return Sink::Pal8;
    case PTYPE_RGB555:
    case PTYPE_RGB565:
    case PTYPE_BGR555:
    case PTYPE_BGR565:
        // Equal layouts allow rows to be copied without looking at components, and the wide
        // kernels and the in-place average depend on that.
        return front == source ? Sink::Same16 : Sink::Other16;
    case PTYPE_RGB24:
        return Sink::Rgb24;
    case PTYPE_RGB32:
        return Sink::Rgb32;
    default:
        // Any other screen never receives 16-bit rows.
        return Sink::None;
    }
}

// Writes n pixels of a 16-bit row at dst in the target's layout; flash is OR-ed into each 16-bit pixel first.
void PutRow(const Target& t, uint8_t* dst, const uint16_t* src, int n, uint32_t flash)
{
    switch (t.sink) {
    case Sink::Same16:
        CopyRow(reinterpret_cast<uint16_t*>(dst), src, n, flash);
        break;
    case Sink::Other16: {
        // DDPackRGB takes the layout from a bitmap record, so an otherwise empty one is filled
        // with just the target's type.
        BMP_t probe{};
        probe.ptype = t.type;
        for (int i = 0; i < n; ++i) {
            uint32_t r, g, b;
            Levels(uint32_t(src[i] | (flash & 0xFFFF)), t.sourceType, r, g, b);
            const uint16_t v = uint16_t(DDPackRGB(&probe, int(r), int(g), int(b)));
            std::memcpy(dst + 2 * i, &v, 2);
        }
        break;
    }
    case Sink::Pal8:
        for (int i = 0; i < n; ++i) {
            // The cut to 16 bits keeps the index inside the map, because the flash word also has
            // bits in its upper half.
            dst[i] = VGA_PaletteMap[uint16_t(src[i] | flash)];
        }
        break;
    case Sink::Rgb24:
        for (int i = 0; i < n; ++i) {
            uint32_t r, g, b;
            Levels(uint32_t(src[i] | (flash & 0xFFFF)), t.sourceType, r, g, b);
            // The bytes go out blue first, the same order in memory as the 32-bit case below gives
            // on a little-endian machine.
            dst[3 * i] = uint8_t(b);
            dst[3 * i + 1] = uint8_t(g);
            dst[3 * i + 2] = uint8_t(r);
        }
        break;
    case Sink::Rgb32:
        for (int i = 0; i < n; ++i) {
            uint32_t r, g, b;
            Levels(uint32_t(src[i] | (flash & 0xFFFF)), t.sourceType, r, g, b);
            const uint32_t v = (r << 16) | (g << 8) | b;
            std::memcpy(dst + 4 * i, &v, 4);
        }
        break;
    case Sink::None:
        break;
    }
}

// A screen line pair for frame line f (or one line when lines are not doubled).
uint8_t* LineAt(const Target& t, int line, int column)
{
    // The product is formed in pointer width, so a large line number times the pitch does not
    // overflow an int.
    return t.pixels + ptrdiff_t(line) * t.pitch + ptrdiff_t(column) * t.bytes;
}

// Even line from src; odd line by the mode (next null: no line below, written twice).
void PutLinePair(const Target& t, uint8_t* even, uint8_t* odd, const uint16_t* src, const uint16_t* next, int n,
                 int mode, uint32_t flash, int column, bool exact555)
{
    // The averaging fast path handles both lines in one pass. With exact555 set, 5-5-5 sources are
    // kept out of it, because the pair mask would lose their lowest bits.
    if (mode == 2 && next && odd && t.sink == Sink::Same16 && !(exact555 && t.sourceType != PTYPE_RGB565)) {
        CopyAndAverageRow(reinterpret_cast<uint16_t*>(even), reinterpret_cast<uint16_t*>(odd), src, next, n,
                          AverageMaskOf(t.sourceType), flash, column);
        return;
    }
#if KIV_VGA_AVX2
    // Wide stores for equal layouts. An average that the first test turned away matches neither
    // inner case and falls through to the general code.
    if (t.sink == Sink::Same16 && VGA_WideStores && n >= 32) {
        if (mode == 1 || !odd) {
            CopyRowWide<false>(reinterpret_cast<uint16_t*>(even), nullptr, src, n, flash);
            return;
        }
        if (mode != 2 || !next) {
            CopyRowWide<true>(reinterpret_cast<uint16_t*>(even), reinterpret_cast<uint16_t*>(odd), src, n, flash);
            return;
        }
    }
#endif
    // The general path writes the even line first, then settles the odd one: nothing in mode 1,
    // the same row again when there is no line to average with, otherwise an average.
    PutRow(t, even, src, n, flash);
    if (mode == 1 || !odd) {
        return;
    }
    if (mode != 2 || !next) {
        PutRow(t, odd, src, n, flash);
        return;
    }
    if (exact555 && t.sourceType != PTYPE_RGB565) {
        // gRowA is used as scratch here, so neither src nor next may point into it.
        AverageRowExact555(gRowA, src, next, n);
        PutRow(t, odd, gRowA, n, flash);
        return;
    }
    const uint32_t mask = AverageMaskOf(t.sourceType);
    if (t.sink == Sink::Same16) {
        AverageRowMasked(reinterpret_cast<uint16_t*>(odd), src, next, n, mask, flash, column);
        return;
    }
    // Averaged without the flash, because PutRow adds it afterwards, before it converts the
    // pixels.
    AverageRowMasked(gRowA, src, next, n, mask, 0, column);
    PutRow(t, odd, gRowA, n, flash);
}

// Locks the front buffer as a copy target for the given source; sink None when it cannot take one.
bool FrontTarget(Target& t, void* pixels, PTYPE sourceType)
{
    t = Target{};
    t.pixels = static_cast<uint8_t*>(pixels);
    t.pitch = VGA_Front.pitch;
    t.width = VGA_Front.width;
    t.height = VGA_Front.height;
    t.type = VGA_Front.ptype;
    t.sourceType = sourceType;
    t.sink = SinkFor(VGA_Front.ptype, sourceType);
    // Screens of fewer than 8 bits would give 0 bytes; the lower limit keeps the field usable,
    // although such screens get no sink.
    t.bytes = std::max(1, VGA_Front.bitsPerPixel / 8);
    // An 8-bit screen needs a map for this source layout; without one the target is refused rather
    // than drawn with wrong colours.
    if (t.sink == Sink::Pal8 && !VGA_PreparePaletteMap(sourceType)) {
        t.sink = Sink::None;
    }
    return t.sink != Sink::None && t.pixels;
}

// The band copy: source rectangle src (video memory), frame rectangle dst of the same size, with the shake
// offsets, clipped to the screen and the source.
void CopyFrameImpl(const VGA_Source* source, const uint16_t* srcPixels, const RECT& frame, int offsetX, int offsetY,
                   int mode, bool doubled)
{
    Target t;
    if (!FrontTarget(t, VGA_Front.pixels, source->ptype)) {
        return;
    }
    // Clipping is done in frame lines, so a doubled 480-line screen counts as 240.
    const int frameLines = doubled ? t.height / 2 : t.height;
    int destCol = frame.left + VGA_ShakeX, destLine = frame.top + VGA_ShakeY;
    const int destRight = std::min<int>(frame.right + VGA_ShakeX, t.width);
    const int destBottom = std::min<int>(frame.bottom + VGA_ShakeY, frameLines);
    int srcCol = frame.left + offsetX, srcLine = frame.top + offsetY;
    // A frame pushed out to the left loses those columns from the source as well: with left 0 and
    // a shake of -4, the copy starts 4 source columns later at screen column 0. The top edge works
    // the same way.
    if (destCol < 0) {
        srcCol -= destCol;
        destCol = 0;
    }
    if (destLine < 0) {
        srcLine -= destLine;
        destLine = 0;
    }
    // A source position before the start of the memory is not clipped; the whole copy is dropped.
    if (destLine >= frameLines || destBottom <= 0 || srcCol < 0 || srcLine < 0) {
        return;
    }
    // The smallest of what the screen, the source and gRowA can hold, so the row writers need no
    // bounds checks of their own.
    const int n = std::min({destRight - destCol, source->width - srcCol, kRowCapacity});
    const int lines = std::min(destBottom - destLine, source->height - srcLine);
    if (n <= 0 || lines <= 0) {
        return;
    }
    // The pitch is in bytes and the rows are counted in 16-bit pixels.
    const int srcStride = source->pitch / 2;
    // In mode 2 the bottom line of the screen is written twice, so the source line below the
    // visible frame is not mixed in.
    const bool lastDoubled = mode == 2 && frame.bottom >= frameLines;
    const uint32_t flash = VGA_FlashWord;
#if KIV_VGA_AVX2
    if (doubled && mode != 2 && t.sink == Sink::Same16 && VGA_WideStores && n >= 32) {
        // Every line of modes 0 and 1 is copied alike: the band in one call.
        const uint16_t* row = srcPixels + ptrdiff_t(srcLine) * srcStride + srcCol;
        uint8_t* even = LineAt(t, 2 * destLine, destCol);
        // The step skips a screen line pair, while the source moves on by one line.
        const ptrdiff_t step = 2 * ptrdiff_t(t.pitch), srcStep = srcStride;
        if (mode == 1) {
            CopyLinesWide<false>(even, t.pitch, step, row, srcStep, n, lines, flash);
        } else {
            CopyLinesWide<true>(even, t.pitch, step, row, srcStep, n, lines, flash);
        }
        return;
    }
#endif
    for (int i = 0; i < lines; ++i) {
        const int s = srcLine + i, d = destLine + i;
        const uint16_t* row = srcPixels + ptrdiff_t(s) * srcStride + srcCol;
        if (!doubled) {
            PutRow(t, LineAt(t, d, destCol), row, n, flash);
            continue;
        }
        const bool last = lastDoubled && i == lines - 1;
        // A null next tells PutLinePair to repeat the line. It also keeps the average from reading
        // past the source's last line.
        const uint16_t* next = (!last && s + 1 < source->height) ? row + srcStride : nullptr;
        PutLinePair(t, LineAt(t, 2 * d, destCol), LineAt(t, 2 * d + 1, destCol), row, next, n, mode, flash, destCol,
                    false);
    }
}

// A band copy from the locked source into the locked front buffer; mode 0 without doubling is the plain copy.
void CopyFrameAt(const VGA_Source* source, const RECT& frame, int offsetX, int offsetY, int mode)
{
    // Null front pixels end the copy quietly, so callers lock the front buffer beforehand.
    if (!source || !VGA_Front.pixels) {
        return;
    }
    const uint16_t* pixels =
        source == &_psxemu_videomem ? _psxemu_videomem.pixels : (source->pixels ? source->pixels : source->memory);
    if (pixels) {
        CopyFrameImpl(source, pixels, frame, offsetX, offsetY, mode, VGA_DoubleLines != 0);
    }
}

void FillBlack(int left, int top, int right, int bottom)
{
    const RECT r{left, top, right, bottom};
    VGA_FillScreenRect(&r, 0);
}

} // namespace

// ---- Display set-up ----

PTYPE VGA_PixelTypeOf(const DDPIXELFORMAT& pf)
{
    const uint32_t bits = pf.dwRGBBitCount;
    if (bits == 1 || bits == 2 || bits == 4 || bits == 8) {
        return PTYPE(bits);
    }
    if (bits == 16) {
        // At 16 bits the count alone does not tell the layout, so all three masks must match one
        // of four known sets; any other combination gives 0.
        const uint32_t r = pf.dwRBitMask, g = pf.dwGBitMask, b = pf.dwBBitMask;
        if (r == 0xF800 && g == 0x07E0 && b == 0x001F) {
            return PTYPE_RGB565;
        }
        if (r == 0x7C00 && g == 0x03E0 && b == 0x001F) {
            return PTYPE_RGB555;
        }
        if (r == 0x001F && g == 0x07E0 && b == 0xF800) {
            return PTYPE_BGR565;
        }
        if (r == 0x001F && g == 0x03E0 && b == 0x7C00) {
            return PTYPE_BGR555;
        }
        return 0;
    }
    if (bits == 24 || bits == 32) {
        return PTYPE(bits);
    }
    return 0;
}

int VGA_FullScreenSet(uint8_t on)
{
    const uint8_t want = on ? 1 : 0;
    // Without a display only the wish is stored, and the next VGA_DisplaySet reads it. Asking for
    // the state already in force also ends here.
    if (!gVga.displaySet || want == gVga.fullScreen) {
        gVga.fullScreen = want;
        return 0;
    }
    gVga.fullScreen = want;
    if (want) {
        ShowCursor(FALSE);
    } else {
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    }
    // The stored settings are reused, so a switch keeps the size, depth and buffer count.
    const int w = gVga.width, h = gVga.height, bits = gVga.bits, buffers = gVga.buffers;
    if (VGA_DisplaySet(w, h, bits, buffers, nullptr) == 0) {
        return 0;
    }
    // The old state is put back and its mode set again, yet the result is -1 even if that works.
    // Both calls pass no outside surface, so the display ends up on surfaces of its own.
    gVga.fullScreen = uint8_t(!want);
    VGA_DisplaySet(w, h, bits, buffers, nullptr);
    Push(__LINE__, "VGA_FullScreenSet(): Cannot switch screen mode !!");
    return -1;
}

int VGA_DisplaySet(int width, int height, int bitsPerPixel, int buffers, LPDIRECTDRAWSURFACE outside)
{
    HWND window = SYS_GetOutputDevice();
    // Once per window: a window made anew (the shell started again in one process) has its own procedure.
    if (!gVga.procSaved || gVga.procWindow != window) {
        // Hooking the same window twice would store VGA_WindowProc as its own predecessor and make
        // it call itself without end; the test above prevents that.
        const LONG_PTR previous = GetWindowLongA(window, GWL_WNDPROC);
        if (!previous) {
            SYS_ErrorBox(kSource, __LINE__, "VGA_DisplaySet: GetWindowLong failed.\nExiting");
            kiv_exit(0);
        }
        if (!SetWindowLongA(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&VGA_WindowProc))) {
            SYS_ErrorBox(kSource, __LINE__, "VGA_DisplaySet: SetWindowLong failed.\nExiting");
            kiv_exit(0);
        }
        gVga.previousProc = reinterpret_cast<WNDPROC>(previous);
        gVga.procSaved = true;
        gVga.procWindow = window;
    }
    // Clears the records and displaySet first, so a failure further down leaves no stale screen
    // for the copies to use.
    VGA_Release();
    if (!DDInit(window, gVga.fullScreen != 0, SYS_SystemMemorySurfaces() != 0)) {
        Push(__LINE__, "VGA_DisplaySet(): DDInit failed");
        return -1;
    }
    if (outside) {
        // An outside surface serves as front and back alike, so the buffer count is forced to one.
        gDD.primary = outside;
        gDD.back = outside;
        gVga.ownSurfaces = 0;
        buffers = 1;
    } else {
        gVga.ownSurfaces = 1;
    }
    // Stored before the mode is enabled, because VGA_FullScreenSet reads these values for its next
    // switch.
    gVga.buffers = uint8_t(buffers);
    gVga.bits = uint8_t(bitsPerPixel);
    gVga.height = int16_t(height);
    gVga.width = int16_t(width);
    if (!DDEnable(window, width, height, bitsPerPixel, buffers, false)) {
        return -1;
    }
    // MoveWindow sets the outer size, borders included; SYS_FitClientArea then enlarges it until
    // the client area holds the whole picture.
    if (!gVga.fullScreen && window) {
        MoveWindow(window, 0, 0, width, height, TRUE);
        SYS_FitClientArea(width, height);
    }
    if (gVga.ownSurfaces && !DDCreateSurfaces(buffers)) {
        return -1;
    }
    DDSURFACEDESC desc{};
    // DirectDraw rejects a description whose size field is not filled in.
    desc.dwSize = sizeof desc;
    if (!gDD.primary || gDD.primary->GetSurfaceDesc(&desc) != DD_OK) {
        // Reported as a failure: the records stay clear, so nothing is drawn into a screen that is not there.
        Push(__LINE__, "VGA_DisplaySet: problem calling IDirectDrawSurface_GetSurfaceDesc");
        return -1;
    }
    // The records take the size and pitch the surface reports, which may differ from what was
    // asked for.
    VGA_Front = BMP_t{};
    VGA_Front.surface = gDD.primary;
    VGA_Front.width = int32_t(desc.dwWidth);
    VGA_Front.height = int32_t(desc.dwHeight);
    VGA_Front.pitch = desc.lPitch;
    VGA_Front.bitsPerPixel = uint8_t(desc.ddpfPixelFormat.dwRGBBitCount);
    VGA_Front.flags = 2;
    VGA_Back = VGA_Front;
    VGA_Back.surface = gDD.back;
    VGA_Front.ptype = VGA_PixelTypeOf(desc.ddpfPixelFormat);
    gVga.displaySet = 1;
    return 0;
}

void VGA_Release()
{
    // A lock still held is ended while its record and surface exist; after the clearing below it
    // could no longer be undone.
    BuffUnlock();
    if (gDD.primary || gDD.dd) {
        // Surfaces from outside belong to whoever passed them in, so the pointers are dropped
        // before DDRelease can reach them.
        if (!gVga.ownSurfaces) {
            gDD.primary = nullptr;
            gDD.back = nullptr;
        }
        DDRelease(true);
    }
    gVga.displaySet = 0;
    VGA_Front = BMP_t{};
    VGA_Back = BMP_t{};
}

uint8_t VGA_IsFullScreen()
{
    return gVga.fullScreen;
}

PTYPE VGA_GetPixelType()
{
    return VGA_Front.ptype;
}

BMP_t* VGA_GetScreen()
{
    return &VGA_Front;
}

int32_t VGA_GetPitch()
{
    return VGA_Front.pitch;
}

void VGA_Flip()
{
    DDFlip();
}

int VGA_GetFlipIndex()
{
    return DDGetFlipIndex();
}

// ---- Palette ----

LRESULT CALLBACK VGA_WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_QUERYNEWPALETTE || message == WM_PALETTECHANGED) {
        // The rebuild flag below is set with or without the lock, because the system palette may
        // have changed either way.
        if (!gVga.paletteLock) {
            VGA_ApplyPalette();
        }
        gVga.paletteRebuild = 1;
        return 1;
    }
    if (!gVga.previousProc) {
        return DefWindowProcA(window, message, wParam, lParam);
    }
    // CallWindowProcA is required here: the value GetWindowLongA returns may be a handle and not a
    // plain function address.
    return CallWindowProcA(gVga.previousProc, window, message, wParam, lParam);
}

void VGA_ApplyPalette()
{
    if (!gVga.displaySet || VGA_Front.bitsPerPixel != 8 || !gDD.primary || !gDD.palette) {
        return;
    }
    HRESULT hr = gDD.primary->SetPalette(gDD.palette);
    // A lost surface is restored and the palette set once more; a second failure is reported, not
    // retried.
    if (hr == DDERR_SURFACELOST) {
        gDD.primary->Restore();
        hr = gDD.primary->SetPalette(gDD.palette);
    }
    if (hr != DD_OK) {
        PsxSeam_ErrorPush(kSource, __LINE__, hr, DDErrorText(hr));
    }
}

void VGA_PaletteLock(uint8_t flag)
{
    gVga.paletteLock = flag;
}

int VGA_NearestPaletteIndex(int red, int green, int blue, const PALETTEENTRY* entries, int count)
{
    if (!entries || count <= 0) {
        return 0;
    }
    int best = 0;
    int32_t bestDistance = INT32_MAX;
    for (int i = 0; i < count; ++i) {
        const int32_t dr = red - entries[i].peRed, dg = green - entries[i].peGreen, db = blue - entries[i].peBlue;
        const int32_t d = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the lowest index among equally near entries. Levels from 0
        // to 255 give at most 3 * 255 * 255 = 195075, far below the starting value.
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
            if (d == 0) {
                break;
            }
        }
    }
    return best;
}

bool VGA_PreparePaletteMap(PTYPE sourceType)
{
    // The map is reused until the source layout changes or a palette message asks for a rebuild,
    // so calling this for each copy costs little.
    if (sourceType == gVga.mapType && !gVga.paletteRebuild) {
        return true;
    }
    gVga.paletteRebuild = 0;
    HDC dc = GetDC(gDD.window);
    if (dc) {
        PALETTEENTRY entries[256] = {};
        GetSystemPaletteEntries(dc, 0, 256, entries);
        ReleaseDC(gDD.window, dc);
        int previous = -1;
        uint8_t index = 0;
        for (uint32_t v = 0; v < 65536; ++v) {
            uint32_t r, g, b;
            switch (sourceType) {
            case PTYPE_RGB565:
                r = (v >> 13) & 7, g = (v >> 8) & 7, b = (v >> 3) & 3;
                break;
            case PTYPE_BGR555:
                r = (v >> 2) & 7, g = (v >> 7) & 7, b = (v >> 13) & 3;
                break;
            case PTYPE_BGR565:
                r = (v >> 2) & 7, g = (v >> 8) & 7, b = (v >> 14) & 3;
                break;
            default:
                r = (v >> 12) & 7, g = (v >> 7) & 7, b = (v >> 3) & 3;
                break;
            }
            const int triple = int((r << 5) | (g << 2) | b);
            // Neighbouring pixel values often reduce to the same colour; in RGB565 the lowest
            // three bits have no effect. The palette is searched again only when the reduced
            // colour changes, not for all 65536 values.
            if (triple != previous) {
                // Colours are matched with three bits of red and green and two of blue: 0xFFFF
                // becomes 7, 7, 3 and is looked up as 224, 224, 192.
                index = uint8_t(VGA_NearestPaletteIndex(int(r * 32), int(g * 32), int(b * 64), entries, 256));
                previous = triple;
            }
            VGA_PaletteMap[v] = index;
        }
        // Pixel value 255 is fixed to index 255, whatever the search found.
        VGA_PaletteMap[255] = 255;
        gVga.mapType = sourceType;
    }
    // Also true when no device context was available but an earlier map fits this layout.
    return gVga.mapType == sourceType;
}

// ---- Buffer locks ----

void* BuffLockPtr(int buffer)
{
    // A repeated request returns the pointer already held, whichever buffer is named. Locks are
    // not counted, so a single BuffUnlock ends them all.
    if (gVga.lockKind == 1) {
        return gVga.lockedPixels;
    }
    if (gVga.lockKind == 2) {
        return nullptr;
    }
    if (buffer != kVgaFrontBuffer && buffer != kVgaBackBuffer) {
        Push(__LINE__, "BuffLockPtr wrong PTYPE");
        return nullptr;
    }
    if (buffer == kVgaFrontBuffer && !gVga.fullScreen && gDD.window) {
        POINT origin{0, 0};
        ClientToScreen(gDD.window, &origin);
        // In a window, a client area starting left of or above the desktop, such as at (-5, 30),
        // gets no lock, and VGA_PresentDirty then skips its copies.
        if (origin.x < 0 || origin.y < 0) {
            return nullptr;
        }
    }
    void* pixels = BMP_LockPtr(BufferRecord(buffer));
    if (!pixels) {
        return nullptr;
    }
    // Recorded only after success, so a failed lock needs no unlock.
    gVga.lockKind = 1;
    gVga.lockedPixels = pixels;
    gVga.lockedBuffer = buffer;
    return pixels;
}

int BuffLockDC(int buffer, HDC* dc)
{
    // Unlike BuffLockPtr, this refuses while a lock of either kind is held.
    if (gVga.lockKind != 0) {
        return -1;
    }
    if (buffer != kVgaFrontBuffer && buffer != kVgaBackBuffer) {
        Push(__LINE__, "BuffLockDC wrong PTYPE");
        return -1;
    }
    HDC got = BMP_GetDC(BufferRecord(buffer));
    if (!got) {
        return -1;
    }
    gVga.lockKind = 2;
    gVga.lockedDC = got;
    gVga.lockedBuffer = buffer;
    if (dc) {
        *dc = got;
    }
    return 0;
}

int BuffUnlock()
{
    // Without a lock this does nothing, so VGA_Release can call it in any state.
    if (gVga.lockKind == 0) {
        return 0;
    }
    // The buffer number was saved at lock time, because the unlock has to go to the same record.
    BMP_t* record = BufferRecord(gVga.lockedBuffer);
    if (gVga.lockKind == 1) {
        BMP_Unlock(record);
    } else {
        BMP_ReleaseDC(record, gVga.lockedDC);
    }
    gVga.lockKind = 0;
    gVga.lockedPixels = nullptr;
    gVga.lockedDC = nullptr;
    return 0;
}

// ---- Full-area presentation ----

int VGA_CopyToFront(const VGA_Source* source, const RECT* rect, int mode)
{
    // The result is 0 on every path, so callers cannot tell from it whether anything was drawn.
    if (VGA_Front.width == 0 || !source || !VGA_Front.surface) {
        return 0;
    }
    RECT r = rect ? *rect : RECT{0, 0, source->width, source->height};
    r.left = std::clamp<LONG>(r.left, 0, source->width);
    r.top = std::clamp<LONG>(r.top, 0, source->height);
    // The lower limit is the clamped left edge, so a reversed rectangle becomes empty instead of
    // negative.
    r.right = std::clamp<LONG>(r.right, r.left, source->width);
    r.bottom = std::clamp<LONG>(r.bottom, r.top, source->height);
    const int rw = r.right - r.left, rh = r.bottom - r.top;
    if (rw <= 0 || rh <= 0) {
        return 0;
    }
    // The map is prepared before the front buffer is locked; FrontTarget asks for it again and
    // normally finds it ready.
    if (SinkFor(VGA_Front.ptype, source->ptype) == Sink::Pal8 && !VGA_PreparePaletteMap(source->ptype)) {
        return 0;
    }
    void* front = BMP_LockPtr(&VGA_Front);
    if (!front) {
        Push(__LINE__, "VGA_CopyToFront: BMP_LockPtr 2 FAILED!");
        return 0;
    }
    const uint16_t* src = LockSource(source);
    if (!src) {
        // The front lock is already held here and must be given back before leaving.
        BMP_Unlock(&VGA_Front);
        Push(__LINE__, "VGA_CopyToFront: BMP_LockPtr 1 FAILED!");
        return 0;
    }
    Target t;
    if (FrontTarget(t, front, source->ptype)) {
        const int stride = source->pitch / 2;
        // Exactly twice the size both ways, such as 320x240 onto 640x480. The doubled row must
        // also fit gRowA.
        if (t.width == 2 * rw && t.height == 2 * rh && 2 * rw <= kRowCapacity) {
            // Every pixel twice side by side, every line twice unless the mode writes even lines only.
            for (int y = 0; y < rh; ++y) {
                const uint16_t* row = src + ptrdiff_t(r.top + y) * stride + r.left;
                for (int x = 0; x < rw; ++x) {
                    gRowA[2 * x] = gRowA[2 * x + 1] = row[x];
                }
                uint8_t* even = LineAt(t, 2 * y, 0);
                PutRow(t, even, gRowA, 2 * rw, 0);
                if (mode != 1) {
                    PutRow(t, even + t.pitch, gRowA, 2 * rw, 0);
                }
            }
        } else if (t.width == rw && t.height == 2 * rh) {
            // Line mode over the rectangle widened to multiples of 4 pixels.
            const int left = int(r.left) & ~3;
            // Columns 5 to 10 widen to 4 to 12, then are cut to the source, the screen and the row
            // buffer.
            const int right = std::min({(int(r.right) + 3) & ~3, source->width, t.width, left + kRowCapacity});
            const int n = right - left;
            for (int y = int(r.top); y < int(r.bottom) && n > 0; ++y) {
                if (2 * y + 1 >= t.height) {
                    break;
                }
                const uint16_t* row = src + ptrdiff_t(y) * stride + left;
                // The bottom line of the screen is repeated, not averaged, as in CopyFrameImpl.
                const bool last = y == r.bottom - 1 && r.bottom >= t.height / 2;
                const uint16_t* next = (!last && y + 1 < source->height) ? row + stride : nullptr;
                PutLinePair(t, LineAt(t, 2 * y, left), LineAt(t, 2 * y + 1, left), row, next, n, mode, 0, left, true);
            }
        } else if (t.width <= kRowCapacity) {
            // Any other proportion: stretched over the whole screen, nearest pixel.
            for (int y = 0; y < t.height; ++y) {
                const int sy = int(r.top) + int(int64_t(y) * rh / t.height);
                const uint16_t* row = src + ptrdiff_t(sy) * stride + r.left;
                for (int x = 0; x < t.width; ++x) {
                    gRowA[x] = row[int64_t(x) * rw / t.width];
                }
                PutRow(t, LineAt(t, y, 0), gRowA, t.width, 0);
            }
        }
    }
    UnlockSource(source);
    BMP_Unlock(&VGA_Front);
    return 0;
}

int VGA_CopyToFrontRect(const VGA_Source* source, const RECT* rect)
{
    return VGA_CopyToFront(source, rect, 0);
}

int VGA_CopyToFrontMode(const VGA_Source* source, const RECT* rect, int mode)
{
    return VGA_CopyToFront(source, rect, mode);
}

int VGA_CopyToFrontXYWH(const VGA_Source* source, int x, int y, int width, int height)
{
    const RECT r{x, y, x + width, y + height};
    return VGA_CopyToFront(source, &r, 0);
}

// ---- Dirty presentation ----

void VGA_MarkDirty(int x, int y, int width, int height)
{
    // Rectangles partly outside the frame only mark the bands and columns inside it (shifts floor negatives).
    const int first = std::max(0, y >> 3);
    // The end is rounded up: y 10 with height 10 marks bands 1 and 2, since (20 + 7) >> 3 is 3.
    const int end = std::min(kVgaBandCount, (y + height + 7) >> 3);
    const int left = std::max(0, x & ~31);
    // Columns widen to multiples of 32, so x 40 with width 30 marks 32 to 96.
    const int right = std::min(kVgaFrameWidth, (x + width + 31) & ~31);
    if (left >= right) {
        return;
    }
    // Subtracting the powers sets the bits between them: 32 to 96 gives 8 - 2 = 6, bits 1 and 2.
    // The 64-bit type keeps a shift by 32 defined.
    const uint32_t columns = uint32_t((uint64_t(1) << (right / 32)) - (uint64_t(1) << (left / 32)));
    for (int b = first; b < end; ++b) {
        VGA_DirtyColumns[b] |= columns;
        VGA_Band& band = VGA_DirtyBands[b];
        if (band.left < 0) {
            band.left = left;
            band.right = right;
        } else {
            band.left = std::min(band.left, left);
            band.right = std::max(band.right, right);
        }
    }
}

void VGA_ClearDirty()
{
    // Bytes of 0xFF make both fields -1, the mark of an unchanged band. VGA_PresentDirty does not
    // clear the marks itself.
    std::memset(VGA_DirtyBands, 0xFF, sizeof VGA_DirtyBands);
    std::memset(VGA_DirtyColumns, 0, sizeof VGA_DirtyColumns);
}

void VGA_PresentDirty(const VGA_Source* source, int x, int y, int width, int height)
{
    (void)height;
    // The 8-bit flash levels are reduced to five bits and placed by the emulation's component
    // shifts, so the word matches the source pixels.
    const uint32_t r = (VGA_FlashRGB[0] / 8) & 31, g = (VGA_FlashRGB[1] / 8) & 31, b = (VGA_FlashRGB[2] / 8) & 31;
    const uint32_t pixel =
        (r << PSXEMU_ComponentShifts[0]) | (g << PSXEMU_ComponentShifts[1]) | (b << PSXEMU_ComponentShifts[2]);
    VGA_FlashWord = (pixel & 0xFFFF) | (pixel << 16);
    // The flash is used up here; it must be set again to last beyond this frame.
    VGA_FlashRGB[0] = VGA_FlashRGB[1] = VGA_FlashRGB[2] = 0;

    if (gVga.fullRedraw) {
        VGA_MarkDirty(0, 0, kVgaFrameWidth, kVgaFrameHeight);
        gVga.fullRedraw = 0;
    }
    if (VGA_FlashWord != 0 || VGA_ShakeX != 0 || VGA_ShakeY != 0) {
        // The frame after the effect is copied whole as well, so nothing of it stays on the screen.
        VGA_MarkDirty(0, 0, kVgaFrameWidth, kVgaFrameHeight);
        // Requests the whole copy for the next frame, which reads the flag above before anything
        // is drawn.
        gVga.fullRedraw = 1;
    }

    if (source && BuffLockPtr(kVgaFrontBuffer)) {
        if (LockSource(source)) {
            // Bands of the same columns go together; each run of marked columns is one copy.
            for (int band = 0; band < kVgaBandCount; ++band) {
                const VGA_Band here = VGA_DirtyBands[band];
                const uint32_t columns = VGA_DirtyColumns[band];
                if (here.left < 0 || here.left >= here.right || columns == 0) {
                    continue;
                }
                int last = band;
                // Only the column bits are compared, so neighbouring bands with equal bits become
                // one taller rectangle.
                while (last + 1 < kVgaBandCount && VGA_DirtyColumns[last + 1] == columns) {
                    ++last;
                }
                for (uint32_t rest = columns; rest != 0;) {
                    const int first = std::countr_zero(rest);
                    // For columns 0x1B the first run is bits 0 and 1, giving 0 to 64; the second
                    // is bits 3 and 4, giving 96 to 160.
                    const int end = first + std::countr_one(rest >> first);
                    // Clears the run just handled. A run ending at bit 32 is treated apart,
                    // because shifting a 32-bit value by 32 is undefined.
                    rest &= end < 32 ? ~uint32_t(0) << end : 0;
                    // A run ending within the last 31 columns is taken to the full width, so a
                    // width that is no multiple of 32 is neither cut short nor exceeded.
                    const int right = end * 32 > width - 31 ? width : end * 32;
                    const RECT rect{first * 32, band * kVgaBandLines, right, last * kVgaBandLines + kVgaBandLines};
                    VGA_CopyBand(source, &rect, x, y);
                }
                // The outer loop adds one and so continues after the merged bands.
                band = last;
            }
            UnlockSource(source);
        }
        BuffUnlock();
    }

    const int screenW = VGA_Front.width, screenH = VGA_Front.height;
    if (VGA_ShakeY > 0) {
        FillBlack(0, 0, screenW, 2 * VGA_ShakeY);
    } else if (VGA_ShakeY < 0) {
        FillBlack(0, screenH - 1 + 2 * VGA_ShakeY, screenW, screenH);
    }
    if (VGA_ShakeX > 0) {
        FillBlack(0, 0, VGA_ShakeX, screenH);
    } else if (VGA_ShakeX < 0) {
        // The horizontal shake is in screen pixels and is not doubled: -4 on a 640-pixel screen
        // blackens columns 636 to 639.
        FillBlack(screenW + VGA_ShakeX, 0, screenW, screenH);
    }
}

void VGA_CopyBand(const VGA_Source* source, const RECT* band, int x, int y)
{
    if (!band) {
        return;
    }
    // Uses the mode set by VGA_SetCopyMode, while VGA_CopyFrameRectMode takes its own. Neither
    // locks anything, so the front buffer must be locked around the call.
    CopyFrameAt(source, *band, x, y, gVga.copyMode);
}

void VGA_CopyFrameRect(const VGA_Source* source, const RECT* rect)
{
    VGA_CopyFrameRectMode(source, rect, 0);
}

void VGA_CopyFrameRectMode(const VGA_Source* source, const RECT* rect, int mode)
{
    if (rect) {
        CopyFrameAt(source, *rect, 0, 0, mode);
    }
}

int VGA_SetCopyMode(int mode)
{
    gVga.copyMode = mode;
    return mode;
}

int VGA_GetCopyMode()
{
    return gVga.copyMode;
}

// ---- Screen drawing ----

int VGA_FillScreenRect(const RECT* rect, uint32_t colour)
{
    return BMP_FillRect(&VGA_Front, rect, colour);
}

uint32_t VGA_PackRGB(int red, int green, int blue)
{
    return DDPackRGB(&VGA_Front, red, green, blue);
}

void VGA_DrawFrameRect(const RECT* rect, int thickness, uint32_t colour)
{
    if (!rect) {
        return;
    }
    // The four bars lie inside the rectangle and overlap at the corners, where the same colour is
    // written twice.
    const RECT left{rect->left, rect->top, rect->left + thickness, rect->bottom};
    const RECT right{rect->right - thickness, rect->top, rect->right, rect->bottom};
    const RECT top{rect->left, rect->top, rect->right, rect->top + thickness};
    const RECT bottom{rect->left, rect->bottom - thickness, rect->right, rect->bottom};
    VGA_FillScreenRect(&left, colour);
    VGA_FillScreenRect(&right, colour);
    VGA_FillScreenRect(&top, colour);
    VGA_FillScreenRect(&bottom, colour);
}

void VGA_DrawBlinkFrame(const RECT* rect)
{
    // Bit 0x200 of the millisecond clock changes every 512 ms, so the frame blinks without keeping
    // any state.
    const int grey = (timeGetTime() & 0x200) ? 192 : 96;
    VGA_DrawFrameRect(rect, 3, VGA_PackRGB(grey, grey, grey));
}

void VGA_DrawBlinkFrameScaled(const RECT* rect)
{
    if (!rect) {
        return;
    }
    // Works on a copy, so the caller's rectangle keeps its frame lines; only top and bottom are
    // doubled, as columns are not scaled.
    RECT r = *rect;
    if (VGA_DoubleLines) {
        r.top *= 2;
        r.bottom *= 2;
    }
    VGA_DrawBlinkFrame(&r);
}
