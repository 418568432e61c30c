// A Vorsk spawner: makes a Vorsk from its own map record whenever its switch is on and its Vorsk is gone; when
// that Vorsk dies it turns its switch off, so switching it on again brings a new one.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/world/MapRecord.h"

#include <cstddef>
#include <cstdint>

inline constexpr int32_t kVorskSpawnerSaveRecordSize = 16;

class VorskSpawner : public GameObject
{
public:
    VorskSpawner(MapRecord record, MapRecordId recordId);
    // Its record is made again on the next visit.
    ~VorskSpawner() override;

    void Update() override;
    int32_t WriteSaveRecord(uint8_t* buffer) override;

    int32_t recordId = 0;
    int16_t switchId = 0;
    int16_t side = 0;
    uint8_t header[kMapRecordHeaderSize] = {};
    int32_t state = 0; // 0 waiting, 1 its Vorsk lives
    int32_t vorskId = -1;
    int16_t restored = 0;
};

// Entry of the quick-load table: a spawner rebuilt from its 16-byte record; returns the record size.
int32_t VorskSpawner_Restore(const uint8_t* record, size_t size);
