// The pause menu in play: the whole engine on the front end's fixture, keys fed frame by frame also inside the
// menu's own loop; saving under a typed name and loading it back, F5 and F6, the path restart, the list of saves,
// and the button-sequence cheats.
#include "PSXEmu/PSXEMU.h"
#include "engine/core/ControlledCharacter.h"
#include "engine/core/SwitchTable.h"
#include "engine/render/DisplayBuffers.h"
#include "engine/resources/ResourceHeader.h"
#include "engine/resources/ResourceHeap.h"
#include "engine/state/QuikSave.h"
#include "engine/state/SaveFile.h"
#include "frontend/CheatWatcher.h"
#include "frontend/DevOverlay.h"
#include "frontend/FrontEndSaveList.h"
#include "frontend/PauseMenu.h"
#include "hero/FartCloud.h"
#include "hero/Kiv.h"
#include "hero/items/ThrowableInventory.h"
#include "mechanisms/TrainDoor.h"
#include "tests/frontend/FrontEndFixture.h"
#include "tools/datakit/ByteWriter.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <vector>

namespace {

using Step = std::function<void()>;

class PauseMenuTest : public FrontEndTest
{
protected:
    void TearDown() override
    {
        PSXEMU_SetHook(1, previousHook);
        gScript = nullptr;
        gShellState.noSkip = noSkip;
        FrontEndTest::TearDown();
    }

    // New game: the first level with the hero standing at his start and the pause menu made.
    void ToPlay()
    {
        ToMainMenu();
        noSkip = gShellState.noSkip;
        // Every frame of the menu's loop is shown, so the script below sees each one.
        gShellState.noSkip = 1;
        Tap(VK_RETURN);
        ASSERT_TRUE(StepUntil([&] { return Camera() == 12 && Menu() && Menu()->changeStep == 0; }, 120));
        Tap(VK_DOWN);
        Tap(VK_RETURN);
        ASSERT_TRUE(StepUntil([&] { return Level() == 1 && gHero != kNoHero; }, 200));
        ASSERT_TRUE(StepUntil([&] { return gHero->currentMotion == KivMotion::Idle; }, 200));
        ASSERT_NE(gPauseMenu, nullptr);
        // The menu takes the pause button only after its first 25 frames.
        Harness_StepFrames(25);
        previousHook = PSXEMU_Hooks[1];
        gScript = this;
        PSXEMU_SetHook(1, &OnDisplay);
    }

    // Each frame put on the display (by the frame loop or by the menu's own loop) runs one step.
    static int OnDisplay(int phase)
    {
        const int result = previousHook ? previousHook(phase) : 0;
        if (phase == 1 && gScript && !gScript->steps.empty()) {
            Step s = std::move(gScript->steps.front());
            gScript->steps.pop_front();
            s();
        }
        return result;
    }
    static inline PauseMenuTest* gScript = nullptr;
    static inline PsxHookFn previousHook = nullptr;

    // Keys for the pad: held over a few displayed frames, then released as long.
    void Keys(std::initializer_list<uint32_t> vks)
    {
        for (uint32_t vk : vks) {
            steps.push_back([this, vk] { host->KeyDown(vk); });
            steps.push_back([] {});
            steps.push_back([] {});
            steps.push_back([this, vk] { host->KeyUp(vk); });
            steps.push_back([] {});
            steps.push_back([] {});
        }
    }
    void Then(Step s)
    {
        steps.push_back(std::move(s));
        steps.push_back([] {});
    }
    // Typed text (CP850), a character a frame as the keyboard gives them: for the name page, unseen by the pad.
    void Typed(const std::string& text)
    {
        for (char c : text) {
            Then([this, c] { host->Type(std::string(1, c)); });
        }
    }
    void TypedChar(uint8_t c)
    {
        Then([this, c] {
            HostEvent e;
            e.kind = HostEvent::Kind::Char;
            e.ch = c;
            host->Queue(e);
        });
    }
    void Pressed(uint32_t vk)
    {
        Then([this, vk] { host->Press(vk); });
    }
    // Runs the queued steps, then until the menu is closed.
    bool RunScript(int limit = 600)
    {
        const bool ok = StepUntil([&] { return steps.empty() && gPauseMenuOpen == 0; }, limit);
        if (!ok) {
            std::fprintf(stderr, "script stopped with %zu steps left, menu open %d, page %d, save state %d\n", steps.size(),
                         gPauseMenuOpen, gPauseMenu ? gPauseMenu->pageNumber : -1, gPauseMenu ? gPauseMenu->saveState : -1);
        }
        return ok;
    }
    void OpenMainItem(int item)
    {
        Keys({VK_ESCAPE});
        for (int i = 0; i < item; ++i) {
            Keys({VK_DOWN});
        }
        Keys({VK_RETURN});
    }
    void Walk(uint32_t vk, int frames)
    {
        host->KeyDown(vk);
        Harness_StepFrames(frames);
        host->KeyUp(vk);
        Harness_StepFrames(2);
    }
    // Until the hero stands again where a load or restart put him.
    bool Settled()
    {
        return StepUntil([&] { return Level() == 1 && !gMapManager.pending && gHero != kNoHero; }, 300);
    }

    std::deque<Step> steps;
    uint8_t noSkip = 0;
};

TEST_F(PauseMenuTest, SavingUnderATypedNameAndLoadingItBringsTheWorldBack)
{
    ToPlay();
    SwitchTable_Set(20, 5);
    gTessuksRescued = 7;
    gHero->throwableCount = 2;
    ASSERT_NE(ThrowableInventory_Get(), nullptr);
    gThrowableInventory->Add(2);
    const int32_t x0 = gHero->x;
    const int32_t y0 = gHero->y;

    std::string shownAtOpen;
    int16_t pageAtOpen = -1;
    int32_t framesWhilePaused = -1;
    OpenMainItem(4); // "speichern"
    Then([&] {
        pageAtOpen = gPauseMenu->pageNumber;
        shownAtOpen = gPauseMenu->saveName;
        framesWhilePaused = gFrameCounter;
    });
    for (int i = 0; i < 8; ++i) {
        Pressed(VK_BACK);
    }
    Pressed(VK_RETURN); // an empty name is refused
    Typed("Mein Spiel");
    std::string typed;
    Then([&] { typed = gPauseMenu->saveName; });
    Pressed(VK_RETURN);
    Then([&] { EXPECT_EQ(gFrameCounter, framesWhilePaused) << "the world stands still while the menu is open"; });
    ASSERT_TRUE(RunScript());
    EXPECT_EQ(typed, "Mein Spiel\x03");
    EXPECT_EQ(pageAtOpen, PausePage::Save);
    EXPECT_EQ(shownAtOpen, "MIP01C04\x03");
    ASSERT_EQ(std::filesystem::file_size(dir / "Mein Spiel.sav"), kQuikSaveBlockSize);

    // Play on: the world changes.
    SwitchTable_Set(20, 9);
    gTessuksRescued = 8;
    gHero->throwableCount = 5;
    gThrowableInventory->Add(3);
    Walk(VK_RIGHT, 40);
    ASSERT_NE(gHero->x, x0);

    std::string firstListed;
    OpenMainItem(5); // "laden"
    Then([&] { firstListed = gFrontEndSaves.count > 0 ? gFrontEndSaves.entries[0].fileName : ""; });
    Keys({VK_RETURN});
    ASSERT_TRUE(RunScript());
    EXPECT_EQ(firstListed, "Mein Spiel");
    ASSERT_TRUE(Settled());
    Harness_StepFrames(2);
    EXPECT_EQ(gHero->x, x0);
    EXPECT_EQ(gHero->y, y0);
    EXPECT_EQ(SwitchTable_Get(20), 5);
    EXPECT_EQ(gTessuksRescued, 7);
    EXPECT_EQ(gHero->throwableCount, 2);
    ASSERT_NE(gThrowableInventory, nullptr);
    EXPECT_EQ(gThrowableInventory->count, 2);
    EXPECT_NE(gPauseMenu, nullptr) << "the menu outlives the load";
}

TEST_F(PauseMenuTest, QuickSaveAndQuickLoadOnF5AndF6)
{
    ToPlay();
    const int32_t x0 = gHero->x;
    // Before any save the block is empty: F6 changes nothing.
    Tap(VK_F6);
    Harness_StepFrames(5);
    EXPECT_EQ(Level(), 1);
    EXPECT_EQ(gHero->x, x0);

    // A request waits while the hero may not save (here: a pick-up pending), then is carried out.
    // (Entering the level saved once already: the block must not change until the request is carried out.)
    const std::vector<uint8_t> levelStart(gQuikSaveBlock, gQuikSaveBlock + kQuikSaveBlockSize);
    SwitchTable_Set(21, 3);
    gHero->pickUpTargetId = 12345;
    Tap(VK_F5);
    Harness_StepFrames(3);
    EXPECT_TRUE(std::equal(levelStart.begin(), levelStart.end(), gQuikSaveBlock)) << "not saved yet";
    gHero->pickUpTargetId = -1;
    Harness_StepFrames(2);
    EXPECT_FALSE(std::equal(levelStart.begin(), levelStart.end(), gQuikSaveBlock));
    EXPECT_EQ(LoadLE16(gQuikSaveBlock + kQuikSaveWorldOffset + 4), 1);

    const int16_t rescuedAtSave = gTessuksRescued;
    SwitchTable_Set(21, 4);
    gTessuksRescued = int16_t(rescuedAtSave + 3);
    Walk(VK_RIGHT, 30);
    ASSERT_NE(gHero->x, x0);
    Tap(VK_F6);
    ASSERT_TRUE(Settled());
    Harness_StepFrames(2);
    EXPECT_EQ(gHero->x, x0);
    EXPECT_EQ(SwitchTable_Get(21), 3);
    EXPECT_EQ(gTessuksRescued, rescuedAtSave);
}

TEST_F(PauseMenuTest, RestartingThePathGoesBackToTheLastContinuePoint)
{
    ToPlay();
    // No continue point (entering the level wrote one: wipe it): the item is refused and the menu stays.
    std::fill(gQuikSaveBlock, gQuikSaveBlock + kQuikSaveBlockSize, uint8_t(0));
    int16_t openAfterRefusal = 0;
    OpenMainItem(6);
    Then([&] { openAfterRefusal = gPauseMenuOpen; });
    Keys({VK_ESCAPE});
    ASSERT_TRUE(RunScript());
    EXPECT_EQ(openAfterRefusal, 1);
    EXPECT_EQ(Level(), 1);

    SwitchTable_Set(22, 1);
    const int32_t x0 = gHero->x;
    // He carries three at the continue point, then throws one and picks up two more.
    gHero->throwableCount = 3;
    ASSERT_NE(ThrowableInventory_Get(), nullptr);
    gThrowableInventory->Add(3);
    Kiv_WriteCheckpoint(gQuikSaveBlock); // what the hero writes at a continue point
    SwitchTable_Set(22, 2);
    gHero->throwableCount = 4;
    gThrowableInventory->Add(1);
    Walk(VK_RIGHT, 30);
    ASSERT_NE(gHero->x, x0);

    OpenMainItem(6);
    ASSERT_TRUE(RunScript());
    ASSERT_TRUE(Settled());
    Harness_StepFrames(2);
    EXPECT_EQ(SwitchTable_Get(22), 1);
    EXPECT_EQ(gHero->x, x0);
    EXPECT_EQ(gHero->throwableCount, 3);
    ASSERT_NE(gThrowableInventory, nullptr) << "the inventory is made again for what he carries";
    EXPECT_EQ(gThrowableInventory->count, 3);

    // Restarting with empty hands leaves no inventory behind.
    gHero->throwableCount = 0;
    Kiv_WriteCheckpoint(gQuikSaveBlock);
    OpenMainItem(6);
    ASSERT_TRUE(RunScript());
    ASSERT_TRUE(Settled());
    Harness_StepFrames(2);
    EXPECT_EQ(gThrowableInventory, nullptr);
}

TEST_F(PauseMenuTest, TheLoadListShowsEachSavesIconAnimatedAndTheSelectedOneBrighter)
{
    // Video memory, so that the icons' frames and colours can be looked at where the sprites take them from.
    ASSERT_EQ(PSXEMU_SetDispType(DISPTYPE_RGB565), 0);
    ASSERT_EQ(PSXEMU_VideoAlloc(), 0);
    ToPlay();
    // A save made by the page carries the game's icon in its header.
    OpenMainItem(4);
    for (int i = 0; i < 8; ++i) {
        Pressed(VK_BACK);
    }
    Typed("Mit Bild");
    Pressed(VK_RETURN);
    ASSERT_TRUE(RunScript());
    const std::vector<uint8_t> icon = fe_fixture::SaveIconHeader();
    std::vector<uint8_t> saved(kQuikSaveBlockSize);
    std::ifstream(dir / "Mit Bild.sav", std::ios::binary).read(reinterpret_cast<char*>(saved.data()), kQuikSaveBlockSize);
    EXPECT_EQ(saved[kSaveIconCountOffset], 3);
    EXPECT_TRUE(std::equal(icon.begin() + kSaveIconPaletteOffset, icon.end(), saved.begin() + kSaveIconPaletteOffset));

    // Newest first: "Mit Bild" in the selected row 2, a copy of it in row 3, a save without an icon in row 4.
    const auto now = std::filesystem::file_time_type::clock::now();
    std::filesystem::copy_file(dir / "Mit Bild.sav", dir / "Auch Bild.sav");
    std::vector<uint8_t> plain = saved;
    std::fill(plain.begin(), plain.begin() + kSaveHeaderSize, uint8_t(0));
    std::ofstream(dir / "Ohne Bild.sav", std::ios::binary).write(reinterpret_cast<const char*>(plain.data()), long(plain.size()));
    std::filesystem::last_write_time(dir / "Mit Bild.sav", now);
    std::filesystem::last_write_time(dir / "Auch Bild.sav", now - std::chrono::seconds(10));
    std::filesystem::last_write_time(dir / "Ohne Bild.sav", now - std::chrono::seconds(20));

    struct Shot
    {
        int selectedFrame, otherFrame;
        uint8_t selectedColour, otherColour;
        int16_t x, y;
        uint8_t drawn[6];
    };
    std::vector<Shot> shots;
    std::vector<uint16_t> area(4 * 16);
    std::vector<ConsolePixel> colours(16);
    OpenMainItem(5);
    for (int f = 0; f < 30; ++f) {
        Then([&] {
            const SaveIconPrims& p = *gSaveIcons.prims;
            const int b = gDisplayBuffers.currentBuffer & 1;
            const SpriteP& selected = p.sprites[2 * 2 + b];
            const SpriteP& other = p.sprites[2 * 3 + b];
            const int base = (gSaveIcons.rect.x % 64) * 4;
            Shot s{(selected.u - base) / 16, (other.u - base) / 16, selected.c.r, other.c.r, selected.x, selected.y, {}};
            std::copy(gSaveIcons.frames, gSaveIcons.frames + 6, s.drawn);
            shots.push_back(s);
        });
    }
    Then([&] {
        // The frames are 4-bit indices, kept as they are; the colours go through the screen layout.
        const uint16_t* vram = PSXEMU_VramLock();
        for (int i = 0; vram && i < 64; ++i) {
            area[size_t(i)] = vram[size_t(gSaveIcons.rect.y + 32 + i / 4) * 1024 + size_t(gSaveIcons.rect.x + i % 4)];
        }
        PSXEMU_VramUnlock();
        ReadImage16(VramRect{int16_t(gSaveIcons.palette.x + 32), gSaveIcons.palette.y, 16, 1}, colours.data());
    });
    Keys({VK_ESCAPE, VK_ESCAPE}); // back to the main page, then closed
    ASSERT_TRUE(RunScript());
    ASSERT_EQ(shots.size(), 30u);

    // Row 2's slot holds the file's first frame and its colours.
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(area[size_t(i)], LoadLE16(icon.data() + kSaveIconFramesOffset + 2 * i)) << i;
    }
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(colours[size_t(i)], LoadLE16(icon.data() + kSaveIconPaletteOffset + 2 * i)) << i;
    }
    const Shot& last = shots.back();
    EXPECT_EQ(std::vector<int>(last.drawn, last.drawn + 6), std::vector<int>({0, 0, 3, 3, 0, 0}))
        << "rows 2 and 3 have icons, row 4's file none, the other rows no file";
    EXPECT_EQ(last.selectedColour, 159);
    EXPECT_EQ(last.otherColour, 95);
    EXPECT_EQ(last.x, 40);
    EXPECT_EQ(last.y, 57);
    // Both icons step through their three frames together, eight frames each.
    std::vector<int> frames;
    for (const Shot& shot : shots) {
        EXPECT_EQ(shot.selectedFrame, shot.otherFrame);
        if (frames.empty() || frames.back() != shot.selectedFrame) {
            frames.push_back(shot.selectedFrame);
        }
    }
    ASSERT_GE(frames.size(), 4u);
    for (size_t i = 1; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i], (frames[i - 1] + 1) % 3) << i;
    }
}

// The cloud's 'Anim' 6017: one small frame at its frame set 3532.
ResourceHandle MakeCloudArt()
{
    ByteWriter w;
    w.Zeros(28);
    w.U32(16);
    for (int c = 0; c < 16; ++c) {
        w.U16(uint32_t(c * 0x0421));
    }
    w.Zeros(3532 - w.Bytes().size());
    const size_t frameTable = w.Bytes().size() + 8;
    w.U16(1).U16(1).U16(0).U16(2);
    w.Zeros(4);
    w.AlignTo(4);
    const uint32_t frameAt = uint32_t(w.Bytes().size());
    std::memcpy(&w.Bytes()[frameTable], &frameAt, 4);
    w.U32(frameAt + 8 + 12).S16(3).S16(0);
    w.S16(0).S16(0).S16(-10).S16(-20).S16(10).S16(0);
    w.U32(28).U8(16).U8(20).U8(4).U8(0);
    w.Zeros(size_t(8 * 20));
    ResourceHandle h = ResourceHeap_Alloc(ResourceType_Make("Anim"), 6017, uint32_t(w.Bytes().size()));
    if (h) {
        std::memcpy(ResourceHeap_Data(h), w.Bytes().data(), w.Bytes().size());
    }
    return h;
}

TEST_F(PauseMenuTest, ASteeredCloudMayBePausedButNotWhileTheChantSetsItOff)
{
    ToPlay();
    ASSERT_NE(MakeCloudArt(), nullptr);
    FartCloud* cloud = FartCloud_Spawn();
    ASSERT_NE(cloud, nullptr);
    cloud->OnPossessed();
    Harness_StepFrames(2); // the chant that took it over is let go
    ASSERT_EQ(cloud->mode, FartCloudMode::Steered);
    ASSERT_EQ(gControlledCharacter, cloud);

    // Steered: F5 saves at once and the pause button opens the menu.
    std::vector<uint8_t> before(gQuikSaveBlock, gQuikSaveBlock + kQuikSaveBlockSize);
    SwitchTable_Set(23, 1);
    Tap(VK_F5);
    EXPECT_FALSE(std::equal(before.begin(), before.end(), gQuikSaveBlock)) << "saved while steered";
    int16_t openWhileSteered = 0;
    Keys({VK_ESCAPE});
    Then([&] { openWhileSteered = gPauseMenuOpen; });
    Keys({VK_ESCAPE});
    ASSERT_TRUE(RunScript());
    EXPECT_EQ(openWhileSteered, 1);

    // The chant held while it stands still sets it off: F5 and pause wait until the hero has control again.
    host->KeyDown('0');
    ASSERT_TRUE(StepUntil([&] { return cloud->mode == FartCloudMode::Detonating; }, 10));
    before.assign(gQuikSaveBlock, gQuikSaveBlock + kQuikSaveBlockSize);
    SwitchTable_Set(23, 2);
    Tap(VK_F5);
    int16_t openWhileSetOff = 0;
    Keys({VK_ESCAPE});
    Then([&] { openWhileSetOff = gPauseMenuOpen; });
    Keys({VK_ESCAPE}); // closes the menu should it have opened
    ASSERT_TRUE(RunScript());
    EXPECT_EQ(openWhileSetOff, 0);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), gQuikSaveBlock)) << "not saved while it is set off";
    ASSERT_TRUE(StepUntil([&] { return gControlledCharacter == gHero; }, 120));
    host->KeyUp('0');
    Harness_StepFrames(2);
    EXPECT_FALSE(std::equal(before.begin(), before.end(), gQuikSaveBlock)) << "the waiting F5 is carried out";
}

TEST_F(PauseMenuTest, TheLoadListShowsTheNewest128NewestFirstAndDeletes)
{
    ToPlay();
    const char* emptyRow = nullptr;
    const char* emptyHint = nullptr;
    OpenMainItem(5);
    Then([&] {
        emptyRow = gPauseMenu->loadItems[4].text;
        emptyHint = gPauseMenu->loadItems[6].text;
    });
    Keys({VK_ESCAPE, VK_ESCAPE});
    ASSERT_TRUE(RunScript());
    EXPECT_STREQ(emptyRow, "Keine Retten Spiel");
    EXPECT_STREQ(emptyHint, "");

    // 130 saves, one a second older than the next; two share the newest time and go by name.
    const auto now = std::filesystem::file_time_type::clock::now();
    for (int i = 0; i < 130; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "save %03d.sav", i);
        std::ofstream(dir / name, std::ios::binary) << std::string(kQuikSaveBlockSize, '\0');
        std::filesystem::last_write_time(dir / name, now - std::chrono::seconds(i < 2 ? 10 : 10 + i));
    }
    std::vector<std::string> listed;
    int32_t afterPageDown = -1;
    std::string rowAfterPageDown;
    OpenMainItem(5);
    Then([&] {
        for (int i = 0; i < gFrontEndSaves.count; ++i) {
            listed.push_back(gFrontEndSaves.entries[i].fileName);
        }
    });
    Keys({VK_NEXT});
    Then([&] {
        afterPageDown = gFrontEndSaves.shownPosition;
        rowAfterPageDown = gPauseMenu->loadItems[2].text;
    });
    Keys({VK_DELETE, VK_ESCAPE, VK_ESCAPE});
    ASSERT_TRUE(RunScript());
    ASSERT_EQ(listed.size(), 128u);
    EXPECT_EQ(listed[0], "save 000");
    EXPECT_EQ(listed[1], "save 001");
    EXPECT_EQ(listed[2], "save 002");
    EXPECT_EQ(listed[127], "save 127") << "the two oldest are left out";
    EXPECT_EQ(afterPageDown, 4);
    EXPECT_EQ(rowAfterPageDown, "save 004");
    EXPECT_FALSE(std::filesystem::exists(dir / "save 004.sav"));
    EXPECT_TRUE(std::filesystem::exists(dir / "save 005.sav"));
}

TEST_F(PauseMenuTest, TypedNamesKeepOnlyPlainCharactersAndAnExistingFileIsOverwrittenOnlyWhenConfirmed)
{
    ToPlay();
    OpenMainItem(4);
    for (int i = 0; i < 8; ++i) {
        Pressed(VK_BACK);
    }
    Typed(" ../a/b\\c:d."); // a leading space, dots and separators are refused
    for (uint8_t c : {uint8_t(1), uint8_t(9), uint8_t(0x81), uint8_t(0x7F)}) {
        TypedChar(c);
    }
    Typed(" x  y");               // a space after a space is refused
    Typed(std::string(300, 'z')); // the 21st character and after are refused
    Pressed(VK_RETURN);
    ASSERT_TRUE(RunScript());
    const std::string expected = "abcd x y" + std::string(12, 'z');
    EXPECT_TRUE(std::filesystem::exists(dir / (expected + ".sav")));
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        files += e.path().extension() == ".sav" ? 1 : 0;
    }
    EXPECT_EQ(files, 1u);

    // A device name is refused and typing goes on.
    int16_t stateAfterDevice = -1;
    OpenMainItem(4);
    for (int i = 0; i < 8; ++i) {
        Pressed(VK_BACK);
    }
    Typed("CON");
    Pressed(VK_RETURN);
    Then([] {});
    Then([&] { stateAfterDevice = gPauseMenu->saveState; });
    Then([&] {});
    Pressed(VK_ESCAPE);
    Keys({VK_ESCAPE});
    ASSERT_TRUE(RunScript());
    EXPECT_EQ(stateAfterDevice, 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "CON.sav"));

    // Saving under the name of an existing file asks first; Esc keeps the old file.
    std::ofstream(dir / "alt.sav", std::ios::binary) << "old";
    int16_t asked = -1;
    OpenMainItem(4);
    for (int i = 0; i < 8; ++i) {
        Pressed(VK_BACK);
    }
    Typed("alt");
    Pressed(VK_RETURN);
    Then([] {});
    Then([&] { asked = gPauseMenu->saveState; });
    Keys({VK_ESCAPE}); // back to typing
    Then([&] { EXPECT_EQ(gPauseMenu->saveState, 0); });
    Pressed(VK_RETURN);
    Then([] {});
    Then([&] { EXPECT_EQ(std::filesystem::file_size(dir / "alt.sav"), 3u) << "not yet written"; });
    Keys({VK_RETURN}); // confirmed
    ASSERT_TRUE(RunScript());
    EXPECT_EQ(asked, 8);
    EXPECT_EQ(std::filesystem::file_size(dir / "alt.sav"), kQuikSaveBlockSize);
}

// The start level with camera 1 and a first level with its level-skip save NXTP0000.SAV (camera 5).
class CheatTest : public PauseMenuTest
{
protected:
    void SetUp() override
    {
        PauseMenuTest::SetUp();
        PathDescription mines = Mines();
        LvlArchiveWriter mi;
        mi.Add("MIPATH.BND", fe_fixture::Bundle(1, {mines}, false));
        for (int camera : {4, 5}) {
            mi.Add(CameraEncoder_FileName("MI", 1, camera), fe_fixture::CameraFile(1, camera));
        }
        SaveBlockDesc block;
        block.level = 1;
        block.path = 1;
        block.camera = 5;
        mi.Add("NXTP0000.SAV", SaveBlockWriter_NxtPFile(SaveBlockWriter_Write(block)));
        ASSERT_TRUE(mi.WriteFile(dir / "mi.lvl"));
    }
    void Sequence(std::initializer_list<uint32_t> vks)
    {
        host->KeyDown(VK_SHIFT);
        Harness_StepFrames(1);
        for (uint32_t vk : vks) {
            Tap(vk);
        }
        host->KeyUp(VK_SHIFT);
        Harness_StepFrames(1);
    }
};

TEST_F(CheatTest, SequencesActOnlyWhereTheyBelongAndRestartOnAWrongPress)
{
    constexpr uint32_t U = PadBit::Up, D = PadBit::Down, L = PadBit::Left, R = PadBit::Right;
    struct Case
    {
        const char* name;
        int16_t level;
        int16_t camera;
        bool run;
        std::vector<uint32_t> presses; // one a frame
        int16_t movieList;
        int16_t levelList;
    };
    const Case cases[] = {
        {"movie list", 0, 1, true, {R, R, U, U, L, L, U, U}, 1, 0},
        {"level list", 0, 1, true, {L, L, U, U, R, R, U, U}, 0, 1},
        {"entered twice toggles back", 0, 1, true, {R, R, U, U, L, L, U, U, D, R, R, U, U, L, L, U, U}, 0, 0},
        {"restart after a wrong press", 0, 1, true, {R, R, D, R, R, U, U, L, L, U, U}, 1, 0},
        {"two buttons in one frame", 0, 1, true, {R, R, U, U, L | U, L, L, U, U}, 0, 0},
        {"without run held", 0, 1, false, {R, R, U, U, L, L, U, U}, 0, 0},
        {"another camera", 0, 2, true, {R, R, U, U, L, L, U, U}, 0, 0},
        {"inside a level", 1, 1, true, {R, R, U, U, L, L, U, U}, 0, 0},
    };
    ToMainMenu();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gFullMovieListCheat = 0;
        gLevelListCheat = 0;
        for (CheatSequence& s : gCheatSequences) {
            s.progress = 0;
        }
        const int16_t level = gMapManager.level;
        const int16_t camera = gMapManager.camera;
        gMapManager.level = c.level;
        gMapManager.camera = c.camera;
        for (uint32_t bits : c.presses) {
            PadState& pad = gPadInput.pads[0];
            pad.pressed = bits;
            pad.held = bits | (c.run ? uint32_t(PadBit::Run) : 0);
            gCheatWatcher->Update();
        }
        gMapManager.level = level;
        gMapManager.camera = camera;
        EXPECT_EQ(gFullMovieListCheat, c.movieList);
        EXPECT_EQ(gLevelListCheat, c.levelList);
    }
    gFullMovieListCheat = 0;
    gLevelListCheat = 0;
}

TEST_F(CheatTest, TheLevelSkipLoadsTheNextSaveAndAMissingOneLeavesTheWorld)
{
    ToPlay();
    // A skip save number with no file: nothing is deleted.
    StoreLE16(gQuikSaveBlock + kQuikSaveWorldOffset + 10, 1);
    Kiv* hero = gHero;
    Sequence({VK_UP, VK_UP, VK_RIGHT, VK_RIGHT, VK_UP, VK_UP});
    EXPECT_EQ(gHero, hero);
    EXPECT_EQ(Camera(), 4);

    StoreLE16(gQuikSaveBlock + kQuikSaveWorldOffset + 10, 0);
    Sequence({VK_UP, VK_UP, VK_RIGHT, VK_RIGHT, VK_UP, VK_UP});
    ASSERT_TRUE(StepUntil([&] { return Camera() == 5 && !gMapManager.pending; }, 200));
    EXPECT_EQ(LoadLE32(gQuikSaveBlock + kQuikSaveNextIdOffset), 1024u);
}

} // namespace

namespace {

TEST_F(PauseMenuTest, TheDeveloperOverlayActsOnlyWithTheDeveloperKeysAndFromTheSecondPad)
{
    ToPlay();
    const std::vector<GameObject*> overlays = Harness_ObjectsOfType(ObjectType::DevOverlay);
    ASSERT_EQ(overlays.size(), 1u);
    auto* overlay = static_cast<DevOverlay*>(overlays[0]);
    const uint8_t debugKeys = gShellState.debugKeys;
    const auto press = [&](int pad, uint32_t bits) {
        gPadInput.pads[0] = {};
        gPadInput.pads[1] = {};
        gPadInput.pads[pad].pressed = bits;
        gPadInput.pads[pad].held = bits;
        overlay->Update();
    };

    gShellState.debugKeys = 0;
    for (uint32_t bits : {uint32_t(PadBit::Pause), uint32_t(PadBit::MenuConfirm), uint32_t(PadBit::DevPage)}) {
        press(1, bits);
        press(0, bits & PadBit::DevPage);
        EXPECT_EQ(overlay->textLines, 0);
        EXPECT_EQ(overlay->overlayFlags, 0);
        EXPECT_EQ(gKivFreeMove, 0);
    }

    gShellState.debugKeys = 1;
    press(1, PadBit::Pause);
    EXPECT_EQ(overlay->overlayFlags & DevOverlayFlag::Shown, DevOverlayFlag::Shown);
    EXPECT_EQ(overlay->textLines, 6 + 2) << "the teleport page and the Tweak X and Tweak Y rows";
    EXPECT_STREQ(gDevWatches[0].label, "Tweak X");
    EXPECT_EQ(gDevWatches[1].value, &gTweakY);
    for (int i = 0; i < 20; ++i) {
        press(1, PadBit::Word2);
    }
    EXPECT_EQ(gTeleportLevel, 16);
    press(1, PadBit::Sneak);
    EXPECT_EQ(gTeleportLevel, 1);
    EXPECT_EQ(gTeleportCamera, 4);
    press(1, PadBit::Right);
    EXPECT_EQ(gTeleportCamera, 5);
    // Confirmed inside a frame: the change is made at its end and the hero put into the new camera after it.
    gPadInput.pads[1].pressed = PadBit::MenuConfirm;
    Harness_StepFrames(1);
    EXPECT_EQ(Camera(), 5);
    Harness_StepFrames(1);
    int16_t ox = 0, oy = 0;
    gMapManager.GetCameraOrigin(&ox, &oy);
    EXPECT_EQ(gHero->x, (ox + 184) * 65536);
    EXPECT_EQ(gKivFreeMove, 0);

    // The active pad's page key switches free movement; switching it off stands the hero.
    press(0, PadBit::DevPage);
    EXPECT_EQ(gKivFreeMove, 1);
    press(0, PadBit::DevPage);
    EXPECT_EQ(gKivFreeMove, 0);
    EXPECT_EQ(gHero->currentMotion, 3);

    // At shut-down the watch rows go out of use.
    DevOverlay_ClearWatches();
    ASSERT_EQ(overlay->overlayFlags & DevOverlayFlag::Shown, 0) << "hidden by the teleport";
    press(1, PadBit::Pause);
    EXPECT_EQ(overlay->textLines, 6);
    for (const DevWatchRow& row : gDevWatches) {
        EXPECT_EQ(row.value, nullptr);
    }
    gShellState.debugKeys = debugKeys;
}

} // namespace

namespace {

TEST_F(PauseMenuTest, TheHelpStepsThroughItsSixPagesAndQuittingReturnsToTheMainMenu)
{
    ToPlay();
    std::vector<int16_t> helpPages;
    int16_t wrapped = -1;
    Keys({VK_ESCAPE, VK_UP}); // from "weiter" up to "verlassen"
    Then([&] { wrapped = gPauseMenu->mainItem; });
    Keys({VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}); // "steuerung"
    for (int i = 0; i < 6; ++i) {
        Then([&] { helpPages.push_back(gPauseMenu->pageNumber == PausePage::Help ? gPauseMenu->helpPage : -1); });
        Keys({VK_RETURN});
    }
    Then([&] { helpPages.push_back(gPauseMenu->pageNumber); });
    Keys({VK_UP, VK_UP, VK_UP, VK_RETURN, VK_RETURN}); // back over "weiter" to "verlassen", then yes
    ASSERT_TRUE(RunScript());
    EXPECT_EQ(wrapped, 7);
    EXPECT_EQ(helpPages, (std::vector<int16_t>{0, 1, 2, 3, 4, 5, PausePage::Main}));
    ASSERT_TRUE(StepUntil([&] { return Level() == 0 && Camera() == 1 && Menu(); }, 300))
        << Level() << " " << Camera() << " " << (Menu() != nullptr) << " " << gMapManager.pending;
    EXPECT_EQ(gPauseMenu, nullptr);
    EXPECT_EQ(gUpdateLastObject, nullptr);
    EXPECT_EQ(gActivePadIndex, 0);
}

} // namespace
