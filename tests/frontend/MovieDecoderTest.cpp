// The decoder on movies from the data kit's writer, through both file back-ends: frame reading, pictures at the
// output formats, refinement with skips and seeks, sound in record order, and files that end or lie.
#include "frontend/movie/MovieDecoder.h"
#include "frontend/movie/MovieFileBackEnd.h"
#include "frontend/movie/MovieTransform.h"
#include "tools/datakit/QvvWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

class MovieDecoderTest : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override { MOV_SetFileBackEnd(GetParam()); }
    void TearDown() override
    {
        MOV_SetFileBackEnd(0);
        std::error_code ec;
        for (const std::string& f : files_) {
            std::filesystem::remove(f, ec);
        }
    }
    std::string Write(const std::vector<uint8_t>& bytes)
    {
        const std::string name =
            (std::filesystem::temp_directory_path() /
             ("movie_" + std::to_string(::getpid()) + "_" + std::to_string(files_.size()) + ".qvv"))
                .string();
        std::ofstream(name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        files_.push_back(name);
        return name;
    }
    MOV_t* Open(const std::vector<uint8_t>& bytes)
    {
        int32_t code = -1;
        MOV_t* m = MOV_Open(Write(bytes).c_str(), &code);
        EXPECT_EQ(code, kMovOpened);
        return m;
    }

private:
    std::vector<std::string> files_;
};

// A moving picture: a gradient with a checker that moves by a macroblock each frame.
std::vector<QvvPicture> Moving(int width, int height, int frames)
{
    std::vector<QvvPicture> out;
    for (int f = 0; f < frames; ++f) {
        RgbPicture rgb(width, height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const bool check = (((x + 16 * f) / 16) + (y / 16)) % 2;
                rgb.Set(x, y, uint8_t(x * 255 / width), uint8_t(check ? 220 : 30), uint8_t(y * 255 / height));
            }
        }
        out.push_back(QvvPicture_FromRgb(rgb));
    }
    return out;
}

std::vector<int16_t> ToneSound(size_t samples)
{
    std::vector<int16_t> s(samples);
    for (size_t i = 0; i < samples; ++i) {
        s[i] = int16_t(std::lround(8000 * std::sin(double(i) * 0.07)));
    }
    return s;
}

// Every frame's pixels at 1:1, layout 2, 16 bits, decoding the frames that skip says to skip without output.
std::vector<std::vector<uint16_t>> DecodeAll(MOV_t* m, int w, int h, const std::vector<bool>& skip = {})
{
    MOV_SetOutputFormat(w * 2, 2, 0);
    std::vector<std::vector<uint16_t>> frames;
    MOV_ReadFrame(m);
    int f = 0;
    while (MOV_ReadFrame(m)) {
        std::vector<uint16_t> px(size_t(w) * size_t(h), 0);
        if (size_t(f) < skip.size() && skip[size_t(f)]) {
            MOV_SkipFrame(m);
        } else {
            MOV_DecodeFrame(m, reinterpret_cast<uint8_t*>(px.data()));
        }
        frames.push_back(px);
        ++f;
    }
    return frames;
}

TEST_P(MovieDecoderTest, ReadsEveryFrameOnceAndFlatFramesExactly)
{
    QvvMovieSpec spec;
    spec.width = 32;
    spec.height = 32;
    std::vector<QvvPicture> pictures;
    for (int f = 0; f < 5; ++f) {
        pictures.push_back(QvvPicture_Flat(32, 32, 8 * (5 + f * 6), 0, 0));
    }
    MOV_t* m = Open(QvvWriter_Write(spec, pictures, {}));
    ASSERT_NE(m, nullptr);
    int trues = 0;
    MOV_SetOutputFormat(64, 1, 0);
    std::vector<uint16_t> px(32 * 32);
    while (MOV_ReadFrame(m)) {
        if (++trues >= 2) {
            ASSERT_TRUE(MOV_DecodeFrame(m, reinterpret_cast<uint8_t*>(px.data())));
            const uint16_t grey = uint16_t((5 + (trues - 2) * 6) * 0x421);
            for (uint16_t p : px) {
                ASSERT_EQ(p, grey) << "frame " << trues - 2;
            }
        }
    }
    EXPECT_EQ(trues, 6); // frames + 1
    MOV_Close(m);
}

TEST_P(MovieDecoderTest, RefinementSkipsAndSeeksMatchTheSequentialDecode)
{
    const int w = 48, h = 32;
    const std::vector<QvvPicture> pictures = Moving(w, h, 9);
    QvvMovieSpec spec;
    spec.width = w;
    spec.height = h;
    spec.quant = 1;
    const std::vector<std::vector<uint16_t>> key = [&] {
        MOV_t* m = Open(QvvWriter_Write(spec, pictures, {}));
        auto f = DecodeAll(m, w, h);
        MOV_Close(m);
        return f;
    }();
    ASSERT_EQ(key.size(), 9u);
    spec.keyInterval = 4;
    const std::vector<uint8_t> refined = QvvWriter_Write(spec, pictures, {});
    MOV_t* m = Open(refined);
    EXPECT_EQ(DecodeAll(m, w, h), key); // interval 4 decodes as interval 1
    MOV_Close(m);
    // Skipping frame 1 still keeps its coefficients; skipping frame 3 needs nothing before key frame 4.
    m = Open(refined);
    const auto skipped = DecodeAll(m, w, h, {false, true, false, true});
    MOV_Close(m);
    for (size_t f : {0u, 2u, 4u, 5u, 8u}) {
        EXPECT_EQ(skipped[f], key[f]) << f;
    }
    // Seeks reach key frames only; the frame there equals the sequential decode.
    m = Open(refined);
    EXPECT_FALSE(MOV_Seek(m, 9));
    EXPECT_FALSE(MOV_Seek(m, 3));
    ASSERT_TRUE(MOV_Seek(m, 4));
    std::vector<uint16_t> px(size_t(w * h));
    MOV_SetOutputFormat(w * 2, 2, 0);
    ASSERT_TRUE(MOV_DecodeFrame(m, reinterpret_cast<uint8_t*>(px.data())));
    EXPECT_EQ(px, key[4]);
    ASSERT_TRUE(MOV_ReadFrame(m));
    ASSERT_TRUE(MOV_DecodeFrame(m, reinterpret_cast<uint8_t*>(px.data())));
    EXPECT_EQ(px, key[5]);
    MOV_Close(m);
}

TEST_P(MovieDecoderTest, SoundComesInRecordOrderWithTheLeadIn)
{
    QvvMovieSpec spec;
    spec.width = 16;
    spec.height = 16;
    spec.audio = true;
    spec.samplesPerFrame = 100;
    spec.leadIn = 2;
    const int frames = 5;
    const std::vector<int16_t> sound = ToneSound(size_t((frames + 2) * 100));
    MOV_t* m = Open(QvvWriter_Write(spec, Moving(16, 16, frames), sound));
    ASSERT_NE(m, nullptr);
    std::vector<int16_t> heard;
    auto take = [&](const uint8_t* s) {
        for (int i = 0; s && i < 100; ++i) {
            heard.push_back(int16_t(s[2 * i] | s[2 * i + 1] << 8));
        }
        return s != nullptr;
    };
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(MOV_NextFrame(m));
        ASSERT_TRUE(take(MOV_NextAudio(m)));
    }
    MOV_ReadFrame(m);
    std::vector<bool> got;
    while (MOV_ReadFrame(m)) {
        got.push_back(take(MOV_NextAudio(m)));
    }
    // The last lead-in-many frames have no sound of their own.
    EXPECT_EQ(got, (std::vector<bool>{true, true, true, false, false}));
    EXPECT_EQ(heard, std::vector<int16_t>(sound.begin(), sound.begin() + frames * 100));
    MOV_Close(m);

    // Sound only: no pictures, and the buffer stays as it was.
    spec.video = false;
    m = Open(QvvWriter_Write(spec, {}, sound));
    ASSERT_NE(m, nullptr);
    MOV_NextFrame(m);
    MOV_NextFrame(m);
    MOV_ReadFrame(m);
    MOV_ReadFrame(m);
    uint8_t untouched[16] = {1, 2, 3};
    EXPECT_FALSE(MOV_DecodeFrame(m, untouched));
    EXPECT_EQ(untouched[2], 3);
    MOV_Close(m);
}

TEST_P(MovieDecoderTest, FilesThatEndOrLieStopTheMovie)
{
    QvvMovieSpec spec;
    spec.width = 32;
    spec.height = 16;
    spec.audio = true;
    spec.samplesPerFrame = 50;
    const std::vector<uint8_t> good = QvvWriter_Write(spec, Moving(32, 16, 4), ToneSound(200));
    auto frames = [&](const std::vector<uint8_t>& bytes) {
        MOV_t* m = Open(bytes);
        if (!m) {
            return -1;
        }
        MOV_SetOutputFormat(128, 2, 8);
        std::vector<uint8_t> px(128 * 32);
        int n = 0;
        MOV_ReadFrame(m);
        while (MOV_ReadFrame(m) && MOV_DecodeFrame(m, px.data())) {
            MOV_NextAudio(m);
            ++n;
        }
        MOV_Close(m);
        return n;
    };
    // What stderr says about a run: nothing for a whole movie, one line for one that ends early.
    auto said = [&](const std::vector<uint8_t>& bytes, int* n) {
        ::testing::internal::CaptureStderr();
        *n = frames(bytes);
        return ::testing::internal::GetCapturedStderr();
    };
    int n = 0;
    EXPECT_EQ(said(good, &n), "");
    EXPECT_EQ(n, 4);
    std::vector<uint8_t> cut = good;
    cut.resize(cut.size() - 10);
    // The last record comes short: stdio knows at the read, the reader thread at the wait after it.
    const std::string cutText = said(cut, &n);
    EXPECT_EQ(n, GetParam() ? 3 : 2);
    EXPECT_NE(cutText.find("ends early at record"), std::string::npos) << cutText;
    EXPECT_NE(cutText.find(".qvv ends early"), std::string::npos) << "names the file: " << cutText;
    EXPECT_NE(cutText.find("cut short"), std::string::npos) << cutText;
    EXPECT_EQ(cutText.find('\n'), cutText.size() - 1) << "once";
    // A picture length beyond its record.
    std::vector<uint8_t> lying = good;
    const size_t firstRecord = kQvvHeaderSize + kQvvVideoHeaderSize + kQvvAudioHeaderSize + 16;
    StoreLE32(lying.data() + firstRecord, 100000);
    const std::string lyingText = said(lying, &n);
    EXPECT_EQ(n, 0);
    EXPECT_NE(lyingText.find("a frame record is damaged"), std::string::npos) << lyingText;
    // No end of frame: the picture part is cut short of its end marker.
    std::vector<uint8_t> words = good;
    StoreLE32(words.data() + kQvvOffsetRunLengthWords, LoadLE32(words.data() + kQvvOffsetRunLengthWords) - 1);
    EXPECT_LT(frames(words), 4);

    int32_t code = -1;
    EXPECT_EQ(MOV_Open("no/such/movie.qvv", &code), nullptr);
    EXPECT_EQ(code, kMovOpenFailed);
}

INSTANTIATE_TEST_SUITE_P(BackEnds, MovieDecoderTest, ::testing::Values(0, 1),
                         [](const auto& p) { return p.param ? "ReaderThread" : "Stdio"; });

TEST(MovieReaderThread, WaitsReadsAndCloses)
{
    MOV_SetFileBackEnd(1);
    const std::string name =
        (std::filesystem::temp_directory_path() / ("reader_" + std::to_string(::getpid()))).string();
    std::vector<uint8_t> data(100000);
    for (size_t i = 0; i < data.size(); ++i) {
        data[i] = uint8_t(i * 7);
    }
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    EXPECT_EQ(gMovFileBackEnd.open("no/such/file"), nullptr);
    void* h = gMovFileBackEnd.open(name.c_str());
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(gMovFileBackEnd.wait(h), 1); // nothing pending: the result of opening
    std::vector<uint8_t> got(60000);
    ASSERT_EQ(gMovFileBackEnd.read(h, got.data(), got.size()), 1); // right after open
    EXPECT_EQ(gMovFileBackEnd.wait(h), 1);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin()));
    EXPECT_EQ(gMovFileBackEnd.seek(h, 10, SEEK_SET), 0);
    ASSERT_EQ(gMovFileBackEnd.read(h, got.data(), 1000), 1);
    gMovFileBackEnd.close(h); // with the read pending: it finishes first
    // A short read: the wait says so, and the seek after it fails instead of reporting success.
    h = gMovFileBackEnd.open(name.c_str());
    ASSERT_NE(h, nullptr);
    gMovFileBackEnd.seek(h, 50000, SEEK_SET);
    ASSERT_EQ(gMovFileBackEnd.read(h, got.data(), got.size()), 1);
    EXPECT_EQ(gMovFileBackEnd.wait(h), 0);
    EXPECT_NE(gMovFileBackEnd.seek(h, 0, SEEK_SET), 0);
    gMovFileBackEnd.close(h);
    MOV_SetFileBackEnd(0);
    std::filesystem::remove(name);
}

} // namespace
