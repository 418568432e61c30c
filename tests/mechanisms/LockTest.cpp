// The door lock that drops away for good when its switch turns on, and the guard locker's door that opens once
// for its record's state byte (set as a crawling Grel climbing in sets it) and clears it.
#include "engine/core/SwitchTable.h"
#include "engine/world/records/DoorLockRecord.h"
#include "mechanisms/DoorLock.h"
#include "mechanisms/GrelLocker.h"
#include "tests/mechanisms/MechanismFixture.h"

#include <vector>

// Its own namespace: the test programs compile their files in batches.
namespace lock_test {

namespace {

constexpr int16_t kSwitch = 76;
// Used for the art and for the time limits in the test, so changing it moves both together.
constexpr int kUnlockFrames = 2;
constexpr int kOpeningFrames = 3;

class LockTest : public MechanismTest
{
protected:
    void SetUp() override
    {
        MechanismTest::SetUp();
        // The sets touch exactly: 8 bytes plus 2 frames of 4 from 1608 end at 1624. A longer
        // unlocking set needs a later offset for the second one.
        ASSERT_NE(Mech_MakeAnim(374, {{1608, kUnlockFrames}, {1624, 1}}), nullptr);
        ASSERT_NE(Mech_MakeAnim(448, {{4352, 1}, {4364, kOpeningFrames}}), nullptr);
        SwitchTable_Set(kSwitch, 0);
    }
    std::vector<PathRecordPlacement> placed_;
};

TEST_F(LockTest, TheLockDropsAwayWhenItsSwitchTurnsOnAndNeverComesBack)
{
    DoorLockRecord r;
    r.switchId = kSwitch;
    placed_ = Level({{0, 200, 740, 200}}, {PathRecord_Of(MapRecordType::DoorLock, MapRect{100, 120, 140, 200}, r)});
    auto* lock = new DoorLock(Record(placed_, 0), Id(placed_, 0));
    // The lock is placed at the middle of its record's width, (100 + 140) / 2, and at its top
    // edge; the locker below takes the bottom edge instead.
    EXPECT_EQ(lock->x, U(120));
    EXPECT_EQ(lock->y, U(120));
    EXPECT_TRUE(lock->Has(ObjectFlag::HitByThrowables));
    Harness_StepFrames(3);
    EXPECT_FALSE(lock->Has(ObjectFlag::Dead));
    sounds.calls.clear();
    SwitchTable_Set(kSwitch, 1);
    const int32_t on = gFrameCounter;
    // Kept aside because the lock is removed inside the loop, where only a lookup by id can tell
    // that it has gone.
    const int32_t id = lock->id;
    int32_t gone = -1;
    for (int f = 0; f < 10 && gone < 0; ++f) {
        Harness_StepFrames(1);
        if (!gObjectIds->Find(id)) {
            gone = gFrameCounter;
        }
    }
    // The lock must vanish 3 to 5 frames after the switching. If it never does, gone stays at -1
    // and this fails.
    EXPECT_GT(gone, on + kUnlockFrames) << "it plays its unlocking set to the end";
    EXPECT_LE(gone, on + kUnlockFrames + 3);
    EXPECT_GE(sounds.calls.size(), 2u) << "the clank, high and low";
    EXPECT_FALSE(Record(placed_, 0).Has(MapRecordFlag::Created));
    // The record no longer counts as created, so a lock can be made from it again. The constructor
    // itself has to see the switch and mark the lock Dead, as no frame is stepped before the
    // check.
    auto* again = new DoorLock(Record(placed_, 0), Id(placed_, 0));
    EXPECT_TRUE(again->Has(ObjectFlag::Dead)) << "its switch stays on: it never appears again";
}

TEST_F(LockTest, TheLockerOpensOnceForItsStateByteAndClearsIt)
{
    placed_ = Level({{0, 200, 740, 200}}, {PathRecord_Plain(MapRecordType::GrelLocker, MapRect{300, 130, 340, 200})});
    auto* locker = new GrelLocker(Record(placed_, 0), Id(placed_, 0));
    EXPECT_EQ(locker->x, U(320));
    EXPECT_EQ(locker->y, U(200));
    Harness_StepFrames(2);
    Record(placed_, 0).SetState(1); // a crawling Grel climbed in
    const int32_t set = gFrameCounter;
    sounds.calls.clear();
    int32_t opening = -1, closed = -1;
    for (int f = 0; f < 30 && closed < 0; ++f) {
        Harness_StepFrames(1);
        if (opening < 0 && locker->state == 2) {
            opening = gFrameCounter;
            Record(placed_, 0).SetState(1); // set again while it opens
        }
        // State 0 is also the locker's rest, so closing counts only after an opening was seen;
        // otherwise the loop could end before the door moved.
        if (opening >= 0 && locker->state == 0) {
            closed = gFrameCounter;
        }
    }
    EXPECT_EQ(opening, set + 1 + 9) << "noticed in the next update, opened when 8 frames have passed";
    EXPECT_FALSE(sounds.calls.empty()) << "the door's sound";
    ASSERT_GE(closed, 0);
    EXPECT_EQ(Record(placed_, 0).state(), 0) << "cleared at the end, the second setting with it";
    // An opening starts 10 frames after the byte is set, so 15 frames are enough for a second one
    // to show.
    Harness_StepFrames(15);
    EXPECT_EQ(locker->state, 0) << "no second opening";
}

} // namespace

} // namespace lock_test
