// An invisible dog spawner: while its switch is on it makes guard dogs at its point at intervals, up to a total,
// never more than a number alive at once; the count it reached lives in its record's state byte.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/world/MapRecord.h"
#include "engine/world/records/BrakSpawnerRecord.h"

#include <cstdint>

inline constexpr int16_t kBrakSpawnerSound = 115;

class BrakSpawner : public GameObject
{
public:
    BrakSpawner(MapRecord record, MapRecordId id);

    void Update() override;
    void OnCameraChange() override;

    int32_t recordId = 0;
    uint16_t count = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t nextFrame = 0;
    BrakSpawnerRecord fields;
};
