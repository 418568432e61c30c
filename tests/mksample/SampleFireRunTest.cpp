// The program on the sample world, headless, with the real hero in the works' gate hall (level 2, path 7): the
// big fire lights as he comes in, with its warm glow and its sparks; he pulls the lever, and the small fire and
// the green flare over the lever light up.
#include "engine/core/Engine.h"
#include "engine/core/SwitchTable.h"
#include "engine/world/MapManager.h"
#include "hero/Kiv.h"
#include "mechanisms/Fire.h"
#include "mechanisms/SwitchFlare.h"
#include "platform/winapi.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/SampleProgramTest.h"
#include "tools/mksample/SampleWorks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

using namespace sample;

class SampleFireRunTest : public SampleProgramTest
{
protected:
    SampleFireRunTest() : SampleProgramTest("fire") {}
    template <class T> static std::vector<T*> Live()
    {
        std::vector<T*> out;
        for (GameObject* o : Harness_Objects()) {
            if (auto* t = dynamic_cast<T*>(o); t && !o->Has(ObjectFlag::Dead)) {
                out.push_back(t);
            }
        }
        return out;
    }
    // The most that green exceeds red by in any pixel of the box.
    int Greenest(int left, int top, int right, int bottom)
    {
        const std::vector<HeadlessFrame> frames = host_.Frames();
        int most = -255;
        if (frames.empty()) {
            return most;
        }
        const HeadlessFrame& f = frames.back();
        for (int y = top * f.height / 240; y < bottom * f.height / 240; ++y) {
            for (int x = left * f.width / kViewWidthUnits; x < right * f.width / kViewWidthUnits; ++x) {
                uint8_t r, g, b;
                f.Rgb(x, y, r, g, b);
                most = std::max(most, int(g) - int(r));
            }
        }
        return most;
    }
    static constexpr int kViewWidthUnits = 368;
};

TEST_F(SampleFireRunTest, TheHallsFireBurnsAndTheLeverLightsTheFlare)
{
    host_.SetKeepFrames(1);
    RunFrames(5);
    EndMenus();
    ASSERT_EQ(gMapManager.RequestChange(2, int16_t(kWorksGatePath), 1, 0, 0, 0), 1);
    RunFrames(60);
    ASSERT_EQ(gMapManager.level, 2);
    Kiv* hero = Kiv_Get();
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(SwitchTable_Get(kWorksFireSwitch), 1) << "lit as the hero comes in";

    std::vector<Fire*> fires = Live<Fire>();
    ASSERT_EQ(fires.size(), 2u);
    Fire* big = fires[0]->scale == 0x10000 ? fires[0] : fires[1];
    Fire* small = big == fires[0] ? fires[1] : fires[0];
    EXPECT_EQ(big->burning, 1);
    EXPECT_EQ(small->burning, 0);
    EXPECT_EQ(gFireSoundOwner, big);
    EXPECT_EQ(Live<FireGlow>().size(), 1u);
    const std::vector<FireSparks*> sparks = Live<FireSparks>();
    ASSERT_EQ(sparks.size(), 2u);
    // Sparks fly from the big fire now and then.
    bool flew = false;
    for (int f = 0; f < 400 && !flew; ++f) {
        RunFrames(1);
        for (FireSparks* s : sparks) {
            for (const FireSpark& spark : s->sparks) {
                flew = flew || (s->enabled && spark.active);
            }
        }
    }
    EXPECT_TRUE(flew);
    // The flame is drawn bright over the hearth, and its glow warms the wall around it.
    const auto flame =
        ShownMean(kWorksFireX - 3, kWorksFloorY - 20, kWorksFireX + 3, kWorksFloorY - 10, kViewWidthUnits);
    const auto warm =
        ShownMean(kWorksFireX - 13, kWorksFloorY - 16, kWorksFireX - 8, kWorksFloorY - 8, kViewWidthUnits);
    const auto wall =
        ShownMean(kWorksFireX - 63, kWorksFloorY - 16, kWorksFireX - 58, kWorksFloorY - 8, kViewWidthUnits);
    EXPECT_GT(flame[0] + flame[1], wall[0] + wall[1] + 80);
    EXPECT_GT(warm[0], wall[0] + 10) << "the glow";
    EXPECT_EQ(Live<SwitchFlare>().size(), 1u);
    EXPECT_FALSE(Live<SwitchFlare>()[0]->anim.flags & AnimFlag::Visible);
    const int darkFlare = Greenest(kWorksLeverX - 8, kWorksFloorY - 64, kWorksLeverX + 8, kWorksFloorY - 46);

    // He pulls the lever: the small fire and the green flare light.
    hero->x = (kWorksLeverX - 25) << 16;
    hero->vx = 0;
    RunFrames(30);
    host_.KeyDown(VK_CONTROL);
    RunFrames(2);
    host_.KeyUp(VK_CONTROL);
    RunFrames(40);
    EXPECT_EQ(SwitchTable_Get(kWorksLeverSwitch), 1);
    EXPECT_EQ(small->burning, 1);
    EXPECT_EQ(Live<FireGlow>().size(), 2u);
    EXPECT_EQ(gFireSoundOwner, big) << "one crackle";
    ASSERT_EQ(Live<SwitchFlare>().size(), 1u);
    EXPECT_TRUE(Live<SwitchFlare>()[0]->anim.flags & AnimFlag::Visible);
    EXPECT_GT(Greenest(kWorksLeverX - 8, kWorksFloorY - 64, kWorksLeverX + 8, kWorksFloorY - 46), darkFlare + 60)
        << "green";
}

} // namespace
