// The sample sprite art splits into its chunks, plays through the engine at its users' sets and sizes, and repeats.
#include "tools/mksample/SampleArt.h"

#include "PSXEmu/Arena.h"
#include "PSXEmu/ByteReader.h"
#include "PSXEmu/PSXEMU.h"
#include "engine/core/GameObject.h"
#include "engine/core/PtrArray.h"
#include "engine/render/DisplayBuffers.h"
#include "engine/render/FrameCodec.h"
#include "engine/render/SpriteAnim.h"
#include "engine/render/Vram.h"
#include "engine/resources/ResourceHeap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// Its own namespace: the test programs compile their files in batches.
namespace sample_art_test {

namespace {

// Builds the sample sprite files of levels 0 and 1 in memory and holds them against a table of
// expected chunks, set offsets and size limits. Files come from Build, are looked up by name, go
// through Load onto the resource heap, and are then played by a SpriteAnim on the chunk found by
// type and id. The heap, video memory and gAnimationList are engine globals, so the fixture sets
// them up before each test and takes them down after it. The last test needs only the builders and
// compares two runs of them.
constexpr uint32_t kAnim = ResourceType_Make("Anim");
constexpr uint32_t kPalt = ResourceType_Make("Palt");

struct SetCase
{
    // Byte offset from the start of the resource's data, after its header. SetAnimation and
    // ImageAt both take it, so a change in the art's layout moves these numbers.
    uint32_t offset;
    bool loop;
    uint16_t minFrames; // what the set's user steps through
};

struct AnimCase
{
    uint32_t id;
    // Upper limits, not exact sizes: they are handed to Init, and every frame of every set has to
    // fit within them.
    int16_t maxWidth, maxHeight;
    // Must not be empty, as the first set is the one the animation is opened with.
    std::vector<SetCase> sets;
};

struct FileCase
{
    int level; // 0 start level, 1 mines
    const char* name;
    std::vector<std::pair<uint32_t, uint32_t>> chunks; // type, id in file order
    std::vector<AnimCase> anims;
};

// Every file a level builds needs a row here, since the number of rows is compared with the number
// of files built. SHADOW.BAN has a row in both levels, so a name identifies a file only together
// with its level.
const std::vector<FileCase>& Files()
{
    static const std::vector<FileCase> kFiles = {
        {0,
         "STARTANM.BND",
         {{kAnim, 8002}, {kAnim, 367}, {kPalt, 8003}},
         {{8002, 150, 65, {{13912, true, 1}, {13924, true, 1}, {13936, true, 1}}}, {367, 92, 47, {{4176, false, 2}}}}},
        {0, "STDOOR.BAN", {{kAnim, 8001}}, {{8001, 233, 125, {{50212, false, 2}}}}},
        {0, "KIVINTRO.BAN", {{kAnim, 131}}, {{131, 233, 125, {{25888, false, 2}}}}},
        {0,
         "KIVSPEK2.BAN",
         {{kAnim, 132}},
         {{132, 233, 125, {{247620, false, 2}, {247684, false, 2}, {247808, true, 2}, {247924, false, 2}}}}},
        {0,
         "KIVSPEAK.BAN",
         {{kAnim, 130}},
         {{130,
           233,
           125,
           {{693504, false, 2},
            {693556, false, 2},
            {693672, false, 2},
            {693748, false, 2},
            {693772, true, 2},
            {693912, false, 2},
            {693956, false, 2},
            {694084, false, 2},
            {694132, false, 2},
            {694200, false, 2}}}}},
        {0, "LOADING.BAN", {{kAnim, 8010}}, {{8010, 50, 38, {{900, false, 1}}}}},
        {0, "EMOHAP.BAN", {{kAnim, 201}}, {{201, 54, 47, {{1252, true, 2}}}}},
        {0, "EMOANGRY.BAN", {{kAnim, 202}}, {{202, 54, 47, {{1076, true, 2}}}}},
        {0, "EMONORM.BAN", {{kAnim, 203}}, {{203, 54, 47, {{1248, true, 2}}}}},
        {0, "SHADOW.BAN", {{kAnim, 2035}}, {{2035, 64, 6, {{240, true, 1}}}}},
        {0, "DUST.BAN", {{kAnim, 303}}, {{303, 61, 44, {{4488, false, 2}}}}},
        {0, "SPOTLITE.BAN", {{kAnim, 316}}, {{316, 57, 32, {{1536, true, 1}}}}},
        // The door opens by playing its closing set backwards from frame 3.
        {1, "DOOR.BAN", {{kAnim, 2012}}, {{2012, 77, 69, {{8692, true, 1}, {8704, false, 4}}}}},
        // The lever sounds on frame 3 of a pull.
        {1,
         "SWITCH1.BAN",
         {{kAnim, 1009}},
         {{1009, 66, 40, {{5696, true, 1}, {5708, false, 4}, {5760, false, 2}, {5796, false, 4}, {5848, false, 2}}}}},
        {1, "SHADOW.BAN", {{kAnim, 2035}}, {{2035, 64, 6, {{240, true, 1}}}}},
    };
    return kFiles;
}

SampleFiles Build(int level)
{
    SampleFiles files;
    std::string error;
    const bool ok = level == 0 ? SampleArt_StartLevel(&files, &error) : SampleArt_Mines(&files, &error);
    // A failed build is reported but does not stop the test; the caller still gets whatever files
    // were made.
    EXPECT_TRUE(ok) << error;
    return files;
}

// The result points into the given collection, which must outlive it; null when no file has that
// name.
const SampleFile* FindFile(const SampleFiles& files, const std::string& name)
{
    for (const SampleFile& f : files) {
        if (f.name == name) {
            return &f;
        }
    }
    return nullptr;
}

class SampleArtTest : public testing::Test
{
protected:
    // When an ASSERT fails in here GoogleTest skips the test body but still calls TearDown.
    void SetUp() override
    {
        ASSERT_TRUE(Arena_Init(16u << 20));
        ResourceHeap_Init();
        PSXEMU_Init(0);
        ASSERT_EQ(PSXEMU_SetDispType(DISPTYPE_RGB555), 0);
        ASSERT_EQ(PSXEMU_VideoAlloc(), 0);
        Vram_Reset();
        // The corners are inclusive, so this keeps the 640 by 480 picture area, and the palettes
        // start on the row right below it, 480.
        Vram_Reserve(0, 0, 639, 479);
        Palette_InitArea(0, 480, 1024, 32);
        gAnimationList = new PtrArray(30);
    }
    void TearDown() override
    {
        delete gAnimationList;
        // Cleared so that no later test finds a pointer to the deleted list.
        gAnimationList = nullptr;
        PSXEMU_VideoRelease();
        Arena_Shutdown();
    }

    // Reads a file onto a heap block as the loader does and splits it into its chunks.
    static std::vector<ResourceHandle> Load(const std::vector<uint8_t>& file)
    {
        // Rounds up to whole 2048-byte sectors: 2048 bytes take one, 2049 take (2049 + 2047) /
        // 2048 = 2.
        const uint32_t sectors = uint32_t((file.size() + 2047) / 2048);
        ResourceHandle block = ResourceHeap_AllocBlock(sectors * 2048, kResourceFitFirst);
        EXPECT_NE(block, nullptr);
        if (!block) {
            return {};
        }
        ResourceHeap_GetHeader(block)->type = kResourceTypePend;
        // The copy starts at the block's header, not at its data, so the file's leading bytes take
        // the header's place.
        auto* at = reinterpret_cast<uint8_t*>(ResourceHeap_GetHeader(block));
        // Zeroes what the file leaves of its last sector, so the split does not meet old heap
        // contents after the final chunk.
        std::memset(at, 0, sectors * 2048);
        std::memcpy(at, file.data(), file.size());
        PtrArray out(8);
        ResourceHeap_SplitFile(block, &out);
        std::vector<ResourceHandle> chunks;
        for (int16_t i = 0; i < out.count; ++i) {
            chunks.push_back(static_cast<ResourceHandle>(out.items[i]));
        }
        return chunks;
    }

    // Offset of frame f's image in the set at offset, read from the resource data; -1 when it is not there.
    static int64_t ImageAt(ResourceHandle anim, uint32_t set, int frame)
    {
        // A set has 8 bytes, then one 32-bit offset per frame to that frame's record, whose first
        // word is the image's offset. Frame 3 of the set at 8704 is looked up at 8704 + 8 + 12 =
        // 8724. All offsets count from the start of the data.
        const ResourceHeader* header = ResourceHeap_GetHeader(anim);
        ByteReader r(ResourceHeap_Data(anim), header->size - kResourceHeaderSize);
        if (!r.Seek(set + 8 + 4u * uint32_t(frame))) {
            return -1;
        }
        const uint32_t record = r.U32();
        if (!r.Ok() || !r.Seek(record)) {
            return -1;
        }
        const uint32_t image = r.U32();
        // An image offset of 0 counts as no image. The wider return type keeps -1 apart from any
        // 32-bit offset.
        return r.Ok() && image != 0 ? int64_t(image) : -1;
    }
};

TEST_F(SampleArtTest, EveryFilePlaysThroughTheEngineAtItsSetsAndSizes)
{
    const SampleFiles built[2] = {Build(0), Build(1)};
    for (int level = 0; level < 2; ++level) {
        // Catches a built file that has no row in the table; a row without its file fails at the
        // lookup below.
        size_t expected = 0;
        for (const FileCase& k : Files()) {
            expected += k.level == level ? 1 : 0;
        }
        EXPECT_EQ(built[level].size(), expected) << "level " << level;
    }
    for (const FileCase& k : Files()) {
        SCOPED_TRACE(std::string(k.name) + " of level " + std::to_string(k.level));
        const SampleFile* file = FindFile(built[k.level], k.name);
        ASSERT_NE(file, nullptr);
        // Starts the heap afresh for each file, because id 2035 occurs in both levels and the
        // search below goes by type and id.
        ResourceHeap_Init();
        const std::vector<ResourceHandle> chunks = Load(file->bytes);
        ASSERT_EQ(chunks.size(), k.chunks.size());
        for (size_t i = 0; i < chunks.size(); ++i) {
            EXPECT_EQ(ResourceHeap_GetHeader(chunks[i])->type, k.chunks[i].first) << i;
            EXPECT_EQ(ResourceHeap_GetHeader(chunks[i])->id, k.chunks[i].second) << i;
        }
        for (const AnimCase& a : k.anims) {
            SCOPED_TRACE("'Anim' " + std::to_string(a.id));
            ResourceHandle res = ResourceHeap_Find(kAnim, a.id, 0, 0);
            ASSERT_NE(res, nullptr);
            SpriteAnim anim;
            ASSERT_EQ(anim.Init(int32_t(a.sets[0].offset), nullptr, a.maxWidth, a.maxHeight, res, 1), 1);
            for (const SetCase& s : a.sets) {
                SCOPED_TRACE("set " + std::to_string(s.offset));
                ASSERT_EQ(anim.SetAnimation(int32_t(s.offset), nullptr), 1);
                const uint16_t count = anim.GetFrameCount();
                ASSERT_GE(count, s.minFrames);
                EXPECT_EQ((anim.flags & AnimFlag::Loop) != 0, s.loop);
                for (int f = 0; f < count; ++f) {
                    anim.SetFrame(int16_t(f));
                    anim.Step();
                    // Checked after one Step, so the frame asked for is the one showing and not
                    // the one after it.
                    ASSERT_EQ(anim.frameIndex, f);
                    int16_t w = 0, h = 0;
                    anim.GetImageSize(&w, &h);
                    EXPECT_GT(w, 0);
                    EXPECT_GT(h, 0);
                    EXPECT_LE(w, a.maxWidth) << "frame " << f;
                    EXPECT_LE(h, a.maxHeight) << "frame " << f;
                    // The frame decodes in the engine's decoder to at least its own rows.
                    const int64_t imageAt = ImageAt(res, s.offset, f);
                    ASSERT_GE(imageAt, 0) << "frame " << f;
                    const uint8_t* data = ResourceHeap_Data(res) + imageAt;
                    // Runs to the end of the resource, not of this image, so it only bounds what
                    // the decoder may read.
                    const size_t dataSize = ResourceHeap_GetHeader(res)->size - kResourceHeaderSize - size_t(imageAt);
                    FrameImageInfo info;
                    // The image has an 8-byte header: width, height, depth and compression are
                    // single bytes at 4 to 7, and the pixel data starts at 8.
                    info.width = data[4];
                    info.height = data[5];
                    info.bitsPerPixel = data[6];
                    info.kind = FrameCompression(data[7]);
                    const uint32_t frameBytes =
                        FrameCodec_RowBytes(info.width, info.bitsPerPixel) * uint32_t(info.height);
                    // The 64 spare bytes let the output run past the last row and still fit.
                    std::vector<uint8_t> decoded(frameBytes + 64);
                    const FrameCodecResult r =
                        FrameCodec_DecodeImage(info, std::span<const uint8_t>(data + 8, dataSize - 8), decoded);
                    EXPECT_TRUE(r.Ok()) << "frame " << f << ": " << FrameCodec_StatusText(r.status);
                    // Run-coded frames are drawn straight from their runs, which the port layer must accept.
                    anim.Render(0, 0, nullptr, 0, 0);
                    // Only these two pairings of compression and depth are checked for a run-drawn
                    // quad; other frames just have to render.
                    if ((info.kind == FrameCompression::Runs6 && info.bitsPerPixel == 8) ||
                        (info.kind == FrameCompression::NibbleRuns && info.bitsPerPixel == 4)) {
                        const PolyFT4* quad = anim.Prim(gDisplayBuffers.currentBuffer);
                        ASSERT_NE(quad, nullptr);
                        // The two fields are joined with OR, so one of them being nonzero is
                        // enough.
                        EXPECT_NE(quad->p[2].extra | quad->p[3].extra, 0) << "frame " << f;
                    }
                }
            }
            // Let go before the heap is started afresh for the next file, as the animation uses a
            // resource on it.
            anim.Release();
        }
    }
}

// Opens each slot by itself and compares its depth and palette size with the door's, then takes a
// single animation through all four, which is the use that needs them equal.
TEST_F(SampleArtTest, TheHeadSlotsShareDepthAndPaletteSize)
{
    const SampleFiles files = Build(0);
    const struct
    {
        const char* file;
        uint32_t id;
        int32_t set;
    } kSlots[] = {{"STDOOR.BAN", 8001, 50212},
                  {"KIVINTRO.BAN", 131, 25888},
                  {"KIVSPEK2.BAN", 132, 247808},
                  {"KIVSPEAK.BAN", 130, 693504}};
    std::vector<ResourceHandle> res;
    for (const auto& s : kSlots) {
        const SampleFile* file = FindFile(files, s.file);
        ASSERT_NE(file, nullptr) << s.file;
        // The returned handles are not needed, as the chunk is searched by id. The heap is not
        // restarted between files, so all four resources are present together for the second half.
        Load(file->bytes);
        res.push_back(ResourceHeap_Find(kAnim, s.id, 0, 0));
        ASSERT_NE(res.back(), nullptr) << s.file;
    }
    uint16_t depth = 0;
    int16_t paletteSize = 0;
    for (size_t i = 0; i < res.size(); ++i) {
        SpriteAnim anim;
        ASSERT_EQ(anim.Init(kSlots[i].set, nullptr, 233, 125, res[i], 1), 1) << kSlots[i].file;
        // With neither flag set this is 0, which is compared like any other depth.
        const uint16_t d = anim.flags & (AnimFlag::Pixels8 | AnimFlag::Pixels16);
        if (i == 0) {
            depth = d;
            paletteSize = anim.paletteSlot.size;
        }
        EXPECT_EQ(d, depth) << kSlots[i].file;
        EXPECT_EQ(anim.paletteSlot.size, paletteSize) << kSlots[i].file;
        anim.Release();
    }
    // The menu's one head animation moves from the door through every slot.
    SpriteAnim head;
    ASSERT_EQ(head.Init(50212, nullptr, 233, 125, res[0], 1), 1);
    for (size_t i = 1; i < res.size(); ++i) {
        // Passing a handle moves the animation to another resource; the test above passes null to
        // stay on its own.
        ASSERT_EQ(head.SetAnimation(kSlots[i].set, res[i]), 1) << kSlots[i].file;
        EXPECT_GT(head.GetFrameCount(), 0) << kSlots[i].file;
        EXPECT_NE(head.vramRect.unitWidth, 0) << kSlots[i].file;
    }
    head.Release();
}

// Guards against output that varies from run to run, such as bytes left unset.
TEST_F(SampleArtTest, BuildingTwiceGivesTheSameBytes)
{
    for (int level = 0; level < 2; ++level) {
        const SampleFiles a = Build(level), b = Build(level);
        // Has to stop the test on a mismatch, because the loop indexes both lists by the first
        // one's size.
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].name, b[i].name);
            EXPECT_TRUE(a[i].bytes == b[i].bytes) << a[i].name;
        }
    }
}

} // namespace

} // namespace sample_art_test
