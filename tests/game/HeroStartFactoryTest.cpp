// The hero's start record makes the pause menu and the hero, once, where the record says.
#include "PSXEmu/PSXEMU.h"
#include "engine/render/Vram.h"
#include "engine/services/FrontEndServices.h"
#include "frontend/PauseMenu.h"
#include "hero/Kiv.h"
#include "tests/engine/MapFixture.h"
#include "tools/mksample/SampleHeroArt.h"

#include <cstring>

#include <gtest/gtest.h>

namespace {

// Puts a hero start record into the fixture's map and enters its camera, to check what the
// record's factory makes. Describe adds the record, SetUp prepares video memory, and LoadHeroArt
// has to run before gMapManager.Init in a test that expects a living hero. The outcome is read
// from globals such as gHero and from a count over the object list, so TearDown puts gHero and
// gAttractMode back for the next test.
class HeroStartFactoryTest : public MapFixture
{
protected:
    void Describe(std::vector<PathDescription>* mi, std::vector<PathDescription>* ne) override
    {
        MapFixture::Describe(mi, ne);
        PathRecordDesc start = PathRecord_Plain(MapRecordType::HeroStart, MapRect{500, 100, 520, 120});
        start.cellX = 1;
        start.cellY = 0;
        (*mi)[1].records.push_back(start);
    }
    void SetUp() override
    {
        MapFixture::SetUp();
        // Video memory for the hero's animation.
        PSXEMU_Init(0);
        ASSERT_EQ(PSXEMU_SetDispType(DISPTYPE_RGB555), 0);
        ASSERT_EQ(PSXEMU_VideoAlloc(), 0);
        Vram_Reset();
        Vram_Reserve(0, 0, 639, 479);
        Palette_InitArea(0, 480, 1024, 32);
    }
    void TearDown() override
    {
        MapFixture::TearDown();
        PSXEMU_VideoRelease();
        gHero = kNoHero;
        gAttractMode = 0;
    }
    // The hero's walking set made resident, as a level holding his files would; without it he dies at once.
    static void LoadHeroArt()
    {
        SampleFiles files;
        std::string error;
        ASSERT_TRUE(SampleHero_ConstructorFiles(&files, &error)) << error;
        for (const SampleFile& f : files) {
            if (f.name != "KIVBSIC1.BAN") {
                continue;
            }
            // Rounded up to whole units of 2048 bytes: a file of 1 byte takes 2048, one of 2049
            // bytes takes 4096.
            const uint32_t size = uint32_t((f.bytes.size() + 2047) / 2048 * 2048);
            ResourceHandle block = ResourceHeap_AllocBlock(size, kResourceFitFirst);
            ASSERT_NE(block, nullptr);
            ResourceHeap_GetHeader(block)->type = kResourceTypePend;
            // The copy starts at the block's header, not behind it, and zeros fill the block after
            // the file's last byte.
            auto* at = reinterpret_cast<uint8_t*>(ResourceHeap_GetHeader(block));
            std::memset(at, 0, size);
            std::memcpy(at, f.bytes.data(), f.bytes.size());
            PtrArray chunks(4);
            ResourceHeap_SplitFile(block, &chunks);
        }
    }
    static int Heroes()
    {
        int n = 0;
        for (int16_t i = 0; gObjectList && i < gObjectList->count; ++i) {
            const auto* o = static_cast<const GameObject*>(gObjectList->items[i]);
            n += o && o->type == uint16_t(ObjectType::Kiv) ? 1 : 0;
        }
        return n;
    }
};

TEST_F(HeroStartFactoryTest, MakesTheHeroOnceAtTheRecordsLeftEdgePlusTwelve)
{
    LoadHeroArt();
    gHero = kNoHero;
    gMapManager.Init(1, 2, 2, 0, 0, 0);
    ASSERT_NE(gHero, kNoHero);
    EXPECT_EQ(Heroes(), 1);
    // The left edge 500 plus 12 is 512, in 16.16 fixed point; y is the top edge, 100, with nothing
    // added.
    EXPECT_EQ(gHero->x, 512 * 65536);
    EXPECT_EQ(gHero->y, 100 * 65536);
    EXPECT_FALSE(reinterpret_cast<GameObject*>(gHero)->Has(ObjectFlag::Dead));
    EXPECT_EQ(static_cast<void*>(gControlledCharacter), static_cast<void*>(gHero));
    EXPECT_NE(gPauseMenu, nullptr);
    // Coming back makes no second hero.
    Kiv* first = gHero;
    // The last argument forces a change to the camera already shown, and EndOfFrame carries it
    // out.
    ASSERT_EQ(gMapManager.RequestChange(1, 2, 2, 0, 0, 1), 1);
    EndOfFrame();
    EXPECT_EQ(gHero, first);
    EXPECT_EQ(Heroes(), 1);
}

TEST_F(HeroStartFactoryTest, TheAttractModeMakesNoHero)
{
    gHero = kNoHero;
    // Set before Init, because the factory runs inside it.
    gAttractMode = 1;
    gMapManager.Init(1, 2, 2, 0, 0, 0);
    EXPECT_EQ(gHero, kNoHero);
    EXPECT_EQ(Heroes(), 0);
}

} // namespace
