// The ghost trap's beacon: a swarm of sparkles that gathers at the trap, flies to a door of the path and, once it
// is there, sets a switch (typically opening that door). Saved as its switch alone: a beacon in flight at the
// save completes at once on loading.
#pragma once

#include "engine/core/GameObject.h"

#include <cstddef>
#include <cstdint>

inline constexpr int32_t kGhostTrapBeaconRecordSize = 4;

class GhostTrapBeacon : public GameObject
{
public:
    // x, y, scale: 16.16. Dies at once when no Door record of the path has the door id.
    GhostTrapBeacon(int16_t doorId, int16_t switchId, int32_t x, int32_t y, int32_t scale);

    void Update() override;
    int32_t WriteSaveRecord(uint8_t* buffer) override;

    int32_t startX = 0, startY = 0, scale = 0x10000;
    int32_t targetX = 0, targetY = 0, targetScale = 0x10000;
    int32_t swarmId = -1;
    uint16_t state = 0; // 0 gathering, 1 flying
    int32_t timer = 0;
    int16_t switchId = 0;
};

// Sets the saved beacon's switch. Returns 4.
int32_t GhostTrapBeacon_Restore(const uint8_t* record, size_t size);
