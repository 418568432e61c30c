// The welcome's sample art, loaded as the loader splits its files: the robot's six frame sets resolve with a
// drawn figure inside its largest frame, the brew button fits its frame, and the LCD font is there.
#include "creatures/welcomer/Welcomer.h"
#include "engine/world/records/WelcomerRecord.h"
#include "PSXEmu/ByteReader.h"
#include "tests/engine/WorldKit.h"
#include "tools/datakit/PathWriter.h"
#include "tools/mksample/SampleWelcome.h"

#include <cstring>
#include <set>

namespace {

// Loads the welcome's files in SetUp, so the test body starts with the art already in the heap and
// the file names in names_. The body looks up the font and the button art, builds a robot from a
// hand-made map record, and switches it through its sets while Box measures them. The button is
// then measured the same way on a plain animated object.
class SampleWelcomeArtTest : public WorldTest
{
protected:
    void SetUp() override
    {
        // The base world comes up before any Load. A fatal failure in here, even inside Load,
        // makes gtest skip the test body.
        WorldTest::SetUp();
        SampleFiles files;
        std::string error;
        ASSERT_TRUE(SampleWelcome_AddArt(&files, &error)) << error;
        for (const SampleFile& f : files) {
            names_.insert(f.name);
            Load(f.bytes);
        }
    }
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
    // Largest box (points 1 and 2) over the frames of the object's current set.
    static void Box(const SpriteAnim& anim, int* width, int* height)
    {
        *width = *height = 0;
        // Width and height grow separately, so the result may join the width of one frame with the
        // height of another. A set without frames leaves both at 0.
        for (int16_t f = 0; f < int16_t(anim.GetFrameCount()); ++f) {
            // The corners are inclusive, hence the + 1 below: x from 0 to 18 is 19 wide.
            const AnimPoint low = anim.GetFramePoint(f, 1), high = anim.GetFramePoint(f, 2);
            EXPECT_LT(low.x, high.x);
            EXPECT_LT(low.y, high.y);
            *width = std::max(*width, high.x - low.x + 1);
            *height = std::max(*height, high.y - low.y + 1);
        }
    }
    std::set<std::string> names_;
};

TEST_F(SampleWelcomeArtTest, RobotSetsButtonAndFont)
{
    EXPECT_EQ(names_, (std::set<std::string>{"WELCOMER.BAN", "BREWBTN.BAN", "EVILFART.BAN", "LCDFONT.FNT"}));
    EXPECT_NE(ResourceHeap_Find(ResourceType_Make("Font"), 2, 0, 0), nullptr);
    EXPECT_NE(ResourceHeap_Find(ResourceType_Make("Anim"), 6017, 0, 0), nullptr);
    Lines({{0, 200, 740, 200, 0}});
    WelcomerRecord fields;
    PathRecordDesc d = PathRecord_Of(MapRecordType::Welcomer, {80, 180, 120, 200}, fields);
    // The record is laid out by hand: a 16-byte head with the type at 4 and the rectangle at 8 to
    // 15, then the species' fields from 16. The first four bytes stay zero.
    std::vector<uint8_t> bytes(16 + d.fields.size());
    StoreLE32(bytes.data() + 4, uint32_t(MapRecordType::Welcomer));
    std::memcpy(bytes.data() + 8, &d.rect, 8);
    std::memcpy(bytes.data() + 16, d.fields.data(), d.fields.size());
    auto* w = new Welcomer(MapRecord(bytes.data(), uint32_t(bytes.size())), MapRecordId_Make(1, 1, 0x40));
    ASSERT_FALSE(w->Has(ObjectFlag::Dead));
    const std::pair<int32_t, int> sets[] = {{kWelcomerPatrolSet, 8}, {kWelcomerTurnSet, 6}, {kWelcomerSpeakSet, 8},
                                            {kWelcomerScanSet, 8},   {kWelcomerFallSet, 4}, {kWelcomerRecoilSet, 6}};
    for (const auto& [set, frames] : sets) {
        SCOPED_TRACE(set);
        // Fatal, because Box would otherwise measure the set that was showing before.
        ASSERT_TRUE(w->anim.SetAnimation(set, nullptr));
        EXPECT_EQ(w->anim.GetFrameCount(), frames);
        int width = 0, height = 0;
        Box(w->anim, &width, &height);
        EXPECT_LE(width, 65);
        EXPECT_LE(height, 60);
        // The area must exceed 400: 20 by 20 fails, 20 by 21 passes.
        EXPECT_GT(width * height, 20 * 20) << "a figure, not a speck";
    }
    w->flags |= ObjectFlag::Dead;

    auto* machine = new AnimatedObject(0);
    ASSERT_TRUE(machine->InitAnimation(316, 19, 11, ResourceHeap_Find(ResourceType_Make("Anim"), 6016, 0, 0), 0, 0));
    int width = 0, height = 0;
    Box(machine->anim, &width, &height);
    // 19 and 11 are the same numbers given to InitAnimation above.
    EXPECT_LE(width, 19);
    EXPECT_LE(height, 11);
    machine->flags |= ObjectFlag::Dead;
    Harness_StepFrames(1);
}

} // namespace
