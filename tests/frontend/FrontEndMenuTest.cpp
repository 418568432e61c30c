// The menu object's tables on the kit's start level: pages of cameras, the cursor, the idle timeouts and the
// steps of a page change.
#include "effects/EffectAnimation.h"
#include "effects/StarTransition.h"
#include "tests/frontend/FrontEndFixture.h"

namespace {

TEST(FrontEndPageTable, CamerasFindTheFirstPageAndOthersTheEmptyPage)
{
    const std::pair<int16_t, int16_t> cases[] = {{23, 0}, {5, 1}, {11, 2}, {1, 3}, {2, 4}, {3, 5}, {9, 6},
                                                 {4, 7}, {6, 10}, {31, 11}, {30, 12}, {13, 13}, {22, 14},
                                                 {20, 15}, {25, 16}, {14, 18}, {18, 22}, {12, 23}, {7, 24},
                                                 {0, 24}, {99, 24}};
    for (const auto& [camera, page] : cases) {
        SCOPED_TRACE(camera);
        EXPECT_EQ(FrontEndMenu::PageOfCamera(camera), page);
    }
    const FrontEndPage& empty = gFrontEndPages[kFrontEndNoPage];
    EXPECT_FALSE(empty.update || empty.render || empty.buttons || empty.enter || empty.exit || empty.idleTimeout ||
                 empty.showsHead);
}

class FrontEndMenuTest : public FrontEndTest
{
protected:
    // Goes to a page at once (leave kind 1) and waits until the change is over.
    void GoTo(int16_t camera, int16_t button = -1)
    {
        Menu()->BeginChange(camera, 1, button);
        ASSERT_TRUE(StepUntil([&] { return Camera() == camera && Menu() && Menu()->changeStep == 0; }, 60));
    }
};

TEST_F(FrontEndMenuTest, TheCursorWrapsSkipsShownButtonsAndKeepsAnUnselectablePage)
{
    ToMainMenu();
    struct Case
    {
        int16_t camera;
        uint32_t key;
        std::vector<int16_t> visited;
    };
    const Case cases[] = {
        {1, VK_DOWN, {0, 1, 2, 3, 4, 0}},
        {1, VK_UP, {0, 4, 3}},
        {1, VK_RIGHT, {0, 1}},
        {2, VK_DOWN, {0, 1, 2, 3, 4, 0}}, // the sixth button is only shown
        {3, VK_DOWN, {0, 1, 0}},
        {6, VK_DOWN, {-1, -1}}, // a list page with only a shown button
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.camera);
        GoTo(c.camera, 0);
        if (c.camera == 6) {
            Menu()->SelectButton(-1);
        }
        std::vector<int16_t> visited{Menu()->selectedButton};
        while (visited.size() < c.visited.size()) {
            Tap(c.key);
            visited.push_back(Menu()->selectedButton);
        }
        EXPECT_EQ(visited, c.visited);
    }
}

TEST_F(FrontEndMenuTest, TheCursorPulsesBetween40And80InStepsOf8)
{
    ToMainMenu();
    std::vector<int16_t> seen;
    for (int i = 0; i < 24; ++i) {
        Harness_StepFrames(1);
        seen.push_back(Menu()->cursorBrightness);
        EXPECT_EQ(Menu()->cursor.colour[0], uint8_t(seen.back()));
    }
    for (size_t i = 1; i < seen.size(); ++i) {
        EXPECT_GE(seen[i], 40);
        EXPECT_LE(seen[i], 80);
        EXPECT_EQ(std::abs(seen[i] - seen[i - 1]) % 8, 0);
    }
    EXPECT_NE(std::find(seen.begin(), seen.end(), 40), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), 80), seen.end());
}

TEST_F(FrontEndMenuTest, IdlePagesTimeOutToTheirCameraAndButtonUnlessAButtonIsHeld)
{
    ToMainMenu();
    struct Case
    {
        int16_t camera;
        int frames;
        int16_t toCamera;
        int16_t toButton;
    };
    const Case cases[] = {{3, 901, 1, 3}, {2, 901, 1, 4}, {12, 901, 1, 0}, {4, 1001, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.camera);
        GoTo(c.camera, 0);
        // One idle frame short of the timeout the page stays; the next begins the change.
        Harness_StepFrames(c.frames - 1 - Menu()->idleFrames);
        EXPECT_EQ(Menu()->changeStep, 0);
        Harness_StepFrames(1);
        EXPECT_EQ(Menu()->changeStep, 1);
        ASSERT_TRUE(StepUntil([&] { return Camera() == c.toCamera && Menu()->changeStep == 0; }, 80));
        EXPECT_EQ(Menu()->selectedButton, c.toButton);
    }
    // A held button restarts the count.
    GoTo(3, 0);
    host->KeyDown(VK_SHIFT);
    Harness_StepFrames(1000);
    host->KeyUp(VK_SHIFT);
    EXPECT_EQ(Camera(), 3);
}

TEST_F(FrontEndMenuTest, APageChangeRunsOneStepAFrameWithNothingElseInBetween)
{
    ToMainMenu();
    Menu()->SelectButton(3);
    Tap(VK_RETURN);
    FrontEndMenu* menu = Menu();
    std::vector<int16_t> steps;
    int starFrames = 0;
    for (int i = 0; i < 80 && (steps.empty() || steps.back() != 0); ++i) {
        if (i == 5) {
            host->KeyDown(VK_DOWN); // no cursor move during the change
        }
        Harness_StepFrames(1);
        host->KeyUp(VK_DOWN);
        if (steps.empty() || steps.back() != menu->changeStep) {
            steps.push_back(menu->changeStep);
        }
        starFrames += menu->changeStep == 2;
    }
    // Step 1 waits for the head's approval (state 4) to start.
    EXPECT_EQ(steps, (std::vector<int16_t>{1, 2, 3, 4, 5, 0}));
    EXPECT_NEAR(starFrames, 16, 1);
    EXPECT_EQ(Camera(), 3);
    EXPECT_LE(menu->idleFrames, 1) << "counted from the new page's entry";
    EXPECT_EQ(menu->selectedButton, 0);
}

TEST_F(FrontEndMenuTest, AStarDeletedByAChangeIsMadeAgainForTheNextPageChange)
{
    ToMainMenu();
    Menu()->BeginChange(3, 0, 0);
    ASSERT_TRUE(StepUntil([&] { return Camera() == 3 && Menu()->changeStep == 0; }, 80));
    GameObject* star = Menu()->Star();
    ASSERT_NE(star, nullptr);
    const int32_t oldId = star->id;
    star->flags |= ObjectFlag::Dead; // as a change into another area does
    Harness_StepFrames(1);
    EXPECT_EQ(Menu()->Star(), nullptr);
    Menu()->BeginChange(1, 0, 0);
    ASSERT_TRUE(StepUntil([&] { return Camera() == 1 && Menu()->changeStep == 0; }, 80));
    ASSERT_NE(Menu()->Star(), nullptr);
    EXPECT_NE(Menu()->Star()->id, oldId);
}

// A menu record on a camera that is no page gives a menu on the empty page, which does nothing.
class FrontEndStrayRecordTest : public FrontEndMenuTest
{
protected:
    void DescribeStart(PathDescription* start) override
    {
        FrontEndTest::DescribeStart(start);
        start->cameras.push_back({7 % fe_fixture::kStartGrid, 7 / fe_fixture::kStartGrid, 7, {}});
        start->records.push_back(PathRecord_Plain(MapRecordType::FrontEndMenu, fe_fixture::CellRect(0, 1)));
    }
};

TEST_F(FrontEndStrayRecordTest, AMenuOnACameraOfNoPageRunsTheEmptyPage)
{
    ToMainMenu();
    Menu()->flags |= ObjectFlag::Dead;
    Harness_StepFrames(1);
    gMapManager.RequestChange(0, 1, 7, 0, 0, 0);
    ASSERT_TRUE(StepUntil([&] { return Camera() == 7 && Menu(); }, 20));
    EXPECT_EQ(Menu()->currentPage, kFrontEndNoPage);
    for (uint32_t key : {VK_RETURN, VK_DOWN, VK_ESCAPE, VK_UP}) {
        Tap(key);
    }
    Harness_StepFrames(2000);
    EXPECT_EQ(Camera(), 7);
    EXPECT_EQ(Menu()->changeStep, 0);
}

} // namespace

namespace {

// Without the speaking hero's file the farewell (head state 6) can never start.
class FrontEndNoSpeakTest : public FrontEndMenuTest
{
protected:
    FrontEndNoSpeakTest() { withSpeak = false; }
};

TEST_F(FrontEndNoSpeakTest, QuitEndsTheGameEvenWhenTheFarewellCannotPlay)
{
    ToMainMenu();
    Menu()->SelectButton(1);
    Tap(VK_RETURN);
    ASSERT_TRUE(StepUntil([&] { return gQuitGame != 0; }, 120));
    EXPECT_EQ(Camera(), 11);
    EXPECT_EQ(Harness_StepFrames(5), 1) << "the frame loop ends after the quit page's frame";
}

} // namespace

namespace {

int CountSparkles()
{
    int n = 0;
    for (GameObject* o : Harness_Objects()) {
        n += dynamic_cast<EffectAnimation*>(o) != nullptr && !o->Has(ObjectFlag::Dead);
    }
    return n;
}

TEST_F(FrontEndMenuTest, TheHeroPageSpeaksWordsAndChantsWithSparkles)
{
    ToMainMenu();
    GoTo(14);
    FrontEndMenu* menu = Menu();
    ASSERT_TRUE(StepUntil([&] { return menu->headState == 1 && !menu->pendingHeadState; }, 60));
    // Word1: the greeting with its voice; the page waits while the head speaks, and the same word again is
    // ignored.
    Tap('1');
    Harness_StepFrames(1); // the pads are read at the end of a frame
    EXPECT_EQ(menu->headState, 3);
    EXPECT_TRUE(menu->menuFlags & MenuFlag::Speaking);
    menu->RequestHeadState(3, 0);
    EXPECT_EQ(menu->pendingHeadState, 0);
    // Another word while it speaks waits for the end of the greeting.
    menu->RequestHeadState(5, 0);
    ASSERT_TRUE(StepUntil([&] { return menu->headState == 5; }, 30));
    ASSERT_TRUE(StepUntil([&] { return menu->headState == 1 && !(menu->menuFlags & MenuFlag::Speaking); }, 60));

    // The chant: held, state 12 with its sequence and sparkles every 8 frames; released, the end of the chant.
    host->KeyDown('0');
    ASSERT_TRUE(StepUntil([&] { return menu->headState == 12; }, 10));
    EXPECT_TRUE(menu->menuFlags & MenuFlag::Chanting);
    int most = 0;
    for (int i = 0; i < 40; ++i) {
        Harness_StepFrames(1);
        most = std::max(most, CountSparkles());
    }
    EXPECT_GE(most, 1);
    host->KeyUp('0');
    ASSERT_TRUE(StepUntil([&] { return menu->headState == 13; }, 20));
    EXPECT_FALSE(menu->menuFlags & MenuFlag::Chanting);
}

TEST_F(FrontEndMenuTest, ASpeciesPageWithoutItsArtStillLeavesForTheWordMenu)
{
    // The Grel's file is not in the start level: its states are dropped instead of holding the page.
    ToMainMenu();
    GoTo(15);
    ASSERT_TRUE(StepUntil([&] { return Menu()->pendingHeadState == 0; }, 30));
    Tap(VK_ESCAPE);
    ASSERT_TRUE(StepUntil([&] { return Camera() == 2 && Menu()->changeStep == 0; }, 120));
    EXPECT_EQ(Menu()->selectedButton, 1);
    EXPECT_TRUE(Menu()->SlotLoaded(FrontEndArt::kSlotIdle));
    EXPECT_TRUE(Menu()->SlotLoaded(FrontEndArt::kSlotSpeak));
}

} // namespace
