// Movie sound: hand-packed channel blocks, the compander, and round trips through the sound encoder.
#include "frontend/movie/MovieAudio.h"
#include "tools/datakit/MovieEncoder.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

// LSB-first bit packing, as the sound part stores it.
struct Packer
{
    std::vector<uint8_t> bytes;
    size_t bit = 0;
    // Appends the low n bits of v, lowest first, so on an empty packer Put(3, 4).Put(10, 4) gives
    // the single byte 0xA3. Returns the packer so that calls chain in stream order.
    Packer& Put(uint32_t v, int n)
    {
        for (int i = 0; i < n; ++i, ++bit) {
            // A new byte must exist before the write below, because back() on an empty vector is
            // undefined.
            if ((bit & 7) == 0) {
                bytes.push_back(0);
            }
            bytes.back() = uint8_t(bytes.back() | ((v >> i) & 1) << (bit & 7));
        }
        return *this;
    }
    // Seven 16-bit fields: the mode, the three residual widths and the first three samples. Put
    // keeps the low 16 bits, so -1 is stored as 0xFFFF.
    Packer& Header(int mode, int w1, int w2, int w3, int a, int b, int c)
    {
        for (int v : {mode, w1, w2, w3, a, b, c}) {
            Put(uint32_t(v), 16);
        }
        return *this;
    }
    Packer& Align()
    {
        // Only the position moves; the skipped bits are already zero, and the next Put opens the
        // new byte. An aligned position stays where it is.
        bit = (bit + 7) & ~size_t(7);
        return *this;
    }
};

std::vector<int16_t> Decode16(const std::vector<uint8_t>& part, int channels, int spf, bool* ok = nullptr)
{
    MOV_SetAudioFormat(channels, 16);
    // The 0xAA filling makes samples the decoder leaves unwritten differ from silence.
    std::vector<uint8_t> out(size_t(channels * spf) * 2, 0xAA);
    const bool r = MOV_DecodeAudio(part.data(), part.size(), out.data(), spf);
    if (ok) {
        *ok = r;
    }
    std::vector<int16_t> s(size_t(channels * spf));
    for (size_t i = 0; i < s.size(); ++i) {
        s[i] = int16_t(out[2 * i] | out[2 * i + 1] << 8);
    }
    return s;
}

TEST(MovieSoundDecode, HandPackedBlocks)
{
    // w1 = 4: residuals -7..7 in four bits; 8 (the bare sign bit) escapes to w2.
    Packer p;
    // After three samples of 10 come the residuals +3, -2 (sign bit 8 with magnitude 2), an escape
    // followed by +100 in eight bits, and 0.
    p.Header(0, 4, 8, 16, 10, 10, 10).Put(3, 4).Put(8 | 2, 4).Put(8, 4).Put(100, 8).Put(0, 4);
    const std::vector<int16_t> s = Decode16(p.bytes, 1, 8);
    // Constant history predicts itself: 10, then 10+3, ...
    const int p3 = 13;
    // The prediction is (5 * last - 4 * the one before + the one before that) >> 1. Here (65 - 40
    // + 10) >> 1 = 17, and the residual -2 makes 15; the next two samples are 116 and 266.
    const int p4 = ((5 * p3 - 4 * 10 + 10) >> 1) - 2;
    const int p5 = ((5 * p4 - 4 * p3 + 10) >> 1) + 100;
    const int p6 = (5 * p5 - 4 * p4 + p3) >> 1;
    // The part holds residuals for seven samples only, so the eighth is compared with itself and
    // may have any value.
    EXPECT_EQ(s, (std::vector<int16_t>{10, 10, 10, 13, int16_t(p4), int16_t(p5), int16_t(p6), s[7]}));
    // Three samples per frame: the first samples only; stereo interleaves and each channel starts on a byte.
    Packer q;
    // With two-bit residuals, 1 is +1 and 3 is -1. The history 1, 2, 3 predicts (15 - 8 + 1) >> 1
    // = 4, and the negated channel predicts -4.
    q.Header(0, 2, 2, 2, 1, 2, 3).Put(1, 2).Align().Header(0, 2, 2, 2, -1, -2, -3).Put(3, 2);
    EXPECT_EQ(Decode16(q.bytes, 2, 4), (std::vector<int16_t>{1, -1, 2, -2, 3, -3, 4 + 1, -4 - 1}));
    Packer t;
    t.Header(0, 2, 2, 2, 7, 8, 9);
    EXPECT_EQ(Decode16(t.bytes, 1, 3), (std::vector<int16_t>{7, 8, 9}));
}

TEST(MovieSoundDecode, DamagedBlocksStaySilentAndBounded)
{
    bool ok = true;
    for (int width : {0, 17, -1, 40}) {
        Packer p;
        p.Header(0, width, 4, 4, 500, 500, 500).Put(1, 4);
        // The header's samples of 500 must not come through either: a refused width gives zeros
        // for the whole block.
        EXPECT_EQ(Decode16(p.bytes, 1, 5, &ok), std::vector<int16_t>(5, 0)) << width;
        EXPECT_FALSE(ok);
    }
    // A part that ends early decodes with zero bits and says so.
    Packer p;
    p.Header(0, 4, 4, 4, 1, 1, 1);
    // Ten bytes end the part inside the header, after the first of its three samples.
    p.bytes.resize(10);
    Decode16(p.bytes, 1, 50, &ok);
    EXPECT_FALSE(ok);
}

TEST(MovieCompander, Examples)
{
    EXPECT_EQ(MOV_Compress(100), 100);
    // 1000 >> 3 = 125 fits seven bits, so the code is 3 << 7 | 125 = 0x1FD. Expanding gives 1002,
    // not 1000: the dropped low bits are not recovered exactly.
    EXPECT_EQ(MOV_Compress(1000), 0x1FD);
    EXPECT_EQ(MOV_Compress(-1000), -0x1FD);
    EXPECT_EQ(MOV_Expand(0x1FD), 1002);
    EXPECT_EQ(MOV_Expand(-0x1FD), -1002);
    EXPECT_EQ(MOV_Compress(-32768), -(64 | 9 << 7));
    // Exponents far past 16 bits wrap to 0 instead of shifting without end.
    EXPECT_EQ(MOV_Expand(0x7FFF), 0);
    EXPECT_EQ(MOV_Expand(-40000), 0);
}

// Seed 0 gives a sine with a different pitch for each channel. Any other seed gives repeatable
// noise over the full 16-bit range and ignores the amplitude.
std::vector<int16_t> Tone(size_t n, int channels, double amplitude, uint32_t noiseSeed)
{
    std::mt19937 rng(noiseSeed);
    std::vector<int16_t> s(n * size_t(channels));
    for (size_t i = 0; i < n; ++i) {
        for (int c = 0; c < channels; ++c) {
            const double v = noiseSeed ? double(int32_t(rng() % 65536) - 32768)
                                       : amplitude * std::sin(double(i) * (0.05 + 0.03 * c));
            s[i * size_t(channels) + size_t(c)] = int16_t(std::lround(std::clamp(v, -32768.0, 32767.0)));
        }
    }
    return s;
}

TEST(MovieSoundRoundTrip, PlainModeIsExactAndCompandedWithinItsStep)
{
    struct Case
    {
        const char* name;
        int channels, bits, spf;
        bool companding;
        uint32_t noise;
        double amplitude;
    };
    const Case cases[] = {
        {"sine 16-bit mono", 1, 16, 1470, false, 0, 30000}, {"noise 16-bit stereo", 2, 16, 400, false, 99, 0},
        {"sine 8-bit stereo", 2, 8, 300, false, 0, 120},    {"sine companded", 1, 16, 735, true, 0, 32767},
        {"noise companded", 2, 16, 200, true, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MOV_AudioEncoder enc;
        enc.Setup(c.channels, c.bits, c.spf, c.companding);
        std::vector<int16_t> input = Tone(size_t(c.spf), c.channels, c.amplitude, c.noise);
        if (c.bits == 8) {
            for (int16_t& s : input) {
                // The samples must fit eight bits before encoding, since the comparison below is
                // exact.
                s = int16_t(int8_t(std::clamp<int>(s, -128, 127)));
            }
        }
        const std::vector<uint8_t> part = enc.EncodeFrame(input.data());
        // The decoder takes its format from this call rather than from the part, so it must match
        // the encoder's setup for each case.
        MOV_SetAudioFormat(c.channels, c.bits);
        std::vector<uint8_t> out(input.size() * size_t(c.bits / 8));
        ASSERT_TRUE(MOV_DecodeAudio(part.data(), part.size(), out.data(), c.spf));
        for (size_t i = 0; i < input.size(); ++i) {
            if (c.bits == 8) {
                ASSERT_EQ(out[i], uint8_t(input[i])) << i;
                continue;
            }
            const int32_t got = int16_t(out[2 * i] | out[2 * i + 1] << 8);
            const int32_t want = input[i];
            if (!c.companding) {
                // The one residual that sign and magnitude cannot hold moves its sample by one step.
                ASSERT_LE(std::abs(got - want), c.noise ? 1 : 0) << i;
                continue;
            }
            // The allowed error grows with the exponent. For 1000, e is the bit width of 7, which
            // is 3, and the bound is 3 << 1 = 6; below 256 it is 1.
            const int e = std::bit_width(uint32_t(std::abs(want)) >> 7);
            const int bound = e >= 2 ? 3 << (e - 2) : 1;
            ASSERT_LE(std::abs(got - want), bound) << i << " value " << want;
        }
    }
}

TEST(MovieSoundEncoder, WidthChoiceIsTheBruteForceMinimum)
{
    std::mt19937 rng(4);
    for (int trial = 0; trial < 50; ++trial) {
        std::vector<int32_t> residuals(200);
        const int spread = 1 << (rng() % 15);
        for (int32_t& r : residuals) {
            // About one residual in eight is drawn from the wide range and the rest lie in -2..2,
            // so that short codes with escapes can pay off.
            r = rng() % 8 == 0 ? int32_t(rng() % uint32_t(2 * spread + 1)) - spread : int32_t(rng() % 5) - 2;
        }
        int w3 = 1;
        for (int32_t r : residuals) {
            // The last width has no escape after it, so it must hold the largest magnitude plus a
            // sign bit: 16384 needs 15 + 1 = 16 bits.
            w3 = std::max(w3, int(std::bit_width(uint32_t(std::abs(r)))) + 1);
        }
        size_t best = SIZE_MAX;
        for (int w1 = 2; w1 <= 16; ++w1) {
            // A w2 narrower than w1 could hold nothing that had escaped from w1.
            for (int w2 = w1; w2 <= 16; ++w2) {
                size_t bits = 0;
                for (int32_t r : residuals) {
                    const uint32_t m = uint32_t(std::abs(r));
                    // Each escape also pays for the widths before it. With w1 = 4 and w2 = 8, a
                    // residual of 3 costs 4 bits, 100 costs 12 and 200 costs 12 + w3.
                    bits += m < (1u << (w1 - 1))   ? size_t(w1)
                            : m < (1u << (w2 - 1)) ? size_t(w1 + w2)
                                                   : size_t(w1 + w2 + w3);
                }
                best = std::min(best, bits);
            }
        }
        const MovAudioWidths chosen = MOV_ChooseAudioWidths(residuals);
        // The total is compared instead of w1 and w2, because different pairs may reach the same
        // minimum.
        EXPECT_EQ(chosen.bits, best) << trial;
        EXPECT_EQ(chosen.w3, w3);
    }
}

} // namespace
