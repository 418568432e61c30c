// The program on the sample world, headless, in the vault: standing on the floor plate, which turns the motion
// detector off, the hero chants over the crawling Grel waiting by the well, crawls it under the wall button and
// presses it: plate and button in time, the timed group answers, and no alarm sounds.
#include "creatures/crawling_grel/CrawlingGrel.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/Engine.h"
#include "engine/core/SwitchTable.h"
#include "engine/world/MapManager.h"
#include "hero/Kiv.h"
#include "platform/winapi.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/SampleProgramTest.h"
#include "tools/mksample/SampleMech4.h"
#include "tools/mksample/SampleVaultCrawler.h"

#include <gtest/gtest.h>

namespace sample_vault_crawler_run_test {

using namespace sample;

class SampleVaultCrawlerRunTest : public SampleProgramTest
{
protected:
    SampleVaultCrawlerRunTest() : SampleProgramTest("vaultcrawler") {}
    template <class Test> bool RunUntil(int frames, Test test)
    {
        for (int f = 0; f < frames; ++f) {
            if (test()) {
                return true;
            }
            RunFrames(1);
        }
        return test();
    }
};

TEST_F(SampleVaultCrawlerRunTest, TheChantedCrawlerPressesTheVaultsWallButton)
{
    RunFrames(5);
    EnterMines(int16_t(kVaultPath), 1, 60);
    CrawlingGrel* c = nullptr;
    for (GameObject* o : Harness_ObjectsOfType(ObjectType::CrawlingGrel)) {
        c = o->Has(ObjectFlag::Dead) ? c : static_cast<CrawlingGrel*>(o);
    }
    ASSERT_NE(c, nullptr) << "the crawler waiting by the well";
    RunFrames(60);
    EXPECT_EQ(c->x >> 16, kVaultCrawlerX) << "it waits for its switch";

    // The hero on the plate: its relay turns the detector off, and the plate is the timed group's first input.
    Kiv* hero = Kiv_Get();
    ASSERT_NE(hero, nullptr);
    host_.KeyDown(VK_RIGHT);
    const bool onPlate = RunUntil(200, [&] { return (hero->x >> 16) >= kVaultPlateX - 8; });
    host_.KeyUp(VK_RIGHT);
    ASSERT_TRUE(onPlate);
    ASSERT_TRUE(RunUntil(60, [] { return SwitchTable_Get(kVaultRelaySwitch) != 0; })) << "the detector is off";

    host_.KeyDown('0');
    const bool taken = RunUntil(300, [&] { return gControlledCharacter == c; });
    host_.KeyUp('0');
    ASSERT_TRUE(taken);
    ASSERT_TRUE(RunUntil(120, [&] {
        return c->brain == CrawlingGrelBrain::Possessed && c->brainSubState == 1 &&
               c->currentMotion == CrawlingGrelMotion::Idle;
    }));
    // Let go just short of the button: it crawls on to the grid line under it.
    host_.KeyDown(VK_RIGHT);
    const bool moved = RunUntil(200, [&] { return (c->x >> 16) >= kVaultButtonGridX - 12; });
    host_.KeyUp(VK_RIGHT);
    ASSERT_TRUE(moved);
    ASSERT_TRUE(RunUntil(60, [&] { return c->currentMotion == CrawlingGrelMotion::Idle; }));
    ASSERT_NE(c->FindButton(), nullptr) << "at " << (c->x >> 16);
    EXPECT_EQ(SwitchTable_Get(kVaultButtonSwitch), 0);
    host_.KeyDown(VK_UP);
    RunFrames(2);
    host_.KeyUp(VK_UP);
    EXPECT_TRUE(RunUntil(40, [] { return SwitchTable_Get(kVaultButtonSwitch) != 0; })) << "the button is pressed";
    EXPECT_TRUE(RunUntil(60, [] { return SwitchTable_Get(kVaultGroupSwitch) != 0; }))
        << "plate and button in time: the timed group answers";
    RunFrames(30);
    EXPECT_EQ(SwitchTable_Get(kVaultAlarmSwitch), 0) << "out of the detector's beam";
}

} // namespace sample_vault_crawler_run_test
