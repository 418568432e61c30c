// The guard's sample art, loaded as the loader splits its files: every motion's frame set resolves in the slot
// the guard draws it from, with the table's frame count and a drawn figure on each frame.
#include "creatures/grel/Grel.h"
#include "tests/engine/WorldKit.h"
#include "tests/harness/GuardKit.h"
#include "tools/mksample/SampleGrelArt.h"

#include <cstring>
#include <set>

namespace {

// Loads the guard's generated files into the resource heap, then makes one guard and walks it
// through its motion table. The art is spread over several files and slots, so each motion is
// checked for its slot as well as its frame count. All files have to be in the heap before the
// motions are tried.
class SampleGrelArtTest : public WorldTest
{
protected:
    static void Load(const std::vector<uint8_t>& file)
    {
        const uint32_t sectors = uint32_t((file.size() + 2047) / 2048);
        ResourceHandle block = ResourceHeap_AllocBlock(sectors * 2048, kResourceFitFirst);
        // A failed ASSERT_ returns from Load only; the calling loop goes on to the next file.
        ASSERT_NE(block, nullptr);
        ResourceHeap_GetHeader(block)->type = kResourceTypePend;
        auto* at = reinterpret_cast<uint8_t*>(ResourceHeap_GetHeader(block));
        // Clears the whole block first, so the bytes between the file's end and the sector's end
        // are zero when the block is split.
        std::memset(at, 0, sectors * 2048);
        std::memcpy(at, file.data(), file.size());
        PtrArray out(8);
        ResourceHeap_SplitFile(block, &out);
        ASSERT_GE(out.count, 1);
    }
};

TEST_F(SampleGrelArtTest, EveryMotionResolvesInItsSlotWithItsFrameCount)
{
    SampleFiles files;
    std::string error;
    ASSERT_TRUE(SampleGrelArt_Add(&files, &error)) << error;
    std::set<std::string> names;
    for (const SampleFile& f : files) {
        names.insert(f.name);
        Load(f.bytes);
    }
    EXPECT_EQ(names, (std::set<std::string>{"GREL.BND", "GRLSLEEP.BAN", "GRLEDGE.BAN", "GRLSMASH.BAN", "GRELZ.BND",
                                            "GRLKNFD.BAN", "GRLLEVER.BAN", "GRLLIFT.BAN", "GRLBEAT.BAN"}));
    Lines({{0, 200, 740, 200, 0}});
    GrelRecord fields;
    fields.startKind = 5;
    std::vector<uint8_t> bytes = GuardKit_Record(fields, 100, 195);
    auto* g = new Grel(MapRecord(bytes.data(), uint32_t(bytes.size())), MapRecordId_Make(1, 1, 0x40));
    ASSERT_FALSE(g->Has(ObjectFlag::Dead));
    for (int16_t m = 0; m < kGrelMotionCount; ++m) {
        // The motion is written straight into the field, so UpdateAnimationForMotion has to pick
        // slot and set from it alone.
        g->currentMotion = m;
        g->UpdateAnimationForMotion();
        EXPECT_EQ(g->currentMotion, m) << "motion " << m << " fell back";
        EXPECT_EQ(g->animSet, kGrelMotions[size_t(m)].slot);
        EXPECT_EQ(g->anim.GetFrameCount(), kGrelMotions[size_t(m)].frames) << "motion " << m;
        for (int16_t f = 0; f < kGrelMotions[size_t(m)].frames; ++f) {
            const AnimPoint low = g->anim.GetFramePoint(f, 1), high = g->anim.GetFramePoint(f, 2);
            EXPECT_LT(low.x, high.x) << "motion " << m;
            EXPECT_LT(low.y, high.y) << "motion " << m;
        }
    }
    // Marked dead and stepped once, so the engine removes the guard instead of the test deleting
    // it.
    g->flags |= ObjectFlag::Dead;
    Harness_StepFrames(1);
}

} // namespace
