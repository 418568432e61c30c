// Event board: a post in frame N is read during frame N + 1 only, whatever the update order.
#include "engine/core/EventBoard.h"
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
        ++frame;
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
    auto* readerBefore = new Talker({});
    auto* poster = new Talker({2});
    auto* readerAfter = new Talker({});
    Harness_StepFrames(4);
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
    EXPECT_EQ(first->seen.back(), second);
    Harness_Shutdown();
}

TEST(EventBoardTest, KindsAreSeparateAndResetClearsBothBanks)
{
    GameObject* a = reinterpret_cast<GameObject*>(0x100);
    GameObject* b = reinterpret_cast<GameObject*>(0x200);
    EventBoard_Post(Event::Noise, a);
    EventBoard_Post(Event::ScreenShake, b);
    EventBoard_Flip();
    EXPECT_EQ(EventBoard_Get(Event::Noise), a);
    EXPECT_EQ(EventBoard_Get(Event::ScreenShake), b);
    EXPECT_EQ(EventBoard_Get(Event::LoudNoise), nullptr);
    EventBoard_Post(Event::Reset, a);
    EventBoard_Reset();
    EXPECT_EQ(EventBoard_Get(Event::Noise), nullptr);
    EventBoard_Flip();
    EXPECT_EQ(EventBoard_Get(Event::Reset), nullptr);
}

} // namespace
