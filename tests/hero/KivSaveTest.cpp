// The hero's 216-byte save record: every field at its offset, the bytes it leaves alone, the rebuild from it in
// several motions, the rebuild with no hero present, and the restart copy written only at a checkpoint.
#include "effects/PaletteFlash.h"
#include "engine/core/SwitchTable.h"
#include "engine/render/CreatureShadow.h"
#include "engine/state/QuikSave.h"
#include "hero/KivSave.h"
#include "engine/world/PathData.h"
#include "tests/hero/HeroFixture.h"
#include "tests/harness/SaveBytes.h"
#include "tools/datakit/PathWriter.h"

#include <array>
#include <cstring>

namespace {

// Checks how the hero is stored in his save record and rebuilt from it. Most tests drop a hero,
// set his fields by hand and let Write store him in a buffer prefilled with kFill, so a byte the
// record skips still shows that value. The bytes are then compared by offset, or handed to
// Kiv_Restore, directly or through the restore table, and the hero is read back. One test works on
// the global gQuikSaveBlock instead, comparing a plain save with one made at a checkpoint.
constexpr uint8_t kFill = 0xA5;

class KivSaveTest : public HeroWorldTest
{
protected:
    void SetUp() override
    {
        HeroWorldTest::SetUp();
        // The animation set follows from the motion, and the tests move him through several
        // motions, so sets 2 to kKivAnimSetCount - 1 must exist beforehand. ASSERT leaves SetUp at
        // the first failure, before the floor line is laid.
        for (int16_t set = 2; set < kKivAnimSetCount; ++set) {
            ASSERT_NE(HeroArt_MakeSet(set), nullptr);
        }
        Lines({{0, 200, 740, 200}});
    }
    void TearDown() override
    {
        // Cleared before the base teardown, so that teardown runs with no path data behind the
        // global pointer.
        gPathData = nullptr;
        HeroWorldTest::TearDown();
    }
    // Stores the hero in a fresh buffer. WriteSaveRecord is given only a pointer and no size, so
    // the array must be the full 216 bytes. The length check is an EXPECT because a function that
    // returns a value cannot use ASSERT.
    static std::array<uint8_t, 216> Write(Kiv* hero)
    {
        std::array<uint8_t, 216> b;
        b.fill(kFill);
        EXPECT_EQ(hero->WriteSaveRecord(b.data()), 216);
        return b;
    }
};

TEST_F(KivSaveTest, EveryFieldAtItsOffsetAndTheGapsUntouched)
{
    Kiv* hero = DropHero(kFixedOne, 200, 180, 40);
    // The record holds the frames since the motion began, not the start frame itself. With the
    // counter at 1000 and motionStartFrame at 990 below, offset 120 must read 10.
    gFrameCounter = 1000;
    hero->x = 0x01234567;
    hero->y = 0x00C80000;
    hero->vx = -3;
    hero->vy = 0x00028000;
    hero->path = 3;
    hero->level = 1;
    hero->layer = 1;
    hero->anim.layer = 32;
    hero->anim.flags |= AnimFlag::FlipX | AnimFlag::Visible;
    hero->anim.delayCount = 0;
    hero->health = 0x8000;
    hero->nextMotion = KivMotion::Walk;
    // Half a unit above 200, to show that the fraction is dropped: offset 56 holds the whole
    // number 200.
    hero->lastFloorY = U(200) + 0x8000;
    hero->creatureFlags |= CreatureFlag::Invisible | CreatureFlag::Teleporting;
    hero->airDrag = 0x1111;
    hero->deathWord = 0x2222;
    // A negative value in a four-byte slot. Offset 80 must read 0xFFFE, so the 16-bit pattern is
    // stored with zeros above it and not sign-extended to 0xFFFFFFFE.
    hero->subState = -2;
    hero->motionTimer = 0x3333;
    hero->stepTimer = 0x4444;
    hero->healFrame = 0x5555;
    hero->pendingVoice = 7;
    hero->pendingVoiceFrame = 0x6666;
    hero->powerExpiry = 0x7777;
    hero->throwableCount = 9;
    // Wider than its slot on purpose. Offset 110 is one byte, so only the low byte 0x34 is
    // expected there, with invisibilityPower next to it at 111.
    hero->destroyerPower = 0x1234;
    hero->invisibilityPower = 2;
    hero->hitMotion = 12;
    hero->motionStartFrame = 990;
    hero->fadeId = 4242; // names no live object: stored as it stands
    hero->invisibilityEnd = 0x8888;
    hero->chantReleased = 1;
    hero->invisibilityDuration = 300;
    hero->storyStonePos = 4;
    hero->storyStoneType = 0x9999;
    hero->storyStoneWords[4] = 55;
    hero->reservedWords[0] = 66;
    hero->brewReady = 0;
    hero->travelLevel = 2;
    hero->travelPath = 4;
    hero->travelCamera = 6;
    hero->travelWellId = 8;
    hero->throwDirection = -1;
    hero->portalJumpStep = 4;
    // These bits share one stored word with bits from kivFlags2, creatureFlags and the shadow.
    // InWell 0x0004, SoftLanding 0x0020, Frozen 0x0100, Teleporting 0x1000, level 7 0x2000, level
    // 11 0x4000 and the shadow 0x8000 add up to 0xF124 at offset 212. SaveRequested has no bit in
    // that sum.
    hero->kivFlags = uint16_t(KivFlag::SoftLanding | KivFlag::Frozen | KivFlag::VisitedLevel7 | KivFlag::InWell);
    hero->kivFlags2 = KivFlag2::VisitedLevel11 | KivFlag2::SaveRequested;
    // The next line writes through the shadow pointer, so a hero without a shadow has to end the
    // test here.
    ASSERT_NE(hero->shadow, nullptr);
    hero->shadow->flags = CreatureShadow::Flag::Enabled | CreatureShadow::Flag::FromBoxBottom;
    hero->currentMotion = KivMotion::Walk;

    const auto b = Write(hero);
    struct Field
    {
        size_t at;
        int width;
        uint32_t value;
    } fields[] = {
        {0, 2, 69},        {4, 4, 0x01234567}, {8, 4, 0x00C80000}, {12, 4, uint32_t(-3)}, {16, 4, 0x00028000},
        {20, 2, 3},        {22, 2, 1},         {24, 4, 0x10000},   {28, 2, 1},            {36, 2, 1},
        {38, 2, 1},        {42, 2, 1},         {44, 1, 32},        {45, 1, 1},            {46, 1, 1},
        {48, 4, 0x8000},   {52, 2, 1},         {54, 2, 1},         {56, 2, 200},          {58, 2, 0},
        {60, 4, 0xFFFFFFFF}, {64, 2, 0},       {66, 2, 1},         {68, 1, 1},            {72, 4, 0x1111},
        {76, 4, 0x2222},   {80, 4, 0xFFFE},    {84, 4, 0x3333},    {88, 4, 0x4444},       {92, 4, 0x5555},
        {98, 2, 7},        {100, 4, 0x6666},   {104, 4, 0x7777},   {108, 1, 9},           {109, 1, 0},
        {110, 1, 0x34},    {111, 1, 2},        {116, 2, 12},       {120, 4, 10},          {124, 4, 4242},
        {156, 4, 0x8888},  {160, 2, 1},        {162, 2, 300},      {164, 1, 4},           {168, 4, 0x9999},
        {180, 2, 55},      {182, 2, 66},       {192, 2, 0},        {194, 2, 2},           {196, 2, 4},
        {198, 2, 6},       {200, 2, 8},        {202, 1, 0xFF},     {204, 2, 4},           {208, 4, 0xFFFFFFFF},
        // Bit field: bit 2 (InWell), 5 SoftLanding, 8 Frozen, 12 Teleporting, 13 level 7, 14 level 11, 15 shadow.
        {212, 2, 0xF124},  {214, 2, 0xA5A5},
    };
    for (const Field& f : fields) {
        // Values are read as unsigned, whatever the field's sign. A throwDirection of -1 in one
        // byte is therefore listed as 0xFF, and vx of -3 in four bytes as uint32_t(-3).
        const uint32_t got = f.width == 1 ? b[f.at] : f.width == 2 ? LoadLE16(&b[f.at]) : LoadLE32(&b[f.at]);
        EXPECT_EQ(got, f.value) << "offset " << f.at;
    }
    // Padding between fields. Each of these bytes must still hold kFill, so a field written too
    // wide or at a shifted offset shows up here even if its own value reads correctly.
    for (size_t at : {2u, 3u, 47u, 69u, 70u, 71u, 118u, 119u, 165u, 166u, 167u, 203u, 206u, 207u}) {
        EXPECT_EQ(b[at], kFill) << "byte " << at << " is never written";
    }
}

// Under a palette flash the record keeps the colour the flash will give back, not the flash's white.
TEST_F(KivSaveTest, ColourUnderAPaletteFlashIsHisOwn)
{
    Kiv* hero = DropHero(kFixedOne, 200, 180, 40);
    auto* flash = new PaletteFlash(hero, 0, 0);
    // The flash takes hold of his colour when a frame runs, so one is stepped. The two ASSERTs
    // below confirm that the override is active, since without it the record would hold his own
    // colour anyway.
    Harness_StepFrames(1);
    ASSERT_TRUE(hero->creatureFlags & CreatureFlag::ColourOverridden);
    ASSERT_EQ(hero->red, 255);
    const auto b = Write(hero);
    for (size_t at : {30u, 32u, 34u}) {
        // The channels are two-byte little-endian values. All three are compared with savedRed,
        // which relies on his own red, green and blue being equal in this world.
        EXPECT_EQ(b[at] | (b[at + 1] << 8), flash->savedRed) << "offset " << at;
    }
    // Guards the test itself: if his own colour were 255 too, the loop above could not tell it
    // from the flash's white.
    EXPECT_NE(flash->savedRed, 255);
    // The flash is marked Dead and a frame is stepped so the engine can take it away while the
    // hero is still there. The pointer must not be used after that step.
    flash->flags |= ObjectFlag::Dead;
    Harness_StepFrames(1);
}

TEST_F(KivSaveTest, RoundTripInSeveralMotions)
{
    Kiv* hero = DropHero(kFixedOne, 200, 180, 40);
    struct Case
    {
        int16_t motion;
        int16_t frame;
        uint16_t kivFlags;
        bool facesLeft;
    } cases[] = {
        {KivMotion::Idle, 0, 0, false},
        {KivMotion::Walk, 7, KivFlag::SoftLanding, true},
        {KivMotion::FreeFall, 2, KivFlag::SoftLanding | KivFlag::Frozen, false},
        {KivMotion::InWell, 3, KivFlag::InWell, true},
        {KivMotion::DoorEnter, 5, KivFlag::ChantLatched | KivFlag::VisitedLevel7, false},
    };
    for (const Case& c : cases) {
        hero->currentMotion = c.motion;
        hero->anim.SetAnimation(KivAnimSet_Offset(c.motion), hero->SelectAnimSet(c.motion));
        // Set after SetAnimation, so the chosen frame stands whatever that call does to the index.
        hero->anim.frameIndex = c.frame;
        hero->anim.flags = uint16_t(c.facesLeft ? hero->anim.flags | AnimFlag::FlipX : hero->anim.flags & ~AnimFlag::FlipX);
        hero->kivFlags = c.kivFlags;
        // A quarter of a unit above 200, which the record cannot hold, so the restore gives back
        // exactly U(200).
        hero->lastFloorY = U(200) + 0x4000;
        hero->subState = 3;
        hero->faderId = 77;
        hero->x = U(123);
        const auto b = Write(hero);

        // The live hero is moved away from the recorded state before the restore. Otherwise the
        // checks would pass on values left over from before, even if Kiv_Restore did nothing.
        hero->currentMotion = KivMotion::Run;
        hero->kivFlags = 0;
        hero->x = 0;
        hero->subState = 0;
        hero->anim.flags ^= AnimFlag::FlipX;
        EXPECT_EQ(Kiv_Restore(b.data(), b.size()), 216);
        EXPECT_EQ(hero->currentMotion, c.motion);
        EXPECT_EQ(hero->anim.frameIndex, c.frame);
        EXPECT_EQ(hero->FacesLeft(), c.facesLeft);
        // The whole word is compared, so the Idle case must come back as exactly 0. A record bit
        // that belongs elsewhere, such as the shadow's bit 15, must not end up in kivFlags.
        EXPECT_EQ(hero->kivFlags, c.kivFlags) << "motion " << c.motion;
        EXPECT_EQ(hero->x, U(123));
        EXPECT_EQ(hero->subState, 3);
        EXPECT_EQ(hero->lastFloorY, U(200)) << "whole units";
        // The 77 set before the write does not come back: after a restore he has no fader.
        EXPECT_EQ(hero->faderId, -1);
        EXPECT_TRUE(hero->creatureFlags & CreatureFlag::JustRestored);
        EXPECT_EQ(hero->anim.resource, hero->SelectAnimSet(c.motion));
    }
}

// A damaged record's count of frames since the motion began leaves his motions able to count on from it.
TEST_F(KivSaveTest, ADamagedMotionCountCannotOverflowTheFramesSinceTheMotionBegan)
{
    Kiv* hero = DropHero(kFixedOne, 200, 180, 40);
    const int32_t now = gFrameCounter;
    // Both ends of the int32_t range, a count just below zero, and 1 << 30, which is the largest
    // count the checks below accept.
    for (int32_t frames : {int32_t(INT32_MIN), -1, 1 << 30, INT32_MAX}) {
        SCOPED_TRACE(frames);
        auto b = Write(hero);
        // The record is decoded, one field is changed and it is encoded again over the same bytes,
        // so everything else in it stays valid and only motionFrames is damaged.
        KivSaveRecord r = SaveLayout_Read<KivSaveRecord>(b.data());
        r.motionFrames = frames;
        SaveLayout_Write(r, b.data());
        ASSERT_EQ(Kiv_Restore(b.data(), b.size()), 216);
        // Subtracted in 64 bits, so a bad start frame would give a wrong number here and not
        // overflow in the test. No frame is stepped in the loop, so now stays the current frame.
        const int64_t since = int64_t(now) - hero->motionStartFrame;
        EXPECT_GE(since, 0);
        EXPECT_LE(since, int64_t(1) << 30);
    }
}

// Loading a block when there is no hero makes one, and keeps the switches and counters the block gave back.
TEST_F(KivSaveTest, RestoreWithoutAHeroKeepsTheLoadedCounters)
{
    Kiv* hero = DropHero(kFixedOne, 200, 180, 40);
    const auto b = Write(hero);
    // He is removed by the engine during the next frame, and gHero then reads kNoHero. From there
    // on the old pointer is dead, which is why the end of the test uses Kiv_Get.
    hero->flags |= ObjectFlag::Dead;
    Harness_StepFrames(1);
    ASSERT_EQ(gHero, kNoHero);

    // Set after the old hero has gone and before the restore, standing in for values a loaded
    // block has already put back. Making the new hero must not reset them.
    SwitchTable_Set(5, 1);
    gTessuksRescued = 12;
    const QuikSaveRestoreEntry entry = gQuikSaveRestoreTable[size_t(ObjectType::Kiv)];
    ASSERT_NE(entry.restore, nullptr);
    ASSERT_EQ(entry.recordSize, 216);
    EXPECT_EQ(entry.restore(b.data(), b.size()), 216);
    ASSERT_NE(gHero, kNoHero);
    EXPECT_EQ(SwitchTable_Get(5), 1);
    EXPECT_EQ(gTessuksRescued, 12);
    EXPECT_EQ(gControlledCharacter, static_cast<GameObject*>(Kiv_Get()));
}

TEST_F(KivSaveTest, RestartCopyChangesOnlyAtACheckpoint)
{
    Kiv* hero = DropHero(kFixedOne, 200, 180, 40);
    // Everything from the checkpoint's world record to byte 1115 is filled, so any write there by
    // a plain save is seen.
    std::memset(gQuikSaveBlock + kCheckpointWorldOffset, kFill, 1116 - kCheckpointWorldOffset);
    // This word lies in the ordinary world record, outside the filled range, so it gets its own
    // marker. A plain save leaves it alone; a checkpoint save puts continuePointId there, 17
    // below.
    StoreLE16(gQuikSaveBlock + kQuikSaveWorldOffset + 10, 0x5A5A);
    QuikSave_Save();
    for (size_t at = kCheckpointWorldOffset; at < 1116; ++at) {
        ASSERT_EQ(gQuikSaveBlock[at], kFill) << "a plain save keeps byte " << at;
    }
    EXPECT_EQ(LoadLE16(gQuikSaveBlock + kQuikSaveWorldOffset + 10), 0x5A5A);

    SwitchTable_Set(9, 3);
    // The flag only asks for the save. It is carried out while the next frame runs, so the block
    // is read after that step.
    hero->kivFlags2 |= KivFlag2::SaveRequested;
    hero->continuePointId = 17;
    Harness_StepFrames(1);
    EXPECT_EQ(LoadLE16(gQuikSaveBlock + kQuikSaveWorldOffset + 10), 17);
    EXPECT_EQ(LoadLE16(gQuikSaveBlock + kCheckpointHeroOffset), 69);
    EXPECT_EQ(LoadLE32(gQuikSaveBlock + kCheckpointHeroOffset + 4), uint32_t(hero->x));
    EXPECT_EQ(gQuikSaveBlock[kCheckpointSwitchesOffset + 9], 3);
    EXPECT_EQ(LoadLE32(gQuikSaveBlock + kCheckpointWorldOffset), LoadLE32(gQuikSaveBlock + kQuikSaveWorldOffset))
        << "the same world record as the save's";
}

// The record of a fixed state byte for byte as earlier builds wrote it; those bytes restored (with no hero, as a
// load makes him) write themselves again.
TEST_F(KivSaveTest, TheRecordKeepsItsBytesAndAnEarlierSaveLoads)
{
    Kiv* hero = DropHero(kFixedOne, 200, 180, 40);
    // Fixed so the stored age of the motion depends on the case alone: case 3 starts its motion at
    // frame 4987, which is 13 frames ago.
    gFrameCounter = 5000;
    const std::vector<SaveBytesCase> cases = {
        {0,
         "4500a5a56745230132547600bbdcfeff56340200030005000000010000000b00"
         "1600210000000000000003001e0100a500c0000000000100eeffffffffffffff"
         "0000000001a5a5a51111000022220000feff0000333300004444000055550000"
         "0200070066660000777700000900000205004000ffffa5a50a000000ffffffff"
         "92100000ffffffffffffffff1f000000ffffffff21000000ffffffff88880000"
         "00002c0104a5a5a599990000320033003400350036003c003d003e003f004000"
         "0000020004000600080001a50400a5a5ffffffff3500a5a5"},
        {3,
         "4500a5a597452301625476008bdcfeff863402000600080000d0000001000e00"
         "190024000100010001000600210001a5d0bf000001002100eeffffff0300ad0b"
         "0000010001a5a5a51114000022250000fbff0000333600004447000055580000"
         "05000a0066690000000000000c013405050005000c00a5a50d0000000300ad0b"
         "95100000ffffffff0300ad0b22000000ffffffff240000000300ad0b888b0000"
         "01002f0107a5a5a5999c0000350036003700380039003f004000410042004300"
         "00000500070009000b00ffa50700a5a50300ad0b35f1a4a5"},
    };
    SaveBytes_ExpectCases("hero", hero, kKivSaveRecordSize, cases, [](Kiv& k, int s, int32_t link) {
        // Moves the case number into the second byte, so the wide fields differ between cases: for
        // case 3, t is 0x300 and airDrag becomes 0x1411.
        const int32_t t = s * 0x100;
        // The low bit of the case number picks between two states here and in the lines below, so
        // cases 0 and 3 cover both branches.
        k.currentMotion = int16_t(s & 1 ? KivMotion::Walk : KivMotion::Idle);
        k.anim.SetAnimation(KivAnimSet_Offset(k.currentMotion), k.SelectAnimSet(k.currentMotion));
        k.anim.frameIndex = int16_t(s & 1 ? 1 : 0);
        k.anim.delayCount = uint16_t(3 + s);
        k.anim.layer = int8_t(30 + s);
        k.layer = int16_t(s & 1);
        k.scale = kFixedOne - 0x1000 * s;
        k.nextMotion = int16_t(s & 1 ? KivMotion::Run : KivMotion::Walk);
        k.airDrag = 0x1111 + t;
        k.deathWord = 0x2222 + t;
        k.subState = int16_t(-2 - s);
        k.motionTimer = 0x3333 + t;
        k.stepTimer = 0x4444 + t;
        k.healFrame = 0x5555 + t;
        k.mood = int16_t(2 + s);
        k.pendingVoice = int16_t(7 + s);
        k.pendingVoiceFrame = 0x6666 + t;
        k.powerExpiry = s & 1 ? 0 : 0x7777 + t;
        k.destroyerPower = int16_t(s & 1 ? 0x1234 : 0);
        k.invisibilityPower = int16_t(2 + s);
        k.throwableCount = int8_t(9 + s);
        k.kivFlags = uint16_t((s & 1 ? KivFlag::Dying | KivFlag::Frozen | KivFlag::VisitedLevel7 : 0) |
                              KivFlag::SoftLanding | KivFlag::ChantLatched | 0x0005);
        k.kivFlags2 = uint16_t(s & 1 ? KivFlag2::VisitedLevel11 : 0);
        // The other creature flags are kept as the fixture left them; only these two are forced on
        // or off, so both of their states are recorded.
        k.creatureFlags = uint16_t(s & 1 ? k.creatureFlags | CreatureFlag::Teleporting | CreatureFlag::Invisible
                                         : k.creatureFlags & ~(CreatureFlag::Teleporting | CreatureFlag::Invisible));
        k.latchedInput = Input_FromRecordedBits(uint16_t(0x0123 + s));
        k.latchedReleased = Input_FromRecordedBits(uint16_t(0x0840 + s));
        k.hitMotion = int16_t(s & 1 ? 12 : -1);
        k.motionStartFrame = gFrameCounter - 10 - s;
        k.platformId = link;
        k.fadeId = link;
        k.irisId = 4242 + s; // names no live object: kept as it stands
        k.sparkleSwarmId = -1;
        k.chantTargetId = link;
        k.heldThrowableId = 31 + s;
        k.pullRingId = -1;
        k.pickUpTargetId = 33 + s;
        k.workWheelId = link;
        k.portalId = link;
        k.invisibilityEnd = 0x8888 + t;
        k.chantReleased = int16_t(s & 1);
        k.invisibilityDuration = int16_t(300 + s);
        k.storyStonePos = uint8_t(4 + s);
        k.storyStoneType = 0x9999 + t;
        for (int i = 0; i < 5; ++i) {
            k.storyStoneWords[i] = int16_t(50 + i + s);
            k.reservedWords[i] = int16_t(60 + i + s);
        }
        k.brewReady = 0;
        k.travelLevel = int16_t(2 + s);
        k.travelPath = int16_t(4 + s);
        k.travelCamera = int16_t(6 + s);
        k.travelWellId = int16_t(8 + s);
        k.throwDirection = int8_t(s & 1 ? -1 : 1);
        k.portalJumpStep = int16_t(4 + s);
        if (k.shadow) {
            k.shadow->flags = uint16_t(s & 1 ? CreatureShadow::Flag::Enabled : CreatureShadow::Flag::FromBoxBottom);
        }
    });
    // His colour comes back as the level's tint gives it.
    SaveBytes_ExpectReloads("hero", ObjectType::Kiv, kKivSaveRecordSize, cases, Kiv_Restore, {30, 31, 32, 33, 34, 35});
}

} // namespace
