// The timed bomb, the moving bomb, the security orb and the motion detector with the real hero on the floor at
// y 200: the hero arms the bomb and its beeps run faster to the blast; the moving bomb's run, halt and blast; the
// orb's zap on a chant; the detector's beam that sees him walk and raises the alarm, and misses him below it.
#include "effects/Alarm.h"
#include "effects/LightningBolt.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/EventBoard.h"
#include "engine/core/SwitchTable.h"
#include "engine/state/QuikSave.h"
#include "engine/world/records/MotionDetectorRecord.h"
#include "engine/world/records/MovingBombRecord.h"
#include "engine/world/records/TimedBombRecord.h"
#include "mechanisms/MotionDetector.h"
#include "mechanisms/MovingBomb.h"
#include "mechanisms/SecurityOrb.h"
#include "mechanisms/TimedBomb.h"
#include "tests/mechanisms/ExplosivesFixture.h"

#include <string>
#include <vector>

namespace {

// Runs each device in a small level built from hand-made records: a test constructs the device
// from its record, drives it with a pad script, a switch, a posted event or a direct call, steps
// frames and reads back states, sounds and effects. Times are compared as differences of
// gFrameCounter, so the frame in which a test begins does not matter. The sound log in
// sounds.calls is cleared before a stretch whose sounds are measured. Objects end through the Dead
// flag and a later frame step, so a test that may outlast its object keeps the id and looks it up
// again.
class BombsTest : public ExplosivesTest
{
protected:
    // Each call lays a new level whose only record is this bomb, which is why index 0 finds both
    // its record and its id. The rectangle's corners coincide, so the bomb's place is the single
    // point (atX, 190). The fuse is counted in frames.
    TimedBomb* Bomb(uint16_t fuse, int16_t atX = 330)
    {
        TimedBombRecord r;
        r.fuse = fuse;
        const auto placed =
            Floor(kExplosivesFloorY, {PathRecord_Of(MapRecordType::TimedBomb, MapRect{atX, 190, atX, 190}, r)});
        return new TimedBomb(Record(placed, 0), Id(placed, 0));
    }
    // Beep frames of the bomb (its arming included) from the frame counter's value at arming.
    std::vector<int32_t> BeepsAfter(int32_t armed) const
    {
        std::vector<int32_t> out;
        // The log holds counter values. Taking off the arming frame turns the arming beep into 0
        // and, with a fuse of 100, the beep that falls on the blast into 100.
        for (int32_t f : PlayedAt(SfxId::BombTick)) {
            out.push_back(f - armed);
        }
        return out;
    }
};

TEST_F(BombsTest, TheHeroArmsTheBombAndItsBeepsRunFasterToTheBlast)
{
    TimedBomb* bomb = Bomb(100);
    ASSERT_FALSE(bomb->Has(ObjectFlag::Dead));
    EXPECT_TRUE(bomb->Has(ObjectFlag::HitByThrowables)) << "a thrown item reaches it";
    Kiv* hero = DropHero(kFixedOne, 305, kExplosivesFloorY, 30);
    sounds.calls.clear();
    // He crouches facing it and reaches for it.
    PadScript_Start(PadScript_Parse("hold Down 14; hold Down+Action 2; hold Down 40"));
    int32_t armedAt = 0;
    for (int f = 0; f < 60 && !armedAt; ++f) {
        Harness_StepFrames(1);
        if (bomb->armed) {
            // Harness_StepFrames has already moved the counter past the frame it ran, so the frame
            // in which the arming happened is one less. The blast below is taken the same way,
            // which keeps the two comparable.
            armedAt = gFrameCounter - 1; // the counter of the frame in which he armed it
        }
    }
    ASSERT_NE(armedAt, 0) << "armed by his bomb action";
    EXPECT_EQ(bomb->explodeFrame, armedAt + 100);
    // A second pick-up by direct call, with the fuse already running: explodeFrame has to stay
    // where the first one put it.
    bomb->OnPickUp();
    EXPECT_EQ(bomb->explodeFrame, armedAt + 100) << "arming again does not restart the fuse";
    int32_t blastAt = 0;
    for (int f = 0; f < 120 && !blastAt; ++f) {
        Harness_StepFrames(1);
        if (LiveCount(ObjectType::BombExplosion) > 0) {
            blastAt = gFrameCounter - 1;
        }
    }
    EXPECT_EQ(blastAt, armedAt + 100);
    const std::vector<int32_t> beeps = BeepsAfter(armedAt);
    // Twelve beeps keep the three checked at the front apart from the eight checked at the back,
    // and keep size() - 8 from wrapping below zero.
    ASSERT_GE(beeps.size(), 12u);
    EXPECT_EQ(std::vector<int32_t>(beeps.begin(), beeps.begin() + 3), (std::vector<int32_t>{0, 19, 30}));
    for (int32_t k = 0; k < 8; ++k) {
        // With k from 0 to 7 the expected frames are 93 to 100, so the gaps have shrunk to a
        // single frame and the last beep shares frame 100 with the blast.
        EXPECT_EQ(beeps[beeps.size() - 8 + size_t(k)], 93 + k) << "every frame at the end, the last with the blast";
    }
    // The blast needs a few frames to reach him, so his health is read only after them.
    Harness_StepFrames(6);
    EXPECT_EQ(hero->health, 0) << "he stayed beside it";
}

TEST_F(BombsTest, FuseLengthsSetTheFirstBeepsAndHitsSetItOffAtOnce)
{
    // The gaps start at the arming beep. For a fuse of 300 they add up to 9 * 19 + 17 = 188
    // frames, which fits in the 200 frames run for each case.
    struct Case
    {
        uint16_t fuse;
        std::vector<int32_t> gaps; // between the first beeps
    } cases[] = {{60, {16}}, {300, {19, 19, 19, 19, 19, 19, 19, 19, 19, 17}}};
    for (const Case& c : cases) {
        TimedBomb* bomb = Bomb(c.fuse);
        const int32_t id = bomb->id;
        sounds.calls.clear();
        const int32_t armed = gFrameCounter;
        // Armed by direct call, without a hero and between frames, so the counter is read just
        // before the call and needs no correction by one.
        bomb->OnPickUp();
        Harness_StepFrames(200);
        const std::vector<int32_t> beeps = BeepsAfter(armed);
        // A list of n gaps needs n + 1 beeps, hence strictly greater; otherwise beeps[i + 1] would
        // read past the end.
        ASSERT_GT(beeps.size(), c.gaps.size()) << c.fuse;
        for (size_t i = 0; i < c.gaps.size(); ++i) {
            EXPECT_EQ(beeps[i + 1] - beeps[i], c.gaps[i]) << c.fuse << " gap " << i;
        }
        // The short fuse runs out within the 200 frames and its bomb is gone by now, while the one
        // of 300 is still ticking. The lookup by id tells them apart without touching a pointer to
        // a deleted object.
        if (GameObject* left = gObjectIds->Find(id)) {
            left->flags |= ObjectFlag::Dead;
        }
        Harness_StepFrames(30);
    }
    GameObject attacker(0, 0);
    // Four kinds of attacker set the bomb off and get 1 back. A Grel and another bomb's explosion
    // get 0 and leave it whole. The blast has to exist as soon as TakeDamage returns, since no
    // frame is run before the count.
    for (ObjectType t : {ObjectType::Kiv, ObjectType::ExpandingRing, ObjectType::Explosion, ObjectType::Vantaxis,
                         ObjectType::Grel, ObjectType::BombExplosion}) {
        const bool sets = t != ObjectType::Grel && t != ObjectType::BombExplosion;
        TimedBomb* bomb = Bomb(100);
        attacker.type = uint16_t(t);
        EXPECT_EQ(bomb->TakeDamage(&attacker), sets ? 1 : 0) << int(t);
        EXPECT_EQ(LiveCount(ObjectType::BombExplosion) > 0, sets) << int(t);
        bomb->flags |= ObjectFlag::Dead;
        // The frames let the blast of this case die away. Without them the Grel case, which
        // follows Vantaxis, would still count the old explosion and fail.
        Harness_StepFrames(30);
    }
    // A camera change inside the path: a bomb lying still goes, an armed one ticks on.
    for (bool armed : {false, true}) {
        TimedBomb* bomb = Bomb(100);
        if (armed) {
            bomb->OnPickUp();
        }
        // Naming the present level and path as the next ones makes this a change of camera only,
        // not of path.
        gMapManager.nextLevel = gMapManager.level;
        gMapManager.nextPath = gMapManager.path;
        bomb->OnCameraChange();
        EXPECT_EQ(bomb->Has(ObjectFlag::Dead), !armed);
        bomb->flags |= ObjectFlag::Dead;
        Harness_StepFrames(30);
    }
}

TEST_F(BombsTest, TheMovingBombRunsHaltsAtItsStopAndBlowsUpOnTheHero)
{
    MovingBombRecord r;
    // Speeds in the record have 8 fraction bits and vx has 16, so 512 becomes 0x20000 at full
    // speed.
    r.topSpeed = 512; // 2.0
    r.switchId = 21;
    PathLineDesc track{100, 180, 700, 180};
    track.type = uint8_t(LineType::Track);
    BombStopRecord stop;
    // Equal shortest and longest halts leave no room for chance, so the number of halted frames
    // can be checked exactly.
    stop.shortestHalt = stop.longestHalt = 30;
    PathLineDesc floor{0, kExplosivesFloorY, 740, kExplosivesFloorY};
    // The bomb starts at x 100 on the track, the stop covers x 200 to 210 and the hero stands at
    // 320, so the bomb must meet its stop before it meets him.
    const auto placed = Level({floor, track}, {PathRecord_Of(MapRecordType::MovingBomb, MapRect{100, 170, 100, 170}, r),
                                                 PathRecord_Of(MapRecordType::BombStop, MapRect{200, 170, 210, 190}, stop)});
    auto* bomb = new MovingBomb(Record(placed, 0), Id(placed, 0));
    ASSERT_FALSE(bomb->Has(ObjectFlag::Dead));
    ASSERT_NE(bomb->floorLine, nullptr) << "on its track";
    Kiv* hero = DropHero(kFixedOne, 320, kExplosivesFloorY, 30);
    const int32_t startX = bomb->x;
    Harness_StepFrames(10);
    EXPECT_EQ(bomb->x, startX) << "waits for its switch";
    SwitchTable_Set(21, 1);
    std::vector<int32_t> speeds;
    int halted = 0;
    int32_t fuseAt = 0, blastAt = 0;
    const int32_t id = bomb->id;
    for (int f = 0; f < 300 && gObjectIds->Find(id); ++f) {
        Harness_StepFrames(1);
        // The step may have deleted the bomb, so the id is checked again before any field is read
        // through the pointer.
        if (!gObjectIds->Find(id)) {
            break;
        }
        // Five samples show the whole start: one frame at rest in which the switch is seen, then
        // 0x8000 more per frame until 0x20000 is reached.
        if (speeds.size() < 5) {
            speeds.push_back(bomb->vx);
        }
        halted += bomb->state == MovingBombState::Halt;
        if (!fuseAt && bomb->state == MovingBombState::Fuse) {
            // This counter is already one past the frame that was run, and so is blastAt. The
            // shift cancels because only their difference is checked.
            fuseAt = gFrameCounter;
        }
        if (!blastAt && bomb->state == MovingBombState::Gone) {
            blastAt = gFrameCounter;
        }
    }
    EXPECT_EQ(speeds, (std::vector<int32_t>{0, 0x8000, 0x10000, 0x18000, 0x20000})) << "it sees the switch, then speeds up";
    EXPECT_EQ(halted, 30) << "its stop's halt";
    ASSERT_NE(fuseAt, 0) << "set off by the hero";
    EXPECT_EQ(blastAt, fuseAt + 1);
    EXPECT_EQ(gObjectIds->Find(id), nullptr) << "gone after its blast";
    EXPECT_EQ(hero->health, 0) << "the blast caught him";
}

// The moving bomb's other ways: hidden until an alarm flashes, one hum for all running bombs, kept over a camera
// change only near the controlled character, and taken away by a palette flash without a blast.
TEST_F(BombsTest, TheMovingBombWaitsHiddenForAnAlarmHumsAloneStaysNearAndGoesInAFlash)
{
    PathLineDesc track{100, 180, 700, 180};
    track.type = uint8_t(LineType::Track);
    const PathLineDesc floor{0, kExplosivesFloorY, 740, kExplosivesFloorY};
    // Both bombs share switch 21 and a top speed of 256, which is 1.0. They differ only in place,
    // hiding and the stay-near rule, so any difference in behaviour comes from those.
    auto record = [](int16_t x, int16_t hidden, int16_t stayNear) {
        MovingBombRecord r;
        r.topSpeed = 256;
        r.switchId = 21;
        r.hidden = hidden;
        r.stayNear = stayNear;
        return PathRecord_Of(MapRecordType::MovingBomb, MapRect{x, 170, x, 170}, r);
    };
    const auto placed = Level({floor, track}, {record(120, 1, 0), record(400, 0, 1)});
    auto* hidden = new MovingBomb(Record(placed, 0), Id(placed, 0));
    auto* running = new MovingBomb(Record(placed, 1), Id(placed, 1));
    ASSERT_FALSE(hidden->Has(ObjectFlag::Dead));
    ASSERT_FALSE(running->Has(ObjectFlag::Dead));
    Kiv* hero = DropHero(kFixedOne, 600, kExplosivesFloorY, 30);
    gControlledCharacter = hero;

    // Its switch does not start the hidden one; the alarm does.
    SwitchTable_Set(21, 1);
    const int32_t hiddenX = hidden->x;
    Harness_StepFrames(20);
    EXPECT_EQ(hidden->state, MovingBombState::WaitForAlarm);
    EXPECT_FALSE(hidden->anim.flags & AnimFlag::Visible);
    EXPECT_EQ(hidden->x, hiddenX);
    EXPECT_NE(running->x, U(400)) << "the other one runs on its switch";
    ASSERT_NE(Alarm::AlarmTimed(60, 0, 0, 39), nullptr);
    Harness_StepFrames(3);
    EXPECT_TRUE(hidden->anim.flags & AnimFlag::Visible);
    EXPECT_EQ(hidden->state, MovingBombState::Run);

    // Both run; the hum has one owner, which keeps it while it runs.
    MovingBomb* owner = gTickingBomb;
    ASSERT_TRUE(owner == hidden || owner == running);
    sounds.calls.clear();
    for (int f = 0; f < 40; ++f) {
        Harness_StepFrames(1);
        EXPECT_EQ(gTickingBomb, owner);
    }
    EXPECT_GT(Played(int16_t(SfxId::ElectricHum)), 0) << "it hums";

    // A camera change keeps the stay-near bomb within 750 x 520 units of the controlled character only.
    struct Near
    {
        // The offsets are in whole units from the bomb to the hero, one axis at a time. Each limit
        // is tried one unit inside and one unit outside: 749 and 751 across, 519 and 521 down.
        int32_t dx, dy;
        bool kept;
    } nearCases[] = {{0, 0, true}, {749, 0, true}, {0, 519, true}, {751, 0, false}, {0, 521, false}};
    gMapManager.nextLevel = gMapManager.level;
    gMapManager.nextPath = gMapManager.path;
    gMapManager.areaId = gMapManager.GetNextAreaId(); // a change inside the area
    for (const Near& c : nearCases) {
        hero->x = running->x + U(c.dx);
        hero->y = running->y + U(c.dy);
        // A case that fails the distance rule leaves the Dead flag set. No frame is stepped in
        // this loop, so the bomb still exists and clearing the flag gives the next case a fresh
        // start.
        running->flags &= uint16_t(~ObjectFlag::Dead);
        running->OnCameraChange();
        EXPECT_EQ(!running->Has(ObjectFlag::Dead), c.kept) << c.dx << ", " << c.dy;
    }
    hidden->OnCameraChange();
    EXPECT_TRUE(hidden->Has(ObjectFlag::Dead)) << "a bomb without the rule goes";
    // Both flags must be cleared before the next frame step, or the bombs would be removed for the
    // camera change and the flash would prove nothing.
    running->flags &= uint16_t(~ObjectFlag::Dead);
    hidden->flags &= uint16_t(~ObjectFlag::Dead);

    // A palette flash takes it away quietly.
    GameObject flash(0, 0);
    flash.type = uint16_t(ObjectType::PaletteFlash);
    const int32_t id = running->id;
    // The flash is reported as no hit, with 0 returned, and yet the state goes to Gone at once.
    // The object itself disappears during the frames that follow.
    EXPECT_EQ(running->TakeDamage(&flash), 0);
    EXPECT_EQ(running->state, MovingBombState::Gone);
    Harness_StepFrames(3);
    EXPECT_EQ(gObjectIds->Find(id), nullptr);
    EXPECT_EQ(LiveCount(ObjectType::BombExplosion), 0) << "no blast";
    // The pointer is global while the hero belongs to this test, so it is cleared before the test
    // ends.
    gControlledCharacter = nullptr;
}

TEST_F(BombsTest, TheOrbZapsTheChantingHero)
{
    const auto placed =
        Floor(kExplosivesFloorY, {PathRecord_Plain(MapRecordType::SecurityOrb, MapRect{360, 120, 360, 120})});
    auto* orb = new SecurityOrb(Record(placed, 0), Id(placed, 0));
    Kiv* hero = DropHero(kFixedOne, 300, kExplosivesFloorY, 30);
    effects.Start();
    PadScript_Start(PadScript_Parse("hold Chant 60"));
    int32_t heard = 0, zapped = 0;
    for (int f = 0; f < 60 && !zapped; ++f) {
        Harness_StepFrames(1);
        // Polled after every frame, so that the bolt and the shake are counted even if they are
        // short-lived.
        effects.Poll(gFrameCounter);
        if (!heard && orb->state == SecurityOrbState::Charging) {
            heard = gFrameCounter;
        }
        if (!zapped && orb->state == SecurityOrbState::Zapping) {
            zapped = gFrameCounter;
        }
    }
    ASSERT_NE(heard, 0);
    // Both counters are read after the step and are late by the same one frame, so their
    // difference is the true length of the charge.
    EXPECT_EQ(zapped, heard + 21) << "the 21st frame after the chant was heard";
    EXPECT_EQ(effects.Count(ObjectType::LightningBolt), 1);
    EXPECT_EQ(effects.Count(ObjectType::ScreenShake), 1);
    // Right after the zap the knock-back may be the current motion, the next one or only flagged
    // as a change, depending on how far his update has got. Any of the three is accepted.
    EXPECT_EQ(hero->currentMotion == KivMotion::KnockBack || hero->nextMotion == KivMotion::KnockBack ||
                  hero->creatureFlags & CreatureFlag::MotionChanged,
              true)
        << "his damage for the orb knocks him back";
    Harness_StepFrames(10);
    EXPECT_EQ(orb->state, SecurityOrbState::Idle);
    EXPECT_EQ(Played(SfxId::Zap), 1);
}

TEST_F(BombsTest, TheDestroyerAtFullScaleIsLeftAlone)
{
    // The orb spares him only when all three hold: a power expiry of 500, a destroyer power of 1
    // and full scale. Each later row breaks exactly one of them, and the orb then begins to
    // charge. Its zapped field is therefore checked against Charging, the state that comes before
    // Zapping.
    struct Case
    {
        int32_t expiry;
        int16_t power;
        int32_t scale;
        bool zapped;
    } cases[] = {{500, 1, kFixedOne, false}, {500, 1, kFixedOne / 2, true}, {0, 1, kFixedOne, true},
                 {500, 0, kFixedOne, true}};
    for (const Case& c : cases) {
        const auto placed =
            Floor(kExplosivesFloorY, {PathRecord_Plain(MapRecordType::SecurityOrb, MapRect{360, 120, 360, 120})});
        auto* orb = new SecurityOrb(Record(placed, 0), Id(placed, 0));
        Kiv* hero = DropHero(c.scale, 300, kExplosivesFloorY, 0);
        hero->powerExpiry = c.expiry;
        hero->destroyerPower = c.power;
        GameObject sender(0, 0);
        // The chant is posted for a plain object, so the hero need not perform one and his state
        // stays as the case set it.
        EventBoard_Post(Event::Chanting, &sender);
        Harness_StepFrames(1);
        EXPECT_EQ(orb->state == SecurityOrbState::Charging, c.zapped) << c.expiry << " " << c.power;
        orb->flags |= ObjectFlag::Dead;
        Remove(hero);
    }
}

TEST_F(BombsTest, TheBeamSeesTheHeroWalkAndMissesHimBelowIt)
{
    struct Case
    {
        const char* what;
        int16_t bottom;  // of the sweep
        const char* script;
        bool alarm;
    } cases[] = {
        {"walking through the beam", kExplosivesFloorY, "hold Right 150", true},
        {"standing in it", kExplosivesFloorY, "wait 150", false},
        {"walking below it", 150, "hold Right 150", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MotionDetectorRecord r;
        r.speed = 512;
        r.lampFlags = 1;
        r.offSwitch = 30;
        r.alarmSwitch = 31;
        r.alarmDuration = 200;
        // The case that raises the alarm leaves this switch on, and the loop below would take that
        // for an alarm in the next case.
        SwitchTable_Set(31, 0);
        const auto placed = Floor(kExplosivesFloorY, {PathRecord_Of(MapRecordType::MotionDetector,
                                                                    MapRect{250, 100, 330, c.bottom}, r)});
        auto* detector = new MotionDetector(Record(placed, 0), Id(placed, 0), nullptr);
        ASSERT_NE(detector->Beam(), nullptr);
        // The sweep spans x 250 to 330. The two walkers start at 180, to the left of it, and the
        // one who stands still starts at 290, inside it. In the last case the sweep ends at y 150,
        // well above the floor he walks on.
        Kiv* hero = DropHero(kFixedOne, int16_t(c.alarm || c.bottom != kExplosivesFloorY ? 180 : 290),
                             kExplosivesFloorY, 30);
        sounds.calls.clear();
        PadScript_Start(PadScript_Parse(c.script));
        int32_t alarmAt = 0;
        for (int f = 0; f < 150 && !alarmAt; ++f) {
            Harness_StepFrames(1);
            // Either sign ends the wait, since the alarm object may exist before its switch is
            // set. The five extra frames below give the switch time to follow.
            if (SwitchTable_Get(31) != 0 || LiveCount(ObjectType::Alarm) > 0) {
                alarmAt = gFrameCounter;
            }
        }
        EXPECT_EQ(alarmAt != 0, c.alarm);
        if (c.alarm) {
            Harness_StepFrames(5);
            EXPECT_EQ(SwitchTable_Get(31), 1) << "the alarm's switch is on";
        }
        // Made into a std::string so that the text is compared; two char pointers would only be
        // compared by address.
        if (std::string(c.what) == "standing in it") {
            EXPECT_GT(sounds.CountNotes(kSoundEffectTable[50].program, kSoundEffectTable[50].note), 0)
                << "he hears it pass over him";
        }
        // An alarm left alive would end the next case's wait in its first frame.
        for (GameObject* o : Harness_ObjectsOfType(ObjectType::Alarm)) {
            o->flags |= ObjectFlag::Dead;
        }
        detector->flags |= ObjectFlag::Dead;
        Remove(hero);
        Harness_StepFrames(2);
    }
}

} // namespace
