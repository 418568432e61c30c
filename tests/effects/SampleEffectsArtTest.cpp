// The sample world's effect art, loaded as the game loads it and drawn through the effects: the flash is
// bright, the blood red, the birds grey and flapping.
#include "effects/Bird.h"
#include "effects/EffectAnimation.h"
#include "engine/core/Engine.h"
#include "tests/effects/EffectsFixture.h"
#include "tests/harness/EngineHarness.h"
#include "tools/mksample/SampleEffectsArt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace {

class SampleEffectsArtTest : public testing::Test, public EffectsFixture
{
protected:
    void SetUp() override
    {
        Start(Layout::L565);
        SampleFiles files;
        std::string error;
        ASSERT_TRUE(SampleEffectsArt_Add(&files, &error)) << error;
        std::set<std::string> names;
        for (const SampleFile& f : files) {
            names.insert(f.name);
            Load(f.bytes);
        }
        EXPECT_EQ(names, (std::set<std::string>{"OMMFLARE.BAN", "SQBSMK.BAN", "DEADFLR.BAN", "BLOODROP.BAN",
                                                "DOVBASIC.BAN", "SPARKS.BAN", "STICK.BAN", "BIGFLASH.BAN",
                                                "STAR.BAN", "HUBLIGHT.BAN", "HUBRED.BAN"}));
    }
    void TearDown() override { Stop(); }

    // Reads a file onto a heap block as the loader does and splits it into its chunks.
    static void Load(const std::vector<uint8_t>& file)
    {
        const uint32_t sectors = uint32_t((file.size() + 2047) / 2048);
        ResourceHandle block = ResourceHeap_AllocBlock(sectors * 2048, kResourceFitFirst);
        ASSERT_NE(block, nullptr);
        ResourceHeap_GetHeader(block)->type = kResourceTypePend;
        auto* at = reinterpret_cast<uint8_t*>(ResourceHeap_GetHeader(block));
        std::memset(at, 0, sectors * 2048);
        std::memcpy(at, file.data(), file.size());
        PtrArray out(8);
        ResourceHeap_SplitFile(block, &out);
        ASSERT_GE(out.count, 1);
    }
    // Counts of pixels in a box by their look.
    struct Looks
    {
        int lit = 0, bright = 0, red = 0, grey = 0;
    };
    static Looks Look(int x0, int y0, int w, int h)
    {
        Looks out;
        for (int y = y0; y < y0 + h; ++y) {
            for (int x = x0; x < x0 + w; ++x) {
                int r, g, b;
                Levels(x, y, &r, &g, &b);
                if (r + g + b == 0) {
                    continue;
                }
                ++out.lit;
                out.bright += r > 200 && g > 200 ? 1 : 0;
                out.red += r >= 40 && g < r / 3 && b < r / 3 ? 1 : 0;
                out.grey += std::abs(r - g) < 24 && std::abs(g - b) < 32 && r > 30 ? 1 : 0;
            }
        }
        return out;
    }
    static uint64_t Hash(int x0, int y0, int w, int h)
    {
        uint64_t v = 1469598103934665603ull;
        for (int y = y0; y < y0 + h; ++y) {
            for (int x = x0; x < x0 + w; ++x) {
                v = (v ^ Pixel(x, y)) * 1099511628211ull;
            }
        }
        return v;
    }
};

TEST_F(SampleEffectsArtTest, FlashesAreBrightBloodIsRedAndBirdsFlap)
{
    // The flash before a movie, midway through.
    GameObject* flash = Effect_SpawnFlash(100 * 65536, 60 * 65536, 0x10000);
    ASSERT_FALSE(flash->Has(ObjectFlag::ConstructionFailed));
    FillFrame(0);
    Step(4);
    const int fx = 100 * 40 / 23;
    EXPECT_GT(Look(fx - 100, 20, 200, 80).bright, 100) << "a bright flash";

    // Blood drops (run-length frames) drawn as a sprite.
    auto* drop = new EffectAnimation(250 * 65536, 150 * 65536, 308, 11, 7,
                                     ResourceHeap_Find(kResourceTypeAnim, 366, 0, 0));
    ASSERT_FALSE(drop->Has(ObjectFlag::ConstructionFailed));
    drop->scale = 0x30000;
    FillFrame(0);
    Step(1);
    const int dx = 250 * 40 / 23;
    const Looks blood = Look(dx - 40, 120, 80, 60);
    EXPECT_GT(blood.lit, 20);
    EXPECT_EQ(blood.red, blood.lit) << "blood is red";

    // A bird made by code flies at once with its flying set: its picture changes as the wings beat.
    Bird* bird = Bird::BirdAtPoint(5516, 41, 20, 60, 80 * 65536, 200 * 65536, 0x10000);
    ASSERT_FALSE(bird->Has(ObjectFlag::ConstructionFailed));
    std::set<uint64_t> pictures;
    int grey = 0;
    for (int frame = 0; frame < 8; ++frame) {
        bird->x = 80 * 65536; // hold it in place to see the wings alone
        bird->y = 200 * 65536;
        FillFrame(0);
        Step(1);
        const int bx = 80 * 40 / 23;
        pictures.insert(Hash(bx - 40, 170, 80, 40));
        grey = std::max(grey, Look(bx - 40, 170, 80, 40).grey);
    }
    EXPECT_GE(pictures.size(), 3u) << "the wings flap";
    EXPECT_GT(grey, 40) << "a grey bird";
}

} // namespace
