// What the pause menu draws over the sample mines: its item rows and the status page's lines, read from the
// shown picture.
#include "engine/core/Engine.h"
#include "engine/world/MapManager.h"
#include "frontend/FrontEndMenu.h"
#include "frontend/PauseMenu.h"
#include "hero/Kiv.h"
#include "platform/winapi.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/FrontEndRunTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

class PauseMenuDrawRunTest : public FrontEndRunTest
{
protected:
    PauseMenuDrawRunTest() : FrontEndRunTest("pausedraw") {}

};

// Pixels of the frame in the band of rows [top, bottom) and columns [left, right) of the 368-wide frame.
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

bool Purple(uint8_t, uint8_t g, uint8_t b)
{
    return b > 120 && b > g + 60;
}

TEST_F(PauseMenuDrawRunTest, TheMainPageAndTheStatusPageDrawTheirTextsInTheirRows)
{
    ASSERT_TRUE(RunUntil([] {
        FrontEndMenu* m = Menu();
        return gMapManager.level == 0 && gMapManager.camera == 1 && m && m->changeStep == 0 && !m->pendingHeadState &&
               !(m->menuFlags & (MenuFlag::Speaking | MenuFlag::Introduction));
    }, 1500));
    // New game from the begin page.
    auto tap = [&](int vk) {
        host_.KeyDown(vk);
        RunFrames(2);
        host_.KeyUp(vk);
        RunFrames(2);
    };
    Menu()->SelectButton(0);
    tap(VK_RETURN);
    ASSERT_TRUE(RunUntil([] { return gMapManager.camera == 12 && Menu() && Menu()->changeStep == 0; }, 300));
    tap(VK_DOWN);
    tap(VK_RETURN);
    ASSERT_TRUE(RunUntil([] { return gMapManager.level == 1 && gHero != kNoHero && gPauseMenu; }, 1500));
    RunFrames(60);

    // The menu runs a loop of its own: the keys and the pictures are taken per shown frame.
    std::optional<HeadlessFrame> mainPage, statusPage;
    std::vector<std::function<void()>> steps;
    auto key = [&](int vk) {
        steps.push_back([&, vk] { host_.KeyDown(vk); });
        steps.push_back([] {});
        steps.push_back([] {});
        steps.push_back([&, vk] { host_.KeyUp(vk); });
        steps.push_back([] {});
        steps.push_back([] {});
    };
    key(VK_ESCAPE);
    for (int i = 0; i < 6; ++i) {
        steps.push_back([] {});
    }
    steps.push_back([&] { mainPage = host_.LastFrame(); });
    for (int i = 0; i < 3; ++i) {
        key(VK_DOWN);
    }
    key(VK_RETURN); // "status"
    for (int i = 0; i < 6; ++i) {
        steps.push_back([] {});
    }
    steps.push_back([&] { statusPage = host_.LastFrame(); });
    key(VK_ESCAPE);
    key(VK_ESCAPE);
    size_t next = 0;
    host_.SetFrameHook([&](uint64_t) {
        if (next < steps.size()) {
            steps[next++]();
        }
    });
    ASSERT_TRUE(RunUntil([&] { return next >= steps.size() && gPauseMenuOpen == 0; }, 400));
    host_.SetFrameHook(nullptr);
    ASSERT_TRUE(mainPage && statusPage);

    // Main page: the eight items in their rows 22 apart from y 48, only the selected first one highlighted.
    const auto bright = [](uint8_t r, uint8_t g, uint8_t b) { return r + g + b > 540; };
    for (int item = 0; item < 8; ++item) {
        const int y = 48 + 22 * item;
        SCOPED_TRACE("item " + std::to_string(item));
        if (item == 0) {
            EXPECT_GT(Count(*mainPage, 100, 270, y + 2, y + 20, bright), 100);
        } else {
            EXPECT_GT(Count(*mainPage, 100, 270, y + 2, y + 20, Purple), 200);
            EXPECT_EQ(Count(*mainPage, 100, 270, y + 2, y + 20, bright), 0);
        }
    }
    // Status page: the grey title, the three lines and "VERLASSEN"; the rescued count's line is the widest.
    const auto grey = [](uint8_t r, uint8_t g, uint8_t b) {
        return r > 90 && std::abs(r - b) < 25 && std::abs(r - g) < 25;
    };
    EXPECT_GT(Count(*statusPage, 100, 270, 22, 40, grey), 200);
    EXPECT_EQ(Count(*statusPage, 100, 270, 22, 40, Purple), 0);
    for (int y : {120, 145, 170, 205}) {
        EXPECT_GT(Count(*statusPage, 100, 270, y + 2, y + 20, Purple), 200) << "row " << y;
    }
    EXPECT_GT(Count(*statusPage, 60, 100, 147, 165, Purple), 50) << "0 VON 300 TESSUKS GERETTET";
    EXPECT_EQ(Count(*statusPage, 60, 100, 122, 140, Purple), 0) << "DU HAST";
}

} // namespace
