// Word memory: the ring, the gap after a pause, the sequence matcher and number digits.
#include "engine/core/WordMemory.h"
#include "engine/core/Engine.h"
#include "tests/harness/EngineHarness.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Feeds words into a ring of recent words and checks what the ring, the gap after a pause and the
// sequence matcher make of them. PushWord moves ringPos on, writes the word there and sets
// gapFrame 60 frames ahead; Update appends one gap once gFrameCounter has passed that frame.
// MatchSequence then compares a wanted sequence with the ring. The harness has to be booted before
// a WordMemory is made, because the objects sit in gObjectList.
class WordMemoryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Harness_Boot(HarnessBoot::ListsOnly));
        words = new WordMemory();
        gWordMemory = words;
    }
    void TearDown() override { Harness_Shutdown(); }

    WordMemory* words = nullptr;
};

TEST_F(WordMemoryTest, FreshMemoryIsAllGaps)
{
    EXPECT_EQ(words->type, uint16_t(ObjectType::WordMemory));
    EXPECT_TRUE(words->Has(ObjectFlag::Persistent));
    EXPECT_EQ(words->ringPos, 0);
    EXPECT_EQ(words->lastWord, -1);
    for (uint8_t entry : words->ring) {
        EXPECT_EQ(entry, kWordGap);
    }
}

TEST_F(WordMemoryTest, RingKeepsTheNewest32)
{
    // Push i lands in entry (i + 1) % 32, so word 131 is in entry 0 and word 132 replaces word 100
    // in entry 1. lastWord is signed and holds 132 as -124.
    for (int i = 0; i < 33; ++i) {
        words->PushWord(uint8_t(100 + i));
    }
    // The first push went to entry 1; the 33rd wrapped round to entry 1 again.
    EXPECT_EQ(words->ringPos, 1);
    EXPECT_EQ(words->ring[1], 132);
    EXPECT_EQ(words->ring[0], 131);
    EXPECT_EQ(words->ring[2], 101);
    EXPECT_EQ(words->lastWord, int8_t(132));
}

TEST_F(WordMemoryTest, GapFollowsTheFirstFrameMoreThan60After)
{
    gFrameCounter = 100;
    words->PushWord(9);
    EXPECT_EQ(words->gapFrame, 160);
    gFrameCounter = 160;
    words->Update();
    EXPECT_EQ(words->lastWord, 9);
    gFrameCounter = 161;
    words->Update();
    EXPECT_EQ(words->lastWord, -1);
    EXPECT_EQ(words->ringPos, 2);
    EXPECT_EQ(words->ring[2], kWordGap);
    words->Update(); // one gap per pause
    EXPECT_EQ(words->ringPos, 2);

    // A new word restarts the wait: the push at 150 moves the gap from 161 to 211.
    gFrameCounter = 100;
    words->PushWord(9);
    gFrameCounter = 150;
    words->PushWord(10);
    gFrameCounter = 161;
    words->Update();
    EXPECT_EQ(words->lastWord, 10);
    gFrameCounter = 211;
    words->Update();
    EXPECT_EQ(words->lastWord, -1);
}

TEST_F(WordMemoryTest, GapArrivesThroughTheFrameLoop)
{
    words->PushWord(12);
    const int32_t pos = words->ringPos;
    Harness_StepFrames(61);
    EXPECT_EQ(words->ringPos, pos);
    Harness_StepFrames(1);
    EXPECT_EQ(words->ringPos, pos + 1);
}

TEST_F(WordMemoryTest, MatchSequence)
{
    const uint8_t helloFollow[] = {9, 10};
    struct Case
    {
        const char* name;
        std::vector<int> pushes; // -1 pushes a gap through the update
        int16_t start;           // -2: the position of the first push
        // 1 means the whole sequence was found, 2 that the words so far fit but more are needed, 0
        // that it does not match.
        int16_t expected;
    } cases[] = {
        {"spoken", {9, 10}, -1, 1},
        {"across a pause", {9, -1, 10}, -2, 1},
        {"not yet complete", {9}, -1, 2},
        {"wrong word", {9, 12}, -1, 0},
        {"after a pause", {21, 22, -1, 9, 10}, -1, 1},
        // Kept: -1 starts one entry before the last words, so without a pause the older word is compared.
        {"right after other words", {21, 22, 9, 10}, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WordMemory fresh;
        int16_t first = -1;
        for (int w : c.pushes) {
            if (w < 0) {
                // One frame past gapFrame is the earliest at which Update writes the gap.
                gFrameCounter = fresh.gapFrame + 1;
                fresh.Update();
            } else {
                fresh.PushWord(uint8_t(w));
                if (first < 0) {
                    first = int16_t(fresh.ringPos);
                }
            }
        }
        // In the last case the ring holds 21, 22, 9, 10 and the start of -1 falls on 22, which is
        // not 9. In the case with a pause a gap lies there instead, and gaps are passed over.
        EXPECT_EQ(fresh.MatchSequence(helloFollow, 2, c.start == -2 ? first : c.start), c.expected);
        // The list must not keep a pointer to an object that is about to leave scope.
        gObjectList->Remove(&fresh);
    }
    EXPECT_EQ(words->MatchSequence(helloFollow, 0, -1), 0);
}

TEST_F(WordMemoryTest, DestructorForgetsTheGlobal)
{
    gObjectList->Remove(words);
    words->Destroy(1);
    EXPECT_EQ(gWordMemory, nullptr);
}

TEST(WordMemoryDigitsTest, NumberToDigits)
{
    // Ten places are what the largest 32-bit number, 4294967295, needs. Digits come highest first,
    // and 0 yields no digits at all.
    uint8_t digits[10] = {};
    EXPECT_EQ(WordMemory_NumberToDigits(305, digits), 3);
    EXPECT_EQ(digits[0], 3);
    EXPECT_EQ(digits[1], 0);
    EXPECT_EQ(digits[2], 5);
    EXPECT_EQ(WordMemory_NumberToDigits(0, digits), 0);
    EXPECT_EQ(WordMemory_NumberToDigits(4294967295u, digits), 10);
    EXPECT_EQ(digits[0], 4);
    EXPECT_EQ(digits[9], 5);
}

} // namespace
