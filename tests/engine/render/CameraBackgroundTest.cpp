// Tests of the camera background: picture load into video memory, dirty-tile sets, run merging and redraws.
#include "engine/render/CameraBackground.h"
#include "POS/VGA.h"
#include "PSXEmu/Arena.h"
#include "PSXEmu/LIBGPU.h"
#include "PSXEmu/PSXEMU.h"
#include "engine/core/GameObject.h"
#include "engine/render/CameraImage.h"
#include "engine/render/Vram.h"
#include "engine/resources/ResourceHeader.h"
#include "engine/resources/ResourceHeap.h"
#include "tools/datakit/CameraEncoder.h"
#include "tools/datakit/TestPicture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Marks pixels as untouched: one that still holds this value was not drawn. It differs from the
// black of a missing picture.
constexpr uint16_t kGarbage = 0x1234;

// Sets up emulated video memory with the visible frame in rows 0 to 239 and the background's
// stored picture from row 272 on. Tests compare the two areas or inspect the sprites linked into
// the ordering table.
class CameraBackgroundTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Arena_Init(32u << 20));
        ResourceHeap_Init();
        Vram_Reset();
        gObjectList = new PtrArray(50);
        PSXEMU_Init(0);
        ASSERT_EQ(PSXEMU_SetDispType(DISPTYPE_RGB565), 0);
        ASSERT_EQ(PSXEMU_VideoAlloc(), 0);
        DrawEnv draw;
        SetDefDrawEnv(&draw, 0, 0, 640, 240);
        PutDrawEnv(&draw);
        CameraImage_BuildTables();
        // The table lies in the arena because its entries link to primitives by arena address. It
        // has 43 entries, so the highest layer is 42.
        ot_ = Arena_As<uint32_t>(Arena_Alloc(43 * 4));
        InitOrderTable(ot_, 43);
        picture_ = TestPicture_Draw(640, 240, 7);
    }
    // The background goes first, while the object list and the video memory still exist.
    void TearDown() override
    {
        delete background_;
        delete gObjectList;
        gObjectList = nullptr;
        PSXEMU_VideoRelease();
    }

    ResourceHandle Bits(const std::vector<uint8_t>& bytes)
    {
        ResourceHandle h = ResourceHeap_Alloc(ResourceType_Make("Bits"), 125, uint32_t(bytes.size()));
        // Not an ASSERT, because those need a function that returns void.
        EXPECT_NE(h, nullptr);
        std::memcpy(ResourceHeap_Data(h), bytes.data(), bytes.size());
        return h;
    }
    // A null picture is accepted and gives a black background. TearDown deletes the object made
    // here.
    void Make(ResourceHandle picture)
    {
        background_ = new CameraBackground(picture, camera_);
        ASSERT_FALSE(background_->Has(ObjectFlag::ConstructionFailed));
    }
    uint16_t Frame(int x, int y) const { return _psxemu_videomem.memory[size_t(y) * kVramWidth + size_t(x)]; }
    // The stored copy of the picture starts 272 rows below the frame.
    uint16_t Picture(int x, int y) const { return Frame(x, 272 + y); }
    // Fills the 640 visible pixels of each row and leaves the stored picture alone.
    void FillFrame(uint16_t v)
    {
        for (int y = 0; y < 240; ++y) {
            std::fill_n(_psxemu_videomem.memory + size_t(y) * kVramWidth, 640, v);
        }
    }
    // One frame: the background renders into a fresh ordering table, which is then drawn.
    void RunFrame()
    {
        InitOrderTable(ot_, 43);
        background_->Render(ot_);
        DrawOrderTable(ot_);
    }
    // The sprites linked at one layer, in drawing order: (x, y, width).
    std::vector<std::array<int, 3>> SpritesAt(int layer) const
    {
        // Each table entry starts a chain that runs on into the entry of the next layer, so the
        // walk stops there. This reads entry layer + 1, so the last layer cannot be asked for.
        std::vector<std::array<int, 3>> out;
        uint32_t p = ot_[layer];
        const ArenaAddr end = Arena_AddrOf(&ot_[layer + 1]);
        while (p != end && p != kPrimEnd && p != 0) {
            const auto* bytes = Arena_As<uint8_t>(p);
            // Primitives of another kind may share the chain; they are stepped over, since their
            // fields do not match SpriteP.
            if (bytes[11] == 0x64) {
                const auto* s = Arena_As<SpriteP>(p);
                out.push_back({s->x, s->y, s->w});
            }
            // The first word of a primitive is the link to the next one.
            p = *Arena_As<uint32_t>(p);
        }
        return out;
    }

    int32_t camera_[2] = {0, 0};
    uint32_t* ot_ = nullptr;
    RgbPicture picture_;
    CameraBackground* background_ = nullptr;
};

TEST_F(CameraBackgroundTest, LoadsTheEncodedPictureExactlyAndShowsIt)
{
    Make(Bits(CameraEncoder_EncodePicture(picture_)));
    // 5-bit components survive the codec unchanged: every pixel is the picture's own.
    int wrong = 0;
    // Mismatches are counted so that a broken codec gives one failure and not up to 153600.
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 640; ++x) {
            // 11, 6 and 0 are the positions of red, green and blue. Green has six bits from bit 5
            // in RGB565, so a 5-bit value goes one bit higher.
            wrong += Picture(x, y) != CameraEncoder_NativePixel(picture_.At(x, y), 11, 6, 0);
        }
    }
    EXPECT_EQ(wrong, 0);
    FillFrame(kGarbage);
    background_->ShowPicture();
    EXPECT_EQ(Frame(100, 50), Picture(100, 50));
    EXPECT_EQ(Frame(639, 239), Picture(639, 239));
}

TEST_F(CameraBackgroundTest, MissingOrBrokenPictureGivesBlackAndStillWorks)
{
    // Garbage in the picture area first, so that black found there must have been written by the
    // load.
    for (uint16_t& p : std::span(_psxemu_videomem.memory + 272 * kVramWidth, 240 * kVramWidth)) {
        p = kGarbage;
    }
    Make(nullptr);
    EXPECT_EQ(Picture(0, 0), 0);
    EXPECT_EQ(Picture(639, 239), 0);
    // A picture cut short: what is missing is black too, nothing outside the picture is touched.
    auto bits = CameraEncoder_EncodePicture(picture_);
    bits.resize(bits.size() / 3);
    // This pixel lies just right of the picture, in its row 28, and would show a write that ran
    // past the edge.
    _psxemu_videomem.memory[300 * kVramWidth + 640] = kGarbage;
    background_->LoadPicture(Bits(bits));
    EXPECT_EQ(Picture(639, 239), 0);
    EXPECT_EQ(Frame(640, 300), kGarbage);
}

// Tiles are 32 by 16 pixels, 20 columns by 15 rows, and both corners are inclusive: 31,15 to 32,16
// touches four tiles, while 64,32 to 95,47 stays within one.
TEST_F(CameraBackgroundTest, MarkDirtyClipsToTheFrame)
{
    Make(nullptr);
    struct Case
    {
        int x1, y1, x2, y2;
        std::vector<std::pair<int, int>> tiles; // column, row
    } cases[] = {
        {-10, -10, 5, 5, {{0, 0}}},
        {630, 230, 700, 300, {{19, 14}}},
        {31, 15, 32, 16, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
        {64, 32, 95, 47, {{2, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2);
        // The cases share set 0, so marks of the case before must go first.
        background_->ClearSet(0);
        background_->MarkDirty(int16_t(c.x1), int16_t(c.y1), int16_t(c.x2), int16_t(c.y2), 0);
        int marked = 0;
        for (int col = 0; col < 20; ++col) {
            for (int row = 0; row < 15; ++row) {
                marked += background_->IsTileDirty(0, col * 32 + 5, row * 16 + 5) != 0;
            }
        }
        // The count and the lookups below together prove the exact set: no tile missing and none
        // extra.
        EXPECT_EQ(marked, int(c.tiles.size()));
        for (auto [col, row] : c.tiles) {
            EXPECT_TRUE(background_->IsTileDirty(0, col * 32, row * 16)) << col << "," << row;
        }
    }
}

// Follows one tile through the sets. The first render moves it from the current set to the
// previous one, the second draws it, and later frames leave it alone.
TEST_F(CameraBackgroundTest, DirtyTileIsRedrawnFromThePictureOneFrameLaterAndReported)
{
    Make(Bits(CameraEncoder_EncodePicture(picture_)));
    FillFrame(kGarbage);
    VGA_ClearDirty();
    background_->MarkDirtyNow(70, 20, 80, 30); // tile column 2, row 1
    RunFrame();
    EXPECT_EQ(Frame(70, 20), kGarbage) << "a tile of the current set waits a frame";
    EXPECT_GE(VGA_DirtyBands[2].left, 0) << "but it is reported at once";
    // A negative left means that nothing was reported for the band; the tile is in row 1, so the
    // top band stays empty.
    EXPECT_LT(VGA_DirtyBands[0].left, 0);

    VGA_ClearDirty();
    RunFrame();
    for (int y = 16; y < 32; ++y) {
        for (int x = 64; x < 96; ++x) {
            ASSERT_EQ(Frame(x, y), Picture(x, y)) << x << "," << y;
        }
    }
    // One pixel beyond each of the four sides, to show that the redraw keeps to its tile.
    EXPECT_EQ(Frame(63, 16), kGarbage);
    EXPECT_EQ(Frame(96, 16), kGarbage);
    EXPECT_EQ(Frame(64, 32), kGarbage);
    EXPECT_EQ(Frame(64, 15), kGarbage);
    EXPECT_GE(VGA_DirtyBands[3].left, 0) << "still reported while in the previous and oldest sets";

    // Spoils the redrawn tile again, so a second redraw would be visible.
    FillFrame(kGarbage);
    RunFrame();
    RunFrame();
    EXPECT_EQ(Frame(70, 20), kGarbage) << "redrawn once, then clean";
}

TEST_F(CameraBackgroundTest, AdjacentTilesMergeAndForegroundLayersSplitRuns)
{
    Make(nullptr);
    // Marked straight in the previous set, which the next render draws, so no waiting frame is
    // needed. Three tiles of 32 become one sprite 96 wide.
    background_->MarkDirty(0, 0, 95, 15, background_->previousSet);
    InitOrderTable(ot_, 43);
    background_->Render(ot_);
    EXPECT_EQ(SpritesAt(1), (std::vector<std::array<int, 3>>{{0, 0, 96}}));

    // previousSet is read again here because a render moves the sets on.
    background_->ClearSet(background_->previousSet);
    background_->MarkDirty(0, 0, 95, 15, background_->previousSet);
    // Puts the middle tile under foreground layer 3. It is then drawn at table layer 37, and the
    // run at layer 1 breaks into two sprites, the right one first in drawing order.
    background_->MarkLayerDirty(32, 0, 63, 15, 3);
    InitOrderTable(ot_, 43);
    background_->Render(ot_);
    EXPECT_EQ(SpritesAt(1), (std::vector<std::array<int, 3>>{{64, 0, 32}, {0, 0, 32}}));
    EXPECT_EQ(SpritesAt(37), (std::vector<std::array<int, 3>>{{32, 0, 32}}));

    // Under a foreground layer a tile is drawn only while it is dirty.
    background_->ClearSet(background_->previousSet);
    InitOrderTable(ot_, 43);
    background_->Render(ot_);
    EXPECT_TRUE(SpritesAt(37).empty());
    EXPECT_TRUE(SpritesAt(1).empty());
}

TEST_F(CameraBackgroundTest, ForcedTilesAreDrawnTwoFramesAndSkippedFramesKeepTheirTiles)
{
    Make(nullptr);
    background_->MarkForced(0, 0, 10, 10);
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        InitOrderTable(ot_, 43);
        background_->Render(ot_);
        // Forced tiles appear in the very first render, without the one-frame wait of
        // MarkDirtyNow, and are gone by the third.
        EXPECT_EQ(SpritesAt(1).size(), frame < 2 ? 1u : 0u);
    }

    // A skipped frame merges its oldest set into the previous one, so those redraws are not lost.
    background_->MarkDirtyNow(200, 100, 210, 110);
    InitOrderTable(ot_, 43);
    background_->Render(ot_);         // the tile is now in the previous set
    background_->PublishDirtyTiles(); // a frame whose render did not reach the table: previous became oldest
    // Brings the tile back from the oldest set to the previous one, which the next render draws.
    background_->MergeOldest();
    EXPECT_TRUE(background_->IsTileDirty(background_->previousSet, 200, 100));
}

TEST_F(CameraBackgroundTest, InactiveBackgroundDrawsAndReportsNothing)
{
    Make(nullptr);
    // The whole frame is forced, so an active background would certainly have something to draw
    // and report.
    background_->MarkForced(0, 0, 639, 239);
    background_->active = 0;
    VGA_ClearDirty();
    InitOrderTable(ot_, 43);
    background_->Render(ot_);
    EXPECT_TRUE(SpritesAt(1).empty());
    EXPECT_LT(VGA_DirtyBands[0].left, 0);
}

} // namespace
