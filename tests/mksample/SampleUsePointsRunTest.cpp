// The program on the sample world, headless, with the real hero: each thing a player uses is drawn where he
// stands to use it. He walks up to each place the walk stops at in front of it (the grid of his steps), and the
// key used there works; before he comes, the shown frame there holds the thing's own pixels.
#include "engine/core/GameObject.h"
#include "engine/core/ObjectType.h"
#include "engine/core/SwitchTable.h"
#include "engine/world/MapManager.h"
#include "hero/Kiv.h"
#include "platform/winapi.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/SampleProgramTest.h"
#include "tools/mksample/SampleBrewery.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SampleGrenade.h"
#include "tools/mksample/SampleHeroPlaces.h"
#include "tools/mksample/SampleMech3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ostream>
#include <string>

namespace {

using namespace sample;

enum class Use { Lever, StoryStone, Gate, Wheel, Machine };

// What is drawn at the place: the mean colour of a small box there.
enum class Look { Brass, Stone, DarkOpening, Lamp, Wheel };

struct UseCase
{
    const char* name;
    int16_t level, path, camera;
    int floorY;
    int standX; // whole units: a place the walk stops at
    int fromX;  // where he is set down to walk up to it
    bool facesLeft;
    UINT key;
    Use use;
    Look look;
};

void PrintTo(const UseCase& c, std::ostream* os)
{
    *os << c.name;
}

class SampleUsePointsRunTest : public SampleProgramTest, public ::testing::WithParamInterface<UseCase>
{
protected:
    SampleUsePointsRunTest() : SampleProgramTest("usepoints") {}

    static AnimatedObject* FirstOfType(ObjectType t)
    {
        for (GameObject* o : Harness_Objects()) {
            if (o->type == uint16_t(t) && o->Has(ObjectFlag::Animated)) {
                return static_cast<AnimatedObject*>(o);
            }
        }
        return nullptr;
    }
};

TEST_P(SampleUsePointsRunTest, WalkedUpToWhereItIsDrawnHeUsesIt)
{
    const UseCase& c = GetParam();
    RunFrames(5);
    EndMenus();
    ASSERT_EQ(gMapManager.RequestChange(1, 1, kMinesFirstCamera, 0, 0, 0), 1);
    RunFrames(60);
    Kiv* hero = Kiv_Get();
    ASSERT_NE(hero, nullptr);
    if (gMapManager.level != c.level || gMapManager.path != c.path || gMapManager.camera != c.camera) {
        ASSERT_EQ(gMapManager.RequestChange(c.level, c.path, c.camera, 0, 0, 0), 1);
        RunFrames(30);
        hero = Kiv_Get();
        ASSERT_NE(hero, nullptr);
    }
    hero->x = c.fromX << 16;
    hero->y = (c.floorY - 4) << 16;
    hero->vx = hero->vy = 0;
    hero->floorLine = nullptr;
    hero->SetMotionFall();
    RunFrames(40);
    ASSERT_EQ(gMapManager.camera, c.camera);

    // Drawn there: the shown frame's mean colour over a box at the place, in world units from the camera's origin.
    int16_t cameraX = 0, cameraY = 0;
    gMapManager.GetCameraOrigin(&cameraX, &cameraY);
    const int sx = c.standX - cameraX, floor = c.floorY - cameraY;
    switch (c.look) {
    case Look::Brass: {
        const auto m = ShownMean(sx - 3, floor - 4, sx + 3, floor - 2, 368);
        EXPECT_GT(m[0], 170.0) << "a brass plate on the floor";
        EXPECT_GT(m[0], m[2] + 80.0);
        break;
    }
    case Look::Stone: {
        const auto m = ShownMean(sx + 2, floor - 40, sx + 6, floor - 14, 368); // right of a scaffold post
        EXPECT_GT(m[2], 35.0) << "grey stone, not the dark rock";
        EXPECT_GT(m[2], m[0]) << "blue-grey, not the brown rock";
        break;
    }
    case Look::DarkOpening: {
        const auto m = ShownMean(sx - 4, floor - 60, sx + 4, floor - 20, 368);
        EXPECT_LT(m[0] + m[1] + m[2], 60.0) << "the gate's dark opening";
        break;
    }
    case Look::Lamp:
    case Look::Wheel: {
        if (c.look == Look::Lamp) {
            const auto m = ShownMean(sx - 3, floor - 36, sx + 3, floor - 20, 368);
            EXPECT_GT(m[1], m[0] + 30.0) << "the machine's lit green lamp";
        } else {
            // Between him and the wheel's middle: its wood, warmer than the green tiles behind it.
            const int wheelX = kBreweryWheelX - cameraX;
            const auto m = ShownMean(std::min(sx, wheelX), floor - 60, std::max(sx, wheelX) + 1, floor - 40, 368);
            EXPECT_GT(m[0], m[2]) << "the wheel's wood";
        }
        AnimatedObject* thing = FirstOfType(c.use == Use::Wheel ? ObjectType::WorkWheel : ObjectType::GrenadeMachine);
        ASSERT_NE(thing, nullptr);
        const ObjectBox box = thing->GetBoundingBox(1);
        EXPECT_LE(box.left, c.standX);
        EXPECT_GE(box.right, c.standX) << "its frames are drawn over the place";
        break;
    }
    }

    // He walks up to it and stops there: let go past the step before, the walk ends on the next.
    const UINT walk = c.facesLeft ? VK_LEFT : VK_RIGHT;
    host_.KeyDown(walk);
    for (int f = 0; f < 80 && (c.facesLeft ? (hero->x >> 16) >= c.standX + 24 : (hero->x >> 16) <= c.standX - 24);
         ++f) {
        RunFrames(1);
    }
    host_.KeyUp(walk);
    RunFrames(30);
    ASSERT_EQ(hero->x >> 16, c.standX) << "the walk stops at the place";

    const int16_t leverBefore = SwitchTable_Get(kShopDoorSwitch);
    bool used = false;
    host_.KeyDown(c.key);
    for (int f = 0; f < 60 && !used; ++f) {
        RunFrames(1);
        switch (c.use) {
        case Use::Lever:
            used = SwitchTable_Get(kShopDoorSwitch) != leverBefore;
            break;
        case Use::StoryStone:
            used = hero->currentMotion == KivMotion::StoryStone;
            break;
        case Use::Gate:
            used = gMapManager.level == 1;
            break;
        case Use::Wheel:
            used = hero->workWheelId >= 0;
            break;
        case Use::Machine:
            used = hero->currentMotion == KivMotion::UseMachine;
            break;
        }
    }
    host_.KeyUp(c.key);
    EXPECT_TRUE(used) << "used from x " << c.standX;
}

INSTANTIATE_TEST_SUITE_P(
    Places, SampleUsePointsRunTest,
    ::testing::Values(UseCase{"TheWorkshopLeverFromTheLeftPlate", 1, kShopPath, 1, kShopFloorY, kShopLeverX - 25,
                              kShopLeverX - 75, false, VK_CONTROL, Use::Lever, Look::Brass},
                      UseCase{"TheWorkshopLeverFromTheRightPlate", 1, kShopPath, 1, kShopFloorY, kShopLeverX + 25,
                              kShopLeverX + 75, true, VK_CONTROL, Use::Lever, Look::Brass},
                      UseCase{"TheStoryStoneFromItsLeft", 1, 1, 7, kMinesFloorY, kSampleStoryStoneX - 26,
                              kSampleStoryStoneX - 76, false, VK_UP, Use::StoryStone, Look::Stone},
                      UseCase{"TheStoryStoneFromItsMiddle", 1, 1, 7, kMinesFloorY, kSampleStoryStoneX - 1,
                              kSampleStoryStoneX + 49, true, VK_UP, Use::StoryStone, Look::Stone},
                      UseCase{"TheDepotGateFromItsLeft", kDepotLevel, kDepotPath, kDepotCamera, kDepotFloorY,
                              kDepotGateX - 25, kDepotGateX - 75, false, VK_UP, Use::Gate, Look::DarkOpening},
                      UseCase{"TheDepotGateFromItsRight", kDepotLevel, kDepotPath, kDepotCamera, kDepotFloorY,
                              kDepotGateX + 25, kDepotGateX + 75, true, VK_UP, Use::Gate, Look::DarkOpening},
                      UseCase{"TheBreweryWheelFromItsLeft", kBreweryLevel, kBreweryPath, kBreweryWheelCamera,
                              kBreweryFloorY, kBreweryWheelX - 13, kBreweryWheelX - 63, false, VK_UP, Use::Wheel,
                              Look::Wheel},
                      UseCase{"TheBreweryWheelFromItsRight", kBreweryLevel, kBreweryPath, kBreweryWheelCamera,
                              kBreweryFloorY, kBreweryWheelX + 12, kBreweryWheelX + 62, true, VK_UP, Use::Wheel,
                              Look::Wheel},
                      UseCase{"TheGalleryGrenadeMachineAtItsLamp", 1, 1, 11, kMinesGalleryY, kSampleMachineLeft + 12,
                              kSampleMachineLeft - 38, false, VK_UP, Use::Machine, Look::Lamp}),
    [](const ::testing::TestParamInfo<UseCase>& p) { return std::string(p.param.name); });

} // namespace
