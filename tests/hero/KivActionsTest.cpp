// The hero's hands, driven by a scripted pad on synthetic levels: throwing (the velocity table, the mirror, the
// wall ray, calling a throw off), taking items and bombs, the real lever switching the real door, pull rings,
// lifts and their deciding frames, the brew machine and the mine car.
#include "engine/core/ControlledCharacter.h"
#include "engine/core/SwitchTable.h"
#include "engine/world/Grid.h"
#include "engine/world/records/DoorRecord.h"
#include "engine/world/records/LeverRecord.h"
#include "mechanisms/Door.h"
#include "mechanisms/Lever.h"
#include "tests/mechanisms/MechanismFixture.h"

#include <algorithm>

// Its own namespace: the test programs compile their files in batches.
namespace kiv_actions_test {

namespace {

constexpr int32_t kFull = 0x10000;
constexpr int32_t kHalf = 0x8000;

class KivActionsTest : public MechanismTest
{
protected:
    Kiv* Standing(int32_t atScale, int16_t atX, bool facingLeft = false)
    {
        // Dropped at the middle of a block of his grid, where standing leaves him.
        Kiv* hero = DropHero(atScale, int16_t(Grid_SnapX(atScale, atX)), 180, 40);
        EXPECT_EQ(hero->currentMotion, KivMotion::Idle);
        if (facingLeft) {
            hero->anim.flags |= AnimFlag::FlipX;
        }
        return hero;
    }
    // The thrown item the links made (the only rock on the list), or null.
    static AnimatedObject* ThrownItem()
    {
        for (int16_t i = 0; gObjectList && i < gObjectList->count && gObjectList->items[i]; ++i) {
            auto* o = static_cast<GameObject*>(gObjectList->items[i]);
            if (o->type == uint16_t(ObjectType::Rock) && !o->Has(ObjectFlag::Dead)) {
                return static_cast<AnimatedObject*>(o);
            }
        }
        return nullptr;
    }
    static int FirstFrameWith(const HeroTrace& trace, int16_t motion, int16_t minFrame)
    {
        for (size_t i = 0; i < trace.rows.size(); ++i) {
            if (trace.rows[i].motion == motion && trace.rows[i].frameIndex >= minFrame) {
                return int(i);
            }
        }
        return -1;
    }
};

// A ring hanging in the level, with a box around its point for the hero's search.
class BoxedRing : public FakePullRing
{
public:
    using FakePullRing::FakePullRing;
    ObjectBox GetBoundingBox(int16_t) const override
    {
        const int16_t wx = int16_t(x >> 16), wy = int16_t(y >> 16);
        return ObjectBox{int16_t(wx - 6), int16_t(wy - 6), int16_t(wx + 6), int16_t(wy + 6)};
    }
};

// Throw with count n: an item in the hand, the numeral n, the count n - 1; a direction held toward his facing
// gives the far throw, whose item leaves at the hand with (15, -8) times his scale, mirrored when he faces left;
// a wall nearer than the hand puts the item at the wall flying back.
TEST_F(KivActionsTest, ThrowVelocityMirrorAndWallRay)
{
    struct Case
    {
        int32_t scale;
        bool facesLeft;
        int16_t wallAhead; // units from him to a wall in front, 0 none
        int32_t expectVx;
        int32_t expectDx; // item x from his x
    } cases[] = {
        {kFull, false, 0, U(15), U(20)},      {kFull, true, 0, -U(15), -U(20)},
        {kHalf, false, 0, U(15) / 2, U(10)},  {kHalf, true, 0, -U(15) / 2, -U(10)},
        {kFull, false, 12, -U(15), U(12)},    {kFull, true, 12, U(15), -U(12)},
    };
    for (const Case& c : cases) {
        // Where he stands still: the middle of a block of his grid.
        const int16_t at = int16_t(Grid_SnapX(c.scale, 300));
        std::vector<PathLineDesc> lines = {{0, 200, 740, 200}};
        if (c.wallAhead) {
            const int16_t wx = int16_t(c.facesLeft ? at - c.wallAhead : at + c.wallAhead);
            PathLineDesc wall{wx, 60, wx, 199};
            wall.type = uint8_t(LineType::WallA);
            lines.push_back(wall);
        }
        Level(lines, {});
        Kiv* hero = Standing(c.scale, at, c.facesLeft);
        const int32_t heroX = hero->x, heroY = hero->y;
        ASSERT_EQ(heroX, U(at));
        hero->throwableCount = 3;
        links.calls.clear();
        const char* toward = c.facesLeft ? "Left" : "Right";
        const HeroTrace trace =
            Run(hero, std::string("hold Throw 30; press ") + toward + " at 7 for 3", 40);
        const std::string what = std::to_string(c.scale) + (c.facesLeft ? " left" : " right") + " wall " +
                                 std::to_string(c.wallAhead);
        EXPECT_EQ(links.Count("numeral 3"), 1) << what;
        EXPECT_EQ(hero->throwableCount, 2) << what;
        EXPECT_GE(trace.First(KivMotion::Throw), 0) << what;
        EXPECT_EQ(hero->throwDirection, 2) << what;
        AnimatedObject* item = ThrownItem();
        ASSERT_NE(item, nullptr) << what;
        EXPECT_EQ(item->vx, c.expectVx) << what;
        EXPECT_EQ(item->vy, c.scale == kFull ? -U(8) : -U(4)) << what;
        EXPECT_NEAR(item->x - heroX, c.expectDx, U(1) / 8) << what << " (the ray works in 1/256 steps)";
        EXPECT_EQ(item->y, heroY - 40 * c.scale) << what;
        EXPECT_EQ(hero->heldThrowableId, -1) << what;
        EXPECT_EQ(trace.rows.back().motion, KivMotion::Idle) << what;
        item->flags |= ObjectFlag::Dead;
        Remove(hero);
    }
}

// The direction chosen sets the throw row: up, down, and the direction held away from his facing.
TEST_F(KivActionsTest, ThrowDirectionByHeldButton)
{
    struct Case
    {
        const char* button;
        bool facesLeft;
        int8_t direction;
        int32_t vx, vy;
    } cases[] = {
        {"Up", false, 1, U(10), -U(10)},  {"Down", false, 3, U(10), U(3)}, {"Left", false, 0, U(3), -U(14)},
        {"Right", true, 0, -U(3), -U(14)}, {"Up", true, 1, -U(10), -U(10)},
    };
    for (const Case& c : cases) {
        Level({{0, 200, 740, 200}}, {});
        Kiv* hero = Standing(kFull, 300, c.facesLeft);
        hero->throwableCount = 1;
        Run(hero, std::string("hold Throw 30; press ") + c.button + " at 7 for 1", 40);
        EXPECT_EQ(hero->throwDirection, c.direction) << c.button;
        AnimatedObject* item = ThrownItem();
        ASSERT_NE(item, nullptr) << c.button;
        EXPECT_EQ(item->vx, c.vx) << c.button << " " << c.facesLeft;
        EXPECT_EQ(item->vy, c.vy) << c.button;
        item->flags |= ObjectFlag::Dead;
        Remove(hero);
    }
}

// Letting go of the throw button before a direction, or in the very frame a direction is chosen, calls the throw
// off: the item in the hand is consumed and the count is what it was.
TEST_F(KivActionsTest, ReleasingTheThrowCallsItOff)
{
    Level({{0, 200, 740, 200}}, {});
    for (int choice : {0, 1}) {
        Kiv* hero = Standing(kFull, 300);
        hero->throwableCount = 4;
        links.calls.clear();
        HeroTrace trace;
        if (choice == 0) {
            trace = Run(hero, "hold Throw 3; wait 30", 33);
        } else {
            // Throw held until the frame the direction comes, which is after the motion's frame 4.
            trace = Run(hero, "hold Throw 8; hold Right 2; wait 30", 40);
        }
        EXPECT_EQ(hero->throwableCount, 4) << choice;
        EXPECT_EQ(links.Count("consume"), 1) << choice;
        EXPECT_EQ(links.Count("throw "), 0) << choice;
        EXPECT_GE(trace.First(KivMotion::ThrowEnd), 0) << choice;
        EXPECT_EQ(trace.First(KivMotion::Throw), -1) << choice;
        EXPECT_EQ(hero->heldThrowableId, -1);
        EXPECT_EQ(trace.rows.back().motion, KivMotion::Idle) << choice;
        Remove(hero);
    }
}

// The crouched throw: the low row, or the meat row; released before a direction he stays down with his count.
TEST_F(KivActionsTest, CrouchedThrow)
{
    Level({{0, 200, 740, 200}}, {});
    Kiv* hero = Standing(kFull, 300);
    hero->throwableCount = 2;
    HeroTrace trace = Run(hero, "hold Down 12; hold Down+Throw 20; hold Down+Throw+Right 2; hold Down 20", 54);
    EXPECT_EQ(hero->throwDirection, 4);
    EXPECT_GE(trace.First(KivMotion::CrouchThrowEnd), 0);
    EXPECT_EQ(hero->throwableCount, 1);
    AnimatedObject* item = ThrownItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->vx, U(10));
    EXPECT_EQ(item->vy, -U(4));
    item->flags |= ObjectFlag::Dead;
    EXPECT_EQ(trace.rows.back().motion, KivMotion::Crouch);

    trace = Run(hero, "hold Down 3; hold Down+Throw 3; hold Down 20", 26);
    EXPECT_GE(trace.First(KivMotion::CrouchThrow), 0);
    EXPECT_EQ(trace.First(KivMotion::CrouchThrowEnd), -1);
    EXPECT_EQ(hero->throwableCount, 1);
    EXPECT_EQ(trace.rows.back().motion, KivMotion::Crouch);
    Remove(hero);
}

// Crouching onto an item takes it at once; crouched with action it is taken one block ahead by the pick-up.
// Bombs play their motion (touched only when reached for); a land mine is never taken.
TEST_F(KivActionsTest, TakingItemsBombsAndMines)
{
    struct Case
    {
        ObjectType type;
        bool ahead;
        int16_t motionSeen;
        int pickUps;
        int8_t count;
    } cases[] = {
        {ObjectType::Bone, false, -1, 1, 3},
        {ObjectType::Rock, true, KivMotion::PickUp, 1, 3},
        {ObjectType::Meat, true, KivMotion::PickUp, 1, 3},
        {ObjectType::Bomb, false, KivMotion::HandleBomb, 0, 0},
        {ObjectType::PatternMine, true, KivMotion::HandleBomb, 1, 0},
        {ObjectType::LandMine, false, -1, 0, 0},
        {ObjectType::LandMine, true, -1, 0, 0},
    };
    Level({{0, 200, 740, 200}}, {});
    for (const Case& c : cases) {
        Kiv* hero = Standing(kFull, 300);
        links.calls.clear();
        auto* item = new FakeTakeable(c.type, hero->x + (c.ahead ? U(25) : 0), U(195), 3);
        int pickUps = 0;
        item->pickUpCounter = &pickUps;
        const HeroTrace trace = Run(hero, c.ahead ? "hold Down 20; tap Action at 21; hold Down 30" : "hold Down 40", 50);
        const std::string at = std::to_string(int(c.type)) + (c.ahead ? " ahead" : " under");
        EXPECT_EQ(pickUps, c.pickUps) << at;
        EXPECT_EQ(hero->throwableCount, c.count) << at;
        EXPECT_EQ(links.Count("numeral 3"), c.count ? 1 : 0) << at;
        if (c.motionSeen >= 0) {
            EXPECT_GE(trace.First(c.motionSeen), 0) << at;
        }
        EXPECT_EQ(trace.First(KivMotion::PickUp) >= 0, c.motionSeen == KivMotion::PickUp) << at;
        EXPECT_EQ(trace.rows.back().motion, KivMotion::Crouch) << at;
        EXPECT_EQ(hero->pickUpTargetId, -1) << at;
        if (Harness_IsLive(item)) {
            item->flags |= ObjectFlag::Dead;
        }
        Remove(hero);
    }
}

// The real hero pulls the real lever one block ahead; its switch opens the real door, and a second pull closes
// it. A lever record without a lever at hand gives a shrug.
TEST_F(KivActionsTest, LeverPulledByTheHeroSwitchesTheDoor)
{
    constexpr int16_t kSwitch = 41;
    ASSERT_NE(Mech_MakeAnim(1009, {{5696, 1}, {5708, 6}, {5760, 4}, {5796, 6}, {5848, 4}}), nullptr);
    ASSERT_NE(Mech_MakeAnim(2012, {{8692, 1}, {8704, 4}}), nullptr);
    ASSERT_NE(Mech_MakeAnim(2013, {{4740, 1}, {4752, 4}}), nullptr);
    SwitchTable_Set(kSwitch, 0);
    LeverRecord lr;
    lr.switchOp = int16_t(SwitchOp::Toggle);
    lr.switchId = kSwitch;
    DoorRecord dr;
    dr.switchId = kSwitch;
    dr.openWhenOn = 1;
    const auto placed = Level({{0, 200, 740, 200}}, {PathRecord_Of(MapRecordType::Lever, {60, 180, 160, 201}, lr),
                                                     PathRecord_Of(MapRecordType::Door, {400, 130, 440, 210}, dr)});
    auto* lever = new Lever(Record(placed, 0), Id(placed, 0));
    auto* door = new Door(Record(placed, 1), Id(placed, 1));
    ASSERT_EQ(door->state, DoorState::Closed);
    Kiv* hero = Standing(kFull, int16_t((lever->x >> 16) - 25));

    for (DoorState expect : {DoorState::Open, DoorState::Closed}) {
        const HeroTrace trace = Run(hero, "tap Action at 2; wait 60", 60);
        EXPECT_GE(trace.First(KivMotion::PullLever), 0);
        EXPECT_EQ(trace.First(KivMotion::Shrug), -1);
        EXPECT_EQ(SwitchTable_Get(kSwitch), expect == DoorState::Open ? 1 : 0);
        EXPECT_EQ(door->state, expect);
        EXPECT_EQ(hero->currentMotion, KivMotion::Idle);
    }
    // From the far side of the record, facing away from the lever: nothing at hand.
    hero->x += U(50);
    hero->anim.flags &= uint16_t(~AnimFlag::FlipX);
    const HeroTrace trace = Run(hero, "tap Action at 2; wait 40", 40);
    EXPECT_GE(trace.First(KivMotion::Shrug), 0);
    EXPECT_EQ(SwitchTable_Get(kSwitch), 0);
    Remove(hero);
}

// A jump up under a ring hangs him on it while it is pulled down; a free ring is released and he drops. A ring
// that vanishes under him also drops him, with no release.
TEST_F(KivActionsTest, PullRingHangAndDrop)
{
    Level({{0, 200, 740, 200}}, {});
    for (bool vanish : {false, true}) {
        Kiv* hero = Standing(kFull, 300);
        auto* ring = new BoxedRing(hero->x, hero->y - U(70));
        links.calls.clear();
        PadScript_Start(PadScript_Parse("hold Up+Jump 3; wait 60"));
        HeroTrace trace;
        for (int f = 0; f < 60; ++f) {
            Harness_StepFrames(1);
            trace.Record(hero, gFrameCounter);
            if (vanish && hero->currentMotion == KivMotion::HangOnRing && ring) {
                ring->flags |= ObjectFlag::Dead;
                ring = nullptr;
            }
        }
        const int hang = trace.First(KivMotion::HangOnRing);
        ASSERT_GE(hang, 0) << vanish;
        EXPECT_GE(trace.First(KivMotion::LedgeDrop, hang), hang) << vanish;
        EXPECT_EQ(links.Count("release ring"), vanish ? 0 : 1) << vanish;
        EXPECT_EQ(hero->pullRingId, -1);
        EXPECT_EQ(hero->currentMotion, KivMotion::Idle) << vanish;
        if (!vanish) {
            // Hanging lasts while the ring is pulled down (six frames).
            const int drop = trace.First(KivMotion::LedgeDrop, hang);
            EXPECT_GE(drop - hang, 6);
            ASSERT_NE(ring, nullptr);
            ring->flags |= ObjectFlag::Dead;
        }
        Remove(hero);
    }
}

// A wheel in the level, with a box around its point for the hero's search.
class BoxedWheel : public FakeWorkWheel
{
public:
    using FakeWorkWheel::FakeWorkWheel;
    ObjectBox GetBoundingBox(int16_t) const override
    {
        const int16_t wx = int16_t(x >> 16), wy = int16_t(y >> 16);
        return ObjectBox{int16_t(wx - 15), int16_t(wy - 15), int16_t(wx + 15), int16_t(wy + 15)};
    }
};

// Up at a work wheel turns it while up is held, and letting go stops it. A Tessuk beside him keeps him off the
// wheel.
TEST_F(KivActionsTest, WorkWheelTurnsUntilReleased)
{
    for (bool tessukNear : {false, true}) {
        Level({{0, 200, 740, 200}}, {PathRecord_Plain(MapRecordType::WorkWheel, {290, 150, 340, 201})});
        Kiv* hero = Standing(kFull, 312);
        auto* wheel = new BoxedWheel(hero->x, hero->y - U(50));
        FakeTessuk* tessuk = tessukNear ? new FakeTessuk(hero->x + U(10), hero->y) : nullptr;
        const HeroTrace trace = Run(hero, "hold Up 30; wait 20", 50);
        if (tessuk) {
            EXPECT_EQ(trace.First(KivMotion::WheelStart), -1);
            EXPECT_EQ(wheel->turning, 0);
            tessuk->flags |= ObjectFlag::Dead;
        } else {
            const int turn = trace.First(KivMotion::TurnWheel);
            ASSERT_GE(turn, 0);
            EXPECT_GE(trace.First(KivMotion::WheelEnd, turn), 29) << "turns while up is held";
            EXPECT_EQ(wheel->stops, std::vector<int16_t>{1});
            EXPECT_EQ(hero->workWheelId, -1);
            EXPECT_EQ(trace.rows.back().motion, KivMotion::Idle);
        }
        wheel->flags |= ObjectFlag::Dead;
        Remove(hero);
    }
}

// The lift: up or down starts it; only frame 5 and the last frame of the ride decide, so letting go stops it at
// the next deciding frame; at the top stop up does nothing; at a stop with nothing held he steps off.
TEST_F(KivActionsTest, LiftRideDecidesOnItsFrames)
{
    Level({{0, 200, 740, 200}}, {});
    ResourceHandle art = Kit_MakeAnim(9100, {{{0, 0}, {-32, -8}, {32, 8}}});
    ASSERT_NE(art, nullptr);
    auto* lift = new FakeLift(art, 275, 200, 325);
    Kiv* hero = Standing(kFull, 300);
    hero->platformId = lift->id;
    hero->floorLine = lift->line;
    lift->AddRider(hero);

    HeroTrace trace = Run(hero, "hold Up 20; wait 10", 30);
    const int up = trace.First(KivMotion::LiftUp);
    ASSERT_GE(up, 0);
    EXPECT_LT(trace.First(KivMotion::LiftStart), up);
    EXPECT_TRUE(std::find(lift->velocityCalls.begin(), lift->velocityCalls.end(), -U(4)) != lift->velocityCalls.end());
    for (int16_t frame : trace.LeftAtFrames(KivMotion::LiftUp)) {
        EXPECT_TRUE(frame == 5 || frame == kKivMotionFrames[KivMotion::LiftUp] - 1) << frame;
    }
    EXPECT_EQ(lift->velocityCalls.back(), 0) << "stopped where he let go";
    EXPECT_EQ(trace.rows.back().motion, KivMotion::LiftStand) << "between stops he stays on";

    lift->atTop = 1;
    lift->velocityCalls.clear();
    trace = Run(hero, "hold Up 10", 10);
    EXPECT_EQ(trace.First(KivMotion::LiftUp), -1);
    EXPECT_TRUE(std::find(lift->velocityCalls.begin(), lift->velocityCalls.end(), -U(4)) == lift->velocityCalls.end());

    lift->atTop = 0;
    trace = Run(hero, "hold Down 12; wait 30", 42);
    EXPECT_GE(trace.First(KivMotion::LiftDown), 0);
    EXPECT_EQ(trace.rows.back().motion, KivMotion::LiftStand);
    lift->atBottom = 1;
    trace = Run(hero, "wait 30", 30);
    EXPECT_GE(trace.First(KivMotion::LiftLeave), 0);
    EXPECT_EQ(trace.rows.back().motion, KivMotion::Idle);

    // The lift gone from under him: the ride motions fall back and he stands.
    hero->currentMotion = KivMotion::LiftUp;
    lift->flags |= ObjectFlag::Dead;
    Run(hero, "hold Up 4", 4);
    EXPECT_NE(hero->currentMotion, KivMotion::LiftUp);
    Remove(hero);
}

// The brew machine: a brew there runs the pitched count of sub-states, then the brew is his and the machine has
// one less; an empty machine only clicks.
TEST_F(KivActionsTest, BrewMachineGivesOneBrew)
{
    for (int16_t brews : {1, 0}) {
        Level({{0, 200, 740, 200}}, {PathRecord_Plain(MapRecordType::BrewMachine, {280, 150, 320, 201})});
        auto* machine = new FakeMachine(ObjectType::BrewMachine, U(300), U(200));
        machine->brews = brews;
        Kiv* hero = Standing(kFull, 300);
        const HeroTrace trace = Run(hero, "hold Up 2; wait 80", 80);
        EXPECT_GE(trace.First(KivMotion::PressButton), 0) << brews;
        int16_t highest = 0;
        for (const HeroTraceRow& r : trace.rows) {
            if (r.motion == KivMotion::PressButton) {
                highest = std::max(highest, r.subState);
            }
        }
        EXPECT_EQ(highest, brews ? 37 : 0) << brews;
        EXPECT_EQ(hero->brewReady, brews ? 1 : 0);
        EXPECT_EQ(machine->brews, 0);
        EXPECT_GE(trace.First(KivMotion::PressButtonEnd), 0) << brews;
        EXPECT_EQ(trace.rows.back().motion, KivMotion::Idle) << brews;
        machine->flags |= ObjectFlag::Dead;
        Remove(hero);
    }
}

// Up beside the mine car puts him in at its middle, hidden; with the car steering and standing on a floor, action
// lets him climb out.
TEST_F(KivActionsTest, MineCarBoardingAndLeaving)
{
    Level({{0, 200, 740, 200}}, {});
    auto* car = new FakeMachine(ObjectType::MineCar, U(306), U(200));
    Kiv* hero = Standing(kFull, 300);
    HeroTrace trace = Run(hero, "hold Up 2; wait 20", 22);
    ASSERT_GE(trace.First(KivMotion::MineCarEnter), 0);
    EXPECT_EQ(hero->currentMotion, KivMotion::MineCarDrive);
    EXPECT_FALSE(hero->anim.flags & AnimFlag::Visible);

    gControlledCharacter = car;
    car->onFloor = 0;
    Run(hero, "hold Action 4", 4);
    EXPECT_EQ(hero->currentMotion, KivMotion::MineCarDrive) << "the car is still moving";
    car->onFloor = 1;
    trace = Run(hero, "hold Action 2; wait 1", 3);
    EXPECT_GE(trace.First(KivMotion::MineCarExit), 0);
    EXPECT_TRUE(hero->anim.flags & AnimFlag::Visible);
    gControlledCharacter = hero;
    trace = Run(hero, "wait 20", 20);
    EXPECT_EQ(trace.rows.back().motion, KivMotion::Idle);
    car->flags |= ObjectFlag::Dead;
    Remove(hero);
}

} // namespace

} // namespace kiv_actions_test
