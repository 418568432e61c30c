// Frames drawn procedurally, encoded by the data kit and decoded again: exact round trips for every kind and
// depth, cut data and small buffers refused, and run streams that end where the word-wise run readers stop.
#include "engine/render/FrameCodec.h"
#include "tools/datakit/FrameEncoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Its own namespace: the test programs compile their files in batches.
namespace frame_codec_round_trip_test {

namespace {

using Bytes = std::vector<uint8_t>;

enum class Art { Sprite, Empty, Noise };

struct Size
{
    int width, height;
};

const Size kSizes[] = {{0, 0}, {1, 1}, {3, 2}, {5, 5}, {8, 1}, {17, 9}, {40, 6}, {64, 3}, {100, 4}, {255, 20}};
const Art kArts[] = {Art::Sprite, Art::Empty, Art::Noise};

const char* ArtName(Art a)
{
    return a == Art::Sprite ? "sprite" : a == Art::Empty ? "empty" : "noise";
}

// A blob with transparent margins, colour bands and speckles; 'colours' is 16, 64 or 256, or 0 for 15-bit
// colours. Padding bytes and nibbles stay zero, as decoded frames have them.
Bytes DrawFrame(int width, int height, int bits, uint32_t colours, Art art)
{
    const uint32_t rowBytes = FrameCodec_RowBytes(width, bits);
    Bytes frame(size_t(rowBytes) * size_t(height), 0);
    uint32_t seed = 12345u + uint32_t(width) * 31u + uint32_t(height);
    auto rnd = [&]() {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint32_t v = 0;
            if (art == Art::Noise) {
                v = rnd();
            } else if (art == Art::Sprite) {
                // Ellipse with a one-pixel-or-more margin on every side.
                int dx = 2 * x + 1 - width, dy = 2 * y + 1 - height;
                int64_t rx = width - 2, ry = height - 2;
                bool inside =
                    rx > 0 && ry > 0 && int64_t(dx) * dx * ry * ry + int64_t(dy) * dy * rx * rx <= rx * rx * ry * ry;
                if (width <= 3 || height <= 2) {
                    inside = (x + y) % 2 == 0;
                }
                if (inside) {
                    v = uint32_t(x / 3 + y) + 1;
                    if (rnd() % 7 == 0) {
                        v += rnd();
                    }
                }
            }
            if (bits == 16) {
                uint16_t c = v ? uint16_t((v * 2654435761u >> 8) & 0x7FFF) | 1 : 0;
                frame[size_t(y) * rowBytes + size_t(x) * 2] = uint8_t(c);
                frame[size_t(y) * rowBytes + size_t(x) * 2 + 1] = uint8_t(c >> 8);
                continue;
            }
            // Colours of the sprite stay non-zero; noise uses every value, 0 included.
            uint32_t p = art == Art::Noise ? v % colours : v ? (v - 1) % (colours - 1) + 1 : 0;
            if (bits == 4) {
                frame[size_t(y) * rowBytes + size_t(x) / 2] |= uint8_t(p << ((x & 1) * 4));
            } else {
                frame[size_t(y) * rowBytes + size_t(x)] = uint8_t(p);
            }
        }
    }
    return frame;
}

struct KindDepth
{
    FrameCompression kind;
    int bits;
    uint32_t colours; // 0: 15-bit colours
    const char* name;
};

const KindDepth kKindDepths[] = {
    {FrameCompression::Raw, 4, 16, "Raw_4bit"},
    {FrameCompression::Raw, 8, 256, "Raw_8bit"},
    {FrameCompression::Raw, 16, 0, "Raw_16bit"},
    {FrameCompression::ByteRuns, 4, 16, "ByteRuns_4bit"},
    {FrameCompression::ByteRuns, 8, 256, "ByteRuns_8bit"},
    {FrameCompression::ByteRuns, 16, 0, "ByteRuns_16bit"},
    {FrameCompression::Packed6, 8, 64, "Packed6_8bit"},
    {FrameCompression::Runs6, 8, 64, "Runs6_8bit"},
    {FrameCompression::Lz, 4, 16, "Lz_4bit"},
    {FrameCompression::Lz, 8, 256, "Lz_8bit"},
    {FrameCompression::Lz, 16, 0, "Lz_16bit"},
    {FrameCompression::LzAlt, 8, 256, "LzAlt_8bit"},
    {FrameCompression::NibbleRuns, 4, 16, "NibbleRuns_4bit"},
    {FrameCompression::Dict8, 4, 16, "Dict8_4bit"},
    {FrameCompression::Dict8, 8, 256, "Dict8_8bit"},
    {FrameCompression::Dict8, 16, 0, "Dict8_16bit"},
    {FrameCompression::Dict6, 8, 64, "Dict6_8bit"},
};

// Names the case in test listings instead of its bytes.
void PrintTo(const KindDepth& k, std::ostream* os)
{
    *os << k.name;
}

class FrameCodecRoundTripTest : public ::testing::TestWithParam<KindDepth>
{
};

} // namespace

TEST_P(FrameCodecRoundTripTest, EncodedFramesDecodeExactlyAndCutOrCrampedOnesAreRefused)
{
    const KindDepth& k = GetParam();
    for (Size size : kSizes) {
        for (Art art : kArts) {
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + " " + ArtName(art));
            const FrameImageInfo image{size.width, size.height, k.bits, k.kind};
            const Bytes frame = DrawFrame(size.width, size.height, k.bits, k.colours, art);
            Bytes data;
            ASSERT_TRUE(FrameEncoder_Encode(k.kind, image, frame, data));

            // A guard after the frame shows nothing is written past it.
            Bytes out(frame.size() + 16, 0);
            std::fill(out.begin() + std::ptrdiff_t(frame.size()), out.end(), 0xEE);
            FrameCodecResult r = FrameCodec_DecodeImage(image, data, out);
            ASSERT_TRUE(r.Ok()) << FrameCodec_StatusText(r.status);
            EXPECT_EQ(r.size, frame.size());
            ASSERT_EQ(Bytes(out.begin(), out.begin() + std::ptrdiff_t(frame.size())), frame);
            EXPECT_EQ(Bytes(out.begin() + std::ptrdiff_t(frame.size()), out.end()), Bytes(16, 0xEE));

            // Exactly the frame's size is enough; a byte less is refused.
            Bytes exact(frame.size());
            EXPECT_TRUE(FrameCodec_DecodeImage(image, data, exact).Ok());
            if (!frame.empty()) {
                Bytes small(frame.size() - 1);
                EXPECT_EQ(FrameCodec_DecodeImage(image, data, small).status, FrameCodecStatus::OutputFull);
            }

            // Cut data: refused, or (when only the readers' word padding went) still the same frame.
            std::vector<size_t> cuts;
            for (size_t cut = 0; cut < data.size(); ++cut) {
                if (cut < 64 || cut + 8 >= data.size() || cut == data.size() / 2) {
                    cuts.push_back(cut);
                }
            }
            for (size_t cut : cuts) {
                Bytes part(data.begin(), data.begin() + std::ptrdiff_t(cut));
                Bytes o(frame.size());
                FrameCodecResult pr = FrameCodec_DecodeImage(image, part, o);
                if (cut <= data.size() / 2) {
                    EXPECT_FALSE(pr.Ok()) << "cut at " << cut << " of " << data.size();
                } else if (pr.Ok()) {
                    EXPECT_EQ(o, frame) << "cut at " << cut << " of " << data.size();
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, FrameCodecRoundTripTest, ::testing::ValuesIn(kKindDepths),
                         [](const ::testing::TestParamInfo<KindDepth>& p) { return std::string(p.param.name); });

namespace {

// The run readers of the renderers take whole words: kind 3 a u32 when no bits are left and a u16 when 14
// are, kind 6 a u32 when none are. Walks every row of a frame that way and returns the bytes loaded.
size_t WordReaderBytes(const Bytes& data, int bits)
{
    const int width = int16_t(data[0] | (data[1] << 8));
    const int rows = int16_t(data[2] | (data[3] << 8));
    size_t pos = 4;
    uint32_t acc = 0;
    int count = 0;
    auto read = [&]() {
        if (count == 0) {
            acc = 0;
            for (int i = 0; i < 4; ++i) {
                acc |= uint32_t(pos < data.size() ? data[pos] : 0) << (8 * i);
                ++pos;
            }
            count = 32;
        } else if (bits == 6 && count == 14) {
            acc |= uint32_t((pos < data.size() ? data[pos] : 0) | ((pos + 1 < data.size() ? data[pos + 1] : 0) << 8))
                   << 14;
            pos += 2;
            count = 30;
        }
        uint32_t v = acc & ((1u << bits) - 1);
        acc >>= bits;
        count -= bits;
        return v;
    };
    for (int y = 0; y < rows; ++y) {
        int done = 0;
        while (done < width) {
            int skip = int(read());
            int n = int(read());
            for (int i = 0; i < n; ++i) {
                read();
            }
            done += skip + n;
        }
    }
    return pos;
}

} // namespace

TEST(FrameCodecRunStreamTest, RunStreamsEndExactlyWhereTheWordReadersStop)
{
    for (Size size : kSizes) {
        for (Art art : kArts) {
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + " " + ArtName(art));
            Bytes runs6;
            ASSERT_TRUE(
                FrameEncoder_Runs6(size.width, size.height, DrawFrame(size.width, size.height, 8, 64, art), runs6));
            EXPECT_EQ(WordReaderBytes(runs6, 6), runs6.size());
            Bytes nibbles;
            ASSERT_TRUE(FrameEncoder_NibbleRuns(size.width, size.height, DrawFrame(size.width, size.height, 4, 16, art),
                                                nibbles));
            EXPECT_EQ(WordReaderBytes(nibbles, 4), nibbles.size());
        }
    }
}

TEST(FrameCodecRunStreamTest, WideRowsSplitIntoGroupsThatFitTheFields)
{
    // A transparent row of 100 is skip 63 count 0, skip 37 count 0.
    Bytes runs6;
    ASSERT_TRUE(FrameEncoder_Runs6(100, 1, Bytes(100, 0), runs6));
    EXPECT_EQ(runs6, (Bytes{100, 0, 1, 0, 63, 0x50, 0x02, 0, 0, 0}));
    // An opaque 4-bit row of 40: count 15, 15, 10, each after a zero skip.
    Bytes frame(20, 0x11);
    Bytes nibbles;
    ASSERT_TRUE(FrameEncoder_NibbleRuns(40, 1, frame, nibbles));
    ASSERT_EQ(nibbles.size(), 4u + 24u);
    EXPECT_EQ(nibbles[4], 0xF0);
    EXPECT_EQ(nibbles[4 + 8] & 0x0F, 0x01); // last pixel of the first group
    EXPECT_EQ(nibbles[4 + 8] >> 4, 0x0);    // skip of the second group
}

TEST(FrameEncoderTest, RefusesFramesTheKindCannotHold)
{
    const FrameImageInfo image8{4, 1, 8, FrameCompression::Raw};
    Bytes wide = {1, 2, 64, 3};
    Bytes data;
    EXPECT_FALSE(FrameEncoder_Encode(FrameCompression::Packed6, image8, wide, data));
    EXPECT_FALSE(FrameEncoder_Encode(FrameCompression::Runs6, image8, wide, data));
    EXPECT_FALSE(FrameEncoder_Encode(FrameCompression::Dict6, image8, wide, data));
    EXPECT_TRUE(FrameEncoder_Encode(FrameCompression::Dict8, image8, wide, data));
    // Run kinds have one depth each; every kind needs the frame's exact decoded size.
    EXPECT_FALSE(FrameEncoder_Encode(FrameCompression::NibbleRuns, image8, Bytes{1, 2, 3, 4}, data));
    EXPECT_FALSE(FrameEncoder_Encode(FrameCompression::Runs6, {8, 1, 4, FrameCompression::Runs6}, Bytes(4), data));
    EXPECT_FALSE(FrameEncoder_Encode(FrameCompression::Lz, image8, Bytes(5), data));
    EXPECT_FALSE(FrameEncoder_Encode(FrameCompression(9), image8, Bytes(4), data));
}

TEST(FrameEncoderTest, CompressingKindsShrinkASpriteWithMargins)
{
    for (const KindDepth& k : kKindDepths) {
        if (k.kind == FrameCompression::Raw) {
            continue;
        }
        SCOPED_TRACE(k.name);
        const FrameImageInfo image{64, 40, k.bits, k.kind};
        const Bytes frame = DrawFrame(64, 40, k.bits, k.colours, Art::Sprite);
        Bytes data;
        ASSERT_TRUE(FrameEncoder_Encode(k.kind, image, frame, data));
        EXPECT_LT(data.size(), frame.size());
    }
}

} // namespace frame_codec_round_trip_test
