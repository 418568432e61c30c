// The sample world's attract cycle: every demo of the list plays in its place, to its end, and the cycle goes round
// again; demos of levels the world does not have play from the attract folder.
#include "engine/core/AnimatedObject.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/SwitchTable.h"
#include "engine/input/PadInput.h"
#include "engine/resources/ResourceHeap.h"
#include "engine/services/FrontEndServices.h"
#include "engine/state/Game.h"
#include "engine/world/MapManager.h"
#include "frontend/FrontEndLists.h"
#include "frontend/FrontEndMenu.h"
#include "frontend/PauseMenu.h"
#include "hero/Kiv.h"
#include "platform/winapi.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/FrontEndRunTest.h"
#include "tools/mksample/SampleFrontEndDemos.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SampleMech4.h"
#include "tools/mksample/SampleMechanisms.h"
#include "tools/mksample/SamplePossess.h"
#include "tools/mksample/SampleRocks.h"
#include "tools/mksample/SampleWorks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

class AttractCycleRunTest : public FrontEndRunTest
{
protected:
    AttractCycleRunTest() : FrontEndRunTest("attract", false, true) {}

    static bool OnMainMenu()
    {
        FrontEndMenu* m = Menu();
        return gMapManager.level == 0 && gMapManager.camera == 1 && m && m->changeStep == 0;
    }
};

const SampleDemoScript* ScriptOf(int number)
{
    for (const SampleDemoScript& s : SampleDemos_Scripts()) {
        if (s.number == number) {
            return &s;
        }
    }
    return nullptr;
}

// The whole cycle in its order, as the main menu left alone plays it, and once more round to entry 1. Every demo
// plays in its place and moves the hero or what he took over; the demos that work a lever, a wheel, a plate or a
// trap throw its switch with the hero alive (a take whose start drifted walks past its lever and
// shrugs there).
TEST_F(AttractCycleRunTest, EveryDemoOfTheListPlaysToItsEndAndTheCycleStartsAgain)
{
    struct Worked
    {
        int entry;
        int16_t switchId;
        const char* what;
    };
    const Worked worked[] = {
        {0, sample::kMinesDoorSwitch, "the tunnel's worker pulls the lever"},
        {2, sample::kPossessGasStopSwitch, "the gas room's lever"},
        {5, sample::kDeepWheelSwitch, "the deep mine's wheel"},
        {10, int16_t(sample::kWorksLeverSwitch), "the gate hall's lever"},
        {11, int16_t(sample::kRocksBeaconSwitch), "the beacon's ghost trap"},
        {18, sample::kBoneValeSwitch, "the bone vale's lever"},
        {21, sample::kVaultPlateSwitch, "the vault's plate"},
    };
    ASSERT_TRUE(RunUntil(OnMainMenu, 1500)) << "the main menu after the introduction";
    // Entries 0 to 22 (counters 1 to 23), the two turns of entry 0 (counter 24, then 1) and entry 1.
    gAttractCounter = 0;
    for (int counter = 1; counter <= 26; ++counter) {
        const int turn = counter <= 24 ? counter : counter - 24;
        const int index = turn - 1 < int(kDemoList.size()) ? turn - 1 : 0;
        const SampleDemoScript* script = ScriptOf(kDemoList[size_t(index)].value);
        ASSERT_NE(script, nullptr) << "no demo recorded for entry " << index;
        ASSERT_TRUE(RunUntil(OnMainMenu, 600)) << "entry " << index << ": not back on the main menu";
        // The idle wait before a demo is tested elsewhere: the menu is put at its end.
        Menu()->idleFrames = gAttractChain ? 300 : 1500;
        ASSERT_TRUE(RunUntil([] { return gPadInput.IsDemoPlaying() != 0; }, 200))
            << "entry " << index << " (demo " << script->number << ") did not start";
        EXPECT_EQ(gAttractCounter, turn);
        EXPECT_EQ(gMapManager.level, script->level) << "demo " << script->number;
        EXPECT_EQ(gMapManager.path, script->path) << "demo " << script->number;
        const Worked* work = nullptr;
        for (const Worked& w : worked) {
            work = w.entry == index && counter <= 23 ? &w : work;
        }
        int lowX = 1 << 30, highX = -(1 << 30), frames = 0;
        bool thrown = false;
        while (gPadInput.IsDemoPlaying() && frames < 1000) {
            RunFrames(1);
            ++frames;
            if (frames == 5) {
                // He is drawn: shown, and of the place's level and path.
                ASSERT_TRUE(gHero != kNoHero && gHero) << "demo " << script->number;
                EXPECT_TRUE(gHero->anim.flags & AnimFlag::Visible) << "demo " << script->number;
                EXPECT_EQ(gHero->level, gMapManager.level) << "demo " << script->number;
                EXPECT_EQ(gHero->path, gMapManager.path) << "demo " << script->number;
            }
            // The hero, or the creature a chant gave him.
            auto* moved = dynamic_cast<AnimatedObject*>(gControlledCharacter);
            if (!moved && gHero != kNoHero) {
                moved = gHero;
            }
            if (moved) {
                lowX = std::min(lowX, moved->x >> 16);
                highX = std::max(highX, moved->x >> 16);
            }
            if (work && gPadInput.IsDemoPlaying()) {
                const Kiv* hero = Kiv_Get();
                ASSERT_TRUE(hero && hero->health > 0 && !(hero->kivFlags & KivFlag::Dying))
                    << work->what << ": " << frames << " frames in";
                thrown = thrown || SwitchTable_Get(work->switchId) != 0;
                EXPECT_EQ(gGasReleased, 0) << work->what;
            }
        }
        EXPECT_LT(frames, 1000) << "demo " << script->number << " did not end";
        EXPECT_GT(highX - lowX, 10) << "demo " << script->number
                                    << ": neither the hero nor a creature he took over moved";
        if (work) {
            EXPECT_TRUE(thrown) << work->what << ": the switch was not thrown";
        }
    }
}

// A key ends a demo and the menu comes back. The pause menu the demo's start made lives on through the change that
// frees every animation: it holds none of the freed blocks afterwards (its mood picture ticked on in freed memory and
// crashed the game once the heap reused it).
TEST_F(AttractCycleRunTest, AKeyEndsTheDemoAndThePauseMenuHoldsNoFreedArt)
{
    ASSERT_TRUE(RunUntil(OnMainMenu, 1500)) << "the main menu after the introduction";
    Menu()->idleFrames = 1500;
    ASSERT_TRUE(RunUntil([] { return gPadInput.IsDemoPlaying() != 0; }, 200)) << "the demo did not start";
    RunFrames(150);
    ASSERT_NE(gPauseMenu, nullptr) << "made with the demo's hero";
    host_.KeyDown(VK_RETURN);
    RunFrames(2);
    host_.KeyUp(VK_RETURN);
    ASSERT_TRUE(RunUntil([] { return !gPadInput.IsDemoPlaying() && OnMainMenu(); }, 300)) << "back on the menu";
    ASSERT_NE(gPauseMenu, nullptr);
    for (int16_t i = 0; i < gPauseMenu->resources.count; ++i) {
        auto* handle = static_cast<ResourceHandle>(gPauseMenu->resources.items[i]);
        if (handle) {
            const ResourceHeader* h = ResourceHeap_GetHeader(handle);
            ASSERT_NE(h, nullptr) << "slot " << i;
            EXPECT_NE(h->type, kResourceTypeFree) << "slot " << i << " holds a freed block";
        }
    }
    if (gPauseMenu->moodReady) {
        const ResourceHeader* h = ResourceHeap_GetHeader(gPauseMenu->mood.resource);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->type, ResourceType_Make("Anim")) << "the mood picture reads a freed block";
    }
}

} // namespace
