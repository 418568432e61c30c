// A Plimp spawner: while its switch is on it makes a Plimp from its own record every so many updates, up to a
// maximum over all visits (the count made is kept in its record's state byte).
#pragma once

#include "engine/core/GameObject.h"
#include "engine/world/MapRecord.h"
#include "engine/world/records/PlimpRecord.h"

#include <cstdint>

class PlimpSpawner : public GameObject
{
public:
    PlimpSpawner(MapRecord record, MapRecordId recordId);

    void Update() override;
    // Writes the count into its record and ends, at every change of camera.
    void OnCameraChange() override;

    int32_t recordId = 0;
    PlimpSpawnerRecord fields;
    MapRect rect{};
    int16_t counter = 0;
    int8_t madeCount = 0;
};
