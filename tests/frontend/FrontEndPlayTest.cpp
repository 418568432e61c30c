// Leaving the menus: a save read from the load page, the attract demos, the credits roll and the key binding
// of the controls page, all through the engine's frame function.
#include "engine/state/QuikSave.h"
#include "frontend/FrontEndSaveList.h"
#include "frontend/movie/MovieObject.h"
#include "engine/sound/SoundTables.h"
#include "hero/Kiv.h"
#include "tests/harness/HeroRecorders.h"
#include "tests/frontend/FrontEndFixture.h"

#include <cstring>
#include <fstream>
#include <sstream>

namespace {

void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void SetAge(const std::filesystem::path& path, int secondsAgo)
{
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() -
                                               std::chrono::seconds(secondsAgo));
}

std::vector<uint8_t> SaveAt(int16_t camera)
{
    SaveBlockDesc block;
    block.level = 1;
    block.path = 1;
    block.camera = camera;
    return SaveBlockWriter_Write(block);
}

TEST_F(FrontEndTest, TheLoadPageListsSavesNewestFirstAndLoadsTheWholeNamedFile)
{
    // The long name is shown cut to 20 characters but read under its own name; the short file is refused.
    const std::string longName = "a rather long save name";
    WriteBytes(dir / (longName + ".sav"), SaveAt(5));
    WriteBytes(dir / "short.sav", std::vector<uint8_t>(100, 7));
    WriteBytes(dir / ".sav", SaveAt(4));
    std::filesystem::create_directories(dir / "x.sav");
    SetAge(dir / (longName + ".sav"), 100);
    SetAge(dir / "short.sav", 10);
    ToMainMenu();

    Tap(VK_DOWN);
    Tap(VK_DOWN); // button 2: load
    Tap(VK_RETURN);
    ASSERT_TRUE(StepUntil([&] { return Camera() == 4 && Menu() && Menu()->changeStep == 0; }, 120));
    ASSERT_EQ(gFrontEndSaves.count, 2);
    EXPECT_STREQ(gFrontEndSaves.entries[0].shown, "short");
    EXPECT_STREQ(gFrontEndSaves.entries[1].shown, "a rather long save n");
    EXPECT_EQ(gFrontEndSaves.entries[1].fileName, longName);

    {
        // Refused with the name page's refusal sound and a line on stderr.
        SoundRecorder sounds;
        ::testing::internal::CaptureStderr();
        Tap(VK_RETURN);
        Harness_StepFrames(20);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(Camera(), 4) << "a short file leaves the page as it is";
        EXPECT_EQ(err, "kiv2: \"short.sav\" is not loaded: save block of the wrong size refused (100 bytes)\n");
        EXPECT_EQ(sounds.CountNotes(kSoundEffectTable[39].program, kSoundEffectTable[39].note), 1);
    }
    Tap(VK_DOWN);
    Harness_StepFrames(10);
    EXPECT_EQ(gFrontEndSaves.shownPosition, 1);
    Tap(VK_RETURN);
    ASSERT_TRUE(StepUntil([&] { return Level() == 1; }, 200));
    EXPECT_EQ(Camera(), 5);
    EXPECT_EQ(Menu(), nullptr);
}

TEST_F(FrontEndTest, AnEmptyLoadPageSaysSoAndConfirmReturnsToItsButton)
{
    ToMainMenu();
    Menu()->SelectButton(2);
    Tap(VK_RETURN);
    ASSERT_TRUE(StepUntil([&] { return Camera() == 4 && Menu() && Menu()->changeStep == 0; }, 120));
    EXPECT_EQ(gFrontEndSaves.count, 0);
    Tap(VK_RETURN);
    ASSERT_TRUE(StepUntil([&] { return Camera() == 1 && Menu()->changeStep == 0; }, 120));
    EXPECT_EQ(Menu()->selectedButton, 2);
}

TEST_F(FrontEndDemoTest, TheAttractCyclePlaysDemosAfterTheIdleTimeoutAndReturnsOnAKey)
{
    ToMainMenu();
    // 1500 idle frames on the main menu, then the first demo.
    ASSERT_TRUE(StepUntil([&] { return Camera() == 22; }, 1600));
    EXPECT_EQ(gAttractChain, 1);
    ASSERT_TRUE(StepUntil([&] { return Level() == 1; }, 100));
    EXPECT_EQ(gAttractCounter, 1);
    EXPECT_EQ(Camera(), 4);
    EXPECT_EQ(Menu(), nullptr);
    // The demo ends by itself and the main menu comes back; the next demo follows after 300 idle frames.
    ASSERT_TRUE(StepUntil([&] { return Level() == 0 && Camera() == 1; }, 300));
    ASSERT_TRUE(StepUntil([&] { return Level() == 1; }, 700));
    EXPECT_EQ(gAttractCounter, 2);
    // A key ends the demo at once.
    Harness_StepFrames(5);
    Tap(VK_SPACE);
    ASSERT_TRUE(StepUntil([&] { return Level() == 0 && Camera() == 1; }, 10));
    EXPECT_EQ(gAttractChain, 0);
}

// An attract demo whose level's archive is missing asks for that level's disc: the movie disc level names it
// (the prompt a movie shows then asks for the right disc), and the unattended prompt gives up at once, back to
// the main menu with the cycle where it was.
TEST_F(FrontEndDemoTest, AnAttractDemoOfAMissingLevelAsksForItsDiscAndGivesUp)
{
    ToMainMenu();
    gAttractCounter = 7; // the next demo is entry 7, the Zubbles of level 2, which this world lacks
    gMovieDiscLevel = 0;
    ASSERT_TRUE(StepUntil([&] { return Camera() == 22; }, 1600));
    ASSERT_TRUE(StepUntil([&] { return Camera() == 1 && Menu() && Menu()->changeStep == 0; }, 200));
    EXPECT_EQ(Level(), 0);
    EXPECT_EQ(gAttractCounter, 7);
    EXPECT_EQ(gMovieDiscLevel, 2);
}

TEST_F(FrontEndDemoTest, ADemoChosenFromTheListReturnsToTheList)
{
    ToMainMenu();
    Menu()->SelectButton(3);
    Tap(VK_RETURN);
    ASSERT_TRUE(StepUntil([&] { return Camera() == 3 && Menu()->changeStep == 0; }, 120));
    Tap(VK_DOWN);
    Tap(VK_RETURN); // button 1: the demo list
    ASSERT_TRUE(StepUntil([&] { return Camera() == 30 && Menu() && Menu()->changeStep == 0; }, 120));
    EXPECT_EQ(gFrontEndListCount, 23);
    Tap(VK_RETURN);
    ASSERT_TRUE(StepUntil([&] { return Level() == 1; }, 200));
    EXPECT_EQ(gDemoFromMenu, 1);
    EXPECT_EQ(gDemoChoice, 0);
    EXPECT_EQ(gAttractCounter, 0);
    uint32_t nextId = 0;
    std::memcpy(&nextId, gQuikSaveBlock + kQuikSaveNextIdOffset, 4);
    EXPECT_EQ(nextId, 1024u);
    ASSERT_TRUE(StepUntil([&] { return Level() == 0; }, 300));
    EXPECT_EQ(Camera(), 30);
}

TEST_F(FrontEndTest, TheCreditsRollAndBackReturnsToTheMovieListAtOnce)
{
    // A level-16 archive with a few credits cameras on path 1.
    using namespace fe_fixture;
    PathDescription credits;
    credits.level = 16;
    credits.path = 1;
    for (int camera = 1; camera <= 3; ++camera) {
        credits.cameras.push_back({camera - 1, 0, camera, {}});
    }
    LvlArchiveWriter cr;
    cr.Add("CRPATH.BND", Bundle(16, {credits}, false));
    for (int camera = 1; camera <= 3; ++camera) {
        cr.Add(CameraEncoder_FileName("CR", 1, camera), CameraFile(1, camera));
    }
    ASSERT_TRUE(cr.WriteFile(dir / "cr.lvl"));
    ToMainMenu();
    gFullMovieListCheat = 1;
    ASSERT_TRUE(StepUntil([&] { return Camera() == 6 && Menu() && Menu()->changeStep == 0; }, 120));
    Menu()->listPosition = 27; // "Mitwirkende"
    Harness_StepFrames(10);
    Tap(VK_RETURN);
    ASSERT_TRUE(StepUntil([&] { return Level() == 16; }, 10));
    EXPECT_EQ(Camera(), 1);
    EXPECT_EQ(gCreditsRolling, 1);
    // One camera every 160 frames.
    const int32_t start = gFrameCounter;
    ASSERT_TRUE(StepUntil([&] { return Camera() == 2; }, 200));
    EXPECT_NEAR(gFrameCounter - start, 160, 3);
    ASSERT_TRUE(StepUntil([&] { return Camera() == 3; }, 200));
    EXPECT_NEAR(gFrameCounter - start, 320, 3);
    host->KeyDown(VK_ESCAPE);
    ASSERT_TRUE(StepUntil([&] { return Level() == 0; }, 30)) << "level " << Level() << " camera " << Camera();
    host->KeyUp(VK_ESCAPE);
    EXPECT_EQ(Camera(), 6);
    EXPECT_EQ(gCreditsRolling, 0);
    ASSERT_NE(Menu(), nullptr);
}

TEST_F(FrontEndTest, TheControlsPageBindsAKeyThatWorksInPlayAndIsWrittenToTheSettingsFile)
{
    ToMainMenu();
    Menu()->SelectButton(3); // options
    Tap(VK_RETURN);
    ASSERT_TRUE(StepUntil([&] { return Camera() == 3 && Menu()->changeStep == 0; }, 120));
    Tap(VK_RETURN); // button 0: the controller choice
    ASSERT_TRUE(StepUntil([&] { return Camera() == 23 && Menu()->changeStep == 0; }, 120));
    Tap('C'); // configure: the key assignment
    ASSERT_TRUE(StepUntil([&] { return Camera() == 5 && Menu()->changeStep == 0; }, 120));
    FrontEndMenu* menu = Menu();
    // With the keyboard the cursor steps over the speak shifts: 0, 1, 2, 4, 5, 6, 0.
    std::vector<int32_t> visited{menu->keyCursor};
    for (int i = 0; i < 6; ++i) {
        Tap(VK_DOWN);
        visited.push_back(menu->keyCursor);
    }
    EXPECT_EQ(visited, (std::vector<int32_t>{0, 1, 2, 4, 5, 6, 0}));
    Tap(VK_DOWN);
    Tap(VK_DOWN); // Jump
    ASSERT_EQ(menu->keyCursor, 2);
    Tap(VK_RETURN);
    ASSERT_TRUE(StepUntil([&] { return menu->keyState == 3; }, 60));
    Tap('K');
    ASSERT_TRUE(StepUntil([&] { return menu->keyState == 0; }, 10));
    Harness_StepFrames(20);
    Tap(VK_ESCAPE);
    ASSERT_TRUE(StepUntil([&] { return Camera() == 9; }, 120));

    std::ifstream file(dir / "kiv2.ini");
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find("jump = K"), std::string::npos) << text.str();

    // In play, K jumps: a new game from the begin page, the hero standing, then K.
    Menu()->BeginChange(12, 1, 1);
    ASSERT_TRUE(StepUntil([&] { return Camera() == 12 && Menu()->changeStep == 0; }, 60));
    Tap(VK_RETURN);
    ASSERT_TRUE(StepUntil([&] { return Level() == 1 && gHero != kNoHero; }, 200));
    ASSERT_TRUE(StepUntil([&] { return gHero->currentMotion == KivMotion::Idle; }, 200));
    host->KeyDown('K');
    bool jumped = false;
    for (int i = 0; i < 30 && !jumped; ++i) {
        Harness_StepFrames(1);
        if (i == 2) {
            EXPECT_TRUE(gPadInput.pads[0].held & PadBit::Jump);
            host->KeyUp('K');
        }
        jumped = gHero->currentMotion == KivMotion::StandingJumpStart || gHero->currentMotion == KivMotion::StandingJump;
    }
    EXPECT_TRUE(jumped) << gHero->currentMotion;
}

} // namespace
