/*
 * Runs the program inside the test's process: SetUp fills a folder with the sample world, makes it
 * current, installs the headless host and brings up the shell, then the engine; TearDown takes the
 * engine down before the shell and removes the folder. The helpers change the game's state or the
 * host's keys and then run frames, in which the change takes effect. The host, the current folder
 * and the engine's globals belong to the whole process, so only one such fixture can be up at a
 * time.
 */
#include "tests/harness/SampleProgramTest.h"

#include "POS/SYS.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Shell.h"
#include "engine/render/Vram.h"
#include "engine/services/FrontEndServices.h"
#include "engine/world/MapManager.h"
#include "frontend/FrontEndMenu.h"
#include "hero/Kiv.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/SampleWorldCache.h"
#include "tools/mksample/SampleFrontEndDemos.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SampleWorld.h"

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// What the program starts with, whatever an earlier test in the process left: the random sequence from its start
// (a run then draws the same numbers in any order), the menus' counters and their font to be loaded again.
void StartState()
{
    gRandomIndex = 0;
    FrontEnd_ResetGlobals();
    gDemoFromMenu = 0;
}

} // namespace

void SampleProgramTest::SetUp()
{
    StartState();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // A parametrised test's name holds a '/': one folder, not a folder inside one that would stay behind.
    std::string test = info ? info->name() : "run";
    std::replace(test.begin(), test.end(), '/', '_');
    // The process id and the test's name keep test programs that run side by side out of each
    // other's folders.
    dir_ = std::filesystem::temp_directory_path() / ("kiv_" + name_ + "_" + std::to_string(::getpid()) + "_" + test);
    std::string error;
    std::filesystem::create_directories(dir_);
    ASSERT_TRUE(SampleWorldCache_Fill(dir_, &error)) << error;
    if (demos_) {
        SampleFiles recorded;
        // Recording is given the folder filled above, so it has to come after the cache copy; the
        // world is written again only if the recording succeeded.
        ASSERT_TRUE(SampleDemos_Record(dir_, &recorded, &error) &&
                    SampleWorld_Write(dir_, &error, recorded, {"st.lvl"}))
            << error;
    }
    std::filesystem::current_path(dir_);
    Host_Set(&host_);
    static char commandLine[] = "";
    SYS_Init(0);
    if (typed_) {
        KEY_ResumeChars();
    }
    // Set before the start is checked, so a shell that failed partway is still ended in TearDown.
    // engineUp_ is set only after a successful startup.
    shellUp_ = true;
    ASSERT_TRUE(Harness_StartShell(commandLine, &error)) << error;
    SYS_SetExitCallback(Shell_OnExit);
    SYS_SetWindowHook(Shell_WindowProc);
    MapManager_Reset();
    ObjectIds_StaticInit();
    // Repeated so that nothing the steps since the first call drew or counted carries over into
    // the engine's start.
    StartState();
    ASSERT_TRUE(Engine_Startup());
    engineUp_ = true;
}

void SampleProgramTest::TearDown()
{
    // Removed first, since a hook may refer to locals of the test body, which are gone by now.
    host_.SetFrameHook(nullptr);
    if (engineUp_) {
        Engine_DeleteAllObjects();
        Engine_Shutdown();
    }
    if (shellUp_) {
        Harness_EndShell();
    }
    // Leaves the test's folder before deleting it. The error-code form of remove_all keeps a
    // failed removal from throwing.
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    Host_Set(nullptr);
}

void SampleProgramTest::RunFrames(int n)
{
    for (int i = 0; i < n; ++i) {
        // A failed assertion returns from this function only; the caller carries on with its next
        // statement.
        ASSERT_TRUE(Engine_RunFrame());
    }
}

std::array<double, 3> SampleProgramTest::ShownMean(int left, int top, int right, int bottom, int unitsWide)
{
    const std::vector<HeadlessFrame> frames = host_.Frames();
    std::array<double, 3> sum{0, 0, 0};
    if (frames.empty()) {
        return sum;
    }
    const HeadlessFrame& f = frames.back();
    int n = 0;
    // Scales the box to the frame's real size, with right and bottom exclusive. In a frame 640 by
    // 480 with unitsWide 368, x 184 becomes 320 and y 120 becomes 240.
    for (int y = top * f.height / 240; y < bottom * f.height / 240; ++y) {
        for (int x = left * f.width / unitsWide; x < right * f.width / unitsWide; ++x) {
            uint8_t r, g, b;
            f.Rgb(x, y, r, g, b);
            sum[0] += r;
            sum[1] += g;
            sum[2] += b;
            ++n;
        }
    }
    for (double& v : sum) {
        // A box that covers no pixels divides by 1 and so gives zeros.
        v /= n > 0 ? n : 1;
    }
    return sum;
}

void SampleProgramTest::EndMenus()
{
    for (GameObject* o : Harness_Objects()) {
        // Chosen by class rather than by object type, so menus derived from FrontEndMenu are ended
        // too.
        if (auto* menu = dynamic_cast<FrontEndMenu*>(o)) {
            menu->KillStar();
            menu->flags |= ObjectFlag::Dead;
        }
    }
}

Kiv* SampleProgramTest::EnterPath(int16_t path, int16_t camera, int settleFrames)
{
    RunFrames(5);
    EnterMines(path, camera, settleFrames);
    return Kiv_Get();
}

std::vector<uint16_t> SampleProgramTest::ShownRegion(int left, int top, int width, int height)
{
    std::vector<uint16_t> out;
    for (int y = top; y < top + height; ++y) {
        for (int x = left; x < left + width; ++x) {
            out.push_back(_psxemu_videomem.memory[size_t(y) * kVramWidth + size_t(x)]);
        }
    }
    return out;
}

void SampleProgramTest::EnterMines(int16_t path, int16_t camera, int settleFrames)
{
    EndMenus();
    ASSERT_EQ(gMapManager.RequestChange(1, path, camera, 0, 0, 0), 1);
    RunFrames(settleFrames);
}

void SampleProgramTest::Press(uint32_t key, int frames)
{
    host_.KeyDown(key);
    RunFrames(frames);
    host_.KeyUp(key);
}

void SampleProgramTest::DropOnto(Kiv* hero, int x, int floorY)
{
    hero->x = x << 16;
    // Positions are 16.16 fixed point: a floorY of 240 puts him at 236 << 16, four units above the
    // floor.
    hero->y = (floorY - 4) << 16;
    hero->vx = hero->vy = 0;
    hero->floorLine = nullptr;
    hero->SetMotionFall();
}

void SampleProgramTest::PutOnGallery(Kiv* hero, int x, int16_t camera)
{
    DropOnto(hero, x, sample::kMinesGalleryY);
    if (gMapManager.camera != camera) {
        ASSERT_EQ(gMapManager.RequestChange(1, 1, camera, 0, 0, 0), 1);
    }
    // These frames serve both the landing and the camera change, so the camera is checked only
    // after them.
    RunFrames(40);
    ASSERT_EQ(gMapManager.camera, camera);
}
