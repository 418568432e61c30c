// The movie object and player run headless on movies from the data kit: frames reach the window in order at the
// movie's rate on the virtual clock, the sound plays in step with them, keys end a movie after its first frames,
// the last frame lands in video memory, and missing movies are looked for where they may be and then skipped.
#include "frontend/movie/MoviePlayer.h"
#include "frontend/movie/MovieObject.h"

#include "POS/MYDDRAW.h"
#include "POS/SND.h"
#include "POS/SYS.h"
#include "POS/VGA.h"
#include "PSXEmu/LIBCD.h"
#include "PSXEmu/PSXEMU.h"
#include "engine/core/ObjectFlag.h"
#include "engine/core/Shell.h"
#include "engine/core/ShellCalls.h"
#include "frontend/movie/MovieFileBackEnd.h"
#include "platform/dsound.h"
#include "platform/host/headless.h"
#include "platform/winapi.h"
#include "tests/harness/EngineHarness.h"
#include "tools/datakit/QvvWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kBits = 6;           // frame-number squares across the picture
constexpr int kPictureWidth = 96;  // one macroblock per square
constexpr int kPictureHeight = 32; // two macroblock rows
constexpr int kFps = 15;
constexpr int kRate = 22050;
constexpr int kSamplesPerFrame = kRate / kFps;

// Frame f shows f + 1 in binary (a black screen reads 0): square b white when bit b is set. The lower row is a
// gradient.
QvvPicture NumberedFrame(int f)
{
    RgbPicture rgb(kPictureWidth, kPictureHeight);
    for (int y = 0; y < kPictureHeight; ++y) {
        for (int x = 0; x < kPictureWidth; ++x) {
            if (y >= 16) {
                const auto v = uint8_t(x * 255 / kPictureWidth);
                rgb.Set(x, y, v, uint8_t(255 - v), uint8_t(y * 6));
            } else {
                const uint8_t v = (((f + 1) >> (x / 16)) & 1) ? 235 : 20;
                rgb.Set(x, y, v, v, v);
            }
        }
    }
    return QvvPicture_FromRgb(rgb);
}

double ToneHz(size_t sample)
{
    return sample < size_t(kRate) ? 330.0 : 660.0;
}

std::vector<uint8_t> NumberedMovie(int frames, bool sound)
{
    QvvMovieSpec spec;
    spec.width = kPictureWidth;
    spec.height = kPictureHeight;
    spec.fps = kFps;
    std::vector<QvvPicture> pictures;
    for (int f = 0; f < frames; ++f) {
        pictures.push_back(NumberedFrame(f));
    }
    std::vector<int16_t> samples;
    if (sound) {
        spec.audio = true;
        spec.sampleRate = kRate;
        spec.samplesPerFrame = kSamplesPerFrame;
        spec.leadIn = 2;
        samples.resize(size_t(frames + spec.leadIn) * kSamplesPerFrame);
        double phase = 0;
        for (size_t i = 0; i < samples.size(); ++i) {
            phase += 2 * std::numbers::pi * ToneHz(i) / kRate;
            samples[i] = int16_t(std::lround(12000 * std::sin(phase)));
        }
    }
    return QvvWriter_Write(spec, pictures, samples);
}

// The frame a shown frame is (-1 for a black screen), read at the centre of each square (the picture is drawn at 2x2).
int FrameNumber(const HeadlessFrame& frame)
{
    int n = 0;
    for (int b = 0; b < kBits; ++b) {
        uint8_t r, g, bl;
        frame.Rgb(2 * (16 * b + 8), 16, r, g, bl);
        if (g > 128) {
            n |= 1 << b;
        }
    }
    return n - 1;
}

struct Shown
{
    int number;
    uint64_t us;
};

// The window, the display and the sound device are made once for all the tests here, as the program makes them
// once; each test gets its own data directory.
class MoviePlayerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        host_ = static_cast<HeadlessHost*>(Host_CreateHeadless());
        Host_Set(host_);
        Kernel_SetExitThrows(true);
        Harness_Boot(HarnessBoot::ListsOnly);
        SYS_Init(0);
        gShellState = ShellState{};
        Shell_Init("", "");
        SYS_SetWindowHook(Shell_WindowProc);
        SND_Init(kRate, 16, 1);
    }
    static void TearDownTestSuite()
    {
        SND_Shutdown();
        Harness_Shutdown();
        // The window and the shell's state go with the suite, so that a later test can start the shell again.
        Harness_EndShell();
        Kernel_SetExitThrows(false);
        Host_Set(nullptr);
        delete host_;
        host_ = nullptr;
    }
    void SetUp() override
    {
        ASSERT_NE(gDD.back, nullptr);
        ASSERT_TRUE(host_->AudioIsOpen());
        shell_ = gShellState;
        dir_ = fs::temp_directory_path() / ("movieplayer_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        ASSERT_EQ(CdSetDataDirs(dir_.string().c_str(), dir_.string().c_str(), dir_.string().c_str()), 0);
        gMovieObjectCount = 0;
        host_->ClearAudioCapture();
        captureOriginUs_ = host_->ClockUs();
        host_->SetFrameHook([this](uint64_t) {
            if (std::optional<HeadlessFrame> f = host_->LastFrame()) {
                shown_.push_back({FrameNumber(*f), host_->ClockUs()});
            }
        });
    }
    void TearDown() override
    {
        DSound_SetStalled(false);
        host_->SetFrameHook(nullptr);
        gShellState = shell_;
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    void Write(const fs::path& path, const std::vector<uint8_t>& bytes)
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // The movie's frames in the order they first reached the window (black screens left out), with the time of
    // that show.
    std::vector<Shown> FirstShows() const
    {
        std::vector<Shown> out;
        for (const Shown& s : shown_) {
            if (s.number >= 0 && (out.empty() || out.back().number != s.number)) {
                out.push_back(s);
            }
        }
        return out;
    }
    // Virtual microseconds from the audio's start to the first rising zero crossing of the higher tone.
    std::optional<uint64_t> PitchChangeUs() const
    {
        const std::vector<uint8_t> bytes = host_->AudioCapture();
        const HostAudioFormat format = host_->AudioFormatOpened();
        const size_t frameBytes = size_t(format.channels) * 2;
        std::optional<size_t> lastRise;
        int16_t previous = 0;
        for (size_t i = 0; i + frameBytes <= bytes.size(); i += frameBytes) {
            const auto s = int16_t(bytes[i] | bytes[i + 1] << 8);
            if (previous < 0 && s >= 0) {
                const size_t at = i / frameBytes;
                // A period near 33 samples instead of 67: the 660 Hz tone has begun.
                if (lastRise && at - *lastRise < 50 && at - *lastRise > 20) {
                    return *lastRise * 1000000 / format.sampleRate;
                }
                lastRise = at;
            }
            previous = s;
        }
        return std::nullopt;
    }

    static inline HeadlessHost* host_ = nullptr;
    uint64_t captureOriginUs_ = 0;
    ShellState shell_ = {};
    fs::path dir_;
    std::vector<Shown> shown_;
};

void ExpectEveryFrameInOrder(const std::vector<Shown>& shows, int frames)
{
    std::vector<int> numbers;
    for (const Shown& s : shows) {
        numbers.push_back(s.number);
    }
    std::vector<int> expected(static_cast<size_t>(frames), 0);
    for (int f = 0; f < frames; ++f) {
        expected[size_t(f)] = f;
    }
    EXPECT_EQ(numbers, expected);
}

TEST_F(MoviePlayerTest, PictureAndSoundKeepStepOnTheVirtualClock)
{
    const int frames = 30;
    Write(dir_ / "SYNC.qvv", NumberedMovie(frames, true));
    EXPECT_TRUE(Movie_Play("SYNC.STR"));

    const std::vector<Shown> shows = FirstShows();
    ExpectEveryFrameInOrder(shows, frames);
    ASSERT_GE(shows.size(), size_t(frames));
    const Shown* first = shows.data();
    for (int f = 1; f < frames; ++f) {
        const double ms = double(first[f].us - first[0].us) / 1000.0;
        EXPECT_NEAR(ms, f * 1000.0 / kFps, 1000.0 / kFps) << "frame " << f;
    }
    // The tone rises at the start of second 1, which is frame 15 of the picture.
    const std::optional<uint64_t> change = PitchChangeUs();
    ASSERT_TRUE(change.has_value());
    const double pictureMs = double(first[15].us - captureOriginUs_) / 1000.0;
    EXPECT_NEAR(double(*change) / 1000.0, pictureMs, 1000.0 / kFps);

    // The last frame is handed to the game: the even screen lines in video memory lines 0-239.
    const std::optional<HeadlessFrame> last = host_->LastFrame();
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(FrameNumber(*last), frames - 1);
    ASSERT_NE(_psxemu_videomem.memory, nullptr);
    for (int y : {0, 16, 20, 63}) {
        for (int x : {8, 40, 100, 180}) {
            const auto* screen = reinterpret_cast<const uint16_t*>(last->pixels.data()) + size_t(2 * y) * 640;
            EXPECT_EQ(_psxemu_videomem.memory[size_t(y) * 1024 + size_t(x)], screen[x]) << x << "," << y;
        }
    }
}

TEST_F(MoviePlayerTest, ARoundTripThroughEncoderAndPlayerKeepsThePicture)
{
    const int w = 160, h = 112;
    const RgbPicture source = TestPicture_Draw(w, h, 7);
    QvvMovieSpec spec;
    spec.width = w;
    spec.height = h;
    spec.quant = 1;
    const std::vector<QvvPicture> pictures(3, QvvPicture_FromRgb(source));
    Write(dir_ / "TRIP.qvv", QvvWriter_Write(spec, pictures, {}));
    EXPECT_TRUE(Movie_Play("TRIP.STR"));
    // Video memory line y holds screen line 2y, where movie row y is drawn at twice its width (5-6-5 pixels).
    double squares = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint16_t p = _psxemu_videomem.memory[size_t(y) * 1024 + size_t(2 * x)];
            const int got[3] = {(p >> 11) * 255 / 31, ((p >> 5) & 63) * 255 / 63, (p & 31) * 255 / 31};
            for (int c = 0; c < 3; ++c) {
                const double d = got[c] - source.At(x, y)[c];
                squares += d * d;
            }
        }
    }
    const double psnr = 10 * std::log10(255.0 * 255.0 / (squares / (3.0 * w * h)));
    EXPECT_GT(psnr, 30.0);
}

TEST_F(MoviePlayerTest, WithoutSoundThePictureRunsOnTheFrameClockAndSkipsNothing)
{
    const int frames = 20;
    Write(dir_ / "QUIET.qvv", NumberedMovie(frames, false));
    EXPECT_TRUE(Movie_Play("QUIET.STR"));
    const std::vector<Shown> shows = FirstShows();
    ExpectEveryFrameInOrder(shows, frames);
    ASSERT_GE(shows.size(), size_t(frames));
    const Shown* first = shows.data();
    for (int f = 1; f < frames; ++f) {
        const double ms = double(first[f].us - first[0].us) / 1000.0;
        EXPECT_GE(ms, f * 1000.0 / kFps - 1.0) << "frame " << f;
        EXPECT_LE(ms, f * 1000.0 / kFps + 5.0) << "frame " << f;
    }
}

TEST_F(MoviePlayerTest, FastestCopyModeDrawsEveryOtherLineAndClearsTheRest)
{
    const int frames = 6;
    Write(dir_ / "LINES.qvv", NumberedMovie(frames, false));
    gShellState.copyMode = 1;
    EXPECT_TRUE(Movie_Play("LINES.STR"));
    ExpectEveryFrameInOrder(FirstShows(), frames);
    const std::optional<HeadlessFrame> last = host_->LastFrame();
    ASSERT_TRUE(last.has_value());
    const auto* screen = reinterpret_cast<const uint16_t*>(last->pixels.data());
    int lit = 0;
    for (int y = 0; y < 2 * kPictureHeight; ++y) {
        for (int x = 0; x < 2 * kPictureWidth; ++x) {
            const uint16_t p = screen[size_t(y) * 640 + size_t(x)];
            if (y % 2) {
                ASSERT_EQ(p, 0) << x << "," << y;
            } else {
                lit += p != 0;
                ASSERT_EQ(_psxemu_videomem.memory[size_t(y / 2) * 1024 + size_t(x)], p) << x << "," << y;
            }
        }
    }
    EXPECT_GT(lit, kPictureWidth * kPictureHeight / 2);
}

TEST_F(MoviePlayerTest, AHoldUpLongerThanTheSoundBufferIsCaughtUpAndKeepsTheToneInStep)
{
    const int frames = 30;
    Write(dir_ / "HELD.qvv", NumberedMovie(frames, true));
    // The game is held up for 600 ms (nine frames; the sound buffer holds eight) right after frame 3 is shown.
    bool held = false;
    host_->SetFrameHook([this, &held](uint64_t) {
        if (std::optional<HeadlessFrame> f = host_->LastFrame()) {
            shown_.push_back({FrameNumber(*f), host_->ClockUs()});
            if (shown_.back().number == 3 && !held) {
                held = true;
                host_->Advance(600);
            }
        }
    });
    EXPECT_TRUE(Movie_Play("HELD.STR"));
    ASSERT_TRUE(held);
    const std::vector<Shown> shows = FirstShows();
    std::vector<bool> seen(size_t(frames), false);
    const Shown* fifteen = nullptr;
    for (const Shown& s : shows) {
        seen[size_t(s.number)] = true;
        if (s.number == 15) {
            fifteen = &s;
        }
    }
    EXPECT_FALSE(seen[8]) << "the picture skips frames to catch up with the sound";
    // The sound played on through the hold-up, so the movie still takes its own length.
    const double lastMs = double(shows.back().us - shows.front().us) / 1000.0;
    EXPECT_NEAR(lastMs, (frames - 1) * 1000.0 / kFps, 2 * 1000.0 / kFps);
    ASSERT_NE(fifteen, nullptr);
    const std::optional<uint64_t> change = PitchChangeUs();
    ASSERT_TRUE(change.has_value());
    EXPECT_NEAR(double(*change) / 1000.0, double(fifteen->us - captureOriginUs_) / 1000.0, 1000.0 / kFps);
}

TEST_F(MoviePlayerTest, AStalledSoundDeviceIsDroppedAndThePictureGoesOnByTheClock)
{
    const int frames = 20;
    Write(dir_ / "STALL.qvv", NumberedMovie(frames, true));
    DSound_SetStalled(true);
    const uint64_t start = host_->ClockUs();
    EXPECT_TRUE(Movie_Play("STALL.STR"));
    const std::vector<Shown> shows = FirstShows();
    ExpectEveryFrameInOrder(shows, frames);
    ASSERT_GE(shows.size(), size_t(frames));
    const Shown* first = shows.data();
    // Frame 1 waits for a cursor that never moves until its time plus two seconds; then the clock leads.
    const double gaveUpMs = double(first[1].us - start) / 1000.0;
    EXPECT_GT(gaveUpMs, 2000.0);
    EXPECT_LT(gaveUpMs, 2000.0 + 4 * 1000.0 / kFps);
    const double restMs = double(first[frames - 1].us - first[1].us) / 1000.0;
    EXPECT_LT(restMs, (frames - 1) * 1000.0 / kFps);
}

TEST_F(MoviePlayerTest, EscOrEnterEndsTheMovieOnlyAfterItsFirstFrames)
{
    struct Case
    {
        const char* name;
        int vk;
        int pressedInFrame; // of the picture; the movie's counter adds the 2 lead-in frames
        bool ends;
    } cases[] = {
        {"Esc early is ignored", VK_ESCAPE, 5, false},
        {"Enter early is ignored", VK_RETURN, 10, false},
        {"Esc later ends", VK_ESCAPE, 20, true},
        {"Enter later ends", VK_RETURN, 25, true},
    };
    const int frames = 40;
    Write(dir_ / "KEYS.qvv", NumberedMovie(frames, true));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shown_.clear();
        // The press comes while the picture of that frame is up.
        host_->SetClock(0);
        host_->Press(uint32_t(c.vk), HeadlessWhen::AtMs(uint32_t(c.pressedInFrame * 1000 / kFps + 30)));
        EXPECT_TRUE(Movie_Play("KEYS.STR"));
        const std::vector<Shown> shows = FirstShows();
        ASSERT_FALSE(shows.empty());
        const int lastShown = shows.back().number;
        if (c.ends) {
            EXPECT_LE(lastShown, c.pressedInFrame + 2);
            EXPECT_GE(lastShown, c.pressedInFrame);
        } else {
            EXPECT_EQ(lastShown, frames - 1);
        }
        EXPECT_EQ(FrameNumber(*host_->LastFrame()), lastShown) << "the window keeps the movie's last frame";
        EXPECT_EQ(host_->PendingInput(), 0u);
    }
}

TEST_F(MoviePlayerTest, MovieObjectsPlayTheRegisteredSlotsInTurnAndSkipWhatIsMissing)
{
    Write(dir_ / "ONE.qvv", NumberedMovie(3, false));
    Write(dir_ / "movies" / "THREE.qvv", NumberedMovie(5, false)); // the second directory's movie folder
    uint32_t tokens[3] = {9, 9, 9};
    Movie_LocateFiles("ONE.STR;1", "GONE.STR", "THREE.STR", &tokens[0], &tokens[1], &tokens[2]);
    EXPECT_EQ(tokens[0], kMovieToken1);
    EXPECT_EQ(tokens[1], kMovieToken2);
    EXPECT_EQ(tokens[2], kMovieToken3);

    std::vector<int> lastShown;
    for (int i = 0; i < 3; ++i) {
        auto* movie = new MovieObject(i + 1, tokens[i], 1, 0, 100);
        EXPECT_EQ(gMovieObjectCount, 1);
        EXPECT_EQ(movie->movieFlags, 4);
        shown_.clear();
        while (gMovieObjectCount > 0) {
            movie->Update();
        }
        EXPECT_TRUE(movie->Has(ObjectFlag::Dead));
        lastShown.push_back(FirstShows().empty() ? -1 : FirstShows().back().number);
    }
    EXPECT_EQ(lastShown[0], 2);
    EXPECT_EQ(lastShown[1], -1) << "a missing movie shows nothing";
    EXPECT_EQ(lastShown[2], 4);
    EXPECT_EQ(gMovieNames.next, 0) << "after slot 3 the next object plays slot 1 again";

    // Long names are cut to 63 characters; names not given have no token.
    const std::string longName(80, 'L');
    Movie_LocateFiles(longName.c_str(), nullptr, nullptr, &tokens[0], &tokens[1], &tokens[2]);
    EXPECT_EQ(std::string(gMovieNames.names[0]), longName.substr(0, 63));
    EXPECT_EQ(tokens[1], 0u);
    EXPECT_EQ(tokens[2], 0u);
}

TEST_F(MoviePlayerTest, AMovieOnAnotherCdDriveMakesThatDriveTheFirstOneTried)
{
    const fs::path d = dir_ / "d", e = dir_ / "e";
    fs::create_directories(d);
    Write(e / "movies" / "FAR.qvv", NumberedMovie(2, false));
    host_->SetDrive('D', DRIVE_CDROM, d.string());
    host_->SetDrive('E', DRIVE_CDROM, e.string());
    std::snprintf(gShellState.cdDrives, sizeof gShellState.cdDrives, "DE");
    ASSERT_EQ(CdSetDataDirs((dir_ / "empty").string().c_str(), "D:", "D:"), 0);
    EXPECT_TRUE(Movie_Play("FAR.STR"));
    EXPECT_EQ(gCdDataDir2[0], 'E');
    EXPECT_FALSE(Movie_Play("NOWHERE.STR"));
    EXPECT_TRUE(Movie_Play("")) << "an empty name is nothing to play";
}

// The shell hands the player its own file functions first; a movie plays through them until the shell chooses the
// reader thread.
TEST_F(MoviePlayerTest, TheShellsFileFunctionsReadMoviesUntilTheReaderThreadIsChosen)
{
    Write(dir_ / "SHELL.qvv", NumberedMovie(3, false));
    const MovFileBackEnd thread = gMovFileBackEnd;
    ShellCall_SetMovieFileCallbacks({Shell_FileOpen, Shell_FileClose, Shell_FileRead, Shell_FileWait});
    EXPECT_NE(gMovFileBackEnd.open, thread.open);
    EXPECT_TRUE(Movie_Play("SHELL.STR"));
    ExpectEveryFrameInOrder(FirstShows(), 3);
    MOV_SetFileBackEnd(1);
    EXPECT_EQ(gMovFileBackEnd.open, thread.open);
}

// A movie that is there but too short to hold its headers is skipped with a word; a missing one quietly.
TEST_F(MoviePlayerTest, AMovieCutInItsHeaderIsSaidOnStderrAndSkipped)
{
    std::vector<uint8_t> bytes = NumberedMovie(3, false);
    for (const size_t kept : {size_t(0), size_t(20), size_t(40), size_t(50)}) {
        SCOPED_TRACE(kept);
        Write(dir_ / "CUT.qvv", std::vector<uint8_t>(bytes.begin(), bytes.begin() + ptrdiff_t(kept)));
        ::testing::internal::CaptureStderr();
        Movie_Play("CUT.STR");
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("CUT.qvv is cut short in its header or cannot be read: skipped\n"), std::string::npos)
            << err;
        EXPECT_TRUE(FirstShows().empty());
    }
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(Movie_Play("GONE.STR"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(MovieOutputTest, ScreenLayoutsAndOptionsChooseTheDecoderOutput)
{
    struct Case
    {
        uint32_t red, green, blue;
        int32_t layout;
    } layouts[] = {
        {0x7C00, 0x03E0, 0x001F, 1}, {0xF800, 0x07E0, 0x001F, 2}, {0x001F, 0x03E0, 0x7C00, 3},
        {0x001F, 0x07E0, 0xF800, 4}, {0x0F00, 0x00F0, 0x000F, 0},
    };
    for (const Case& c : layouts) {
        EXPECT_EQ(Movie_LayoutOfMasks(c.red, c.green, c.blue), c.layout) << c.layout;
    }
    EXPECT_EQ(Movie_OutputFlags(false, 1), 9);
    EXPECT_EQ(Movie_OutputFlags(false, 0), 10);
    EXPECT_EQ(Movie_OutputFlags(true, 0), 6);
    char name[32];
    Movie_FileName("\\MOVIES\\STMV01.STR;1", name, int(sizeof name));
    EXPECT_STREQ(name, "\\MOVIES\\STMV01.qvv");
}

} // namespace
