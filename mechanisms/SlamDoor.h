// A slam door: a heavy gate that its switch slams shut and opens. While shut it stands as two wall lines one grid
// block apart, and it shoves the creatures of its scale out of its frame, hurting the hero and the workers.
#pragma once

#include "engine/core/Creature.h"
#include "engine/world/MapRecord.h"

#include <cstddef>

struct CollisionLine;

struct SlamDoorFlag
{
    enum : uint16_t {
        Closed = 0x01,
        ClosedWhenOn = 0x02, // closed while the switch is 1; clear: while it is 0
        Clanked = 0x04,
        Hanging = 0x08,
        GoesAway = 0x10,
    };
};

inline constexpr int32_t kSlamDoorRecordSize = 8;

class SlamDoor : public Creature
{
public:
    SlamDoor(MapRecord record, MapRecordId id);
    ~SlamDoor() override;

    void Update() override;
    int32_t WriteSaveRecord(uint8_t* buffer) override;
    void OnThrowableHit(AnimatedObject*) override {}

    bool Closed() const { return (doorFlags & SlamDoorFlag::Closed) != 0; }

    uint16_t doorFlags = 0;
    CollisionLine* walls[2] = {nullptr, nullptr};
    int16_t wallX = 0;
    int16_t wallFootY = 0;
    int32_t switchId = 0;
    MapRecordId recordId = 0;

private:
    bool WantsClosed() const;
    void AddWalls();
    void RemoveWalls();
    ObjectBox DoorBox(int16_t bottomRaise) const;
    void Shove(Creature* creature, const ObjectBox& box);
    struct Art
    {
        int32_t closingSet, closedStill, openingSet;
        int16_t width, height;
    } art_{};
};

// Quick-load restore: the door made again from its record; its switch decides the rest.
int32_t SlamDoor_Restore(const uint8_t* record, size_t size);
