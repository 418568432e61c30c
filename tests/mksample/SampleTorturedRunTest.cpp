// The program on the sample world, headless, in the mines' gallery: the tortured worker kneels behind his
// electric wall between the gap and the meat sack, where the route walks past him, crying and shocked now and
// then with a bluish flash and the wall's crackle.
#include "effects/ScreenFlash.h"
#include "engine/core/Engine.h"
#include "engine/core/SwitchTable.h"
#include "engine/sound/SoundTables.h"
#include "engine/world/MapManager.h"
#include "hero/Kiv.h"
#include "mechanisms/TorturedTessuk.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/HeroRecorders.h"
#include "tests/harness/SampleProgramTest.h"
#include "tools/mksample/SampleGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using namespace sample;

class SampleTorturedRunTest : public SampleProgramTest
{
protected:
    SampleTorturedRunTest() : SampleProgramTest("tortured") {}
};

TEST_F(SampleTorturedRunTest, OnTheWayFromTheGapToTheSackTheHeldWorkerIsShocked)
{
    Kiv* hero = EnterPath(1, kMinesFirstCamera, 90);
    ASSERT_NE(hero, nullptr);
    // The route pulls the tunnel's lever long before; that must not free him.
    SwitchTable_Set(kMinesDoorSwitch, 1);
    // Where the jump over the gallery's gap lands him, facing the way on.
    PutOnGallery(hero, kMinesGapLeft - 10, 10);
    auto* t = FirstLiving<TorturedTessuk>(ObjectType::TorturedTessuk);
    ASSERT_NE(t, nullptr) << "in camera 10";
    const int x = t->x >> 16;
    EXPECT_GT(x, MinesCellLeft(10) + 100) << "right of the meat sack";
    EXPECT_LT(x + 25, kMinesGapLeft) << "his wall short of the gap";
    EXPECT_EQ(t->y >> 16, kMinesGalleryY) << "on the gallery's floor";

    SoundRecorder sounds;
    const SoundEffectDef& zap = kSoundEffectTable[39];
    // The wall's box on the camera's grid of world units.
    const int left = x - 25 - MinesCellLeft(10), top = kMinesGalleryY - 75 - MinesCellTop(10);
    const auto blueOfWall = [&] { return ShownMean(left, top, left + 50, top + 70, kViewWidth)[2]; };
    int shocks = 0, flashes = 0, drawn = 0, frames = 0;
    std::vector<int32_t> shockFrames;
    double darkBlue = 1e9, litBlue = 0;
    for (; frames < 900 && shocks < 2; ++frames) {
        const bool wasLit = (t->wall.flags & AnimFlag::Visible) != 0;
        RunFrames(1);
        ASSERT_EQ(FirstLiving<TorturedTessuk>(ObjectType::TorturedTessuk), t);
        ASSERT_EQ(t->state, TorturedTessukState::Held);
        drawn += t->Has(ObjectFlag::DrawnThisFrame);
        const bool lit = (t->wall.flags & AnimFlag::Visible) != 0;
        shocks += lit && !wasLit;
        if (lit && !wasLit) {
            shockFrames.push_back(gFrameCounter);
        }
        flashes += !Harness_ObjectsOfType(ObjectType::ScreenFlash).empty();
        // Seen a frame after it is drawn: the wall's bolts, once the shock's own flash has passed.
        if (lit && wasLit) {
            litBlue = std::max(litBlue, blueOfWall());
        } else if (!lit && !wasLit) {
            darkBlue = std::min(darkBlue, blueOfWall());
        }
    }
    EXPECT_EQ(shocks, 2) << "shocks come now and then (" << frames << " frames)";
    EXPECT_GE(flashes, shocks) << "each with a flash";
    EXPECT_EQ(drawn, frames);
    EXPECT_GT(litBlue, darkBlue + 10) << "the wall crackles blue and white while it is lit";
    // Other notes of the mines share the crackle's program and note, so each shock is matched by its frame.
    for (int32_t at : shockFrames) {
        bool crackled = false;
        for (const RecordedSound& s : sounds.calls) {
            crackled = crackled || (s.call.kind == SoundCallKind::KeyOn && s.call.program == zap.program &&
                                    s.call.note == zap.note && at - s.frame >= 0 && at - s.frame <= 1);
        }
        EXPECT_TRUE(crackled) << "the crackle with the shock of frame " << at;
    }
}

} // namespace
