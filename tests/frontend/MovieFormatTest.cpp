// Movie file layout: what the writer lays down and what the header and table checks refuse.
#include "frontend/movie/MovieFormat.h"
#include "tools/datakit/QvvWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Builds a small valid movie of 32 by 16 with 20 samples to a record. Each frame has its own grey,
// and a movie without video gets no pictures.
std::vector<uint8_t> Movie(bool video, bool audio, int frames, int leadIn = 0)
{
    QvvMovieSpec spec;
    spec.video = video;
    spec.audio = audio;
    spec.width = 32;
    spec.height = 16;
    spec.samplesPerFrame = 20;
    spec.leadIn = leadIn;
    std::vector<QvvPicture> pictures;
    for (int f = 0; f < (video ? frames : 0); ++f) {
        pictures.push_back(QvvPicture_Flat(32, 16, 40 + 10 * f, 0, 0));
    }
    // Sound covers the lead-in records as well as the frames. It is passed even when audio is
    // false, and the spec then keeps it out of the file.
    std::vector<int16_t> sound(size_t((frames + leadIn) * 20), 0);
    for (size_t i = 0; i < sound.size(); ++i) {
        sound[i] = int16_t(i * 37 % 1000);
    }
    return QvvWriter_Write(spec, pictures, sound);
}

// Runs the two checks in file order on one reader, as the table begins where the headers end. The
// first refusal is the code returned, and the table isn't read after one.
int32_t Open(const std::vector<uint8_t>& file, QvvInfo* out = nullptr)
{
    QvvInfo info;
    ByteReader in(file.data(), file.size());
    int32_t code = QvvReadHeaders(in, info);
    if (code == kMovOpened) {
        code = QvvReadTable(in, info);
    }
    // Filled in after a refusal too, so info is only meaningful when the code is kMovOpened.
    if (out) {
        *out = info;
    }
    return code;
}

// Overwrites four bytes, low byte first. There is no bounds check: at + 4 must lie within the
// file.
void Patch32(std::vector<uint8_t>& f, size_t at, uint32_t v)
{
    StoreLE32(f.data() + at, v);
}

TEST(QvvLayout, HeadersTableAndRecords)
{
    QvvInfo info;
    // Three frames and a lead-in of 2 make 5 records, of which 0 and 1 hold sound only.
    const std::vector<uint8_t> both = Movie(true, true, 3, 2);
    ASSERT_EQ(Open(both, &info), kMovOpened);
    EXPECT_EQ(info.Records(), 5);
    EXPECT_EQ(info.video.width, 32);
    EXPECT_EQ(info.audio.samplesPerFrame, 20);
    // Records follow the table back to back; a frame record with both parts is its size plus the length word.
    size_t offset = kQvvHeaderSize + kQvvVideoHeaderSize + kQvvAudioHeaderSize + 4 * 5;
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(info.RecordBytes(r), info.table[size_t(r)] + (r >= 2 ? 4 : 0));
        QvvRecordParts parts;
        ASSERT_TRUE(QvvSplitRecord(info, r, both.data() + offset, parts)) << r;
        EXPECT_EQ(parts.videoSize > 0, r >= 2);
        EXPECT_GT(parts.audioSize, 0u);
        offset += info.RecordBytes(r);
    }
    // The walk ends on the last byte, so the records leave no gap and nothing follows them.
    EXPECT_EQ(offset, both.size());

    // Sound only: the audio header sits right after the main header.
    const std::vector<uint8_t> sound = Movie(false, true, 4, 1);
    ASSERT_EQ(Open(sound, &info), kMovOpened);
    // The main header is 20 bytes, and this field is 12 bytes into the audio header.
    EXPECT_EQ(LoadLE32(sound.data() + 20 + 12), 20u); // samples per frame
    EXPECT_EQ(info.header.frames, 4);
    EXPECT_EQ(info.Records(), 5);
    // Pictures only: no lead-in, one entry per frame.
    const std::vector<uint8_t> pictures = Movie(true, false, 4);
    ASSERT_EQ(Open(pictures, &info), kMovOpened);
    EXPECT_EQ(info.LeadIn(), 0);
    EXPECT_EQ(info.table.size(), 4u);
    // 16 is four table entries of 4 bytes. A record with one part has no length word, so its table
    // entry is its whole size.
    EXPECT_EQ(pictures.size(), kQvvHeaderSize + kQvvVideoHeaderSize + 16 + info.table[0] + info.table[1] +
                                   info.table[2] + info.table[3]);
}

TEST(QvvLayout, OpenCodes)
{
    const std::vector<uint8_t> good = Movie(true, true, 2, 1);
    struct Case
    {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        int32_t code;
    };
    // Each case changes one thing in a valid movie. 24 is the size of the video header, and 44
    // that of the video and audio headers together. The cut at 44 + 6 leaves one and a half of the
    // three table entries, and 44 + 4 is the second entry. A field out of range gives
    // kMovOutOfMemory, while a file that ends too soon gives kMovOpenFailed.
    const Case cases[] = {
        {"magic with a non-zero fourth byte", [](auto& f) { f[3] = 1; }, kMovNotAMovie},
        {"version 2", [](auto& f) { Patch32(f, 4, 2); }, kMovBadVersion},
        {"empty", [](auto& f) { f.clear(); }, kMovOpenFailed},
        {"cut in the headers", [](auto& f) { f.resize(30); }, kMovOpenFailed},
        {"cut in the table", [](auto& f) { f.resize(kQvvHeaderSize + 44 + 6); }, kMovOpenFailed},
        {"fps 0", [](auto& f) { Patch32(f, kQvvOffsetFps, 0); }, kMovOutOfMemory},
        {"fps negative", [](auto& f) { Patch32(f, kQvvOffsetFps, uint32_t(-5)); }, kMovOutOfMemory},
        {"width 4096", [](auto& f) { Patch32(f, kQvvOffsetWidth, 4096); }, kMovOutOfMemory},
        {"width 0", [](auto& f) { Patch32(f, kQvvOffsetWidth, 0); }, kMovOutOfMemory},
        {"height 241", [](auto& f) { Patch32(f, kQvvOffsetHeight, 241); }, kMovOutOfMemory},
        {"frame count past every limit", [](auto& f) { Patch32(f, kQvvOffsetFrames, 0x40000000); }, kMovOutOfMemory},
        {"samples per frame 2", [](auto& f) { Patch32(f, kQvvHeaderSize + 24 + 12, 2); }, kMovOutOfMemory},
        {"lead-in above the frames", [](auto& f) { Patch32(f, kQvvHeaderSize + 24 + 16, 3); }, kMovOutOfMemory},
        {"largest picture part 4 GB", [](auto& f) { Patch32(f, kQvvOffsetLargestVideo, 0xFFFFFFFF); }, kMovOutOfMemory},
        {"table entry beyond a half", [](auto& f) { Patch32(f, kQvvHeaderSize + 44 + 4, 100000); }, kMovOutOfMemory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so damage doesn't add up.
        std::vector<uint8_t> f = good;
        c.damage(f);
        EXPECT_EQ(Open(f), c.code);
    }
}

TEST(QvvLayout, LargestPartsAreExactMaxima)
{
    // One lower than the writer's maximum and some record no longer fits its part.
    const std::vector<uint8_t> file = Movie(true, true, 3, 1);
    // The second field is the largest sound part, 8 bytes into the audio header.
    for (size_t field : {kQvvOffsetLargestVideo, kQvvHeaderSize + 24 + 8}) {
        SCOPED_TRACE(field);
        std::vector<uint8_t> f = file;
        Patch32(f, field, LoadLE32(f.data() + field) - 1);
        QvvInfo info;
        if (Open(f, &info) != kMovOpened) {
            continue; // the table check may already refuse it
        }
        bool allFit = true;
        size_t offset = kQvvHeaderSize + 44 + 4 * size_t(info.Records());
        for (int r = 0; r < info.Records(); ++r) {
            QvvRecordParts parts;
            // After the first part that doesn't fit, && skips the remaining splits, but the offset
            // still moves on. The table is unchanged, so RecordBytes still gives the true record
            // sizes.
            allFit = allFit && QvvSplitRecord(info, r, f.data() + offset, parts);
            offset += info.RecordBytes(r);
        }
        EXPECT_FALSE(allFit);
    }
}

} // namespace

// A movie written a frame at a time is the file QvvWriter_Write makes of the same frames: key and refined frames,
// still and moving blocks, with and without sound, and frames given to a movie without pictures.
TEST(QvvLayout, FrameAtATimeWriterMakesTheSameFile)
{
    for (bool video : {true, false}) {
        for (bool audio : {true, false}) {
            for (int keyInterval : {1, 3}) {
                QvvMovieSpec spec;
                spec.video = video;
                spec.audio = audio;
                // Neither side is a multiple of 16: 40 is two and a half macroblocks and 24 is one
                // and a half, so the blocks at the right and bottom edges are only partly covered
                // by the picture.
                spec.width = 40;
                spec.height = 24;
                // With interval 3, the seven frames have key frames at 0, 3 and 6 and refined ones
                // between them. With interval 1 every frame is a key frame.
                spec.keyInterval = keyInterval;
                spec.quant = 2;
                spec.samplesPerFrame = 20;
                // The lead-in is sound ahead of the pictures, so a movie without sound has none.
                spec.leadIn = audio ? 2 : 0;
                std::vector<QvvPicture> pictures;
                for (int f = 0; f < 7; ++f) {
                    RgbPicture rgb(40, 24);
                    for (int y = 0; y < 24; ++y) {
                        for (int x = 0; x < 40; ++x) {
                            // The left half still, the right half moving from frame to frame.
                            const int t = x < 20 ? 0 : f;
                            rgb.Set(x, y, uint8_t((x * 7 + t * 29) & 255), uint8_t((y * 11 + t * 13) & 255),
                                    uint8_t((x * y + t) & 255));
                        }
                    }
                    pictures.push_back(QvvPicture_FromRgb(rgb));
                }
                std::vector<int16_t> sound(size_t((7 + spec.leadIn) * 20));
                for (size_t i = 0; i < sound.size(); ++i) {
                    // The subtraction is unsigned and wraps below 1500, and the cast to 16 bits
                    // brings the negative value back: i = 0 gives -1500.
                    sound[i] = int16_t(i * 211 % 3000 - 1500);
                }
                // Frames go in one by one in order, and the sound is given whole at the end. The
                // pictures are added even when video is false, where both ways of writing must
                // leave them out.
                QvvWriter writer(spec);
                for (const QvvPicture& p : pictures) {
                    writer.Add(p);
                }
                // Compares every byte of the two files. The three digits in a failure message are
                // video, audio and the key interval.
                EXPECT_EQ(writer.Finish(sound), QvvWriter_Write(spec, pictures, sound))
                    << video << audio << keyInterval;
            }
        }
    }
}
