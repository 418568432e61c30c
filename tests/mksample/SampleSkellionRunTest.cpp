// The program on the sample world, headless: the beasts' cave of path 4 shows its pack on the den's floor, and
// a hero who walks into the den is hunted down by it.
#include "creatures/skellion/Skellion.h"
#include "engine/core/Engine.h"
#include "engine/world/MapManager.h"
#include "hero/Kiv.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/SampleProgramTest.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SampleSkellion.h"

#include <gtest/gtest.h>

namespace {

class SampleSkellionRunTest : public SampleProgramTest
{
protected:
    SampleSkellionRunTest() : SampleProgramTest("beasts") {}
    void SetUp() override
    {
        SampleProgramTest::SetUp();
        host_.SetKeepFrames(1);
    }
    static std::vector<Skellion*> Pack()
    {
        std::vector<Skellion*> out;
        for (GameObject* o : Harness_ObjectsOfType(ObjectType::Skellion)) {
            if (!o->Has(ObjectFlag::Dead)) {
                out.push_back(static_cast<Skellion*>(o));
            }
        }
        return out;
    }
    // Pixels of the shown frame in a band of screen rows whose colour is the beasts' brown fur (red well above
    // blue); the cave's rock is blue-grey.
    int FurPixels(int top, int bottom) const
    {
        const auto frame = host_.LastFrame();
        if (!frame) {
            return -1;
        }
        int n = 0;
        for (int y = top * frame->height / 240; y < bottom * frame->height / 240; ++y) {
            for (int x = 0; x < frame->width; ++x) {
                uint8_t r = 0, g = 0, b = 0;
                frame->Rgb(x, y, r, g, b);
                n += r > b + 40 && r > 80 ? 1 : 0;
            }
        }
        return n;
    }
};

TEST_F(SampleSkellionRunTest, TheDenShowsThePackAndTheyHuntTheHeroDown)
{
    RunFrames(5);
    EnterMines(int16_t(sample::kCavePath), 1, 60);
    ASSERT_EQ(gMapManager.path, sample::kCavePath);
    Kiv* hero = Kiv_Get();
    ASSERT_NE(hero, nullptr) << "he comes in at the entrance";
    // He walks into the den: put down at the left of camera 2, that camera shown.
    hero->x = (sample::kCellWidth + 30) << 16;
    hero->y = (sample::kCaveFloorY - 4) << 16;
    hero->vx = hero->vy = 0;
    hero->floorLine = nullptr;
    hero->SetMotionFall();
    ASSERT_EQ(gMapManager.RequestChange(1, int16_t(sample::kCavePath), 2, 0, 0, 0), 1);
    RunFrames(6);
    ASSERT_EQ(gMapManager.camera, 2);
    const std::vector<Skellion*> pack = Pack();
    ASSERT_EQ(pack.size(), std::size(sample::kCavePackX));
    // Screen rows of the den's floor band (world y 400-460 in row 1) and of the roof.
    const int floorTop = 400 - sample::kCaveRow * sample::kCellHeight;
    const int floorBottom = 460 - sample::kCaveRow * sample::kCellHeight;
    EXPECT_GT(FurPixels(floorTop, floorBottom), 3 * 300) << "three beasts drawn on the den's floor";
    EXPECT_EQ(FurPixels(10, 60), 0) << "nothing brown under the roof";

    bool hunted = false;
    for (int f = 0; f < 400 && hero->health > 0; ++f) {
        RunFrames(1);
        for (const Skellion* s : Pack()) {
            hunted = hunted || s->brain == SkellionBrain::Hunt;
        }
        hero = Kiv_Get();
        ASSERT_NE(hero, nullptr);
    }
    EXPECT_TRUE(hunted);
    EXPECT_EQ(hero->health, 0) << "the pack kills him";
}

} // namespace
