// What bones and rocks share: one state numbering, the flight with its bounces, rolling along a floor line,
// resting where the hero can take them, dropping out of the world, the object hits and the save record. The two
// classes differ in a few constants and leave out some of each other's behaviour (the Is* hooks).
#pragma once

#include "hero/items/Throwable.h"

#include <cstddef>
#include <cstdint>
#include <optional>

struct BoneState
{
    enum : int16_t {
        Held = 0,        // made but not thrown: invisible
        Tossed = 1,      // thrown with a count (out of a bag or sack): flies without hitting objects
        Rolling = 2,
        Resting = 3,     // can be taken
        Thrown = 4,      // thrown by the hero, or rolled off a line's end: flies and hits objects
        DroppingOut = 5, // falls out of the world without collisions
    };
};

class RollingThrowable : public Throwable
{
public:
    void Update() override;
    int32_t WriteSaveRecord(uint8_t* buffer) override;

    void Throw(int32_t throwVx, int32_t throwVy) override;
    int16_t IsDroppingOut() const override { return state == BoneState::DroppingOut; }

    // Reads a checked record into a newly made item; false when the item could not be made.
    static bool ReadRecord(const RollingThrowableSaveRecord& record, RollingThrowable* into);

    int16_t state = BoneState::Held;
    int16_t bounceCount = 0;
    uint16_t hitFlags = 0;   // the bone's only: bit 0 once it has hit an object

protected:
    RollingThrowable(ObjectType objectType, int32_t atX, int32_t atY, int16_t count, uint32_t animId,
                     int32_t animSet, int16_t maxWidth, int16_t maxHeight);

    bool IsBone() const { return type == uint16_t(ObjectType::Bone); }
    int32_t Gravity() const;
    void FlightStep();
    void ThrownStep();
    void RollStep();
    void RestStep();
    void DropStep();
    void TestAll();
    int16_t HitObject(AnimatedObject* other);
    void BounceSound();
};

// The size of a bone's record and a rock's.
inline constexpr int32_t kBoneRecordSize = 60;
inline constexpr int32_t kRockRecordSize = 56;
// The checks every restore of an item makes before it builds anything: the record's size and type, a state of
// the class, a count the inventory can hold, a position and speeds the flight arithmetic can hold, a line type of
// the table. Read through ThrowableSaveStart, which every kind's record begins with.
bool ThrowableRecord_IsSound(const uint8_t* record, size_t size, size_t recordSize, ObjectType type,
                             int16_t lastState);
// The record read through the kind's layout when it passes those checks; nothing otherwise (nothing is made).
template <class Layout>
std::optional<Layout> ThrowableRecord_Open(const uint8_t* record, size_t size, ObjectType type, int16_t lastState)
{
    if (!ThrowableRecord_IsSound(record, size, SaveLayout_Size<Layout>(), type, lastState)) {
        return std::nullopt;
    }
    return SaveLayout_Read<Layout>(record);
}
