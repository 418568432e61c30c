// The sample world's front end: the word pages visited in any order (each species' head says its words with its
// own voice, leaving a page always leads back to the word menu, the chant's sparkles end with the chant), and
// the begin page's story movie played from a key script.
#include "effects/EffectAnimation.h"
#include "engine/core/Engine.h"
#include "engine/world/MapManager.h"
#include "frontend/FrontEndMenu.h"
#include "platform/winapi.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/HeroRecorders.h"
#include "tests/harness/FrontEndRunTest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

class WordPagesRunTest : public FrontEndRunTest
{
protected:
    WordPagesRunTest() : FrontEndRunTest("wordpages") {}

    bool Settled(int16_t camera)
    {
        FrontEndMenu* m = Menu();
        return gMapManager.camera == camera && m && m->changeStep == 0 && !m->pendingHeadState &&
               !(m->menuFlags & (MenuFlag::Speaking | MenuFlag::Introduction));
    }
    void Tap(int key)
    {
        host_.KeyDown(key);
        RunFrames(1);
        host_.KeyUp(key);
        RunFrames(1);
    }
    // From the word menu into the page of its button, waiting until the species' head idles there.
    void Enter(int16_t button, int16_t camera)
    {
        ASSERT_TRUE(RunUntil([&] { return Settled(2); }, 200)) << "not back on the word menu";
        Menu()->SelectButton(button);
        Tap(VK_RETURN);
        ASSERT_TRUE(RunUntil([&] { return Settled(camera); }, 300)) << "page of camera " << camera;
    }
};

int LiveSparkles()
{
    int n = 0;
    for (GameObject* o : Harness_Objects()) {
        n += dynamic_cast<EffectAnimation*>(o) != nullptr && !o->Has(ObjectFlag::Dead);
    }
    return n;
}

TEST_F(WordPagesRunTest, EveryWordPageSpeaksInAnyOrderAndLeadsBack)
{
    ASSERT_TRUE(RunUntil([&] { return Settled(1); }, 1500)) << "the main menu after the introduction";
    Menu()->BeginChange(2, 1, 0);

    // Each page once, the hero's after another species' and again at the end: {button, camera, word key,
    // program of the voice, note (-1 any)}.
    struct Visit
    {
        int16_t button, camera;
        int key;
        int16_t program, note;
    };
    const Visit visits[] = {
        {1, 15, '1', 25, 60},  // Grel, Word1: its speech row 0
        {0, 14, '1', -1, -1},  // the hero's greeting
        {3, 17, '1', 4, 68},   // Vorsk, Word1: row 8
        {4, 18, '2', 5, 60},   // Skellion, Word2: row 0, on its first frame
        {2, 16, '1', -1, -1},  // Morbath
        {0, 14, '2', -1, -1},  // the hero again
    };
    for (const Visit& v : visits) {
        SCOPED_TRACE(::testing::Message() << "camera " << v.camera);
        Enter(v.button, v.camera);
        if (HasFatalFailure()) {
            return;
        }
        const int16_t before = Menu()->headState;
        SoundRecorder sounds;
        Tap(v.key);
        EXPECT_TRUE(RunUntil([&] { return Menu()->headState != before; }, 60)) << "the head says the word";
        ASSERT_TRUE(RunUntil([&] { return Settled(v.camera); }, 300));
        if (v.program >= 0) {
            EXPECT_GE(sounds.CountNotes(v.program, v.note), 1) << "the species' own voice";
        } else {
            EXPECT_GE(sounds.calls.size(), 1u) << "the hero's voice";
        }
        Tap(VK_ESCAPE);
    }
    EXPECT_TRUE(RunUntil([&] { return Settled(2); }, 300));
}

// Esc pressed while the head says a word is not lost: the page is left once the word is said.
TEST_F(WordPagesRunTest, EscPressedWhileTheHeadSpeaksLeavesThePageAfterTheWord)
{
    ASSERT_TRUE(RunUntil([&] { return Settled(1); }, 1500));
    Menu()->BeginChange(2, 1, 0);
    Enter(0, 14);
    if (HasFatalFailure()) {
        return;
    }
    Tap('1');
    ASSERT_TRUE(RunUntil([&] { return (Menu()->menuFlags & MenuFlag::Speaking) != 0; }, 60));
    Tap(VK_ESCAPE);
    ASSERT_TRUE(Menu()->menuFlags & MenuFlag::Speaking) << "pressed while the head still speaks";
    EXPECT_TRUE(RunUntil([&] { return Settled(2); }, 400)) << "back on the word menu";
}

TEST_F(WordPagesRunTest, TheChantsSparklesEndWithTheChant)
{
    ASSERT_TRUE(RunUntil([&] { return Settled(1); }, 1500));
    Menu()->BeginChange(2, 1, 0);
    Enter(0, 14);
    if (HasFatalFailure()) {
        return;
    }
    host_.KeyDown('0');
    ASSERT_TRUE(RunUntil([&] { return Menu()->headState == 12; }, 30));
    RunFrames(40);
    EXPECT_GE(LiveSparkles(), 1);
    host_.KeyUp('0');
    ASSERT_TRUE(RunUntil([&] { return Menu()->headState != 12; }, 200)) << "the chant ends at the end of its loop";
    RunFrames(120); // long enough for every sparkle of the chant to have played out
    EXPECT_EQ(LiveSparkles(), 0);

    // Word4 shares the chant's word index but is no chant.
    ASSERT_TRUE(RunUntil([&] { return Settled(14); }, 300));
    Tap('4');
    RunFrames(60);
    EXPECT_EQ(LiveSparkles(), 0);
}

// A key script timed in shown frames: Enter pressed on the begin page's story button and let go two frames
// later. The menu waits for the release before the movie starts, while no frame is shown.
TEST_F(WordPagesRunTest, TheStoryMoviePlaysFromAScriptedKey)
{
    ASSERT_TRUE(RunUntil([&] { return Settled(1); }, 1500));
    Menu()->BeginChange(12, 1, 0);
    ASSERT_TRUE(RunUntil([&] { return Settled(12); }, 300));
    Menu()->SelectButton(0);
    const uint64_t start = host_.FrameCount();
    char script[64];
    std::snprintf(script, sizeof script, "f%llu down ENTER\nf%llu up ENTER\n", (unsigned long long)(start + 1),
                  (unsigned long long)(start + 3));
    std::string error;
    ASSERT_TRUE(host_.LoadScript(script, &error)) << error;
    host_.ClearAudioCapture();
    RunFrames(4);
    // The card of the begin page's movie has twelve frames and a chord under them.
    EXPECT_GE(host_.FrameCount() - start, 4u + 12u);
    const std::vector<uint8_t> audio = host_.AudioCapture();
    int loud = 0;
    for (size_t i = 0; i + 1 < audio.size(); i += 2) {
        const int16_t v = int16_t(audio[i] | audio[i + 1] << 8);
        loud += v > 2000 || v < -2000;
    }
    EXPECT_GT(loud, 1000) << "the movie's sound";
    EXPECT_EQ(Menu()->selectedButton, 1) << "back on the begin page with its start button";
}

} // namespace
