// An invisible guard spawner: when its switch turns on it makes one guard from its own record, waits while that
// guard lives, then clears the switch and waits again, once or for ever.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/world/MapRecord.h"

#include <cstddef>
#include <cstdint>

inline constexpr int32_t kGrelSpawnerRecordSize = 16;
inline constexpr int16_t kGrelSpawnerSound = 114;

struct GrelSpawnerFlag
{
    enum : uint16_t { NotSpent = 0x1, Repeat = 0x2 };
};

class GrelSpawner : public GameObject
{
public:
    GrelSpawner(MapRecord record, MapRecordId id);
    ~GrelSpawner() override;

    void Update() override;
    void OnCameraChange() override;
    int32_t WriteSaveRecord(uint8_t* buffer) override;

    int32_t recordId = 0;
    int16_t switchId = 0;
    uint16_t spawnerFlags = 0;
    MapRect rect{};
    int16_t state = 0; // 0 waiting for the switch, 1 its guard lives
    int32_t guardId = -1;
    int16_t relinkPending = 0;
};

// Entry of the quick-load table: the spawner rebuilt from its 16-byte record; a record id that names no guard
// spawner record of the current path makes nothing. Returns the record size.
int32_t GrelSpawner_Restore(const uint8_t* record, size_t size);
