// A small front end for the menu's tests: a start level with every page camera, the menu records on cameras 25,
// 1, 30 and 6, the head, cursor and sparkle art at the AnimSet offsets the menu reads, and a first level with a
// floor under the hero's start; written by the data kit into a temporary directory, then the whole engine booted
// on it and stepped frame by frame with keys from the headless host.
#pragma once

#include "POS/SYS.h"
#include "PSXEmu/LIBCD.h"
#include "engine/core/Engine.h"
#include "engine/core/Shell.h"
#include "engine/input/Controls.h"
#include "engine/input/PadInput.h"
#include "engine/services/FrontEndServices.h"
#include "engine/world/CollisionLines.h"
#include "engine/world/LevelInfo.h"
#include "engine/world/MapManager.h"
#include "engine/world/MapManagerCalls.h"
#include "engine/world/PathData.h"
#include "frontend/FrontEndArt.h"
#include "frontend/FrontEndMenu.h"
#include "platform/host/headless.h"
#include "platform/winapi.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/HeroScenario.h"
#include "tools/datakit/AnimWriter.h"
#include "tools/datakit/CameraEncoder.h"
#include "tools/datakit/FontWriter.h"
#include "tools/datakit/LvlArchiveWriter.h"
#include "tools/datakit/PathWriter.h"
#include "tools/datakit/ResourceFileWriter.h"
#include "tools/datakit/SaveBlockWriter.h"
#include "tools/datakit/TestPicture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fe_fixture {

inline constexpr int kCellW = 375;
inline constexpr int kCellH = 260;
// Start-level cameras laid out on the 7-wide grid, camera n in cell n.
inline constexpr int kStartGrid = 7;
inline constexpr int kStartCameras[] = {1, 2, 3, 4, 5, 6, 9, 11, 12, 13, 14, 15, 16, 17, 18, 20, 22, 23, 25, 30, 31};

inline MapRect CellRect(int cellX, int cellY)
{
    return MapRect{int16_t(cellX * kCellW), int16_t(cellY * kCellH), int16_t(cellX * kCellW + 368),
                   int16_t(cellY * kCellH + 240)};
}

// A 4-bit 8 x 8 image every frame of the kit's head art shares.
struct FrameArt
{
    AnimWriter writer;
    uint32_t image = 0;
    FrameArt()
    {
        std::vector<uint16_t> palette(16);
        for (int i = 0; i < 16; ++i) {
            palette[size_t(i)] = uint16_t(0x8000 | i * 0x0421);
        }
        const uint32_t paletteAt = writer.AddPalette(palette);
        std::vector<uint8_t> pixels(4 * 8, 0x11);
        image = writer.AddImage(paletteAt, 8, 8, 4, FrameCompression::Raw, pixels);
    }
    bool Set(uint32_t offset, int frames, bool loop)
    {
        std::vector<AnimWriterFrame> list(static_cast<size_t>(frames));
        for (AnimWriterFrame& f : list) {
            f.image = image;
            f.points = {{-4, -4}, {-4, -4}, {4, 4}};
        }
        return writer.AddSet(offset, 1, 0, loop, list);
    }
};

// Frames of each head set: the idle sets are entered at frame 14, the rest play three frames.
inline int FramesOf(uint32_t set)
{
    return set == FrontEndArt::kSetKivIdle ? 16 : 3;
}

inline std::vector<uint8_t> HeadFile(int16_t slot)
{
    FrameArt art;
    for (const FrontEndArt::HeadState& s : FrontEndArt::kHeadStates) {
        if (s.slot == slot && s.animSet != 0) {
            // Sets shared by two states are written once.
            art.Set(s.animSet, FramesOf(s.animSet), s.animSet == FrontEndArt::kSetKivIdle);
        }
    }
    return art.writer.Bytes();
}

inline std::vector<uint8_t> File(uint32_t animId, const std::vector<uint8_t>& anim)
{
    ResourceFileWriter f;
    f.Add("Anim", animId, anim);
    return f.Bytes();
}

// The icon the fixture's saves carry: colour 1 everywhere but a white 4 x 4 square that moves right by frame.
inline std::vector<uint8_t> SaveIconHeader()
{
    std::vector<std::vector<uint8_t>> frames;
    for (int f = 0; f < 3; ++f) {
        std::vector<uint8_t> pixels(256, 1);
        for (int y = 6; y < 10; ++y) {
            for (int x = 4 * f; x < 4 * f + 4; ++x) {
                pixels[size_t(y * 16 + x)] = 2;
            }
        }
        frames.push_back(pixels);
    }
    return SaveBlockWriter_IconHeader(frames, {0, uint16_t(16 | 8 << 5 | 4 << 10), 0x7FFF});
}

inline std::vector<uint8_t> StartAnims()
{
    FrameArt cursor;
    cursor.Set(FrontEndArt::kSetCursorButton, 1, true);
    cursor.Set(FrontEndArt::kSetCursorSmall, 1, true);
    cursor.Set(FrontEndArt::kSetCursorKeys, 2, true);
    FrameArt sparkle;
    sparkle.Set(FrontEndArt::kSetSparkle, 3, false);
    std::vector<uint8_t> palette(4 + 2 * 16, 0);
    palette[0] = 16;
    ResourceFileWriter f;
    f.Add("Anim", FrontEndArt::kAnimCursor, cursor.writer.Bytes())
        .Add("Anim", FrontEndArt::kAnimSparkle, sparkle.writer.Bytes())
        .Add("Palt", FrontEndArt::kPaltStart, palette);
    return f.Bytes();
}

inline std::vector<uint8_t> CameraFile(int path, int camera)
{
    RgbPicture picture(640, 240);
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 640; ++x) {
            picture.Set(x, y, uint8_t(camera * 8), uint8_t(path * 40), uint8_t((x / 64) * 20));
        }
    }
    return CameraEncoder_CameraFile(picture, path, camera);
}

inline std::vector<uint8_t> Bundle(int level, const std::vector<PathDescription>& paths, bool fonts)
{
    ResourceFileWriter file;
    for (int path = 1; path <= kLevelInfo[level].pathCount; ++path) {
        PathDescription desc;
        desc.level = level;
        desc.path = path;
        for (const PathDescription& d : paths) {
            if (d.path == path) {
                desc = d;
            }
        }
        std::vector<uint8_t> data;
        std::string why;
        EXPECT_TRUE(PathWriter_WriteData(desc, &data, &why)) << why;
        file.Add(kResourceTypePath, uint32_t(path), data);
    }
    if (fonts) {
        file.Add("Font", 1, FontWriter_Resource(FontWriter_DrawSheet(1)));
        file.Add("Font", 2, FontWriter_Resource(FontWriter_DrawSheet(2)));
    }
    return file.Bytes();
}

// The first level: path 1, cameras 4 (the start of a new game) and 5 to its right, a floor at y 1300.
inline constexpr int kMinesRow = 5;
inline constexpr int kMinesFloorY = 1400;

} // namespace fe_fixture

class FrontEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name) {
            c = c == '/' ? '_' : c;
        }
        dir = std::filesystem::temp_directory_path() / ("kiv_fe_" + std::to_string(::getpid()) + "_" + name);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        oldCwd = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        WriteWorld();
    }
    void TearDown() override
    {
        gPadInput.StopDemo();
        Harness_Shutdown();
        if (windowUp) {
            // The next test's Boot makes the window again; the shell's state, hook and data folders go too.
            SYS_SetWindowHook(nullptr);
            SYS_DestroyWindow();
            gSysShell.active = 0;
            windowUp = false;
        }
        CdResetDataDirs();
        std::filesystem::current_path(oldCwd);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // Tests may add records or leave out files before Boot.
    virtual void DescribeStart(PathDescription* start)
    {
        using namespace fe_fixture;
        start->level = 0;
        start->path = 1;
        for (int camera : kStartCameras) {
            start->cameras.push_back({camera % kStartGrid, camera / kStartGrid, camera, {}});
        }
        for (int camera : {25, 1, 30, 6}) {
            start->records.push_back(
                PathRecord_Plain(MapRecordType::FrontEndMenu, CellRect(camera % kStartGrid, camera / kStartGrid)));
        }
    }

    void WriteWorld()
    {
        using namespace fe_fixture;
        PathDescription start;
        DescribeStart(&start);
        LvlArchiveWriter st;
        st.Add("STPATH.BND", Bundle(0, {start}, true));
        for (const PathCameraDesc& c : start.cameras) {
            st.Add(CameraEncoder_FileName("ST", 1, c.camera), fe_fixture::CameraFile(1, c.camera));
        }
        st.Add("KIVSPEK2.BAN", File(FrontEndArt::kAnimKivIdle, HeadFile(FrontEndArt::kSlotIdle)));
        st.Add("KIVINTRO.BAN", File(FrontEndArt::kAnimKivIntro, HeadFile(FrontEndArt::kSlotIntro)));
        st.Add("STDOOR.BAN", File(FrontEndArt::kAnimDoor, HeadFile(FrontEndArt::kSlotDoor)));
        if (withSpeak) {
            st.Add("KIVSPEAK.BAN", File(FrontEndArt::kAnimKivSpeak, HeadFile(FrontEndArt::kSlotSpeak)));
        }
        st.Add("STARTANM.BND", StartAnims());
        st.Add("SAVEICON.BAN", SaveBlockWriter_IconFile(SaveIconHeader()));
        ASSERT_TRUE(st.WriteFile(dir / "st.lvl"));

        PathDescription mines = Mines();
        LvlArchiveWriter mi;
        mi.Add("MIPATH.BND", Bundle(1, {mines}, false));
        for (int camera : {4, 5}) {
            mi.Add(CameraEncoder_FileName("MI", 1, camera), fe_fixture::CameraFile(1, camera));
        }
        mi.Add("SAVEICON.BAN", SaveBlockWriter_IconFile(SaveIconHeader()));
        ASSERT_TRUE(mi.WriteFile(dir / "mi.lvl"));
    }

    static PathDescription Mines()
    {
        using namespace fe_fixture;
        PathDescription mines;
        mines.level = 1;
        mines.path = 1;
        for (int camera : {4, 5}) {
            mines.cameras.push_back({camera - 2, kMinesRow, camera, {}});
        }
        PathLineDesc floor{int16_t(2 * kCellW - 200), int16_t(kMinesFloorY), int16_t(4 * kCellW + 200),
                           int16_t(kMinesFloorY)};
        floor.type = uint8_t(LineType::Floor);
        mines.lines.push_back(floor);
        return mines;
    }

    // Starts the whole engine on the fixture: the first frame shows camera 25 of the start level.
    void Boot()
    {
        ASSERT_EQ(CdSetDataDirs(dir.string().c_str(), dir.string().c_str(), dir.string().c_str()), 0);
        MapManager_SetDiscPromptLimit(0);
        static HeadlessHost headless;
        host = &headless;
        Host_Set(host);
        // The window the keys come through, active, with the game's hook keeping the key table.
        ASSERT_EQ(SYS_CreateWindow("KIV_WINCLASS", "t", 0, 0, 640, 480), 0);
        windowUp = true;
        SYS_SetWindowHook(Shell_WindowProc);
        gSysShell.active = 1;
        KEY_SuspendChars();
        // The menus' counters and font as a fresh program has them.
        FrontEnd_ResetGlobals();
        gDemoFromMenu = 0;
        ASSERT_TRUE(Harness_Boot(HarnessBoot::Full));
        // The hero's art, as the first level's files would bring it.
        ASSERT_NE(HeroArt_MakeSet(0), nullptr);
        ASSERT_NE(HeroArt_MakeSet(1), nullptr);
    }

    FrontEndMenu* Menu() const
    {
        for (GameObject* o : Harness_Objects()) {
            if (auto* m = dynamic_cast<FrontEndMenu*>(o); m && !o->Has(ObjectFlag::Dead)) {
                return m;
            }
        }
        return nullptr;
    }

    int16_t Camera() const { return gMapManager.camera; }
    int16_t Level() const { return gMapManager.level; }

    // Steps until the condition holds; false after limit frames.
    template <class F> bool StepUntil(F condition, int limit)
    {
        for (int i = 0; i < limit; ++i) {
            if (condition()) {
                return true;
            }
            if (Harness_StepFrames(1) != 1) {
                return condition();
            }
        }
        return condition();
    }

    // A key held for the next frame's pad read, released after it.
    void Tap(uint32_t vk)
    {
        host->KeyDown(vk);
        Harness_StepFrames(1);
        host->KeyUp(vk);
        Harness_StepFrames(1);
    }

    // From the cold start to the main menu with its introduction over.
    void ToMainMenu()
    {
        Boot();
        ASSERT_TRUE(StepUntil([&] { return Camera() == 1 && Menu() && !(Menu()->menuFlags & MenuFlag::Introduction); },
                              400));
        ASSERT_TRUE(StepUntil(
            [&] { return Menu() && Menu()->changeStep == 0 && Menu()->headState == 1 && !Menu()->pendingHeadState &&
                         !(Menu()->menuFlags & MenuFlag::Speaking); },
            120));
    }

    std::filesystem::path dir;
    std::filesystem::path oldCwd;
    HeadlessHost* host = nullptr;
    bool windowUp = false;
    bool withSpeak = true;
};

// A start level that also carries attract demos: ATTR%04d.SAV with the block of the first level's camera 4 and
// a 'Demo' of idle frames, and a first level with the demo player's record.
class FrontEndDemoTest : public FrontEndTest
{
protected:
    void SetUp() override
    {
        FrontEndTest::SetUp();
        using namespace fe_fixture;
        // Rewrite both archives with the demo pieces added.
        PathDescription start;
        DescribeStart(&start);
        LvlArchiveWriter st;
        st.Add("STPATH.BND", Bundle(0, {start}, true));
        for (const PathCameraDesc& c : start.cameras) {
            st.Add(CameraEncoder_FileName("ST", 1, c.camera), fe_fixture::CameraFile(1, c.camera));
        }
        st.Add("KIVSPEK2.BAN", File(FrontEndArt::kAnimKivIdle, HeadFile(FrontEndArt::kSlotIdle)));
        st.Add("KIVINTRO.BAN", File(FrontEndArt::kAnimKivIntro, HeadFile(FrontEndArt::kSlotIntro)));
        st.Add("STDOOR.BAN", File(FrontEndArt::kAnimDoor, HeadFile(FrontEndArt::kSlotDoor)));
        st.Add("KIVSPEAK.BAN", File(FrontEndArt::kAnimKivSpeak, HeadFile(FrontEndArt::kSlotSpeak)));
        st.Add("STARTANM.BND", StartAnims());
        for (int demo : {0, 1}) {
            char name[16];
            std::snprintf(name, sizeof name, "ATTR%04d.SAV", demo);
            st.Add(name, DemoFile(demoFrames));
        }
        ASSERT_TRUE(st.WriteFile(dir / "st.lvl"));

        PathDescription mines = Mines();
        mines.records.push_back(PathRecord_Plain(MapRecordType::DemoPlayer, CellRect(2, kMinesRow)));
        LvlArchiveWriter mi;
        mi.Add("MIPATH.BND", Bundle(1, {mines}, false));
        for (int camera : {4, 5}) {
            mi.Add(CameraEncoder_FileName("MI", 1, camera), CameraFile(1, camera));
        }
        ASSERT_TRUE(mi.WriteFile(dir / "mi.lvl"));
    }

    static std::vector<uint8_t> DemoFile(int frames)
    {
        SaveBlockDesc block;
        block.level = 1;
        block.path = 1;
        block.camera = 4;
        ResourceFileWriter f;
        f.Add("NxtP", FrontEndArt::kDemoBlockId, SaveBlockWriter_Write(block));
        ByteWriter demo;
        demo.U32(0).U32(0).U32(uint32_t(frames)).U32(0x8000 | 1);
        f.Add("Demo", FrontEndArt::kDemoInputId, demo.Bytes());
        return f.Bytes();
    }

    int demoFrames = 90;
};
