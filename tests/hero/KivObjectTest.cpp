// The hero object around his motions: the records he reacts to, the animation sets he takes and gives back, his
// pending voice, his reactions to deaths and level changes, and what his end does to the objects he held.
#include "engine/core/EventBoard.h"
#include "engine/core/SwitchTable.h"
#include "engine/resources/ResourceHeader.h"
#include "engine/sound/MusicTrigger.h"
#include "engine/sound/SoundTables.h"
#include "engine/state/QuikSave.h"
#include "engine/world/PathData.h"
#include "tests/hero/HeroFixture.h"
#include "tools/datakit/PathWriter.h"

#include <cstring>

namespace {

constexpr PathLayout kHeroPathLayout{750, 520, 8, 1024, 0, 0, 1};
constexpr PathInfo kHeroPathInfo = PathInfo_FromLayout(kHeroPathLayout);
constexpr CollisionInfo kHeroPathLines = CollisionInfo_FromLayout(kHeroPathLayout);

class KivObjectTest : public HeroWorldTest
{
protected:
    void TearDown() override
    {
        gPathData = nullptr;
        HeroWorldTest::TearDown();
    }
    // Level 1, path 1 with the records, bound as the current path; a floor at y = 200.
    void BindRecords(std::vector<PathRecordDesc> records)
    {
        PathDescription d;
        d.level = 1;
        d.path = 1;
        d.cameras = {{0, 0, 1, ""}, {1, 0, 2, ""}};
        d.records = std::move(records);
        std::string error;
        ASSERT_TRUE(PathWriter_WriteData(d, kHeroPathInfo, kHeroPathLines, &pathBytes_, &error)) << error;
        ASSERT_TRUE(path_.Bind(&kHeroPathInfo, 1, 1, 1, pathBytes_.data(), pathBytes_.size()));
        gPathData = &path_;
        Lines({{0, 200, 740, 200}});
    }
    MapRecord FirstOfType(MapRecordType type) const
    {
        for (MapRecord r = path_.FirstRecordOfCell(0, 0); r; r = path_.NextRecord(r)) {
            if (r.type() == type) {
                return r;
            }
        }
        return MapRecord();
    }
    Kiv* Standing(int32_t atScale = 0x10000, int16_t atX = 100) { return DropHero(atScale, atX, 170, 40); }

    PathData path_;
    std::vector<uint8_t> pathBytes_;
};

// A checkpoint is taken once, at the scales its word 16 allows, and writes its word 18 into the save.
TEST_F(KivObjectTest, CheckpointFiresOnceAtItsScales)
{
    struct Case
    {
        int16_t scaleWord;
        int32_t heroScale;
        bool fires;
    } cases[] = {{0, 0x10000, true}, {1, 0x10000, true}, {1, 0x8000, false}, {2, 0x8000, true}, {2, 0x10000, false}};
    for (const Case& c : cases) {
        BindRecords(
            {PathRecord_Plain(MapRecordType::Checkpoint, {140, 150, 160, 210}).S16(16, c.scaleWord).S16(18, 7)});
        StoreLE16(gQuikSaveBlock + kQuikSaveWorldOffset + 10, 0);
        Kiv* hero = Standing(c.heroScale);
        Run(hero, "hold Right 50", 50);
        const MapRecord checkpoint = FirstOfType(MapRecordType::Checkpoint);
        EXPECT_EQ(checkpoint.state(), c.fires ? 1 : 0) << c.scaleWord << " " << c.heroScale;
        EXPECT_EQ(LoadLE16(gQuikSaveBlock + kQuikSaveWorldOffset + 10), c.fires ? 7 : 0);
        if (c.fires) {
            // Back through it: nothing more is written.
            StoreLE16(gQuikSaveBlock + kQuikSaveWorldOffset + 10, 99);
            Run(hero, "hold Left 60", 60);
            EXPECT_EQ(LoadLE16(gQuikSaveBlock + kQuikSaveWorldOffset + 10), 99);
            EXPECT_EQ(hero->continuePointId, 7);
        }
        Remove(hero);
    }
}

// SwitchReset: switches 18..20 above 1 and not word 22 go to 0; once, or each step with word 28 set.
TEST_F(KivObjectTest, SwitchResetClearsItsRangeOnceOrEveryStep)
{
    for (int16_t repeat : {0, 1}) {
        BindRecords({PathRecord_Plain(MapRecordType::SwitchReset, {118, 150, 200, 210})
                         .S16(16, 1)
                         .S16(18, 20)
                         .S16(20, 22)
                         .S16(22, 5)
                         .S16(28, repeat)});
        Kiv* hero = Standing(); // a new hero clears the switches; he stands at 112, outside the record
        SwitchTable_Set(20, 1);
        SwitchTable_Set(21, 5);
        SwitchTable_Set(22, 3);
        Run(hero, "hold Right 8", 8);
        EXPECT_EQ(SwitchTable_Get(20), 1);
        EXPECT_EQ(SwitchTable_Get(21), 5);
        EXPECT_EQ(SwitchTable_Get(22), 0) << "repeat " << repeat << " x " << (hero->x >> 16) << " state "
                                          << int(FirstOfType(MapRecordType::SwitchReset).state());
        SwitchTable_Set(22, 3);
        Run(hero, "hold Right 6", 6);
        EXPECT_EQ(SwitchTable_Get(22), repeat ? 0 : 3) << "repeat " << repeat;
        Remove(hero);
    }
}

// A deadly drop: voice 15, the four alarms, and the hero dies (his update stops at the motion call).
TEST_F(KivObjectTest, DeadlyDropKillsWithVoiceAndAlarms)
{
    BindRecords({PathRecord_Plain(MapRecordType::DeadlyDrop, {130, 150, 200, 210})});
    Kiv* hero = Standing();
    Run(hero, "hold Right 30; wait 2", 32);
    EXPECT_NE(hero->kivFlags & KivFlag::Dying, 0);
    EXPECT_EQ(hero->currentMotion, KivMotion::Dying);
    EXPECT_EQ(hero->health, 0);
    EXPECT_EQ(sounds.CountNotes(24, 65), 1) << "voice 15";
    for (Event e : {Event::Noise, Event::SuspiciousNoise, Event::Scare, Event::LoudNoise}) {
        EXPECT_GE(events->Count(e, hero), 1) << int(e);
    }
}

// A motion of another set takes that set into its slot with a reference and gives it back after; a set that is
// not resident keeps the old animation.
TEST_F(KivObjectTest, AnimationSetsTakenAndGivenBack)
{
    Lines({{0, 200, 190, 200}, {0, 300, 740, 300}});
    Kiv* hero = Standing();
    ResourceHandle before = nullptr;
    bool fell = false;
    PadScript_Start(PadScript_Parse("hold Right 60"));
    for (int f = 0; f < 60 && !fell; ++f) {
        before = hero->anim.resource;
        Harness_StepFrames(1);
        fell = hero->currentMotion == KivMotion::WalkOffEdge;
    }
    ASSERT_TRUE(fell);
    EXPECT_EQ(hero->anim.resource, before) << "the missing edge set keeps the walk's animation";
    EXPECT_EQ(hero->resources.items[13], nullptr);
    Remove(hero);

    ResourceHandle edge = HeroArt_MakeSet(13);
    ASSERT_NE(edge, nullptr);
    const int16_t refs = ResourceHeap_GetHeader(edge)->refCount;
    hero = Standing();
    const int16_t withHero = ResourceHeap_GetHeader(edge)->refCount;
    bool sawEdgeArt = false;
    PadScript_Start(PadScript_Parse("hold Right 60"));
    for (int f = 0; f < 60; ++f) {
        Harness_StepFrames(1);
        if (hero->currentMotion == KivMotion::WalkOffEdge) {
            sawEdgeArt = true;
            EXPECT_EQ(hero->anim.resource, edge);
            EXPECT_EQ(hero->resources.items[13], edge);
            EXPECT_EQ(ResourceHeap_GetHeader(edge)->refCount, withHero + 1);
        }
    }
    EXPECT_TRUE(sawEdgeArt);
    EXPECT_EQ(hero->resources.items[13], nullptr);
    EXPECT_EQ(ResourceHeap_GetHeader(edge)->refCount, withHero);
    Remove(hero);
    EXPECT_EQ(ResourceHeap_GetHeader(edge)->refCount, refs);
}

// A pending voice is said from Idle as a gesture; off screen or while speaking it is dropped.
TEST_F(KivObjectTest, PendingVoiceIsSaidOrDropped)
{
    Lines({{0, 200, 740, 200}});
    struct Case
    {
        int16_t voice;
        const char* script; // the chant held puts him into Chant before the voice is looked at
        int16_t heroX;
        int16_t gesture; // -1: no gesture
        bool heard;
    } cases[] = {
        {5, "wait 2", 100, KivMotion::Speak4, true}, {14, "wait 2", 100, KivMotion::Shrug, true},
        {8, "wait 2", 100, KivMotion::Speak3, true}, {8, "wait 2", 600, -1, false},
        {8, "hold Chant 2", 100, -1, false},
    };
    for (const Case& c : cases) {
        Kiv* hero = Standing(0x10000, c.heroX);
        PadScript_Start(PadScript_Parse(c.script));
        Harness_StepFrames(1);
        sounds.calls.clear();
        hero->pendingVoice = c.voice;
        hero->pendingVoiceFrame = gFrameCounter;
        Harness_StepFrames(1);
        EXPECT_EQ(hero->pendingVoice, -1) << c.voice;
        if (c.gesture >= 0) {
            EXPECT_EQ(hero->currentMotion, c.gesture) << c.voice;
        }
        const bool heard = c.voice == 14 ? sounds.CountSequence(SoundCallKind::Sequence, SeqId::Oops) > 0
                                         : sounds.CountNotes(24, c.voice == 5 ? 62 : 67) > 0;
        EXPECT_EQ(heard, c.heard) << c.voice << " at " << c.heroX;
        Harness_StepFrames(1);
        if (c.voice == 5) {
            EXPECT_EQ(events->Count(Event::HeroExclaims, hero), 1);
        }
        Remove(hero);
    }
}

// A Tessuk's death makes him say voice 14 22-30 frames later, with a timed music request.
TEST_F(KivObjectTest, TessukDeathGivesLateRemarkAndMusic)
{
    Lines({{0, 200, 740, 200}});
    Kiv* hero = Standing();
    auto* tessuk = new FakeTessuk(U(200), U(200));
    const int32_t posted = gFrameCounter;
    EventBoard_Post(Event::TessukDied, tessuk);
    effects.Start();
    Harness_StepFrames(1);
    effects.Poll(gFrameCounter);
    EXPECT_EQ(hero->pendingVoice, 14);
    EXPECT_GE(hero->pendingVoiceFrame - posted, 22);
    EXPECT_LE(hero->pendingVoiceFrame - posted, 31);
    EXPECT_EQ(effects.Count(ObjectType::MusicTrigger), 1);
}

// His end: the objects he made go, the level's objects he held stay, and the ring is let go.
TEST_F(KivObjectTest, DestructorLeavesLevelObjectsAlive)
{
    Lines({{0, 200, 740, 200}});
    Kiv* hero = Standing();
    auto* ring = new FakePullRing(U(100), U(120));
    auto* target = new FakeLevelObject(ObjectType::LandMine, U(120), U(200));
    auto* item = new FakeLevelObject(ObjectType::Rock, U(100), U(160));
    ASSERT_EQ(ring->Pull(hero), 1);
    hero->pullRingId = ring->id;
    hero->pickUpTargetId = target->id;
    hero->heldThrowableId = item->id;
    Remove(hero);
    EXPECT_FALSE(ring->Has(ObjectFlag::Dead));
    EXPECT_FALSE(target->Has(ObjectFlag::Dead));
    EXPECT_EQ(ring->releases, 1);
    EXPECT_EQ(ring->IsFree(), 1);
    EXPECT_TRUE(Harness_IsLive(ring));
    EXPECT_TRUE(Harness_IsLive(target));
    EXPECT_FALSE(Harness_IsLive(item));
}

// Level changes: levels 0 and 16 remove him; leaving a level other than 0 takes the carried items off.
TEST_F(KivObjectTest, LevelChangesRemoveHimOrHisItems)
{
    Lines({{0, 200, 740, 200}});
    Kiv* hero = Standing();
    hero->throwableCount = 3;
    gMapManager.nextLevel = 2;
    gMapManager.nextPath = 1;
    hero->OnCameraChange();
    EXPECT_EQ(hero->throwableCount, 0);
    EXPECT_EQ(links.Count("remove 3"), 1);
    for (int16_t to : {0, 16}) {
        gMapManager.nextLevel = to;
        hero->OnCameraChange();
        EXPECT_TRUE(hero->Has(ObjectFlag::Dead)) << to;
        hero->flags &= uint16_t(~ObjectFlag::Dead);
    }
    gMapManager.nextLevel = 0;
    hero->OnCameraChange();
    Harness_StepFrames(1);
    EXPECT_EQ(gHero, kNoHero);
}

// Level 2 reached from both level 7 and level 11 gives the Tessuk power: kind-14 rings every 32 frames.
TEST_F(KivObjectTest, TessukPowerRings)
{
    Lines({{0, 200, 740, 200}});
    gMapManager.level = 2;
    Kiv* hero = Standing();
    hero->level = 2;
    hero->kivFlags |= KivFlag::VisitedLevel7;
    hero->kivFlags2 |= KivFlag2::VisitedLevel11;
    Harness_StepFrames(70);
    EXPECT_NE(hero->kivFlags & KivFlag::TessukPower, 0);
    EXPECT_EQ(hero->kivFlags & KivFlag::VisitedLevel7, 0);
    EXPECT_GE(links.Count("ring 14"), 2);
    EXPECT_LE(links.Count("ring 14"), 3);
    EXPECT_EQ(links.Count("ring 0"), 0);
}

// A pending hit knocks him back and then takes the hit's motion; health comes back 180 frames after a hit.
TEST_F(KivObjectTest, PendingHitAndHealing)
{
    Lines({{0, 200, 740, 200}});
    Kiv* hero = Standing();
    hero->creatureFlags |= CreatureFlag::ClassBit1;
    hero->hitMotion = KivMotion::KnockedDown;
    hero->health = 0x8000;
    hero->healFrame = gFrameCounter + 180;
    Harness_StepFrames(1);
    EXPECT_EQ(hero->currentMotion, KivMotion::KnockedDown);
    EXPECT_EQ(hero->creatureFlags & CreatureFlag::ClassBit1, 0);
    EXPECT_EQ(hero->pendingVoice, 5);
    EXPECT_EQ(hero->health, 0x8000);
    Harness_StepFrames(180);
    EXPECT_EQ(hero->health, 0x10000);
}

// Free move: the pad's direction in 4-unit steps, three and two times that with run held.
TEST_F(KivObjectTest, FreeMoveFollowsThePad)
{
    Lines({{0, 200, 740, 200}});
    struct Case
    {
        const char* script;
        int32_t dx, dy;
    } cases[] = {{"hold Right 3", 4, 0}, {"hold Up+Left 3", -4, -4}, {"hold Down+Right+Run 3", 12, 8}};
    gMapManager.pathInfo = &kHeroPathInfo; // the path's extent bounds him
    for (const Case& c : cases) {
        Kiv* hero = Standing(0x10000, 300);
        gKivFreeMove = 1;
        const HeroTrace trace = Run(hero, c.script, 3);
        gKivFreeMove = 0;
        EXPECT_EQ(trace.rows[2].x - trace.rows[1].x, U(c.dx)) << c.script;
        EXPECT_EQ(trace.rows[2].y - trace.rows[1].y, U(c.dy)) << c.script;
        EXPECT_EQ(trace.rows[2].motion, KivMotion::FreeFall);
        Remove(hero);
    }
    gMapManager.pathInfo = nullptr;
}

// On a lift he takes its vy each frame; a lift that goes away leaves him falling, with the loss noted.
TEST_F(KivObjectTest, RidingALift)
{
    Lines({{0, 200, 740, 200}});
    ResourceHandle art = Kit_MakeAnim(9100, {{{0, 0}, {-32, -8}, {32, 8}}});
    ASSERT_NE(art, nullptr);
    auto* lift = new FakeLift(art, 80, 200, 150);
    Kiv* hero = Standing(0x10000, 112);
    hero->platformId = lift->id;
    lift->AddRider(hero);
    lift->SetVelocity(0, -U(4), 0);
    hero->RideLift();
    EXPECT_EQ(hero->vy, -U(4));
    lift->flags |= ObjectFlag::Dead;
    hero->RideLift();
    EXPECT_NE(hero->kivFlags & KivFlag::LiftLost, 0);
    EXPECT_EQ(hero->platformId, -1);
    EXPECT_EQ(hero->currentMotion, KivMotion::WalkOffEdge);
}

// Down held on the middle of a lift starts the lift ride.
TEST_F(KivObjectTest, DownOnALiftsMiddleStartsTheRide)
{
    Lines({{0, 200, 740, 200}});
    ResourceHandle art = Kit_MakeAnim(9100, {{{0, 0}, {-32, -8}, {32, 8}}});
    auto* lift = new FakeLift(art, 87, 200, 137);
    Kiv* hero = Standing(0x10000, 112);
    hero->platformId = lift->id;
    hero->floorLine = lift->line;
    lift->AddRider(hero);
    const HeroTrace trace = Run(hero, "hold Down 3", 3);
    EXPECT_EQ(trace.rows[1].motion, KivMotion::LiftStart);
}

// Each footstep of the walk raises a dust puff at a third of his size, in front of the scenery.
TEST_F(KivObjectTest, FootstepsRaiseDust)
{
    ByteWriter w;
    w.Zeros(28).U32(16);
    for (int c = 0; c < 16; ++c) {
        w.U16(0);
    }
    w.Zeros(4488 - w.Bytes().size());
    w.U16(1).U16(4).U16(0).U16(0);
    const size_t table = w.Bytes().size();
    w.Zeros(16);
    const uint32_t frameAt = uint32_t(w.Bytes().size());
    w.U32(frameAt + 20).S16(3).S16(0).S16(0).S16(0).S16(-8).S16(-8).S16(8).S16(8);
    w.U32(28).U8(16).U8(16).U8(4).U8(0).Zeros(8 * 16);
    for (int f = 0; f < 4; ++f) {
        std::memcpy(&w.Bytes()[table + size_t(f) * 4], &frameAt, 4);
    }
    ResourceHandle dust = ResourceHeap_Alloc(ResourceType_Make("Anim"), 303, uint32_t(w.Bytes().size()));
    ASSERT_NE(dust, nullptr);
    std::memcpy(ResourceHeap_Data(dust), w.Bytes().data(), w.Bytes().size());

    Lines({{0, 200, 740, 200}});
    Kiv* hero = Standing();
    Run(hero, "hold Right 40", 40);
    ASSERT_GE(effects.Count(ObjectType::EffectAnimation), 2);
    for (const RecordedEffect& e : effects.effects) {
        if (e.type == uint16_t(ObjectType::EffectAnimation)) {
            EXPECT_EQ(e.scale, Math_FixedMul(0x4CCC, 0x10000));
            EXPECT_EQ(e.layer, 36);
            EXPECT_EQ(e.y, U(200 + 20));
        }
    }
}

// A voice of another creature is heard by where it is: in view at full volume, from the right neighbour louder
// on the right, beyond it not at all.
TEST_F(KivObjectTest, VoicesOfOthersArePannedByCamera)
{
    Lines({{0, 200, 740, 200}});
    Standing();
    CameraRecord right;
    right.gridX = 1;
    gMapManager.cameras[int(CameraSide::Right)] = &right;
    struct Case
    {
        int16_t atX;
        int16_t left, right; // 0 0: not heard
    } cases[] = {{200, 127, 127}, {500, 28, 84}, {900, 0, 0}};
    for (const Case& c : cases) {
        auto* other = new FakeTessuk(U(c.atX), U(200));
        sounds.calls.clear();
        Kiv_PlayVoice(5, 0, 0, other);
        if (c.left == 0) {
            EXPECT_TRUE(sounds.calls.empty()) << c.atX;
        } else {
            ASSERT_EQ(sounds.calls.size(), 1u) << c.atX;
            EXPECT_EQ(sounds.calls[0].call.left, c.left) << c.atX;
            EXPECT_EQ(sounds.calls[0].call.right, c.right) << c.atX;
        }
        other->flags |= ObjectFlag::Dead;
    }
    gMapManager.cameras[int(CameraSide::Right)] = nullptr;
}

} // namespace
