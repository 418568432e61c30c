// The tortured worker: the 400-frame glow, the shocks on frame 6 with their flash, wall and sound, the crying
// that starts over two times in three, the release and kill switches (release first when both come at once),
// the record that a kill keeps from being made again, and the point test the worker's brains ask.
#include "effects/ScreenFlash.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/SwitchTable.h"
#include "engine/sound/SoundTables.h"
#include "engine/world/MapRecordFactory.h"
#include "engine/world/records/TorturedTessukRecord.h"
#include "mechanisms/TorturedTessuk.h"
#include "tests/harness/HeroRecorders.h"
#include "tests/mechanisms/MechanismFixture.h"

#include <algorithm>

namespace {

constexpr int16_t kReleaseSwitch = 40;
constexpr int16_t kKillSwitch = 41;
// The held animation must reach past frame 6, where the shock comes, and its last frame, 9, is
// where the wall goes dark.
constexpr int kHeldFrames = 10;
constexpr int kDyingFrames = 5;

class TorturedTessukTest : public MechanismTest
{
protected:
    void SetUp() override
    {
        MechanismTest::SetUp();
        // The worker shows 20892 while held, 21000 once released and 20864 when killed.
        ASSERT_NE(Mech_MakeAnim(518, {{20864, kDyingFrames}, {20892, kHeldFrames}, {21000, kHeldFrames}},
                                {20892, 21000}),
                  nullptr);
        ASSERT_NE(Mech_MakeAnim(375, {{500, 2}}, {500}), nullptr);
        ASSERT_NE(Mech_MakeAnim(6000, {{15384, 2}}, {15384}), nullptr);
        SwitchTable_Set(kReleaseSwitch, 0);
        SwitchTable_Set(kKillSwitch, 0);
        TorturedTessukRecord r;
        r.releaseSwitch = kReleaseSwitch;
        r.killSwitch = kKillSwitch;
        placed_ = Level({{0, 200, 740, 200}}, {PathRecord_Of(MapRecordType::TorturedTessuk, {100, 150, 140, 200}, r)});
    }
    // What the factory makes of the record, as a camera's visit does.
    TorturedTessuk* Made()
    {
        // Going through the factory and not the constructor lets the record's state decide, so a
        // killed worker's record makes nothing.
        gMapRecordFactories.slots[uint32_t(MapRecordType::TorturedTessuk)](Record(placed_, 0), &path_, Id(placed_, 0),
                                                                          FactoryMode::Create);
        // The search is by type, so it would also return a worker left from before. Tests that
        // call this twice check first that the earlier one is gone.
        const auto found = Harness_ObjectsOfType(ObjectType::TorturedTessuk);
        return found.empty() ? nullptr : static_cast<TorturedTessuk*>(found.back());
    }
    static bool Shown(const SpriteAnim& sprite) { return (sprite.flags & AnimFlag::Visible) != 0; }

    std::vector<PathRecordPlacement> placed_;
};

TEST_F(TorturedTessukTest, TheGlowRunsItsFourHundredFrameCycle)
{
    TorturedTessuk* t = Made();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Glow(), 100);
    // Fading 100 to 1, dark, brightening 0 to 99, bright: two whole turns, wherever the first frame falls.
    std::vector<int> seen;
    for (int f = 0; f < 800; ++f) {
        Harness_StepFrames(1);
        seen.push_back(t->Glow());
    }
    // One turn of the cycle: i = 0 gives 100, 99 gives 1, 100 to 200 give 0, 299 gives 99, and 300
    // to 399 give 100.
    auto expected = [](int i) {
        i %= 400;
        return i < 100 ? 100 - i : i < 200 ? 0 : i < 300 ? i - 200 : 100;
    };
    int shift = -1;
    // Tries every starting point in the cycle and keeps the first at which all 800 samples fit, so
    // the test does not depend on the frame counter's value when the worker was made.
    for (int s = 0; s < 400 && shift < 0; ++s) {
        bool all = true;
        for (size_t i = 0; i < seen.size() && all; ++i) {
            all = seen[i] == expected(int(i) + s);
        }
        shift = all ? s : -1;
    }
    EXPECT_GE(shift, 0) << "the glow follows the cycle";
}

TEST_F(TorturedTessukTest, ShocksComeOnFrameSixOneTimeInThreeWithFlashWallAndSound)
{
    TorturedTessuk* t = Made();
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->state, TorturedTessukState::Held);
    EXPECT_FALSE(Shown(t->wall)) << "the wall lights only with a shock";
    // What an update sees is the frame the animation stepped onto after the update before.
    int onSix = 0, shocks = 0, pastSix = 0;
    int16_t seenBefore = -1;
    std::vector<int32_t> seenFlashes;
    for (int f = 0; f < 1500; ++f) {
        // Read before the step, because this is the frame the coming update will work with. After
        // the step the animation may already have moved on.
        const int16_t seen = t->anim.frameIndex;
        Harness_StepFrames(1);
        ASSERT_FALSE(t->Has(ObjectFlag::Dead));
        // Counts arrivals on frame 6, not updates spent there, so a frame held for several updates
        // counts once.
        onSix += seen == 6 && seenBefore == 5;
        pastSix += seenBefore == 6 && seen == 7;
        seenBefore = seen;
        const int g = t->Glow();
        for (GameObject* o : Harness_Objects()) {
            auto* flash = dynamic_cast<ScreenFlash*>(o);
            // A flash can live for more than one frame, so its id is kept and it is counted only
            // when first seen.
            if (!flash || std::find(seenFlashes.begin(), seenFlashes.end(), flash->id) != seenFlashes.end()) {
                continue;
            }
            seenFlashes.push_back(flash->id);
            EXPECT_EQ(flash->layer, 39);
            EXPECT_EQ(flash->blendMode, 1);
            EXPECT_EQ(flash->red, flash->green);
            // The two kinds of flash are told apart by how much more blue than red they have: 60
            // for the shock, 40 for the small ones.
            if (flash->blue - flash->red == 60) {
                // The shock's own flash, in the update that finds frame 6 new, its colour from the glow.
                ++shocks;
                EXPECT_EQ(seen, 6);
                EXPECT_TRUE(Shown(t->wall)) << "the wall lights up with the shock";
                // A glow of 80 gives a red of about 130. The glow changes by at most 1 a frame, so
                // the tolerance of 1 covers its being read before or after that change.
                EXPECT_NEAR(flash->red, g + 50, 1);
            } else {
                EXPECT_EQ(flash->blue - flash->red, 40);
                EXPECT_GT(seen, 6) << "the small flashes come after the shock";
            }
        }
        if (seen == kHeldFrames - 1) {
            EXPECT_FALSE(Shown(t->wall)) << "the last frame puts the wall out";
        }
    }
    EXPECT_GT(onSix, 30);
    EXPECT_GT(shocks, 0);
    // Chance decides each shock, so the bound is looser than the expected third: of 60 arrivals
    // about 20 should shock, and 30 would fail.
    EXPECT_LT(shocks * 2, onSix) << "two times in three the crying starts over from frame 0";
    // When the crying starts over it jumps from 6 back to 0, so a step from 6 to 7 happens only
    // with a shock.
    EXPECT_EQ(pastSix, shocks) << "only a shock goes on past frame 6";
    const SoundEffectDef& zap = kSoundEffectTable[39];
    int zaps = 0;
    // Sound calls are matched by the program and note of effect 39, and there must be exactly one
    // for each shock counted above.
    for (const RecordedSound& s : sounds.calls) {
        zaps += s.call.kind == SoundCallKind::KeyOn && s.call.program == zap.program && s.call.note == zap.note;
    }
    EXPECT_EQ(zaps, shocks);
}

TEST_F(TorturedTessukTest, ReleaseThenKillInOneFrameAndAKillIsForGood)
{
    TorturedTessuk* t = Made();
    ASSERT_NE(t, nullptr);
    // Kept because the worker is removed later in the test, after which only his id may be used to
    // look for him.
    const int32_t id = t->id;
    SwitchTable_Set(kReleaseSwitch, 1);
    SwitchTable_Set(kKillSwitch, 1);
    // One update takes both switches. Release comes first and the kill then overrides it, so he
    // ends as Killed with his tears and wall hidden.
    Harness_StepFrames(1);
    ASSERT_EQ(gObjectIds->Find(id), t);
    EXPECT_EQ(t->state, TorturedTessukState::Killed);
    EXPECT_EQ(t->anim.animSetOffset, 20864);
    EXPECT_FALSE(Shown(t->tears));
    EXPECT_FALSE(Shown(t->wall));
    // The record is marked in the same frame as the kill, before the dying animation has run, so
    // leaving early cannot bring him back.
    EXPECT_EQ(Record(placed_, 0).state(), 1);
    Harness_StepFrames(kDyingFrames + 2);
    EXPECT_EQ(gObjectIds->Find(id), nullptr) << "gone after the dying animation";
    EXPECT_EQ(Record(placed_, 0).state(), 1);
    EXPECT_EQ(Made(), nullptr) << "a killed worker is not made again";
}

TEST_F(TorturedTessukTest, ReleasedHeGoesOnAndAfterACameraChangeHeComesBack)
{
    TorturedTessuk* t = Made();
    ASSERT_NE(t, nullptr);
    SwitchTable_Set(kReleaseSwitch, 1);
    Harness_StepFrames(1);
    EXPECT_EQ(t->state, TorturedTessukState::Released);
    EXPECT_EQ(t->anim.animSetOffset, 21000);
    EXPECT_TRUE(Shown(t->tears));
    bool shocked = false;
    // Each cry has only one chance in three of a shock, so the loop allows many of them and stops
    // at the first lit wall.
    for (int f = 0; f < 600 && !shocked; ++f) {
        Harness_StepFrames(1);
        shocked = Shown(t->wall);
    }
    EXPECT_TRUE(shocked) << "the shocks go on over the release";
    t->OnCameraChange();
    Harness_StepFrames(1);
    EXPECT_TRUE(Harness_ObjectsOfType(ObjectType::TorturedTessuk).empty());
    // The state stays 0 because only a kill marks the record, and that is what lets the factory
    // make him again.
    EXPECT_EQ(Record(placed_, 0).state(), 0);
    EXPECT_NE(Made(), nullptr) << "not killed, he is there on the next visit";
}

TEST_F(TorturedTessukTest, AResetRemovesHimAndThePointTestFollowsHisBox)
{
    TorturedTessuk* t = Made();
    ASSERT_NE(t, nullptr);
    // Copied now because the last check asks about the same point after he has been removed.
    const int32_t x = t->x, y = t->y;
    // The frames' box reaches 8 units to each side of his place and 20 up.
    EXPECT_TRUE(TorturedTessuk_At(x, y - U(10)));
    // The box's edges count as inside: 8 to the side and 20 up still hit, while 9 and 21 miss.
    EXPECT_TRUE(TorturedTessuk_At(x + U(8), y - U(20)));
    EXPECT_FALSE(TorturedTessuk_At(x + U(9), y - U(10)));
    EXPECT_FALSE(TorturedTessuk_At(x, y - U(21)));
    EventBoard_Post(Event::Reset, t);
    Harness_StepFrames(3);
    EXPECT_TRUE(Harness_ObjectsOfType(ObjectType::TorturedTessuk).empty());
    EXPECT_FALSE(TorturedTessuk_At(x, y - U(10)));
}

} // namespace
