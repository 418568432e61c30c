// The program on the sample world, headless: positions handed to the engine's queries in the unit they take.
// The guard dog dies in the tunnel's deadly drop, and the Zubble's tongue darkens inside a shadow zone.
#include "creatures/brak/Brak.h"
#include "creatures/zubble/Zubble.h"
#include "effects/ShadowZone.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/resources/ResourceHeap.h"
#include "engine/world/MapManager.h"
#include "hero/Kiv.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/SampleProgramTest.h"
#include "tools/mksample/SampleGeometry.h"
#include "tools/mksample/SampleZubble.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

class SampleUnitsRunTest : public SampleProgramTest
{
protected:
    SampleUnitsRunTest() : SampleProgramTest("units") {}
};

TEST_F(SampleUnitsRunTest, TheDogDiesInTheTunnelsDeadlyDrop)
{
    RunFrames(5);
    // The hero starts in camera 4, near enough for a dog at the tunnel's gap to run.
    EnterMines(1, 4, 90);
    ASSERT_NE(Kiv_Get(), nullptr);
    // The dog's art comes from the kennel's files of the same archive.
    ASSERT_EQ(ResourceHeap_LoadFile("BRAK.BND", nullptr), 1);
    ASSERT_EQ(ResourceHeap_LoadFile("DOGKNFD.BAN", nullptr), 1);
    const int gapX = (sample::kMinesTunnelGapLeft + sample::kMinesTunnelGapRight) / 2;
    Brak* dog = Brak::BrakAtPoint(gapX * kFixedOne, (sample::kMinesFloorY + 2) * kFixedOne, kFixedOne, 0, 0);
    ASSERT_NE(dog, nullptr);
    ASSERT_FALSE(dog->Has(ObjectFlag::ConstructionFailed));
    // Over the gap, with nothing under it.
    dog->LeavePlatform();
    bool died = false;
    for (int f = 0; f < 60 && !died; ++f) {
        RunFrames(1);
        died = !Harness_IsLive(dog) || dog->Has(ObjectFlag::Dead);
    }
    EXPECT_TRUE(died) << "the dog fell through the drop at y " << (Harness_IsLive(dog) ? dog->y >> 16 : 0);
}

TEST_F(SampleUnitsRunTest, TheHangingZubblesTongueDarkensInAShadowZone)
{
    RunFrames(5);
    EndMenus();
    ASSERT_EQ(gMapManager.RequestChange(2, sample::kZubblePath, 3, 0, 0, 0), 1);
    RunFrames(90);
    Zubble* hanging = nullptr;
    for (GameObject* o : Harness_ObjectsOfType(ObjectType::Zubble)) {
        auto* z = static_cast<Zubble*>(o);
        if (!z->Has(ObjectFlag::Dead) && z->currentMotion == ZubbleMotion::Hang && (z->tongue.flags & kTongueDrawn)) {
            hanging = z;
        }
    }
    ASSERT_NE(hanging, nullptr);
    // The tongue's upper part, towards where it holds on, away from the body: its reddish pixels.
    const int cx = gMapManager.cameraX >> 16, cy = gMapManager.cameraY >> 16;
    const auto& t = hanging->tongue;
    const int left = std::min(t.mouthX, t.bendX) - cx - 10, right = std::max(t.mouthX, t.bendX) - cx + 10;
    const int top = std::min(t.mouthY, t.bendY) - cy, bottom = top + std::abs(t.mouthY - t.bendY) * 3 / 5;
    auto reddish = [&] {
        const std::vector<HeadlessFrame> frames = host_.Frames();
        if (frames.empty()) {
            return 0;
        }
        const HeadlessFrame& f = frames.back();
        int n = 0;
        for (int y = std::max(0, top) * f.height / 240; y < std::min(240, bottom) * f.height / 240; ++y) {
            for (int x = std::max(0, left) * f.width / 368; x < std::min(368, right) * f.width / 368; ++x) {
                uint8_t r, g, b;
                f.Rgb(x, y, r, g, b);
                n += r > g + 25 && r > b + 25;
            }
        }
        return n;
    };
    const int before = reddish();
    ASSERT_GE(before, 3) << "the tongue is drawn there";

    // A zone over the whole camera that takes all red, green and blue away.
    std::vector<uint8_t> bytes(48, 0);
    auto* zone = new ShadowZone(MapRecord(bytes.data(), uint32_t(bytes.size())), 0);
    zone->centreX = int16_t(cx + 184);
    zone->centreY = int16_t(cy + 120);
    zone->halfWidth = 400;
    zone->halfHeight = 300;
    zone->innerHalfWidth = 400;
    zone->redOffset = zone->greenOffset = zone->blueOffset = -255 * kFixedOne;
    zone->layerFilter = 0;
    RunFrames(2);
    EXPECT_LE(reddish(), before / 4) << "the tongue is shaded by the zone";
}

} // namespace
