// The flying guard's sample art, loaded as the loader splits its files: every motion's frame set resolves with
// the table's frame count and a drawn figure on each frame, and the guard made on it draws in its own palette.
#include "creatures/flying_grel/FlyingGrel.h"
#include "tests/engine/WorldKit.h"
#include "tests/harness/CreatureKit.h"
#include "tools/mksample/SampleFlyingGrel.h"

#include <cstring>
#include <set>

namespace {

// Pushes the generated art through the resource heap and then checks it from a live guard. Load
// gives each file a block of whole 2048-byte sectors and splits it there. The test loads the files
// before it makes the guard, then steps the guard through its motion table and compares each set
// with its table row.
class SampleFlyingGrelArtTest : public WorldTest
{
protected:
    static void Load(const std::vector<uint8_t>& file)
    {
        // Rounds up to whole sectors: 2048 bytes take one, 2049 take two.
        const uint32_t sectors = uint32_t((file.size() + 2047) / 2048);
        ResourceHandle block = ResourceHeap_AllocBlock(sectors * 2048, kResourceFitFirst);
        ASSERT_NE(block, nullptr);
        ResourceHeap_GetHeader(block)->type = kResourceTypePend;
        auto* at = reinterpret_cast<uint8_t*>(ResourceHeap_GetHeader(block));
        std::memset(at, 0, sectors * 2048);
        // The copy starts at the block's header, so the file's own first bytes become that header;
        // the rest of the last sector stays zero.
        std::memcpy(at, file.data(), file.size());
        PtrArray out(8);
        ResourceHeap_SplitFile(block, &out);
        ASSERT_GE(out.count, 1);
    }
};

TEST_F(SampleFlyingGrelArtTest, EveryMotionResolvesWithItsFrameCount)
{
    SampleFiles files;
    std::string error;
    ASSERT_TRUE(SampleFlyingGrel_Art(&files, &error)) << error;
    std::set<std::string> names;
    for (const SampleFile& f : files) {
        names.insert(f.name);
        Load(f.bytes);
    }
    // Sets compare whole, so a missing file and an extra one both fail.
    EXPECT_EQ(names, (std::set<std::string>{"FLYGREL.BND", "VAPOR.BAN"}));
    Lines({{0, 200, 740, 200, 0}});
    FlyingGrelRecord fields;
    std::vector<uint8_t> bytes =
        CreatureKit_Record(fields, MapRecordType::FlyingGrel, kFlyingGrelRecordSize, 90, 100, 110, 120);
    auto* g = new FlyingGrel(MapRecord(bytes.data(), uint32_t(bytes.size())), MapRecordId_Make(1, 1, 0x40));
    ASSERT_FALSE(g->Has(ObjectFlag::Dead));
    EXPECT_TRUE(g->hasBasePalette) << "drawn in a palette of its own, recoloured by the tint";
    for (int16_t m = 0; m < kFlyingGrelMotionCount; ++m) {
        g->SetMotion(m);
        // A motion whose set is not found shows up here as a different current motion.
        EXPECT_EQ(g->currentMotion, m) << "motion " << m << " fell back";
        EXPECT_EQ(g->anim.GetFrameCount(), kFlyingGrelMotions[size_t(m)].frames) << "motion " << m;
        for (int16_t f = 0; f < kFlyingGrelMotions[size_t(m)].frames; ++f) {
            // Points 1 and 2 are the low and high corners; equal corners fail too.
            const AnimPoint low = g->anim.GetFramePoint(f, 1), high = g->anim.GetFramePoint(f, 2);
            EXPECT_LT(low.x, high.x) << "motion " << m;
            EXPECT_LT(low.y, high.y) << "motion " << m;
        }
    }
    g->flags |= ObjectFlag::Dead;
    Harness_StepFrames(1);
}

} // namespace
