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
    host->KeyDown(VK_RETURN);
    int logoFrames = 0;
    while (Camera() == 25 && logoFrames < 400) {
        Harness_StepFrames(1);
        ++logoFrames;
    }
    host->KeyUp(VK_RETURN);
    EXPECT_GE(logoFrames, 150);
    EXPECT_LE(logoFrames, 160);
    ASSERT_EQ(Camera(), 1);
    FrontEndMenu* menu = Menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->menuFlags & MenuFlag::Introduction);

    // The introduction: door, step-up, settle, greeting, idle; the cursor waits for its end.
    std::vector<int16_t> states{menu->headState};
    ASSERT_TRUE(StepUntil(
        [&] {
            if (states.back() != menu->headState) {
                states.push_back(menu->headState);
            }
            return menu->headState == 1;
        },
        400));
    EXPECT_EQ(states, (std::vector<int16_t>{9, 10, 11, 3, 1}));
    EXPECT_FALSE(menu->menuFlags & MenuFlag::Introduction);
    EXPECT_EQ(menu->selectedButton, 0);
}

} // namespace
