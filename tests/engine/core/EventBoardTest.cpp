// Event board: a post in frame N is read during frame N + 1 only, whatever the update order.
#include "engine/core/EventBoard.h"
#include "engine/core/AnimatedObject.h"
#include "tests/harness/EngineHarness.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Posts in the frames listed and records, every frame, who it read.
class Talker : public RecordingObject
{
public:
    Talker(std::vector<int> postFrames_) : RecordingObject(nullptr, "talker"), postFrames(std::move(postFrames_)) {}
    void Update() override
    {
        // Counted up before it is compared, so the listed post frames start at 1.
        ++frame;
        // Reading comes before posting, so a talker never sees its own post in the same update.
        // Each update adds exactly one entry, which makes seen[n] the result of frame n + 1.
        seen.push_back(EventBoard_Get(Event::Alarm));
        for (int f : postFrames) {
            if (f == frame) {
                EventBoard_Post(Event::Alarm, this);
            }
        }
    }
    std::vector<int> postFrames;
    int frame = 0;
    std::vector<GameObject*> seen;
};

TEST(EventBoardTest, PostIsReadInTheNextFrameOnlyByEveryone)
{
    ASSERT_TRUE(Harness_Boot(HarnessBoot::ListsOnly));
    // One reader is made before the poster and one after it, to cover both update orders. If posts
    // were visible at once, the later reader would already see this one in frame 2.
    auto* readerBefore = new Talker({});
    auto* poster = new Talker({2});
    auto* readerAfter = new Talker({});
    Harness_StepFrames(4);
    // The post of frame 2 shows up in the third entry, for frame 3, and is gone again in the
    // fourth.
    const std::vector<GameObject*> expected = {nullptr, nullptr, poster, nullptr};
    EXPECT_EQ(readerBefore->seen, expected);
    EXPECT_EQ(readerAfter->seen, expected); // same frame as the post: not seen yet
    EXPECT_EQ(poster->seen, expected);
    Harness_Shutdown();
}

TEST(EventBoardTest, LaterSenderOfAFrameWins)
{
    ASSERT_TRUE(Harness_Boot(HarnessBoot::ListsOnly));
    auto* first = new Talker({1});
    auto* second = new Talker({1});
    Harness_StepFrames(2);
    // Both post in frame 1, and the second updates later and overwrites the first. The last entry
    // is the one read in frame 2.
    EXPECT_EQ(first->seen.back(), second);
    Harness_Shutdown();
}

TEST(EventBoardTest, KindsAreSeparateAndResetClearsBothBanks)
{
    // These addresses are made up and must never be dereferenced. That works because posting and
    // plain reading only pass the pointer along.
    GameObject* a = reinterpret_cast<GameObject*>(0x100);
    GameObject* b = reinterpret_cast<GameObject*>(0x200);
    EventBoard_Post(Event::Noise, a);
    EventBoard_Post(Event::ScreenShake, b);
    // No engine is booted in this test, so the switch between frames is made by hand.
    EventBoard_Flip();
    EXPECT_EQ(EventBoard_Get(Event::Noise), a);
    EXPECT_EQ(EventBoard_Get(Event::ScreenShake), b);
    EXPECT_EQ(EventBoard_Get(Event::LoudNoise), nullptr);
    EventBoard_Post(Event::Reset, a);
    EventBoard_Reset();
    EXPECT_EQ(EventBoard_Get(Event::Noise), nullptr);
    // The read bank was checked above. This flip brings up the other bank, showing that the post
    // made just before the reset is gone as well.
    EventBoard_Flip();
    EXPECT_EQ(EventBoard_Get(Event::Reset), nullptr);
}

TEST(EventBoardTest, NearSendersAreDrawnObjectsOfTheLayerInTheSameCameraCell)
{
    ASSERT_TRUE(Harness_Boot(HarnessBoot::ListsOnly));
    const int32_t u = 65536;
    auto* drawn = new AnimatedObject(0);
    auto* plain = new RecordingObject(nullptr, "plain");
    // Cells are 375 by 260 units, and sender and listener must fall into the same one. Division
    // truncates, so x -1 gives -1 / 375 = 0, the same column as x 300. A layer of -1 accepts a
    // sender on any layer.
    struct Case
    {
        const char* name;
        GameObject* sender;
        int32_t senderX, senderY; // 16.16
        bool drawable;
        int32_t x, y;
        int16_t layer;
        bool found;
    } cases[] = {
        {"same cell, any layer", drawn, 374 * u + u * 9 / 10, 10 * u, true, 10 * u, 200 * u, -1, true},
        {"x 374.9 and 375.0 are two cells", drawn, 374 * u + u * 9 / 10, 10 * u, true, 375 * u, 10 * u, -1, false},
        {"y 259.9 and 260.0 are two cells", drawn, 10 * u, 259 * u + u * 9 / 10, true, 10 * u, 260 * u, -1, false},
        {"left of the origin rounds toward zero", drawn, -1 * u, 10 * u, true, 300 * u, 10 * u, -1, true},
        {"its own layer", drawn, 10 * u, 10 * u, true, 20 * u, 20 * u, 1, true},
        {"another layer", drawn, 10 * u, 10 * u, true, 20 * u, 20 * u, 0, false},
        {"not drawable", drawn, 10 * u, 10 * u, false, 20 * u, 20 * u, -1, false},
        {"not an animated object", plain, 0, 0, true, 0, 0, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drawn->x = c.senderX;
        drawn->y = c.senderY;
        drawn->layer = 1;
        // Set or cleared in every round, because the one object is shared by the cases and would
        // otherwise keep the state of the round before.
        drawn->flags =
            uint16_t(c.drawable ? drawn->flags | ObjectFlag::Drawable : drawn->flags & ~ObjectFlag::Drawable);
        EventBoard_Post(Event::Noise, c.sender);
        EventBoard_Flip();
        EXPECT_EQ(EventBoard_GetNear(Event::Noise, Fx16(c.x), Fx16(c.y), c.layer), c.found ? c.sender : nullptr);
        EXPECT_EQ(EventBoard_GetNear(Event::LoudNoise, Fx16(c.x), Fx16(c.y), c.layer), nullptr) << "nothing posted";
        // The second flip retires this round's post, so the next case starts with nothing to read.
        EventBoard_Flip();
    }
    drawn->flags |= ObjectFlag::Drawable;
    Harness_Shutdown();
}

} // namespace
