// A trigger zone: operates its switch a while after the controlled character enters its rectangle, and may
// sound an alarm with it.
#pragma once

#include "engine/world/MapRecordObject.h"

class TriggerZone : public MapRecordObject
{
public:
    TriggerZone(MapRecord record, MapRecordId id);

    void Update() override;
    void OnCameraChange() override;

    int16_t switchId = 0;
    int16_t switchOp = 0;
    int32_t fireFrame = 0;
    int32_t delay = 0;
    MapRect rect{};
    int16_t state = 0; // 0 watching, 1 pending
    int16_t alarm = 0;
    int16_t scaleFilter = 0; // 0 half-scale characters, 1 full-scale, 2 both

private:
    bool CharacterInside() const;
};
