// A door lock: a bar across a passage that drops away for good once its switch is on; thrown items stop at it.
#pragma once

#include "engine/core/Creature.h"
#include "engine/world/MapRecord.h"

class DoorLock : public Creature
{
public:
    DoorLock(MapRecord record, MapRecordId id);
    ~DoorLock() override;

    void Update() override;

    uint16_t unlocking = 0; // bit 0
    int16_t switchId = 0;
    MapRecordId recordId = 0;
};

// The clank of a bar or gate coming to rest: the metal clank high, then low.
void DoorLock_PlayClank();
