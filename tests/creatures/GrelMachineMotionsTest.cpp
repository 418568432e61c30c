// The guard at a lever, on a lift, beating a worker and shooting out of the background: driven through the pad
// as the steered guard, or through its next motion as a brain asks, frame by frame through the engine.
#include "engine/core/ControlledCharacter.h"
#include "engine/world/Grid.h"
#include "mechanisms/LeverBase.h"
#include "tests/creatures/GrelWorld.h"
#include "tests/engine/WorldKit.h"
#include "tests/harness/HeroFakes.h"

#include <memory>

namespace {

// A lever whose box is its point; it records the side of every pull.
class FakeLever : public LeverBase
{
public:
    FakeLever(int32_t atX, int32_t atY)
    {
        type = uint16_t(ObjectType::Lever);
        x = atX;
        y = atY;
        layer = 1;
    }
    void Update() override {}
    int16_t Pull(int16_t fromLeft) override
    {
        sides.push_back(fromLeft);
        return 1;
    }
    std::vector<int16_t> sides;
};

// A worker standing by that counts the blows it takes.
class FakeVictim : public Creature
{
public:
    FakeVictim(ObjectType as, int32_t atX, int32_t atY) : Creature(0)
    {
        type = uint16_t(as);
        x = atX;
        y = atY;
        health = kFixedOne;
        if (gCreatureList) {
            gCreatureList->Push(this);
        }
    }
    int16_t TakeDamage(GameObject* attacker) override
    {
        attackers.push_back(attacker);
        return 1;
    }
    std::vector<GameObject*> attackers;
};

class GrelMachineMotionsTest : public GrelWorld
{
protected:
    void SetUp() override
    {
        GrelWorld::SetUp();
        links_ = std::make_unique<FakeKivLinks>();
    }
    void TearDown() override
    {
        links_.reset();
        gControlledCharacter = gHero;
        GrelWorld::TearDown();
    }
    // A guard without a brain standing at x, steered when asked.
    Grel* Standing(int16_t atX, bool steered, int16_t scale = 0, bool facesLeft = false)
    {
        GrelRecord f;
        f.startKind = 5;
        f.scale = scale;
        f.facing = facesLeft ? 0 : 1;
        f.burstShots = 3;
        Bind(f, atX);
        if (scale == 1) {
            // The background's floor for the half-scale guard.
            Lines({{0, kFloorY, 740, kFloorY}, {0, kFloorY, 740, kFloorY, 4}});
        }
        Grel* g = MakeGuard();
        Harness_StepFrames(3);
        if (steered) {
            gControlledCharacter = g;
        }
        return g;
    }
    GuardTrace Run(Grel* g, const std::string& script, int frames) { return RunBoth(g, nullptr, script, frames); }

    std::unique_ptr<FakeKivLinks> links_;
};

// Action with a lever one block ahead pulls it from the side the guard stands on; with none the guard refuses.
TEST_F(GrelMachineMotionsTest, ActionPullsTheLeverAheadOrRefuses)
{
    struct Case
    {
        bool facesLeft;
        bool lever;
        int16_t motion;
        int16_t side;
    } cases[] = {
        {false, true, GrelMotion::PullLever, 1},
        {true, true, GrelMotion::PullLever, 0},
        {false, false, GrelMotion::SayRefuse, -1},
    };
    for (const Case& c : cases) {
        Grel* g = Standing(300, true, 0, c.facesLeft);
        const int32_t block = Grid_BlockWidth(g->scale);
        FakeLever* lever = nullptr;
        if (c.lever) {
            lever = new FakeLever(g->x + (c.facesLeft ? -block : block), g->y - U(5));
        }
        const int32_t startX = g->x;
        const GuardTrace t = Run(g, "tap Action at 0; wait 30", 30);
        EXPECT_NE(t.First(c.motion), -1) << c.facesLeft << c.lever;
        EXPECT_EQ(g->x, startX) << "a pull does not move the guard";
        EXPECT_EQ(t.rows.back().motion, GrelMotion::Idle);
        if (lever) {
            ASSERT_EQ(lever->sides.size(), 1u);
            EXPECT_EQ(lever->sides[0], c.side);
            lever->flags |= ObjectFlag::Dead;
        }
        gControlledCharacter = gHero;
        g->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
    }
}

// Up or Down near the lift's middle starts it at -4.0 or +4.0; the ride decides only on frame 5 and its last
// frame; at the stop it stands, and with nothing held at a stop it steps off and stands on the floor.
TEST_F(GrelMachineMotionsTest, LiftRideAtItsSpeedsDecidingOnItsFrames)
{
    struct Case
    {
        const char* hold;
        int16_t ride;
        int32_t velocity;
    } cases[] = {
        {"hold Up 30", GrelMotion::LiftUp, -U(4)},
        {"hold Down 30", GrelMotion::LiftDown, U(4)},
    };
    for (const Case& c : cases) {
        Grel* g = Standing(300, true);
        ResourceHandle art = Kit_MakeAnim(9100, {{{0, 0}, {-32, -8}, {32, 8}}});
        ASSERT_NE(art, nullptr);
        auto* lift = new FakeLift(art, 275, GrelWorld::kFloorY, 325);
        g->platformId = lift->id;
        g->floorLine = lift->line;
        lift->AddRider(g);

        GuardTrace t = Run(g, c.hold, 30);
        const int start = t.First(GrelMotion::LiftStart);
        const int ride = t.First(c.ride);
        ASSERT_GE(start, 0) << c.hold;
        ASSERT_GT(ride, start);
        EXPECT_NE(std::find(lift->velocityCalls.begin(), lift->velocityCalls.end(), c.velocity),
                  lift->velocityCalls.end());
        EXPECT_EQ(t.rows.back().motion, c.ride) << "holding keeps riding";

        // Let go between stops: it stops at the next deciding frame, on frame 5 or the last.
        t = Run(g, "wait 12", 12);
        const int stand = t.First(GrelMotion::LiftStand);
        ASSERT_GE(stand, 1);
        const int16_t decided = t.rows[size_t(stand - 1)].frameIndex;
        EXPECT_TRUE(decided == 5 || decided == kGrelMotions[c.ride].frames - 1) << decided;
        EXPECT_EQ(lift->velocityCalls.back(), 0);

        // At a stop with nothing held it steps off.
        lift->atBottom = 1;
        t = Run(g, "wait 12", 12);
        EXPECT_NE(t.First(GrelMotion::LiftLeave), -1);
        EXPECT_EQ(t.rows.back().motion, GrelMotion::Idle);

        gControlledCharacter = gHero;
        lift->RemoveRider(g);
        g->platformId = -1;
        lift->flags |= ObjectFlag::Dead;
        g->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
    }
}

// A guard told to ride goes the way away from its stop; a lift gone from under a standing or starting guard
// leaves it standing on the floor it has (falling where it has none), never reading the missing lift.
TEST_F(GrelMachineMotionsTest, ToldGuardRidesAwayFromItsStopAndSurvivesALostLift)
{
    for (int16_t atTop : {1, 0}) {
        Grel* g = Standing(300, false);
        ResourceHandle art = Kit_MakeAnim(9100, {{{0, 0}, {-32, -8}, {32, 8}}});
        auto* lift = new FakeLift(art, 275, GrelWorld::kFloorY, 325);
        lift->atTop = atTop;
        lift->atBottom = int16_t(1 - atTop);
        g->platformId = lift->id;
        g->floorLine = lift->line;
        lift->AddRider(g);
        g->nextMotion = GrelMotion::LiftStart;
        GuardTrace t = Run(g, "", 8);
        EXPECT_NE(t.First(atTop ? GrelMotion::LiftDown : GrelMotion::LiftUp), -1) << atTop;
        EXPECT_EQ(lift->velocityCalls.back(), atTop ? U(4) : -U(4));

        g->SetMotion(GrelMotion::LiftStand);
        lift->flags |= ObjectFlag::Dead;
        t = Run(g, "", 3);
        EXPECT_EQ(t.First(GrelMotion::LiftStand, 1), -1);
        EXPECT_EQ(g->platformId, -1);
        g->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
    }
}

// The baton's blow lands on frame 8 on the first living worker in reach, once; one out of reach is not hit.
TEST_F(GrelMachineMotionsTest, BeatHitsTheFirstWorkerInReachOnce)
{
    Grel* g = Standing(300, true);
    const int32_t block = Grid_BlockWidth(g->scale);
    auto* near = new FakeVictim(ObjectType::Tessuk, g->x + block / 2, g->y);
    auto* second = new FakeVictim(ObjectType::CrawlingGrel, g->x + block / 2, g->y - U(1));
    auto* far = new FakeVictim(ObjectType::Tessuk, g->x + 2 * block, g->y);
    const GuardTrace t = Run(g, "hold Fart 1; wait 20", 20);
    const int beat = t.First(GrelMotion::Beat);
    ASSERT_GE(beat, 0);
    ASSERT_EQ(near->attackers.size(), 1u);
    EXPECT_EQ(near->attackers[0], g);
    EXPECT_TRUE(second->attackers.empty()) << "the first in the list only";
    EXPECT_TRUE(far->attackers.empty());
    EXPECT_EQ(t.rows.back().motion, GrelMotion::Idle);
    for (Creature* v : {static_cast<Creature*>(near), static_cast<Creature*>(second), static_cast<Creature*>(far)}) {
        v->flags |= ObjectFlag::Dead;
    }
    gControlledCharacter = gHero;
}

// Half scale, Throw and Down held: the shot out of the background on frame 7 of each round, kind 1 for the
// steered guard at (x, y - 12), round after round while held; let go it ends through the closing motion. A told
// guard fires kind 3 and keeps firing until the brain asks for something else.
TEST_F(GrelMachineMotionsTest, ShotOutOfTheBackgroundRepeatsWhileHeld)
{
    Grel* g = Standing(300, true, 1);
    GrelWorld_Shots().clear();
    const int16_t rounds = kGrelMotions[GrelMotion::Shoot].frames;
    GuardTrace t = Run(g, "hold Throw+Down " + std::to_string(2 * rounds + 2) + "; wait 30", 2 * rounds + 32);
    const int shoot = t.First(GrelMotion::Shoot);
    ASSERT_GE(shoot, 0);
    ASSERT_GE(GrelWorld_Shots().size(), 2u);
    const RecordedShot& first = GrelWorld_Shots()[0];
    EXPECT_EQ(first.kind, 1);
    EXPECT_EQ(first.x, g->x);
    EXPECT_EQ(first.y, g->y - U(12));
    EXPECT_EQ(first.scale, kFixedOne / 2);
    EXPECT_EQ(first.shooterFrame, 7);
    EXPECT_EQ(GrelWorld_Shots()[1].frame - first.frame, rounds) << "one shot a round, no idle between";
    EXPECT_NE(t.First(GrelMotion::ShootEnd), -1);
    EXPECT_EQ(t.rows.back().motion, GrelMotion::Idle);

    gControlledCharacter = gHero;
    GrelWorld_Shots().clear();
    g->nextMotion = GrelMotion::Shoot;
    t = Run(g, "", 2 * rounds);
    ASSERT_GE(GrelWorld_Shots().size(), 2u);
    EXPECT_EQ(GrelWorld_Shots()[0].kind, 3);
    EXPECT_EQ(t.rows.back().motion, GrelMotion::Shoot);
    g->nextMotion = GrelMotion::Idle;
    t = Run(g, "", rounds + 10);
    EXPECT_NE(t.First(GrelMotion::ShootEnd), -1);
}

// The palette copy: each channel scaled by its tint over 128 and capped, the see-through bit kept, and never
// the transparent colour or the see-through black.
TEST(GrelPalette, RecolourEntries)
{
    struct Case
    {
        uint16_t colour;
        int16_t r, g, b;
        uint16_t expected;
    } cases[] = {
        {0x7FFF, 128, 128, 128, 0x7FFF},
        {0x0010, 64, 128, 128, 0x0008},
        {0x0010, 255, 128, 128, 0x001F},
        {uint16_t(0x8000 | (4 << 5)), 128, 16, 128, 0x8001},
        {0x0001, 64, 128, 128, 0x0001},
        {0x0000, 200, 200, 200, 0x0000},
        {uint16_t((10 << 10) | (20 << 5) | 30), 102, 127, 118,
         uint16_t(((10 * 118 / 128) << 10) | ((20 * 127 / 128) << 5) | (30 * 102 / 128))},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Grel_RecolourEntry(c.colour, c.r, c.g, c.b), c.expected) << std::hex << c.colour;
    }
}

} // namespace
