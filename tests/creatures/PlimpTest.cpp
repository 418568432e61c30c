// The Plimp frame by frame: crawling and pausing, the squash by the previous frame's footsteps (and by the real
// hero's feet), the switch it counts, turns, damage, its spawner and its save record.
#include "tests/creatures/VorskWorld.h"
#include "tests/harness/SaveBytes.h"

#include "engine/core/SwitchTable.h"
#include "engine/world/Footsteps.h"

#include <gtest/gtest.h>

namespace {

class PlimpTest : public VorskWorld
{
protected:
    // An attacker of a type; the engine's lists own it.
    class Attacker : public Creature
    {
    public:
        explicit Attacker(ObjectType as) : Creature(0) { type = uint16_t(as); }
    };
};

TEST_F(PlimpTest, CrawlsOneUnitEveryOtherUpdateAndPausesAfterItsCrawlBase)
{
    PlimpRecord f;
    f.crawlBase = 20;
    Bind({PlimpAt(f, 200)});
    Plimp* p = MakePlimp();
    const int32_t startX = p->x;
    for (int i = 0; i < 20; ++i) {
        Harness_StepFrames(1);
        ASSERT_EQ(p->state, PlimpState::Crawl) << i;
        EXPECT_EQ(p->vx, kFixedOne);
    }
    EXPECT_EQ(p->x - startX, U(10));
    Harness_StepFrames(1);
    EXPECT_EQ(p->state, PlimpState::Pause);
    EXPECT_EQ(p->x - startX, U(10));
    // A crawl base of 0 pauses in the first update.
    Engine_DeleteAllObjects();
    Bind({PlimpAt(PlimpRecord{}, 200)});
    p = MakePlimp();
    Harness_StepFrames(1);
    EXPECT_EQ(p->state, PlimpState::Pause);
}

TEST_F(PlimpTest, AFootstepOfThePreviousFrameStrictlyInsideTheWidenedBoxSquashesIt)
{
    struct Case
    {
        int16_t dx, dy; // from the box's left edge and top
        bool squashed;
    };
    for (const Case c : {Case{-2, 10, false}, Case{-1, 10, true}, Case{5, -4, false}, Case{5, -3, true}}) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        Engine_DeleteAllObjects();
        PlimpRecord f;
        f.crawlBase = 100;
        f.squashSwitch = 40;
        Bind({PlimpAt(f, 200)});
        SwitchTable_Set(40, 0);
        Plimp* p = MakePlimp();
        const ObjectBox box = p->GetBoundingBox(1);
        Footsteps_Add(Fx16(Units(box.left + c.dx)), Units(box.top + c.dy + 5)); // stored 5 above the floor given
        Harness_StepFrames(1); // the point is read in the frame after it was left
        EXPECT_EQ(p->state == PlimpState::Squashed, c.squashed);
        EXPECT_EQ(SwitchTable_Get(40), c.squashed ? 1 : 0);
        if (c.squashed) {
            // Not squashed twice, never paused again; gone at the end of its animation.
            Footsteps_Add(Fx16(Units(box.left + c.dx)), Units(box.top + c.dy + 5)); // stored 5 above the floor given
            Harness_StepFrames(1);
            EXPECT_EQ(SwitchTable_Get(40), 1);
            Harness_StepFrames(20);
            EXPECT_FALSE(Harness_IsLive(p));
        }
    }
    SwitchTable_Set(40, 0);
}

TEST_F(PlimpTest, TheHeroWalkingOverItSquashesIt)
{
    PlimpRecord f;
    f.crawlBase = 200;
    f.startsLeft = 1;
    Bind({PlimpAt(f, 200)});
    Kiv* hero = DropHero(kFixedOne, 120, kFloorY - 20, 40);
    Plimp* p = MakePlimp();
    PadScript_Start(PadScript_Parse("hold Right 90"));
    bool squashed = false;
    for (int i = 0; i < 90 && !squashed; ++i) {
        Harness_StepFrames(1);
        squashed = Harness_IsLive(p) && p->state == PlimpState::Squashed;
    }
    EXPECT_TRUE(squashed) << (hero->x >> 16) << " " << (p->x >> 16);
}

TEST_F(PlimpTest, OnlyASkellionHurtsIt)
{
    Bind({PlimpAt(PlimpRecord{}, 200)});
    Plimp* p = MakePlimp();
    for (ObjectType t : {ObjectType::Kiv, ObjectType::Vorsk, ObjectType::Bullet, ObjectType::Zubble}) {
        EXPECT_EQ(p->TakeDamage(new Attacker(t)), 0);
        EXPECT_NE(p->state, PlimpState::Squashed);
    }
    EXPECT_EQ(p->TakeDamage(new Attacker(ObjectType::Skellion)), 1);
    EXPECT_EQ(p->state, PlimpState::Squashed);
}

TEST_F(PlimpTest, TurnsAtBoundsOnlyWhenMovingTowardsThemAndAtWalls)
{
    struct Case
    {
        MapRecordType bound;
        int16_t startsLeft;
        bool turns;
    };
    for (const Case c : {Case{MapRecordType::BoundLeft, 1, true}, Case{MapRecordType::BoundLeft, 0, false},
                         Case{MapRecordType::BoundRight, 0, true}, Case{MapRecordType::BoundRight, 1, false}}) {
        Engine_DeleteAllObjects();
        PlimpRecord f;
        f.crawlBase = 100;
        f.startsLeft = c.startsLeft;
        const int16_t at = c.startsLeft ? 196 : 204;
        Bind({PlimpAt(f, 200), Plain(c.bound, at, at)});
        Plimp* p = MakePlimp();
        Harness_StepFrames(12);
        const bool movingLeft = (p->plimpFlags & PlimpFlag::MovingLeft) != 0;
        EXPECT_EQ(movingLeft != bool(c.startsLeft), c.turns);
        EXPECT_EQ(p->FacesLeft(), movingLeft);
    }
    // A wall 6 units ahead turns it.
    Engine_DeleteAllObjects();
    PlimpRecord f;
    f.crawlBase = 100;
    Bind({PlimpAt(f, 200)}, {{212, 150, 212, kFloorY, 1}});
    Plimp* p = MakePlimp();
    Harness_StepFrames(20);
    EXPECT_TRUE(p->plimpFlags & PlimpFlag::MovingLeft);
    EXPECT_LT(p->x >> 16, 208);
}

TEST_F(PlimpTest, TheSpawnerMakesOneEveryDelayPlusOneUpdatesUpToItsMaximumOverVisits)
{
    PlimpSpawnerRecord f;
    f.crawlBase = 50;
    f.delay = 4;
    f.maximum = 3;
    f.switchId = 41;
    Bind({PathRecord_Of(MapRecordType::PlimpSpawner, MapRect{100, kFloorY - 5, 110, kFloorY}, f)});
    SwitchTable_Set(41, 1);
    MapRecord r = RecordOf(MapRecordType::PlimpSpawner);
    auto* s = new PlimpSpawner(r, gPathData->IdFromRecord(r));
    std::vector<int32_t> madeAt;
    size_t count = 0;
    for (int i = 0; i < 30; ++i) {
        Harness_StepFrames(1);
        const size_t now = Harness_ObjectsOfType(ObjectType::Plimp).size();
        if (now != count) {
            madeAt.push_back(gFrameCounter);
            count = now;
        }
    }
    ASSERT_EQ(madeAt.size(), 3u);
    EXPECT_EQ(madeAt[1] - madeAt[0], 5);
    EXPECT_EQ(madeAt[2] - madeAt[1], 5);
    EXPECT_EQ(s->madeCount, 3);
    for (GameObject* o : Harness_ObjectsOfType(ObjectType::Plimp)) {
        uint8_t rec[kPlimpSaveRecordSize] = {};
        EXPECT_EQ(o->WriteSaveRecord(rec), 0) << "a spawner's Plimp has no record of its own to come back from";
    }
    // A state byte of 128 or more counts as none made.
    r.SetState(200);
    auto* again = new PlimpSpawner(r, gPathData->IdFromRecord(r));
    EXPECT_EQ(again->madeCount, 0);
    r.SetState(2);
    auto* third = new PlimpSpawner(r, gPathData->IdFromRecord(r));
    EXPECT_EQ(third->madeCount, 2);
    SwitchTable_Set(41, 0);
}

TEST_F(PlimpTest, SaveRecordRoundTripAndBadRecordsRefused)
{
    PlimpRecord f;
    f.crawlBase = 30;
    Bind({PlimpAt(f, 200)});
    Plimp* p = MakePlimp();
    Harness_StepFrames(7);
    uint8_t rec[kPlimpSaveRecordSize] = {};
    ASSERT_EQ(p->WriteSaveRecord(rec), kPlimpSaveRecordSize);
    const int32_t x = p->x;
    const uint16_t flagsBefore = p->plimpFlags;
    p->flags |= ObjectFlag::Dead;
    Harness_StepFrames(1);
    ASSERT_EQ(Plimp_Restore(rec, sizeof rec), kPlimpSaveRecordSize);
    std::vector<GameObject*> back = Harness_ObjectsOfType(ObjectType::Plimp);
    ASSERT_EQ(back.size(), 1u);
    auto* q = static_cast<Plimp*>(back[0]);
    EXPECT_EQ(q->x, x);
    EXPECT_EQ(q->plimpFlags, flagsBefore);
    EXPECT_EQ(q->anim.animSetOffset, kPlimpCrawlSet);
    uint8_t bad[kPlimpSaveRecordSize];
    for (auto [at, value] : {std::pair{32, 1234u}, std::pair{36, 0x999u}, std::pair{40, 7u}}) {
        std::memcpy(bad, rec, sizeof bad);
        StoreLE32(bad + at, value);
        if (at == 40) {
            StoreLE16(bad + 40, uint16_t(value));
        }
        Plimp_Restore(bad, sizeof bad);
    }
    Plimp_Restore(rec, 10);
    EXPECT_EQ(Harness_ObjectsOfType(ObjectType::Plimp).size(), 1u);
}

// The record of a fixed state byte for byte as earlier builds wrote it; those bytes restored write themselves again.
TEST_F(PlimpTest, TheRecordKeepsItsBytesAndAnEarlierSaveLoads)
{
    Bind({PlimpAt(PlimpRecord{}, 200)});
    Plimp* p = MakePlimp();
    const std::vector<SaveBytesCase> cases = {
        {0, "8100a5a56745230132547600dfbcffff0000010000000000000004000100a5a5"
            "940a0000000001010000a5a5"},
        {3, "8100a5a59745230162547600dcbcffff0000010001000000020007000001a5a5"
            "940a0000000001010200a6a5"},
    };
    SaveBytes_ExpectCases("plimp", p, kPlimpSaveRecordSize, cases, [](Plimp& c, int s, int32_t) {
        c.vx = -0x4321 - s;  // within the speed a restore keeps
        c.currentMotion = 0; // not kept: the animation set says what it does
        c.anim.frameIndex = int16_t(s & 1 ? 2 : 0);
        c.state = int16_t(s & 1 ? PlimpState::Squashed : PlimpState::Crawl);
        c.plimpFlags = uint16_t(0xFFFC | (1 + (s & 1)));
    });
    p->flags |= ObjectFlag::Dead;
    // The frame comes back as the one the next update shows, one before the saved one.
    SaveBytes_ExpectReloads("plimp", ObjectType::Plimp, kPlimpSaveRecordSize, cases, Plimp_Restore, {24, 25});
}

} // namespace
