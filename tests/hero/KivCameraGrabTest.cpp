// The hero grabbing a ledge at the top of his camera from a jump straight up: the camera above is entered, the
// frame of the request is not shown, and he hangs from the ledge in the new camera.
#include "PSXEmu/LIBGPU.h"
#include "engine/render/Vram.h"
#include "engine/world/records/HoistRecord.h"
#include "hero/Kiv.h"
#include "tests/engine/MapFixture.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/HeroScenario.h"

#include <algorithm>

namespace {

class KivCameraGrabTest : public MapFixture
{
protected:
    // Path 2 of level 1: the hero's floor at 300 in camera 4 (cell 0, 1), a ledge floor at 215 in camera 1 above
    // it; the Hoist at camera 4's top edge, and the one above it that he hangs from.
    void Describe(std::vector<PathDescription>* mi, std::vector<PathDescription>* ne) override
    {
        MapFixture::Describe(mi, ne);
        PathDescription& p = (*mi)[1];
        p.lines = {{0, 300, 375, 300}, {150, 215, 375, 215}};
        p.records.clear();
        p.records.push_back(
            PathRecord_Of(MapRecordType::Hoist, MapRect{177, 262, 197, 290}, HoistRecord{kHoistAtCameraTop, 1, 0}));
        p.records.push_back(PathRecord_Of(MapRecordType::Hoist, MapRect{177, 215, 197, 258}, HoistRecord{0, 1, 0}));
    }
    Kiv* Enter()
    {
        BuildLevels();
        gMapManager.Init(1, 2, 4, 0, 0, 0);
        EXPECT_EQ(gMapManager.camera, 4);
        Vram_Reset();
        Palette_InitArea(0, 240, 640, 32);
        for (int16_t set = 0; set < kKivAnimSetCount; ++set) {
            EXPECT_NE(HeroArt_MakeSet(set), nullptr);
        }
        // The hero's effects art is not part of these levels.
        gResourceLoader = nullptr;
        auto* hero = new Kiv(kKivStartFrameSet, 85, 57, 55);
        gResourceLoader = loader;
        gHero = hero;
        hero->x = 187 * 65536;
        hero->y = 280 * 65536;
        for (int i = 0; i < 40 && hero->currentMotion != KivMotion::Idle; ++i) {
            Harness_StepFrames(1);
        }
        EXPECT_EQ(hero->currentMotion, KivMotion::Idle);
        EXPECT_EQ(hero->y, 300 * 65536);
        return hero;
    }
    HeroTrace Jump(Kiv* hero, const char* script, int frames)
    {
        hero->StartJumpUp();
        hero->anim.SetAnimation(KivAnimSet_Offset(hero->currentMotion), hero->SelectAnimSet(hero->currentMotion));
        hero->anim.Step();
        PadScript_Start(PadScript_Parse(script));
        HeroTrace trace;
        for (int f = 0; f < frames; ++f) {
            // Nothing here lifts the mark between frames: the test does, and reads it after each frame.
            PSXEMU_SuppressPresent = 0;
            Harness_StepFrames(1);
            trace.Record(hero, gFrameCounter);
            cameras.push_back(gMapManager.camera);
            hidden.push_back(PSXEMU_SuppressPresent != 0);
        }
        gPadInput.StopDemo();
        return trace;
    }

    static int16_t After(const HeroTrace& trace, int16_t motion)
    {
        const std::vector<int16_t> chain = trace.Motions();
        const auto at = std::find(chain.begin(), chain.end(), motion);
        return at == chain.end() || at + 1 == chain.end() ? int16_t(-1) : *(at + 1);
    }

    std::vector<int16_t> cameras;
    std::vector<bool> hidden;
};

TEST_F(KivCameraGrabTest, GrabAtTheCameraTopEntersTheCameraAboveAndHangs)
{
    Kiv* hero = Enter();
    const HeroTrace trace = Jump(hero, "wait 20; hold Up 30", 50);
    const int grab = trace.First(KivMotion::GrabLedge);
    ASSERT_GT(grab, 0);
    EXPECT_EQ(trace.rows[size_t(grab - 1)].motion, KivMotion::JumpUpRise);
    EXPECT_EQ(trace.rows[size_t(grab - 1)].frameIndex, 0);
    // The change is carried out at the end of the frame of the grab, and that frame is not shown.
    EXPECT_EQ(cameras[size_t(grab - 1)], 4);
    EXPECT_EQ(cameras[size_t(grab)], 1);
    for (size_t i = 0; i < hidden.size(); ++i) {
        EXPECT_EQ(hidden[i], int(i) == grab) << "frame " << i;
    }
    EXPECT_EQ(After(trace, KivMotion::GrabLedge), KivMotion::HangOnLedge);
    const int hang = trace.First(KivMotion::HangOnLedge);
    ASSERT_GT(hang, grab);
    EXPECT_EQ(trace.rows[size_t(hang)].y, 215 * 65536);
    EXPECT_EQ(trace.rows[size_t(hang)].x, 187 * 65536);
    EXPECT_EQ(hero->level, 1);
    // Up climbs onto the ledge in the new camera.
    const int stood = trace.First(KivMotion::Idle, trace.First(KivMotion::ClimbUp));
    ASSERT_GT(stood, hang);
    EXPECT_EQ(trace.rows[size_t(stood)].y, 215 * 65536);
    EXPECT_EQ(gMapManager.camera, 1);
}

} // namespace
