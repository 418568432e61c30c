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

    // The changed pixels on the cloud's side of the screen, and their bounding box.
    const int heroPx = int(((hero->x >> 16) - (gMapManager.cameraX >> 16)) * with.width / 368);
    const int from = ahead > 0 ? std::min(with.width, heroPx + 40 * with.width / 368) : 0;
    const int to = ahead > 0 ? with.width : std::max(0, heroPx - 40 * with.width / 368);
    int left = with.width, right = -1, top = with.height, bottom = -1, changed = 0;
    for (int y = 0; y < with.height; ++y) {
        for (int x = from; x < to; ++x) {
            if (Differs(before, with, x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                ++changed;
            }
        }
    }
    ASSERT_GT(changed, 50) << "the cloud is drawn";
    const int w = right - left + 1, h = bottom - top + 1;
    ASSERT_GT(w, 8);
    ASSERT_GT(h, 8);
    // A picture drawn with colours from elsewhere fills its whole box; the cloud's own palette keeps its corners
    // clear, and the cloud covers well under the whole box.
    const int cw = std::max(2, w / 6), ch = std::max(2, h / 6);
    int cornerChanged = 0, cornerAll = 0;
    for (int corner = 0; corner < 4; ++corner) {
        const int x0 = corner & 1 ? right - cw + 1 : left;
        const int y0 = corner & 2 ? bottom - ch + 1 : top;
        for (int y = y0; y < y0 + ch; ++y) {
            for (int x = x0; x < x0 + cw; ++x) {
                cornerChanged += Differs(before, with, x, y) ? 1 : 0;
                ++cornerAll;
            }
        }
    }
    EXPECT_LT(cornerChanged * 4, cornerAll) << cornerChanged << " of " << cornerAll << " corner pixels drawn, box " << w
                                            << "x" << h;
    EXPECT_LT(changed * 10, w * h * 9) << changed << " of the box's " << w * h;
}

} // namespace

} // namespace fart_cloud_draw_run_test
