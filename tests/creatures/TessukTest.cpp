// The worker object on a synthetic level: construction from its record by kind and mood, freezing out of
// range, the counts its destruction and camera changes keep, and the quick-save record with its restore.
#include "engine/core/ControlledCharacter.h"
#include "engine/core/EventBoard.h"
#include "tests/creatures/WorkerFixture.h"
#include "tests/harness/SaveBytes.h"

namespace {

using TessukObjectTest = WorkerTest;

// Each row puts one kind and mood index into a record and builds the worker. The kind picks the
// brain unless the mood index overrides it: index 3 turns a kind 0 worker to Listening, index 4
// makes a kind 1 worker Sick. Kind 2 comes out angry even with mood index 0.
TEST_F(TessukObjectTest, ConstructionByKindAndMood)
{
    // The motion column counts only for brains other than Chiselling and Scrubbing. For those two
    // the check further down swaps in the work motion, so their Idle entries are never compared.
    struct Case
    {
        int16_t kind, moodIndex;
        int16_t brain, mood, motion;
    } cases[] = {
        {0, 0, TessukBrain::Chiselling, TessukMood::Calm, TessukMotion::Idle},
        {1, 0, TessukBrain::Scrubbing, TessukMood::Calm, TessukMotion::Idle},
        {2, 0, TessukBrain::LeverWorker, TessukMood::Angry, TessukMotion::Idle},
        {3, 0, TessukBrain::PowerGiver, TessukMood::Calm, TessukMotion::Idle},
        {4, 0, TessukBrain::PowerGiver, TessukMood::Calm, TessukMotion::Idle},
        {0, 1, TessukBrain::Chiselling, TessukMood::Angry, TessukMotion::Idle},
        {0, 2, TessukBrain::Chiselling, TessukMood::Sad, TessukMotion::Idle},
        {0, 3, TessukBrain::Listening, TessukMood::Giddy, TessukMotion::Idle},
        {1, 4, TessukBrain::Sick, TessukMood::Sick, TessukMotion::Crouch},
    };
    for (const Case& c : cases) {
        TessukRecord f;
        f.kind = c.kind;
        f.moodIndex = c.moodIndex;
        f.facing = 0;
        f.voicePitch = 120;
        // An odd number serves two checks at once: its bit 0 must set WaitsForWord for every kind,
        // and the whole 301 must come back as the duration for kinds 3 and 4. The other kinds must
        // hold 0.
        f.powerDuration = 301;
        Tessuk* t = Make(f, 300);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->type, uint16_t(ObjectType::Tessuk));
        EXPECT_EQ(t->brain, c.brain) << c.kind << "/" << c.moodIndex;
        EXPECT_EQ(t->mood, c.mood) << c.kind << "/" << c.moodIndex;
        // The first update has run: a worker is at its work at once, and stands on the grid.
        const int16_t work = c.brain == TessukBrain::Chiselling  ? int16_t(TessukMotion::Chisel)
                             : c.brain == TessukBrain::Scrubbing ? int16_t(TessukMotion::Scrub)
                                                                 : c.motion;
        EXPECT_EQ(t->currentMotion, work);
        EXPECT_TRUE(t->FacesLeft());
        // Standing on the grid may shift x from the record's 300, but by no more than half a block
        // either way.
        EXPECT_LE(std::abs(t->x - U(300)), Grid_BlockWidth(kFixedOne) / 2);
        EXPECT_LE(std::abs(t->y - U(200)), U(1));
        EXPECT_EQ(t->voicePitch, 120);
        EXPECT_EQ(t->pendingStimulus, TessukStimulus::None);
        EXPECT_TRUE(t->flagsA & TessukFlagA::ComesBack);
        EXPECT_TRUE(t->flagsA & TessukFlagA::SpeechNoise);
        EXPECT_TRUE(t->flagsA & TessukFlagA::WaitsForWord) << "bit 0 of the power duration";
        EXPECT_TRUE(t->creatureFlags & CreatureFlag::TriggersMines);
        EXPECT_EQ(t->powerRingKind, c.kind == 3 ? 2 : c.kind == 4 ? 11 : 0);
        EXPECT_EQ(t->powerDuration, c.kind >= 3 ? 301 : 0);
        EXPECT_EQ(t->red, 87);
        EXPECT_EQ(t->green, 103);
        EXPECT_EQ(t->blue, 67);
        // Kind 0 takes the chisel, the others the brush.
        EXPECT_EQ(t->resources.items[2] != nullptr, c.kind == 0);
        EXPECT_EQ(t->resources.items[3] != nullptr, c.kind == 1 || c.kind == 2);
        NextCase();
    }
}

// The record's scale decides the rest: a half-size worker stands on the floor at 150 in layer 0
// and draws in layer 9, a full-size one on the floor at 200 in layer 1 and draws in 28.
TEST_F(TessukObjectTest, ScaleLayersAndTheFloorBelowTheRecord)
{
    for (bool half : {false, true}) {
        Tessuk* t = MakeStanding(half);
        EXPECT_EQ(t->scale, half ? kFixedOne / 2 : kFixedOne);
        EXPECT_EQ(t->layer, half ? 0 : 1);
        EXPECT_EQ(t->anim.layer, half ? 9 : 28);
        EXPECT_LE(std::abs(t->y - U(half ? 150 : 200)), U(1));
        ASSERT_NE(t->floorLine, nullptr);
        EXPECT_EQ(t->anim.animSetOffset, kTessukMotions[0].frameSet);
        NextCase();
    }
}

// Walks the controlled character over the edge of the range: 751 units away sideways freezes the
// worker, 750 wakes it, and 521 down freezes it again. Last comes a reset, which removes it.
TEST_F(TessukObjectTest, FrozenOutOfRangeOfTheControlledCharacterAndGoneOnReset)
{
    TessukRecord f;
    f.kind = 0;
    Tessuk* t = Make(f, 300);
    // Measured from the worker's real x and not from 300, since construction may have moved it
    // onto the grid and the edge is tested to a single unit.
    auto& hero = *new FakeCreatureAttacker(ObjectType::Kiv, t->x - U(751), U(200));
    gControlledCharacter = &hero;
    Run(t, 3);
    // Taken when the worker is already frozen, so the 30 frames that follow must leave this motion
    // as it is.
    const int16_t motion = t->currentMotion;
    EXPECT_FALSE(t->anim.flags & AnimFlag::Visible);
    EXPECT_FALSE(t->anim.flags & AnimFlag::Animate);
    Run(t, 30);
    EXPECT_EQ(t->currentMotion, motion) << "nothing moves while frozen";
    hero.x = t->x - U(750);
    const WorkerTrace back = Run(t, 30);
    EXPECT_TRUE(t->anim.flags & AnimFlag::Visible);
    // Compares only the first and last frame of the run. Another run length could end on the frame
    // it began with and fail although the worker is moving.
    EXPECT_NE(back.rows.front().frameIndex, back.rows.back().frameIndex) << "the chiseller works on";
    // Level with the worker sideways, so that the vertical distance alone puts it out of range.
    hero.x = U(300);
    hero.y = U(200 + 521);
    Run(t, 1);
    EXPECT_FALSE(t->anim.flags & AnimFlag::Visible);
    // Back in range before the reset is posted, so the worker's end is owed to the event and not
    // to the distance.
    hero.y = U(200);
    EventBoard_Post(Event::Reset, &hero);
    Run(t, 2);
    EXPECT_FALSE(Harness_IsLive(t));
    gControlledCharacter = nullptr;
}

// What the destruction of a worker counts, frees or marks done.
TEST_F(TessukObjectTest, DestructionKeepsTheCounts)
{
    // The tally is read from slot 3 in every row. For the worker killed in area 21 the expected 0
    // therefore says that slot 3 stayed untouched, while the overall killed count still goes up by
    // one.
    struct Case
    {
        const char* name;
        bool killed;
        int16_t tallyArea;
        bool listening;
        bool atPortal;
        int killedAfter;
        int tallyAfter;
    } cases[] = {
        {"alive", false, 3, false, false, 0, 0},
        {"killed", true, 3, false, false, 1, 1},
        {"killed past the counters", true, 21, false, false, 1, 0},
        {"listening", false, 3, true, false, 0, 0},
        {"last at the portal", false, 3, false, true, 0, 0},
    };
    for (const Case& c : cases) {
        Tessuk* t = MakeStanding();
        gTallyArea = c.tallyArea;
        gTessuksKilled = 0;
        std::fill(std::begin(gTallyAreaGone), std::end(gTallyAreaGone), uint8_t(0));
        auto* portal = new FakePortal(U(100), U(180));
        // Health at zero is what makes a destruction count as a death; the rows that leave health
        // alone must add nothing to either count.
        if (c.killed) {
            t->health = 0;
        }
        if (c.listening) {
            t->StartListening();
            EXPECT_EQ(gTessuksListening, 1);
        }
        // The id, the flag and the global count have to agree, as they would for a worker really
        // on its way. With a count of 1 this worker is the last, so its removal must bring the
        // count to 0 and call the portal.
        if (c.atPortal) {
            t->portalId = portal->id;
            t->flagsB |= TessukFlagB::AtPortal;
            gTessuksAtPortal = 1;
        }
        Remove(t);
        EXPECT_EQ(gTessuksKilled, c.killedAfter) << c.name;
        EXPECT_EQ(gTallyAreaGone[3], c.tallyAfter) << c.name;
        EXPECT_EQ(gTessuksListening, 0) << c.name;
        EXPECT_EQ(gTessuksAtPortal, 0) << c.name;
        // The portal exists in every row, but only the worker linked to it may reach it: one
        // remove and one begin with argument 1. In the other rows it must hear nothing.
        EXPECT_EQ(portal->removes, c.atPortal ? 1 : 0) << c.name;
        EXPECT_EQ(portal->begins, c.atPortal ? std::vector<int16_t>{1} : std::vector<int16_t>{}) << c.name;
        NextCase();
    }
}

// The wheel id alone is enough to have the wheel stopped, exactly once and with argument 1. The
// addressed claim is a global, and is given back because this worker carries the OwnsAddressed
// flag.
TEST_F(TessukObjectTest, TheWheelItHoldsIsLetGoAndTheAddressedClaimGivenBack)
{
    Tessuk* t = MakeStanding();
    auto* wheel = new FakeWorkWheel(U(300), U(150));
    wheel->StartTurning();
    t->wheelId = wheel->id;
    t->flagsB |= TessukFlagB::OwnsAddressed;
    gTessukAddressed = 1;
    Remove(t);
    EXPECT_EQ(wheel->turning, 0);
    EXPECT_EQ(wheel->stops, std::vector<int16_t>{1});
    EXPECT_EQ(gTessukAddressed, 0);
}

// A camera change keeps a worker only with the keep flag and a brain; one counted at a portal leaves the count
// once, though the destructor runs straight after.
TEST_F(TessukObjectTest, CameraChangeKeepsOnlyKeepersAndLeavesThePortalCountOnce)
{
    // The last row is a power giver: it goes at the camera change even though its keep flag is
    // set.
    struct Case
    {
        int16_t kind;
        bool keeps;
        bool survives;
    } cases[] = {{0, true, true}, {0, false, false}, {3, true, false}};
    for (const Case& c : cases) {
        TessukRecord f;
        f.kind = c.kind;
        f.flagA0002 = c.keeps ? 1 : 0;
        Tessuk* t = Make(f);
        // A second worker shares the portal, so the count falls from 2 to 1 and never to 0. At 0
        // the portal would be called, as it is for the last worker in the destruction test.
        Tessuk* other = MakeFromPath();
        auto* portal = new FakePortal(U(100), U(180));
        for (Tessuk* w : {t, other}) {
            w->portalId = portal->id;
            w->flagsB |= TessukFlagB::AtPortal;
        }
        gTessuksAtPortal = 2;
        // The change stays inside the same level and path and only the area differs, so survival
        // rests on the worker's kind and keep flag.
        gMapManager.nextLevel = gMapManager.level;
        gMapManager.nextPath = gMapManager.path;
        gMapManager.areaId = gMapManager.GetNextAreaId();
        t->OnCameraChange();
        // The camera change only marks the worker dead; the object itself is still there. That is
        // why Remove can run its destructor below and show that the count is not lowered a second
        // time.
        EXPECT_EQ(!(t->flags & ObjectFlag::Dead), c.survives) << c.kind << c.keeps;
        if (!c.survives) {
            EXPECT_EQ(gTessuksAtPortal, 1);
            Remove(t);
            EXPECT_EQ(gTessuksAtPortal, 1) << "left once";
            EXPECT_EQ(portal->removes, 0);
        }
        NextCase();
    }
}

// Possession normally turns a sick worker calm and resets its answer to the table's first entry.
// While torture goes on, both mood and answer must be left alone.
TEST_F(TessukObjectTest, PossessionCuresTheSickUnlessTortureGoesOn)
{
    for (bool tortured : {false, true}) {
        TessukRecord f;
        f.moodIndex = 4;
        Tessuk* t = Make(f);
        links->tortured = tortured;
        // Set to an entry other than (0, 0), so that a reset and an untouched answer can be told
        // apart.
        t->response = Tessuk_ResponseEntry(TessukMood::Sick, TessukStimulus::Slapped);
        t->OnPossessed();
        EXPECT_EQ(t->mood, tortured ? TessukMood::Sick : TessukMood::Calm);
        EXPECT_EQ(t->response, tortured ? Tessuk_ResponseEntry(TessukMood::Sick, TessukStimulus::Slapped)
                                        : Tessuk_ResponseEntry(0, 0));
        NextCase();
    }
}

// A worker saved and restored comes back whole: place, motion and frame, mood, answer, brain and the flags, with
// the listening count and the addressed claim taken again and its portal and wheel found by their original ids.
TEST_F(TessukObjectTest, SaveRoundTrip)
{
    TessukRecord f;
    f.kind = 0;
    f.moodIndex = 1;
    // The save does not supply this value: after the restore it must be read from the map record
    // again.
    f.rescueSwitch = 44;
    f.flagA0400 = 1;
    Tessuk* t = Make(f);
    auto* portal = new FakePortal(U(100), U(180));
    // Links are saved by original id, so the portal and the wheel get different ones and neither
    // can be found in place of the other.
    portal->originalId = 7001;
    auto* wheel = new FakeWorkWheel(U(300), U(150));
    wheel->originalId = 7002;
    Run(t, 12);
    // Moved off its starting place, so the x checked after the restore has to come from the save
    // and not from the map record.
    t->x += U(3);
    t->StartListening();
    t->flagsA |= TessukFlagA::Following | TessukFlagA::ScaredOnce;
    // These flags stand for shares in global state, so the addressed claim and the portal count
    // are set to match by hand just below. StartListening has already raised its own count.
    t->flagsB |= TessukFlagB::OwnsAddressed | TessukFlagB::AtPortal;
    gTessukAddressed = 1;
    gTessuksAtPortal = 1;
    t->portalId = portal->id;
    t->wheelId = wheel->id;
    t->brain = TessukBrain::ToPortal;
    t->brainSubState = 3;
    t->brainTimer = 555;
    t->response = Tessuk_ResponseEntry(2, 7);
    t->wordInHand = 10;
    t->idleCounter = 77;
    t->resumeSubState = 4;
    // Filled with a marker byte, so any byte the writer skips can be seen afterwards.
    std::vector<uint8_t> record(kTessukSaveRecordSize, 0xEE);
    ASSERT_EQ(t->WriteSaveRecord(record.data()), int32_t(kTessukSaveRecordSize));
    EXPECT_EQ(record[0] | record[1] << 8, int(ObjectType::TessukRecord));
    EXPECT_EQ(record[2], 0xEE) << "bytes 2-3 are not written";
    // Copied out now because the worker is gone after Remove.
    const int16_t motion = t->currentMotion, frame = t->anim.frameIndex;
    const int32_t x = t->x;
    Remove(t);
    EXPECT_EQ(gTessuksListening, 0);
    EXPECT_EQ(gTessuksAtPortal, 0);
    // Cleared by hand, so the 1 expected further down can only come from the restore taking the
    // claim again.
    gTessukAddressed = 0;

    ASSERT_EQ(Tessuk_Restore(record.data(), record.size()), int32_t(kTessukSaveRecordSize));
    // The restore returns a byte count and no object, so the new worker has to be looked up by its
    // type.
    std::vector<GameObject*> found = Harness_ObjectsOfType(ObjectType::Tessuk);
    ASSERT_EQ(found.size(), 1u);
    auto* back = static_cast<Tessuk*>(found[0]);
    EXPECT_EQ(back->x, x);
    EXPECT_EQ(back->currentMotion, motion);
    EXPECT_EQ(back->anim.frameIndex, frame);
    EXPECT_EQ(back->mood, TessukMood::Angry);
    EXPECT_EQ(back->response, Tessuk_ResponseEntry(2, 7));
    EXPECT_EQ(back->brain, TessukBrain::ToPortal);
    EXPECT_EQ(back->brainSubState, 3);
    EXPECT_EQ(back->brainTimer, 555);
    EXPECT_EQ(back->wordInHand, 10);
    EXPECT_EQ(back->idleCounter, 77);
    EXPECT_EQ(back->resumeSubState, 4);
    EXPECT_EQ(back->rescueSwitch, 44) << "from the map record";
    EXPECT_TRUE(back->flagsA & TessukFlagA::Following);
    EXPECT_TRUE(back->flagsA & TessukFlagA::ScaredOnce);
    EXPECT_TRUE(back->flagsA & TessukFlagA::MaySadden);
    // The listening count and the addressed claim are back as soon as the restore returns. The
    // portal and wheel links are checked only after a frame has run, since the first update makes
    // them.
    EXPECT_EQ(gTessuksListening, 1);
    EXPECT_EQ(gTessukAddressed, 1);
    // The first update relinks: the portal counts it again and reopens its edges, the wheel turns again.
    Harness_StepFrames(1);
    EXPECT_EQ(back->portalId, portal->id);
    EXPECT_EQ(back->wheelId, wheel->id);
    EXPECT_EQ(gTessuksAtPortal, 1);
    EXPECT_EQ(portal->opens, 1);
    EXPECT_EQ(back->anim.layer, 30);
    EXPECT_EQ(wheel->turning, 1);
}

// A damaged record is refused with nothing made and no count changed.
TEST_F(TessukObjectTest, RestoreRefusesABadRecordWithNothingChanged)
{
    // One sound record is written and its worker removed, so each later look for workers sees only
    // what the restore made.
    Tessuk* t = MakeStanding();
    std::vector<uint8_t> good(kTessukSaveRecordSize, 0);
    ASSERT_EQ(t->WriteSaveRecord(good.data()), int32_t(kTessukSaveRecordSize));
    Remove(t);
    // Each row breaks one field of the good record: at is the byte offset, value what goes there
    // and bytes its width.
    struct Case
    {
        const char* name;
        size_t at;
        int32_t value;
        int bytes;
    } cases[] = {
        {"type", 0, 80, 2},         {"saved motion", 36, 60, 2},  {"current motion", 48, -1, 2},
        {"next motion", 50, 99, 2}, {"brain", 124, 10, 2},        {"mood", 118, 8, 2},
        {"stimulus", 116, 18, 2},   {"response odd", 132, 12, 4}, {"response past", 132, 1088, 4},
        {"scale", 24, 0, 4},        {"record id", 64, 12345, 4},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        for (int i = 0; i < c.bytes; ++i) {
            // Written low byte first, as the record stores its numbers: 1088 is 0x440 and becomes
            // 40 04 00 00, and -1 in two bytes becomes FF FF.
            bad[c.at + size_t(i)] = uint8_t(uint32_t(c.value) >> (8 * i));
        }
        gTessuksListening = 0;
        // The full record size is returned for a refused record just as for a good one, so the
        // return value cannot tell them apart. Only the missing object and the unchanged count
        // show the refusal.
        EXPECT_EQ(Tessuk_Restore(bad.data(), bad.size()), int32_t(kTessukSaveRecordSize)) << c.name;
        EXPECT_TRUE(Harness_ObjectsOfType(ObjectType::Tessuk).empty()) << c.name;
        EXPECT_EQ(gTessuksListening, 0) << c.name;
    }
    // A buffer of 135 bytes cuts into the four-byte field at 132, so the record is refused for its
    // length even though its contents are good.
    EXPECT_EQ(Tessuk_Restore(good.data(), 135), int32_t(kTessukSaveRecordSize));
    EXPECT_TRUE(Harness_ObjectsOfType(ObjectType::Tessuk).empty());
    // The untouched record does restore, which shows that the refusals above came from the damage
    // and not from the record itself.
    EXPECT_EQ(Tessuk_Restore(good.data(), good.size()), int32_t(kTessukSaveRecordSize));
    EXPECT_EQ(Harness_ObjectsOfType(ObjectType::Tessuk).size(), 1u);
}

} // namespace

namespace {

// The worker's record with every field of a fixed state set apart, byte for byte as earlier builds wrote it; and a
// record of those bytes, restored and written again, gives the same bytes back.
TEST_F(TessukObjectTest, TheRecordKeepsItsBytesAndAnEarlierSaveLoads)
{
    Tessuk* t = MakeStanding();
    // Gives the fields consecutive numbers, so two fields swapped in the record would show. With s
    // at 0 the numbers start at 100, with 3 at 250, which soon passes 255 and fills the second
    // byte too. Reordering these lines changes every expected value after them.
    auto stamp = [](Tessuk& c, int s, int32_t) {
        int v = 100 + s * 50;
        c.slideDeceleration = 0x4000 + s;
        c.reserved2 = 0x00110000 + v++;
        // No portal and no wheel, so the record holds no link that would need a live object.
        c.portalId = -1;
        c.wheelId = -1;
        c.switchId = int16_t(v++);
        c.workTimer = 0x00020000 + v++;
        c.switchTimer = 0x00030000 + v++;
        c.reserved0 = s & 1 ? -1 : 0;
        c.reserved1 = int16_t(v++);
        c.voicePitch = int16_t(-v++);
        c.reserved5 = 0x00040000 + v++;
        c.answerVoice = int16_t(v++);
        c.homeDrawOffset = int16_t(-v++);
        // The two patterns are opposite in their lower 15 bits, so across an even and an odd case
        // each of those flags is seen both set and clear. Listening is masked out, as is
        // OwnsAddressed below, because both go with global counts that this stamp does not raise.
        c.flagsA = uint16_t((s & 1 ? 0x5A5A : 0x25A5) & ~TessukFlagA::Listening);
        c.flagsB = uint16_t(s & 1 ? 2 : 1) & ~TessukFlagB::OwnsAddressed;
        c.reserved6 = int16_t(s & 1);
        c.resumeRequest = int16_t(1 - (s & 1));
        c.resumeSubState = int16_t(v++);
        c.idleCounter = int16_t(v++);
        // The stimulus and the mood stay small instead of taking a running number, because the
        // restore refuses values out of their range.
        c.pendingStimulus = int16_t(s % 5);
        c.mood = int16_t(TessukMood::Angry + s % 3);
        c.wordInHand = int16_t(v++);
        c.motionAfterSpeaking = int16_t(v++);
        // Covers both forms of the answer: none for an even case, a table entry for an odd one.
        c.response = s & 1 ? Tessuk_ResponseEntry(2, 7) : nullptr;
    };
    // These strings are the saved format itself. If a change to the record makes them differ,
    // saves already written no longer match, so new output must not simply be pasted in here.
    const std::vector<SaveBytesCase> cases = {
        {0, "5100a5a56745230132547600bbdcfeff5634020003000500008000000b001600"
            "21000000020001000400010000c0000002000300eeffffffa5a5a5a50000a5a5"
            "000001030040000064001100ffffffff6500a5a56600020067000300680097ff"
            "ffffffff6a0004006b0094ff0acd14006d006e00000001006f00700001000600"
            "21430000ffffffff"},
        {3, "5100a5a597452301625476008bdcfeff8634020006000800308000000e001900"
            "240001000500040007000001d0bf000005000600eeffffffa5a5a5a50000a5a5"
            "0000010303400000fa001100fffffffffb00a5a5fc000200fd000300fe0001ff"
            "ffffffff000104000101fefed0320b0003010401030001000501060104000900"
            "5143000048010000"},
    };
    SaveBytes_ExpectCases("worker", t, int32_t(kTessukSaveRecordSize), cases, stamp);
    // Removed first, so the reloads start without the stamped worker. They then use the same
    // strings the other way round, from bytes to worker and back.
    Remove(t);
    SaveBytes_ExpectReloads("worker", ObjectType::Tessuk, int32_t(kTessukSaveRecordSize), cases, Tessuk_Restore);
}

} // namespace
