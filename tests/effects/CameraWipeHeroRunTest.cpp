// The program on the sample world, headless: the hero walks across two camera edges of the guard's beat, and every
// frame of each band wipe is checked in video memory. The part not yet revealed keeps the old camera's last frame
// as it was, sprites and all; the hero is drawn once, in the old part or in the new one, never in both.
#include "effects/CameraTransition.h"
#include "engine/core/Engine.h"
#include "engine/render/ClipRect.h"
#include "engine/render/Vram.h"
#include "engine/world/MapManager.h"
#include "hero/Kiv.h"
#include "platform/winapi.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/SampleProgramTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int kW = 640;
constexpr int kH = 240;
constexpr int kPictureY = 272; // the camera picture's lines in video memory
constexpr int kBeatFloorY = 460;

struct Screen
{
    std::vector<uint16_t> frame, picture;
    uint16_t At(int x, int y) const { return frame[size_t(y) * kW + size_t(x)]; }
    uint16_t Under(int x, int y) const { return picture[size_t(y) * kW + size_t(x)]; }
};

Screen Grab()
{
    Screen s;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            s.frame.push_back(_psxemu_videomem.memory[size_t(y) * kVramWidth + size_t(x)]);
            s.picture.push_back(_psxemu_videomem.memory[size_t(y + kPictureY) * kVramWidth + size_t(x)]);
        }
    }
    return s;
}

struct Box
{
    int left, top, right, bottom; // right and bottom excluded
    bool Has(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

Box HeroBox(const Kiv* hero)
{
    const SpriteRect r = hero->anim.GetScreenRect();
    return {std::max<int>(r.left, 0), std::max<int>(r.top, 0), std::min<int>(r.right + 1, kW),
            std::min<int>(r.bottom + 1, kH)};
}

class CameraWipeHeroRunTest : public SampleProgramTest
{
protected:
    CameraWipeHeroRunTest() : SampleProgramTest("wipe_hero") {}
};

// Along the beat's far cameras, away from its guard: right into camera 3, then back left into camera 2. Each edge
// change reveals from the edge he leaves by, and he is drawn into the new camera only where it is revealed, so he
// never shows in both parts at once.
TEST_F(CameraWipeHeroRunTest, TheHeroShowsInOneBandOnlyWhileTheNextCameraIsRevealed)
{
    Kiv* hero = EnterPath(9, 1, 60);
    ASSERT_NE(hero, nullptr);
    DropOnto(hero, 700, kBeatFloorY);
    ASSERT_EQ(gMapManager.RequestChange(1, 9, 2, 0, 0, 0), 1);
    RunFrames(40);
    ASSERT_EQ(gMapManager.camera, 2);
    ASSERT_TRUE(hero->IsStanding());
    struct Hop
    {
        int16_t next;
        uint32_t key;
        int updates; // the bands and the update that ends the wipe
    };
    // Columns from the right take eight bands; from the left nine, the last adding nothing.
    for (const Hop hop : {Hop{3, VK_RIGHT, 9}, Hop{2, VK_LEFT, 10}}) {
        const int16_t next = hop.next;
        SCOPED_TRACE(testing::Message() << "into camera " << next);
        host_.KeyDown(hop.key);
        Screen before = Grab();
        for (int i = 0; i < 600 && gMapManager.camera != next; ++i) {
            before = Grab();
            RunFrames(1);
        }
        ASSERT_EQ(gMapManager.camera, next);
        ASSERT_EQ(Harness_ObjectsOfType(ObjectType::CameraTransition).size(), 1u);
        // The old camera's last frame was drawn before the change, over the picture the change has replaced.
        Screen last = Grab();
        last.picture = before.picture;
        const Box oldBox = HeroBox(hero);

        int bands = 0, lastNewHero = 0;
        while (!Harness_ObjectsOfType(ObjectType::CameraTransition).empty()) {
            ASSERT_LT(bands, 12) << "the wipe ends";
            RunFrames(1);
            const std::vector<GameObject*> clips = Harness_ObjectsOfType(ObjectType::ClipRect);
            ASSERT_EQ(clips.size(), 1u);
            const auto* clip = static_cast<const ClipRect*>(clips[0]);
            const Box revealed{clip->topLeft.x, clip->topLeft.y, clip->bottomRight.x, clip->bottomRight.y};
            const Screen now = Grab();
            const Box newBox = HeroBox(hero);
            int changedOutside = 0, oldHeroShown = 0, newHeroShown = 0;
            for (int y = 0; y < kH; ++y) {
                for (int x = 0; x < kW; ++x) {
                    if (revealed.Has(x, y)) {
                        newHeroShown += newBox.Has(x, y) && now.At(x, y) != now.Under(x, y);
                    } else {
                        changedOutside += now.At(x, y) != last.At(x, y);
                        oldHeroShown += oldBox.Has(x, y) && last.At(x, y) != last.Under(x, y);
                    }
                }
            }
            SCOPED_TRACE(testing::Message()
                         << "band " << bands << ", revealed x " << revealed.left << "-" << revealed.right);
            EXPECT_EQ(changedOutside, 0) << "the part not yet revealed keeps the old frame";
            EXPECT_FALSE(oldHeroShown > 0 && newHeroShown > 0)
                << oldHeroShown << " pixels of him in the old part, " << newHeroShown << " in the new";
            lastNewHero = newHeroShown;
            ++bands;
        }
        EXPECT_EQ(bands, hop.updates);
        EXPECT_GT(lastNewHero, 500) << "the last band shows him in the new camera";
        host_.KeyUp(hop.key);
        RunFrames(20);
    }
}

} // namespace
