// Background animation: the record's depth, blend and semi-transparency on the sprite, and a missing or broken
// resource making an object that dies at once and leaves its record to be made again.
#include "effects/BackgroundAnimation.h"
#include "engine/core/EventBoard.h"
#include "engine/world/records/BackgroundAnimationRecord.h"
#include "tests/effects/TransitionFixture.h"
#include "tools/datakit/AnimWriter.h"
#include "tools/datakit/PathWriter.h"

#include "mechanisms/TrainDoor.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Makes a background animation from a hand-built map record and a small 'Anim' resource, then
// checks the object's sprite, position and flags. Art puts the resource on the heap under the id
// that Make writes into the record, so a test must call Art first unless it wants the resource to
// be absent. The tests call the object's own methods directly, and sweep dead objects before
// making the next one.
constexpr uint32_t kAnimId = 4150;
// Byte offset in the resource where Art places its two-frame set; passing any other value to Art
// makes the header disagree with the data.
constexpr uint32_t kTable = 64;

class BackgroundAnimationTest : public testing::Test, public TransitionFixture
{
protected:
    void SetUp() override { Boot(DISPTYPE_RGB565); }
    void TearDown() override { Shutdown(); }

    // An 'Anim' whose data starts with (20, 12, frame table offset).
    ResourceHandle Art(uint32_t table)
    {
        AnimWriter w;
        // The set's room is reserved before the palette and image are added, which keeps offset 64
        // free for the AddSet call below with the same offset and frame count.
        EXPECT_TRUE(w.ReserveSet(kTable, 2));
        const uint32_t rowBytes = FrameCodec_RowBytes(20, 8);
        std::vector<uint8_t> pixels(rowBytes * 12, 1);
        AnimWriterFrame frame;
        frame.image =
            w.AddImage(w.AddPalette(std::vector<uint16_t>(64, 0x7FFF)), 20, 12, 8, FrameCompression::Runs6, pixels);
        frame.points = {{0, 0}, {0, 0}, {0, 0}};
        EXPECT_TRUE(w.AddSet(kTable, 2, 0, true, {frame, frame}));
        std::vector<uint8_t> data = w.Bytes();
        // Overwrites the first 8 bytes of the finished data with width, height and table offset.
        // The offset is written as given, so a test can point it outside the resource.
        StoreLE16(&data[0], 20);
        StoreLE16(&data[2], 12);
        StoreLE32(&data[4], table);
        ResourceHandle h = ResourceHeap_Alloc(ResourceType_Make("Anim"), kAnimId, uint32_t(data.size()));
        std::memcpy(ResourceHeap_Data(h), data.data(), data.size());
        return h;
    }
    // Lays out a record as the map stores it: a 16-byte head with the rectangle's corners at bytes
    // 8 to 15, then the typed fields. The rest of the head stays zero.
    BackgroundAnimation* Make(uint16_t depth, uint8_t blend, uint16_t flags)
    {
        BackgroundAnimationRecord fields;
        fields.animId = uint16_t(kAnimId);
        fields.flags = flags;
        fields.blendMode = blend;
        fields.depth = depth;
        PathRecordDesc desc = PathRecord_Of(MapRecordType::BackgroundAnimation, MapRect{100, 50, 140, 80}, fields);
        bytes.assign(16, 0);
        StoreLE16(&bytes[8], 100);
        StoreLE16(&bytes[10], 50);
        StoreLE16(&bytes[12], 140);
        StoreLE16(&bytes[14], 80);
        bytes.insert(bytes.end(), desc.fields.begin(), desc.fields.end());
        return new BackgroundAnimation(MapRecord(bytes.data(), uint32_t(bytes.size())), 77);
    }
    // Holds the record of the latest Make. As a member it keeps the pointer given to MapRecord
    // valid after Make returns, until the next Make refills it.
    std::vector<uint8_t> bytes;
};

TEST_F(BackgroundAnimationTest, RecordSetsLayerBlendAndSemiTransparency)
{
    Art(kTable);
    struct Case
    {
        uint16_t depth;
        uint8_t blend;
        uint16_t flags;
        int16_t layer;
        uint8_t blendMode;
        bool semi;
    };
    // Depths 0, 1 and 2 select layers 1, 20 and 39; depth 3 and the out-of-range 9 both give 27.
    // Bit 0 of the flags turns semi-transparency on. For blend, 7 & 3 = 3.
    const Case cases[] = {
        {0, 1, 1, 1, 1, true},   {1, 2, 0, 20, 2, false}, {2, 3, 1, 39, 3, true},
        {3, 0, 0, 27, 0, false}, {9, 7, 0, 27, 3, false}, // a blend byte above 3 keeps its low bits only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth << " blend " << int(c.blend));
        BackgroundAnimation* a = Make(c.depth, c.blend, c.flags);
        ASSERT_FALSE(a->Has(ObjectFlag::Dead));
        EXPECT_EQ(a->anim.layer, c.layer);
        EXPECT_EQ(a->anim.blendMode, c.blendMode);
        EXPECT_EQ((a->anim.flags & AnimFlag::SemiTransparent) != 0, c.semi);
        EXPECT_NE(a->anim.flags & AnimFlag::RawTexture, 0);
        // Positions are 16.16 fixed point and start at the rectangle's top left corner.
        EXPECT_EQ(a->x, 100 << 16);
        EXPECT_EQ(a->y, 50 << 16);
        a->OnCameraChange();
        EXPECT_TRUE(a->Has(ObjectFlag::Dead));
        Sweep();
    }
}

// Without its resource, or with a frame table outside it, the object dies at once and draws nothing.
TEST_F(BackgroundAnimationTest, MissingOrBrokenArtDiesAtOnce)
{
    // Art has not been called yet, so no resource has the record's id.
    BackgroundAnimation* missing = Make(0, 0, 0);
    EXPECT_TRUE(missing->Has(ObjectFlag::Dead));
    EXPECT_FALSE(missing->Has(ObjectFlag::Drawable));
    Sweep();
    // The resource now exists, but its header points the frame table far past the end of the data.
    ResourceHandle art = Art(0x7FFFFFF0u);
    BackgroundAnimation* broken = Make(0, 0, 0);
    EXPECT_TRUE(broken->Has(ObjectFlag::Dead));
    EXPECT_FALSE(broken->Has(ObjectFlag::Drawable));
    Sweep();
    ResourceHeap_Release(art);
}

TEST_F(BackgroundAnimationTest, FollowsTheTweaksAndDiesOnAReset)
{
    Art(kTable);
    BackgroundAnimation* a = Make(1, 0, 0);
    const int32_t x0 = a->x, y0 = a->y;
    gTweakX = 3;
    gTweakY = -2;
    a->Update();
    // Cleared at once, because the tweaks are globals and the second Update below would move the
    // object again.
    gTweakX = gTweakY = 0;
    EXPECT_EQ(a->x, x0 + (3 << 16));
    EXPECT_EQ(a->y, y0 - (2 << 16));
    EXPECT_FALSE(a->Has(ObjectFlag::Dead));
    EventBoard_Post(Event::Reset, gCameraBackground);
    // The board is flipped by hand because this test calls Update itself instead of stepping whole
    // frames.
    EventBoard_Flip();
    a->Update();
    EXPECT_TRUE(a->Has(ObjectFlag::Dead));
}

} // namespace
