// A lamp that glows with the running alarm: the alarm's colour with its red doubled (up to 100), black while no
// alarm runs. Nothing places it.
#pragma once

#include "engine/core/Creature.h"
#include "engine/world/MapRecord.h"

inline constexpr uint32_t kAlarmLightAnimId = 371;
inline constexpr int32_t kAlarmLightSet = 500;

class AlarmLight : public Creature
{
public:
    AlarmLight(MapRecord record, MapRecordId id);
    ~AlarmLight() override;

    void Update() override;
    void OnCameraChange() override { flags |= ObjectFlag::Dead; }

    int32_t recordId = 0;
};
