// The Zubble's motions and brains: the crawl off its floor's end, the fatal fall, the hanging swing, sleep and
// waking, the climb to a ledge by the tongue, the hunt's search, the invisible hero, and the dying shrink.
#include "tests/creatures/ZubbleWorld.h"

#include "engine/core/EventBoard.h"
#include "engine/core/SwitchTable.h"

#include <gtest/gtest.h>

namespace {

// Each test binds a small path, builds its Zubble straight from the path's record and then
// overwrites the brain, motion or target where it wants to start from a certain state. Two tests
// call MotionStep by hand to judge single steps; the others run whole frames, mostly through
// RunZubble, whose rows are searched for the first change of motion, brain or scale. Row 0 holds
// the state after the first frame, which the row numbers below rely on. Tests that loop over cases
// delete every object before they bind the next path.
class ZubbleBrainsTest : public ZubbleWorld
{
protected:
    // A creature of any type standing at a point (a stand-in for a beast or a prey).
    class Figure : public Creature
    {
    public:
        Figure(ObjectType as, int32_t atX, int32_t atY, int32_t atScale = kFixedOne) : Creature(0)
        {
            // The type is written after the base constructor has run. It is what a Zubble tells
            // beasts, prey and attackers apart by, so a bare Figure can play any of them without
            // their behaviour.
            type = uint16_t(as);
            x = atX;
            y = atY;
            scale = atScale;
        }
    };
};

// Both passes use the same floor and the same crawl to the right; only brainIndex differs, so the
// brain alone decides what happens at x 200, where the line ends.
TEST_F(ZubbleBrainsTest, APatrollingZubbleTurnsAtTheEndOfItsFloorAndAHuntingOneFallsOff)
{
    for (const int16_t brain : {ZubbleBrain::Patrol, ZubbleBrain::Hunt}) {
        SCOPED_TRACE(brain);
        Engine_DeleteAllObjects();
        Bind({ZubbleAt(Waiting(1), 140, 100)}, {{100, 120, 200, 120}});
        Zubble* z = MakeZubble();
        ASSERT_NEAR(z->y, U(120), kFixedOne);
        z->brainIndex = brain;
        z->currentMotion = ZubbleMotion::Crawl;
        int16_t ended = -1;
        // Stops at the first step that leaves Crawl, so the position checked below is the one at
        // the turn or the fall. If the crawl outlasts 60 steps, ended stays -1 and matches neither
        // motion.
        for (int f = 0; f < 60 && ended == -1; ++f) {
            z->MotionStep();
            if (z->currentMotion != ZubbleMotion::Crawl) {
                ended = z->currentMotion;
            }
        }
        if (brain == ZubbleBrain::Patrol) {
            EXPECT_EQ(ended, ZubbleMotion::Turn);
            EXPECT_NEAR(z->y, U(120), kFixedOne) << "still on its line";
            EXPECT_LE(z->x, U(200));
            EXPECT_NE(z->floorLine, nullptr);
        } else {
            EXPECT_EQ(ended, ZubbleMotion::Fall);
            EXPECT_GT(z->x, U(200));
            EXPECT_EQ(z->floorLine, nullptr);
        }
    }
}

TEST_F(ZubbleBrainsTest, AFallOfThreeHundredUnitsLandsAndOneMoreKills)
{
    for (const int drop : {300, 301}) {
        SCOPED_TRACE(drop);
        Engine_DeleteAllObjects();
        Bind({ZubbleAt(Waiting(), 200)});
        Zubble* z = MakeZubble();
        z->y = U(kFloorY - drop);
        // lastFloorY goes up together with y, so that by this field too the drop to kFloorY is
        // exactly 300 or 301 units. The floor line is cleared because a falling Zubble has none
        // under it.
        z->lastFloorY = z->y;
        z->floorLine = nullptr;
        z->currentMotion = ZubbleMotion::Fall;
        for (int f = 0; f < 100 && z->currentMotion == ZubbleMotion::Fall; ++f) {
            z->MotionStep();
            EXPECT_LE(std::abs(z->vx), 234057);
        }
        EXPECT_NEAR(z->y, U(kFloorY), kFixedOne / 2);
        EXPECT_EQ(z->currentMotion, drop == 300 ? ZubbleMotion::Land : ZubbleMotion::FallDeath);
        if (drop == 301) {
            // The landing step only picks FallDeath; this further step runs it, which empties the
            // health and hands over to the Dying brain with its timer 127 frames ahead.
            z->MotionStep();
            EXPECT_EQ(z->health, 0);
            EXPECT_EQ(z->brainIndex, ZubbleBrain::Dying);
            EXPECT_EQ(z->brainTimer, gFrameCounter + 127);
        }
    }
}

// The record spans x 300 to 320, so the swing is centred on 310 and should reach 306 and 314. 140
// frames hold one whole swing and 12 frames more, enough to see both ends and to compare row 10
// with row 138.
TEST_F(ZubbleBrainsTest, AHangingZubbleSwingsFourUnitsEitherSideOnceEvery128Frames)
{
    ZubbleRecord f = Waiting();
    f.hanging = 1;
    Bind({ZubbleAt(f, 300, 40)});
    Zubble* z = MakeZubble();
    const ZubbleTrace t = RunZubble(z, 140);
    ASSERT_EQ(t.rows.size(), 140u);
    int32_t least = t.rows[0].x, most = t.rows[0].x;
    for (const ZubbleTraceRow& r : t.rows) {
        EXPECT_EQ(r.motion, ZubbleMotion::Hang);
        EXPECT_TRUE(r.tongueDrawn);
        least = std::min(least, r.x);
        most = std::max(most, r.x);
    }
    EXPECT_NEAR(least, U(310 - 4), kFixedOne / 8);
    EXPECT_NEAR(most, U(310 + 4), kFixedOne / 8);
    EXPECT_EQ(t.rows[10].x, t.rows[10 + 128].x);
    EXPECT_EQ(t.rows[0].y, U(60)) << "hung at its record's bottom";
}

TEST_F(ZubbleBrainsTest, ASleeperWakesByNoiseOnlyWithItsWakeSwitchOnAndAtOnceForAVorsk)
{
    struct Case
    {
        const char* what;
        int16_t wakeSwitch;
        bool noise;
        ObjectType beast;
        bool wakes;
    };
    // The test sets no switch itself: id 0 reads as off and id 1 as on. The quiet case shows that
    // the switch alone wakes nobody, and the last two differ only in the beast's type.
    const Case cases[] = {
        {"noise, switch off", 0, true, ObjectType::None, false},
        {"noise, switch on", 1, true, ObjectType::None, true},
        {"quiet", 1, false, ObjectType::None, false},
        {"a Vorsk near", 1, false, ObjectType::Vorsk, true},
        {"a Skellion near", 1, false, ObjectType::Skellion, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine_DeleteAllObjects();
        ZubbleRecord f = Waiting();
        f.asleep = 1;
        f.wakeSwitch = c.wakeSwitch;
        Bind({ZubbleAt(f, 200)});
        Zubble* z = MakeZubble();
        auto* shouter = new Figure(ObjectType::Bullet, U(260), U(kFloorY));
        shouter->flags |= ObjectFlag::Animated | ObjectFlag::Drawable;
        shouter->level = gMapManager.level;
        shouter->path = gMapManager.path;
        if (c.beast != ObjectType::None) {
            new Figure(c.beast, U(300), U(kFloorY));
        }
        bool woke = false;
        // The noise is posted anew before every frame, so the result does not hang on one frame's
        // event. A case that should sleep on has to do so for all 60 frames.
        for (int frame = 0; frame < 60 && !woke; ++frame) {
            if (c.noise) {
                EventBoard_Post(Event::LoudNoise, shouter);
            }
            Harness_StepFrames(1);
            woke = z->currentMotion == ZubbleMotion::WakeUp || z->currentMotion == ZubbleMotion::Sniff;
        }
        EXPECT_EQ(woke, c.wakes);
    }
}

TEST_F(ZubbleBrainsTest, AtALedgeItLashesItsTongueUpAndPullsItselfOntoIt)
{
    HoistRecord either;
    either.facing = 2;
    // The hoist's top and the ledge line share y 150, and the Zubble's record starts at x 112,
    // within the hoist's 100 to 130, so the ledge is right above it.
    Bind({ZubbleAt(Waiting(), 112), PathRecord_Of(MapRecordType::Hoist, MapRect{100, 150, 130, 200}, either)},
         {{0, 150, 130, 150}});
    Zubble* z = MakeZubble();
    const ZubbleTrace t = RunZubble(z, 200);
    const int lash = t.First(ZubbleMotion::TongueToLedge);
    ASSERT_GE(lash, 0) << ZubbleJoin(t.Motions());
    // Both searches begin at the lash, so an earlier motion cannot stand in for the pull. First
    // gives -1 for a motion that never came, which is why lash is asserted before it serves as an
    // index.
    const int pull = t.First(ZubbleMotion::PullUp, size_t(lash));
    const int land = t.First(ZubbleMotion::PullUpLand, size_t(lash));
    ASSERT_GT(pull, lash);
    ASSERT_GT(land, pull) << ZubbleJoin(t.Motions());
    const std::vector<int16_t> tongue = t.Tongue();
    EXPECT_NE(std::find(tongue.begin(), tongue.end(), ZubbleTongueState::Lash), tongue.end());
    // It does not rise while the tongue is still flying up.
    EXPECT_EQ(t.rows[size_t(pull) + 1].y, t.rows[size_t(pull)].y);
    EXPECT_NEAR(z->y, U(150), kFixedOne) << "on the ledge's floor";
    EXPECT_NEAR(z->x, U(112), kFixedOne) << "at the anchor";
    EXPECT_NE(z->floorLine, nullptr);
    EXPECT_LT(t.rows.back().y, U(160));
}

TEST_F(ZubbleBrainsTest, AHuntThatLosesItsPreyPatrolsAgainAfterItsSearchTime)
{
    ZubbleRecord f = Waiting();
    f.searchTime = 30;
    Bind({ZubbleAt(f, 300)});
    Zubble* z = MakeZubble();
    // A worker in the wrong layer's scale: faced, never near.
    auto* far = new Figure(ObjectType::Tessuk, U(200), U(kFloorY), kFixedOne / 2);
    z->targetId = far->id;
    z->brainIndex = ZubbleBrain::Hunt;
    // Starting at this sub-state with a target already set puts the Zubble in the middle of a
    // hunt, without the noticing and the attack delay that come before one.
    z->brainSubState = 2;
    const ZubbleTrace t = RunZubble(z, 60);
    int back = -1;
    for (size_t i = 0; i < t.rows.size(); ++i) {
        if (t.rows[i].brain == ZubbleBrain::Patrol) {
            back = int(i);
            break;
        }
    }
    // The search time of 30 frames should end the hunt at about row 30, with a few rows of leeway.
    // The assert also stops a -1 from being used as an index below.
    ASSERT_GE(back, 29);
    EXPECT_LE(back, 33);
    // The record's attack level of 6 is 8 in the object, so the alertness expected here is 7, one
    // below the level.
    EXPECT_EQ(t.rows[size_t(back)].alertness, z->attackLevel - 1);
}

TEST_F(ZubbleBrainsTest, AnInvisibleHeroIsNotNoticedAndAZubbleAboutToHuntHimStartsItsPatrolOver)
{
    Bind({ZubbleAt(Waiting(), 170)});
    Kiv* hero = DropHero(kFixedOne, 120, kFloorY - 20, 40);
    hero->creatureFlags |= CreatureFlag::Invisible;
    Zubble* z = MakeZubble();
    const ZubbleTrace t = RunZubble(z, 60);
    // Sub-state 8 is the patrol's wait between noticing a prey and hunting it, so never seeing it
    // means that the hero was not even noticed.
    for (const ZubbleTraceRow& r : t.rows) {
        EXPECT_EQ(r.brain, ZubbleBrain::Patrol);
        EXPECT_NE(r.subState, 8);
    }
    // Seen first, then hidden before the attack delay is out.
    hero->creatureFlags &= uint16_t(~CreatureFlag::Invisible);
    for (int f = 0; f < 10 && z->brainSubState != 8; ++f) {
        Harness_StepFrames(1);
    }
    ASSERT_EQ(z->brainSubState, 8);
    hero->creatureFlags |= CreatureFlag::Invisible;
    Harness_StepFrames(2);
    // The brain is Patrol during the wait as well, so only the changed sub-state shows that the
    // attack was dropped. Full health shows that no bite landed.
    EXPECT_EQ(z->brainIndex, ZubbleBrain::Patrol);
    EXPECT_NE(z->brainSubState, 8);
    EXPECT_EQ(hero->health, kFixedOne);
}

TEST_F(ZubbleBrainsTest, ADyingZubbleLiesStill47FramesThenShrinksAwayWithSparks)
{
    Bind({ZubbleAt(Waiting(), 200)});
    Zubble* z = MakeZubble();
    auto* rock = new Figure(ObjectType::FallingRock, z->x, z->y);
    ASSERT_EQ(z->TakeDamage(rock), 1);
    const ZubbleTrace t = RunZubble(z, 140);
    int firstShrink = -1;
    for (size_t i = 0; i < t.rows.size(); ++i) {
        EXPECT_EQ(t.rows[i].brain, ZubbleBrain::Dying);
        // The timer is 127 frames ahead for row 0 and 80 ahead for row 47, so row 48 is the first
        // with a smaller scale.
        if (firstShrink == -1 && t.rows[i].scale < kFixedOne) {
            firstShrink = int(i);
        }
    }
    // Still while its timer lies 127 down to 80 frames ahead.
    EXPECT_EQ(firstShrink, 48);
    EXPECT_FALSE(Harness_IsLive(z));
    // Rows are recorded only while the Zubble is live, so their number tells when it vanished: 88
    // to 90 rows, about 40 of them spent shrinking.
    EXPECT_GE(t.rows.size(), 47u + 41u);
    EXPECT_LE(t.rows.size(), 47u + 43u);
}

} // namespace
