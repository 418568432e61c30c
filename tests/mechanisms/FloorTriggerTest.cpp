// The floor plate worked by the real hero's steps (one operation a step, none for leaving or for standing on it
// when it is made), any creature pressing by the record, and the crawling Grel's wall button: a press taken once,
// acted on in the next update with its noise and stereo sound.
#include "mechanisms/FloorTrigger.h"
#include "engine/core/EventBoard.h"
#include "engine/core/SwitchTable.h"
#include "engine/sound/SoundTables.h"
#include "engine/world/records/CrawlingGrelButtonRecord.h"
#include "engine/world/records/FloorTriggerRecord.h"
#include "engine/world/records/SwitchRelayRecord.h"
#include "engine/world/records/TimedSwitchGroupRecord.h"
#include "mechanisms/CrawlingGrelButton.h"
#include "mechanisms/DoorLock.h"
#include "mechanisms/SwitchRelay.h"
#include "mechanisms/TimedSwitchGroup.h"
#include "tests/mechanisms/MechanismFixture.h"

#include <vector>

// Its own namespace: the test programs compile their files in batches.
namespace floor_trigger_test {

namespace {

constexpr int16_t kSwitch = 72;
// The level's floor line and the plate's bottom edge share this height, so a hero walking the
// floor crosses the plate.
constexpr int16_t kFloor = 200;
constexpr int16_t kPlateX = 312; // a grid column's middle, where a hero comes to stand

// The tests that need a level build one with a single floor line from x 0 to 740, make their
// mechanisms from its map records and step the game frame by frame. Where a test ends a mechanism
// itself, it sets the Dead flag and steps once more.
class FloorTriggerTest : public MechanismTest
{
protected:
    void SetUp() override
    {
        MechanismTest::SetUp();
        // A failed ASSERT ends the set-up and GoogleTest then skips the test body, so no test runs
        // with an animation missing.
        ASSERT_NE(Mech_MakeAnim(2010, {{568, 3}, {588, 1}}), nullptr);
        ASSERT_NE(Mech_MakeAnim(1057, {{408, 1}, {420, 2}}), nullptr);
        ASSERT_NE(Mech_MakeAnim(374, {{1608, 2}, {1624, 1}}), nullptr);
    }
    // The record is the only one in its level, so Record and Id both take index 0. Each call
    // replaces placed_, so only the latest level's record can be used to make something again.
    template <class T, class Layout> T* One(MapRecordType type, MapRect rect, const Layout& r)
    {
        placed_ = Level({{0, kFloor, 740, kFloor}}, {PathRecord_Of(type, rect, r)});
        return new T(Record(placed_, 0), Id(placed_, 0));
    }
    // With presserKind 0 only the hero presses, with 1 any creature does. The plate covers x 292
    // to 332 and y 190 to 200. It toggles its switch, so an unwanted second press shows as a flip
    // back.
    FloorTrigger* Plate(int16_t presserKind)
    {
        FloorTriggerRecord r;
        r.switchId = kSwitch;
        r.switchOp = int16_t(SwitchOp::Toggle);
        r.presserKind = presserKind;
        return One<FloorTrigger>(MapRecordType::FloorTrigger, MapRect{kPlateX - 20, kFloor - 10, kPlateX + 20, kFloor},
                                 r);
    }
    // Kept in the fixture so that a test can make a second object from the same record after the
    // first is gone.
    std::vector<PathRecordPlacement> placed_;
};

TEST_F(FloorTriggerTest, EachNewStepOfTheHeroTogglesOnceAndLeavingDoesNot)
{
    FloorTrigger* plate = Plate(0);
    // The plate's position is the middle of its bottom edge: (292 + 332) / 2 = 312, at y 200.
    EXPECT_EQ(plate->x, U(kPlateX));
    EXPECT_EQ(plate->y, U(kFloor));
    Kiv* hero = DropHero(kFixedOne, 240, kFloor, 60);
    SwitchTable_Set(kSwitch, 0);
    std::vector<int32_t> values;
    int32_t pressedAt = -1;
    // 70 + 10 + 90 frames fill the loop's 170. The walk left is longer than the walk right, so he
    // crosses the plate again and ends beyond its left edge at 292.
    PadScript_Start(PadScript_Parse("hold Right 70; wait 10; hold Left 90"));
    for (int f = 0; f < 170; ++f) {
        Harness_StepFrames(1);
        // Only changes are stored. A plate that toggled on every frame he stood on it would give a
        // long list instead of 0, 1, 0.
        if (values.empty() || values.back() != SwitchTable_Get(kSwitch)) {
            values.push_back(SwitchTable_Get(kSwitch));
        }
        // pressedAt leaves -1 on the first pressed frame, so the presser's id is compared once, at
        // the first step.
        if (pressedAt < 0 && plate->pressed) {
            pressedAt = gFrameCounter;
            EXPECT_EQ(plate->presserId, hero->id);
        }
    }
    EXPECT_EQ(values, (std::vector<int32_t>{0, 1, 0})) << "over it and back: two steps, two toggles";
    EXPECT_LT(hero->x, U(kPlateX - 20)) << "he walked off again";
    EXPECT_EQ(plate->pressed, 0) << "sprang up";
    Remove(hero);
}

TEST_F(FloorTriggerTest, AHeroStandingOnItWhenItIsMadeHoldsItDownWithoutOperating)
{
    Plate(0)->flags |= ObjectFlag::Dead; // the level first, so that he stands on its floor
    // The flag takes effect in a step. Without it the old plate could still work the switch beside
    // the new one.
    Harness_StepFrames(1);
    Kiv* hero = DropHero(kFixedOne, kPlateX, kFloor, 60);
    SwitchTable_Set(kSwitch, 0);
    auto* plate = new FloorTrigger(Record(placed_, 0), Id(placed_, 0));
    Harness_StepFrames(3);
    EXPECT_EQ(plate->pressed, 1);
    EXPECT_EQ(SwitchTable_Get(kSwitch), 0) << "only a new step operates it";
    // He is taken away instead of walking off, so the plate has to find out that its presser no
    // longer exists.
    Remove(hero);
    Harness_StepFrames(2);
    EXPECT_EQ(plate->pressed, 0) << "the presser is gone";
    EXPECT_EQ(SwitchTable_Get(kSwitch), 0);
}

TEST_F(FloorTriggerTest, ACreaturePressesOnlyAnyCreaturePlates)
{
    // The kind doubles as the expected switch value: kind 0 ignores the creature and leaves 0,
    // kind 1 toggles 0 to 1.
    for (int16_t kind : {0, 1}) {
        FloorTrigger* plate = Plate(kind);
        SwitchTable_Set(kSwitch, 0);
        // A door lock is a creature of the plate's layer, standing in the plate's middle.
        auto* other = new DoorLock(Record(placed_, 0), 0);
        other->x = U(kPlateX);
        other->y = U(kFloor);
        other->switchId = 0;
        Harness_StepFrames(2);
        EXPECT_EQ(SwitchTable_Get(kSwitch), 0) << "there when the plate was made";
        // 412 is outside the plate's 292 to 332. One frame away makes the return a new step, which
        // standing there from the start was not.
        other->x = U(kPlateX + 100);
        Harness_StepFrames(1);
        other->x = U(kPlateX);
        Harness_StepFrames(1);
        EXPECT_EQ(SwitchTable_Get(kSwitch), kind) << "presser kind " << kind;
        other->flags |= ObjectFlag::Dead;
        plate->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
    }
}

TEST_F(FloorTriggerTest, TheHerosStepDrivesTheRelayAndTheTimedGroupOnTheirFrames)
{
    constexpr int16_t kRelayOut = 77, kGroupOut = 78, kOther = 79;
    FloorTriggerRecord plate;
    plate.switchId = kSwitch;
    plate.switchOp = int16_t(SwitchOp::On);
    SwitchRelayRecord relay;
    relay.inputSwitchId = kSwitch;
    // The relay's output is expected this many frames after the step, so the check below adds the
    // same 10.
    relay.delay = 10;
    relay.output0 = kRelayOut;
    TimedSwitchGroupRecord group;
    group.outputSwitchId = kGroupOut;
    group.outputOp = int16_t(SwitchOp::On);
    group.timeLimit = 40;
    group.input0 = kSwitch;
    group.input1 = kOther;
    // The four spare inputs name switch 1, which does not hold the group back: it completes once
    // 72 and 79 are on.
    group.input2 = group.input3 = group.input4 = group.input5 = 1;
    placed_ = Level(
        {{0, kFloor, 740, kFloor}},
        {PathRecord_Of(MapRecordType::FloorTrigger, MapRect{kPlateX - 20, kFloor - 10, kPlateX + 20, kFloor}, plate),
         PathRecord_Of(MapRecordType::SwitchRelay, MapRect{10, 10, 20, 20}, relay),
         PathRecord_Of(MapRecordType::TimedSwitchGroup, MapRect{30, 10, 40, 20}, group)});
    Kiv* hero = DropHero(kFixedOne, 240, kFloor, 60);
    for (int16_t s : {kSwitch, kRelayOut, kGroupOut, kOther}) {
        SwitchTable_Set(s, 0);
    }
    // Keep this order. The exact ten frames below count on the relay being made after the plate,
    // so that it sees the switch in the frame of the step.
    new FloorTrigger(Record(placed_, 0), Id(placed_, 0));
    new SwitchRelay(Record(placed_, 1), Id(placed_, 1));
    auto* timed = new TimedSwitchGroup(Record(placed_, 2), Id(placed_, 2));
    PadScript_Start(PadScript_Parse("hold Right 60"));
    int32_t stepped = -1, relayed = -1;
    // The loop ends as soon as the relay's output is on. If that never happens relayed stays -1,
    // which cannot equal stepped + 10.
    for (int f = 0; f < 80 && relayed < 0; ++f) {
        Harness_StepFrames(1);
        if (stepped < 0 && SwitchTable_Get(kSwitch) == 1) {
            stepped = gFrameCounter;
        }
        if (SwitchTable_Get(kRelayOut) == 1) {
            relayed = gFrameCounter;
        }
    }
    ASSERT_GE(stepped, 0) << "he stepped on the plate";
    EXPECT_EQ(relayed, stepped + 10) << "the relay, made after the plate, sees the step in its frame";
    EXPECT_NE(timed->startFrame, 0) << "the group's clock runs from his step";
    EXPECT_EQ(SwitchTable_Get(kGroupOut), 0);
    // About ten frames have passed since the step, well inside the group's limit of 40, so the
    // next update may complete it.
    SwitchTable_Set(kOther, 1);
    Harness_StepFrames(1);
    EXPECT_EQ(SwitchTable_Get(kGroupOut), 1) << "the second input within 40 frames of the first";
    EXPECT_EQ(timed->mode & 1, 1);
    Remove(hero);
}

TEST_F(FloorTriggerTest, AButtonPressIsTakenOnceAndActsInTheNextUpdate)
{
    CrawlingGrelButtonRecord r;
    r.switchId = kSwitch;
    r.switchOp = int16_t(SwitchOp::Toggle);
    r.onSound = 2;
    r.offSound = 0;
    r.pan = 1; // left loud
    auto* button = One<CrawlingGrelButton>(MapRecordType::CrawlingGrelButton, MapRect{100, 150, 120, 170}, r);
    SwitchTable_Set(kSwitch, 0);
    EXPECT_EQ(button->panBits, 2);
    // Press only latches the request and returns non-zero when it is taken. The update does the
    // work and clears pressed, which opens the button for the next press.
    EXPECT_NE(button->Press(), 0);
    EXPECT_EQ(button->Press(), 0) << "a second press in the same frame is refused";
    EXPECT_EQ(SwitchTable_Get(kSwitch), 0) << "nothing until the update";
    sounds.calls.clear();
    Harness_StepFrames(1);
    EXPECT_EQ(SwitchTable_Get(kSwitch), 1);
    EXPECT_EQ(button->pressed, 0);
    bool clank = false;
    for (const RecordedSound& s : sounds.calls) {
        // The recorder keeps programs and notes, not effect ids, so an effect is recognised by
        // looking up both in the sound table.
        if (s.call.program == kSoundEffectTable[SfxId::MetalClank].program &&
            s.call.note == kSoundEffectTable[SfxId::MetalClank].note) {
            clank = true;
            EXPECT_GT(s.call.left, s.call.right) << "the left side is the loud one";
        }
    }
    EXPECT_TRUE(clank) << "the on sound";
    Harness_StepFrames(1);
    // One event of each kind for two calls of Press: the refused one made no noise.
    EXPECT_EQ(events->Count(Event::Noise, button), 1) << "guards hear the press";
    EXPECT_EQ(events->Count(Event::SuspiciousNoise, button), 1);
    EXPECT_NE(button->Press(), 0);
    sounds.calls.clear();
    Harness_StepFrames(1);
    // The second accepted press toggles 1 back to 0, so this time the off sound is the one chosen.
    EXPECT_EQ(SwitchTable_Get(kSwitch), 0);
    for (const RecordedSound& s : sounds.calls) {
        EXPECT_FALSE(s.call.program == kSoundEffectTable[SfxId::MetalClank].program &&
                     s.call.note == kSoundEffectTable[SfxId::MetalClank].note)
            << "off sound kind 0 is silent";
    }
}

TEST_F(FloorTriggerTest, ButtonSoundKinds)
{
    // Kinds 0 and 6 both give effect -1 with zero volumes: the first asks for silence, the second
    // lies past the kinds that have a sound.
    struct Case
    {
        int16_t kind;
        ButtonSound expected;
    } cases[] = {{0, {-1, 0, 0}},   {1, {11, 25, 95}}, {2, {57, 15, 75}}, {3, {49, 25, 35}},
                 {4, {48, 25, 35}}, {5, {30, 25, 35}}, {6, {-1, 0, 0}}};
    for (const Case& c : cases) {
        const ButtonSound s = CrawlingGrelButton_Sound(c.kind);
        EXPECT_EQ(s.sfx, c.expected.sfx) << c.kind;
        EXPECT_EQ(s.quiet, c.expected.quiet) << c.kind;
        EXPECT_EQ(s.loud, c.expected.loud) << c.kind;
    }
}

} // namespace

} // namespace floor_trigger_test
