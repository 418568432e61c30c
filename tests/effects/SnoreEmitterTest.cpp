// Snore emitters: the first Z at once, then one past each interval, none while the switch is set, the record's
// scale, and the end on a camera change or a reset.
#include "effects/SnoreEmitter.h"
#include "effects/SnoreZ.h"
#include "engine/core/Engine.h"
#include "engine/core/EventBoard.h"
#include "engine/core/SwitchTable.h"
#include "engine/world/records/SnoreEmitterRecord.h"
#include "tests/effects/EffectsFixture.h"
#include "tests/effects/RecordBytes.h"

#include <gtest/gtest.h>

// Its own namespace: the test programs compile their files in batches.
namespace snore_emitter_test {

namespace {

// Steps a SnoreEmitter by hand and looks at the objects it adds to gObjectList. Make builds the
// emitter from a record, and Frame advances the frame counter, updates the emitter and takes the
// new Zs off the list again. The timing depends on the global frame counter and on kSwitch, so
// tests set these before calling Frame. An emitter is removed from the list and destroyed before
// Make is called again.
constexpr int16_t kSwitch = 41;

class SnoreEmitterTest : public testing::Test, public EffectsFixture
{
protected:
    void SetUp() override
    {
        Start(Layout::L565);
        SwitchTable_Set(kSwitch, 0);
    }
    void TearDown() override { Stop(); }

    SnoreEmitter* Make(int16_t size, int16_t interval)
    {
        SnoreEmitterRecord fields;
        fields.size = size;
        fields.switchId = kSwitch;
        fields.interval = interval;
        // One buffer serves all calls, and the next Make replaces the bytes the previous emitter's
        // record pointed into.
        bytes = RecordBytes(MapRecordType::SnoreEmitter, MapRect{200, 120, 210, 130}, fields);
        return new SnoreEmitter(MapRecord(bytes.data(), uint32_t(bytes.size())), 9);
    }
    // The Zs made in the frame, removed again.
    static std::vector<SnoreZ*> Frame(SnoreEmitter* e)
    {
        ++gFrameCounter;
        // New objects go on the end of the list, so those from this index on were made by the
        // update.
        const int16_t before = gObjectList->count;
        e->Update();
        std::vector<SnoreZ*> made;
        for (int16_t i = before; i < gObjectList->count; ++i) {
            if (auto* z = dynamic_cast<SnoreZ*>(static_cast<GameObject*>(gObjectList->items[i]))) {
                made.push_back(z);
            }
        }
        // Removed in a second loop, because a removal changes the count the search above runs on.
        // The Zs are then off the list and a caller destroys them itself.
        for (SnoreZ* z : made) {
            gObjectList->Remove(z);
        }
        return made;
    }
    std::vector<uint8_t> bytes;
};

TEST_F(SnoreEmitterTest, ZsRiseEveryIntervalWhileTheSwitchIsOff)
{
    struct Case
    {
        int16_t interval;
        std::vector<int> frames; // frames 1-12 with a Z
    };
    // A Z comes when more frames than the interval have gone by, so the spacing is the interval
    // plus one: 3 gives frames 1, 5 and 9, and 5 gives 1 and 7, with the next at 13.
    const std::vector<Case> cases = {{0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}, {3, {1, 5, 9}}, {5, {1, 7}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        // Starts every case from the same count, so frame f is updated with the counter at f.
        gFrameCounter = 0;
        SnoreEmitter* e = Make(0, c.interval);
        std::vector<int> seen;
        for (int f = 1; f <= 12; ++f) {
            for (SnoreZ* z : Frame(e)) {
                seen.push_back(f);
                // The Z starts at the record's top left corner, in 16.16 fixed point.
                EXPECT_EQ(z->x, 200 << 16);
                EXPECT_EQ(z->y, 120 << 16);
                z->Destroy(1);
            }
        }
        EXPECT_EQ(seen, c.frames);
        gObjectList->Remove(e);
        e->Destroy(1);
    }
}

TEST_F(SnoreEmitterTest, SwitchStopsNewZsAndClearingItLetsOneRiseAtOnce)
{
    SnoreEmitter* e = Make(0, 4);
    EXPECT_EQ(Frame(e).size(), 1u);
    SwitchTable_Set(kSwitch, 1);
    // Interval 4 means a Z every fifth frame. Ten blocked frames outlast that, so one is due as
    // soon as the switch clears.
    for (int f = 0; f < 10; ++f) {
        EXPECT_TRUE(Frame(e).empty());
    }
    SwitchTable_Set(kSwitch, 0);
    const std::vector<SnoreZ*> made = Frame(e);
    ASSERT_EQ(made.size(), 1u) << "the interval has passed";
    made[0]->Destroy(1);
}

TEST_F(SnoreEmitterTest, SizeOneIsHalfScaleAnythingElseFull)
{
    // The 7 shows that only the exact value 1 halves the scale, not any nonzero or odd size.
    for (const auto& [size, scale] :
         std::vector<std::pair<int16_t, int32_t>>{{0, 0x10000}, {1, 0x8000}, {7, 0x10000}}) {
        SnoreEmitter* e = Make(size, 0);
        EXPECT_EQ(e->scale, scale) << size;
        gObjectList->Remove(e);
        e->Destroy(1);
    }
}

TEST_F(SnoreEmitterTest, EndsOnACameraChangeAndOnAReset)
{
    SnoreEmitter* e = Make(0, 0);
    e->OnCameraChange();
    EXPECT_TRUE(e->Has(ObjectFlag::Dead));
    // The camera change only marks the emitter Dead; it is still listed and has to be taken out by
    // hand.
    gObjectList->Remove(e);
    e->Destroy(1);
    e = Make(0, 0);
    // Post, flip, then update: the emitter looks for the reset in its Update, after the board has
    // been flipped.
    EventBoard_Post(Event::Reset, EventSender());
    EventBoard_Flip();
    e->Update();
    EXPECT_TRUE(e->Has(ObjectFlag::Dead));
}

} // namespace

} // namespace snore_emitter_test
