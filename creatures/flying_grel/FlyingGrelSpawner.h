// A flying guard spawner: makes a flying guard from the spawner record at its corner whenever its switch is on
// and its guard is gone; when that guard dies it turns its switch off, so switching it on again brings a new one.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/world/MapRecord.h"

#include <cstddef>
#include <cstdint>

inline constexpr int32_t kFlyingGrelSpawnerSaveRecordSize = 16;

class FlyingGrelSpawner : public GameObject
{
public:
    FlyingGrelSpawner(MapRecord record, MapRecordId recordId);
    // Its record is made again on the next visit.
    ~FlyingGrelSpawner() override;

    void Update() override;
    int32_t WriteSaveRecord(uint8_t* buffer) override;

    int32_t recordId = 0;
    int32_t grelId = -1;
    int16_t switchId = 0;
    uint8_t header[kMapRecordHeaderSize] = {};
    int32_t state = 0; // 0 waiting, 1 its guard lives
    uint16_t spawnerFlags = 0; // bit 1: just restored
};

// Entry of the quick-load table: a spawner rebuilt from its 16-byte record; returns the record size.
int32_t FlyingGrelSpawner_Restore(const uint8_t* record, size_t size);
