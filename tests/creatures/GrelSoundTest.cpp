// What a guard sounds like as the sound library is keyed: the gun of its shot, and its voice and steps panned by
// where it stands against the camera.
#include "tests/creatures/GrelWorld.h"
#include "tests/harness/HeroRecorders.h"

namespace {

class GrelSoundTest : public GrelWorld
{
protected:
    static GrelRecord Guard(int16_t facing, int16_t scale = 0)
    {
        GrelRecord f;
        f.startKind = 0;
        f.facing = facing;
        f.scale = scale;
        f.burstShots = 3;
        f.pauseLeftMin = f.pauseRightMin = 30;
        f.pauseLeftMax = f.pauseRightMax = 40;
        f.listenTime = 40;
        return f;
    }
    static std::vector<SoundCallRecord> KeyOns(const SoundRecorder& rec, int16_t program, int16_t note)
    {
        std::vector<SoundCallRecord> out;
        for (const RecordedSound& s : rec.calls) {
            if (s.call.kind == SoundCallKind::KeyOn && s.call.program == program && s.call.note == note) {
                out.push_back(s.call);
            }
        }
        return out;
    }
};

// A full-scale guard that sees the hero fires its burst: each shot keys the gun (program 39, note 60) at its full
// volume on both sides, never the guard's snore note (program 1, note 61).
TEST_F(GrelSoundTest, EveryShotSoundsTheGun)
{
    Bind(Guard(0), 250);
    Kiv* hero = Hero(150);
    Grel* g = MakeGuard();
    SoundRecorder rec;
    RunBoth(g, hero, "", 120);
    ASSERT_GE(GrelWorld_Shots().size(), 3u);
    const std::vector<SoundCallRecord> guns = KeyOns(rec, 39, 60);
    EXPECT_EQ(guns.size(), GrelWorld_Shots().size());
    for (const SoundCallRecord& c : guns) {
        EXPECT_EQ(c.left, 127);
        EXPECT_EQ(c.right, 127);
    }
    EXPECT_EQ(rec.CountNotes(1, 61), 0) << "no snore among the shots";
}

// The voice and the footsteps of a guard in the camera to the right are louder on the right, the far side fading
// out and the near one to a third over the camera's width; in the camera both sides are equal.
TEST_F(GrelSoundTest, VoiceAndStepsArePannedByWhereTheGuardStands)
{
    struct Case
    {
        int16_t x;
                bool rightLouder;
    };
    CameraRecord rightCamera;
    rightCamera.gridX = 1;
    gMapManager.cameras[int(CameraSide::Right)] = &rightCamera;
    for (const Case c : {Case{150, false}, Case{420, true}, Case{700, true}}) {
        SCOPED_TRACE(c.x);
        Bind(Guard(1), 150);
        Grel* g = MakeGuard();
        g->x = U(c.x);
        int16_t left = 0, right = 0;
        ASSERT_EQ(Grel_StereoVolume(g, 0, 127, &left, &right), 1);
        SoundRecorder rec;
        Grel_PlaySpeech(8, 0, g->voicePitch, g); // halt
        Grel_PlaySound(2, g);                    // a step
        const std::vector<SoundCallRecord> halt = KeyOns(rec, 25, 57);
        const std::vector<SoundCallRecord> step = KeyOns(rec, 1, 59);
        ASSERT_EQ(halt.size(), 1u);
        ASSERT_EQ(step.size(), 1u);
        EXPECT_EQ(halt[0].left, std::max<int16_t>(left, 10));
        EXPECT_EQ(halt[0].right, std::max<int16_t>(right, 10));
        if (c.rightLouder) {
            EXPECT_LT(halt[0].left, halt[0].right);
            EXPECT_LT(step[0].left, step[0].right);
            EXPECT_NEAR(halt[0].right, 127 - (127 - 127 / 3) * (c.x - 368) / 368, 1);
            EXPECT_NEAR(halt[0].left, std::max(10, 127 - 127 * (c.x - 368) / 368), 1);
        } else {
            EXPECT_EQ(halt[0].left, 127);
            EXPECT_EQ(halt[0].right, 127);
            EXPECT_EQ(step[0].left, step[0].right);
        }
        g->flags |= ObjectFlag::Dead;
        Harness_StepFrames(1);
    }
    gMapManager.cameras[int(CameraSide::Right)] = nullptr;
}

} // namespace
