// The electric wall (its switch and off value, the kill strip, the crackle, what passes), the drill (its modes,
// speeds, hits and save record), the spark light (its chance, its beat after the gas and the hum it owns), the
// teleporter (who it takes, the trip, and a trip with nowhere to arrive) and the classes nothing places.
#include "effects/Alarm.h"
#include "effects/EffectAnimation.h"
#include "effects/ScreenFlash.h"
#include "effects/SparkBurst.h"
#include "effects/SparkLight.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/SwitchTable.h"
#include "engine/sound/SoundTables.h"
#include "engine/state/Game.h"
#include "engine/state/GameCalls.h"
#include "engine/state/QuikSave.h"
#include "engine/world/MapRecordFactory.h"
#include "engine/world/records/DrillRecord.h"
#include "engine/world/records/ElectricWallRecord.h"
#include "engine/world/records/SparkLightRecord.h"
#include "engine/world/records/TeleporterRecord.h"
#include "mechanisms/AlarmLight.h"
#include "mechanisms/Drill.h"
#include "mechanisms/ElectricWall.h"
#include "mechanisms/HoveringCreature.h"
#include "mechanisms/HoveringCreatureSprite.h"
#include "mechanisms/SequenceHolder.h"
#include "mechanisms/Teleporter.h"
#include "tests/mechanisms/MechanismFixture.h"

#include <algorithm>
#include <array>

// Its own namespace: the test programs compile their files in batches.
namespace hazards_test {

namespace {

// The records, pads and alarm here that need a switch share this id, except one drill that takes
// the next id so that it can be left alone. SetUp puts it at 0, so a test that needs the other
// value must set it itself.
constexpr int16_t kSwitch = 50;

// A creature of any type at a point: its box is the point; it keeps every hit and answers with a set result.
class Victim : public Creature
{
public:
    // Positions are fixed point with 16 fraction bits, so a whole unit is shifted up by 16 here.
    // The layer defaults to 1, the one the hazards under test act on, and a test passes 0 to take
    // a victim out of their reach.
    Victim(ObjectType t, int16_t atX, int16_t atY, int16_t atLayer = 1) : Creature(0)
    {
        type = uint16_t(t);
        x = atX << 16;
        y = atY << 16;
        layer = atLayer;
    }
    // Stores the attacker's type and not its pointer, so a test can still count hits after the
    // attacker is gone. A hit without an attacker is kept as type 0.
    int16_t TakeDamage(GameObject* attacker) override
    {
        attackers.push_back(attacker ? attacker->type : 0);
        if (killedByHit) {
            // Only the health drops. The creature stays in the world, so a test can tell whether a
            // hazard skips a creature that has no health left.
            health = 0;
        }
        return answer;
    }
    std::vector<uint16_t> attackers;
    int16_t answer = 1;
    bool killedByHit = false;
};

class HazardsTest : public MechanismTest
{
protected:
    void SetUp() override
    {
        MechanismTest::SetUp();
        ASSERT_NE(Mech_MakeAnim(kElectricWallAnimId, {{uint32_t(kElectricWallSet), 24}}, {uint32_t(kElectricWallSet)}),
                  nullptr);
        ASSERT_NE(Mech_MakeAnim(kDrillAnimId, {{uint32_t(kDrillDownStillSet), 1},
                                               {uint32_t(kDrillDownRunSet), 2},
                                               {uint32_t(kDrillSideRunSet), 2},
                                               {uint32_t(kDrillSideStillSet), 1}},
                                {uint32_t(kDrillDownRunSet), uint32_t(kDrillSideRunSet)}),
                  nullptr);
        ASSERT_NE(Mech_MakeAnim(354, {{5084, 4}}), nullptr); // the spark spray
        SwitchTable_Set(kSwitch, 0);
    }
    // Runs the factory that the table holds for this record type, as the map loader's slot, and
    // takes the newest object as the result. It returns null when nothing was added, and also when
    // the last object added is not a T, so a factory must add its main object last to be found
    // here.
    template <class T> T* Make(MapRecordType type, const std::vector<PathRecordPlacement>& placed, size_t n)
    {
        // Without this count, a factory that makes nothing would hand back the last object of an
        // earlier call, which could well have the right type.
        const size_t before = Harness_Objects().size();
        gMapRecordFactories.slots[uint32_t(type)](Record(placed, n), &path_, Id(placed, n), FactoryMode::Create);
        const auto all = Harness_Objects();
        return all.size() > before ? dynamic_cast<T*>(all.back()) : nullptr;
    }
    // Sounds are matched by program and note, so two effects that share both are counted as one.
    // The count covers the whole recording, and a test that wants only its own part must subtract
    // a count taken earlier.
    int KeyOns(int16_t sfx) const
    {
        const SoundEffectDef& def = kSoundEffectTable[sfx];
        int n = 0;
        for (const RecordedSound& s : sounds.calls) {
            // The comparison adds 1 for a match and 0 for anything else, so key-offs and other
            // calls do not count.
            n += s.call.kind == SoundCallKind::KeyOn && s.call.program == def.program && s.call.note == def.note;
        }
        return n;
    }
    static bool Shown(const AnimatedObject* o) { return (o->anim.flags & AnimFlag::Visible) != 0; }
};

// ---- The electric wall ----

TEST_F(HazardsTest, TheWallIsOnWhileItsSwitchDiffersFromItsOffValue)
{
    struct Case
    {
        uint16_t offValue;
        int32_t switchValue;
        bool on;
    };
    // The four pairs cover the whole rule: the wall is on exactly when the two values differ. Off
    // value 1 with switch 0 gives on, and off value 1 with switch 1 gives off.
    for (const Case c : {Case{0, 0, false}, Case{0, 1, true}, Case{1, 0, true}, Case{1, 1, false}}) {
        // The switch must be set before the wall is made, because the first check reads the wall
        // before any frame has run.
        SwitchTable_Set(kSwitch, c.switchValue);
        ElectricWallRecord r;
        r.switchId = kSwitch;
        r.offValue = c.offValue;
        const auto placed = Level({{0, 200, 740, 200}}, {PathRecord_Of(MapRecordType::ElectricWall,
                                                                     {100, 200, 110, 210}, r)});
        auto* wall = Make<ElectricWall>(MapRecordType::ElectricWall, placed, 0);
        ASSERT_NE(wall, nullptr);
        EXPECT_EQ(Shown(wall), c.on) << "made, off value " << c.offValue << ", switch " << c.switchValue;
        Harness_StepFrames(2);
        EXPECT_EQ(Shown(wall), c.on) << "updated";
        // The other value turns it the other way at once.
        SwitchTable_Set(kSwitch, 1 - c.switchValue);
        Harness_StepFrames(1);
        EXPECT_EQ(Shown(wall), !c.on);
        // The wall has to leave the world before the next case builds its own. The flag only marks
        // it, and the frame that follows lets the removal happen.
        wall->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
    }
}

TEST_F(HazardsTest, TheWallKillsWhatTouchesItsStripOnceAndCracklesBesideIt)
{
    ElectricWallRecord r;
    r.switchId = kSwitch;
    // With the switch at 0 from SetUp, an off value of 1 makes the wall live from its first frame.
    r.offValue = 1;
    const auto placed = Level({{0, 200, 740, 200}}, {PathRecord_Of(MapRecordType::ElectricWall,
                                                                 {100, 200, 110, 210}, r)});
    auto* wall = Make<ElectricWall>(MapRecordType::ElectricWall, placed, 0);
    ASSERT_NE(wall, nullptr);
    // The strip is centred on the wall's x: with x at 100 and a width of 8 it runs from 96 to 104.
    // The victims below are placed against these edges.
    const ObjectBox strip = wall->Strip();
    EXPECT_EQ(strip.right - strip.left, 8);
    auto* onStrip = new Victim(ObjectType::Grel, 104, 195); // the strip's right edge: touching counts
    auto* beside = new Victim(ObjectType::Grel, 106, 195);  // 6 units to the side of the wall's x
    auto* rock = new Victim(ObjectType::Rock, 100, 195);
    auto* other = new Victim(ObjectType::Grel, 100, 195, 0); // another layer
    const int before39 = KeyOns(39);
    // A flash lives for more than one frame, so its id is remembered and it is checked and counted
    // only the first time it is seen.
    std::vector<int32_t> flashes;
    int crackleFrames = 0;
    for (int f = 0; f < 30; ++f) {
        Harness_StepFrames(1);
        // Counts the frames whose number divides by 3. Any 30 frames in a row hold 10 of them, so
        // the check at the end asks for at least 9 crackles.
        crackleFrames += gFrameCounter % 3 == 0;
        for (GameObject* o : Harness_Objects()) {
            if (auto* flash = dynamic_cast<ScreenFlash*>(o);
                flash && std::find(flashes.begin(), flashes.end(), flash->id) == flashes.end()) {
                flashes.push_back(flash->id);
                // The three channels are summed: 3 times 255 is 765, which is full white.
                EXPECT_EQ(flash->red + flash->green + flash->blue, 3 * 255);
                EXPECT_EQ(flash->blendMode, 3);
            }
        }
    }
    // The wall strikes once; its palette flash, burnt out, hits once more.
    EXPECT_EQ(std::count(onStrip->attackers.begin(), onStrip->attackers.end(), uint16_t(ObjectType::ElectricWall)),
              1);
    // This second hit comes from another object, so the victim's list holds two entries while the
    // wall itself still appears once.
    EXPECT_EQ(std::count(onStrip->attackers.begin(), onStrip->attackers.end(), uint16_t(ObjectType::PaletteFlash)),
              1);
    EXPECT_TRUE(onStrip->creatureFlags & CreatureFlag::Dead);
    // The difference from the earlier count leaves out any sound 39 played while the level was
    // being set up.
    EXPECT_EQ(KeyOns(39) - before39, 1);
    EXPECT_EQ(flashes.size(), 1u);
    EXPECT_TRUE(beside->attackers.empty()) << "6 units aside is off the strip";
    EXPECT_FALSE(beside->creatureFlags & CreatureFlag::Dead);
    // One crackle fewer than the counted frames is accepted, so the first or last frame of the run
    // may fall either way.
    EXPECT_GE(KeyOns(40), crackleFrames - 1) << "it crackles every third frame at the one beside it";
    EXPECT_TRUE(rock->attackers.empty()) << "a thrown rock passes";
    EXPECT_TRUE(other->attackers.empty()) << "another layer passes";
}

TEST_F(HazardsTest, TheHeroPassesTheWallWhileInvulnerable)
{
    ElectricWallRecord r;
    r.switchId = kSwitch;
    r.offValue = 1;
    const auto placed = Level({{0, 200, 740, 200}}, {PathRecord_Of(MapRecordType::ElectricWall,
                                                                 {300, 200, 310, 210}, r)});
    Kiv* hero = DropHero(kFixedOne, 300, 190, 60);
    // This has to come before the wall is made. The hero stands at the wall's own x, and the wall
    // is already on, so he would be struck in the first frame.
    gHeroInvulnerable = 1;
    ASSERT_NE(Make<ElectricWall>(MapRecordType::ElectricWall, placed, 0), nullptr);
    Harness_StepFrames(5);
    EXPECT_FALSE(hero->creatureFlags & CreatureFlag::Dead);
    // The five frames under cover must not have used up the wall's single strike. If they had, the
    // hero would outlive the next two frames.
    gHeroInvulnerable = 0;
    Harness_StepFrames(2);
    EXPECT_TRUE(hero->creatureFlags & CreatureFlag::Dead) << "struck once the cover is gone";
}

// ---- The drill ----

PathRecordDesc DrillAt(const DrillRecord& r, MapRect rect = {200, 100, 224, 180})
{
    // The rectangle sets how far the drill reaches: the next test gives it a height of 104 - 100 =
    // 4 and reads back a length of 4.
    return PathRecord_Of(MapRecordType::Drill, rect, r);
}

TEST_F(HazardsTest, AFreeDrillRunsOutAndBackThenRestsWithTheSpeedItsRecordCodes)
{
    struct Case
    {
        int16_t speed;
        int32_t perFrame;
    };
    // Small speeds are whole units per frame, so 4 becomes 4 << 16. The value 250 stands for a
    // fraction: 0x3333 is 13107, and 13107 / 65536 is about 0.2 units per frame.
    for (const Case c : {Case{250, 0x3333}, Case{4, 4 << 16}}) {
        DrillRecord r;
        // Equal limits leave the rest no room to vary, so its length can be checked below.
        r.restMin = r.restMax = 10;
        r.speed = c.speed;
        r.mode = 0;
        const auto placed = Level({{0, 200, 740, 200}}, {DrillAt(r, {200, 100, 224, 104})});
        auto* drill = Make<Drill>(MapRecordType::Drill, placed, 0);
        ASSERT_NE(drill, nullptr);
        EXPECT_EQ(drill->length, 4);
        EXPECT_EQ(drill->normalSpeed, c.perFrame);
        // Travel counts the distance still to go: it is the full length when the drill is in and 0
        // when it is fully out.
        EXPECT_EQ(drill->travel, 4 << 16) << "starts in";
        std::vector<DrillState> states;
        int restStart = -1, restEnd = -1;
        // The loop ends once the first rest is over. The limit of 200 makes a stuck drill fail the
        // checks instead of hanging the program; the slow case needs about 21 frames each way plus
        // the rest.
        for (int f = 0; f < 200 && restEnd < 0; ++f) {
            Harness_StepFrames(1);
            // A state is added only when it changes, so the list reads as the order of states and
            // not as one entry per frame.
            if (states.empty() || states.back() != drill->state) {
                states.push_back(drill->state);
                if (drill->state == DrillState::Resting && restStart < 0) {
                    restStart = gFrameCounter;
                } else if (restStart >= 0 && restEnd < 0) {
                    // The first change of state after the rest began marks its end. Later changes
                    // cannot move it, because both marks are set once.
                    restEnd = gFrameCounter;
                }
            }
            // The slow speed does not divide the length evenly: 20 steps of 13107 make 262140, 4
            // short of 262144. A further step would overshoot, so the drill has to stop at its
            // limits at both ends.
            EXPECT_GE(drill->travel, 0);
            EXPECT_LE(drill->travel, 4 << 16);
        }
        EXPECT_EQ(states, (std::vector<DrillState>{DrillState::Extending, DrillState::Retracting,
                                                    DrillState::Resting, DrillState::Extending}));
        EXPECT_NEAR(restEnd - restStart, 11, 1) << "the rest of the record";
        drill->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
    }
}

TEST_F(HazardsTest, TriggeredSwitchedAndFullyOutDrills)
{
    // Triggered and inverted: active at 0, one run, then it sets the switch to 1 itself.
    DrillRecord trig;
    trig.mode = 2;
    trig.speed = 10;
    trig.activeAtZero = 1;
    trig.switchId = kSwitch;
    // For this inverted drill 1 is the inactive value, so it must still be resting when the other
    // two have been checked.
    SwitchTable_Set(kSwitch, 1);
    // Switched, no alternative speed: still while the switch reads inactive.
    DrillRecord sw;
    sw.mode = 1;
    sw.speed = 10;
    sw.altSpeed = 0;
    // A switch of its own keeps this drill still while the test changes the other one.
    sw.switchId = kSwitch + 1;
    SwitchTable_Set(kSwitch + 1, 0);
    // Starting fully out, its first run turns straight back.
    DrillRecord out;
    out.speed = 10;
    out.options = 1;
    out.switchId = kSwitch;
    // The rest of 500 frames outlasts the 122 frames of this test, so this drill makes a single
    // move back and then stays in.
    out.restMin = out.restMax = 500;
    const auto placed = Level({{0, 200, 740, 200}},
                              {DrillAt(trig), DrillAt(sw, {400, 100, 424, 180}), DrillAt(out, {600, 100, 624, 180})});
    auto* t = Make<Drill>(MapRecordType::Drill, placed, 0);
    auto* s = Make<Drill>(MapRecordType::Drill, placed, 1);
    auto* o = Make<Drill>(MapRecordType::Drill, placed, 2);
    ASSERT_TRUE(t && s && o);
    EXPECT_EQ(o->travel, 0);
    Harness_StepFrames(2);
    EXPECT_EQ(o->state, DrillState::Retracting) << "out already: back at once";
    Harness_StepFrames(40);
    EXPECT_EQ(t->state, DrillState::Resting);
    EXPECT_EQ(s->state, DrillState::Resting);
    EXPECT_EQ(s->travel, int32_t(s->length) << 16) << "never ran";
    // This is the trigger. Only the first drill is waiting for it, since the second reads another
    // switch and the third is in its long rest.
    SwitchTable_Set(kSwitch, 0);
    int runs = 0;
    // The starting value is the drill's present state, so the first pass of the loop cannot count
    // a run that did not begin there.
    DrillState last = t->state;
    for (int f = 0; f < 80; ++f) {
        Harness_StepFrames(1);
        // Only the step from resting to extending counts as a run. At 10 units a frame over 80
        // units, out and back takes about 16 frames, so 80 frames would show a second run if the
        // switch stayed at 0.
        runs += last == DrillState::Resting && t->state == DrillState::Extending;
        last = t->state;
    }
    EXPECT_EQ(runs, 1) << "one run for the switch";
    EXPECT_EQ(SwitchTable_Get(kSwitch), 1) << "set back to its inactive value";
    EXPECT_EQ(s->travel, int32_t(s->length) << 16) << "still never ran";
}

TEST_F(HazardsTest, TheDrillHitsTheFirstCreatureUnderItOnceAndSpraysBlood)
{
    DrillRecord r;
    r.speed = 5;
    // The long rest allows one run only. At 5 units a frame the 90 units take about 18 frames out
    // and 18 back, well inside the 60 frames stepped below.
    r.restMin = r.restMax = 1000;
    const auto placed = Level({{0, 200, 740, 200}}, {DrillAt(r, {200, 100, 224, 190})});
    auto* dying = new Victim(ObjectType::Grel, 212, 185);
    // Running out of health is what ends the hits on this victim. Without it the drill could find
    // the same creature again on later frames of the run.
    dying->killedByHit = true;
    auto* drill = Make<Drill>(MapRecordType::Drill, placed, 0);
    ASSERT_NE(drill, nullptr);
    auto* aside = new Victim(ObjectType::Grel, 240, 185);
    // The meat stands at the same point as the victim that is hit, so only its type can spare it,
    // while the one at 240 is spared by lying outside the drill's 200 to 224.
    auto* meat = new Victim(ObjectType::Meat, 212, 185);
    for (int f = 0; f < 60; ++f) {
        Harness_StepFrames(1);
    }
    EXPECT_EQ(dying->attackers, std::vector<uint16_t>{uint16_t(ObjectType::Drill)}) << "hit once: then its health is 0";
    EXPECT_TRUE(aside->attackers.empty());
    EXPECT_TRUE(meat->attackers.empty());
    // One hit starts two key-ons of this sound, so 2 here means a single hit and 4 would mean a
    // second one.
    EXPECT_EQ(KeyOns(SfxId::BodyHit), 2) << "the hit's sounds, once";
}

TEST_F(HazardsTest, TheDrillsSaveRecordKeepsStateRestAndTravelAndAForeignOneMakesNothing)
{
    DrillRecord r;
    r.speed = 3;
    r.restMin = r.restMax = 50;
    const auto placed = Level({{0, 200, 740, 200}}, {DrillAt(r)});
    auto* drill = Make<Drill>(MapRecordType::Drill, placed, 0);
    ASSERT_NE(drill, nullptr);
    // At 3 units a frame ten frames cover 30 of the 80 units, so the drill is caught in the middle
    // of its way out, where both state and travel matter.
    Harness_StepFrames(10);
    ASSERT_EQ(drill->state, DrillState::Extending);
    std::array<uint8_t, kDrillRecordSize> saved{};
    // A filler that is not zero shows any byte the writer leaves alone. On a cleared buffer the
    // zero check below would pass without the writer doing anything.
    saved.fill(0xEE);
    ASSERT_EQ(drill->WriteSaveRecord(saved.data()), kDrillRecordSize);
    EXPECT_EQ(saved[0], uint8_t(ObjectType::Drill));
    for (int i = 2; i < 8; ++i) {
        EXPECT_EQ(saved[size_t(i)], 0) << "unwritten bytes are zeros";
    }
    // Only whole units are compared after the restore, so the fraction of the travel is not part
    // of what this test requires.
    const int32_t travel = drill->travel >> 16;
    drill->flags |= ObjectFlag::Dead;
    // The saved drill must be gone before the restore, or the search by type would find two drills
    // and could check the old one.
    Harness_StepFrames(1);
    const QuikSaveRestoreEntry entry = gQuikSaveRestoreTable[size_t(ObjectType::Drill)];
    ASSERT_NE(entry.restore, nullptr);
    EXPECT_EQ(entry.restore(saved.data(), saved.size()), kDrillRecordSize);
    const auto drills = Harness_ObjectsOfType(ObjectType::Drill);
    ASSERT_EQ(drills.size(), 1u);
    auto* back = static_cast<Drill*>(drills[0]);
    EXPECT_EQ(back->state, DrillState::Extending);
    EXPECT_EQ(back->travel >> 16, travel);
    // The animation is not compared with the saved drill's. It has to follow from the restored
    // state, so a drill that comes back extending shows the running set.
    EXPECT_EQ(back->anim.animSetOffset, kDrillDownRunSet) << "running";
    back->flags |= ObjectFlag::Dead;
    Harness_StepFrames(1);
    // Another record's id, a bad state: nothing made, the size still taken.
    auto foreign = saved;
    // Byte 8 belongs to the id that ties the save record to its map record. Flipping one bit
    // leaves an id that no record of this level has.
    foreign[8] ^= 0x40;
    auto badState = saved;
    // Byte 16 holds the state, and 9 is not one of its values.
    badState[16] = 9;
    for (auto* bad : {&foreign, &badState}) {
        // The full size is returned for a refused record too, so a reader that advances by it
        // lands on the next record.
        EXPECT_EQ(entry.restore(bad->data(), bad->size()), kDrillRecordSize);
        EXPECT_TRUE(Harness_ObjectsOfType(ObjectType::Drill).empty());
    }
}

// ---- The spark light ----

TEST_F(HazardsTest, SparkLightsSparkByChanceOrOnTheGasBeatAndOneOwnsTheHum)
{
    SparkLightRecord r;
    r.switchId = kSwitch;
    r.kind = 2;
    SparkLightRecord bad = r;
    bad.kind = 7;
    const auto placed = Level({{0, 200, 740, 200}}, {PathRecord_Of(MapRecordType::SparkLight, {100, 50, 104, 54}, r),
                                                     PathRecord_Of(MapRecordType::SparkLight, {300, 50, 304, 54}, bad)});
    auto* light = Make<SparkLight>(MapRecordType::SparkLight, placed, 0);
    auto* never = Make<SparkLight>(MapRecordType::SparkLight, placed, 1);
    ASSERT_TRUE(light && never);
    // Counts the recorded effects within 3 units of a light's x. The two lights are 200 units
    // apart, so no spark can be counted for both.
    auto sparksAt = [this](int16_t atX) {
        int n = 0;
        for (const RecordedEffect& e : effects.effects) {
            n += std::abs((e.x >> 16) - atX) <= 3;
        }
        return n;
    };
    effects.Start();
    for (int f = 0; f < 40; ++f) {
        Harness_StepFrames(1);
        // Polling after each single frame gives every effect the number of the frame it appeared
        // in, which the spacing check further down depends on.
        effects.Poll(gFrameCounter);
    }
    EXPECT_EQ(sparksAt(100), 0) << "switch off";
    EXPECT_EQ(gSparkHumOwner, nullptr);
    SwitchTable_Set(kSwitch, 1);
    for (int f = 0; f < 800; ++f) {
        Harness_StepFrames(1);
        effects.Poll(gFrameCounter);
    }
    // 800 frames at one in four give 200 sparks on average with a spread of about 12, so a margin
    // of 60 lets chance through but not a different rate.
    EXPECT_NEAR(sparksAt(100), 200, 60) << "about one frame in four";
    EXPECT_EQ(sparksAt(300), 0) << "a kind outside 0-4 never sparks";
    EXPECT_EQ(gSparkHumOwner, light);
    // Some 200 sparks must have started the sound once: a light that already owns the hum does not
    // start it again.
    EXPECT_EQ(KeyOns(83), 1) << "one hum";
    // After the gas is out, a light with its switch off sparks on every fourth frame.
    SwitchTable_Set(kSwitch, 0);
    gGasReleased = 1;
    // The sparks of the chance phase are dropped, so the next count covers these 40 frames alone:
    // 40 / 4 = 10.
    effects.effects.clear();
    for (int f = 0; f < 40; ++f) {
        Harness_StepFrames(1);
        effects.Poll(gFrameCounter);
    }
    EXPECT_EQ(sparksAt(100), 10);
    std::vector<int32_t> frames;
    for (const RecordedEffect& e : effects.effects) {
        if (std::abs((e.x >> 16) - 100) <= 3) {
            frames.push_back(e.frame);
        }
    }
    // The total of 10 could also come about by chance, so the distance between neighbouring sparks
    // is checked as well. The loop starts at 1 because the first spark has none before it.
    for (size_t i = 1; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i] - frames[i - 1], 4);
    }
    // This is a global, so it is put back before the light goes and before another test runs.
    gGasReleased = 0;
    // The owner goes: the hum stops and the next light to spark starts it again.
    light->flags |= ObjectFlag::Dead;
    Harness_StepFrames(1);
    EXPECT_EQ(gSparkHumOwner, nullptr);
    EXPECT_EQ(gSparkHumVoices, 0u);
}

// ---- The teleporter ----

PathRecordDesc PadAt(int16_t left, int16_t id, int16_t target, int16_t camera, int16_t sparkX = 20,
                     int16_t sparkY = 0)
{
    // Pads find each other by id: one made with id 1 and target 2 leads to one made with id 2.
    // They all listen to the same switch, and each is 40 units wide from its left edge.
    TeleporterRecord t;
    t.teleporterId = id;
    t.targetId = target;
    t.camera = camera;
    t.path = 3;
    t.level = 1;
    t.switchId = kSwitch;
    t.transition = 1;
    t.sparkX = sparkX;
    t.sparkY = sparkY;
    return PathRecord_Of(MapRecordType::Teleporter, {left, 140, int16_t(left + 40), 202}, t);
}

// The spark centre is a stored point, like the record's other placed points: the pattern's bursts lie around it,
// whatever the record's corner.
TEST_F(HazardsTest, TheTeleporterSparksAroundItsStoredCentre)
{
    // The pad's corner is at 100, 140 and the stored centre at 130, 150. If the centre were taken
    // as an offset from the corner, the bursts would lie around 230, 290 and fail the checks
    // below.
    const auto placed = Level({{0, 200, 740, 200}}, {PadAt(100, 1, 2, 1, 130, 150)});
    Kiv* hero = DropHero(kFixedOne, 120, 190, 60);
    gControlledCharacter = hero;
    ASSERT_NE(Make<Teleporter>(MapRecordType::Teleporter, placed, 0), nullptr);
    // The pad reacts to a change, so the switch must move after the pad has been made and not
    // before.
    SwitchTable_Set(kSwitch, 1);
    Harness_StepFrames(1);
    std::vector<std::pair<int32_t, int32_t>> bursts;
    for (GameObject* o : Harness_Objects()) {
        if (auto* b = dynamic_cast<SparkBurst*>(o)) {
            bursts.emplace_back(b->x >> 16, b->y >> 16);
        }
    }
    ASSERT_EQ(bursts.size(), 7u);
    EXPECT_NE(std::find(bursts.begin(), bursts.end(), std::pair<int32_t, int32_t>{130, 152}), bursts.end())
        << "the burst just under the centre";
    for (const auto& [x, y] : bursts) {
        EXPECT_LE(std::abs(x - 130), 20);
        EXPECT_GE(y, 150);
        EXPECT_LE(y, 150 + 46);
    }
}

TEST_F(HazardsTest, TheTeleporterTakesOnlyTheCharacterOnItsRecordAndNotOneAlreadyTeleporting)
{
    const auto placed = Level({{0, 200, 740, 200}}, {PadAt(100, 1, 2, 1), PadAt(500, 2, 1, 1)});
    // At 300 the hero is between the two pads, which cover 100 to 140 and 500 to 540.
    Kiv* hero = DropHero(kFixedOne, 300, 190, 60);
    gControlledCharacter = hero;
    auto* pad = Make<Teleporter>(MapRecordType::Teleporter, placed, 0);
    ASSERT_NE(pad, nullptr);
    SwitchTable_Set(kSwitch, 1);
    Harness_StepFrames(2);
    EXPECT_EQ(pad->state, TeleporterState::Waiting) << "off its record: only remembered";
    // The change is used up even though nobody was taken. Otherwise the hero would be taken as
    // soon as he stepped on the pad, with no new change of the switch.
    EXPECT_EQ(pad->lastSwitch, 1);
    hero->x = 120 << 16;
    hero->creatureFlags |= CreatureFlag::Teleporting;
    SwitchTable_Set(kSwitch, 0);
    Harness_StepFrames(2);
    EXPECT_EQ(pad->state, TeleporterState::Waiting) << "already on a trip";
    // The complement is an int, so the cast brings it back to the width of the flags.
    hero->creatureFlags &= uint16_t(~CreatureFlag::Teleporting);
    // The refused change to 0 must have been remembered too. Had the pad still held 1 from before,
    // setting 1 now would be no change and the trip would not start.
    SwitchTable_Set(kSwitch, 1);
    Harness_StepFrames(1);
    EXPECT_EQ(pad->state, TeleporterState::Leaving) << "any change takes him";
    EXPECT_TRUE(hero->creatureFlags & CreatureFlag::Teleporting);
    EXPECT_EQ(KeyOns(SfxId::Zap), 1);
}

TEST_F(HazardsTest, ATripWithNowhereToArriveGivesTheCharacterBack)
{
    // Target 9 belongs to no pad in this level, so the trip can start but has no place to end.
    const auto placed = Level({{0, 200, 740, 200}}, {PadAt(100, 1, 9, 1)});
    Kiv* hero = DropHero(kFixedOne, 120, 190, 60);
    gControlledCharacter = hero;
    auto* pad = Make<Teleporter>(MapRecordType::Teleporter, placed, 0);
    ASSERT_NE(pad, nullptr);
    SwitchTable_Set(kSwitch, 1);
    Harness_StepFrames(1);
    ASSERT_EQ(pad->state, TeleporterState::Leaving);
    bool hidden = false;
    for (int f = 0; f < 200 && pad->state != TeleporterState::Waiting; ++f) {
        Harness_StepFrames(1);
        // The hero is out of sight only for part of the trip, so one hidden frame is enough and is
        // kept for the check after the loop.
        hidden = hidden || !Shown(hero);
    }
    EXPECT_TRUE(hidden);
    EXPECT_EQ(pad->state, TeleporterState::Waiting);
    EXPECT_TRUE(Shown(hero));
    EXPECT_FALSE(hero->creatureFlags & CreatureFlag::Teleporting);
    // No arrival may stay pending, though the hero still carries the target id he was sent to.
    EXPECT_EQ(gMapManager.arriveAtTeleporter, 0);
    EXPECT_EQ(hero->travelWellId, 9);
}

TEST_F(HazardsTest, ATripCutShortByTheTeleportersEndGivesTheCharacterBack)
{
    const auto placed = Level({{0, 200, 740, 200}}, {PadAt(100, 1, 2, 1)});
    Kiv* hero = DropHero(kFixedOne, 120, 190, 60);
    gControlledCharacter = hero;
    auto* pad = Make<Teleporter>(MapRecordType::Teleporter, placed, 0);
    ASSERT_NE(pad, nullptr);
    SwitchTable_Set(kSwitch, 1);
    Harness_StepFrames(1);
    ASSERT_EQ(pad->state, TeleporterState::Leaving);
    // A change to another level keeps a trip going; a teleporter left waiting goes.
    gMapManager.nextLevel = 2;
    pad->OnCameraChange();
    EXPECT_FALSE(pad->Has(ObjectFlag::Dead));
    // The level is put back before the next frame runs, so the removal is tested on its own
    // without a pending change of level.
    gMapManager.nextLevel = gMapManager.level;
    pad->flags |= ObjectFlag::Dead;
    Harness_StepFrames(1);
    EXPECT_TRUE(Shown(hero));
    EXPECT_FALSE(hero->creatureFlags & CreatureFlag::Teleporting);
}

// ---- What nothing places ----

TEST_F(HazardsTest, TheAlarmLightIsBlackWithoutAnAlarmAndTakesTheAlarmsColourWithRedDoubled)
{
    ASSERT_NE(Mech_MakeAnim(kAlarmLightAnimId, {{uint32_t(kAlarmLightSet), 1}}), nullptr);
    const auto placed = Level({{0, 200, 740, 200}}, {PathRecord_Plain(MapRecordType::Alarm, {100, 50, 140, 60})});
    // An id of -1 means that no alarm is active, which is the state the first colour check needs.
    GameCall_SetActiveAlarmId(-1);
    auto* light = new AlarmLight(Record(placed, 0), Id(placed, 0));
    ASSERT_FALSE(light->Has(ObjectFlag::Dead));
    EXPECT_EQ(light->red + light->green + light->blue, 0);
    Alarm* alarm = Alarm::AlarmTimed(100, kSwitch, 0, 39);
    ASSERT_NE(alarm, nullptr);
    int brightest = 0;
    for (int f = 0; f < 40; ++f) {
        // The light runs before the alarm in a frame: it shows the alarm's colour of the frame before.
        const int16_t red = alarm->red, green = alarm->green;
        // Read before the step, like the colours, because the light's new colour depends on the
        // alarm that was active when the frame began.
        const bool running = GameCall_ActiveAlarmId() == alarm->id;
        Harness_StepFrames(1);
        if (running) {
            // The doubled red is capped at 100: a red of 30 shows as 60, and a red of 70 shows as
            // 100 and not 140.
            EXPECT_EQ(light->red, std::min(2 * red, 100));
            EXPECT_EQ(light->green, green);
        }
        brightest = std::max<int>(brightest, light->red);
    }
    EXPECT_EQ(GameCall_ActiveAlarmId(), alarm->id);
    // If the alarm had stayed black, every comparison above would hold with zeros, so some red
    // must have been seen.
    EXPECT_GT(brightest, 0);
}

TEST_F(HazardsTest, TheSequenceHolderKeepsItsPositionScriptAndValues)
{
    auto* holder = new SequenceHolder(5, 10 << 16, 200 << 16, -3, 70000);
    int32_t hx = 0, hy = 0;
    holder->GetPosition(&hx, &hy);
    EXPECT_EQ(hx, 10 << 16);
    EXPECT_EQ(hy, 200 << 16);
    // 200 - 65 = 135. The offset applies to the stored y only, and GetPosition gives the 200 back.
    EXPECT_EQ(holder->y, 135 << 16) << "held 65 above";
    EXPECT_EQ(holder->GetScript(), SequenceScripts[6]) << "5 and 6 share one";
    holder->SetScript(0);
    EXPECT_EQ(holder->GetScript(), nullptr);
    EXPECT_EQ(holder->previousScriptIndex, 5);
    holder->SetScript(200);
    EXPECT_EQ(holder->GetScript(), nullptr) << "outside the table: none";
    EXPECT_EQ(holder->GetValue(), -3);
    // 70000 does not fit in 16 bits, so this value shows that the second one is kept in full
    // width, and -3 above shows that the first keeps its sign.
    EXPECT_EQ(holder->GetSecondValue(), 70000);
    gMapManager.nextLevel = gMapManager.level;
    holder->OnCameraChange();
    Harness_StepFrames(2);
    EXPECT_TRUE(Harness_IsLive(holder)) << "it survives and does nothing";
}

TEST_F(HazardsTest, TheHoveringGuardianStrikesTwentyOneFramesAfterTheChantAndADestroyedOneStaysGone)
{
    ASSERT_NE(Mech_MakeAnim(kHoveringCreatureAnimId, {{uint32_t(kHoveringChargeSet), 1},
                                                      {uint32_t(kHoveringSpriteSet), 1},
                                                      {uint32_t(kHoveringCreatureSet), 1},
                                                      {uint32_t(kHoveringRestSet), 1}}),
              nullptr);
    std::vector<PathRecordDesc> records = {PathRecord_Plain(MapRecordType::Alarm, {100, 100, 400, 110})};
    const auto placed = Level({{0, 200, 740, 200}}, records);
    // The hero stands at 250, halfway along the record's range of 100 to 400, so the guardian has
    // him in its area when the chant is posted.
    Kiv* hero = DropHero(kFixedOne, 250, 190, 60);
    gControlledCharacter = hero;
    auto* guardian = new HoveringCreature(Record(placed, 0), Id(placed, 0));
    ASSERT_FALSE(guardian->Has(ObjectFlag::Dead));
    ASSERT_NE(guardian->Sprite(), nullptr);
    Harness_StepFrames(2);
    EXPECT_EQ(guardian->state, 1);
    EventBoard_Post(Event::Chanting, hero);
    Harness_StepFrames(1);
    ASSERT_EQ(guardian->state, 2);
    const int32_t heard = gFrameCounter;
    // The limit of 40 frames ends the wait if the state never changes, and the exact count below
    // then fails.
    while (guardian->state == 2 && gFrameCounter < heard + 40) {
        Harness_StepFrames(1);
    }
    EXPECT_EQ(gFrameCounter - heard, 21);
    EXPECT_EQ(guardian->state, 3);
    const int32_t struck = gFrameCounter;
    while (guardian->state == 3 && gFrameCounter < struck + 40) {
        Harness_StepFrames(1);
    }
    EXPECT_EQ(gFrameCounter - struck, 9) << "watching again";
    // Destroyed once, with its sprite.
    const int32_t spriteId = guardian->spriteId;
    // The first hit answers 1 and clears the alive mark. The second finds it cleared and answers
    // 0, so the destruction cannot run twice.
    EXPECT_EQ(guardian->TakeDamage(hero), 1);
    EXPECT_EQ(guardian->alive, 0);
    EXPECT_EQ(guardian->TakeDamage(hero), 0);
    Harness_StepFrames(2);
    // The sprite is looked up by the id saved before the hit, because a pointer to it could not be
    // used once it has been removed.
    EXPECT_EQ(gObjectIds->Find(spriteId), nullptr);
}

} // namespace

} // namespace hazards_test
