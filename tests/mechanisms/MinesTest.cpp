// The land mine and the pattern mine with the real hero on the floor at y 200: stepped on, jumped over, set off
// by a grenade, the box edges, one beeper, the camera rules; the pattern's blinks, the disarm window, re-arming,
// the record's memory of a flipped state, and the quick-save record with its refusals.
#include "effects/Alarm.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/EventBoard.h"
#include "engine/world/records/LandMineRecord.h"
#include "engine/world/records/PatternMineRecord.h"
#include "hero/items/Grenade.h"
#include "mechanisms/BombExplosion.h"
#include "mechanisms/LandMine.h"
#include "mechanisms/PatternMine.h"
#include "tests/mechanisms/ExplosivesFixture.h"

#include <string>
#include <vector>

namespace {

// Drives real mines through whole game frames and checks what can be seen from outside: their
// public fields, the recorded sounds and the number of live objects of a type. A helper builds a
// floor with one map record, constructs the mine from that record and keeps the record's id. Tests
// then step frames, either with a pad script moving the hero or by calling the mine's own entry
// points between steps. A mine that goes off or is flagged Dead leaves the object table, so an id
// taken beforehand tells whether its pointer may still be read. Tests that build several mines
// flag each one Dead and step at least a frame before the next.
constexpr int16_t kMineX = 300;

// Adds to the explosives fixture a builder for each kind of mine and a scripted walk that notes
// when things happened. The builders return raw pointers, and these stay usable only while the
// game still holds the object.
class MinesTest : public ExplosivesTest
{
protected:
    // The record is a single point at y 190, ten units above the floor, so the mine has to find
    // the floor below by itself. Passing a record with other options changes only those; the place
    // comes from atX.
    LandMine* Mine(const LandMineRecord& r = {}, int16_t atX = kMineX)
    {
        const auto placed =
            Floor(kExplosivesFloorY, {PathRecord_Of(MapRecordType::LandMine, MapRect{atX, 190, atX, 190}, r)});
        mineId_ = Id(placed, 0);
        return new LandMine(Record(placed, 0), mineId_);
    }
    // Count and pattern go into the record unchecked, so a test can hand the mine values outside
    // its range. The state byte belongs to the map record's descriptor, not to the mine's own
    // data, and 0 means that nothing has been flipped since the start.
    PatternMine* Pattern(uint16_t count, uint16_t pattern, int16_t startsDisarmed = 0, uint8_t state = 0)
    {
        PatternMineRecord r;
        r.digitCount = count;
        r.pattern = pattern;
        r.startsDisarmed = startsDisarmed;
        PathRecordDesc d = PathRecord_Of(MapRecordType::PatternMine, MapRect{kMineX, 190, kMineX, 190}, r);
        d.state = state;
        const auto placed = Floor(kExplosivesFloorY, {d});
        mineId_ = Id(placed, 0);
        return new PatternMine(Record(placed, 0), mineId_);
    }
    // Runs the script frame by frame; the frame in which the mine was first set off and the one in which the
    // bomb blast appeared (0: never).
    struct Outcome
    {
        int32_t setOff = 0, blast = 0;
        std::vector<int32_t> heroX; // whole units at the end of each frame, by frame
    };
    // Steps one frame at a time and files each result under the absolute gFrameCounter value, so
    // setOff, blast and the heroX indexes can be compared directly.
    Outcome Walk(Kiv* hero, LandMine* mine, const std::string& script, int frames)
    {
        Outcome out;
        const int32_t id = mine->id;
        // Sized by the counter's value at the end of the run, not by the number of frames. Entries
        // for frames before the walk stay 0.
        out.heroX.assign(size_t(gFrameCounter + frames + 2), 0);
        PadScript_Start(PadScript_Parse(script));
        for (int f = 0; f < frames; ++f) {
            Harness_StepFrames(1);
            out.heroX[size_t(gFrameCounter)] = hero->x / 65536;
            // The lookup must come before mine->setOff is read: the mine is deleted after it goes
            // off, and the pointer would then dangle. Only the first frame is kept, because later
            // ones find out.setOff filled.
            if (!out.setOff && gObjectIds->Find(id) && mine->setOff) {
                out.setOff = gFrameCounter;
            }
            if (!out.blast && LiveCount(ObjectType::BombExplosion) > 0) {
                out.blast = gFrameCounter;
            }
        }
        return out;
    }
    MapRecordId mineId_ = 0;
};

TEST_F(MinesTest, SteppedOnItKillsTheHeroOnTheNextFrame)
{
    LandMine* mine = Mine();
    ASSERT_FALSE(mine->Has(ObjectFlag::Dead));
    EXPECT_NEAR(mine->y, U(kExplosivesFloorY), U(1)) << "on the floor below its record";
    Kiv* hero = DropHero(kFixedOne, 200, kExplosivesFloorY, 30);
    const Outcome o = Walk(hero, mine, "hold Right 120", 120);
    // Without this check a mine that never went off would leave setOff at 0, and the indexes below
    // would wrap to huge values.
    ASSERT_NE(o.setOff, 0);
    // The mine updates before the hero: it sees where he stood at the end of the frame before.
    EXPECT_GT(o.heroX[size_t(o.setOff - 1)], kMineX - 8) << "strictly inside the mine's box";
    // Two frames before, he was still at 292 or less, which is outside. With the line above, this
    // pins the trigger to the first frame in which the mine could see him past its edge.
    EXPECT_LE(o.heroX[size_t(o.setOff - 2)], kMineX - 8);
    EXPECT_EQ(o.blast, o.setOff + 1);
    EXPECT_EQ(hero->health, 0);
    EXPECT_FALSE(hero->anim.flags & AnimFlag::Visible) << "blown apart";
}

TEST_F(MinesTest, JumpedOverItStaysQuiet)
{
    LandMine* mine = Mine();
    Kiv* hero = DropHero(kFixedOne, 150, kExplosivesFloorY, 30);
    // Taken before the walk, since the pointer could not be trusted for the final lookup if the
    // mine had gone off.
    const int32_t id = mine->id;
    // A running jump from a few strides before it, landing beyond it.
    const Outcome o = Walk(hero, mine, "hold Right+Run 8; hold Right+Run+Jump 4; hold Right+Run 30", 60);
    EXPECT_GT(hero->x, U(kMineX + 30)) << "he passed it";
    EXPECT_EQ(o.setOff, 0);
    EXPECT_EQ(o.blast, 0);
    EXPECT_GT(hero->health, 0);
    EXPECT_NE(gObjectIds->Find(id), nullptr);
}

TEST_F(MinesTest, AGrenadeBlastSetsItOffAtOnce)
{
    LandMine* mine = Mine();
    auto* g = new Grenade(U(kMineX + 30), U(kExplosivesFloorY - 1), 0, 0, 0, nullptr);
    // A grenade made outside a throw is checked here first; its scale and layer are then set by
    // hand so that its blast is on the mine's own plane.
    ASSERT_NE(Throwable_Made(g), nullptr);
    g->scale = kFixedOne;
    g->layer = 1;
    const int32_t id = mine->id;
    int32_t firstExplosion = 0, mineGone = 0, bombBlast = 0;
    // Stops at the first bomb blast, with 150 frames as the limit. The mine's disappearance is
    // looked up before the blast in the same pass, so both can be given the same frame number.
    for (int f = 0; f < 150 && !bombBlast; ++f) {
        Harness_StepFrames(1);
        if (!firstExplosion && LiveCount(ObjectType::Explosion) > 0) {
            firstExplosion = gFrameCounter;
        }
        if (!mineGone && !gObjectIds->Find(id)) {
            mineGone = gFrameCounter;
        }
        if (LiveCount(ObjectType::BombExplosion) > 0) {
            bombBlast = gFrameCounter;
        }
    }
    ASSERT_NE(firstExplosion, 0);
    ASSERT_NE(bombBlast, 0);
    EXPECT_GE(bombBlast, firstExplosion);
    EXPECT_LE(bombBlast - firstExplosion, 6) << "as soon as the blast's box reaches it";
    EXPECT_EQ(mineGone, bombBlast) << "gone in the frame of its blast";
}

TEST_F(MinesTest, TheHeroSetsItOffOnlyStrictlyInsideItsBoxAndAtItsScale)
{
    struct Case
    {
        int dx;
        int32_t scale;
        // Edges are exclusive: with the mine at 300, the hero at 292 or 308 does nothing, while
        // 293 or 307 sets it off. The last case stands him on the very centre at half scale, where
        // only the scale can keep the mine quiet.
        bool setOff;
    } cases[] = {{-8, kFixedOne, false}, {-7, kFixedOne, true}, {7, kFixedOne, true}, {8, kFixedOne, false},
                 {0, kFixedOne / 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dx);
        LandMine* mine = Mine();
        Kiv* hero = DropHero(c.scale, int16_t(kMineX + c.dx), kExplosivesFloorY, 0);
        // With no frames given to DropHero, he is put exactly on the floor by hand, so that the
        // single step below already finds him there.
        hero->y = U(kExplosivesFloorY);
        Harness_StepFrames(1);
        // One step is enough and also the limit for this read: the blast follows a frame after
        // setOff, and the mine goes with it.
        EXPECT_EQ(mine->setOff != 0, c.setOff);
        mine->flags |= ObjectFlag::Dead;
        Remove(hero);
        Harness_StepFrames(3);
    }
}

TEST_F(MinesTest, OneMineBeepsAtATimeAndHandsOver)
{
    LandMineRecord r;
    const auto placed = Floor(kExplosivesFloorY, {PathRecord_Of(MapRecordType::LandMine, MapRect{300, 190, 300, 190}, r),
                                                 PathRecord_Of(MapRecordType::LandMine, MapRect{340, 190, 340, 190}, r)});
    auto* first = new LandMine(Record(placed, 0), Id(placed, 0));
    auto* second = new LandMine(Record(placed, 1), Id(placed, 1));
    sounds.calls.clear();
    Harness_StepFrames(8);
    // 8 + 32 = 40 frames with 10 ticks means one every 4 frames. Two mines beeping together would
    // give 20.
    Harness_StepFrames(32);
    EXPECT_EQ(gBeepingMine, first);
    EXPECT_EQ(Played(SfxId::CountdownTick), 10) << "one beep for each turn of one body loop";
    // Removing the holder must free gBeepingMine so that the other can take it. The calls are
    // cleared after the removal frame, so the next 40 frames are counted alone.
    first->flags |= ObjectFlag::Dead;
    Harness_StepFrames(1);
    sounds.calls.clear();
    Harness_StepFrames(40);
    EXPECT_EQ(gBeepingMine, second);
    EXPECT_EQ(Played(SfxId::CountdownTick), 10);
    second->flags |= ObjectFlag::Dead;
    Harness_StepFrames(1);
    EXPECT_EQ(gBeepingMine, nullptr);
}

TEST_F(MinesTest, PickUpThrownItemsAttackersAndCameraChanges)
{
    // Its pick-up: five frames later.
    LandMine* mine = Mine();
    mine->OnPickUp();
    const int32_t id = mine->id;
    int updates = 0;
    while (LiveCount(ObjectType::BombExplosion) == 0 && updates < 20) {
        Harness_StepFrames(1);
        ++updates;
    }
    EXPECT_EQ(updates, 6) << "the first update shares the pick-up's frame; the blast comes five frames on";
    Harness_StepFrames(1);
    EXPECT_EQ(gObjectIds->Find(id), nullptr);

    // Who sets it off at once.
    GameObject attacker(0, 0);
    for (ObjectType t : {ObjectType::Welcomer, ObjectType::Kiv, ObjectType::MineCar, ObjectType::ExpandingRing,
                         ObjectType::Explosion, ObjectType::Tessuk, ObjectType::Vantaxis, ObjectType::Grel,
                         ObjectType::BombExplosion}) {
        const bool sets = t != ObjectType::Grel && t != ObjectType::BombExplosion;
        LandMine* m = Mine();
        attacker.type = uint16_t(t);
        EXPECT_EQ(m->TakeDamage(&attacker), sets ? 1 : 0) << int(t);
        EXPECT_EQ(m->Has(ObjectFlag::Dead), sets) << int(t);
        EXPECT_EQ(m->TakeDamage(&attacker), 0) << "once dead it answers no more";
        // The two refused types leave the mine alive, so it is flagged here to be gone before the
        // next one is built.
        m->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
    }

    // A camera change inside the path: only a mine with the survive option stays; the other comes back.
    for (uint8_t option : {0, 1}) {
        LandMineRecord r;
        r.options = option;
        LandMine* m = Mine(r);
        // Making the next level and path equal to the current ones is what makes this a change of
        // camera within the same path.
        gMapManager.nextLevel = gMapManager.level;
        gMapManager.nextPath = gMapManager.path;
        m->OnCameraChange();
        EXPECT_EQ(m->Has(ObjectFlag::Dead), option == 0);
        m->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
    }
}

TEST_F(MinesTest, PatternDigitsAreTheLastDigitsOfThePattern)
{
    struct Case
    {
        uint16_t count, pattern;
        std::vector<uint16_t> digits;
    } cases[] = {{2, 1203, {0, 3}}, {0, 57, {7}}, {5, 57, {7}}, {4, 0, {1, 1, 1, 1}}, {3, 905, {9, 0, 5}}};
    for (const Case& c : cases) {
        PatternMine* m = Pattern(c.count, c.pattern);
        std::vector<uint16_t> shown;
        for (uint16_t p = 0; p < m->digitCount; ++p) {
            shown.push_back(m->Digit(p));
        }
        EXPECT_EQ(shown, c.digits) << c.count << " " << c.pattern;
        // The mine starts on its first digit, so the pending blinks equal that digit, even when it
        // is 0.
        EXPECT_EQ(m->blinksLeft, c.digits[0]);
        m->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
    }
}

// Digit 3: three blinks in its own colour, then one in the second colour; the hero's action disarms it only
// from the end of the third blink to the end of the second-colour blink, 12 frames.
TEST_F(MinesTest, PatternBlinksAndTheDisarmWindow)
{
    PatternMine* m = Pattern(1, 3);
    std::vector<int> lit;   // frames of the cycle with the light on
    std::vector<int> open;  // frames in which no blink is pending
    const int32_t start = gFrameCounter;
    for (int f = 0; f < 48; ++f) {
        Harness_StepFrames(1);
        if (m->state == PatternMineState::Lit) {
            lit.push_back(gFrameCounter - start);
        }
        // No pending blinks is exactly the condition for disarming, so these frames are the window
        // itself.
        if (m->blinksLeft == 0) {
            open.push_back(gFrameCounter - start);
        }
    }
    ASSERT_EQ(lit.size(), 8u) << "2 lit frames a blink, 4 blinks";
    ASSERT_FALSE(open.empty());
    EXPECT_EQ(open.size(), 12u);
    for (size_t i = 1; i < open.size(); ++i) {
        EXPECT_EQ(open[i], open[i - 1] + 1) << "one stretch";
    }
    // In the window: disarmed; again at once: nothing (it waits 10 frames); after that: armed again.
    while (m->blinksLeft != 0) {
        Harness_StepFrames(1);
    }
    sounds.calls.clear();
    m->OnPickUp();
    EXPECT_EQ(m->state, PatternMineState::Safe);
    EXPECT_EQ(m->anim.animSetOffset, kPatternMineDisarmSet);
    EXPECT_EQ(Played(SfxId::BombTick), 1);
    Harness_StepFrames(5);
    m->OnPickUp();
    EXPECT_EQ(m->state, PatternMineState::Safe) << "a second action too soon disarms it again";
    // 5 + 10 = 15 frames since the disarm, past the 10 it waits, so this action counts.
    Harness_StepFrames(10);
    m->OnPickUp();
    EXPECT_EQ(m->state, PatternMineState::Dark);
    EXPECT_EQ(m->updateDelay, 6);
    // With blinks pending, the action sets it off: the blast two frames later.
    while (m->blinksLeft == 0 || m->state != PatternMineState::Lit) {
        Harness_StepFrames(1);
    }
    m->OnPickUp();
    EXPECT_EQ(m->state, PatternMineState::SetOff);
    int updates = 0;
    while (LiveCount(ObjectType::BombExplosion) == 0 && updates < 10) {
        Harness_StepFrames(1);
        ++updates;
    }
    // The first update shares the frame of the action, so three updates make two frames.
    EXPECT_EQ(updates, 3) << "two frames on";
}

TEST_F(MinesTest, ADisarmedPatternMineIgnoresTheHeroAndComesBackDisarmed)
{
    PatternMine* m = Pattern(1, 0, 0);
    // Puts the mine in its disarmed look and state directly, without waiting for the window.
    m->ShowSafe();
    m->state = PatternMineState::Safe;
    Kiv* hero = DropHero(kFixedOne, kMineX, kExplosivesFloorY, 0);
    hero->y = U(kExplosivesFloorY);
    Harness_StepFrames(3);
    EXPECT_EQ(m->state, PatternMineState::Safe) << "stood on while disarmed";
    EXPECT_EQ(m->TakeDamage(hero), 0) << "his slap does nothing to it";
    // Left far from the controlled character: the record remembers the flip, and the mine is made disarmed.
    gControlledCharacter = nullptr;
    m->OnCameraChange();
    Harness_StepFrames(1);
    // The record stores whether the state differs from the start, not the state itself: it began
    // armed and is now disarmed, hence 1. Rebuilt from startsDisarmed 0 and this 1, the mine comes
    // out Safe while initialSafe stays 0.
    EXPECT_EQ(path_.RecordFromId(mineId_).state(), 1);
    auto* again = new PatternMine(path_.RecordFromId(mineId_), mineId_);
    EXPECT_EQ(again->state, PatternMineState::Safe);
    EXPECT_EQ(again->anim.animSetOffset, kPatternMineSafeSet);
    EXPECT_EQ(again->initialSafe, 0);
    again->flags |= ObjectFlag::Dead;
    Remove(hero);
}

TEST_F(MinesTest, PatternMineSaveRecordRoundTripsAndBadRecordsMakeNothing)
{
    PatternMine* m = Pattern(2, 42);
    // Lets the timer, digit and light move off their starting values, so a restore that merely
    // built a new mine would be likely to show.
    Harness_StepFrames(37);
    uint8_t saved[kPatternMineRecordSize];
    // Filled with a non-zero byte so that any byte the writer skips stays 0xAB and fails the zero
    // checks.
    std::memset(saved, 0xAB, sizeof saved);
    ASSERT_EQ(m->WriteSaveRecord(saved), kPatternMineRecordSize);
    EXPECT_EQ(saved[2], 0);
    EXPECT_EQ(saved[3], 0);
    EXPECT_EQ(saved[23], 0) << "unused bits written as zeros";
    const int32_t timer = m->timer;
    const uint16_t state = m->state, position = m->digitPosition, blinks = m->blinksLeft, light = m->lightFlags;
    // The original has to be gone first, so that the one mine found later can only be the restored
    // one.
    m->flags |= ObjectFlag::Dead;
    Harness_StepFrames(1);
    // Returns the size of the record rather than the object, so the new mine is looked up by type.
    ASSERT_EQ(PatternMine_Restore(saved, sizeof saved), kPatternMineRecordSize);
    std::vector<GameObject*> made = Harness_ObjectsOfType(ObjectType::PatternMine);
    ASSERT_EQ(made.size(), 1u);
    auto* back = static_cast<PatternMine*>(made[0]);
    EXPECT_EQ(back->timer, timer);
    EXPECT_EQ(back->state, state);
    EXPECT_EQ(back->digitPosition, position);
    EXPECT_EQ(back->blinksLeft, blinks);
    EXPECT_EQ(back->lightFlags & 2, light & 2);
    back->flags |= ObjectFlag::Dead;
    Harness_StepFrames(1);

    struct Bad
    {
        const char* what;
        int offset;
        uint32_t value;
        int width;
    } bad[] = {{"another type", 0, 61, 2},     {"no record of the path", 4, 0x01030400, 4},
               {"a state it cannot have", 12, 9, 2}, {"a digit past its count", 18, 2, 2},
               {"more blinks than a digit", 20, 10, 2}, {"an unknown start state", 14, 1, 2}};
    for (const Bad& b : bad) {
        uint8_t copy[kPatternMineRecordSize];
        std::memcpy(copy, saved, sizeof copy);
        for (int i = 0; i < b.width; ++i) {
            // Writes the value low byte first, as the record holds it: 61 over two bytes becomes
            // 61, 0.
            copy[b.offset + i] = uint8_t(b.value >> (8 * i));
        }
        // A refused record still reports its full size, as does the short one below, so a caller
        // can step past it to the next.
        EXPECT_EQ(PatternMine_Restore(copy, sizeof copy), kPatternMineRecordSize) << b.what;
        EXPECT_TRUE(Harness_ObjectsOfType(ObjectType::PatternMine).empty()) << b.what;
    }
    EXPECT_EQ(PatternMine_Restore(saved, 10), kPatternMineRecordSize) << "short";
    EXPECT_TRUE(Harness_ObjectsOfType(ObjectType::PatternMine).empty());
}

} // namespace
