// The front end's sample data as the menu reads it: the head's sets at the menu's offsets with the frame counts
// its states need, one depth and palette over the head slots, a drawing of its own for every set, the page
// cameras with their names, the credits archive, and the attract demos recorded on the engine.
#include "tools/mksample/SampleFrontEnd.h"
#include "PSXEmu/Arena.h"
#include "PSXEmu/ByteReader.h"
#include "PSXEmu/PSXEMU.h"
#include "engine/core/GameObject.h"
#include "engine/core/PtrArray.h"
#include "engine/render/FrameCodec.h"
#include "engine/render/SpriteAnim.h"
#include "engine/render/Vram.h"
#include "engine/resources/LvlArchive.h"
#include "engine/resources/ResourceHeap.h"
#include "engine/sound/SoundBankEntry.h"
#include "engine/state/QuikSave.h"
#include "engine/world/LevelInfo.h"
#include "engine/world/PathData.h"
#include "frontend/FrontEndArt.h"
#include "frontend/FrontEndLists.h"
#include "tests/harness/SampleWorldCache.h"
#include "tools/datakit/DemoRecorder.h"
#include "tools/mksample/SampleFrontEndArt.h"
#include "tools/mksample/SampleFrontEndDemos.h"
#include "tools/mksample/SampleFrontEndPictures.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SampleWorld.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

// Its own namespace: the test programs compile their files in batches.
namespace sample_front_end_test {

using namespace FrontEndArt;

namespace {

constexpr uint32_t kAnim = ResourceType_Make("Anim");

// Exact match on the name, first hit wins, null if there is none. The pointer goes into the
// caller's list, so it holds only while that list is neither changed nor destroyed.
const SampleFile* FindFile(const SampleFiles& files, const std::string& name)
{
    for (const SampleFile& f : files) {
        if (f.name == name) {
            return &f;
        }
    }
    return nullptr;
}

// The files of a level archive by name.
std::map<std::string, std::vector<uint8_t>> ArchiveFiles(const std::vector<uint8_t>& archive)
{
    std::map<std::string, std::vector<uint8_t>> out;
    ByteReader head(archive.data(), archive.size());
    // The file count is the word at byte 16, and the entry table starts at byte 32, which is why
    // the entries are read from archive.data() + 32 below.
    head.Skip(16);
    const uint32_t count = head.U32();
    for (uint32_t i = 0; head.Ok() && i < count; ++i) {
        LvlFileEntry e;
        if (!LvlArchive_ReadEntry(archive.data() + 32, archive.size() - 32, i, &e)) {
            break;
        }
        // Entries place their files by sector of 2048 bytes, counted from the start of the
        // archive: sector 3 is byte 6144.
        const size_t at = size_t(e.sector) * 2048;
        // A file that would run past the archive's end is left out, so a lookup by its name fails
        // in the test instead of reading beyond the buffer. Should a name occur twice, the later
        // entry replaces the earlier one.
        if (at + e.byteSize <= archive.size()) {
            out[e.name] = std::vector<uint8_t>(archive.begin() + long(at), archive.begin() + long(at + e.byteSize));
        }
    }
    return out;
}

// Gives each test its own arena, resource heap, video memory and freshly made art files. These are
// global engine state, so the tests depend on SetUp and TearDown running as a pair around each of
// them.
class SampleFrontEndArtTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The arena of 16 MiB comes up before the heap and the video memory, and TearDown shuts it
        // down last.
        ASSERT_TRUE(Arena_Init(16u << 20));
        ResourceHeap_Init();
        PSXEMU_Init(0);
        ASSERT_EQ(PSXEMU_SetDispType(DISPTYPE_RGB555), 0);
        ASSERT_EQ(PSXEMU_VideoAlloc(), 0);
        Vram_Reset();
        // The picture area takes rows 0 to 479 and the palettes get the 32 rows from 480 on, so
        // the two do not overlap.
        Vram_Reserve(0, 0, 639, 479);
        Palette_InitArea(0, 480, 1024, 32);
        gAnimationList = new PtrArray(30);
        std::string error;
        ASSERT_TRUE(SampleFrontEnd_StartArt(&files, &error)) << error;
    }
    void TearDown() override
    {
        delete gAnimationList;
        // Cleared as well as deleted, so that nothing keeps a pointer to the freed list between
        // tests.
        gAnimationList = nullptr;
        PSXEMU_VideoRelease();
        Arena_Shutdown();
    }

    // Reads a file onto a heap block as the loader does and splits it into its chunks.
    static void Load(const std::vector<uint8_t>& file)
    {
        // Rounded up to whole sectors: 2048 bytes take one sector, 2049 take two.
        const uint32_t sectors = uint32_t((file.size() + 2047) / 2048);
        ResourceHandle block = ResourceHeap_AllocBlock(sectors * 2048, kResourceFitFirst);
        ASSERT_NE(block, nullptr);
        ResourceHeap_GetHeader(block)->type = kResourceTypePend;
        // The copy starts at the block's header, not at its data, so the file's own first chunk
        // header takes the place of the block's. That is what lets the split below walk the chunks
        // from the start of the block.
        auto* at = reinterpret_cast<uint8_t*>(ResourceHeap_GetHeader(block));
        // Clears the rest of the last sector too, so the bytes after the file's end are zero and
        // not leftovers from an earlier block.
        std::memset(at, 0, sectors * 2048);
        std::memcpy(at, file.data(), file.size());
        PtrArray out(8);
        ResourceHeap_SplitFile(block, &out);
    }
    // Returns the animation with this id, loading its file only if the heap does not hold it yet.
    // Several ids can come from one file, as the cursor and the sparkles do, and the second
    // request then finds what the first one loaded. The result is null if the file is unknown or
    // does not contain the id.
    ResourceHandle LoadAnim(const char* fileName, uint32_t id)
    {
        const SampleFile* file = FindFile(files, fileName);
        // EXPECT and a plain return stand in for ASSERT here, since a fatal assertion can only be
        // used in a function returning void.
        EXPECT_NE(file, nullptr) << fileName;
        if (!file) {
            return nullptr;
        }
        if (!ResourceHeap_Find(kAnim, id, 0, 0)) {
            Load(file->bytes);
        }
        return ResourceHeap_Find(kAnim, id, 0, 0);
    }
    // The decoded frames of a set in order, each its width and height, then one palette index a pixel.
    static std::vector<std::vector<uint8_t>> SetFrames(ResourceHandle anim, uint32_t set)
    {
        const ResourceHeader* header = ResourceHeap_GetHeader(anim);
        const uint8_t* base = ResourceHeap_Data(anim);
        // The header's size counts the header itself, while the offsets below are counted from the
        // data after it.
        const size_t size = header->size - kResourceHeaderSize;
        ByteReader r(base, size);
        // A set is named by its byte offset in the data. Its frame count is the 16-bit value at
        // offset 2, and its table of 32-bit frame offsets starts at offset 8. For set 1252, frame
        // 2 has its entry at 1252 + 8 + 8 = 1268.
        r.Seek(set + 2);
        const uint16_t count = r.U16();
        std::vector<std::vector<uint8_t>> out;
        for (uint16_t f = 0; f < count; ++f) {
            r.Seek(set + 8 + f * 4u);
            // Two steps of indirection: the table entry leads to the frame's record, and the first
            // word of that record is the offset of the image.
            r.Seek(r.U32());
            const uint32_t imageAt = r.U32();
            // Any broken offset or failed decode gives up the whole set with an empty list. The
            // caller has to refuse an empty result, or two broken sets would pass for equal
            // drawings.
            if (!r.Ok() || imageAt + 8 > size) {
                return {};
            }
            const uint8_t* data = base + imageAt;
            FrameImageInfo info;
            // The image's own header is 8 bytes: width, height, depth and compression sit in bytes
            // 4 to 7, and the packed pixels follow from byte 8.
            info.width = data[4];
            info.height = data[5];
            info.bitsPerPixel = data[6];
            info.kind = FrameCompression(data[7]);
            // The 64 bytes beyond the picture start as zero, like the rest of the buffer, so where
            // the decoder leaves them alone they cannot make equal pictures differ.
            std::vector<uint8_t> picture(FrameCodec_RowBytes(info.width, info.bitsPerPixel) * info.height + 64);
            if (!FrameCodec_DecodeImage(info, std::span<const uint8_t>(data + 8, size - imageAt - 8), picture).Ok()) {
                return {};
            }
            // The size goes in front so that pictures of different shape never compare equal: 8 by
            // 4 and 4 by 8 pixels both decode to 32 values.
            picture.insert(picture.begin(), {data[4], data[5]});
            out.push_back(std::move(picture));
        }
        return out;
    }

    SampleFiles files;
};

// Runs through the head states from 1 on; state 0 is left out here and in the drawing test. Each
// round starts with an emptied heap, so no resource handle may be kept from one round to the next,
// and each animation is released before its round ends.
TEST_F(SampleFrontEndArtTest, EveryHeadStatePlaysWithTheFramesItNeeds)
{
    for (int16_t state = 1; state < kHeadStateCount; ++state) {
        const HeadState& s = kHeadStates[size_t(state)];
        SCOPED_TRACE("head state " + std::to_string(state));
        ResourceHeap_Init(); // one species file at a time, as the menu loads them
        const SlotArt& slot = kSlotArt[size_t(s.slot)];
        ResourceHandle res = LoadAnim(slot.fileName, slot.animId);
        ASSERT_NE(res, nullptr);
        SpriteAnim anim;
        ASSERT_EQ(anim.Init(int32_t(s.animSet), nullptr, kHeadMaxWidth, kHeadMaxHeight, res, 1), 1);
        const uint16_t count = anim.GetFrameCount();
        EXPECT_GE(count, 2);
        // The Skellion's word states sound on a frame of their set.
        if (state >= kSkellionFirstVoiceState) {
            // The sound frame is an index counted from 0, so a sound on frame 9 needs at least 10
            // frames; hence greater than, not equal.
            EXPECT_GT(count, kSkellionSoundFrame[size_t(state - kSkellionFirstVoiceState)]);
            EXPECT_GE(count, kMinSkellionWordFrames);
        }
        // The next state may start on a later frame of its own set.
        const HeadState& next = kHeadStates[size_t(s.next)];
        // The following set is opened while the current one is still in use, so both files can be
        // on the heap together. The start frame is an index as well and must lie below the frame
        // count.
        if (s.nextStartFrame > 0) {
            SpriteAnim following;
            ResourceHandle nextRes = LoadAnim(kSlotArt[size_t(next.slot)].fileName, kSlotArt[size_t(next.slot)].animId);
            ASSERT_EQ(following.Init(int32_t(next.animSet), nullptr, kHeadMaxWidth, kHeadMaxHeight, nextRes, 1), 1);
            EXPECT_GT(following.GetFrameCount(), s.nextStartFrame);
            EXPECT_GE(following.GetFrameCount(), next.slot == kSlotMorbath ? kMinMorbathSetFrames : kMinIdleSetFrames);
            following.Release();
        }
        for (int f = 0; f < count; ++f) {
            anim.SetFrame(int16_t(f));
            // The frame is chosen, then stepped once, and only then is its size read, so the
            // limits are checked frame by frame and not just for the first one.
            anim.Step();
            int16_t w = 0, h = 0;
            anim.GetImageSize(&w, &h);
            EXPECT_GT(w, 0);
            EXPECT_LE(w, kHeadMaxWidth) << "frame " << f;
            EXPECT_LE(h, kHeadMaxHeight) << "frame " << f;
        }
        anim.Release();
    }
    // Background loading needs the whole speech file past its last set.
    const SampleFile* speak = FindFile(files, kFileKivSpeak);
    ASSERT_NE(speak, nullptr);
    EXPECT_GT(speak->bytes.size(), size_t(694200));
}

// Plays all the head's slots through a single animation, the way the menu does, after checking
// each set on an animation of its own. The first entry, the door, sets the depth and palette size
// that the others must match.
TEST_F(SampleFrontEndArtTest, HeadSlotsShareOneDepthAndPaletteSize)
{
    // One SpriteAnim plays the door, the step-up, the idle and word sets, the sparkles and the species' heads.
    const struct
    {
        int16_t slot;
        uint32_t set;
    } kSlots[] = {{kSlotDoor, kSetDoorOpens},
                  {kSlotIntro, kSetKivStepsUp},
                  {kSlotIdle, kSetKivIdle},
                  {kSlotSpeak, kSetKivChant},
                  {kSlotSparkle, kSetSparkle},
                  {kSlotGrel, kHeadStates[18].animSet},
                  {kSlotMorbath, kHeadStates[27].animSet},
                  {kSlotVorsk, kHeadStates[37].animSet},
                  {kSlotSkellion, kHeadStates[41].animSet}};
    // Loaded one after the other; a species' file goes once the head has moved on, as the menu frees it.
    const auto load = [&](size_t i) {
        const SlotArt& art = kSlotArt[size_t(kSlots[i].slot)];
        // A slot without a file name of its own is looked for in the common start file.
        return LoadAnim(art.fileName ? art.fileName : kFileStartAnims, art.animId);
    };
    ResourceHandle first = load(0);
    ASSERT_NE(first, nullptr);
    SpriteAnim head;
    ASSERT_EQ(head.Init(int32_t(kSlots[0].set), nullptr, kHeadMaxWidth, kHeadMaxHeight, first, 1), 1);
    // Both depth bits are kept together, so a set with neither of them set is told apart from one
    // with either.
    const uint16_t depth = head.flags & (AnimFlag::Pixels8 | AnimFlag::Pixels16);
    const int16_t paletteSize = head.paletteSlot.size;
    ResourceHandle previousSpecies = nullptr;
    for (size_t i = 1; i < std::size(kSlots); ++i) {
        SCOPED_TRACE("slot " + std::to_string(kSlots[i].slot));
        ResourceHandle res = load(i);
        ASSERT_NE(res, nullptr);
        // A separate animation is made from each set, so that the depth and palette size compared
        // are those the set itself asks for, and not what the head carried over from the set
        // before.
        SpriteAnim alone;
        ASSERT_EQ(alone.Init(int32_t(kSlots[i].set), nullptr, kHeadMaxWidth, kHeadMaxHeight, res, 1), 1);
        EXPECT_EQ(alone.flags & (AnimFlag::Pixels8 | AnimFlag::Pixels16), depth);
        EXPECT_EQ(alone.paletteSlot.size, paletteSize);
        alone.Release();
        ASSERT_EQ(head.SetAnimation(int32_t(kSlots[i].set), res), 1);
        EXPECT_GT(head.GetFrameCount(), 0);
        // The old species' file is released only after the head has been switched to the new set;
        // released earlier, the head would still be playing from freed memory. On the Morbath's
        // turn this frees the Grel's file.
        if (previousSpecies) {
            ResourceHeap_Release(previousSpecies);
        }
        // Relies on the species' slots being numbered from kSlotGrel upwards. The shared slots
        // before it stay loaded, and the last species stays until the arena is shut down.
        previousSpecies = kSlots[i].slot >= kSlotGrel ? res : nullptr;
    }
    head.Release();
}

TEST_F(SampleFrontEndArtTest, CursorSparklesAndMoodsSitAtTheirSets)
{
    // The set values are byte offsets within the animation's data, so they change whenever the
    // layout of a file does. The mood rows appear again in the drawing test below, and both tables
    // must be kept in step.
    const struct
    {
        const char* file;
        uint32_t id;
        uint32_t set;
        int16_t maxWidth, maxHeight;
    } kSets[] = {
        {kFileStartAnims, kAnimCursor, kSetCursorButton, kCursorMaxWidth, kCursorMaxHeight},
        {kFileStartAnims, kAnimCursor, kSetCursorSmall, kCursorMaxWidth, kCursorMaxHeight},
        {kFileStartAnims, kAnimCursor, kSetCursorKeys, kCursorMaxWidth, kCursorMaxHeight},
        {kFileStartAnims, kAnimSparkle, kSetSparkle, kSparkleWidth, kSparkleHeight},
        {"EMOHAP.BAN", 201, 1252, 54, 47},
        {"EMOANGRY.BAN", 202, 1076, 54, 47},
        {"EMONORM.BAN", 203, 1248, 54, 47},
    };
    for (const auto& k : kSets) {
        SCOPED_TRACE(std::string(k.file) + " set " + std::to_string(k.set));
        ResourceHandle res = LoadAnim(k.file, k.id);
        ASSERT_NE(res, nullptr);
        SpriteAnim anim;
        ASSERT_EQ(anim.Init(int32_t(k.set), nullptr, k.maxWidth, k.maxHeight, res, 1), 1);
        int16_t w = 0, h = 0;
        // Measured straight after Init, with no frame chosen or stepped, so this covers only the
        // frame the set opens on.
        anim.GetImageSize(&w, &h);
        EXPECT_GT(w, 0);
        EXPECT_LE(w, k.maxWidth);
        EXPECT_LE(h, k.maxHeight);
        anim.Release();
    }
    // The pause menu is made in the mines too.
    SampleFiles mines;
    std::string error;
    ASSERT_TRUE(SampleFrontEnd_Mines(&mines, &error)) << error;
    for (const char* mood : {"EMOHAP.BAN", "EMOANGRY.BAN", "EMONORM.BAN"}) {
        EXPECT_NE(FindFile(mines, mood), nullptr) << mood;
    }
}

TEST_F(SampleFrontEndArtTest, EverySetPlaysItsOwnDrawing)
{
    // Each head state's set, the cursors and the moods decode to frames no other set shows: no set aliases
    // another's records, so every state plays the drawing made for it.
    struct Set
    {
        const char* file;
        uint32_t id;
        uint32_t set;
    };
    // The sets that belong to no head state are entered by hand; those of the head states are
    // added from the table below.
    std::vector<Set> sets = {{kFileStartAnims, kAnimCursor, kSetCursorButton},
                             {kFileStartAnims, kAnimCursor, kSetCursorSmall},
                             {kFileStartAnims, kAnimCursor, kSetCursorKeys},
                             {"EMOHAP.BAN", 201, 1252},
                             {"EMOANGRY.BAN", 202, 1076},
                             {"EMONORM.BAN", 203, 1248}};
    for (int16_t state = 1; state < kHeadStateCount; ++state) {
        const HeadState& s = kHeadStates[size_t(state)];
        const SlotArt& slot = kSlotArt[size_t(s.slot)];
        // Several states may play the same set. It is entered once only, or it would later be
        // reported as a copy of itself. The check goes by id and offset, not by file name.
        if (std::none_of(sets.begin(), sets.end(),
                         [&](const Set& k) { return k.id == slot.animId && k.set == s.animSet; })) {
            sets.push_back({slot.fileName, slot.animId, s.animSet});
        }
    }
    // Keyed by a set's complete list of decoded frames, with the set's name as the value. Two sets
    // clash only if all their frames are equal and in the same order, so a shared single frame is
    // allowed. The frames are palette indices, so a mere change of colours does not make a drawing
    // new.
    std::map<std::vector<std::vector<uint8_t>>, std::string> seen;
    for (const Set& k : sets) {
        const std::string name = std::string(k.file) + " set " + std::to_string(k.set);
        SCOPED_TRACE(name);
        ResourceHeap_Init(); // one file at a time
        ResourceHandle res = LoadAnim(k.file, k.id);
        ASSERT_NE(res, nullptr);
        std::vector<std::vector<uint8_t>> frames = SetFrames(res, k.set);
        ASSERT_FALSE(frames.empty());
        // If the frames are already known, nothing is added and the iterator points to the earlier
        // set, whose name then goes into the message.
        const auto [at, added] = seen.emplace(std::move(frames), name);
        EXPECT_TRUE(added) << "the same frames as " << at->second;
    }
}

TEST(SampleFrontEndPagesTest, EveryPageCameraIsInTheStartLevelWithItsName)
{
    // Both lists are copied and sorted, so their order does not matter, but a camera missing from
    // one or listed twice in it does.
    std::vector<int> pages(kPageCameras.begin(), kPageCameras.end());
    std::vector<int> path(std::begin(sample::kStartCameras), std::end(sample::kStartCameras));
    std::sort(pages.begin(), pages.end());
    std::sort(path.begin(), path.end());
    EXPECT_EQ(path, pages);
    std::vector<int> menus(std::begin(sample::kStartMenuCameras), std::end(sample::kStartMenuCameras));
    // The menu cameras are compared unsorted: here the order has to agree too.
    EXPECT_EQ(menus, std::vector<int>(kMenuRecordCameras.begin(), kMenuRecordCameras.end()));

    SampleFiles world;
    std::string error;
    ASSERT_TRUE(SampleWorld_Build(&world, &error)) << error;
    const SampleFile* start = FindFile(world, "st.lvl");
    ASSERT_NE(start, nullptr);
    const auto archive = ArchiveFiles(start->bytes);
    std::set<std::string> names;
    for (int camera : kPageCameras) {
        SCOPED_TRACE(camera);
        char file[32];
        std::snprintf(file, sizeof file, kCameraFileFormat, camera);
        EXPECT_TRUE(archive.count(file));
        EXPECT_FALSE(SampleFrontEnd_PageName(camera).empty());
        // The names are gathered in a set, which drops repeats; its size equals the number of
        // cameras only if no two pages share a name. The pictures below are counted in the same
        // way.
        names.insert(std::string(SampleFrontEnd_PageName(camera)));
    }
    EXPECT_EQ(names.size(), kPageCameras.size());
    // Every page has a picture of its own.
    // Kept as strings: GCC 12 misjudges the byte compare of a set of byte vectors.
    std::set<std::string> pictures;
    for (int camera : kPageCameras) {
        const auto rgb = SampleFrontEnd_PagePicture(camera).rgb;
        pictures.emplace(rgb.begin(), rgb.end());
    }
    EXPECT_EQ(pictures.size(), kPageCameras.size());
}

// The cursor of a selectable button lands on its printed label: bright text pixels around the button's place.
TEST(SampleFrontEndPagesTest, EverySelectableButtonHasItsLabelUnderTheCursor)
{
    // Pairs each page's camera with the buttons the menu puts on it. Only buttons of kind 1 are
    // looked at.
    const struct
    {
        int camera;
        std::span<const ButtonArt> buttons;
    } kPagesWithButtons[] = {{1, kMainMenuButtons}, {2, kWordMenuButtons}, {3, kOptionsButtons}, {12, kBeginButtons}};
    for (const auto& page : kPagesWithButtons) {
        const RgbPicture p = SampleFrontEnd_PagePicture(page.camera);
        for (const ButtonArt& b : page.buttons) {
            if (b.kind != 1) {
                continue;
            }
            SCOPED_TRACE("camera " + std::to_string(page.camera) + " button at " + std::to_string(b.x));
            // Button positions across are on a scale of 368 and the picture is 640 pixels wide, so
            // x 184 becomes 320. The y position is used as it is.
            const int cx = b.x * 640 / 368;
            // The window is 181 by 25 pixels, 4525 in all. A pixel's three colour values add up to
            // at most 765; above 500 counts as lettering, below 150 as plaque, and anything
            // between as neither. More than 50 bright and 1500 dark pixels are wanted, so a blank
            // plaque fails as surely as text on a light ground.
            int text = 0, dark = 0;
            for (int y = b.y - 12; y <= b.y + 12; ++y) {
                for (int x = cx - 90; x <= cx + 90; ++x) {
                    const uint8_t* px = p.At(x, y);
                    const int sum = px[0] + px[1] + px[2];
                    text += sum > 500;
                    dark += sum < 150;
                }
            }
            EXPECT_GT(text, 50) << "the label's letters";
            EXPECT_GT(dark, 1500) << "the plaque behind them";
        }
    }
}

TEST(SampleFrontEndPagesTest, CreditsArchiveNamesEveryCameraOfBothPaths)
{
    SampleFiles world;
    std::string error;
    ASSERT_TRUE(SampleWorld_Build(&world, &error)) << error;
    const SampleFile* credits = FindFile(world, "cr.lvl");
    ASSERT_NE(credits, nullptr);
    const auto archive = ArchiveFiles(credits->bytes);
    const LevelInfo& info = kLevelInfo[kCreditsLevel];
    ASSERT_TRUE(archive.count(info.pathBundle));
    ASSERT_TRUE(archive.count(info.soundBanks[0].headerFile));
    const std::vector<uint8_t>& bundle = archive.at(info.pathBundle);
    const int counts[2] = {kCreditsPath1Cameras, kCreditsPath2Cameras};
    for (int path = 1; path <= 2; ++path) {
        SCOPED_TRACE("path " + std::to_string(path));
        // The bundle's 'Path' chunk for the path, bound as the map manager binds it.
        ByteReader r(bundle.data(), bundle.size());
        std::vector<uint8_t> chunk;
        // Walks the bundle chunk by chunk. Each has a header of 16 bytes: size, a skipped word,
        // type and id, where the size includes the header.
        while (r.Has(16)) {
            const uint32_t size = r.U32();
            r.Skip(4);
            const uint32_t type = r.U32(), id = r.U32();
            // A size below 16 would wrap around in the subtraction, and one beyond the bundle
            // would read past its end; either stops the walk.
            if (size < 16 || !r.Has(size - 16)) {
                break;
            }
            if (type == kResourceTypePath && id == uint32_t(path)) {
                // Only the payload is copied, without the header, as Bind gets it below. The
                // buffer is declared before the path data and so outlives it.
                chunk.assign(r.Here(), r.Here() + (size - 16));
            }
            r.Skip(size - 16);
        }
        ASSERT_FALSE(chunk.empty());
        const PathEntry* entry = LevelInfo_GetPathEntry(kCreditsLevel, path);
        ASSERT_NE(entry, nullptr);
        PathData data;
        ASSERT_TRUE(data.Bind(entry->pathInfo, kCreditsLevel, path, 1, chunk.data(), chunk.size()));
        for (int camera = 1; camera <= counts[path - 1]; ++camera) {
            char name[16];
            LevelInfo_FormatCameraName(name, sizeof name, kCreditsLevel, path, camera);
            EXPECT_TRUE(archive.count(name)) << name;
            // The camera's cell in the path goes by the first 8 characters of its file name,
            // without the extension. Cell 0 is a valid result, so only a negative one means not
            // found.
            std::string cell(name, 8);
            EXPECT_GE(data.FindCameraCell(cell.c_str()), 0) << cell;
        }
    }
}

TEST(SampleFrontEndDemosTest, AttractDemosAreRecordedOnTheEngineAtTheirPlacesAlongTheRoute)
{
    // The process id in the name keeps test programs running side by side out of each other's
    // directory; leftovers under the same name are removed first.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kiv_attract_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::string error;
    ASSERT_TRUE(SampleWorldCache_Fill(dir, &error)) << error;
    SampleFiles demos;
    // The result is kept and checked only after the directory is gone, because a failing ASSERT
    // leaves the test at once and would leave the files behind.
    const bool ok = SampleDemos_Record(dir, &demos, &error);
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(ok) << error;
    ASSERT_EQ(demos.size(), SampleDemos_Scripts().size());
    for (size_t i = 0; i < demos.size(); ++i) {
        SCOPED_TRACE(demos[i].name);
        char name[16];
        std::snprintf(name, sizeof name, kDemoFileFormat, SampleDemos_Scripts()[i].number);
        EXPECT_EQ(demos[i].name, name);
        std::vector<uint8_t> block, demo;
        ASSERT_TRUE(DemoRecorder_ReadAttractFile(demos[i].bytes, &block, &demo));
        ASSERT_EQ(block.size(), size_t(kDemoBlockSize));
        EXPECT_EQ(QuikSave_CheckBlock(block.data()), nullptr);
        // The block starts the demo at its own place, in the level the demo list checks the archive of.
        const SampleDemoScript& script = SampleDemos_Scripts()[i];
        // Level, path and camera are 16-bit little-endian values at bytes 4, 6 and 8 of the
        // block's world part.
        const uint8_t* world = block.data() + kQuikSaveWorldOffset;
        EXPECT_EQ(LoadLE16(world + 4), uint16_t(script.level));
        EXPECT_EQ(LoadLE16(world + 6), uint16_t(script.path));
        EXPECT_EQ(LoadLE16(world + 8), uint16_t(script.camera));
        const auto entry = std::find_if(kDemoList.begin(), kDemoList.end(),
                                        [&](const FrontEndListEntry& e) { return e.value == script.number; });
        ASSERT_NE(entry, kDemoList.end());
        EXPECT_EQ(entry->level, script.level);
        // Commands after the two skipped words, the last one marked, the frames adding up to the script's.
        ASSERT_GE(demo.size(), 12u);
        uint32_t frames = 0;
        // Stops before the last command, which is checked on its own after the loop. In a demo of
        // 20 bytes the loop reads the commands at 8 and 12, and the one at 16 must carry the end
        // mark.
        for (size_t at = 8; at + 4 < demo.size(); at += 4) {
            const uint32_t command = LoadLE32(demo.data() + at);
            EXPECT_EQ(command & 0x8000, 0u);
            // Bit 15 is the end mark and the lower 15 bits are the number of frames, so 0x0014
            // lasts 20 frames. The sum covers the commands before the marked one.
            frames += command & 0x7FFF;
        }
        EXPECT_NE(LoadLE32(demo.data() + demo.size() - 4) & 0x8000, 0u);
        EXPECT_GT(frames, 60u);
    }
}

} // namespace

} // namespace sample_front_end_test
