// The pause menu over the sample mines as a player meets it: a quick save is answered with a sound, the menu's
// pages are not drawn over by the world's panels, and the status page's face has its own colours.
#include "engine/core/Engine.h"
#include "engine/render/Vram.h"
#include "engine/sound/SoundTables.h"
#include "engine/state/QuikSave.h"
#include "engine/world/MapManager.h"
#include "frontend/PauseMenu.h"
#include "hero/Kiv.h"
#include "platform/winapi.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/HeroRecorders.h"
#include "tests/harness/SampleProgramTest.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SampleLift.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

// Its own namespace: the test programs compile their files in batches.
namespace pause_menu_signs_run_test {

namespace {

class PauseMenuSignsRunTest : public SampleProgramTest
{
protected:
    PauseMenuSignsRunTest() : SampleProgramTest("pausesigns") {}

    // In the mines' camera 5 (with its rescue tally), the hero standing and the menu ready for the pause key.
    void ToMines()
    {
        Kiv* hero = EnterPath(1, 4, 40);
        ASSERT_NE(hero, nullptr);
        ASSERT_NE(gPauseMenu, nullptr);
        DropOnto(hero, sample::kMinesPullRingX, sample::kMinesFloorY);
        ASSERT_EQ(gMapManager.RequestChange(1, 1, 5, 0, 0, 0), 1);
        RunFrames(2);
        // The guard by the door is sent away.
        for (GameObject* guard : Harness_ObjectsOfType(ObjectType::Grel)) {
            guard->flags |= ObjectFlag::Dead;
        }
        ASSERT_TRUE(RunUntil([&] { return Kiv_Get() && Kiv_Get()->IsStanding(); }, 300));
        RunFrames(30);
    }
    // Steps run one per shown frame, also inside the menu's own loop; true when all ran and the menu is closed.
    bool RunSteps(int limit = 600)
    {
        size_t next = 0;
        host_.SetFrameHook([&](uint64_t) {
            if (next < steps.size()) {
                steps[next++]();
            }
        });
        const bool done = RunUntil([&] { return next >= steps.size() && gPauseMenuOpen == 0; }, limit);
        host_.SetFrameHook(nullptr);
        steps.clear();
        return done;
    }
    void Key(int vk)
    {
        steps.push_back([this, vk] { host_.KeyDown(vk); });
        steps.push_back([] {});
        steps.push_back([] {});
        steps.push_back([this, vk] { host_.KeyUp(vk); });
        steps.push_back([] {});
        steps.push_back([] {});
    }
    void Wait(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            steps.push_back([] {});
        }
    }
    static int SwellsIn(const SoundRecorder& sounds)
    {
        const SoundEffectDef& swell = kSoundEffectTable[SfxId::Swell];
        return sounds.CountNotes(swell.program, swell.note);
    }

    std::vector<std::function<void()>> steps;
};

TEST_F(PauseMenuSignsRunTest, AQuickSaveIsAnsweredWithTheSwell)
{
    ToMines();
    if (HasFatalFailure()) {
        return;
    }
    {
        SoundRecorder sounds;
        Press(VK_F5, 2);
        RunFrames(5);
        EXPECT_EQ(SwellsIn(sounds), 1) << "F5";
    }
    {
        SoundRecorder sounds;
        Key(VK_ESCAPE);
        Wait(4);
        Key(VK_DOWN);
        Key(VK_RETURN); // "quiksave"
        ASSERT_TRUE(RunSteps());
        RunFrames(5);
        EXPECT_EQ(SwellsIn(sounds), 1) << "the menu's quiksave";
    }
}

// Pixels of a frame in the band of rows [top, bottom) and columns [left, right) of the 368-wide frame.
template <class F> int Count(const HeadlessFrame& f, int left, int right, int top, int bottom, F match)
{
    int n = 0;
    for (int y = top * f.height / 240; y < bottom * f.height / 240; ++y) {
        for (int x = left * f.width / 368; x < right * f.width / 368; ++x) {
            uint8_t r, g, b;
            f.Rgb(x, y, r, g, b);
            n += match(r, g, b) ? 1 : 0;
        }
    }
    return n;
}

// Camera 5's rescue tally stands just right of the title and its lamp under the first word of the controls page:
// bright as they are, neither shows through the rows of text.
TEST_F(PauseMenuSignsRunTest, NothingOfTheWorldShowsThroughTheRowsOfText)
{
    ToMines();
    if (HasFatalFailure()) {
        return;
    }
    const auto pink = [](uint8_t r, uint8_t g, uint8_t b) { return r > 110 && b > 90 && g < 90; };
    const auto yellow = [](uint8_t r, uint8_t g, uint8_t b) { return r > 140 && g > 120 && b < 110; };
    const std::optional<HeadlessFrame> world = host_.LastFrame();
    ASSERT_TRUE(world);
    ASSERT_GT(Count(*world, 215, 240, 18, 34, pink), 20) << "the tally's first number beside the title's place";
    ASSERT_GT(Count(*world, 125, 145, 50, 68, yellow), 5) << "the lamp under the first word's place";

    std::optional<HeadlessFrame> mainPage, helpPage;
    Key(VK_ESCAPE);
    Wait(6);
    steps.push_back([&] { mainPage = host_.LastFrame(); });
    Key(VK_DOWN);
    Key(VK_DOWN);
    Key(VK_RETURN); // "steuerung"
    Wait(6);
    steps.push_back([&] { helpPage = host_.LastFrame(); });
    Key(VK_ESCAPE);
    Key(VK_ESCAPE);
    ASSERT_TRUE(RunSteps());
    ASSERT_TRUE(mainPage && helpPage);
    EXPECT_EQ(Count(*mainPage, 215, 240, 18, 34, pink), 0) << "no digits beside ANGEHALTEN";
    EXPECT_EQ(Count(*helpPage, 125, 145, 50, 68, yellow), 0) << "no lamp over LAUFEN";
    EXPECT_GT(Count(*helpPage, 130, 170, 52, 68, [](uint8_t, uint8_t g, uint8_t b) { return b > 120 && b > g + 60; }),
              40)
        << "the word itself is drawn";
}

// The status page's face takes its own colours when the menu opens: whatever lay in its palette slot (another
// face's colours, a fade's) is replaced.
TEST_F(PauseMenuSignsRunTest, TheMoodFaceIsShownWithItsOwnColours)
{
    ToMines();
    if (HasFatalFailure()) {
        return;
    }
    PauseMenu* menu = gPauseMenu;
    ASSERT_TRUE(menu->moodReady);
    const PaletteSlot slot = menu->mood.paletteSlot;
    ASSERT_GT(slot.size, 0);
    std::vector<uint16_t> own(size_t(slot.size)), junk(size_t(slot.size), 0x7C1F), shown(size_t(slot.size));
    VramRect work{};
    Palette_Download(slot, own.data(), &work);
    Palette_Upload(slot, junk.data(), &work);
    gTessuksRescued = 1; // a happy face
    RunFrames(1);
    ASSERT_EQ(Kiv_Get()->mood, 5);
    Key(VK_ESCAPE);
    Wait(3);
    steps.push_back([&] { Palette_Download(slot, shown.data(), &work); });
    Key(VK_ESCAPE);
    ASSERT_TRUE(RunSteps());
    gTessuksRescued = 0;
    EXPECT_EQ(shown, own);
}

// Esc opens the menu and Esc on its main page closes it, however briefly the key is tapped or held.
TEST_F(PauseMenuSignsRunTest, EscOpensAndClosesTheMenuForTapsOfAnyLength)
{
    ToMines();
    if (HasFatalFailure()) {
        return;
    }
    int opened = 0, closed = 0;
    for (int hold : {1, 2, 4, 8}) {
        const auto tap = [&] {
            steps.push_back([this] { host_.KeyDown(VK_ESCAPE); });
            for (int i = 1; i < hold; ++i) {
                steps.push_back([] {});
            }
            steps.push_back([this] { host_.KeyUp(VK_ESCAPE); });
            Wait(3);
        };
        tap();
        steps.push_back([&] { opened += gPauseMenuOpen ? 1 : 0; });
        tap();
        Wait(3);
        steps.push_back([&] { closed += gPauseMenuOpen ? 0 : 1; });
        Wait(30); // the game runs on between the tries
    }
    ASSERT_TRUE(RunSteps(2000));
    EXPECT_EQ(opened, 4);
    EXPECT_EQ(closed, 4);
}

} // namespace

} // namespace pause_menu_signs_run_test
