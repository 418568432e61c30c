// The program on the sample world, headless: the beasts' cave of path 4 shows its pack on the den's floor, and
// a hero who walks into the den is hunted down by it; one who comes in by the shelf throws it the meat.
#include "creatures/skellion/Skellion.h"
#include "engine/core/Engine.h"
#include "engine/world/MapManager.h"
#include "hero/Kiv.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/SwitchTable.h"
#include "engine/world/CollisionLines.h"
#include "mechanisms/ClimbableWeb.h"
#include "mechanisms/WebStrand.h"
#include "platform/winapi.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/SampleProgramTest.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SampleSkellion.h"

#include <gtest/gtest.h>

#include <algorithm>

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
    static std::vector<Skellion*> Pack() { return Living<Skellion>(ObjectType::Skellion); }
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
    // He walks into the den: put down on its floor below the shelf, camera 2 shown.
    hero->x = (sample::kCaveShelfEdgeX + 30) << 16;
    hero->y = (sample::kCaveFloorY - 4) << 16;
    hero->vx = hero->vy = 0;
    hero->floorLine = nullptr;
    hero->SetMotionFall();
    ASSERT_EQ(gMapManager.RequestChange(1, int16_t(sample::kCavePath), 2, 0, 0, 0), 1);
    RunFrames(6);
    ASSERT_EQ(gMapManager.camera, 2);
    std::vector<Skellion*> pack = Pack();
    std::erase_if(pack, [](const Skellion* s) { return s->brain == SkellionBrain::DescendOnWeb; });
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

// Played with the keys from the entrance: he crouches onto the meat the sack tossed out, walks up onto the shelf
// in camera 2, where the pack does not see him, throws the meat down to it (Z held, then Down), and runs past it
// while it eats. Walking straight into the den, the pack was on him before he could stop and throw.
TEST_F(SampleSkellionRunTest, FromTheShelfTheMeatDrawsThePackAndHeRunsPast)
{
    RunFrames(5);
    EnterMines(int16_t(sample::kCavePath), 1, 60);
    Kiv* hero = Kiv_Get();
    ASSERT_NE(hero, nullptr);
    const auto walkRightTo = [&](int x) {
        host_.KeyDown(VK_RIGHT);
        for (int f = 0; f < 300 && (Kiv_Get()->x >> 16) < x; ++f) {
            RunFrames(1);
        }
        host_.KeyUp(VK_RIGHT);
        RunFrames(30);
    };
    walkRightTo(sample::kCaveSackX + 20 + 1); // let go past the sack: he stops a step on, where its meat lands
    host_.KeyDown(VK_DOWN);
    RunFrames(4);
    host_.KeyUp(VK_DOWN);
    RunFrames(40);
    host_.KeyDown(VK_UP);
    RunFrames(3);
    host_.KeyUp(VK_UP);
    RunFrames(20);
    hero = Kiv_Get();
    ASSERT_GT(hero->throwableCount, 0) << "he has the meat";

    walkRightTo(sample::kCaveShelfEdgeX - 50);
    hero = Kiv_Get();
    ASSERT_EQ(gMapManager.camera, 2);
    ASSERT_EQ(hero->y >> 16, sample::kCaveShelfY) << "on the shelf";
    RunFrames(60);
    for (const Skellion* s : Pack()) {
        EXPECT_NE(s->brain, SkellionBrain::Hunt) << "the pack does not see him up there";
    }
    ASSERT_GT(Kiv_Get()->health, 0);

    host_.KeyDown('Z');
    RunFrames(2);
    host_.KeyDown(VK_DOWN);
    RunFrames(12);
    host_.KeyUp(VK_DOWN);
    host_.KeyUp('Z');
    int eating = 0;
    for (int f = 0; f < 60 && eating < 2; ++f) {
        RunFrames(1);
        const std::vector<Skellion*> pack = Pack();
        eating = int(std::count_if(pack.begin(), pack.end(),
                                   [](const Skellion* s) { return s->brain == SkellionBrain::EatMeat; }));
    }
    EXPECT_GE(eating, 2) << "the pack goes for the meat";

    host_.KeyDown(VK_SHIFT);
    walkRightTo(2 * sample::kCellWidth + 60);
    host_.KeyUp(VK_SHIFT);
    EXPECT_EQ(gMapManager.camera, 3);
    EXPECT_GT(Kiv_Get()->health, 0) << "past the pack while it eats";
}

// The beast waiting under the roof of camera 3, and its strand while it hangs from it.
Skellion* Descender()
{
    for (GameObject* o : Harness_ObjectsOfType(ObjectType::Skellion)) {
        auto* s = static_cast<Skellion*>(o);
        if (!o->Has(ObjectFlag::Dead) && (s->x >> 16) > 2 * sample::kCellWidth) {
            return s;
        }
    }
    return nullptr;
}

WebStrand* StrandOf(const Skellion* s)
{
    GameObject* o = s && s->webStrandId != -1 && gObjectIds ? gObjectIds->Find(s->webStrandId) : nullptr;
    return dynamic_cast<WebStrand*>(o);
}

// The hero steps on the plate of camera 3: the beast under the roof comes down on its strand, which is drawn from
// the roof to its back; landed, it draws the strand up and hunts.
TEST_F(SampleSkellionRunTest, ThePlateBringsTheBeastDownOnItsStrand)
{
    RunFrames(5);
    EnterMines(int16_t(sample::kCavePath), 1, 60);
    Kiv* hero = Kiv_Get();
    ASSERT_NE(hero, nullptr);
    hero->x = (2 * sample::kCellWidth + 20) << 16;
    hero->y = (sample::kCaveFloorY - 4) << 16;
    hero->vx = hero->vy = 0;
    hero->floorLine = nullptr;
    hero->SetMotionFall();
    ASSERT_EQ(gMapManager.RequestChange(1, int16_t(sample::kCavePath), 3, 0, 0, 0), 1);
    RunFrames(20);
    ASSERT_EQ(gMapManager.camera, 3);
    Skellion* s = Descender();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->brain, SkellionBrain::DescendOnSwitch);
    EXPECT_EQ(s->webStrandId, -1);
    const int waitingY = s->y >> 16;
    // Under the roof and in sight: its body below the camera's top.
    EXPECT_GT(waitingY, sample::kCaveRow * sample::kCellHeight + 40) << "below the camera's top";
    EXPECT_LT(waitingY, sample::kCaveRow * sample::kCellHeight + 100) << "under the roof";
    host_.KeyDown(VK_RIGHT);
    WebStrand* strand = nullptr;
    for (int f = 0; f < 200 && !strand; ++f) {
        RunFrames(1);
        strand = StrandOf(s);
    }
    host_.KeyUp(VK_RIGHT);
    ASSERT_NE(strand, nullptr) << "the plate's switch lets it down on a strand";
    const int16_t top = strand->top;
    EXPECT_EQ(top, waitingY - 20);
    bool drawn = false;
    for (int f = 0; f < 120 && s->brain == SkellionBrain::DescendOnSwitch; ++f) {
        RunFrames(1);
        if (!drawn && s->y >> 16 > sample::kCaveFloorY - 80 && StrandOf(s)) {
            // The pale thread in the beast's column, between the roof and its back.
            const int sx = int(int64_t(s->x - gMapManager.cameraX) * 640 / (sample::kViewWidth << 16));
            const int bottom = ((s->y - gMapManager.cameraY) >> 16) - 45;
            const auto frame = host_.LastFrame();
            ASSERT_TRUE(frame);
            int pale = 0;
            for (int y = 30; y < bottom; ++y) {
                for (int x = sx - 6; x <= sx + 6; ++x) {
                    uint8_t r = 0, g = 0, b = 0;
                    frame->Rgb(x * frame->width / 640, y * frame->height / 240, r, g, b);
                    pale += r > 170 && g > 170 && b > 170 ? 1 : 0;
                }
            }
            EXPECT_GT(pale, (bottom - 30) / 2) << "the strand is drawn";
            drawn = true;
        }
    }
    EXPECT_TRUE(drawn);
    EXPECT_EQ(s->brain, SkellionBrain::Patrol) << "landed";
    EXPECT_LE(std::abs((s->y >> 16) - sample::kCaveFloorY), 1) << "on the floor";
    EXPECT_EQ(s->webStrandId, -1);
    for (int f = 0; f < 40 && Harness_IsLive(strand) && !strand->Has(ObjectFlag::Dead); ++f) {
        RunFrames(1);
    }
    EXPECT_TRUE(!Harness_IsLive(strand) || strand->Has(ObjectFlag::Dead)) << "drawn back up to the roof";
}

// A beast the hero has taken over jumps at the web, climbs it with Up and steps off onto the ledge; the web's
// thread bends around it while it climbs.
TEST_F(SampleSkellionRunTest, ABeastTakenOverClimbsTheWeb)
{
    RunFrames(5);
    EnterMines(int16_t(sample::kCavePath), 1, 60);
    Kiv* hero = Kiv_Get();
    ASSERT_NE(hero, nullptr);
    hero->creatureFlags |= CreatureFlag::Invisible;
    hero->x = (2 * sample::kCellWidth + 20) << 16;
    hero->y = (sample::kCaveFloorY - 4) << 16;
    hero->vx = hero->vy = 0;
    hero->floorLine = nullptr;
    hero->SetMotionFall();
    ASSERT_EQ(gMapManager.RequestChange(1, int16_t(sample::kCavePath), 3, 0, 0, 0), 1);
    RunFrames(10);
    ASSERT_EQ(gMapManager.camera, 3);
    std::vector<GameObject*> webs = Harness_ObjectsOfType(ObjectType::ClimbableWeb);
    ASSERT_EQ(webs.size(), 1u);
    auto* web = static_cast<ClimbableWeb*>(webs[0]);
    ASSERT_FALSE(web->Has(ObjectFlag::Dead));
    EXPECT_EQ(web->x >> 16, sample::kCaveWebX);
    {
        // Its dark thread drawn down the web's column of the shown frame, from the ledge to the floor.
        const auto frame = host_.LastFrame();
        ASSERT_TRUE(frame);
        const int sx = (sample::kCaveWebX - 2 * sample::kCellWidth) * 640 / sample::kViewWidth;
        int dark = 0;
        for (int y = 100; y < 190; ++y) {
            bool row = false;
            for (int x = sx - 4; x <= sx + 4; ++x) {
                uint8_t r = 0, g = 0, b = 0;
                frame->Rgb(x * frame->width / 640, y * frame->height / 240, r, g, b);
                row = row || (r < 20 && g < 20 && b < 20);
            }
            dark += row ? 1 : 0;
        }
        EXPECT_GT(dark, 80) << "the web's thread is drawn";
    }
    // The beast from the roof, brought down by the plate and taken over.
    SwitchTable_Set(sample::kCaveDescendSwitch, 1);
    Skellion* s = Descender();
    ASSERT_NE(s, nullptr);
    for (int f = 0; f < 200 && s->brain != SkellionBrain::Patrol; ++f) {
        RunFrames(1);
    }
    ASSERT_EQ(s->brain, SkellionBrain::Patrol);
    s->x = (sample::kCaveWebX - 30) << 16;
    s->anim.flags &= uint16_t(~AnimFlag::FlipX);
    gControlledCharacter = s;
    s->OnPossessed();
    RunFrames(3);
    host_.KeyDown(VK_SPACE);
    for (int f = 0; f < 60 && s->currentMotion != SkellionMotion::WebHang; ++f) {
        RunFrames(1);
    }
    host_.KeyUp(VK_SPACE);
    ASSERT_EQ(s->currentMotion, SkellionMotion::WebHang) << "it caught the web";
    host_.KeyDown(VK_UP);
    bool bent = false;
    for (int f = 0; f < 80 && s->floorLine && s->floorLine->type == uint8_t(LineType::Track); ++f) {
        RunFrames(1);
        if (web->climberTimer > 0 && s->floorLine && s->floorLine->type == uint8_t(LineType::Track)) {
            EXPECT_EQ(web->climberY, std::clamp<int>(s->y >> 16, web->top, web->bottom));
            for (int32_t c = web->bottom; c > web->top; c -= web->segmentHeight) {
                bent = bent || web->SegmentX(c) != web->x;
            }
        }
    }
    RunFrames(20);
    host_.KeyUp(VK_UP);
    EXPECT_TRUE(bent) << "the thread bends around the climber";
    EXPECT_LE(std::abs((s->y >> 16) - sample::kCaveLedgeY), 1) << "off the web onto the ledge";
    EXPECT_GT(s->x >> 16, sample::kCaveWebX);
}

// A beast taken over under the pull ring jumps up to it (Up) and hangs on it; the pull works the ring's switch
// (the one that lets the beast under the roof down), and the beast drops back to the floor.
TEST_F(SampleSkellionRunTest, ABeastTakenOverHangsOnThePullRing)
{
    RunFrames(5);
    EnterMines(int16_t(sample::kCavePath), 1, 60);
    Kiv* hero = Kiv_Get();
    ASSERT_NE(hero, nullptr);
    hero->creatureFlags |= CreatureFlag::Invisible;
    hero->x = (2 * sample::kCellWidth + 20) << 16;
    hero->y = (sample::kCaveFloorY - 4) << 16;
    hero->vx = hero->vy = 0;
    hero->floorLine = nullptr;
    hero->SetMotionFall();
    ASSERT_EQ(gMapManager.RequestChange(1, int16_t(sample::kCavePath), 3, 0, 0, 0), 1);
    RunFrames(10);
    ASSERT_EQ(gMapManager.camera, 3);
    // The beast from the roof, let down and taken over, put under the ring; its switch off again.
    SwitchTable_Set(sample::kCaveDescendSwitch, 1);
    Skellion* s = Descender();
    ASSERT_NE(s, nullptr);
    for (int f = 0; f < 200 && s->brain != SkellionBrain::Patrol; ++f) {
        RunFrames(1);
    }
    ASSERT_EQ(s->brain, SkellionBrain::Patrol);
    SwitchTable_Set(sample::kCaveDescendSwitch, 0);
    s->x = sample::kCaveRingX << 16;
    s->y = sample::kCaveFloorY << 16;
    s->floorLine = nullptr;
    s->currentMotion = SkellionMotion::Fall;
    gControlledCharacter = s;
    s->OnPossessed();
    RunFrames(20);
    ASSERT_EQ(s->currentMotion, SkellionMotion::Stand);
    host_.KeyDown(VK_UP);
    bool hung = false;
    for (int f = 0; f < 60 && !hung; ++f) {
        RunFrames(1);
        hung = s->currentMotion == SkellionMotion::HangOnRing;
    }
    host_.KeyUp(VK_UP);
    EXPECT_TRUE(hung) << "it caught the ring";
    bool down = false;
    for (int f = 0; f < 200 && !down; ++f) {
        RunFrames(1);
        down = s->currentMotion != SkellionMotion::HangOnRing && s->floorLine != nullptr;
    }
    EXPECT_TRUE(down) << "dropped back onto the floor";
    EXPECT_EQ(SwitchTable_Get(sample::kCaveDescendSwitch), 1) << "the pull worked the ring's switch";
}

// A beast taken over walks, then runs, into the cave's end wall, which stands off the grid's columns: it stops
// at the wall, on the floor, and is not snapped through it to the column beyond.
TEST_F(SampleSkellionRunTest, ABeastTakenOverStopsAtTheEndWall)
{
    RunFrames(5);
    EnterMines(int16_t(sample::kCavePath), 1, 60);
    Kiv* hero = Kiv_Get();
    ASSERT_NE(hero, nullptr);
    hero->creatureFlags |= CreatureFlag::Invisible;
    hero->x = (2 * sample::kCellWidth + 20) << 16;
    hero->y = (sample::kCaveFloorY - 4) << 16;
    hero->vx = hero->vy = 0;
    hero->floorLine = nullptr;
    hero->SetMotionFall();
    ASSERT_EQ(gMapManager.RequestChange(1, int16_t(sample::kCavePath), 3, 0, 0, 0), 1);
    RunFrames(10);
    SwitchTable_Set(sample::kCaveDescendSwitch, 1);
    Skellion* s = Descender();
    ASSERT_NE(s, nullptr);
    for (int f = 0; f < 200 && s->brain != SkellionBrain::Patrol; ++f) {
        RunFrames(1);
    }
    ASSERT_EQ(s->brain, SkellionBrain::Patrol);
    gControlledCharacter = s;
    s->OnPossessed();
    RunFrames(3);
    for (const bool run : {false, true}) {
        SCOPED_TRACE(run ? "running" : "walking");
        s->x = (sample::kCaveWebX + 20) << 16;
        s->anim.flags &= uint16_t(~AnimFlag::FlipX);
        RunFrames(30);
        if (run) {
            host_.KeyDown(VK_SHIFT);
        }
        host_.KeyDown(VK_RIGHT);
        int farthest = 0;
        for (int f = 0; f < 150; ++f) {
            RunFrames(1);
            farthest = std::max(farthest, int(s->x >> 16));
        }
        host_.KeyUp(VK_RIGHT);
        host_.KeyUp(VK_SHIFT);
        RunFrames(20);
        EXPECT_LT(farthest, sample::kCaveRightWallX);
        EXPECT_NE(s->floorLine, nullptr);
        EXPECT_LE(std::abs((s->y >> 16) - sample::kCaveFloorY), 1);
    }
}

// A beast the hero has taken over greets (1) in the den: the beast hidden on its web above comes down on its
// strand, one block left of its record, facing right, and follows the greeter once it has landed.
TEST_F(SampleSkellionRunTest, AGreetingBringsTheHiddenBeastDownOnItsWeb)
{
    RunFrames(5);
    EnterMines(int16_t(sample::kCavePath), 1, 60);
    Kiv* hero = Kiv_Get();
    ASSERT_NE(hero, nullptr);
    hero->creatureFlags |= CreatureFlag::Invisible;
    hero->x = (sample::kCaveShelfEdgeX + 30) << 16;
    hero->y = (sample::kCaveFloorY - 4) << 16;
    hero->vx = hero->vy = 0;
    hero->floorLine = nullptr;
    hero->SetMotionFall();
    ASSERT_EQ(gMapManager.RequestChange(1, int16_t(sample::kCavePath), 2, 0, 0, 0), 1);
    RunFrames(10);
    ASSERT_EQ(gMapManager.camera, 2);
    Skellion* hidden = nullptr;
    Skellion* greeter = nullptr;
    for (Skellion* s : Pack()) {
        (s->brain == SkellionBrain::DescendOnWeb ? hidden : greeter) = s;
    }
    ASSERT_NE(hidden, nullptr);
    ASSERT_NE(greeter, nullptr);
    EXPECT_FALSE(hidden->anim.flags & AnimFlag::Visible) << "hidden until it wakes";
    EXPECT_EQ(hidden->x >> 16, sample::kCaveWebDescenderX - 25) << "one block left of its record";
    EXPECT_FALSE(hidden->anim.flags & AnimFlag::FlipX) << "facing right";
    EXPECT_EQ(StrandOf(hidden), nullptr);
    const int waitingY = hidden->y >> 16;
    RunFrames(40);
    EXPECT_EQ(hidden->brain, SkellionBrain::DescendOnWeb) << "it waits for the greeting";
    gControlledCharacter = greeter;
    greeter->OnPossessed();
    RunFrames(40);
    host_.KeyDown('1');
    WebStrand* strand = nullptr;
    for (int f = 0; f < 60 && !strand; ++f) {
        RunFrames(1);
        strand = StrandOf(hidden);
    }
    host_.KeyUp('1');
    ASSERT_NE(strand, nullptr) << "the greeting woke it: it spins its strand";
    EXPECT_TRUE(hidden->anim.flags & AnimFlag::Visible);
    EXPECT_EQ(strand->top, waitingY - 20);
    int lowest = waitingY;
    for (int f = 0; f < 150 && hidden->brain == SkellionBrain::DescendOnWeb; ++f) {
        RunFrames(1);
        if (StrandOf(hidden)) {
            EXPECT_NEAR(strand->bottom, (hidden->y >> 16) - 10, 12) << "the strand follows it down";
        }
        lowest = std::max(lowest, int(hidden->y >> 16));
    }
    EXPECT_EQ(hidden->brain, SkellionBrain::FollowLeader) << "landed, it follows the greeter";
    EXPECT_LE(std::abs((hidden->y >> 16) - sample::kCaveFloorY), 1) << "on the den's floor";
    EXPECT_EQ(hidden->webStrandId, -1);
    for (int f = 0; f < 40 && Harness_IsLive(strand) && !strand->Has(ObjectFlag::Dead); ++f) {
        RunFrames(1);
    }
    EXPECT_TRUE(!Harness_IsLive(strand) || strand->Has(ObjectFlag::Dead)) << "its strand drawn back up";
}

} // namespace
