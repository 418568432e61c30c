// The well's leaves: how often they are blown and where from, and a leaf settling once on its floor.
#include "engine/core/Math.h"
#include "engine/core/SwitchTable.h"
#include "mechanisms/Well.h"
#include "mechanisms/WellLeaf.h"
#include "tests/mechanisms/MechanismFixture.h"

#include <set>

// Its own namespace: the test programs compile their files in batches.
namespace well_test {

namespace {

// Runs wells and leaves frame by frame in a small test level and checks what the leaves do. The
// fixture makes an animation resource and rewinds two global random indexes before each test, so
// no draws carry over from an earlier one. Leaves blown by a well are counted by object id, while
// leaves built by hand are followed through a raw pointer, which may be read only while the
// harness reports the leaf live.
constexpr int16_t kSwitch = 40;

class WellTest : public MechanismTest
{
protected:
    void SetUp() override
    {
        MechanismTest::SetUp();
        ResourceHandle h = Mech_MakeAnim(341, {{64, 3}});
        ASSERT_NE(h, nullptr);
        uint8_t* d = ResourceHeap_Data(h);
        StoreLE16(d + 0, 16);
        StoreLE16(d + 2, 20);
        StoreLE32(d + 4, 64);
        gWellRandomIndex = 0;
        gLeafRandomIndex = 0;
    }
    static PathRecordDesc WellDesc(int16_t switchId)
    {
        PathRecordDesc w = PathRecord_Plain(MapRecordType::Well, MapRect{100, 150, 146, 200});
        w.S16(18, switchId).S16(32, 1);
        return w;
    }
    // Ids of the leaves made while the frames ran.
    static std::set<int32_t> LeavesDuring(int frames)
    {
        // A set, because a leaf that lives for many frames is met in each of them but must count
        // once.
        std::set<int32_t> ids;
        for (int f = 0; f < frames; ++f) {
            Harness_StepFrames(1);
            for (GameObject* o : Harness_Objects()) {
                if (o->type == 0 && o->Has(ObjectFlag::Animated)) {
                    ids.insert(o->id);
                }
            }
        }
        return ids;
    }
};

TEST_F(WellTest, BlowsALeafForEveryLowRandomByteWhileItsSwitchIsOn)
{
    const auto placed = Level({}, {WellDesc(kSwitch)});
    auto* well = new Well(Record(placed, 0), 0, 0, Id(placed, 0));
    // In whole numbers (1840 + 11) / 46 is 40, so the leaf starts at x 140.
    EXPECT_EQ(well->leafX, U(100 + (46 * 40 + 11) / 46)) << "40/46 of the width";
    EXPECT_EQ(well->leafY, U(155));

    SwitchTable_Set(kSwitch, 0);
    EXPECT_TRUE(LeavesDuring(60).empty());
    // With the index still at 0, the 256 frames below start from the table's first byte.
    EXPECT_EQ(gWellRandomIndex, 0) << "an off well draws no random bytes";

    SwitchTable_Set(kSwitch, 1);
    size_t low = 0;
    for (uint8_t b : gRandomTable) {
        low += b < 10 ? 1 : 0;
    }
    EXPECT_EQ(LeavesDuring(256).size(), low);
}

TEST_F(WellTest, LeafLandsOnceThenFallsThrough)
{
    Level({{0, 200, 740, 200}}, {});
    auto* leaf = new WellLeaf(U(100), U(180), 0, 0, kFixedOne);
    ASSERT_FALSE(leaf->Has(ObjectFlag::Dead));
    int landedAt = -1;
    int32_t lowest = 0;
    for (int f = 0; f < 80 && Harness_IsLive(leaf); ++f) {
        Harness_StepFrames(1);
        // The step just run may have removed the leaf, so this check comes before its fields are
        // read.
        if (!Harness_IsLive(leaf)) {
            break;
        }
        if (landedAt < 0 && (leaf->leafFlags & 1)) {
            landedAt = f;
            EXPECT_EQ(leaf->vx, 0);
            EXPECT_EQ(leaf->vy, 0);
            EXPECT_NEAR(leaf->y, U(200), U(1));
        }
        lowest = std::max(lowest, leaf->y);
    }
    // Also fails for a leaf that never landed, since landedAt is then still -1.
    EXPECT_GE(landedAt, 1) << "the first update is skipped";
    EXPECT_GT(lowest, U(201)) << "after landing the leaf goes on through the floor";
}

TEST_F(WellTest, HalfScaleLeafDiesOnAForegroundFloor)
{
    Level({{0, 200, 740, 200}}, {});
    auto* leaf = new WellLeaf(U(100), U(195), 0, U(8), kFixedOne / 2);
    for (int f = 0; f < 10 && Harness_IsLive(leaf); ++f) {
        Harness_StepFrames(1);
    }
    EXPECT_FALSE(Harness_IsLive(leaf));
}

} // namespace

} // namespace well_test
