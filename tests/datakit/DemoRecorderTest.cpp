// The demo recorder on the engine and the sample world: a recorded demo played back as an attract demo starts
// gives the same run frame by frame, and the 'Demo' data it writes is what the demo player reads.
#include "tools/datakit/DemoRecorder.h"
#include "engine/core/Engine.h"
#include "engine/input/PadInput.h"
#include "engine/state/QuikSave.h"
#include "engine/world/MapManager.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/HeroScenario.h"
#include "tools/datakit/PadScript.h"
#include "tests/harness/SampleWorldCache.h"
#include "tools/mksample/SampleWorld.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>

namespace {

std::vector<uint32_t> Words(const std::vector<uint8_t>& data)
{
    std::vector<uint32_t> out;
    for (size_t i = 0; i + 4 <= data.size(); i += 4) {
        out.push_back(LoadLE32(data.data() + i));
    }
    return out;
}

TEST(DemoDataTest, RunsOfEqualBitsBecomeCommandsEndedByTheLastMark)
{
    struct Case
    {
        const char* name;
        std::vector<uint16_t> recorded;
        std::vector<uint32_t> commands; // after the two skipped words
    };
    const Case cases[] = {
        {"empty", {}, {0x8001}},
        {"one run", {5, 5, 5}, {0x50003, 0x8001}},
        {"runs", {0, 0, 8, 8, 8, 0}, {0x00002, 0x80003, 0x00001, 0x8001}},
        // A duration may not reach bit 15, which would end the demo there.
        {"long run split", std::vector<uint16_t>(0x7FFF + 3, 2), {0x27FFF, 0x20003, 0x8001}},
    };
    for (const Case& c : cases) {
        const std::vector<uint32_t> words = Words(PadScript_RecordedData(c.recorded));
        ASSERT_GE(words.size(), 2u) << c.name;
        EXPECT_EQ(words[0], 0u) << c.name;
        EXPECT_EQ(words[1], 0u) << c.name;
        EXPECT_EQ(std::vector<uint32_t>(words.begin() + 2, words.end()), c.commands) << c.name;
    }
}

TEST(DemoDataTest, AttractFileCarriesTheBlockAndTheDemo)
{
    DemoTake take;
    take.block.assign(kQuikSaveBlockSize, 0);
    take.block[100] = 7;
    take.demo = PadScript_RecordedData({1, 1, 2});
    std::vector<uint8_t> block, demo;
    ASSERT_TRUE(DemoRecorder_ReadAttractFile(DemoRecorder_AttractFile(take), &block, &demo));
    EXPECT_EQ(block, take.block);
    EXPECT_EQ(demo, take.demo);

    std::vector<uint8_t> cut = DemoRecorder_AttractFile(take);
    cut.resize(4000); // inside the block
    EXPECT_FALSE(DemoRecorder_ReadAttractFile(cut, &block, &demo));
}

// The sample world in a directory of its own, the engine started there, the hero's sets resident (the sample
// art may not carry all of his motions).
class DemoRecorderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = std::filesystem::temp_directory_path() / ("kiv_demo_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::string error;
        ASSERT_TRUE(SampleWorldCache_Fill(dir, &error)) << error;
        home = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        MapManager_SetDiscPromptLimit(0);
    }
    void TearDown() override
    {
        if (booted) {
            Harness_Shutdown();
        }
        std::filesystem::current_path(home);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // A fresh engine with the hero standing at the new game's start in the mines, or at a place of theirs.
    void StartInTheMines(int16_t path = 1, int16_t camera = 4, int16_t x = 837, int16_t y = 1300)
    {
        if (booted) {
            Harness_Shutdown();
        }
        ASSERT_TRUE(Harness_Boot());
        booted = true;
        std::string error;
        ASSERT_TRUE(DemoRecorder_EnterPlace(1, path, camera, &error)) << error;
        ASSERT_NE(HeroArt_MakeSet(0), nullptr);
        ASSERT_NE(HeroArt_MakeSet(1), nullptr);
        bool artMissing = false;
        ASSERT_TRUE(DemoRecorder_PlaceHero(x, y, &artMissing, &error)) << error;
    }

    std::filesystem::path dir, home;
    bool booted = false;
};

TEST_F(DemoRecorderTest, RecordedDemoPlayedBackReproducesTheRun)
{
    ASSERT_NO_FATAL_FAILURE(StartInTheMines());
    const int16_t level = gMapManager.level, camera = gMapManager.camera;
    DemoTake take;
    std::string error;
    ASSERT_TRUE(
        DemoRecorder_Record(PadScript_Parse("wait 10; hold Right 50; wait 20; hold Left 25; wait 15"), &take, &error))
        << error;

    // The run did something: the hero walked right and back, and every frame was recorded.
    ASSERT_EQ(take.trace.size(), 120u);
    ASSERT_EQ(take.recorded.size(), take.trace.size());
    int32_t rightmost = take.trace.front().x;
    std::set<int16_t> motions;
    for (const DemoTraceRow& row : take.trace) {
        ASSERT_TRUE(row.present) << "frame " << row.frame;
        rightmost = std::max(rightmost, row.x);
        motions.insert(row.motion);
    }
    EXPECT_GT(rightmost - take.trace.front().x, 20 * 65536);
    EXPECT_LT(take.trace.back().x, rightmost);
    EXPECT_TRUE(motions.count(KivMotion::Walk));
    EXPECT_TRUE(take.trace.back().facesLeft);
    // The block is the engine's own and names the place the demo started in.
    EXPECT_EQ(QuikSave_CheckBlock(take.block.data()), nullptr);
    EXPECT_EQ(LoadLE16(take.block.data() + kQuikSaveWorldOffset + 4), uint16_t(level));
    EXPECT_EQ(LoadLE16(take.block.data() + kQuikSaveWorldOffset + 8), uint16_t(camera));

    // Played back from its attract file on a freshly started engine: the same run, frame by frame.
    std::vector<uint8_t> block, demo;
    ASSERT_TRUE(DemoRecorder_ReadAttractFile(DemoRecorder_AttractFile(take), &block, &demo));
    ASSERT_NO_FATAL_FAILURE(StartInTheMines());
    std::vector<DemoTraceRow> replay;
    ASSERT_TRUE(DemoRecorder_Play(block, demo, &replay, &error)) << error;
    ASSERT_EQ(replay.size(), take.trace.size());
    for (size_t i = 0; i < replay.size(); ++i) {
        ASSERT_EQ(replay[i], take.trace[i]) << "frame " << i << " of the demo";
    }
}

// The engine's frame counter stands still while the next camera loads, and the demo's commands count its frames:
// a take that walks into the next camera and back plays back the same (it fell behind by the load's steps).
TEST_F(DemoRecorderTest, TakeThroughACameraChangePlaysBackTheSame)
{
    // The beasts' cave: the floor of camera 1 runs on up a slope into camera 2.
    ASSERT_NO_FATAL_FAILURE(StartInTheMines(4, 1, 35, 450));
    DemoTake take;
    std::string error;
    ASSERT_TRUE(DemoRecorder_Record(PadScript_Parse("wait 10; hold Right 140; wait 10; hold Left 30; wait 30"), &take,
                                    &error))
        << error;
    int32_t rightmost = 0, stood = 0;
    for (size_t i = 0; i < take.trace.size(); ++i) {
        rightmost = std::max(rightmost, take.trace[i].x);
        stood += i > 0 && take.trace[i].frame == take.trace[i - 1].frame;
    }
    ASSERT_GT(stood, 0) << "no camera change in the take";
    EXPECT_GT(rightmost, 380 * 65536) << "never in camera 2";
    EXPECT_TRUE(take.trace.back().facesLeft);

    ASSERT_NO_FATAL_FAILURE(StartInTheMines(4, 1, 35, 450));
    std::vector<DemoTraceRow> replay;
    ASSERT_TRUE(DemoRecorder_Play(take.block, take.demo, &replay, &error)) << error;
    ASSERT_EQ(replay.size(), take.trace.size());
    for (size_t i = 0; i < replay.size(); ++i) {
        ASSERT_EQ(replay[i], take.trace[i]) << "frame " << i << " of the demo";
    }
}

TEST_F(DemoRecorderTest, DemoWithoutItsPlayerRecordIsRefused)
{
    ASSERT_NO_FATAL_FAILURE(StartInTheMines());
    DemoTake take;
    std::string error;
    ASSERT_TRUE(DemoRecorder_Record(PadScript_Parse("hold Right 5"), &take, &error)) << error;
    // Camera 6 of the mines has no demo player record: the demo never starts.
    StoreLE16(take.block.data() + kQuikSaveWorldOffset + 8, 6);
    std::vector<DemoTraceRow> replay;
    EXPECT_FALSE(DemoRecorder_Play(take.block, take.demo, &replay, &error));
    EXPECT_NE(error.find("did not start"), std::string::npos) << error;
}

} // namespace
