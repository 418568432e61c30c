// Iris fade: one freeze hold per direction given back once, the level's steps, the four tiles fully dark at 255
// in both layouts with the screen no longer marked, and its lifetime.
#include "effects/IrisFade.h"
#include "tests/effects/TransitionFixture.h"
#include "tools/datakit/AnimWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Its own namespace: the test programs compile their files in batches.
namespace iris_fade_test {

namespace {

struct LayoutCase
{
    const char* name;
    DispType layout;
};
void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << c.name;
}

class IrisFadeTest : public testing::TestWithParam<LayoutCase>, public TransitionFixture
{
protected:
    void SetUp() override
    {
        Boot(GetParam().layout);
        // 'Anim' 316: one 56 x 32 frame of a bright hole at frame table 1536, point 0 at its centre.
        AnimWriter w;
        ASSERT_TRUE(w.ReserveSet(1536, 1));
        const uint32_t rowBytes = FrameCodec_RowBytes(56, 8);
        std::vector<uint8_t> pixels(rowBytes * 32, 1);
        AnimWriterFrame frame;
        frame.image =
            w.AddImage(w.AddPalette(std::vector<uint16_t>(64, 0x7FFF)), 56, 32, 8, FrameCompression::Runs6, pixels);
        frame.points = {{-28, -16}, {0, 0}, {0, 0}};
        ASSERT_TRUE(w.AddSet(1536, 1, 0, true, {frame}));
        art = ResourceHeap_Alloc(ResourceType_Make("Anim"), 316, uint32_t(w.Bytes().size()));
        std::memcpy(ResourceHeap_Data(art), w.Bytes().data(), w.Bytes().size());
    }
    void TearDown() override { Shutdown(); }
    ResourceHandle art = nullptr;
};

TEST_P(IrisFadeTest, ClosesToDarkAroundItsHoleAndGivesTheHoldBackOnce)
{
    FillFrame(0x7FFF);
    IrisFade* iris = IrisFade_Spawn(200 << 16, 120 << 16, 1 << 15, 1, 0, 1);
    ASSERT_NE(iris, nullptr);
    ASSERT_FALSE(iris->Has(ObjectFlag::ConstructionFailed));
    EXPECT_TRUE(iris->Has(ObjectFlag::Persistent));
    EXPECT_EQ(iris->scale, 1 << 16) << "drawn at twice the given scale";
    EXPECT_EQ(gFreezeCounter, 1);
    std::vector<int> levels;
    for (int u = 0; u < 30 && !iris->IsDone(); ++u) {
        Step();
        levels.push_back(iris->level);
    }
    ASSERT_TRUE(iris->IsDone());
    EXPECT_EQ(levels.front(), 12);
    EXPECT_EQ(levels.back(), 255);
    EXPECT_EQ(levels.size(), 22u);
    EXPECT_EQ(gFreezeCounter, 0) << "given back at the end level";
    iris->OnCameraChange();
    EXPECT_FALSE(iris->Has(ObjectFlag::Dead));

    // At 255 the tiles subtract everything: black away from the hole; the screen is no longer marked.
    gCameraBackground->ClearSet(gCameraBackground->currentSet);
    FillFrame(0x7FFF);
    const int marks = gCameraBackground->dirtyMarks;
    Draw();
    EXPECT_EQ(gCameraBackground->dirtyMarks, marks + 1) << "only the sprite's own rectangle";
    for (const auto& [x, y] : {std::pair{10, 10}, std::pair{630, 230}, std::pair{20, 120}, std::pair{600, 120}}) {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        EXPECT_EQ(Frame(x, y) & 0x7BDE, 0);
    }

    // Opening again takes a new hold; deleting the iris midway gives it back.
    iris->SetDirection(0, 0);
    EXPECT_EQ(gFreezeCounter, 1);
    Step();
    EXPECT_EQ(iris->level, 243);
    iris->flags |= ObjectFlag::Dead;
    Sweep();
    EXPECT_EQ(gFreezeCounter, 0);
}

TEST_P(IrisFadeTest, WithoutItsArtItDiesAndHoldsNothing)
{
    ResourceHeap_Release(art);
    IrisFade* iris = IrisFade_Spawn(0, 0, 1 << 16, 1, 1, 0);
    ASSERT_NE(iris, nullptr);
    EXPECT_TRUE(iris->Has(ObjectFlag::Dead));
    EXPECT_EQ(gFreezeCounter, 0);
    Sweep();
}

INSTANTIATE_TEST_SUITE_P(Layouts, IrisFadeTest,
                         testing::Values(LayoutCase{"555", DISPTYPE_RGB555}, LayoutCase{"565", DISPTYPE_RGB565}),
                         [](const auto& c) { return std::string(c.param.name); });

} // namespace

} // namespace iris_fade_test
