// The program on the sample world, headless, with the real hero: after every kind of change (a door, a well, the
// depot's gate into another level, a level change asked of the map manager and a quick load) the frame shown is
// the new camera's picture, decoded here on its own from the camera's 'Bits', and no longer the old one's.
#include "engine/core/SwitchTable.h"
#include "engine/render/CameraImage.h"
#include "PSXEmu/PSXEMU.h"
#include "engine/resources/ResourceHeap.h"
#include "engine/world/MapManager.h"
#include "hero/Kiv.h"
#include "platform/winapi.h"
#include "tests/harness/SampleProgramTest.h"
#include "tools/mksample/SampleBrewery.h"
#include "tools/mksample/SampleGeometry.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The current camera's picture as 640 x 240 pixels of video memory (empty when it cannot be decoded).
std::vector<uint16_t> CurrentPicture()
{
    const CameraRecord* record = gMapManager.cameras[0];
    const ResourceHeader* header = record && record->bits ? ResourceHeap_GetHeader(record->bits) : nullptr;
    if (!header || header->size < kResourceHeaderSize) {
        return {};
    }
    std::vector<uint16_t> rows(kCameraImageVramStride * kCameraImageHeight, 0);
    std::vector<uint16_t> work(kCameraImageWorkWords);
    const CameraImageTarget target{std::span<uint16_t>(rows), kCameraImageVramStride};
    if (CameraImage_DecodePicture(
            std::span<const uint8_t>(ResourceHeap_Data(record->bits), header->size - kResourceHeaderSize), work,
            target) != CameraImageStatus::Ok) {
        return {};
    }
    std::vector<uint16_t> out;
    for (int y = 0; y < kCameraImageHeight; ++y) {
        out.insert(out.end(), rows.begin() + ptrdiff_t(y) * ptrdiff_t(kCameraImageVramStride),
                   rows.begin() + ptrdiff_t(y) * ptrdiff_t(kCameraImageVramStride) + kCameraImageWidth);
    }
    return out;
}

// Over the pixels where the two pictures differ, the shares of the shown frame's pixels equal to each.
struct Shares
{
    double now = 0, old = 0;
    int differ = 0;
};
Shares ShownShares(const std::vector<uint16_t>& now, const std::vector<uint16_t>& old)
{
    int differ = 0, likeNow = 0, likeOld = 0;
    for (int y = 0; y < kCameraImageHeight; ++y) {
        for (int x = 0; x < kCameraImageWidth; ++x) {
            const size_t i = size_t(y) * kCameraImageWidth + size_t(x);
            const uint16_t a = now[i] & 0x7FFF, b = old[i] & 0x7FFF;
            if (a == b) {
                continue;
            }
            const uint16_t shown = _psxemu_videomem.memory[size_t(y) * kVramWidth + size_t(x)] & 0x7FFF;
            ++differ;
            likeNow += shown == a;
            likeOld += shown == b;
        }
    }
    return differ ? Shares{double(likeNow) / differ, double(likeOld) / differ, differ} : Shares{};
}

class SampleCameraPictureRunTest : public SampleProgramTest
{
protected:
    SampleCameraPictureRunTest() : SampleProgramTest("camera_picture") {}

    Kiv* Enter(int16_t level, int16_t path, int16_t camera)
    {
        RunFrames(5);
        EndMenus();
        EXPECT_EQ(gMapManager.RequestChange(level, path, camera, 0, 0, 0), 1);
        RunFrames(60);
        return Kiv_Get();
    }
    // The hero set down standing at x (whole units) on a floor at y.
    void StandAt(Kiv* hero, int x, int y)
    {
        hero->x = x << 16;
        hero->y = (y - 4) << 16;
        hero->vx = hero->vy = 0;
        hero->floorLine = nullptr;
        hero->SetMotionFall();
        RunFrames(30);
    }
    void Tap(int key, int frames = 3)
    {
        host_.KeyDown(key);
        RunFrames(frames);
        host_.KeyUp(key);
    }
    // Runs until the place is level, path, camera and the change has settled; then the shown frame must be the
    // new camera's picture and not the old one's.
    void ExpectShownAfterChange(const std::vector<uint16_t>& old, int16_t level, int16_t path, int16_t camera)
    {
        for (int f = 0; f < 400 && !(gMapManager.level == level && gMapManager.path == path &&
                                      gMapManager.camera == camera);
             ++f) {
            RunFrames(1);
        }
        ASSERT_EQ(gMapManager.level, level);
        ASSERT_EQ(gMapManager.path, path);
        ASSERT_EQ(gMapManager.camera, camera);
        RunFrames(40);
        const std::vector<uint16_t> now = CurrentPicture();
        ASSERT_FALSE(now.empty());
        ASSERT_FALSE(old.empty());
        ASSERT_EQ(now.size(), old.size());
        const Shares shares = ShownShares(now, old);
        ASSERT_GT(shares.differ, 1000) << "the two pictures tell apart ";
        EXPECT_GT(shares.now, 0.6) << "the new camera's picture is shown";
        EXPECT_LT(shares.old, 0.2) << "the old camera's picture is gone";
    }
};

// One run through every kind of change, each checked as it happens.
TEST_F(SampleCameraPictureRunTest, EveryKindOfChangeShowsTheNewCamerasPicture)
{
    using namespace sample;
    Kiv* hero = Enter(1, 1, 4);
    ASSERT_NE(hero, nullptr);
    {
        SCOPED_TRACE("the express well of camera 4 to camera 7 (set down on it he drops in)");
        const std::vector<uint16_t> old = CurrentPicture();
        StandAt(hero, MinesCellLeft(4) + 140, kMinesFloorY);
        Tap(VK_CONTROL);
        ExpectShownAfterChange(old, 1, 1, 7);
    }
    Tap(VK_F5, 5);
    RunFrames(10);
    {
        SCOPED_TRACE("the stone-framed doorway of camera 7 to camera 5");
        SwitchTable_Set(kMinesDoorSwitch, 1);
        const std::vector<uint16_t> old = CurrentPicture();
        StandAt(hero, kMinesTargetDoorX, kMinesFloorY);
        Tap(VK_UP);
        ExpectShownAfterChange(old, 1, 1, 5);
    }
    {
        SCOPED_TRACE("F6 in camera 5: the save of camera 7");
        RunFrames(20);
        const std::vector<uint16_t> old = CurrentPicture();
        Tap(VK_F6, 5);
        ExpectShownAfterChange(old, 1, 1, 7);
    }
    {
        SCOPED_TRACE("a level change to the depot");
        const std::vector<uint16_t> old = CurrentPicture();
        ASSERT_EQ(gMapManager.RequestChange(kDepotLevel, kDepotPath, kDepotCamera, 0, 0, 0), 1);
        ExpectShownAfterChange(old, kDepotLevel, kDepotPath, kDepotCamera);
    }
    {
        SCOPED_TRACE("the depot's gate into the mines");
        hero = Kiv_Get();
        ASSERT_NE(hero, nullptr);
        const std::vector<uint16_t> old = CurrentPicture();
        StandAt(hero, kDepotGateX, kDepotFloorY);
        Tap(VK_UP);
        ExpectShownAfterChange(old, 1, 1, 4);
    }
}

} // namespace
