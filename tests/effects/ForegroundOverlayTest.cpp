// Foreground overlay: the 'FG1 ' reader on good and broken chunks, the sprites' layers and masks, what reaches the
// ordering table over clean and dirty tiles, the masked copy's pixels in both layouts, and its lifetime.
#include "effects/ForegroundOverlay.h"
#include "tests/effects/TransitionFixture.h"
#include "tools/datakit/ForegroundWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Its own namespace: the test programs compile their files in batches.
namespace foreground_overlay_test {

namespace {

struct Read
{
    const char* error = nullptr;
    std::vector<ForegroundItem> items;
};

Read ReadAll(const std::vector<uint8_t>& chunk)
{
    Read r;
    auto sink = [&r](const ForegroundItem& item) { r.items.push_back(item); };
    r.error = ForegroundOverlay_ReadChunk(chunk, sink);
    return r;
}

std::vector<uint8_t> WithoutTail(std::vector<uint8_t> bytes, size_t n)
{
    bytes.resize(bytes.size() - n);
    return bytes;
}

// Broken chunks: the reader stops with a reason, never reads past the chunk (the sanitizers watch) and keeps
// the sprites read before the fault, never more than the count.
TEST(ForegroundReaderTest, RefusesBrokenChunks)
{
    const std::vector<uint32_t> rows(4, 0xF0u);
    ForegroundWriter two;
    two.Sprite(0, 0, 0, 32, rows).Sprite(1, 32, 0, 32, rows);
    ForegroundWriter inner;
    inner.Sprite(2, 64, 0, 32, rows);
    ForegroundWriter packed;
    packed.Packed(inner);
    std::vector<uint8_t> understated = packed.Chunk();
    understated[6] = 4; // unpacked size field of the -3 header
    understated[7] = 0;
    ForegroundWriter nested;
    nested.Packed(ForegroundWriter().Packed(inner));
    ForegroundWriter lying;
    lying.Header(0xFFFD, 64, 900, 0, 0, 0);
    ForegroundWriter negative;
    negative.Header(0xFFFD, 64, 0x8000, 0, 0, 0);

    struct Case
    {
        const char* name;
        std::vector<uint8_t> chunk;
        size_t itemsKept;
    };
    const Case cases[] = {
        {"empty", {}, 0},
        {"count only, cut", {1, 0, 0}, 0},
        {"no -1", two.Chunk(-1, false), 2},
        {"more sprites than the count", two.Chunk(1), 1},
        {"count 0 with sprites", two.Chunk(0), 0},
        {"masks past the chunk", WithoutTail(two.Chunk(-1, false), 2), 1},
        {"header cut", WithoutTail(two.Chunk(-1, false), 4 * 4 + 6), 1},
        {"unknown command", ForegroundWriter().Rect(0, 0, 0, 32, 16).Header(7, 0, 0, 0, 0, 0).Chunk(), 1},
        {"-4 outside a block", ForegroundWriter().Header(0xFFFC, 0, 0, 0, 0, 0).Chunk(), 0},
        {"packed length past the chunk", lying.Chunk(), 0},
        {"negative packed length", negative.Chunk(), 0},
        {"unpacks past its stated size", understated, 0},
        {"nested blocks", nested.Chunk(), 0},
        {"block without -4", ForegroundWriter().Packed(inner, false).Chunk(), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Read r = ReadAll(c.chunk);
        EXPECT_NE(r.error, nullptr);
        EXPECT_EQ(r.items.size(), c.itemsKept);
    }
}

// Rows past 16 are read over but not kept, a depth above 3 is taken & 3, and a good chunk ends on its -1 with
// the packed sprites read from the unpacked copy.
TEST(ForegroundReaderTest, ClampsRowsAndDepthsAndReadsPackedBlocks)
{
    std::vector<uint32_t> twenty(20);
    for (size_t i = 0; i < twenty.size(); ++i) {
        twenty[i] = uint32_t(i + 1);
    }
    ForegroundWriter inner;
    inner.Sprite(3, 200, 100, 16, {0xAu, 0xBu});
    ForegroundWriter w;
    w.Sprite(6, 10, 20, 32, twenty).Rect(1, 64, 32, 96, 48).Packed(inner);
    const Read r = ReadAll(w.Chunk());
    EXPECT_EQ(r.error, nullptr);
    ASSERT_EQ(r.items.size(), 3u);
    EXPECT_EQ(r.items[0].depth, 2);
    EXPECT_EQ(r.items[0].rows, 16);
    EXPECT_EQ(r.items[0].masks[15], 16u);
    EXPECT_EQ(r.items[1].command, -2);
    EXPECT_EQ(r.items[1].rows, 48);
    EXPECT_EQ(r.items[2].x, 200);
    EXPECT_EQ(r.items[2].masks[1], 0xBu);
}

struct LayoutCase
{
    const char* name;
    DispType layout;
};
void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << c.name;
}

class ForegroundOverlayTest : public testing::TestWithParam<LayoutCase>, public TransitionFixture
{
protected:
    void SetUp() override { Boot(GetParam().layout); }
    void TearDown() override { Shutdown(); }

    ForegroundOverlay* Make(const std::vector<uint8_t>& chunk)
    {
        ResourceHandle h = ResourceHeap_Alloc(ResourceType_Make("FG1 "), 1, uint32_t(chunk.size()));
        EXPECT_NE(h, nullptr);
        std::memset(ResourceHeap_Data(h), 0xFF, ResourceHeap_GetHeader(h)->size - kResourceHeaderSize);
        std::memcpy(ResourceHeap_Data(h), chunk.data(), chunk.size());
        auto* o = new ForegroundOverlay(h);
        ResourceHeap_Release(h);
        return o;
    }
    int PrimsAt(int layer) const
    {
        int n = 0;
        uint32_t p = ot[layer];
        const ArenaAddr end = Arena_AddrOf(&ot[layer + 1]);
        while (p != end && p != kPrimEnd && p != 0) {
            ++n;
            p = *Arena_As<uint32_t>(p);
        }
        return n;
    }
};

// Sprites take their depth's layer and keep their masks after the packed block is gone; rectangles go to the
// layer-redraw sets and make no sprite. A sprite is drawn only over a dirty corner tile and then re-marks its
// rectangle.
TEST_P(ForegroundOverlayTest, SpritesDrawOverDirtyCornerTilesAtTheirDepth)
{
    ForegroundWriter inner;
    inner.Sprite(3, 320, 160, 32, {0x1u, 0x2u});
    ForegroundWriter w;
    w.Sprite(0, 0, 0, 32, {0x1u}).Sprite(1, 176, 0, 32, {0x1u}).Sprite(2, 128, 0, 32, {0x1u}).Rect(2, 480, 96, 64, 32);
    w.Packed(inner);
    ForegroundOverlay* o = Make(w.Chunk());
    ASSERT_EQ(o->spriteCount, 4);
    const int16_t layers[4] = {4, 18, 23, 37};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(o->Slots()[i].layer, layers[i]) << i;
    }
    EXPECT_EQ(o->Slots()[3].masks[1], 0x2u) << "masks survive the unpacked block";
    EXPECT_TRUE(gCameraBackground->IsTileDirty(kCameraSetLayer0 + 2, 500, 100));
    EXPECT_FALSE(gCameraBackground->IsTileDirty(kCameraSetLayer0 + 2, 470, 100));
    EXPECT_TRUE(o->Has(ObjectFlag::Persistent));
    EXPECT_TRUE(o->Has(ObjectFlag::UpdateWhenFrozen));

    // Clean tiles: nothing. The packed sprite's corner dirty in the forced set, the first's in the current one.
    for (int set = 0; set <= kCameraSetForced; ++set) {
        gCameraBackground->ClearSet(set);
    }
    InitOrderTable(ot, 43);
    o->Render(ot);
    for (int l : layers) {
        EXPECT_EQ(PrimsAt(l), 0) << l;
    }
    gCameraBackground->MarkForced(330, 170, 330, 170);
    gCameraBackground->MarkDirty(210, 5, 210, 5, gCameraBackground->currentSet); // under sprite 1 but not its corner
    gCameraBackground->MarkDirty(5, 5, 5, 5, gCameraBackground->currentSet);
    InitOrderTable(ot, 43);
    o->Render(ot);
    EXPECT_EQ(PrimsAt(4), 1);
    EXPECT_EQ(PrimsAt(18), 0) << "a dirty tile under a sprite but not at its corner draws nothing";
    EXPECT_EQ(PrimsAt(37), 1);
    EXPECT_TRUE(gCameraBackground->IsTileDirty(gCameraBackground->currentSet, 340, 161)) << "re-marked";

    o->OnCameraChange();
    EXPECT_TRUE(o->Has(ObjectFlag::Dead));
}

// Each set mask bit copies the picture pixel 272 lines below; clear bits leave the frame as drawn.
TEST_P(ForegroundOverlayTest, MaskedCopyTakesOnlyTheSetBits)
{
    FillFrame(0);
    gCameraBackground->LoadPicture(Picture(11, 601));
    std::vector<uint32_t> masks(16);
    for (int r = 0; r < 16; ++r) {
        masks[size_t(r)] = 0x0F0F0F0Fu << (r & 3);
    }
    ForegroundOverlay* o = Make(ForegroundWriter().Sprite(1, 96, 32, 32, masks).Chunk());
    ASSERT_EQ(o->spriteCount, 1);
    const uint16_t mark = 0x7FFF;
    FillFrame(mark);
    gCameraBackground->MarkForced(96, 32, 96, 32);
    InitOrderTable(ot, 43);
    o->Render(ot);
    DrawOrderTable(ot);
    int wrong = 0;
    for (int y = 24; y < 56; ++y) {
        for (int x = 88; x < 136; ++x) {
            const bool inside = x >= 96 && x < 128 && y >= 32 && y < 48;
            const bool set = inside && ((masks[size_t(y - 32)] >> (x - 96)) & 1);
            wrong += Frame(x, y) != (set ? PicturePixel(x, y) : mark);
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_NE(PicturePixel(96, 32), mark);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ForegroundOverlayTest,
                         testing::Values(LayoutCase{"555", DISPTYPE_RGB555}, LayoutCase{"565", DISPTYPE_RGB565}),
                         [](const auto& c) { return std::string(c.param.name); });

} // namespace

} // namespace foreground_overlay_test
