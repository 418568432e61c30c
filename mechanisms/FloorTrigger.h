// A floor trigger plate: operates its switch when the hero (or, by the record, any creature) steps on it, and
// springs up again when he leaves.
#pragma once

#include "engine/core/AnimatedObject.h"
#include "engine/world/MapRecord.h"

class FloorTrigger : public AnimatedObject
{
public:
    FloorTrigger(MapRecord record, MapRecordId id);
    ~FloorTrigger() override;

    void Update() override;
    void OnCameraChange() override;

    MapRecordId recordId = 0;
    int16_t pressed = 0;
    int16_t switchId = 0;
    int16_t switchOp = 0;
    int16_t presserKind = 0; // 0 the hero only, 1 any creature
    int32_t presserId = -1;
    int16_t sparkReady = 0;
    int16_t firstUpdate = 1;

private:
    AnimatedObject* FindPresser() const;
    bool Presses(const AnimatedObject* candidate, const ObjectBox& box) const;
    void Sparks();
    int32_t upSet = 0;
    int32_t downSet = 0;
};
