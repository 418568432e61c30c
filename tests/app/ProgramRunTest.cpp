// The whole program on the headless host, on the sample world with parts of its data damaged: what the player
// is shown and how the run ends.
#include "POS/SYS.h"
#include "engine/core/Engine.h"
#include "engine/world/MapManager.h"
#include "engine/core/Shell.h"
#include "platform/host/headless.h"
#include "platform/winapi.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/SampleWorldCache.h"
#include "tools/mksample/SampleWorld.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// Its own namespace: the test programs compile their files in batches.
namespace program_run_test {

namespace {

class ProgramRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        dir = std::filesystem::temp_directory_path() / ("kiv_run_" + std::to_string(::getpid()) + "_" + name);
        std::filesystem::remove_all(dir);
        std::string error;
        ASSERT_TRUE(SampleWorldCache_Fill(dir, &error)) << error;
        home = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        host = static_cast<HeadlessHost*>(Host_CreateHeadless());
        Host_Set(host);
        Kernel_SetExitThrows(true);
    }
    void TearDown() override
    {
        // The program ends with the process, which takes its window and its shell with it: here they go by hand,
        // so that the next run can make them again.
        Harness_EndShell();
        MapManager_Reset();
        Kernel_SetExitThrows(false);
        Host_Set(nullptr);
        delete host;
        host = nullptr;
        std::filesystem::current_path(home);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    void Overwrite(const char* file, const std::vector<char>& bytes)
    {
        std::ofstream out(dir / file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }

    // Runs the program's main routine; the exit status it ends with, also when it ends by exit().
    int Run()
    {
        try {
            return Shell_Main();
        } catch (const ProcessExit& e) {
            return 1000 + e.code;
        }
    }

    std::filesystem::path dir;
    std::filesystem::path home;
    HeadlessHost* host = nullptr;
};

struct DamageCase
{
    const char* name;
    enum Kind { Remove, Cut, Fill } kind;
    size_t bytes; // Cut: bytes kept
    char fill;    // Fill: every byte of the file
};

void PrintTo(const DamageCase& c, std::ostream* os)
{
    *os << c.name;
}

class StartArchiveDamageTest : public ProgramRunTest, public ::testing::WithParamInterface<DamageCase>
{
};

TEST_P(StartArchiveDamageTest, ErrorBoxNamesTheArchiveAndTheRunFails)
{
    const DamageCase& c = GetParam();
    const std::filesystem::path archive = dir / "st.lvl";
    if (c.kind == DamageCase::Remove) {
        std::filesystem::remove(archive);
    } else if (c.kind == DamageCase::Cut) {
        std::filesystem::resize_file(archive, c.bytes);
    } else {
        Overwrite("st.lvl", std::vector<char>(size_t(std::filesystem::file_size(archive)), c.fill));
    }
    // Should the game start after all, it is closed after a while.
    host->SetFrameHook([this](uint64_t count) {
        if (count == 300) {
            host->QueueAnswer(IDYES);
            host->Close();
        }
    });
    EXPECT_EQ(Run(), 1);
    const std::vector<HeadlessMessageBox> boxes = host->MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Error : 0");
    EXPECT_NE(boxes[0].text.find("st.lvl"), std::string::npos) << boxes[0].text;
    EXPECT_NE(boxes[0].text.find("MapManager"), std::string::npos) << boxes[0].text;
    EXPECT_EQ(SYS_ErrorStack.count, 0) << "shown, so taken off the stack";
}

INSTANTIATE_TEST_SUITE_P(Cases, StartArchiveDamageTest,
                         ::testing::Values(DamageCase{"Missing", DamageCase::Remove, 0, 0},
                                           DamageCase{"CutInItsDirectory", DamageCase::Cut, 5000, 0},
                                           DamageCase{"CutInItsFiles", DamageCase::Cut, 20000, 0},
                                           DamageCase{"Zeroed", DamageCase::Fill, 0, '\0'},
                                           DamageCase{"Filled", DamageCase::Fill, 0, '\x5A'}),
                         [](const ::testing::TestParamInfo<DamageCase>& p) { return std::string(p.param.name); });

// Counts what the shown frames look like while a change waits for a missing level archive.
struct PromptWatch
{
    HeadlessHost* host = nullptr;
    int promptFrames = 0; // black with a little orange text
    int blackAfterPrompt = 0;

    void Look()
    {
        const std::optional<HeadlessFrame> f = host->LastFrame();
        if (!f) {
            return;
        }
        int lit = 0, orange = 0;
        for (int y = 0; y < f->height; ++y) {
            for (int x = 0; x < f->width; ++x) {
                uint8_t r, g, b;
                f->Rgb(x, y, r, g, b);
                lit += (r | g | b) > 16;
                orange += r > 120 && g > 60 && r > g && g > b;
            }
        }
        if (orange > 40 && lit < f->width * f->height / 20) {
            ++promptFrames;
        } else if (lit == 0 && promptFrames > 0) {
            ++blackAfterPrompt;
        }
    }
};

PromptWatch gWatch;
int gFrames = 0;

void ChangeToTheMines()
{
    if (++gFrames == 20) {
        gMapManager.RequestChange(1, 1, 4, 0, 0, 0);
    }
}

TEST_F(ProgramRunTest, ChangeToAMissingArchiveShowsThePromptThenEnds)
{
    std::filesystem::remove(dir / "mi.lvl");
    MapManager_SetDiscPromptLimit(3);
    gWatch.host = host;
    host->SetFrameHook([](uint64_t) { gWatch.Look(); });
    gEngineFrameHook = &ChangeToTheMines;
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(gWatch.promptFrames, 3) << "one prompt frame for each try";
    EXPECT_GE(gWatch.blackAfterPrompt, 1) << "each prompt is cleared again";
    const std::vector<HeadlessMessageBox> boxes = host->MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("mi.lvl cannot be opened after 3 disc prompts"), std::string::npos) << boxes[0].text;
}

TEST_F(ProgramRunTest, ClosingTheWindowDuringThePromptEndsTheProgram)
{
    std::filesystem::remove(dir / "mi.lvl");
    MapManager_SetDiscPromptLimit(-1);
    gWatch.host = host;
    // Once the prompt is up, the window's close button and "Ja" to the question.
    host->SetFrameHook([this](uint64_t) {
        gWatch.Look();
        if (gWatch.promptFrames == 2) {
            host->QueueAnswer(IDYES);
            host->Close();
            gWatch.promptFrames = 100;
        }
    });
    gEngineFrameHook = &ChangeToTheMines;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Run(), 1000 + 0) << "the quit message ends the process with status 0";
    // Ended from the prompt, the run reports no errors: the missing archive was said once when the prompt came.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "kiv2: mi.lvl: not found in the data directories; the disc prompt asks for it\n");
    const std::vector<HeadlessMessageBox> boxes = host->MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kShellQuitQuestion);
    EXPECT_EQ(boxes[0].answer, IDYES);
}

TEST_F(ProgramRunTest, ChangeToADamagedArchiveEndsWithItsErrorAndNoPrompt)
{
    // There but not an archive: the disc prompt would never help.
    Overwrite("mi.lvl", std::vector<char>(20480, char(0xA5)));
    MapManager_SetDiscPromptLimit(3);
    gWatch = PromptWatch{};
    gWatch.host = host;
    host->SetFrameHook([](uint64_t) { gWatch.Look(); });
    gEngineFrameHook = &ChangeToTheMines;
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(gWatch.promptFrames, 0);
    const std::vector<HeadlessMessageBox> boxes = host->MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("mi.lvl: level archive directory has the wrong size"), std::string::npos)
        << boxes[0].text;
    MapManager_SetDiscPromptLimit(-1);
}

TEST_F(ProgramRunTest, TheRunWithoutADisplayEndsOnAPictureOfTheGame)
{
    const uint64_t frames = 120; // what a run without a display shows (platform/host/HostSelect.cpp)
    host->SetFrameHook([this, frames](uint64_t count) {
        if (count == frames) {
            host->QueueAnswer(IDYES);
            host->Close();
        }
    });
    Run();
    const std::optional<HeadlessFrame> f = host->LastFrame();
    ASSERT_TRUE(f.has_value());
    double sum = 0;
    for (int y = 0; y < f->height; ++y) {
        for (int x = 0; x < f->width; ++x) {
            uint8_t r, g, b;
            f->Rgb(x, y, r, g, b);
            sum += r + g + b;
        }
    }
    EXPECT_GT(sum / (3.0 * f->width * f->height), 20.0) << "not a dark frame of a fade";
}

} // namespace

} // namespace program_run_test
