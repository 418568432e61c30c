// A hovering guardian: it bobs in the air, drifts after the hero within its range, and when he chants it charges
// and strikes him with lightning. A shot or blast it hears starts a timed alarm. Destroyed, it stays gone.
// Nothing places it.
#pragma once

#include "engine/core/Creature.h"
#include "engine/world/MapRecord.h"

#include <cstdint>

class HoveringCreatureSprite;

class HoveringCreature : public Creature
{
public:
    HoveringCreature(MapRecord record, MapRecordId id);
    // A destroyed guardian's record is done; its sprite goes and its buzz stops.
    ~HoveringCreature() override;

    void Update() override;
    int16_t TakeDamage(GameObject* attacker) override;
    void OnThrowableHit(AnimatedObject*) override {}
    void OnCameraChange() override { flags |= ObjectFlag::Dead; }

    HoveringCreatureSprite* Sprite() const;

    int32_t recordId = 0;
    int32_t baseX = 0;
    int32_t baseY = 0;
    uint8_t bobAngle = 0;
    uint16_t state = 0; // 0 new, 1 watching, 2 charging, 3 after the strike
    int32_t timer = 0;
    int16_t alarmSwitch = 0;
    int16_t alarmDuration = 0;
    int16_t rangeLeft = 0;
    int16_t rangeRight = 0;
    int16_t alive = 1;
    int32_t spriteId = -1;
    uint32_t buzzVoices = 0;

private:
    void Bob();
    void Strike();
    void PlaySprite(int32_t set);
};
