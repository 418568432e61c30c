// Tests of the shell: option parsing, the display check, frame pacing, the window hook and the close question.
#include "POS/SYS.h"
#include "POS/VGA.h"
#include "PSXEmu/LIBGPU.h"
#include "PSXEmu/LIBGPU_compsprite.h"
#include "PSXEmu/PSXEMU.h"
#include "engine/core/Shell.h"
#include "engine/core/ShellCalls.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundTables.h"
#include "platform/ddraw.h"
#include "platform/host/headless.h"
#include "platform/winapi.h"
#include "tests/harness/EngineHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the shell against a headless host, so that time, offered display modes and message box
// answers come from the test. InstallHost also makes a process exit arrive as a ProcessExit
// exception, which the display and close tests catch to read the exit code. The shell keeps its
// state in globals, so the fixtures end with EndShell, and those built on ShellTestBase also start
// from cleared state and a zero frame count. The window tests call the hook directly for its
// result and go through SYS_WindowProc where the effect on the window matters.
HeadlessHost* InstallHost()
{
    auto* host = static_cast<HeadlessHost*>(Host_CreateHeadless());
    Host_Set(host);
    Kernel_SetExitThrows(true);
    return host;
}

// Whatever a test here started goes again, so that the next one starts the shell afresh.
void EndShell()
{
    Harness_EndShell();
    DDraw_SetOfferedModes(nullptr, 0);
    VGA_FullScreenSet(0);
    PSXEMU_VideoRelease();
    PSXEMU_SuppressPresent = 0;
    gShellState = ShellState{};
    gShellCallLog = ShellCallLog{};
    Kernel_SetExitThrows(false);
}

// A derived SetUp has to call this one first: it replaces gShellState as a whole, so an option or
// time set earlier would be lost.
class ShellTestBase : public ::testing::Test
{
protected:
    // Other test files of the program run frames through the shell's pacing too.
    void SetUp() override
    {
        gShellState = ShellState{};
        gShellCallLog = ShellCallLog{};
        // EndShell leaves this counter alone, so it is zeroed here for the test that compares
        // exact counts.
        gPresentedFrames = 0;
    }
    void TearDown() override { EndShell(); }
};

// One command line with the state expected after Shell_Init. copyModeOption is what the shell
// stores and copyMode what the video layers end up with, and the two differ: no option gives 0 and
// 2, -qvfast gives 2 and 0, -qvfastest gives 1 and 1.
struct OptionCase
{
    // Becomes the last part of the test's name, so it has to be unique and free of spaces and
    // punctuation.
    const char* name;
    const char* commandLine;
    uint8_t showFps, noSkip, fastMode;
    int32_t fastFills, copyModeOption;
    uint8_t debugKeys;
    int copyMode, pictureQuality;
};

class ShellOptionTest : public ::testing::TestWithParam<OptionCase>
{
protected:
    void TearDown() override { EndShell(); }
};

TEST_P(ShellOptionTest, OptionsAreFoundAnywhereInTheCommandLine)
{
    const OptionCase& c = GetParam();
    InstallHost();
    SYS_Init(0);
    // Cleared first, so that the 1 checked below can only have been set during Shell_Init.
    gSemiTransEnabled = 0;
    Shell_Init(c.commandLine, c.commandLine);
    EXPECT_EQ(gShellState.showFps, c.showFps);
    EXPECT_EQ(gShellState.noSkip, c.noSkip);
    EXPECT_EQ(gShellState.fastMode, c.fastMode);
    EXPECT_EQ(gShellState.fastFills, c.fastFills);
    EXPECT_EQ(gShellState.copyMode, c.copyModeOption);
    EXPECT_EQ(gShellState.debugKeys, c.debugKeys);
    EXPECT_EQ(VGA_GetCopyMode(), c.copyMode);
    EXPECT_EQ(PSXEMU_CopyMode, c.copyMode);
    EXPECT_EQ(gShellCallLog.pictureQuality, c.pictureQuality);
    EXPECT_EQ(gSemiTransEnabled, 1);
    EXPECT_EQ(gShellCallLog.fileBackEnd, 1);
    // The shell is set up as a whole: window, video memory, hook, a usable display.
    EXPECT_NE(SYS_GetWindow(), nullptr);
    EXPECT_TRUE(PSXEMU_VramAllocated);
    EXPECT_EQ(PSXEMU_Hooks[1], &Shell_OnPresent);
    EXPECT_EQ(PSXEMU_DispType, DISPTYPE_RGB565);
    // The checks above do not return on failure, so the shutdown is reached in either case, before
    // TearDown clears the rest.
    SYS_Shutdown();
}

// Options are found as plain substrings, with case kept. -qvfastest contains -qvfast, so fastMode
// and fastFills become 1 for both, while the copy option becomes 1 instead of 2.
const OptionCase kOptionCases[] = {
    {"None", "", 0, 0, 0, 0, 0, 0, 2, 1},
    {"Fps", "-qvfps", 1, 0, 0, 0, 0, 0, 2, 1},
    {"FpsInsideAWord", "x-qvfpsy", 1, 0, 0, 0, 0, 0, 2, 1},
    {"NoSkip", "-qvnoskip", 0, 1, 0, 0, 0, 0, 2, 1},
    {"Fast", "-qvfast", 0, 0, 1, 1, 2, 0, 0, 0},
    {"FastestIncludesFast", "-qvfastest", 0, 0, 1, 1, 1, 0, 1, 0},
    {"Cheat", "-qvcheat", 0, 0, 0, 0, 0, 1, 2, 1},
    {"All", "-qvcheat -qvfastest -qvnoskip -qvfps", 1, 1, 1, 1, 1, 1, 1, 0},
    {"CaseMatters", "-QVFPS", 0, 0, 0, 0, 0, 0, 2, 1},
};
INSTANTIATE_TEST_SUITE_P(Cases, ShellOptionTest, ::testing::ValuesIn(kOptionCases),
                         [](const ::testing::TestParamInfo<OptionCase>& p) { return std::string(p.param.name); });

// The parameter is the depth in bits of the one display mode on offer.
class ShellDisplayTest : public ::testing::TestWithParam<int>
{
protected:
    void TearDown() override { EndShell(); }
};

TEST_P(ShellDisplayTest, ScreensWithoutAHighColourModeEndTheProgramWithTheMessage)
{
    HeadlessHost* host = InstallHost();
    DDrawMode mode;
    mode.format.bitsPerPixel = GetParam();
    mode.format.redMask = 0xFF0000;
    mode.format.greenMask = 0x00FF00;
    mode.format.blueMask = 0x0000FF;
    // With this as the sole mode there is no 16-bit one to choose. The list is global and is
    // emptied again by EndShell.
    DDraw_SetOfferedModes(&mode, 1);
    SYS_Init(0);
    // Shell_Init is not called here, so the test makes the window and sets the output device
    // itself before it asks for the display mode.
    ASSERT_EQ(SYS_CreateWindow("KIV_WINCLASS", "t", 32, 64, 640, 480), 0);
    SYS_SetOutputDevice(SYS_GetWindow());
    // Stays -1 if the shell returns without ending the program, which then fails the check for
    // exit code 0.
    int code = -1;
    try {
        Shell_SetDisplayMode();
    } catch (const ProcessExit& e) {
        code = e.code;
    }
    EXPECT_EQ(code, 0);
    // One matching box is enough, so other messages before or after it do not fail the test.
    bool shown = false;
    for (const HeadlessMessageBox& box : host->MessageBoxes()) {
        shown = shown || (box.text == kShellDisplayMessage && box.caption == "Warning");
    }
    EXPECT_TRUE(shown);
}
INSTANTIATE_TEST_SUITE_P(Depths, ShellDisplayTest, ::testing::Values(24, 32),
                         [](const ::testing::TestParamInfo<int>& p) { return "Bits" + std::to_string(p.param); });

class ShellPacingTest : public ShellTestBase
{
protected:
    void SetUp() override
    {
        ShellTestBase::SetUp();
        host_ = InstallHost();
        // With a quantum of 0 the shell measures just the intervals passed to Advance: ten of 30
        // ms add up to exactly the 300 checked below.
        host_->SetQuantum(0);
        // With lastFrameTime at 0, the first pacing call after Advance(0) sees an interval of 1000
        // ms.
        host_->SetClock(1000);
        // The intervals of earlier frames in the process are not this test's; its first counts from time 0.
        Shell_ResetFramePacing();
        gShellState.lastFrameTime = 0;
    }
    // Runs one pacing call per interval; returns the drawn (1) / skipped (0) pattern.
    std::string Run(const std::vector<int>& intervals)
    {
        std::string pattern;
        // Time moves before the call, so character n of the pattern belongs to interval n.
        for (int ms : intervals) {
            host_->Advance(uint32_t(ms));
            Shell_FramePacing();
            // Relies on the flag being exactly 0 or 1.
            pattern += char('0' + gDrawThisFrame);
        }
        return pattern;
    }
    HeadlessHost* host_ = nullptr;
};

// The rule works on the sum of the last ten intervals: while it is above 400 ms, every second
// frame is skipped.
TEST_F(ShellPacingTest, FastFramesAreAllDrawnSlowOnesAlternate)
{
    // The first interval counts from time 0 and is long; the rule settles within ten frames.
    Run({0});
    Run(std::vector<int>(10, 30));
    EXPECT_EQ(Run(std::vector<int>(10, 30)), "1111111111");
    EXPECT_EQ(gShellState.frameTimeSum, 300);
    // Each 50 ms interval pushes out one of 30 ms and adds 20 to the sum of 300: the fifth gives
    // 400, which is still drawn, and the sixth 420, which is skipped.
    EXPECT_EQ(Run(std::vector<int>(10, 50)), "1111101010"); // over 400 ms from the sixth long interval on
    // The sum falls from 500 to 480, 460, 440 and 420, so skipping goes on. The run before ended
    // on a skipped frame, so this one begins with a drawn one.
    EXPECT_EQ(Run(std::vector<int>(4, 30)), "1010");        // still above 400 ms: never two skips in a row
}

// Ten intervals of 80 ms add up to 800, twice the sum above which frames are otherwise skipped.
TEST_F(ShellPacingTest, NoSkipDrawsEveryFrame)
{
    gShellState.noSkip = 1;
    EXPECT_EQ(Run(std::vector<int>(12, 80)), "111111111111");
}

class ShellFpsTest : public ShellTestBase
{
};

// Shell_MeasureFps takes a running frame total and divides its growth by the time since the last
// measurement: the third call gives (45 - 15) / 0.5 s = 60. The total of 100 passed half-way is
// neither used nor remembered, or the growth would be negative.
TEST_F(ShellFpsTest, MeasuredAgainstHalfASecondAgoThenEveryHalfSecond)
{
    HeadlessHost* host = InstallHost();
    host->SetQuantum(0);
    // Counted from clock 0, 15 frames would give 1.5 per second; the expected 30 shows that the
    // first call assumes a start 500 ms earlier.
    host->SetClock(10000);
    EXPECT_FLOAT_EQ(Shell_MeasureFps(15), 30.0f); // 15 frames over the first 500 ms
    host->Advance(250);
    EXPECT_FLOAT_EQ(Shell_MeasureFps(100), 30.0f); // unchanged between measurements
    // Now exactly 500 ms have passed, which is enough for a new measurement.
    host->Advance(250);
    EXPECT_FLOAT_EQ(Shell_MeasureFps(45), 60.0f);
}

// Tests that send messages through SYS_WindowProc set the hook themselves; the others call
// Shell_WindowProc directly.
class ShellWindowTest : public ShellTestBase
{
protected:
    void SetUp() override
    {
        ShellTestBase::SetUp();
        host_ = InstallHost();
        SYS_Init(0);
        // A failure here skips the test body, which would otherwise work without a window.
        ASSERT_EQ(SYS_CreateWindow("KIV_WINCLASS", "Varnholt Kiv's Vessanth", 32, 64, 640, 480), 0);
        SYS_SetOutputDevice(SYS_GetWindow());
        window_ = SYS_GetWindow();
    }
    HeadlessHost* host_ = nullptr;
    HWND window_ = nullptr;
};

// The result tells the hook's caller how to go on. The close tests below show two of the values at
// work: -1 keeps the window, 0 lets the close take its course. The two menu rows differ only in
// the high word of lParam, which Windows sets for the system menu.
TEST_F(ShellWindowTest, MessageResultsFollowTheHookProtocol)
{
    struct Case
    {
        const char* name;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        LONG result;
    } cases[] = {
        {"setcursor", WM_SETCURSOR, 0, 0, -1},
        {"caption click", WM_NCLBUTTONDOWN, 0, 0, -1},
        {"key down", WM_KEYDOWN, 'A', 0, 0},
        {"key up", WM_KEYUP, 'A', 0, 1},
        {"alt", WM_SYSKEYDOWN, VK_MENU, 0, -1},
        {"alt space", WM_SYSKEYDOWN, VK_SPACE, 0, -1},
        {"alt x", WM_SYSKEYDOWN, 'X', 0, 0},
        {"timer", WM_TIMER, 0, 0, 1},
        {"system menu", WM_INITMENUPOPUP, 0, LPARAM(1) << 16, -1},
        {"menu", WM_INITMENUPOPUP, 0, 0, 0},
        {"paint", WM_PAINT, 0, 0, 1},
        {"other", WM_MOVE, 0, 0, 0},
    };
    // The rows share one window and one key state and run in order, so A is pressed before it is
    // released.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Shell_WindowProc(window_, c.message, c.wParam, c.lParam), c.result);
    }
}

TEST_F(ShellWindowTest, KeysAndQuickSaveRequests)
{
    Shell_WindowProc(window_, WM_KEYDOWN, VK_F5, 0);
    EXPECT_EQ(gShellState.quickSaveRequest, 1);
    EXPECT_EQ(gShellState.quickLoadRequest, 0);
    Shell_WindowProc(window_, WM_KEYDOWN, VK_F6, 0);
    EXPECT_EQ(gShellState.quickLoadRequest, 1);
    EXPECT_TRUE(KEY_IsDown(VK_F6));
    Shell_WindowProc(window_, WM_KEYUP, VK_F6, 0);
    EXPECT_FALSE(KEY_IsDown(VK_F6));
    Shell_WindowProc(window_, WM_KEYDOWN, 'Q', 0);
    // No key-up message is sent for Q, so only the loss of focus can clear it.
    Shell_WindowProc(window_, WM_KILLFOCUS, 0, 0);
    EXPECT_FALSE(KEY_WasPressed('Q')) << "losing the focus releases every key";
    EXPECT_EQ(gShellState.quickSaveRequest, 1) << "requests stay until the pause menu takes them";
}

TEST_F(ShellWindowTest, CloseQuestionNoKeepsTheGameAndResumesTheSound)
{
    // A level's sequence table is open, as in play (its rows hold no data: nothing sounds).
    gSequenceTable = gSequenceTableRows;
    // Closes the table even when an ASSERT below returns early; left open, it would make the sound
    // count as playing in the next test.
    struct Closed
    {
        ~Closed() { gSequenceTable = nullptr; }
    } closed;
    // The answer is queued before the message, because the question is asked and answered within
    // the window procedure call.
    host_->QueueAnswer(IDNO);
    EXPECT_EQ(Shell_WindowProc(window_, WM_CLOSE, 0, 0), -1);
    EXPECT_EQ(gShellCallLog.soundStops, 1);
    EXPECT_EQ(gShellCallLog.soundResumes, 1);
    const auto boxes = host_->MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Wollen Sie wirklich aufhören?");
    EXPECT_EQ(boxes[0].caption, "Kiv's Vessanth 1.0");
    // MB_DEFBUTTON2 makes No the default, so a stray Enter does not end the game.
    EXPECT_EQ(boxes[0].type, MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION);
    // Through the real window procedure the window stays and no quit message comes.
    SYS_SetWindowHook(Shell_WindowProc);
    host_->QueueAnswer(IDNO);
    SYS_WindowProc(window_, WM_CLOSE, 0, 0);
    EXPECT_NO_THROW(Shell_PumpMessages());
    EXPECT_NE(SYS_GetWindow(), nullptr);
}

// Yes returns 0 and, on the way through SYS_WindowProc, leads to a quit that Shell_PumpMessages
// turns into a process exit with code 0.
TEST_F(ShellWindowTest, CloseQuestionYesEndsTheProgramAtTheNextPump)
{
    SYS_SetWindowHook(Shell_WindowProc);
    host_->QueueAnswer(IDYES);
    EXPECT_EQ(Shell_WindowProc(window_, WM_CLOSE, 0, 0), 0);
    EXPECT_EQ(gShellCallLog.soundStops, 0) << "nothing to stop without sequences";
    host_->QueueAnswer(IDYES);
    SYS_WindowProc(window_, WM_CLOSE, 0, 0);
    int code = -1;
    try {
        // Bounded, so that a quit that never comes leaves code at -1 instead of looping for ever.
        for (int i = 0; i < 5; ++i) {
            Shell_PumpMessages();
        }
    } catch (const ProcessExit& e) {
        code = e.code;
    }
    EXPECT_EQ(code, 0);
}

class ShellPresentTest : public ShellTestBase
{
};

// A call with 1 clears the suppress flag and counts nothing; a call with 0 counts one
// presentation.
TEST_F(ShellPresentTest, HookClearsTheSuppressFlagAfterTheSwitchAndCountsPresentations)
{
    InstallHost();
    PSXEMU_SuppressPresent = 1;
    EXPECT_EQ(Shell_OnPresent(1), 0);
    EXPECT_EQ(PSXEMU_SuppressPresent, 0);
    EXPECT_EQ(gPresentedFrames, 0);
    EXPECT_EQ(Shell_OnPresent(0), 0);
    EXPECT_EQ(gPresentedFrames, 1);
}

} // namespace

namespace {

// The text has nine characters with its trailing space, so its box is 9 * 6 = 54 pixels wide and
// 10 high: x from 4 to 57, y from 4 to 13.
TEST_F(ShellFpsTest, FrameRateTextIsDrawnIntoVideoMemoryAtItsPlace)
{
    InstallHost();
    PSXEMU_Init(0);
    ASSERT_EQ(PSXEMU_SetDispType(DISPTYPE_RGB565), 0);
    ASSERT_EQ(PSXEMU_VideoAlloc(), 0);
    uint16_t* vram = PSXEMU_VramLock();
    ASSERT_NE(vram, nullptr);
    // A fill unlike the text colour, so that magenta pixels found later were put there by
    // Shell_DrawFps.
    std::fill_n(vram, kVramPixels, uint16_t(0x0020));
    // Emptied before drawing, so that the check of band 0 at the end shows the text marked its
    // area as dirty.
    VGA_ClearDirty();
    Shell_DrawFps(vram, 4, 4, 30.25f);
    // "30.2 fps " in the built-in 6 x 10 cells, magenta on black, opaque.
    const uint16_t magenta = PSXEMU_Pack5(31, 16, 31);
    int inside = 0, outside = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 120; ++x) {
            // The mask bit is taken off first, since it is no part of the colour.
            const bool ink = (vram[y * kVramWidth + x] & ~PSXEMU_MaskBit()) == magenta;
            const bool inBox = x >= 4 && x < 4 + 9 * 6 && y >= 4 && y < 14;
            (inBox ? inside : outside) += ink;
        }
    }
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);
    EXPECT_GE(VGA_DirtyBands[0].left, 0);
    // The lock is given back before the memory goes. EndShell releases the video memory once more,
    // so PSXEMU_VideoRelease has to accept a second call.
    PSXEMU_VramUnlock();
    PSXEMU_VideoRelease();
}

} // namespace
