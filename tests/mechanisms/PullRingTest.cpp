// The pull ring: the real hero jumps up, hangs on it and pulls it down, and letting go switches its switch; a
// let-go during the pull-down is kept; the switch sounds by kind; its rope; what a camera change does.
#include "engine/core/SwitchTable.h"
#include "engine/sound/SoundTables.h"
#include "engine/world/records/PullRingRecord.h"
#include "hero/KivLinks.h"
#include "mechanisms/PullRing.h"
#include "mechanisms/Rope.h"
#include "tests/mechanisms/MechanismFixture.h"

#include <vector>

// Its own namespace: the test programs compile their files in batches.
namespace pull_ring_test {

namespace {

// Exercises the ring both through the real hero, whose calls reach it by the function links set up
// here, and directly, with the ring passed as its own puller. A pull claims the ring and lowers it
// over several frames, a release lets it spring back and works the switch, and only an actual
// change of the switch makes a sound. Each test builds its ring from a record and steps frames
// between these calls, because the state moves on only in the ring's update.
constexpr int16_t kSwitch = 46;
constexpr int16_t kFloor = 200;

// Supplies the animations, the hero's links to the ring and a switch that starts off, so a test
// sees only its own change.
class PullRingTest : public MechanismTest
{
protected:
    void SetUp() override
    {
        MechanismTest::SetUp();
        ASSERT_NE(Mech_MakeAnim(1014, {{3020, 1}, {3060, 6}, {3092, 3}}), nullptr);
        ASSERT_NE(Mech_MakeAnim(1000, {{748, 1}}), nullptr);
        // The hero reaches rings through this table; these three entries let him take one, ask
        // whether it is free and let go.
        gKivLinks.pullRing = [](GameObject* ring, Kiv* hero) { return PullRing_PullBy(ring, hero); };
        gKivLinks.pullRingFree = &PullRing_IsFreeOf;
        gKivLinks.releasePullRing = &PullRing_ReleaseOf;
        SwitchTable_Set(kSwitch, 0);
    }
    // A ring hanging 60 units over the floor at x 112.
    PullRing* Make(PullRingRecord r)
    {
        // Overrides any length in the record passed in, since the heights checked below depend on
        // it. The ring hangs at 20 + 24 + 96 = 140, which is 60 above the floor at 200, and x is
        // the middle of 100 and 124.
        r.ropeLength = 96;
        const auto placed =
            Level({{0, kFloor, 740, kFloor}}, {PathRecord_Of(MapRecordType::PullRing, MapRect{100, 20, 124, 30}, r)});
        id_ = Id(placed, 0);
        return new PullRing(Record(placed, 0), id_);
    }
    MapRecordId id_ = 0;
};

TEST_F(PullRingTest, TheHeroJumpsPullsAndLetsGoAndTheSwitchTurns)
{
    PullRingRecord r;
    r.switchId = kSwitch;
    r.switchOp = int16_t(SwitchOp::Toggle);
    PullRing* ring = Make(r);
    ASSERT_FALSE(ring->Has(ObjectFlag::Dead));
    EXPECT_EQ(ring->x, U(112));
    EXPECT_EQ(ring->y, U(20 + 24 + 96));
    auto* rope = static_cast<Rope*>(gObjectIds->Find(ring->ropeId));
    ASSERT_NE(rope, nullptr);
    EXPECT_EQ(rope->top, 44);
    EXPECT_EQ(rope->y, ring->y - U(16));

    Kiv* hero = DropHero(kFixedOne, 112, kFloor, 60);
    ASSERT_EQ(hero->currentMotion, KivMotion::Idle);
    const int32_t ringTop = ring->y;
    std::vector<int32_t> ringY;
    bool hung = false, ringWentDown = false;
    PadScript_Start(PadScript_Parse("hold Up 6; wait 40"));
    for (int f = 0; f < 46; ++f) {
        Harness_StepFrames(1);
        hung = hung || hero->currentMotion == KivMotion::HangOnRing;
        // The lowest point lasts only a short while, so it is caught during the run: 6 frames at 2
        // units make 12.
        ringWentDown = ringWentDown || ring->y == ringTop + U(12);
        ringY.push_back(ring->y);
    }
    EXPECT_TRUE(hung) << "he caught the ring";
    EXPECT_TRUE(ringWentDown) << "pulled 6 frames at 2 units";
    EXPECT_EQ(SwitchTable_Get(kSwitch), 1) << "let go: the switch turned";
    EXPECT_EQ(ring->state, PullRingState::Idle);
    EXPECT_EQ(ring->y, ringTop) << "sprang back";
    EXPECT_EQ(rope->y, ring->y - U(16));
    EXPECT_EQ(hero->pullRingId, -1);
    EXPECT_EQ(ring->Pull(nullptr), 0) << "no puller";
    Remove(hero);
}

TEST_F(PullRingTest, ALetGoDuringThePullDownIsKept)
{
    PullRingRecord r;
    r.switchId = kSwitch;
    r.switchOp = int16_t(SwitchOp::On);
    PullRing* ring = Make(r);
    // Any object with an id can be the puller; using the ring itself leaves the hero out.
    ASSERT_EQ(ring->Pull(ring), 1);
    EXPECT_EQ(ring->Pull(ring), 0) << "taken already";
    EXPECT_EQ(ring->IsFree(), 0);
    Harness_StepFrames(2);
    // Let go after 2 of the 6 pull frames. The ring still goes all the way down, and the 4 frames
    // that follow bring it to HeldDown with nobody holding it.
    ring->Release();
    Harness_StepFrames(4);
    EXPECT_EQ(ring->state, PullRingState::HeldDown);
    EXPECT_EQ(ring->IsFree(), 1);
    Harness_StepFrames(1);
    EXPECT_EQ(ring->state, PullRingState::Returning) << "springs back at once";
    EXPECT_EQ(SwitchTable_Get(kSwitch), 1);
}

TEST_F(PullRingTest, SwitchSoundsByKindAndOnlyOnAChange)
{
    struct Case
    {
        int16_t kind;
        PullRingSound expected;
    } kinds[] = {{0, {-1, 0, 0}}, {1, {20, 70, 10}}, {2, {8, 70, 10}}, {3, {57, 90, 15}}, {4, {-1, 0, 0}}};
    for (const Case& c : kinds) {
        const PullRingSound s = PullRing_Sound(c.kind);
        EXPECT_EQ(s.sfx, c.expected.sfx) << "kind " << c.kind;
        EXPECT_EQ(s.loud, c.expected.loud) << "kind " << c.kind;
        EXPECT_EQ(s.quiet, c.expected.quiet) << "kind " << c.kind;
    }
    struct Pan
    {
        int16_t pan;
        int16_t left, right;
        bool changes;
    } pans[] = {{0, 90, 90, true}, {1, 90, 15, true}, {2, 15, 90, true}, {0, 0, 0, false}};
    for (const Pan& p : pans) {
        PullRingRecord r;
        r.switchId = kSwitch;
        r.switchOp = int16_t(SwitchOp::On);
        r.onSound = 3;
        r.pan = p.pan;
        PullRing* ring = Make(r);
        SwitchTable_Set(kSwitch, p.changes ? 0 : 1);
        ASSERT_EQ(ring->Pull(ring), 1);
        // Six frames bring the ring fully down, so the release takes effect in the very next
        // frame. The calls are cleared in between to keep the pull's own sounds out of the count.
        Harness_StepFrames(6);
        sounds.calls.clear();
        ring->Release();
        Harness_StepFrames(1);
        int clanks = 0;
        for (const RecordedSound& s : sounds.calls) {
            const SoundEffectDef& def = kSoundEffectTable[57];
            // A sound effect is recognised by its program and note, as the recorded call carries
            // no effect number to compare here.
            if (s.call.kind == SoundCallKind::KeyOn && s.call.program == def.program && s.call.note == def.note) {
                ++clanks;
                if (p.pan != 0) {
                    EXPECT_EQ(s.call.left > s.call.right, p.left > p.right) << "pan " << p.pan;
                }
            }
        }
        EXPECT_EQ(clanks, p.changes ? 1 : 0) << "pan " << p.pan;
        ring->flags |= ObjectFlag::Dead;
        Harness_StepFrames(2);
    }
}

TEST_F(PullRingTest, ACameraChangeKeepsItOnlyWhileSomeoneHangsOnIt)
{
    PullRingRecord r;
    PullRing* ring = Make(r);
    const int32_t ropeId = ring->ropeId;
    ASSERT_EQ(ring->Pull(ring), 1);
    ring->OnCameraChange();
    EXPECT_FALSE(ring->Has(ObjectFlag::Dead)) << "held";
    // Clears the puller directly instead of calling Release, so that only the holder changes
    // between the two camera changes.
    ring->pullerId = -1;
    ring->OnCameraChange();
    EXPECT_TRUE(ring->Has(ObjectFlag::Dead));
    // The rope is a separate object, found by the id saved earlier because the ring itself is gone
    // by now.
    Harness_StepFrames(2);
    EXPECT_EQ(gObjectIds->Find(ropeId), nullptr) << "its rope ends with it";
}

} // namespace

} // namespace pull_ring_test
