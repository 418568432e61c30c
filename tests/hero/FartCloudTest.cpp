// The brew's gas cloud: where it is made, the waiting countdown, steering, detonation by the chant, the electric
// wall, the hand-back of control on every way out, and its quick-save record.
#include "engine/core/ControlledCharacter.h"
#include "hero/FartCloud.h"
#include "hero/KivLinks.h"
#include "tests/hero/HeroFixture.h"
#include "tests/harness/SaveBytes.h"

#include <array>
#include <cstring>
#include <vector>

namespace {

// Puts a hero on a flat floor, spawns the gas cloud behind him and steps the world frame by frame
// to see when the cloud explodes, how it steers, who has the pad afterwards and what its save
// record holds. The fixture builds small art for the cloud and sets RecordExplosion as the
// explosion link, which notes the frame counter through this pointer in place of a real blast.
// Control is read from gControlledCharacter, which some tests also set by hand so that one step
// cannot hide what the next one does.
std::vector<int32_t>* gExplosionFrames = nullptr;

// A free function cannot reach the fixture, so it writes through the global pointer and skips the
// note when no fixture is set. It makes no object and returns null, so the tests count calls and
// not explosion objects.
GameObject* RecordExplosion(Fixed16, Fixed16, int32_t, int16_t)
{
    if (gExplosionFrames) {
        gExplosionFrames->push_back(gFrameCounter);
    }
    return nullptr;
}

// The cloud's 'Anim' 6017 with one frame at its frame set 3532 (the kit's layout, padded to that offset).
ResourceHandle MakeCloudArt()
{
    ByteWriter w;
    w.Zeros(28);
    w.U32(16);
    for (int c = 0; c < 16; ++c) {
        // The factor has bits 0, 5 and 10 set, so colour c has the value c in each of its three
        // 5-bit fields: a ramp from 0 to 15.
        w.U16(uint32_t(c * 0x0421));
    }
    w.Zeros(3532 - w.Bytes().size());
    // Kept as an index, since the buffer still grows before the offset is filled in. The four
    // 16-bit values take 8 bytes, so the entry lies at 3532 + 8 = 3540.
    const size_t frameTable = w.Bytes().size() + 8;
    w.U16(1).U16(1).U16(0).U16(2);
    w.Zeros(4);
    w.AlignTo(4);
    const uint32_t frameAt = uint32_t(w.Bytes().size());
    // The frame's place is known only now, so it replaces the four zero bytes written above: 3540
    // + 4 = 3544, already aligned.
    std::memcpy(&w.Bytes()[frameTable], &frameAt, 4);
    // Points past this 8-byte head and the six 16-bit values after it: 3544 + 8 + 12 = 3564, where
    // the 28 is written.
    w.U32(frameAt + 8 + 12).S16(3).S16(0);
    w.S16(0).S16(0).S16(-10).S16(-20).S16(10).S16(0);
    w.U32(28).U8(16).U8(20).U8(4).U8(0);
    w.Zeros(size_t(8 * 20));
    ResourceHandle h = ResourceHeap_Alloc(ResourceType_Make("Anim"), 6017, uint32_t(w.Bytes().size()));
    if (h) {
        std::memcpy(ResourceHeap_Data(h), w.Bytes().data(), w.Bytes().size());
    }
    return h;
}

class FartCloudTest : public HeroWorldTest
{
protected:
    void SetUp() override
    {
        // The base goes first, since it sets up the world in which the art is then made.
        HeroWorldTest::SetUp();
        ASSERT_NE(MakeCloudArt(), nullptr);
        gExplosionFrames = &explosions;
        gKivLinks.explosion = &RecordExplosion;
    }
    void TearDown() override
    {
        // Both pointers are cleared before the fixture goes, or a later explosion would write into
        // a vector that no longer exists.
        gKivLinks.explosion = nullptr;
        gExplosionFrames = nullptr;
        HeroWorldTest::TearDown();
    }
    std::vector<int32_t> explosions;
};

TEST_F(FartCloudTest, AWaitingCloudCountsDownAndExplodes)
{
    Lines({{0, 200, 740, 200}});
    Kiv* hero = DropHero(kFixedOne, 200, 180, 60);
    ASSERT_EQ(hero->currentMotion, KivMotion::Idle);
    FartCloud* cloud = FartCloud_Spawn();
    ASSERT_NE(cloud, nullptr);
    ASSERT_FALSE(cloud->Has(ObjectFlag::Dead)) << cloud->flags;
    EXPECT_EQ(cloud->x, hero->x - U(12)) << "behind him as he faces right";
    EXPECT_EQ(cloud->y, hero->y + U(22));
    EXPECT_TRUE(cloud->creatureFlags & CreatureFlag::Possessable);
    effects.Start();
    // The explosion is timed from here: 220 frames are expected, and the loop's 240 leave a margin
    // of 20 in which a second one would be counted.
    const int32_t made = gFrameCounter;
    for (int f = 0; f < 240 && Harness_IsLive(cloud); ++f) {
        Harness_StepFrames(1);
        // Polled after each frame, so that a numeral is counted even if it is gone before the loop
        // ends.
        effects.Poll(gFrameCounter);
    }
    EXPECT_FALSE(Harness_IsLive(cloud));
    ASSERT_EQ(explosions.size(), 1u);
    EXPECT_EQ(explosions[0] - made, 220);
    EXPECT_EQ(effects.Count(ObjectType::FloatingNumeral), 4) << "4, 3, 2, 1";
    EXPECT_EQ(gControlledCharacter, hero);
}

TEST_F(FartCloudTest, NextToAWallItStartsAtTheHero)
{
    Lines({{0, 200, 740, 200}, {201, 150, 201, 250, uint8_t(LineType::WallA)}});
    // Facing right on the wall's right, the wall just behind him.
    Kiv* hero = DropHero(kFixedOne, 212, 180, 60);
    // The usual 12 units behind a hero dropped at 212 would be 200, on the far side of the wall at
    // 201.
    FartCloud* cloud = FartCloud_Spawn();
    ASSERT_NE(cloud, nullptr);
    EXPECT_EQ(cloud->x, hero->x);
}

TEST_F(FartCloudTest, SteeredSetOffByTheChantAndControlComesBack)
{
    Lines({{0, 200, 740, 200}});
    Kiv* hero = DropHero(kFixedOne, 200, 180, 60);
    FartCloud* cloud = FartCloud_Spawn();
    ASSERT_NE(cloud, nullptr);
    auto* requests = new MapRequestRecorder;
    // The chant that takes it over is held on while it stands, then Right for 30 frames, nothing for 25, and the
    // chant held again.
    PadScript_Start(PadScript_Parse("hold Chant 6; hold Right 30; wait 25; hold Chant 40; wait 60"));
    Harness_StepFrames(1);
    // The camera is 3 at the takeover and 4 afterwards, so the request at the end shows whether
    // the cloud kept the earlier one.
    gMapManager.camera = 3;
    cloud->OnPossessed();
    gMapManager.camera = 4; // the view followed it into the next camera
    EXPECT_EQ(gControlledCharacter, cloud);
    EXPECT_EQ(cloud->countdown, 900);
    struct Row
    {
        int32_t vx;
        FartCloudMode mode;
    };
    std::vector<Row> rows;
    int handBack = -1;
    // One script frame was used up before the takeover, so row i belongs to script frame i + 1,
    // counted from 0: Right is held in rows 5 to 34 and the second chant begins in row 60.
    for (int f = 0; f < 162 && Harness_IsLive(cloud); ++f) {
        Harness_StepFrames(1);
        if (Harness_IsLive(cloud)) {
            rows.push_back({cloud->vx, cloud->mode});
        } else {
            handBack = f;
        }
    }
    // The rows up to 59 are read by index below, so a cloud that went early has to stop the test
    // here.
    ASSERT_GE(rows.size(), 100u);
    EXPECT_EQ(rows[4].mode, FartCloudMode::Steered) << "the takeover's chant sets nothing off";
    EXPECT_EQ(rows[6].vx, 0x3333);
    // The speed follows the pad one row late: row 6 has one step and row 26 has 21. Right stays
    // held until row 34, yet row 35 still shows 21, so that is the top speed.
    EXPECT_EQ(rows[26].vx, 21 * 0x3333) << "21 steps";
    EXPECT_EQ(rows[35].vx, 21 * 0x3333);
    EXPECT_EQ(rows[36].vx, 20 * 0x3333) << "let go, it slows by 0.2 a frame";
    // Twenty steps lost from row 36 on reach zero exactly in row 56.
    EXPECT_EQ(rows[56].vx, 0);
    EXPECT_EQ(rows[59].mode, FartCloudMode::Steered);
    int armed = -1;
    for (size_t i = 0; i < rows.size() && armed < 0; ++i) {
        if (rows[i].mode == FartCloudMode::Detonating) {
            armed = int(i);
        }
    }
    EXPECT_EQ(armed, 61) << "armed by the chant held again while it stands";
    ASSERT_EQ(explosions.size(), 1u);
    ASSERT_GE(handBack, 0);
    EXPECT_EQ(gControlledCharacter, hero);
    ASSERT_FALSE(requests->requests.empty());
    const RecordedMapRequest& back = requests->requests.back();
    EXPECT_EQ(back.camera, 3) << "the view goes back to where the takeover was";
    EXPECT_EQ(handBack - armed, 51) << "the explosion 15 frames after arming, control 35 after that";
    EXPECT_EQ(back.frame - explosions[0], 35);
}

TEST_F(FartCloudTest, AnElectricWallSetsItOffAtTheNextUpdate)
{
    Lines({{0, 200, 740, 200}});
    DropHero(kFixedOne, 200, 180, 60);
    auto* wall = new FakeLevelObject(ObjectType::ElectricWall, 0, 0);
    for (bool steered : {false, true}) {
        FartCloud* cloud = FartCloud_Spawn();
        ASSERT_NE(cloud, nullptr);
        if (steered) {
            cloud->OnPossessed();
        }
        EXPECT_EQ(cloud->TakeDamage(wall), 1);
        // Cleared after the hit, so that only an explosion made during the following updates is
        // counted.
        explosions.clear();
        Harness_StepFrames(2);
        EXPECT_EQ(explosions.size(), 1u) << steered;
        EXPECT_EQ(Harness_IsLive(cloud), steered) << "a waiting cloud goes with its explosion";
        if (steered) {
            // A steered cloud outlives its explosion while it waits to hand control back, so it is
            // removed by hand to leave nothing for later.
            cloud->flags |= ObjectFlag::Dead;
            Harness_StepFrames(1);
        }
    }
}

TEST_F(FartCloudTest, ARemovedSteeredCloudGivesThePadBack)
{
    Lines({{0, 200, 740, 200}});
    Kiv* hero = DropHero(kFixedOne, 200, 180, 60);
    FartCloud* cloud = FartCloud_Spawn();
    ASSERT_NE(cloud, nullptr);
    cloud->OnPossessed();
    // The reset takes the cloud away without a detonation, so control has to come back by another
    // way than the timed return.
    EventBoard_Post(Event::Reset, hero);
    Harness_StepFrames(2);
    EXPECT_FALSE(Harness_IsLive(cloud));
    EXPECT_EQ(gControlledCharacter, hero);
}

TEST_F(FartCloudTest, RecordRoundTrip)
{
    Lines({{0, 200, 740, 200}});
    DropHero(kFixedOne, 200, 180, 60);
    FartCloud* cloud = FartCloud_Spawn();
    ASSERT_NE(cloud, nullptr);
    cloud->OnPossessed();
    // The odd 7 lies in the fraction, so a record that kept whole units only would fail the
    // comparison.
    cloud->x = U(150) + 7;
    cloud->y = U(120);
    cloud->vx = -0x3333;
    cloud->countdown = 432;
    cloud->mode = FartCloudMode::Detonating;
    cloud->detonateFrame = 0x01020304;
    cloud->returnFrame = 0x05060708;
    cloud->savedCamera = 9;
    std::array<uint8_t, 60> record;
    // A filler that is not zero tells a byte that was skipped from one written as 0.
    record.fill(0xA5);
    ASSERT_EQ(cloud->WriteSaveRecord(record.data()), 60);
    EXPECT_EQ(record[0] | (record[1] << 8), 45);
    EXPECT_EQ(record[44] | (record[45] << 8), 1) << "controlled, not exploded";
    EXPECT_EQ(record[50], 0xA5) << "bytes 50-51 are not written";
    cloud->flags |= ObjectFlag::Dead;
    Harness_StepFrames(1);
    // Control is put back by hand, so that the restored cloud can have it only through
    // FartCloud_Restore.
    gControlledCharacter = Hero_Object();

    ASSERT_EQ(FartCloud_Restore(record.data(), record.size()), 60);
    const std::vector<GameObject*> clouds = Harness_ObjectsOfType(ObjectType::FartCloud);
    ASSERT_EQ(clouds.size(), 1u);
    auto* back = static_cast<FartCloud*>(clouds[0]);
    EXPECT_EQ(back->x, U(150) + 7);
    EXPECT_EQ(back->vx, -0x3333);
    EXPECT_EQ(back->countdown, 432);
    EXPECT_EQ(back->mode, FartCloudMode::Detonating);
    EXPECT_EQ(back->detonateFrame, 0x01020304u);
    EXPECT_EQ(back->returnFrame, 0x05060708u);
    EXPECT_EQ(back->savedCamera, 9);
    EXPECT_EQ(gControlledCharacter, back);
    EXPECT_EQ(FartCloud_Restore(record.data(), 59), 0) << "a short record makes nothing";
}

// The record of a fixed state byte for byte as earlier builds wrote it; those bytes restored write themselves again.
TEST_F(FartCloudTest, TheRecordKeepsItsBytesAndAnEarlierSaveLoads)
{
    Lines({{0, 200, 740, 200}});
    DropHero(kFixedOne, 200, 180, 60);
    FartCloud* cloud = FartCloud_Spawn();
    ASSERT_NE(cloud, nullptr);
    const std::vector<SaveBytesCase> cases = {
        {0,
         "2d000b0016002100030005006745230132547600cdccffff5634020000000100"
         "0000040001000600070008000000b0010000a5a50403020108070605"},
        {3,
         "2d000e0019002400060008009745230162547600caccffff8634020000800000"
         "00000700000109000a000b000300b3010200a5a5070302010b070605"},
    };
    SaveBytes_ExpectCases("fart cloud", cloud, kFartCloudRecordSize, cases, [](FartCloud& c, int s, int32_t) {
        // Odd seeds switch the two-way fields and the rest move with the seed: 3 gives half scale,
        // a detonating cloud in control and a countdown of 432 + 3 = 435.
        c.scale = s & 1 ? 0x8000 : kFixedOne;
        c.vx = -0x3333 - s;
        c.anim.frameIndex = 0;
        c.savedLevel = int16_t(6 + s);
        c.savedPath = int16_t(7 + s);
        c.savedCamera = int16_t(8 + s);
        c.exploded = int16_t(s & 1);
        c.countdown = int16_t(432 + s);
        c.mode = s & 1 ? FartCloudMode::Detonating : FartCloudMode::Waiting;
        c.detonateFrame = 0x01020304u + uint32_t(s);
        c.returnFrame = 0x05060708u + uint32_t(s);
        gControlledCharacter = s & 1 ? static_cast<GameObject*>(&c) : Hero_Object();
    });
    // The frame comes back as the one the next update shows, one before the saved one.
    SaveBytes_ExpectReloads("fart cloud", ObjectType::FartCloud, kFartCloudRecordSize, cases, FartCloud_Restore,
                            {32, 33});
    // The odd case pointed this at a cloud of this test, and it must not outlast that cloud.
    gControlledCharacter = nullptr;
}

} // namespace
