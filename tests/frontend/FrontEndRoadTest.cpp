// The front end through the engine's frame function on a data-kit start level: the cold start to the main menu,
// and every road from there into play.
#include "hero/Kiv.h"
#include "tests/frontend/FrontEndFixture.h"

namespace {

TEST_F(FrontEndTest, ColdStartShowsTheLogoThenTheIntroductionThenTheMainMenu)
{
    Boot();
    ASSERT_TRUE(StepUntil([&] { return Menu() != nullptr; }, 5));
    EXPECT_EQ(Camera(), 25);
    // A held key does not shorten the logo page.
    // (Let go before the logo movies: they wait for Enter to be released so a held key cannot skip them.)
    host->KeyDown(VK_RETURN);
    int logoFrames = 0;
    while (Camera() == 25 && logoFrames < 400) {
        if (logoFrames == 140) {
            host->KeyUp(VK_RETURN);
        }
        Harness_StepFrames(1);
        ++logoFrames;
    }
    EXPECT_GE(logoFrames, 150);
    EXPECT_LE(logoFrames, 160);
    ASSERT_EQ(Camera(), 1);
    FrontEndMenu* menu = Menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->menuFlags & MenuFlag::Introduction);

    // The introduction: door, step-up, settle, greeting, idle; the cursor waits for its end.
    // The door's art stays while the head still shows it (the busy frames after state 9), and goes after.
    std::vector<int16_t> states{menu->headState};
    int busyFramesOnTheDoor = 0;
    ASSERT_TRUE(StepUntil(
        [&] {
            if (states.back() != menu->headState) {
                states.push_back(menu->headState);
                if (menu->headState == 10) {
                    EXPECT_FALSE(menu->SlotLoaded(FrontEndArt::kSlotDoor));
                }
            }
            if (menu->headState == 9 && menu->headBusy > 0) {
                ++busyFramesOnTheDoor;
                EXPECT_TRUE(menu->SlotLoaded(FrontEndArt::kSlotDoor));
                const ResourceHeader* door = ResourceHeap_GetHeader(menu->anim.resource);
                EXPECT_TRUE(door && door->refCount > 0 && door->id == FrontEndArt::kAnimDoor);
            }
            return menu->headState == 1;
        },
        400));
    EXPECT_EQ(states, (std::vector<int16_t>{9, 10, 11, 3, 1}));
    EXPECT_EQ(busyFramesOnTheDoor, 14); // 15, counted down from the frame it is set
    EXPECT_FALSE(menu->menuFlags & MenuFlag::Introduction);
    EXPECT_EQ(menu->selectedButton, 0);
}

TEST_F(FrontEndTest, NewGameStartsTheFirstLevelWithTheHeroAtHisStart)
{
    ToMainMenu();
    // Button 0 of the main menu leads to the begin page; its button 1 starts a new game.
    Tap(VK_RETURN);
    ASSERT_TRUE(StepUntil([&] { return Camera() == 12 && Menu() && Menu()->changeStep == 0; }, 120));
    EXPECT_EQ(Menu()->selectedButton, 0);
    Tap(VK_DOWN);
    EXPECT_EQ(Menu()->selectedButton, 1);
    Tap(VK_RETURN);
    ASSERT_TRUE(StepUntil([&] { return Level() == 1; }, 200));
    EXPECT_EQ(Menu(), nullptr);
    EXPECT_EQ(Camera(), 4);
    ASSERT_NE(gHero, kNoHero);
    EXPECT_EQ(gHero->x, 837 * 65536);
    // He lands on the floor and stands.
    ASSERT_TRUE(StepUntil([&] { return gHero->currentMotion == KivMotion::Idle; }, 200));
    EXPECT_EQ(gHero->y, fe_fixture::kMinesFloorY * 65536);
}

TEST_F(FrontEndTest, TheLevelListStartsTheChosenLevel)
{
    ToMainMenu();
    gLevelListCheat = 1;
    ASSERT_TRUE(StepUntil([&] { return Camera() == 31 && Menu() && Menu()->changeStep == 0; }, 120));
    EXPECT_EQ(gFrontEndListCount, 15);
    Tap(VK_RETURN);
    ASSERT_TRUE(StepUntil([&] { return Level() == 1; }, 200));
    EXPECT_EQ(Camera(), 4);
    ASSERT_NE(gHero, kNoHero);
    const PathEntry* entry = LevelInfo_GetPathEntry(1, 1);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(gHero->x, (2712 - entry->pathInfo->recordOriginX) * 65536);
    EXPECT_EQ(gHero->scale, 0x10000);
    EXPECT_EQ(Menu(), nullptr);
}

} // namespace
