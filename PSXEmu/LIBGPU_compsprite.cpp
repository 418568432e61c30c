// Compressed-sprite quad renderers: one template for 6- and 4-bit codes, four pixel layouts, opaque and
// semi-transparent, drawing run streams straight into the video memory with clipping, mirroring and scaling.
#include "PSXEmu/LIBGPU_compsprite.h"

#include "PSXEmu/Arena.h"
#include "PSXEmu/PSXEMU_seams.h"

#include <algorithm>
#include <cstring>

int32_t gSemiTransEnabled = 1;

namespace {

struct LayoutRed565
{
    static constexpr int r = 11, g = 6, b = 0, m = 5;
};
struct LayoutRed555
{
    static constexpr int r = 10, g = 5, b = 0, m = 15;
};
struct LayoutBlue565
{
    static constexpr int r = 0, g = 6, b = 11, m = 5;
};
struct LayoutBlue555
{
    static constexpr int r = 0, g = 5, b = 10, m = 15;
};

// Fields of Bits bits, least significant first. The 6-bit reader tops its reservoir up with a u16 when 14 bits
// are left, so that no field straddles a load. Bytes past the end read as 0; a load that starts at or past the
// end marks the reader as run out, which ends the drawing.
template <int Bits> class RunReader
{
public:
    RunReader(const uint8_t* p, const uint8_t* end) : p_(p), end_(end) {}

    uint32_t Field()
    {
        if (count_ == 0) {
            reservoir_ = Load(4);
            count_ = 32;
        } else if (Bits == 6 && count_ == 14) {
            reservoir_ |= Load(2) << 14;
            count_ = 30;
        }
        const uint32_t v = reservoir_ & ((1u << Bits) - 1);
        reservoir_ >>= Bits;
        count_ -= Bits;
        return v;
    }
    bool Out() const { return out_; }

private:
    uint32_t Load(int n)
    {
        const ptrdiff_t left = end_ - p_;
        if (left >= n) {
            uint32_t v = 0;
            std::memcpy(&v, p_, size_t(n));
            p_ += n;
            return v;
        }
        if (left <= 0) {
            out_ = true;
            return 0;
        }
        uint32_t v = 0;
        std::memcpy(&v, p_, size_t(left));
        p_ = end_;
        return v;
    }

    const uint8_t* p_;
    const uint8_t* end_;
    uint32_t reservoir_ = 0;
    int count_ = 0;
    bool out_ = false;
};

// Reads the rest of a row from texel position c without drawing.
template <int Bits> void SkipRow(RunReader<Bits>& in, int32_t c, int32_t texW)
{
    while (c <= texW && !in.Out()) {
        c += int32_t(in.Field());
        uint32_t count = in.Field();
        c += int32_t(count);
        while (count-- > 0) {
            in.Field();
        }
    }
}

struct Call
{
    uint16_t* vram;
    NativePixel table[64];
    bool zeroTest;
    bool additive;
    int32_t blendMode;
    int32_t x0, y0, W, H;
    bool mirrorX, mirrorY;
    int32_t texW, texH;
    int32_t skipL, endX, skipT, endY; // visible destination columns and rows
    int32_t rowLimit;                 // texel rows the frame header names
};

template <class L, bool Semi, bool ZeroTest, bool Additive> inline void Put(uint16_t* dst, NativePixel p, int32_t mode)
{
    if (ZeroTest && p == 0) {
        return;
    }
    if constexpr (!Semi) {
        *dst = p;
    } else if constexpr (Additive) {
        *dst = uint16_t(*dst | p);
    } else {
        if (p & (1u << L::m)) {
            const BlendModeTables& t = BlendTable[mode];
            const uint16_t b = *dst;
            *dst = uint16_t(t.c[0][(p >> L::r) & 31][(b >> L::r) & 31] | t.c[1][(p >> L::g) & 31][(b >> L::g) & 31] |
                            t.c[2][(p >> L::b) & 31][(b >> L::b) & 31]);
        } else {
            *dst = p;
        }
    }
}

inline uint16_t* RowPtr(const Call& k, int32_t r)
{
    const int32_t y = k.mirrorY ? k.y0 + k.H - r : k.y0 + r;
    const int32_t x = k.mirrorX ? k.x0 + k.W : k.x0;
    return k.vram + ptrdiff_t(y) * kVramWidth + x;
}

template <int Bits, class L, bool Semi, bool ZeroTest> void DrawUnscaled(const Call& k, RunReader<Bits>& in)
{
    if (k.skipT >= k.endY) {
        return;
    }
    const ptrdiff_t dir = k.mirrorX ? -1 : 1;
    for (int32_t r = 0; r < k.skipT; ++r) {
        if (r >= k.rowLimit || in.Out()) {
            return;
        }
        SkipRow(in, 0, k.texW);
    }
    for (int32_t r = k.skipT; r < k.endY; ++r) {
        if (r >= k.rowLimit || in.Out()) {
            return;
        }
        uint16_t* row = RowPtr(k, r);
        int32_t c = 0;
        while (c <= k.texW) {
            if (c >= k.endX) {
                SkipRow(in, c, k.texW);
                break;
            }
            c += int32_t(in.Field());
            int32_t count = int32_t(in.Field());
            while (count > 0 && c < k.skipL) {
                in.Field();
                ++c;
                --count;
            }
            uint16_t* dst = row + dir * c;
            while (count > 0 && c < k.endX) {
                Put<L, Semi, ZeroTest, false>(dst, k.table[in.Field()], k.blendMode);
                dst += dir;
                ++c;
                --count;
            }
            c += count;
            while (count-- > 0) {
                in.Field();
            }
            if (in.Out()) {
                return;
            }
        }
    }
}

template <int Bits, class L, bool Semi, bool ZeroTest, bool Additive>
void DrawScaled(const Call& k, RunReader<Bits>& in)
{
    if (k.texH <= 0 || k.W <= 0 || k.H <= 0) {
        return;
    }
    const float stepU = float(double(k.texW) / double(k.W));
    const float stepV = float(double(k.texH) / double(k.H));
    const ptrdiff_t dir = k.mirrorX ? -1 : 1;
    double V = 0.0;
    int32_t rowsDone = 0;
    for (int32_t t = 0; t < k.texH; ++t) {
        if (rowsDone >= k.endY || t >= k.rowLimit || in.Out()) {
            return;
        }
        const int32_t e0 = rowsDone;
        int32_t n = 0;
        while (int32_t(V) == t) {
            V += stepV;
            ++n;
        }
        rowsDone += n;
        const int32_t rowFirst = std::max(e0, k.skipT);
        const int32_t rowEnd = std::min(e0 + n, k.endY);
        if (rowFirst >= rowEnd) {
            SkipRow(in, 0, k.texW);
            continue;
        }
        uint16_t* rowBase = RowPtr(k, rowFirst);
        const ptrdiff_t rowStep = k.mirrorY ? -kVramWidth : kVramWidth;
        double U = 0.0;
        int32_t s = 0;
        int32_t d = 0;
        while (s <= k.texW) {
            if (d >= k.endX) {
                SkipRow(in, s, k.texW);
                break;
            }
            s += int32_t(in.Field());
            while (int32_t(U) < s && d <= k.W) {
                U += stepU;
                ++d;
            }
            uint32_t count = in.Field();
            while (count-- > 0) {
                const NativePixel p = k.table[in.Field()];
                const int32_t d0 = d;
                while (int32_t(U) == s && d <= k.W) {
                    U += stepU;
                    ++d;
                }
                ++s;
                const int32_t colFirst = std::max(d0, k.skipL);
                const int32_t colEnd = std::min(d, k.endX);
                if (colFirst < colEnd) {
                    uint16_t* rowPtr = rowBase;
                    for (int32_t e = rowFirst; e < rowEnd; ++e, rowPtr += rowStep) {
                        uint16_t* dst = rowPtr + dir * colFirst;
                        for (int32_t c = colFirst; c < colEnd; ++c, dst += dir) {
                            Put<L, Semi, ZeroTest, Additive>(dst, p, k.blendMode);
                        }
                    }
                }
            }
            if (in.Out()) {
                return;
            }
        }
    }
}

template <int Bits, class L, bool Semi> void Member(PolyState* state, int32_t W, int32_t H, ArenaAddr runs)
{
    constexpr int kEntries = 1 << Bits;
    constexpr uint16_t kMask = uint16_t(1u << L::m);
    constexpr uint16_t kMaskOnly = kMask;
    constexpr uint16_t kNearBlack = uint16_t(kMask | (1u << L::r) | (1u << L::g) | (1u << L::b));
    uint16_t* vram = GpuDrawTarget;
    if (!state || !vram || !Arena_Contains(runs, 4)) {
        return;
    }
    const auto* data = Arena_As<const uint8_t>(runs);
    const uint8_t* end = data + (Arena_Size() - runs);

    Call k{};
    k.vram = vram;
    k.blendMode = GpuTexPage.blendMode & 3;
    k.x0 = state->v[0].x / 16;
    k.y0 = state->v[0].y / 16;
    k.W = W;
    k.H = H;
    // The set-up stores a quad's vertices in drawing order: the primitive's fourth vertex is entry 2.
    k.texW = state->v[2].u - state->v[0].u;
    k.texH = state->v[2].v - state->v[0].v;
    k.mirrorX = k.texW <= 0;
    k.mirrorY = k.texH < 0;
    k.texW = k.texW < 0 ? -k.texW : k.texW;
    k.texH = k.texH < 0 ? -k.texH : k.texH;
    int16_t rows;
    std::memcpy(&rows, data + 2, 2);
    k.rowLimit = rows;

    // The clip rectangle, kept inside the video memory.
    const int32_t clipL = std::max(gClipRect.left / 16, 0), clipT = std::max(gClipRect.top / 16, 0);
    const int32_t clipR = std::min(gClipRect.right / 16, kVramWidth - 1);
    const int32_t clipB = std::min(gClipRect.bottom / 16, kVramHeight - 1);
    const int32_t skipL = std::max(clipL - k.x0, 0);
    const int32_t skipT = std::max(clipT - k.y0, 0);
    const int32_t endX = std::min(W, clipR - k.x0 + 1);
    const int32_t endY = std::min(H, clipB - k.y0 + 1);
    k.skipL = k.mirrorX ? W - endX + 1 : skipL;
    k.endX = k.mirrorX ? W - skipL + 1 : endX;
    k.skipT = k.mirrorY ? H - endY + 1 : skipT;
    k.endY = k.mirrorY ? H - skipT + 1 : endY;
    if (W <= 0 || H <= 0 || k.skipL >= k.endX || k.skipT >= k.endY) {
        return;
    }

    // Working colour table, tinted once per call.
    const uint32_t clutAt = uint32_t(state->clut >> 6) * kVramWidth + uint32_t(state->clut & 63) * 16;
    uint16_t C[kEntries];
    bool anyZero = false;
    for (int i = 0; i < kEntries; ++i) {
        C[i] = vram[(clutAt + uint32_t(i)) % kVramPixels];
        anyZero = anyZero || (i > 0 && C[i] == 0);
    }
    k.zeroTest = anyZero;
    bool allMasked = true;
    if (state->code & kPrimRaw) {
        for (int i = 0; i < kEntries; ++i) {
            k.table[i] = C[i];
            allMasked = allMasked && (i == 0 || (C[i] & kMask));
        }
    } else {
        const auto& red = ModulateTable.red[state->r >> 3];
        const auto& green = ModulateTable.green[state->g >> 3];
        const auto& blue = ModulateTable.blue[state->b >> 3];
        for (int i = 0; i < kEntries; ++i) {
            const uint16_t c = C[i];
            if (c == 0 || c == kMaskOnly) {
                k.table[i] = c;
                continue;
            }
            allMasked = allMasked && (i == 0 || (c & kMask));
            const uint16_t tinted = uint16_t(red[(c >> L::r) & 31] | green[(c >> L::g) & 31] | blue[(c >> L::b) & 31]);
            if constexpr (!Semi) {
                k.table[i] = uint16_t(tinted | kMask);
            } else {
                uint16_t t = uint16_t(tinted | (c & kMask));
                if (t == kMaskOnly) {
                    if (k.blendMode == 0) {
                        t = kNearBlack;
                    } else {
                        k.zeroTest = true;
                    }
                }
                k.table[i] = t;
            }
        }
    }
    k.additive = Semi && k.blendMode == 1 && gPsxSeamFastFills != 0 && allMasked;

    RunReader<Bits> in(data + 4, end);
    if (k.texW == W && k.texH == H) {
        if (k.zeroTest) {
            DrawUnscaled<Bits, L, Semi, true>(k, in);
        } else {
            DrawUnscaled<Bits, L, Semi, false>(k, in);
        }
    } else if (k.zeroTest) {
        DrawScaled<Bits, L, Semi, true, false>(k, in);
    } else if (Semi && k.additive) {
        DrawScaled<Bits, L, Semi, false, Semi>(k, in);
    } else {
        DrawScaled<Bits, L, Semi, false, false>(k, in);
    }
}

template <int Bits> CompSpriteFn MemberOf(CompSpriteLayout layout, bool semi)
{
    switch (layout) {
    case CompSpriteLayout::Red565:
        return semi ? &Member<Bits, LayoutRed565, true> : &Member<Bits, LayoutRed565, false>;
    case CompSpriteLayout::Red555:
        return semi ? &Member<Bits, LayoutRed555, true> : &Member<Bits, LayoutRed555, false>;
    case CompSpriteLayout::Blue565:
        return semi ? &Member<Bits, LayoutBlue565, true> : &Member<Bits, LayoutBlue565, false>;
    case CompSpriteLayout::Blue555:
        return semi ? &Member<Bits, LayoutBlue555, true> : &Member<Bits, LayoutBlue555, false>;
    }
    return nullptr;
}

// The layout of the current component positions, or false when none of the four.
bool CurrentLayout(CompSpriteLayout& layout)
{
    const int32_t red = PSXEMU_ComponentShifts[0], blue = PSXEMU_ComponentShifts[2];
    if (red == 11) {
        layout = CompSpriteLayout::Red565;
    } else if (red == 10) {
        layout = CompSpriteLayout::Red555;
    } else if (blue == 11) {
        layout = CompSpriteLayout::Blue565;
    } else if (blue == 10) {
        layout = CompSpriteLayout::Blue555;
    } else {
        return false;
    }
    return true;
}

const bool gInstalled = (CompSprite_Install(), true);

} // namespace

void CompSpriteCLUT64_Draw(PolyState* state, int32_t width, int32_t height, ArenaAddr runs)
{
    CompSpriteLayout layout;
    if (state && CurrentLayout(layout)) {
        MemberOf<6>(layout, (state->code & kPrimSemi) && gSemiTransEnabled != 0)(state, width, height, runs);
    }
}

void CompSpriteCLUT16_Draw(PolyState* state, int32_t width, int32_t height, ArenaAddr runs)
{
    CompSpriteLayout layout;
    if (state && CurrentLayout(layout)) {
        MemberOf<4>(layout, (state->code & kPrimSemi) != 0)(state, width, height, runs);
    }
}

CompSpriteFn CompSprite_Member(int codeBits, CompSpriteLayout layout, bool semiTransparent)
{
    if (codeBits == 6) {
        return MemberOf<6>(layout, semiTransparent);
    }
    if (codeBits == 4) {
        return MemberOf<4>(layout, semiTransparent);
    }
    return nullptr;
}

int32_t CompSprite_RunsLength(int codeBits, const uint8_t* data, size_t size)
{
    if ((codeBits != 6 && codeBits != 4) || !data || size < 4) {
        return -1;
    }
    int16_t width, rows;
    std::memcpy(&width, data, 2);
    std::memcpy(&rows, data + 2, 2);
    if (width <= 0 || rows < 0) {
        return rows == 0 && width >= 0 ? 4 : -1;
    }
    const uint64_t bitsAvailable = uint64_t(size - 4) * 8;
    uint64_t bitsRead = 0;
    auto field = [&]() { bitsRead += uint64_t(codeBits); };
    for (int32_t r = 0; r < rows; ++r) {
        int32_t c = 0;
        while (c < width) {
            // The walk needs the values, so read them at the cursor.
            auto value = [&]() -> uint32_t {
                const uint64_t at = bitsRead;
                field();
                if (bitsRead > bitsAvailable) {
                    return 0;
                }
                uint32_t v = 0;
                const size_t byte = size_t(at / 8);
                for (size_t i = 0; i < 2 && 4 + byte + i < size; ++i) {
                    v |= uint32_t(data[4 + byte + i]) << (8 * i);
                }
                return (v >> (at % 8)) & ((1u << codeBits) - 1);
            };
            const uint32_t skip = value();
            const uint32_t count = value();
            if (bitsRead > bitsAvailable) {
                return -1;
            }
            c += int32_t(skip + count);
            bitsRead += uint64_t(count) * uint64_t(codeBits);
            if (bitsRead > bitsAvailable) {
                return -1;
            }
        }
    }
    return int32_t(4 + (bitsRead + 7) / 8);
}

void CompSprite_Install()
{
    gCompSpriteRenderer6 = &CompSpriteCLUT64_Draw;
    gCompSpriteRenderer4 = &CompSpriteCLUT16_Draw;
}
