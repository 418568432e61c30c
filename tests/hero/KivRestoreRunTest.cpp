// The program on the sample world, headless, with the real hero: what a quick load gives back besides his place.
// In the minefield he is blown up twice and comes back each time in the colours he started with; a quick load
// taken while an invisibility fader had darkened him shows his own palette again.
#include "engine/core/Engine.h"
#include "engine/render/Vram.h"
#include "engine/state/QuikSave.h"
#include "engine/world/MapManager.h"
#include "hero/InvisibilityFader.h"
#include "hero/Kiv.h"
#include "platform/winapi.h"
#include "tests/harness/EngineHarness.h"
#include "tests/harness/SampleProgramTest.h"
#include "tools/mksample/SampleBombs.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

class KivRestoreRunTest : public SampleProgramTest
{
protected:
    KivRestoreRunTest() : SampleProgramTest("restore") {}

    struct Colour
    {
        std::array<int16_t, 3> tint;
        std::vector<uint16_t> palette;
        std::array<double, 3> shown; // mean of the picture over him
    };
    Colour ColourOf(Kiv* hero)
    {
        Colour c{{hero->red, hero->green, hero->blue}, {}, {}};
        c.palette.resize(size_t(hero->anim.paletteSlot.size));
        VramRect work{};
        if (!c.palette.empty()) {
            Palette_Download(hero->anim.paletteSlot, c.palette.data(), &work);
        }
        const ObjectBox box = hero->GetBoundingBox(1);
        const int left = box.left - gMapManager.cameraX / 65536;
        const int top = box.top - gMapManager.cameraY / 65536;
        c.shown = ShownMean(left, top, left + (box.right - box.left), top + (box.bottom - box.top), 368);
        return c;
    }
    // Right held until he is dying, then the death and the quick load that follows it.
    void WalkOntoAMineAndComeBack()
    {
        host_.KeyDown(VK_RIGHT);
        Kiv* hero = Kiv_Get();
        for (int f = 0; f < 400 && hero && !(hero->kivFlags & KivFlag::Dying); ++f) {
            RunFrames(1);
            hero = Kiv_Get();
        }
        host_.KeyUp(VK_RIGHT);
        ASSERT_TRUE(hero && (hero->kivFlags & KivFlag::Dying)) << "blown up";
        for (int f = 0; f < 600; ++f) {
            RunFrames(1);
            hero = Kiv_Get();
            if (hero && !(hero->kivFlags & KivFlag::Dying) && hero->IsStanding()) {
                break;
            }
        }
        ASSERT_TRUE(hero && !(hero->kivFlags & KivFlag::Dying) && hero->IsStanding()) << "back on his feet";
        RunFrames(10);
    }
};

TEST_F(KivRestoreRunTest, BlownUpTwiceInTheMinefieldHeComesBackInHisStartingColours)
{
    RunFrames(5);
    EnterMines(sample::kFieldPath, 1, 90);
    Kiv* hero = Kiv_Get();
    ASSERT_NE(hero, nullptr);
    ASSERT_TRUE(hero->IsStanding());
    const Colour start = ColourOf(hero);
    ASSERT_GT(start.shown[0] + start.shown[1] + start.shown[2], 60.0) << "he is drawn in colour at the start";

    for (int death = 1; death <= 2; ++death) {
        SCOPED_TRACE(death);
        WalkOntoAMineAndComeBack();
        if (HasFatalFailure()) {
            return;
        }
        hero = Kiv_Get();
        EXPECT_NEAR(hero->x >> 16, sample::kFieldStartX, 4) << "where he came in";
        const Colour back = ColourOf(hero);
        EXPECT_EQ(back.tint, start.tint);
        EXPECT_EQ(back.palette, start.palette);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(back.shown[k], start.shown[k], 4.0) << "component " << k << " of the picture over him";
        }
    }
}

TEST_F(KivRestoreRunTest, AQuickLoadUndoesTheInvisibilityFadersPalette)
{
    RunFrames(5);
    EnterMines(sample::kFieldPath, 1, 90);
    Kiv* hero = Kiv_Get();
    ASSERT_NE(hero, nullptr);
    const Colour start = ColourOf(hero);
    ASSERT_TRUE(QuikSave_Save());

    ASSERT_GE(InvisibilityFader_MakeDarkened(hero), 0);
    RunFrames(20);
    ASSERT_NE(ColourOf(hero).palette, start.palette) << "darkened";

    ASSERT_TRUE(QuikSave_Load());
    RunFrames(40);
    hero = Kiv_Get();
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->creatureFlags & CreatureFlag::Invisible, 0);
    EXPECT_EQ(ColourOf(hero).palette, start.palette);
}

TEST_F(KivRestoreRunTest, AQuickLoadTakesOrGivesBackTheDestroyerFormsArt)
{
    RunFrames(5);
    EnterMines(sample::kFieldPath, 1, 90);
    Kiv* hero = Kiv_Get();
    ASSERT_NE(hero, nullptr);
    // Saved with the power held but its art given up since: the load takes it again.
    hero->powerExpiry = gFrameCounter + 5000;
    hero->destroyerPower = 1;
    ASSERT_TRUE(QuikSave_Save());
    hero->FreeVantaxisAnims();
    ASSERT_TRUE(QuikSave_Load());
    RunFrames(2);
    hero = Kiv_Get();
    ASSERT_NE(hero, nullptr);
    EXPECT_TRUE(hero->HasVantaxisAnims());
    // Saved without it: the art held now is let go.
    hero->powerExpiry = 0;
    hero->destroyerPower = 0;
    ASSERT_TRUE(QuikSave_Save());
    hero->LoadVantaxisAnims();
    ASSERT_TRUE(hero->HasVantaxisAnims());
    ASSERT_TRUE(QuikSave_Load());
    RunFrames(2);
    EXPECT_FALSE(Kiv_Get()->HasVantaxisAnims());
}

// A checkpoint he reaches while a load is on its way saves nothing: the load's objects are still to be read from
// the block, and it gives back the saved place.
TEST_F(KivRestoreRunTest, ACheckpointReachedWhileALoadIsOnItsWayLeavesTheBlockToTheLoad)
{
    RunFrames(5);
    EnterMines(sample::kFieldPath, 1, 90);
    Kiv* hero = Kiv_Get();
    ASSERT_NE(hero, nullptr);
    ASSERT_TRUE(QuikSave_Save());
    const int32_t savedX = hero->x;
    std::array<uint8_t, kQuikSaveBlockSize> saved;
    std::memcpy(saved.data(), gQuikSaveBlock, saved.size());

    hero->x += 30 << 16;
    ASSERT_TRUE(QuikSave_Load());
    hero->kivFlags2 |= KivFlag2::SaveRequested;
    RunFrames(2);
    EXPECT_FALSE(QuikSave_LoadPending());
    hero = Kiv_Get();
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->x, savedX);
    EXPECT_EQ(std::memcmp(saved.data(), gQuikSaveBlock, saved.size()), 0);
}

// A placement from a stored record: the change to its place, then he is put down on its line, facing as it says.
TEST_F(KivRestoreRunTest, APlacementFromAStoredRecordPutsHimOnItsFloor)
{
    RunFrames(5);
    EnterMines(1, 4, 90);
    Kiv* hero = Kiv_Get();
    ASSERT_NE(hero, nullptr);
    {
        std::vector<uint8_t> record(kKivPlacementRecordSize, 0);
        auto put32 = [&](size_t at, int32_t v) {
            for (int k = 0; k < 4; ++k) {
                record[at + size_t(k)] = uint8_t(uint32_t(v) >> (8 * k));
            }
        };
        auto put16 = [&](size_t at, int16_t v) {
            record[at] = uint8_t(v);
            record[at + 1] = uint8_t(uint16_t(v) >> 8);
        };
        put32(548, 200);
        put32(552, sample::kFieldFloorY - 30);
        put16(564, 1);
        put16(566, sample::kFieldPath);
        put16(568, 1);
        record[570] = 0; // the floor
        record[572] = 1; // facing left
        EXPECT_EQ(hero->BeginRestoreFromRecord(record.data(), record.size() - 1), 0) << "too short";
        ASSERT_EQ(hero->BeginRestoreFromRecord(record.data(), record.size()), 1);
    } // the caller's buffer is gone before the motion reads it
    EXPECT_EQ(hero->currentMotion, KivMotion::Restore);
    RunFrames(60);
    EXPECT_EQ(gMapManager.path, sample::kFieldPath);
    EXPECT_NEAR(hero->x >> 16, 200, 16) << "at the record's point, give or take his first steps";
    EXPECT_EQ(hero->y, sample::kFieldFloorY << 16) << "on the floor found below the point";
    EXPECT_NE(hero->floorLine, nullptr);
    EXPECT_TRUE(hero->IsStanding());
    EXPECT_TRUE(hero->FacesLeft());
    EXPECT_TRUE(hero->anim.flags & AnimFlag::Visible);
}

} // namespace
