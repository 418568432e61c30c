// The seed corpora of the movie fuzz targets are what the movie writer and encoder make, good and damaged; set
// KIV_UPDATE_SEEDS=1 to write them again into fuzz/corpus/.
#include "PSXEmu/ByteReader.h"
#include "frontend/movie/MovieBitstream.h"
#include "frontend/movie/MovieFormat.h"
#include "tools/datakit/MovieEncoder.h"
#include "tools/datakit/QvvWriter.h"
#include "tools/datakit/ResourceFileWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Its own namespace: the test programs compile their files in batches.
namespace movie_fuzz_seeds_test {

namespace {

// Makes the seed files of three movie fuzz targets and compares them with the corpus on disk.
// Sound and Pictures supply repeatable input, which the movie writer, the block encoder and the
// sound encoder turn into good data; most damaged seeds are copies of that data with one field
// changed or the end cut off, and a few are coded from hand-made words. CheckCorpus rewrites the
// files first if the environment asks for it, then compares either way.
struct Seed
{
    std::string name;
    std::vector<uint8_t> bytes;
};

// A sine of height 6000 plus a small sawtooth of 0 to 300, so values stay between -6000 and 6300
// and fit 16 bits. The count n covers all channels together.
std::vector<int16_t> Sound(size_t n)
{
    std::vector<int16_t> s(n);
    for (size_t i = 0; i < n; ++i) {
        s[i] = int16_t(std::lround(6000 * std::sin(double(i) * 0.2)) + int(i % 7) * 50);
    }
    return s;
}

// With one lead-in record and 12 samples in each, a mono movie of two frames needs (2 + 1) * 12 =
// 36 samples, and one of a single frame needs 24. Callers pass Sound that many.
QvvMovieSpec Small(int width, int height)
{
    QvvMovieSpec spec;
    spec.width = width;
    spec.height = height;
    spec.quant = 2;
    spec.audio = true;
    spec.samplesPerFrame = 12;
    spec.leadIn = 1;
    return spec;
}

std::vector<QvvPicture> Pictures(int width, int height, int frames)
{
    std::vector<QvvPicture> out;
    for (int f = 0; f < frames; ++f) {
        out.push_back(QvvPicture_FromRgb(TestPicture_Draw(width, height, uint32_t(f + 1))));
    }
    return out;
}

// Hand-made picture parts: a run past the last position, and a frame without its end marker.
std::vector<uint16_t> RunPast63()
{
    // A word holds the run of zeros above bit 10 and the level below it. The runs of 60 and 10
    // together already exceed the 63 positions after a block's first value.
    return {0x10, 60 << 10 | 1, 10 << 10 | 2, kMovEndOfBlock, 0x20, kMovEndOfBlock};
}

// Finds where the records begin: after the file header, the video header if flag 1 is set, the
// audio header if flag 2 is set, and a table of 4 bytes for each record. The audio header's word
// at 16 adds to the record count, and that header lies 24 bytes later when a video header comes
// before it.
size_t FirstRecord(const std::vector<uint8_t>& f)
{
    const int32_t flags = LoadS32(f.data() + 8);
    const int32_t records =
        LoadS32(f.data() + 16) + ((flags & 2) ? LoadS32(f.data() + 20 + ((flags & 1) ? 24 : 0) + 16) : 0);
    return kQvvHeaderSize + ((flags & 1) ? kQvvVideoHeaderSize : 0) + ((flags & 2) ? kQvvAudioHeaderSize : 0) +
           4 * size_t(records);
}

std::vector<Seed> ContainerSeeds()
{
    std::vector<Seed> seeds;
    const std::vector<uint8_t> good = QvvWriter_Write(Small(16, 16), Pictures(16, 16, 2), Sound(36));
    seeds.push_back({"good", good});
    QvvMovieSpec refine = Small(32, 16);
    refine.keyInterval = 2;
    refine.audio = false;
    seeds.push_back({"refining", QvvWriter_Write(refine, Pictures(32, 16, 3), {})});
    QvvMovieSpec sound = Small(0, 0);
    sound.video = false;
    sound.channels = 2;
    sound.bits = 8;
    sound.companding = true;
    seeds.push_back({"sound_only_stereo_8bit", QvvWriter_Write(sound, {}, Sound(72))});
    // Neither 17 nor 9 is a multiple of 16, so the picture does not fill its macroblocks.
    seeds.push_back({"odd_width", QvvWriter_Write(Small(17, 9), Pictures(17, 9, 1), Sound(24))});
    std::vector<uint8_t> bad = good;
    bad.resize(bad.size() / 2);
    seeds.push_back({"truncated", bad});
    // Each damaged seed starts again from the good movie, so it carries one fault and the rest of
    // its header stays valid.
    bad = good;
    StoreLE32(&bad[kQvvOffsetWidth], 4096);
    seeds.push_back({"width_4096", bad});
    bad = good;
    StoreLE32(&bad[kQvvOffsetWidth], 0);
    seeds.push_back({"width_0", bad});
    bad = good;
    StoreLE32(&bad[kQvvOffsetFps], 0);
    seeds.push_back({"fps_0", bad});
    bad = good;
    // The first frame record (after the lead-in record) claims a picture longer than itself.
    const size_t frame0 = FirstRecord(good) + LoadLE32(good.data() + kQvvHeaderSize + 44);
    // Seeds here must stay below 4096 bytes, so a picture length of 5000 exceeds the whole file
    // and not just the record.
    StoreLE32(&bad[frame0], 5000);
    seeds.push_back({"picture_longer_than_record", bad});
    bad = good;
    StoreLE32(&bad[kQvvOffsetRunLengthWords], 3);
    seeds.push_back({"few_run_length_words", bad});
    return seeds;
}

std::vector<Seed> BitstreamSeeds()
{
    std::vector<Seed> seeds;
    // The encoder keeps its quantiser between calls, and the movies written before used 2, so it
    // is set here to make these words independent of what ran earlier.
    MOV_SetQuant(1);
    std::vector<uint16_t> words;
    int32_t levels[64];
    const QvvPicture p = QvvPicture_FromRgb(TestPicture_Draw(16, 16, 3));
    for (int b = 0; b < 6; ++b) {
        int32_t samples[64];
        for (int i = 0; i < 64; ++i) {
            // Blocks 2 to 5 are the four 8 x 8 luminance quarters, row by row: block 4 starts at x
            // = 2 % 2 * 8 = 0, y = 2 / 2 * 8 = 8, the lower left one.
            samples[i] = b < 2 ? p.U(i % 8, i / 8) : p.Y((b - 2) % 2 * 8 + i % 8, (b - 2) / 2 * 8 + i / 8);
        }
        MOV_EncodeBlocks(samples, words, levels, b >= 2);
    }
    const std::vector<uint8_t> part = MOV_EncodePicturePart(1, words);
    auto seed = [](uint8_t options, const std::vector<uint8_t>& bytes) {
        // Filling the whole vector with the options byte and copying the part in from index 1
        // leaves that byte in front.
        std::vector<uint8_t> s(1 + bytes.size(), options);
        std::copy(bytes.begin(), bytes.end(), s.begin() + 1);
        return s;
    };
    seeds.push_back({"macroblock", seed(0x0D, part)});
    seeds.push_back({"macroblock_1to1", seed(0x00, part)});
    std::vector<uint8_t> cut = part;
    cut.resize(cut.size() - 4);
    seeds.push_back({"no_end_of_frame", seed(0x09, cut)});
    seeds.push_back({"run_past_63", seed(0x0E, MOV_EncodePicturePart(0, RunPast63()))});
    std::vector<uint16_t> refineWords = {0x11, 2 << 10 | 1, kMovEndOfBlock, 0x7F1, 0x1FF, kMovEndOfBlock};
    seeds.push_back({"refine_and_big_levels", seed(0x13, MOV_EncodePicturePart(0xFFFF, refineWords))});
    return seeds;
}

std::vector<Seed> SoundSeeds()
{
    std::vector<Seed> seeds;
    struct Kind
    {
        const char* name;
        int channels, bits;
        bool companding;
    };
    for (const Kind& k :
         {Kind{"mono16", 1, 16, false}, Kind{"stereo16_companded", 2, 16, true}, Kind{"stereo8", 2, 8, false}}) {
        MOV_AudioEncoder enc;
        enc.Setup(k.channels, k.bits, 40, k.companding);
        std::vector<int16_t> s = Sound(size_t(40 * k.channels));
        if (k.bits == 8) {
            for (int16_t& v : s) {
                // Brings the samples into the 8-bit range: 6300 becomes 24 and -6000 becomes -23.
                v = int16_t(v / 256);
            }
        }
        // Bit 0 of the first byte means stereo and bit 1 means 16 bits, so mono16 gets 2,
        // stereo16_companded 3 and stereo8 1. The encoded sound starts at byte 3.
        std::vector<uint8_t> bytes{uint8_t((k.channels == 2 ? 1 : 0) | (k.bits == 16 ? 2 : 0)), 37, 0};
        const std::vector<uint8_t> part = enc.EncodeFrame(s.data());
        bytes.insert(bytes.end(), part.begin(), part.end());
        seeds.push_back({k.name, bytes});
    }
    // The damaged seeds are built on mono16, the first kind in the loop, and their offsets add 3
    // to step over the bytes in front of the encoded sound.
    std::vector<uint8_t> bad = seeds[0].bytes;
    bad[3 + 2] = 0; // w1 = 0
    seeds.push_back({"width_0", bad});
    bad = seeds[0].bytes;
    bad[3 + 4] = 40; // w2 = 40
    seeds.push_back({"width_40", bad});
    bad = seeds[0].bytes;
    bad.resize(20);
    seeds.push_back({"truncated", bad});
    return seeds;
}

std::vector<uint8_t> ReadAll(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void CheckCorpus(const char* target, const std::vector<Seed>& seeds)
{
    const std::filesystem::path dir = std::filesystem::path(KIV_SOURCE_DIR) / "fuzz" / "corpus" / target;
    const bool update = std::getenv("KIV_UPDATE_SEEDS") != nullptr;
    for (const Seed& s : seeds) {
        SCOPED_TRACE(std::string(target) + "/" + s.name);
        EXPECT_LT(s.bytes.size(), 4096u);
        if (update) {
            ASSERT_TRUE(DataKit_WriteFile(dir / s.name, s.bytes));
        }
        EXPECT_EQ(ReadAll(dir / s.name), s.bytes) << "run with KIV_UPDATE_SEEDS=1 to rewrite the corpus";
    }
}

TEST(MovieFuzzSeeds, CorporaAreWhatTheMovieWriterMakes)
{
    CheckCorpus("fuzz_movie_container", ContainerSeeds());
    CheckCorpus("fuzz_movie_bitstream", BitstreamSeeds());
    CheckCorpus("fuzz_movie_sound", SoundSeeds());
}

} // namespace

} // namespace movie_fuzz_seeds_test
