// The brew's cloud drawn in the sample power works, read from the shown frame: a round cloud over the room, with
// nothing drawn in the corners of its picture.
#include "engine/core/Engine.h"
#include "engine/resources/ResourceHeap.h"
#include "engine/world/MapManager.h"
#include "hero/FartCloud.h"
#include "hero/Kiv.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/SampleProgramTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

// Its own namespace: the test programs compile their files in batches.
namespace fart_cloud_draw_run_test {

namespace {

class FartCloudDrawRunTest : public SampleProgramTest
{
protected:
    FartCloudDrawRunTest() : SampleProgramTest("cloudart") {}

    HeadlessFrame Shown() const
    {
        std::optional<HeadlessFrame> f = host_.LastFrame();
        return f ? *f : HeadlessFrame{};
    }
    static bool Differs(const HeadlessFrame& a, const HeadlessFrame& b, int x, int y)
    {
        uint8_t r0, g0, b0, r1, g1, b1;
        a.Rgb(x, y, r0, g0, b0);
        b.Rgb(x, y, r1, g1, b1);
        return std::abs(r0 - r1) + std::abs(g0 - g1) + std::abs(b0 - b1) > 12;
    }
};

TEST_F(FartCloudDrawRunTest, TheCloudIsDrawnRoundWithNothingInTheCornersOfItsPicture)
{
    Kiv* hero = EnterPath(12, 1, 90);
    ASSERT_NE(hero, nullptr);
    ASSERT_TRUE(RunUntil([&] { return hero->IsStanding(); }, 200));
    ResourceHeap_LoadFile("EVILFART.BAN", nullptr);
    RunFrames(2);
    const HeadlessFrame before = Shown();
    ASSERT_GT(before.width, 0);

    FartCloud* cloud = FartCloud_Spawn();
    ASSERT_NE(cloud, nullptr);
    ASSERT_TRUE(cloud->anim.resource) << "the cloud has its art";
    // Put well ahead of the hero, so that only the cloud changes the picture there.
    const int32_t ahead = hero->FacesLeft() ? -120 : 120;
    cloud->x = hero->x + (ahead << 16);
    cloud->y = hero->y - (20 << 16);
    RunFrames(3);
    ASSERT_FALSE(cloud->Has(ObjectFlag::Dead));
    const HeadlessFrame with = Shown();
    ASSERT_EQ(with.width, before.width);

    // The picture's rectangle on the screen (640 x 240) in the shown frame's pixels.
    const SpriteRect r = cloud->anim.GetScreenRect();
    const int left = r.left * with.width / 640, right = r.right * with.width / 640;
    const int top = r.top * with.height / 240, bottom = r.bottom * with.height / 240;
    ASSERT_GT(right - left, 8);
    ASSERT_GT(bottom - top, 8);
    int inside = 0, changed = 0;
    for (int y = std::max(0, top); y <= std::min(with.height - 1, bottom); ++y) {
        for (int x = std::max(0, left); x <= std::min(with.width - 1, right); ++x) {
            ++inside;
            changed += Differs(before, with, x, y) ? 1 : 0;
        }
    }
    EXPECT_GT(changed * 5, inside) << "the cloud is drawn";
    // A picture drawn with colours from elsewhere fills its whole rectangle; with its own palette the corners
    // around the round cloud stay as they were.
    const int cw = std::max(2, (right - left) / 6), ch = std::max(2, (bottom - top) / 6);
    int cornerChanged = 0, cornerAll = 0;
    for (int corner = 0; corner < 4; ++corner) {
        const int x0 = corner & 1 ? right - cw + 1 : left;
        const int y0 = corner & 2 ? bottom - ch + 1 : top;
        for (int y = y0; y < y0 + ch; ++y) {
            for (int x = x0; x < x0 + cw; ++x) {
                if (x >= 0 && y >= 0 && x < with.width && y < with.height) {
                    cornerChanged += Differs(before, with, x, y) ? 1 : 0;
                    ++cornerAll;
                }
            }
        }
    }
    ASSERT_GT(cornerAll, 0);
    EXPECT_LT(cornerChanged * 4, cornerAll) << cornerChanged << " of " << cornerAll << " corner pixels drawn";
}

} // namespace

} // namespace fart_cloud_draw_run_test
