// The rolling ball, the falling rocks, the rock-fall controller and the pebbles on the items' floor at y 200 with
// walls at x 20 and 720: the ball's speed steps, its hits on every layer, its break on a wall, its bounces off a
// ledge and its end in a pit; a rock's falls by its count and switch, its hits by scale and its landing on the
// floor; the controller's rock line and shake; the pebbles' single bounce.
#include "effects/DebrisBurst.h"
#include "effects/ScreenRumble.h"
#include "effects/ScreenShake.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/SwitchTable.h"
#include "engine/world/records/FallingRockRecord.h"
#include "engine/world/records/HoistRecord.h"
#include "engine/world/records/RockFallControllerRecord.h"
#include "engine/world/records/RollingBallRecord.h"
#include "mechanisms/CollapseCountdown.h"
#include "mechanisms/FallingPebbles.h"
#include "mechanisms/FallingRock.h"
#include "mechanisms/RockFallController.h"
#include "mechanisms/RollingBall.h"
#include "tests/mechanisms/ExplosivesFixture.h"

#include <algorithm>
#include <vector>

// Its own namespace: the test programs compile their files in batches.
namespace stones_test {

namespace {

constexpr int16_t kFloor = kExplosivesFloorY;
constexpr int16_t kSwitch = 100;

// A creature of a scale that counts its hits.
class Target : public Creature
{
public:
    Target(int16_t atX, int16_t atY, int32_t atScale) : Creature(0)
    {
        type = uint16_t(ObjectType::Grel);
        // Uses animation 9001, which the fixture's SetUp makes, so a Target can only be built
        // after it.
        InitAnimation(100, 16, 20, ResourceHeap_Find(ResourceType_Make("Anim"), 9001, 0, 0), 1, 0);
        anim.flags |= AnimFlag::Visible;
        x = atX * 65536;
        y = atY * 65536;
        scale = atScale;
        // Full scale goes with layer 1 and anything else with layer 0, so two targets of different
        // scale also differ in layer.
        layer = atScale == 0x10000 ? 1 : 0;
    }
    // Notes the attacker's type, or 0 for none, and does not call the base class. The target is
    // therefore unchanged by a hit and can be hit again on the next frame, which lets the ball
    // test count repeated hits.
    int16_t TakeDamage(GameObject* attacker) override
    {
        hitBy.push_back(attacker ? attacker->type : 0);
        return 1;
    }
    std::vector<uint16_t> hitBy;
};

class StonesTest : public ExplosivesTest
{
protected:
    void SetUp() override
    {
        ExplosivesTest::SetUp();
        ASSERT_NE(Mech_MakeAnim(2002, {{15728, 1}, {15740, 6}}, {15728, 15740}), nullptr);
        ASSERT_NE(Mech_MakeAnim(2007, {{4232, 1}, {4256, 2}}, {4232, 4256}), nullptr);
        ASSERT_NE(Mech_MakeAnim(357, {{180, 1}, {192, 1}, {204, 1}}), nullptr);
        ASSERT_NE(Mech_MakeAnim(1105, {{6484, 2}}), nullptr);
        ASSERT_NE(Mech_MakeAnim(9001, {{100, 1}}), nullptr);
        // A global that the countdown test leaves at 1; clearing it here and in TearDown keeps one
        // test's rock fall out of the next.
        gRockFallActive = 0;
        // Starts at 2 so that switch 1 keeps its value: rocks made by code hang on that switch and
        // fall at once.
        SwitchTable_ClearRange(2, 255);
    }
    void TearDown() override
    {
        gRockFallActive = 0;
        ExplosivesTest::TearDown();
    }
    // Top speed and acceleration are in 1/256 of a unit per frame, while vx is 16.16: a top of 512
    // becomes 0x20000 (2.0) and an acceleration of 64 becomes 0x4000 (0.25). The record is a
    // single point, and the ball drops from it to the floor below.
    RollingBall* Ball(const std::vector<PathLineDesc>& lines, int16_t atX, int16_t atY, uint16_t top, uint16_t accel,
                      int16_t direction = 1)
    {
        RollingBallRecord r;
        r.direction = direction;
        r.switchId = kSwitch;
        r.topSpeed = top;
        r.acceleration = accel;
        const auto placed = Level(lines, {PathRecord_Of(MapRecordType::RollingBall, MapRect{atX, atY, atX, atY}, r)});
        recordId_ = Id(placed, 0);
        return new RollingBall(Record(placed, 0), recordId_);
    }
    FallingRock* Rock(int16_t atX, const FallingRockRecord& r)
    {
        const auto placed =
            Floor(kFloor, {PathRecord_Of(MapRecordType::FallingRock, MapRect{atX, 0, int16_t(atX + 2), kFloor}, r)});
        recordId_ = Id(placed, 0);
        return new FallingRock(Record(placed, 0), recordId_);
    }
    // Only the right end has a wall, as the ball rolls right unless told otherwise.
    static std::vector<PathLineDesc> Room()
    {
        PathLineDesc floor{0, kFloor, 740, kFloor};
        PathLineDesc right{720, 0, 720, kFloor};
        right.type = uint8_t(LineType::WallB);
        return {floor, right};
    }
    // Gives each case of a loop a clean level, so that bursts and shakes left by the last case are
    // not counted. The new recorder comes after the deletion, so events points at a live one.
    void Fresh()
    {
        Engine_DeleteAllObjects();
        events = new EventRecorder;
        SwitchTable_ClearRange(2, 255);
        gRockFallActive = 0;
    }
    MapRecordId recordId_ = 0;
};

TEST_F(StonesTest, TheBallWaitsRollsUpToItsTopSpeedHitsEveryLayerAndBreaksOnTheWall)
{
    RollingBall* ball = Ball(Room(), 100, 180, 512, 64);
    ASSERT_FALSE(ball->Has(ObjectFlag::Dead));
    EXPECT_NEAR(ball->y, U(kFloor), U(1)) << "dropped onto the floor below its point";
    const int32_t startX = ball->x;
    auto* front = new Target(400, kFloor, 0x10000);
    auto* back = new Target(500, kFloor, 0x8000);
    // The ball is deleted when it breaks, so from here on its id tells whether the pointer may
    // still be read.
    const int32_t id = ball->id;
    Harness_StepFrames(10);
    EXPECT_EQ(ball->x, startX) << "waits for its switch";
    EXPECT_EQ(ball->state, RollingBallState::Waiting);

    SwitchTable_Set(kSwitch, 1);
    std::vector<int32_t> speeds;
    while (speeds.size() < 12 && gObjectIds->Find(id)) {
        Harness_StepFrames(1);
        speeds.push_back(ball->vx);
    }
    const std::vector<ScreenRumble*> rumbles = Live<ScreenRumble>(ObjectType::ScreenRumble);
    ASSERT_EQ(rumbles.size(), 1u);
    const int32_t rumbleId = rumbles[0]->id;
    // The first frame only lets the ball go, at speed 0. Eight steps of 0x4000 then make 0x20000,
    // and the last three entries show that the speed holds there.
    const std::vector<int32_t> expected = {0,       0x4000,  0x8000,  0xC000,  0x10000, 0x14000,
                                           0x18000, 0x1C000, 0x20000, 0x20000, 0x20000, 0x20000};
    EXPECT_EQ(speeds, expected) << "let go, then 0.25 a frame more up to 2.0";
    EXPECT_EQ(ball->state, RollingBallState::Rolling);
    EXPECT_EQ(ball->rumbleId, rumbleId);

    // The way from x 100 to the wall at 720 is 620 units, about 310 frames at 2 units each, so 400
    // leaves room for the start.
    const int frames = UntilGone(id, 400);
    EXPECT_LT(frames, 400);
    EXPECT_FALSE(front->hitBy.empty()) << "the one in front";
    EXPECT_FALSE(back->hitBy.empty()) << "and the one behind: no layer test";
    EXPECT_GT(front->hitBy.size(), 1u) << "hit on every frame they overlap";
    EXPECT_EQ(front->hitBy[0], uint16_t(ObjectType::RollingBall));
    EXPECT_EQ(LiveCount(ObjectType::DebrisBurst), 1u) << "broken on the wall";
    EXPECT_GE(LiveCount(ObjectType::ScreenShake), 1u);
    // The rumble outlives the ball: it is only told to stop, so it must still be found by its id.
    auto* rumble = static_cast<ScreenRumble*>(gObjectIds->Find(rumbleId));
    ASSERT_NE(rumble, nullptr);
    EXPECT_EQ(rumble->stop, 1) << "its rumble told to stop";
}

// Off the end of its floor: over a lower floor it bounces, keeping 80 % of its fall each time with a shake; over
// a pit it is gone once 240 units below its last floor.
TEST_F(StonesTest, OffTheLedgeTheBallBouncesOrIsLostInThePit)
{
    struct Case
    {
        const char* name;
        bool lowerFloor;
    };
    for (const Case c : {Case{"lower floor", true}, Case{"pit", false}}) {
        SCOPED_TRACE(c.name);
        Fresh();
        // The ball starts at 200 and runs off the edge at 300. In the pit case there is nothing
        // below this line.
        std::vector<PathLineDesc> lines = {{0, 100, 300, 100}};
        if (c.lowerFloor) {
            lines.push_back({0, 200, 700, 200});
            PathLineDesc right{700, 0, 700, 200};
            right.type = uint8_t(LineType::WallB);
            lines.push_back(right);
        }
        RollingBall* ball = Ball(lines, 200, 80, 512, 128);
        const int32_t id = ball->id;
        SwitchTable_Set(kSwitch, 1);
        int bounces = 0;
        bool keptEighty = true;
        for (int f = 0; f < 400 && gObjectIds->Find(id); ++f) {
            const int32_t vyBefore = ball->vy;
            const uint16_t stateBefore = ball->state;
            Harness_StepFrames(1);
            // The ball may have been deleted in this very frame, and the checks below read through
            // its pointer.
            if (!gObjectIds->Find(id)) {
                break;
            }
            // A landing shows as a fall that turns upward within one frame: falling and not rising
            // before the step, rising after it.
            if (stateBefore == RollingBallState::Falling && ball->vy < 0 && vyBefore >= 0) {
                ++bounces;
                // The frame that lands first adds its own gravity, about 1.8 times the scale, so
                // the speed before the step is not yet the speed at impact. At full scale a ball
                // at 10.0 lands at 11.8 and leaves at about -9.44. The fall is capped at 20 units
                // a frame, and the margin of 2 is in 1/65536 units, for rounding.
                const int32_t fell = vyBefore + Math_FixedMul(0x1CCCC, ball->scale);
                keptEighty &= std::abs(ball->vy + Math_FixedMul(std::min(fell, U(20)), 0xCCCC)) <= 2;
                bool newShake = false;
                for (ScreenShake* shake : Live<ScreenShake>(ObjectType::ScreenShake)) {
                    // A shake with 15 or more frames left has only just begun, so one still
                    // running from the previous landing does not pass for this one.
                    newShake |= shake->framesLeft >= 15;
                }
                EXPECT_TRUE(newShake) << "a shake each landing";
                // Each landing moves the height from which the drop into a pit is measured.
                EXPECT_EQ(ball->lastFloorY, ball->y);
            }
        }
        EXPECT_FALSE(gObjectIds->Find(id));
        if (c.lowerFloor) {
            EXPECT_GE(bounces, 2);
            EXPECT_TRUE(keptEighty);
            EXPECT_EQ(LiveCount(ObjectType::DebrisBurst), 1u) << "broken on the wall at last";
        } else {
            EXPECT_EQ(bounces, 0);
            EXPECT_EQ(LiveCount(ObjectType::DebrisBurst), 0u) << "gone without a trace";
        }
    }
}

TEST_F(StonesTest, ARockFallsByItsSwitchAndCountAndLandsOnTheFloor)
{
    struct Case
    {
        const char* name;
        uint16_t switchId;
        int16_t count;
        int16_t switchOff;
        int falls; // within the frames run
        bool gone;
    };
    // A count of 0 means no limit, so that case ends at the loop's own limit of five falls with
    // the rock still there. The last case also has no limit, but the rock clears its own switch
    // after the first fall and then waits. Switch 0 stays still even though kSwitch is on.
    const Case cases[] = {
        {"switch 0 never falls", 0, 0, 0, 0, false},
        {"count 3", kSwitch, 3, 0, 3, true},
        {"count 0 goes on", kSwitch, 0, 0, 5, false},
        {"switched off after the fall", kSwitch, 0, 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        FallingRockRecord r;
        r.switchId = c.switchId;
        r.delay = 3;
        r.count = c.count;
        r.switchOffAfterFall = c.switchOff;
        FallingRock* rock = Rock(300, r);
        ASSERT_FALSE(rock->Has(ObjectFlag::Dead));
        EXPECT_TRUE(rock->Has(ObjectFlag::HitByThrowables));
        SwitchTable_Set(kSwitch, 1);
        const int32_t id = rock->id;
        int falls = 0;
        for (int f = 0; f < 600 && gObjectIds->Find(id) && falls < 5; ++f) {
            Harness_StepFrames(1);
            // Counts frames and not changes of state, so it relies on Landed lasting exactly one
            // frame per fall. The last landing has to be visible too, before the rock is removed.
            if (gObjectIds->Find(id) && rock->state == FallingRockState::Landed) {
                ++falls;
                // Half a unit is added to round the 16.16 height to the nearest whole unit; the
                // shift alone would turn 199.9 into 199.
                EXPECT_EQ((rock->y + U(1) / 2) >> 16, kFloor);
            }
        }
        EXPECT_EQ(falls, c.falls);
        EXPECT_EQ(!gObjectIds->Find(id), c.gone);
        if (c.switchOff) {
            EXPECT_EQ(SwitchTable_Get(kSwitch), 0);
        }
        SwitchTable_Set(kSwitch, 0);
    }
}

TEST_F(StonesTest, ARockHitsTheCreaturesOfItsScaleAndOnlyThose)
{
    FallingRockRecord r;
    r.switchId = kSwitch;
    r.count = 1;
    FallingRock* rock = Rock(300, r);
    // Both targets stand in the rock's path, two units apart, so scale and the layer that goes
    // with it are what tells them apart. The ball, by contrast, hits both kinds.
    auto* front = new Target(300, kFloor, 0x10000);
    auto* back = new Target(302, kFloor, 0x8000);
    SwitchTable_Set(kSwitch, 1);
    EXPECT_LT(UntilGone(rock->id, 200), 200);
    EXPECT_FALSE(front->hitBy.empty());
    EXPECT_EQ(front->hitBy[0], uint16_t(ObjectType::FallingRock));
    EXPECT_TRUE(back->hitBy.empty()) << "a full-scale rock passes a half-scale creature";
    EXPECT_EQ(LiveCount(ObjectType::DebrisBurst), 1u);
}

TEST_F(StonesTest, TheFirstRockOwnsTheRumbleUntilItIsGone)
{
    FallingRock* first = Rock(300, FallingRockRecord{});
    EXPECT_EQ(gRockSoundOwner, first);
    FallingRock* second = FallingRock::FallingRockAt(400, 0, false, 0, 0, 1, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(gRockSoundOwner, first);
    EXPECT_EQ(second->switchId, 1) << "a code rock falls at once";
    // Both sounds start on the first frame. In 88 frames the one repeated every 87 plays on frames
    // 1 and 88, and the one repeated every 25 on frames 1, 26, 51 and 76.
    Harness_StepFrames(88);
    EXPECT_EQ(Played(74), 2) << "every 87 frames";
    EXPECT_GE(Played(75), 4) << "every 25";
    first->flags |= ObjectFlag::Dead;
    Harness_StepFrames(1);
    // Ownership is dropped when the first rock goes; the second does not take it over in that
    // frame.
    EXPECT_EQ(gRockSoundOwner, nullptr);
}

TEST_F(StonesTest, TheRockFallDropsRocksAlongItsLineAndShakes)
{
    RockFallControllerRecord r;
    r.switchId = kSwitch;
    r.dropRocks = 1;
    r.interval = 4;
    r.startOffset = 2;
    r.spacing = 3;
    const auto placed = Floor(kFloor, {PathRecord_Of(MapRecordType::RockFallController, MapRect{100, 0, 300, 240}, r)});
    // The constructor registers the controller in gRockFallController. A second one finds the
    // place taken, marks itself dead and leaves the global alone.
    auto* controller = new RockFallController();
    ASSERT_EQ(gRockFallController, controller);
    auto* second = new RockFallController();
    EXPECT_TRUE(second->Has(ObjectFlag::Dead)) << "only one";
    EXPECT_EQ(gRockFallController, controller);
    // Offset and spacing are in blocks of 25 units: 2 blocks put the first rock 50 units along the
    // line, and 3 blocks add 75 for each one after it. The line runs from 100 to 300, and a
    // position that reaches 300 starts over.
    controller->Configure(Record(placed, 0));
    Harness_StepFrames(5);
    EXPECT_TRUE(Live<FallingRock>(ObjectType::FallingRock).empty()) << "not before its switch";
    SwitchTable_Set(kSwitch, 1);
    std::vector<int32_t> xs;
    std::vector<int32_t> seen;
    std::vector<int16_t> shake;
    for (int f = 0; f < 20; ++f) {
        Harness_StepFrames(1);
        shake.push_back(controller->shakeIndex);
        for (FallingRock* rock : Live<FallingRock>(ObjectType::FallingRock)) {
            // A rock lives for many frames, so its id is remembered and its place on the line is
            // noted only once, in the order the rocks appear.
            if (std::find(seen.begin(), seen.end(), rock->id) == seen.end()) {
                seen.push_back(rock->id);
                xs.push_back(rock->x >> 16);
                EXPECT_EQ(rock->recordId, kCodeRockRecordId);
                EXPECT_EQ(rock->resetY, 0) << "from the line's top";
            }
        }
    }
    ASSERT_GE(xs.size(), 3u);
    EXPECT_EQ(std::vector<int32_t>(xs.begin(), xs.begin() + 3), (std::vector<int32_t>{150, 225, 150}))
        << "100 + 50 and 100 + 125, then 100 + 200 is the line's end: back to the start";
    EXPECT_EQ(std::vector<int16_t>(shake.begin(), shake.begin() + 10),
              (std::vector<int16_t>{0, 1, 2, 3, 4, 5, 6, 7, 6, 5}))
        << "its switch read, then 0 to 7 and back";

    // A camera change within the same path keeps the controller but drops its Configured flag, so
    // it has to be given a record again. A change to another path ends it.
    gMapManager.nextLevel = gMapManager.level;
    gMapManager.nextPath = gMapManager.path;
    controller->OnCameraChange();
    EXPECT_FALSE(controller->Has(ObjectFlag::Dead)) << "lives for its path";
    EXPECT_EQ(controller->controllerFlags & RockFallController::Flag::Configured, 0);
    gMapManager.nextPath = int16_t(gMapManager.path + 1);
    controller->OnCameraChange();
    EXPECT_TRUE(controller->Has(ObjectFlag::Dead));
    // The map manager is global, so the path is put back for the tests that follow.
    gMapManager.nextPath = gMapManager.path;
}

TEST_F(StonesTest, TheCollapseCountdownStartsTheRockFall)
{
    Floor(kFloor);
    CollapseCountdown_Start(3);
    // The test makes no controller itself; the countdown has to create one when its 3 frames are
    // over.
    Harness_StepFrames(4);
    ASSERT_NE(gRockFallController, nullptr);
    EXPECT_EQ(gRockFallActive, 1);
}

TEST_F(StonesTest, PebblesDripAndBounceOnce)
{
    HoistRecord r;
    r.kind = kHoistAtCameraTop;
    // The record's middle is (296 + 304) / 2 = 300, and the pebbles are expected to stay within 8
    // units of it.
    const auto placed = Floor(kFloor, {PathRecord_Of(MapRecordType::Hoist, MapRect{296, 20, 304, 24}, r)});
    auto* pebbles = new FallingPebbles(Record(placed, 0), Id(placed, 0));
    ASSERT_FALSE(pebbles->Has(ObjectFlag::Dead));
    bool bounced = false;
    for (int f = 0; f < 120; ++f) {
        // Speeds and states are copied before the step, because a bounce overwrites the fall speed
        // that its check needs.
        std::vector<int32_t> vyBefore;
        std::vector<int16_t> stateBefore;
        for (const auto& p : pebbles->pebbles) {
            vyBefore.push_back(p.vy);
            stateBefore.push_back(p.state);
        }
        Harness_StepFrames(1);
        for (size_t i = 0; i < FallingPebbles::kPebbles; ++i) {
            const auto& p = pebbles->pebbles[i];
            if (p.state != FallingPebbles::PebbleState::Idle) {
                EXPECT_LE(std::abs((p.x >> 16) - 300), 8);
            }
            if (stateBefore[i] == FallingPebbles::PebbleState::Falling &&
                p.state == FallingPebbles::PebbleState::Bounced) {
                bounced = true;
                EXPECT_NEAR(p.y, U(kFloor), U(1));
                // Gravity adds 39321 (about 0.6) in the landing frame unless the pebble already
                // falls at close to 10 units a frame or faster. A pebble at 5.0 lands at 5.6 and
                // goes back up at about 1.68.
                const int32_t fell = vyBefore[i] > 0x9FFFF ? vyBefore[i] : vyBefore[i] + 39321;
                EXPECT_EQ(p.vy, -Math_FixedMul(fell, 19660)) << "back up at 0.3 of its fall";
            }
            // A second bounce would need the pebble to go back from Bounced to Falling, so that
            // step must not occur in any frame.
            EXPECT_FALSE(stateBefore[i] == FallingPebbles::PebbleState::Bounced &&
                         p.state == FallingPebbles::PebbleState::Falling);
        }
    }
    EXPECT_TRUE(bounced);
    // Unlike the rock-fall controller, the pebbles end at a camera change even though the path
    // stays the same.
    pebbles->OnCameraChange();
    EXPECT_TRUE(pebbles->Has(ObjectFlag::Dead));
}

} // namespace

} // namespace stones_test
