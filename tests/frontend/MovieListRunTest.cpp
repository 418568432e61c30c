// The sample world's movie list (a cheat of the main menu): every entry plays its film, frame after frame with
// its sound, from a key script, and the list is shown again after it.
#include "engine/core/Engine.h"
#include "engine/world/LevelInfo.h"
#include "engine/world/MapManager.h"
#include "frontend/FrontEndLists.h"
#include "frontend/FrontEndMenu.h"
#include "platform/winapi.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/FrontEndRunTest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

class MovieListRunTest : public FrontEndRunTest
{
protected:
    MovieListRunTest() : FrontEndRunTest("movielist") {}
    static bool Settled(int16_t camera)
    {
        FrontEndMenu* m = Menu();
        return gMapManager.level == 0 && gMapManager.camera == camera && m && m->changeStep == 0;
    }
};

// Samples of the capture louder than a quiet floor.
int LoudSamples(const std::vector<uint8_t>& audio)
{
    int loud = 0;
    for (size_t i = 0; i + 1 < audio.size(); i += 2) {
        const int16_t v = int16_t(audio[i] | audio[i + 1] << 8);
        loud += v > 2000 || v < -2000;
    }
    return loud;
}

TEST_F(MovieListRunTest, EveryEntryPlaysItsFilmWithSoundAndTheListComesBack)
{
    ASSERT_TRUE(RunUntil([] { return Settled(1); }, 1500)) << "the main menu";
    gFullMovieListCheat = 1;
    ASSERT_TRUE(RunUntil([] { return Settled(6); }, 200)) << "the movie list";
    ASSERT_EQ(gFrontEndList, kMovieList.data());
    for (size_t index = 0; index < kMovieList.size(); ++index) {
        const FrontEndListEntry& entry = kMovieList[index];
        if (entry.value < 0) {
            continue; // the credits roll, not a film
        }
        SCOPED_TRACE(entry.title);
        const MovieEntry* movie = LevelInfo_GetMovie(entry.level, entry.value);
        ASSERT_NE(movie, nullptr);
        // Down to the entry, as a player steps through the list.
        while (Menu()->listPosition < int16_t(index)) {
            host_.KeyDown(VK_DOWN);
            RunFrames(1);
            host_.KeyUp(VK_DOWN);
            ASSERT_TRUE(RunUntil([] { return Menu()->listOffset == 0; }, 60));
        }
        ASSERT_EQ(Menu()->listPosition, int16_t(index));
        const uint64_t start = host_.FrameCount();
        char script[64];
        std::snprintf(script, sizeof script, "f%llu down ENTER\nf%llu up ENTER\n", (unsigned long long)(start + 1),
                      (unsigned long long)(start + 3));
        std::string error;
        ASSERT_TRUE(host_.LoadScript(script, &error)) << error;
        host_.ClearAudioCapture();
        RunFrames(4);
        EXPECT_GE(host_.FrameCount() - start, 4u + 10u) << movie->fileName << ": its frames";
        EXPECT_GT(LoudSamples(host_.AudioCapture()), 1000) << movie->fileName << ": its sound";
        ASSERT_TRUE(Settled(6)) << "back on the list";
        EXPECT_EQ(Menu()->listPosition, int16_t(index));
    }
}

} // namespace
