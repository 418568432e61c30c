// Scripted headless runs: KIV_INPUT, KIV_FRAMES and KIV_SHOT drive a small program loop to a clean end.
#include "PlatformFixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Only the process that runs AskingProc sees this count move. A death test runs its statement in a
// child, so the check on it must be made there, before the child exits.
int gTypedEnter = 0;

// The shape of the game's window procedure: it asks before closing.
LRESULT CALLBACK AskingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // A confirmed WM_CLOSE falls through to DefWindowProcA, which destroys the window. The
    // WM_DESTROY that follows posts the WM_QUIT on which RunLoop ends.
    switch (msg) {
    case WM_CLOSE:
        // The second button, No, is the default, and an answer other than IDYES returns 0 here.
        // DefWindowProcA then does not see the message and the window stays open.
        if (MessageBoxA(hwnd, "Wollen Sie wirklich aufh\xC3\xB6ren?", "Kiv's Vessanth 1.0",
                        MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
            return 0;
        }
        break;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_KEYDOWN: {
        BYTE state[256];
        GetKeyboardState(state);
        WORD ch = 0;
        // The scan code sits in bits 16 to 23 of lParam. ToAscii returns 1 when the key gives one
        // character, and Enter gives 13. Counting at WM_KEYDOWN keeps the WM_CHAR that
        // TranslateMessage may add from counting twice.
        if (ToAscii(UINT(wParam), UINT(lParam >> 16) & 0xFF, state, &ch, 0) == 1 && ch == 13) {
            ++gTypedEnter;
        }
        return 0;
    }
    default:
        break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Pumps and shows a frame per round until WM_QUIT; returns the rounds run.
int RunLoop(Host* host, int maxRounds)
{
    // Two rows of four 16-bit pixels, 5-6-5 by the masks below, so the pitch is 4 * 2 = 8 bytes.
    uint16_t pixels[4 * 2] = {0xF800, 0x07E0, 0x001F, 0xFFFF, 0, 0, 0, 0};
    HostFrame f;
    f.pixels = pixels;
    f.width = 4;
    f.height = 2;
    f.pitch = 8;
    f.bitsPerPixel = 16;
    f.redMask = 0xF800;
    f.greenMask = 0x07E0;
    f.blueMask = 0x001F;
    for (int round = 1; round <= maxRounds; ++round) {
        // Index 4 is the first pixel of the second row. Round 100 writes 0x0064 there, which the
        // masks split into red 0, green 3 and blue 4.
        pixels[4] = uint16_t(round); // each frame tells which it is
        MSG m;
        // The queue is drained before the frame is shown. A WM_QUIT found in round n therefore
        // returns n after only n - 1 frames, and the callers' expected numbers rest on this order.
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) {
                return round;
            }
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        host->Show(f);
    }
    // The quit did not come within maxRounds. The limit keeps a failed shutdown from looping
    // forever, and -1 cannot be mistaken for a round.
    return -1;
}

TEST(HostSelectTest, ScriptedRunClosesAfterTheFramesAndWritesTheShot)
{
    std::string dir = ::testing::TempDir();
    std::string script = dir + "kiv_input_test.txt";
    std::string shot = dir + "kiv_shot_select.bmp";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // script before the child opens it. The answer stands ahead of the close whose question it is
    // for.
    std::ofstream(script) << "# two presses\nf1 press ENTER\nf2 press ENTER\nf3 answer no\nf3 close\n";
    ::setenv("KIV_HOST", "headless", 1);
    ::setenv("KIV_INPUT", script.c_str(), 1);
    ::setenv("KIV_FRAMES", "6", 1);
    ::setenv("KIV_SHOT", shot.c_str(), 1);
    // The block runs in a child process, which inherits the variables set above. Six frames are
    // shown and round 7 finds WM_QUIT, the two presses give two Enter characters, and the two
    // closes give two message boxes. The child's stderr must match the pattern as well as its exit
    // code.
    EXPECT_EXIT(
        {
            Host* host = Host_CreateFromEnvironment();
            Host_Set(host);
            WNDCLASSA wc{};
            wc.lpfnWndProc = AskingProc;
            wc.lpszClassName = "KIV_WINCLASS";
            RegisterClassA(&wc);
            CreateWindowExA(0, "KIV_WINCLASS", "t", WS_VISIBLE | WS_CAPTION, 32, 64, 640, 480, nullptr, nullptr,
                            nullptr, nullptr);
            int rounds = RunLoop(host, 100);
            auto* headless = static_cast<HeadlessHost*>(host);
            // The scripted close was refused; the one after six frames was confirmed.
            bool ok = rounds == 7 && gTypedEnter == 2 && headless->MessageBoxes().size() == 2;
            std::fprintf(stderr, "rounds %d enter %d boxes %zu\n", rounds, gTypedEnter,
                         headless->MessageBoxes().size());
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "rounds 7 enter 2 boxes 2");
    ::unsetenv("KIV_INPUT");
    ::unsetenv("KIV_FRAMES");
    ::unsetenv("KIV_SHOT");
    std::error_code ec;
    // A BMP has 14 + 40 bytes of headers. Two rows of four 3-byte pixels follow, 12 bytes a row
    // and so already a multiple of four without padding, 78 in all. With the error code, a missing
    // file gives a size that fails the comparison instead of throwing.
    EXPECT_EQ(std::filesystem::file_size(shot, ec), 54u + 2 * 12);
    std::filesystem::remove(shot, ec);
    std::filesystem::remove(script, ec);
}

// In the death test's child: the run of a long script that KIV_FRAMES cuts short; says how many frames were
// shown and whether the shot holds the last of them.
static void RunPastTheScriptAndCompareTheShot(const std::string& shot)
{
    Host* host = Host_CreateFromEnvironment();
    Host_Set(host);
    auto* headless = static_cast<HeadlessHost*>(host);
    // The comparison below needs frame 100 itself, so the host is told to keep more frames than
    // the run shows.
    headless->SetKeepFrames(1000);
    WNDCLASSA wc{};
    wc.lpfnWndProc = AskingProc;
    wc.lpszClassName = "KIV_WINCLASS";
    RegisterClassA(&wc);
    CreateWindowExA(0, "KIV_WINCLASS", "t", WS_VISIBLE | WS_CAPTION, 32, 64, 640, 480, nullptr, nullptr,
                    nullptr, nullptr);
    // The shot is opened only after the loop has come to its end, since the run is what writes it.
    const int rounds = RunLoop(host, 1000);
    // The shot's second row (the first in the file, which runs bottom up) against frame 100's.
    std::ifstream in(shot, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<char> bmp((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::vector<HeadlessFrame> frames = headless->Frames();
    // The sizes are checked first because the loop indexes both buffers. It runs only while this
    // holds, so a short file or too few frames give a mismatch and no read out of range.
    bool same = bmp.size() == 54u + 2 * 12 && frames.size() >= 100;
    for (int x = 0; same && x < 4; ++x) {
        uint8_t r, g, b;
        // Index 99 is the hundredth frame, and row 1 is the one that carries the round number in
        // its first pixel.
        frames[99].Rgb(x, 1, r, g, b);
        // A 24-bit BMP stores blue, green, red. The casts matter because char may be signed, and a
        // byte such as 0xFF would then compare as -1.
        same = uint8_t(bmp[54 + 3 * x]) == b && uint8_t(bmp[55 + 3 * x]) == g && uint8_t(bmp[56 + 3 * x]) == r;
    }
    // The verdict travels as text: the child exits with 0 even on a mismatch, and the parent's
    // pattern is what tells the two apart.
    std::fprintf(stderr, "shown %llu rounds %d shot %s\n", static_cast<unsigned long long>(headless->FrameCount()),
                 rounds, same ? "frame 100" : "another frame");
    std::exit(0);
}

TEST(HostSelectTest, TheFramesEndTheRunWhateverTheScriptStillHoldsAndTheShotIsTheLastOfThem)
{
    std::string dir = ::testing::TempDir();
    std::string script = dir + "kiv_input_long.txt";
    std::string shot = dir + "kiv_shot_long.bmp";
    // Only the first entry falls within the 100 frames. RIGHT is still held when the run is cut
    // short, and the scripted close at 700 is not reached.
    std::ofstream(script) << "f20 down RIGHT\nf300 up RIGHT\nf500 press ENTER\nf700 close\n";
    ::setenv("KIV_HOST", "headless", 1);
    ::setenv("KIV_INPUT", script.c_str(), 1);
    ::setenv("KIV_FRAMES", "100", 1);
    ::setenv("KIV_SHOT", shot.c_str(), 1);
    // 101 rounds are the 100 that showed a frame and the one that found WM_QUIT.
    EXPECT_EXIT(RunPastTheScriptAndCompareTheShot(shot),
        ::testing::ExitedWithCode(0), "shown 100 rounds 101 shot frame 100");
    ::unsetenv("KIV_INPUT");
    ::unsetenv("KIV_FRAMES");
    ::unsetenv("KIV_SHOT");
    std::error_code ec;
    std::filesystem::remove(shot, ec);
    std::filesystem::remove(script, ec);
}

TEST(HostSelectTest, ABadScriptStopsTheRunWithItsLine)
{
    std::string script = ::testing::TempDir() + "kiv_input_bad.txt";
    std::ofstream(script) << "0 press ENTER\n0 fly\n";
    ::setenv("KIV_HOST", "headless", 1);
    ::setenv("KIV_INPUT", script.c_str(), 1);
    EXPECT_EXIT(Host_CreateFromEnvironment(), ::testing::ExitedWithCode(2), "line 2: unknown command");
    ::unsetenv("KIV_INPUT");
    std::remove(script.c_str());
}

TEST(HostSelectTest, ACdromThatIsNoDirectoryStopsTheRun)
{
    const std::string file = ::testing::TempDir() + "kiv_cdrom_file.txt";
    std::ofstream(file) << "not a disc\n";
    // Two ways to be no directory, a path that does not exist and a regular file, each with its
    // own reason in the message.
    const struct
    {
        std::string path;
        const char* why;
    } cases[] = {{::testing::TempDir() + "kiv_no_such_cdrom", "not found"}, {file, "a file"}};
    ::setenv("KIV_HOST", "headless", 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ::setenv("KIV_CDROM", c.path.c_str(), 1);
        // The expected text is a regular expression, hence the escaped parentheses around the
        // reason.
        EXPECT_EXIT(Host_CreateFromEnvironment(), ::testing::ExitedWithCode(2),
                    "KIV_CDROM: \"" + c.path + "\" is not a directory \\(" + c.why + "\\)");
    }
    // A directory is taken.
    ::setenv("KIV_CDROM", ::testing::TempDir().c_str(), 1);
    // The exit with 0 is reached only when the host's creation returns; a refusal would have ended
    // the child with 2.
    EXPECT_EXIT(
        {
            Host_CreateFromEnvironment();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    ::unsetenv("KIV_CDROM");
    std::remove(file.c_str());
}

TEST(HostSelectTest, FrameCountsAreWholePositiveNumbersThatFit)
{
    struct Case
    {
        const char* text;
        uint64_t value; // 0: refused
    };
    // 4294967295 is the largest 32-bit value and the last one taken; one more is refused. The long
    // row of nines would not fit in 64 bits either, so it must not wrap round to something
    // acceptable.
    const Case cases[] = {
        {"1", 1},
        {"150", 150},
        {"4294967295", 4294967295u},
        {"0", 0},
        {"-5", 0},
        {"+5", 0},
        {" 5", 0},
        {"5x", 0},
        {"", 0},
        {"4294967296", 0},
        {"99999999999999999999999", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The 7 is a marker: a refused text must leave the output as it was.
        uint64_t n = 7;
        EXPECT_EQ(Host_ParseFrameCount(c.text, &n), c.value != 0);
        EXPECT_EQ(n, c.value != 0 ? c.value : 7u);
    }
    ::setenv("KIV_HOST", "headless", 1);
    ::setenv("KIV_FRAMES", "-5", 1);
    // The same refusal seen from the environment ends the process with 2 and quotes the text it
    // was given.
    EXPECT_EXIT(Host_CreateFromEnvironment(), ::testing::ExitedWithCode(2),
                "KIV_FRAMES: expected a number of shown frames from 1 to 4294967295, got \"-5\"");
    ::unsetenv("KIV_FRAMES");
}

} // namespace
